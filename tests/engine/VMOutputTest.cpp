/*
 * Checks how engine output is framed, cut and routed: a print goes to the registered host sink, or
 * to standard error when there is none, and error reports also reach a listening trace viewer. The
 * registered sink and the forwarding switch outlive a single test, so the fixture resets both
 * before and after each of its tests. Tests print first, then compare what the capture, the fake
 * sink or the viewer received. The threaded tests check that a sink can be removed while a print
 * is using it.
 */
#include "engine/VMOutput.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "OutputCapture.h"
#include "engine/EngineWindowMessage.h"
#include "platform/TraceSocket.h"

namespace {

// Every test starts with no console, no host sink and forwarding off, and its own runtime
// directory for the trace viewer's socket.
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineConsole(nullptr);
    SetTraceForwarding(false);
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/hx-output-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_runtimeDir = dir;
    setenv("XDG_RUNTIME_DIR", dir, 1);
  }
  void TearDown() override {
    // The sink dies with the fixture, so its registration must end here. Tests that never
    // registered it are unaffected, since unregistering a sink that isn't current changes nothing.
    UnregisterHostWindowSink(&m_sink);
    SetTraceForwarding(false);
    rmdir(m_runtimeDir.c_str());
  }

  FakeHostSink m_sink;
  std::string m_runtimeDir;
};

TEST_F(OutputTest, StandardErrorFraming) {
  StderrCapture capture;
  PrintMessage("x=%d", 5);
  // Take returns only what arrived since the previous Take, so each check sees a single print.
  EXPECT_EQ(capture.Take(), "[ x=5 ]\r\n");
  PrintError("bad %s", "file");
  EXPECT_EQ(capture.Take(), "Error:[ bad file ]\r\n");
  PrintText("as is\n");
  EXPECT_EQ(capture.Take(), "as is\n");
  PrintText(nullptr);
  EXPECT_EQ(capture.Take(), "");
}

TEST_F(OutputTest, HostSinkFraming) {
  RegisterHostWindowSink(&m_sink);
  StderrCapture capture;
  PrintMessage("x=%d", 5);
  PrintError("bad");
  PrintText("a\r\nb");
  EXPECT_EQ(capture.Take(), "");  // nothing goes to standard error while a sink listens
  auto messages = m_sink.Messages();
  ASSERT_EQ(messages.size(), 3u);
  // A plain message loses its brackets on the way to a sink but keeps the line end, while an error
  // keeps its full frame and PrintText adds nothing.
  const char* expected[] = {"x=5\r\n", "Error:[ bad ]\r\n", "a\r\nb"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(messages[i].message, 5591);
    EXPECT_EQ(messages[i].wParam, 0);
    EXPECT_EQ(messages[i].text, expected[i]);
  }
}

TEST_F(OutputTest, SinkRegistrationReplacesAndUnregistrationFallsBack) {
  FakeHostSink other;
  RegisterHostWindowSink(&m_sink);
  RegisterHostWindowSink(&other);  // a later host replaces the earlier one
  RegisterHostWindowSink(nullptr);  // and a host without a window leaves it
  PrintMessage("one");
  UnregisterHostWindowSink(&m_sink);  // not the registered one: changes nothing
  PrintMessage("two");
  EXPECT_TRUE(m_sink.Messages().empty());
  ASSERT_EQ(other.Messages().size(), 2u);
  EXPECT_EQ(other.Messages()[1].text, "two\r\n");
  UnregisterHostWindowSink(&other);
  EXPECT_FALSE(HasHostWindowSink());
  StderrCapture capture;
  PrintMessage("three");
  EXPECT_EQ(capture.Take(), "[ three ]\r\n");
  EXPECT_EQ(other.Messages().size(), 2u);
  EXPECT_FALSE(SendToHostWindow(WM_ENGINE_COMPILE_ERROR, 12, "/x.orvin"));
}

