/*
 * Checks the console emulation against a real pseudo-terminal, looking both at the cell buffer it
 * keeps and at the bytes it sends out. The fixture points the console at the slave end,
 * AllocConsole then opens the one console of the process, and TearDown frees it so that the next
 * test starts without one. Cells are read back through GetRowText, GetCell and GetScreenInfo,
 * while Drain collects what arrived at the master end. The colour test at the end needs no
 * terminal, as it compares only the sequences made from attribute values.
 */
#include "platform/TerminalConsole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/Win32Error.h"

namespace {

// A pseudo-terminal of the given size; the test drains the master side itself.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws = {};
    ws.ws_col = 20;
    ws.ws_row = 6;
    if (openpty(&m_master, &m_slave, nullptr, nullptr, &ws) != 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
    struct termios t;
    tcgetattr(m_slave, &t);
    // Raw mode stops the line discipline from changing the output, such as turning \n into \r\n,
    // so Drain sees the bytes as the console wrote them.
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    hx::SetConsoleDevicePath(ttyname(m_slave));
  }
  void TearDown() override {
    if (m_master < 0) return;
    // Freed while both ends are still open, because freeing writes a closing sequence to the
    // terminal. The result is ignored, since a test may have freed the console or never had one.
    hx::FreeConsole();
    hx::SetConsoleDevicePath("/dev/tty");
    close(m_slave);
    close(m_master);
  }
  // What the console drew so far.
  std::string Drain() {
    std::string out;
    char buffer[4096];
    for (;;) {
      pollfd p{m_master, POLLIN, 0};
      // Output counts as finished after 50 ms of silence. What is read is gone, so a later call
      // returns just the newer drawing.
      if (poll(&p, 1, 50) <= 0) break;
      ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

  int m_master = -1;
  int m_slave = -1;
};

TEST_F(PtyTest, OneConsolePerProcess) {
  EXPECT_EQ(hx::GetConsole(), nullptr);
  ASSERT_TRUE(hx::AllocConsole());
  EXPECT_FALSE(hx::AllocConsole());
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_ACCESS_DENIED);
  auto console = hx::GetConsole();
  ASSERT_NE(console, nullptr);
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  EXPECT_EQ(info.columns, 20);  // the terminal's size
  EXPECT_EQ(info.rows, 6);
  EXPECT_EQ(info.attribute, 0x07);
  EXPECT_TRUE(hx::FreeConsole());
  EXPECT_FALSE(hx::FreeConsole());
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
  std::string out = Drain();
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);  // cleared when opened
  EXPECT_NE(out.find("\x1b[0m\x1b[?25h"), std::string::npos);  // left usable when freed
}

TEST_F(PtyTest, NoTerminalNoConsole) {
  // This path can be opened but is no terminal, while the next one cannot be opened at all; both
  // must fail and leave no console behind.
  hx::SetConsoleDevicePath("/dev/null");
  EXPECT_FALSE(hx::AllocConsole());
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_HANDLE);
  hx::SetConsoleDevicePath("/nonexistent/tty");
  EXPECT_FALSE(hx::AllocConsole());
  EXPECT_EQ(hx::GetConsole(), nullptr);
}

TEST_F(PtyTest, WritingWrapsAndScrollsTheBuffer) {
  ASSERT_TRUE(hx::AllocConsole());
  auto c = hx::GetConsole();
  ASSERT_TRUE(c->SetBufferSize(5, 3));
  c->SetTextAttribute(0x1E);
  // With five columns, "abcde" fills row 0, "fg" wraps into row 1 and the newline leads to row 2.
  // The two bytes of the last character share one cell, so the cursor ends at column 2, not 3.
  std::string text = "abcdefg\nh\xc3\xa9";
  ASSERT_TRUE(c->Write(text.data(), text.size()));
  EXPECT_EQ(c->GetRowText(0), "abcde");
  EXPECT_EQ(c->GetRowText(1), "fg");
  EXPECT_EQ(c->GetRowText(2), "h\xc3\xa9");
  EXPECT_EQ(c->GetCell(0, 0).attribute, 0x1E);
  EXPECT_EQ(c->GetScreenInfo().cursorX, 2);
  EXPECT_EQ(c->GetScreenInfo().cursorY, 2);
  ASSERT_TRUE(c->Write("\nz", 2));  // past the last row: everything moves up
  EXPECT_EQ(c->GetRowText(0), "fg");
  EXPECT_EQ(c->GetRowText(1), "h\xc3\xa9");
  EXPECT_EQ(c->GetRowText(2), "z");
}

