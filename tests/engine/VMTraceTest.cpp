/*
 * Captures what trace scopes send to a viewer socket and compares it message by message, then
 * checks the call counts of a performance timer. The fixture opens the viewer before it turns
 * forwarding on, and Received drains the messages that have arrived. A VMTrace sends its entering
 * line when constructed and its leaving line when destroyed. TraceOn and TraceOff act on the
 * class, not on one scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/VMOutput.h"
#include "engine/VMTrace.h"
#include "platform/TraceSocket.h"

namespace {

// A fake trace viewer in a runtime directory of the test's own, so that parallel test
// processes never share one viewer socket.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char dir[] = "/tmp/hx-trace-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // The variable has to be set before Listen, so that the viewer opens in the new directory.
    setenv("XDG_RUNTIME_DIR", dir, 1);
    ASSERT_TRUE(m_viewer.Listen(kApiTracerName));
    SetTraceForwarding(true);
  }
  void TearDown() override {
    m_viewer.Close();
    rmdir(m_dir.c_str());
  }
  std::vector<std::string> Received() {
    std::vector<std::string> out;
    std::string text;
    while (m_viewer.Receive(&text, 200)) out.push_back(text.c_str());  // datagrams carry the terminator
    return out;
  }
  hx::TraceViewerSocket m_viewer;
  std::string m_dir;
};

}  // namespace

TEST_F(TraceTest, NestedScopesIndentByTwo) {
  {
    VMTrace a("A");
    {
      VMTrace b("B");
      VMString label("n=");
      b.TraceInt(label, 5);
    }
  }
  // Indentation travels as a message of its own before the line, two blanks per open scope: none
  // for A, two for B's entering and leaving lines, four for the value traced inside B.
  std::vector<std::string> expected = {"Entering: A \r\n", "  ", "Entering: B \r\n", "    ", "B : n=5\n",
                                       "  ",               "Leaving: B \r\n", "Leaving: A \r\n"};
  EXPECT_EQ(Received(), expected);
}

TEST_F(TraceTest, LabelledValues) {
  // Tracing is off while T is constructed, so its entering line is not sent. The scope still
  // counts as open, hence the two blanks before each value below.
  VMTrace::TraceOff();
  VMTrace t("T");
  VMTrace::TraceOn();
  struct Case { void (*trace)(VMTrace&, VMString&); const char* expected; };
  // Bits come in groups of eight, highest first. Doubles have seven decimals and no zero before
  // the point, so 0.05 reads ".0500000".
  const Case cases[] = {
      {[](VMTrace& t, VMString& l) { t.TraceBits(l, 0x80000001u); }, "T : 10000000 00000000 00000000 00000001\n"},
      {[](VMTrace& t, VMString& l) { t.TraceDouble(l, 12.5); }, "T : 12.5000000\n"},
      {[](VMTrace& t, VMString& l) { t.TraceDouble(l, 0.05); }, "T : .0500000\n"},
      {[](VMTrace& t, VMString& l) { t.TraceDouble(l, -3.0); }, "T : -3.0000000\n"},
      {[](VMTrace& t, VMString& l) { t.TraceULong(l, 4000000000u); }, "T : 4000000000\n"},
      {[](VMTrace& t, VMString& l) { t.TraceText(l, "100%"); }, "T : 100%\n"},
  };
  for (const Case& c : cases) {
    VMString label;
    c.trace(t, label);
    // Inside the scope of T every line comes after its indentation.
    std::vector<std::string> expected = {"  ", c.expected};
    EXPECT_EQ(Received(), expected);
  }
  VMTrace::TraceOff();  // the leaving line of T is not sent
}

TEST(VMPerformanceTimer, CountsCallsAndTime) {
  // The entry belongs to a shared instance and is found by name, so the exact counts hold only
  // while nothing else uses this name.
  VMPerformanceEntry& entry = VMPerformanceStatistics::GetInstance().GetEntry("test.timer");
  { VMPerformanceTimer idle("test.timer", false); }
  // A disabled timer still counts the call but adds no cycles.
  EXPECT_EQ(entry.callCount.load(), 1);
  EXPECT_EQ(entry.totalCycles, 0u);
  {
    VMPerformanceTimer t("test.timer", true);
    // Only the first Stop succeeds, and the destructor does not count the call again: the total is
    // 2, not 3.
    EXPECT_TRUE(t.Stop());
    EXPECT_FALSE(t.Stop());
  }
  EXPECT_EQ(entry.callCount.load(), 2);
}