TEST_F(OutputTest, OtherWindowMessagesReachTheSink) {
  RegisterHostWindowSink(&m_sink);
  EXPECT_TRUE(SendToHostWindow(WM_ENGINE_COMPILE_ERROR, 12, "/scripts/a.orvin"));
  ASSERT_EQ(m_sink.Messages().size(), 1u);
  // The literal pins the number a host receives, so changing the constant's value fails here.
  EXPECT_EQ(m_sink.Messages()[0].message, 5601);
  EXPECT_EQ(m_sink.Messages()[0].wParam, 12);
  EXPECT_EQ(m_sink.Messages()[0].text, "/scripts/a.orvin");
}

TEST_F(OutputTest, LongTextsAreCutWithTheirFramingWhole) {
  RegisterHostWindowSink(&m_sink);
  std::string longText(10000, 'a');
  PrintMessage("%s", longText.c_str());
  PrintError("%s", longText.c_str());
  // Two-byte characters: the cut never splits one.
  std::string accents;
  for (int i = 0; i < 3000; ++i) accents += "\xc3\xa9";
  PrintMessage("%s", accents.c_str());
  auto messages = m_sink.Messages();
  ASSERT_EQ(messages.size(), 3u);
  for (const auto& m : messages) {
    // The limit includes the framing: an error spends 8 bytes in front and 4 behind, leaving at
    // most 4083 for the text.
    EXPECT_LE(m.text.size(), 4095u);
    EXPECT_GT(m.text.size(), 4000u);
    EXPECT_EQ(m.text.substr(m.text.size() - 2), "\r\n");
  }
  EXPECT_EQ(messages[1].text.substr(0, 8), "Error:[ ");
  EXPECT_EQ(messages[1].text.substr(messages[1].text.size() - 4), " ]\r\n");
  const std::string& a = messages[2].text;
  // Without the line end, at most 4093 bytes remain. That is odd, so no more than 4092 bytes, or
  // 2046 whole characters, can fit; an odd count would mean a split one.
  EXPECT_EQ((a.size() - 2) % 2, 0u);
  EXPECT_EQ(a.substr(a.size() - 4), "\xc3\xa9\r\n");

  UnregisterHostWindowSink(&m_sink);
  StderrCapture capture;
  PrintMessage("%s", longText.c_str());
  std::string out = capture.Take();
  EXPECT_LE(out.size(), 4095u);
  EXPECT_EQ(out.substr(0, 2), "[ ");
  EXPECT_EQ(out.substr(out.size() - 4), " ]\r\n");
}