TEST_F(PtyTest, CellOperationsAreClippedToTheBuffer) {
  ASSERT_TRUE(hx::AllocConsole());
  auto c = hx::GetConsole();
  ASSERT_TRUE(c->SetBufferSize(10, 4));
  // Column 5 of row 3 is cell 35 of 40, so 5 of the 13 characters fit and the result is the number
  // stored.
  EXPECT_EQ(c->WriteCharacters("0123456789ABC", 13, 13, 5, 3), 5);  // the last row ends the buffer
  EXPECT_EQ(c->GetRowText(3), "     01234");
  EXPECT_EQ(c->WriteCharacters("xyz", 3, 2, 0, 0), 2);
  EXPECT_EQ(c->GetRowText(0), "xy");
  EXPECT_EQ(c->WriteCharacters("x", 1, 1, 10, 0), 0);
  // Five cells, columns 5 to 9 of row 0, and then all ten of row 1 make 15, so (9, 1) is the last
  // one coloured.
  EXPECT_EQ(c->FillAttribute(0x7C, 15, 5, 0), 15);  // runs on into the next row
  EXPECT_EQ(c->GetCell(9, 1).attribute, 0x7C);
  EXPECT_EQ(c->GetCell(0, 2).attribute, 0x07);
  EXPECT_EQ(c->FillCharacter(U'-', 100, 0, 2), 20);
  EXPECT_EQ(c->GetRowText(2), "----------");
  uint16_t attributes[4];
  // Reads columns 4 to 7; the fill began at column 5, so the first value is still the default.
  EXPECT_EQ(c->ReadAttributes(attributes, 4, 4, 0), 4);
  EXPECT_EQ(attributes[0], 0x07);
  EXPECT_EQ(attributes[1], 0x7C);
  // Rows 2..3 move up to 1..2; row 3 becomes blank in the fill colour.
  ASSERT_TRUE(c->ScrollRowsUp(2, 3, 0x19));
  EXPECT_EQ(c->GetRowText(1), "----------");
  EXPECT_EQ(c->GetRowText(2), "----------");  // the fill ran on over row 3 as well
  EXPECT_EQ(c->GetRowText(3), "");
  EXPECT_EQ(c->GetCell(0, 3).attribute, 0x19);
  EXPECT_EQ(c->GetRowText(0), "xy");
  // Row 0 has no row above it to move into, and row 4 lies past the last row, 3.
  EXPECT_FALSE(c->ScrollRowsUp(0, 3, 0));
  EXPECT_FALSE(c->ScrollRowsUp(2, 4, 0));
  EXPECT_FALSE(c->SetBufferSize(0, 5));
  EXPECT_FALSE(c->SetCursorPosition(10, 0));
  // The right and bottom edges are inclusive: in a buffer ten columns wide, 9 is the largest right
  // edge.
  EXPECT_FALSE(c->SetWindow(0, 0, 10, 3));
  EXPECT_TRUE(c->SetWindow(0, 0, 9, 3));
}

TEST_F(PtyTest, DrawingOnTheTerminal) {
  ASSERT_TRUE(hx::AllocConsole());
  auto c = hx::GetConsole();
  Drain();
  c->FillAttribute(0x7C, 3, 0, 1);
  c->WriteCharacters("ok", 2, 2, 0, 1);
  std::string out = Drain();
  EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos);
  // Writing characters leaves the attributes alone, so the text appears in the colour filled in
  // just before.
  EXPECT_NE(out.find(hx::AttributeSequence(0x7C) + "ok"), std::string::npos);
  // Cells outside the terminal are kept but never drawn.
  ASSERT_TRUE(c->SetBufferSize(40, 10));
  Drain();
  c->WriteCharacters("far", 3, 3, 30, 8);
  EXPECT_EQ(c->GetRowText(8), std::string(30, ' ') + "far");
  EXPECT_EQ(Drain().find("far"), std::string::npos);
  // Titles and texts never carry control characters to the terminal.
  c->SetTitle("a\x07\x1b]b");
  c->WriteCharacters("\x1b[2J", 4, 4, 0, 0);
  out = Drain();
  // The bell and escape inside the title are dropped, leaving "a]b" between the opening sequence
  // and its own closing bell.
  EXPECT_NE(out.find("\x1b]0;a]b\x07"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(c->GetRowText(0), " [2J");
}

TEST(TerminalAttributes, VT100Colours) {
  // The low four bits select the foreground and the high four the background. Red and blue swap
  // places between the two numberings: 0x19 has blue as 1 in both halves, but the terminal's blue
  // is 4, giving 94 and 44.
  EXPECT_EQ(hx::AttributeSequence(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(hx::AttributeSequence(0x7C), "\x1b[0;91;47m");   // bright red on light grey
  EXPECT_EQ(hx::AttributeSequence(0xF3), "\x1b[0;36;107m");  // cyan on bright white
  EXPECT_EQ(hx::AttributeSequence(0x19), "\x1b[0;94;44m");   // bright blue on blue
  EXPECT_EQ(hx::AttributeSequence(0xF0), "\x1b[0;30;107m");
}

}  // namespace