TEST_F(OutputTest, ErrorsSwitchOnForwardingToTheTraceViewer) {
  hx::TraceViewerSocket viewer;
  ASSERT_TRUE(viewer.Listen(kApiTracerName));
  struct stat st;
  ASSERT_EQ(stat(viewer.GetPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  RegisterHostWindowSink(&m_sink);
  EXPECT_EQ(SendToApiTracer("%s", "before"), 0);  // off until the first error report
  PrintMessage("not forwarded");
  std::string got;
  // Silence can only be shown by waiting, so these checks use a short timeout and the expected
  // arrivals a long one.
  EXPECT_FALSE(viewer.Receive(&got, 50));

  PrintError("%s", "100%s done");  // a '%' in the text arrives unchanged
  EXPECT_TRUE(IsTraceForwarding());
  ASSERT_TRUE(viewer.Receive(&got, 2000));
  // The 22 bytes are 8 of prefix, 10 of text and 4 of suffix. The terminating zero travels too, so
  // it is part of the comparison.
  EXPECT_EQ(got, std::string("Error:[ 100%s done ]\r\n", 22) + '\0');

  // Even with forwarding on, plain messages stay out of the viewer; only errors and direct sends
  // reach it.
  PrintMessage("still not forwarded");
  EXPECT_FALSE(viewer.Receive(&got, 50));

  EXPECT_EQ(SendToApiTracer("n=%d", 7), 1);
  ASSERT_TRUE(viewer.Receive(&got, 2000));
  EXPECT_EQ(got, std::string("n=7") + '\0');

  std::string longText(3000, 'z');
  EXPECT_EQ(SendToApiTracer("%s", longText.c_str()), 1);
  ASSERT_TRUE(viewer.Receive(&got, 2000));
  EXPECT_EQ(got.size(), 1024u);  // 1,023 characters and the terminating zero

  viewer.Close();
  EXPECT_EQ(SendToApiTracer("%s", "nobody listens"), 0);
}

TEST_F(OutputTest, UnregisteringWaitsForCallsInProgress) {
  // A sink that blocks inside its call until released.
  class BlockingSink : public VMHostWindowSink {
   public:
    void OnEngineMessage(int, intptr_t, const char*) override {
      std::unique_lock<std::mutex> lock(mutex);
      inside = true;
      changed.notify_all();
      // Waiting releases the mutex, which lets the test read inside and set released while the
      // call is still in progress.
      changed.wait(lock, [this] { return released; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool released = false;
  } sink;
  RegisterHostWindowSink(&sink);
  std::thread engine([] { PrintMessage("busy"); });
  {
    std::unique_lock<std::mutex> lock(sink.mutex);
    // Unregistering must not start before the engine thread is in the sink, or there would be no
    // call to wait for.
    sink.changed.wait(lock, [&] { return sink.inside; });
  }
  std::atomic<bool> unregistered{false};
  // This needs its own thread because it blocks until the sink is released, which the test thread
  // does further down.
  std::thread owner([&] {
    UnregisterHostWindowSink(&sink);
    unregistered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(unregistered.load());
  {
    std::lock_guard<std::mutex> lock(sink.mutex);
    // Set under the mutex so the sink can't miss the change between testing its condition and
    // going to sleep.
    sink.released = true;
  }
  sink.changed.notify_all();
  owner.join();
  engine.join();
  EXPECT_TRUE(unregistered.load());
  EXPECT_FALSE(HasHostWindowSink());
}

TEST_F(OutputTest, ASinkMayUnregisterItselfDuringItsCall) {
  class SelfRemovingSink : public VMHostWindowSink {
   public:
    void OnEngineMessage(int, intptr_t, const char*) override {
      ++calls;
      // Waiting for calls in progress must not include the caller's own, or this would deadlock.
      UnregisterHostWindowSink(this);
    }
    int calls = 0;
  } sink;
  RegisterHostWindowSink(&sink);
  StderrCapture capture;
  PrintMessage("first");
  PrintMessage("second");
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(capture.Take(), "[ second ]\r\n");
}

TEST_F(OutputTest, ThreadsPrintingAtOnceKeepEveryTextWhole) {
  RegisterHostWindowSink(&m_sink);
  constexpr int kThreads = 8, kTexts = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kTexts; ++i) PrintMessage("thread %d text %d", t, i);
    });
  for (auto& th : threads) th.join();
  auto messages = m_sink.Messages();
  ASSERT_EQ(messages.size(), static_cast<size_t>(kThreads * kTexts));
  // Order between threads is not fixed, so only the total of 1600 and the start of each text are
  // checked.
  for (const auto& m : messages) EXPECT_EQ(m.text.compare(0, 7, "thread "), 0) << m.text;
}

TEST(ConsoleControlHandler, HandlesInterruptCloseAndShutdown) {
  // By the Windows convention, 1 means the event was handled and 0 passes it on to the next
  // handler.
  EXPECT_EQ(ConsoleControlHandler(CTRL_C_EVENT), 1);
  EXPECT_EQ(ConsoleControlHandler(CTRL_CLOSE_EVENT), 1);
  EXPECT_EQ(ConsoleControlHandler(CTRL_SHUTDOWN_EVENT), 1);
  EXPECT_EQ(ConsoleControlHandler(CTRL_BREAK_EVENT), 0);
  EXPECT_EQ(ConsoleControlHandler(CTRL_LOGOFF_EVENT), 0);
}

TEST(OutputRow, AdvancesWrapsAndStays) {
  int row = 3;
  AdvanceOutputRow(&row, 0);
  EXPECT_EQ(row, 4);
  row = 24;
  // At row 24 the second argument decides: nonzero wraps to row 3, not to 0, and zero stays put.
  AdvanceOutputRow(&row, 1);
  EXPECT_EQ(row, 3);
  row = 24;
  AdvanceOutputRow(&row, 0);
  EXPECT_EQ(row, 24);
}

}  // namespace
