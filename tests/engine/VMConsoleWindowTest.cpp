/*
 * Drives the engine console on a pseudo-terminal and checks each result from two sides: the cells
 * the terminal object holds, and the screen obtained by replaying the bytes it sent through a
 * ScreenModel. The fixture replaces process-wide state (device path, engine console, host sink),
 * so it must set the path before the console is made and put things back afterwards. The last test
 * points the path at something that is no terminal and expects messages on standard error instead.
 */
#include "engine/VMConsoleWindow.h"

#include <gtest/gtest.h>

#include <string>

#include "OutputCapture.h"
#include "engine/VMOutput.h"
#include "platform/TerminalConsole.h"

namespace {

// Turns a row of the screen model into the encoding that Row() returns, so the two can be
// compared. U+2500 becomes E2 94 80. Three bytes is the longest form written, so characters must
// lie below U+10000.
std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The engine console set up on a pseudo-terminal of 100x30 (larger than the console, so
// every cell of the 80x25 console is drawn).
class EngineConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip keeps the test body from running, but TearDown still runs, which is why it makes
    // the same test before touching the console.
    if (!m_pty.IsOpen()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    hx::SetConsoleDevicePath(m_pty.Path());
    SetEngineConsole(nullptr);
    UnregisterHostWindowSink(&m_sink);
    m_console = SetUpEngineConsole();
    ASSERT_NE(m_console, nullptr);
    m_terminal = hx::GetConsole();
    ASSERT_NE(m_terminal, nullptr);
  }
  void TearDown() override {
    if (!m_pty.IsOpen()) return;
    UnregisterHostWindowSink(&m_sink);
    // The engine's pointer is cleared before the object it refers to is deleted. The fixture's own
    // share of the terminal is dropped before the check that no console is left open.
    SetEngineConsole(nullptr);
    delete m_console;  // closes the process's console
    m_terminal.reset();
    EXPECT_FALSE(VMConsoleWindow::IsConsoleOpen());
    hx::SetConsoleDevicePath("/dev/tty");
  }

  // The text comes without trailing blanks, so a row with nothing on it compares equal to "".
  std::string Row(int y) const { return m_terminal->GetRowText(y); }

  PseudoTerminal m_pty{100, 30};
  FakeHostSink m_sink;
  VMConsoleWindow* m_console = nullptr;
  std::shared_ptr<hx::TerminalConsole> m_terminal;
};

std::string Rule() {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  return rule;
}

TEST_F(EngineConsoleTest, SetUpDrawsTheBannerOnAnEightyByTwentyFiveConsole) {
  EXPECT_EQ(m_console->GetBufferColumns(), 80);
  EXPECT_EQ(m_console->GetBufferRows(), 25);
  EXPECT_EQ(GetEngineConsole(), m_console);
  EXPECT_EQ(SetUpEngineConsole(), m_console);  // at most once per process
  // The output row is the last one used, so the first message lands on row 4 and row 3 stays blank
  // below the banner.
  EXPECT_EQ(GetOutputRow(), 3);
  EXPECT_EQ(Row(0), Rule());
  EXPECT_EQ(Row(1), "Messages From Tarvel:");
  EXPECT_EQ(Row(2), Rule());
  // The colours must reach across the full width, including the cells to the right of the title
  // text.
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(m_terminal->GetCell(x, 0).attribute, 0x19);
    EXPECT_EQ(m_terminal->GetCell(x, 1).attribute, 0x7C);
    EXPECT_EQ(m_terminal->GetCell(x, 2).attribute, 0x19);
  }
  // The terminal shows what the console holds, and the title went out.
  ScreenModel screen(100, 30);
  screen.Feed(m_pty.Output());
  EXPECT_EQ(screen.Title(), "Tarvel");
  for (int y = 0; y < 3; ++y) EXPECT_EQ(Utf8(screen.Row(y)), Row(y)) << y;
}

TEST_F(EngineConsoleTest, MessagesAndErrorsLandOnTheNextRows) {
  m_console->SetNormalColours();
  RegisterHostWindowSink(&m_sink);  // the console comes first
  StderrCapture capture;
  PrintMessage("x=%d", 5);
  PrintError("bad");
  // One text with two line ends uses two rows. Together with the message and the error this fills
  // rows 4 to 7.
  PrintText("a\r\nb\r\n");
  EXPECT_EQ(Row(4), "[ x=5 ]");
  EXPECT_EQ(Row(5), "Error:[ bad ]");
  EXPECT_EQ(Row(6), "a");
  EXPECT_EQ(Row(7), "b");
  EXPECT_EQ(GetOutputRow(), 7);
  EXPECT_EQ(m_terminal->GetCell(0, 4).attribute, 0x07);  // messages keep the row's colours
  for (int x = 0; x < 80; ++x) EXPECT_EQ(m_terminal->GetCell(x, 5).attribute, 0x7C);
  // The sink was registered and still received nothing, and neither did standard error: an open
  // console takes the output alone.
  EXPECT_TRUE(m_sink.Messages().empty());
  EXPECT_EQ(capture.Take(), "");
  ScreenModel screen(100, 30);
  screen.Feed(m_pty.Output());
  for (int y = 0; y < 25; ++y) EXPECT_EQ(Utf8(screen.Row(y)), Row(y)) << y;
}

TEST_F(EngineConsoleTest, WritingStopsAtTheFirstEmptyLine) {
  PrintText("a\r\n\r\nb\r\n");
  EXPECT_EQ(Row(4), "a");
  EXPECT_EQ(Row(5), "");
  PrintText("no line end");  // a text without "\r\n" writes nothing
  for (int y = 5; y < 25; ++y) EXPECT_EQ(Row(y), "") << y;
  PrintText("c\r\n\n\r\nd\r\n");  // a line that is only "\n" ends the text too
  // The first text used row 4, so one row was passed over without text before this call, and "c"
  // comes out on row 6.
  EXPECT_EQ(Row(6), "c");
  EXPECT_EQ(Row(7), "");
}

TEST_F(EngineConsoleTest, RowsFourToTwentyFourScrollAndTheBannerStays) {
  // Rows 4 to 24 hold 21 messages, so this fills the console exactly and the next message is the
  // first to scroll.
  for (int i = 1; i <= 21; ++i) PrintMessage("line %d", i);
  EXPECT_EQ(Row(4), "[ line 1 ]");
  EXPECT_EQ(Row(24), "[ line 21 ]");
  EXPECT_EQ(GetOutputRow(), 24);
  PrintMessage("line %d", 22);
  EXPECT_EQ(Row(3), "[ line 1 ]");  // rows 4..24 moved up to 3..23
  EXPECT_EQ(Row(4), "[ line 2 ]");
  EXPECT_EQ(Row(23), "[ line 21 ]");
  EXPECT_EQ(Row(24), "[ line 22 ]");
  PrintMessage("line %d", 23);
  EXPECT_EQ(Row(3), "[ line 2 ]");
  EXPECT_EQ(Row(24), "[ line 23 ]");
  EXPECT_EQ(Row(0), Rule());
  EXPECT_EQ(Row(1), "Messages From Tarvel:");
  EXPECT_EQ(Row(2), Rule());
  ScreenModel screen(100, 30);
  screen.Feed(m_pty.Output());
  for (int y = 0; y < 25; ++y) EXPECT_EQ(Utf8(screen.Row(y)), Row(y)) << y;
}

TEST_F(EngineConsoleTest, LongLinesAreCutAndControlCharactersNeverReachTheTerminal) {
  std::string longLine(200, 'q');
  PrintText((longLine + "\r\n").c_str());
  EXPECT_EQ(Row(4), std::string(80, 'q'));
  // The rest of the long line is dropped, not wrapped onto the next row.
  EXPECT_EQ(Row(5), "");
  PrintText("\x1b[31mred\x07\r\n");
  // The escape character is shown as a blank, and the bracket and digits after it stay as plain
  // text. The bell at the end leaves nothing visible either.
  EXPECT_EQ(Row(5), " [31mred");
  std::string out = m_pty.Output();
  EXPECT_EQ(out.find("\x1b[31m"), std::string::npos);
  ScreenModel screen(100, 30);
  screen.Feed(out);
  EXPECT_EQ(Utf8(screen.Row(5)), " [31mred");
  EXPECT_EQ(screen.Controls(), 0);
}

TEST_F(EngineConsoleTest, ConsoleOperations) {
  EXPECT_EQ(m_console->Open(), 0);  // already open
  EXPECT_EQ(m_console->SetAttribute(0x1E, 5), 0x07);  // the previous wanted attribute
  EXPECT_EQ(m_console->GetAttribute(), 0x1E);
  m_console->SetNormalColours();
  EXPECT_EQ(m_console->GetAttribute(), 0x07);
  m_console->SetInverseColours();
  EXPECT_EQ(m_console->GetAttribute(), 0xF0);
  m_console->SetAlertColours();
  EXPECT_EQ(m_console->GetAttribute(), 0xFC);

  uint16_t before = m_terminal->GetCell(3, 10).attribute;
  // The corners are put in order first, so the region covers columns 2 to 5 of rows 10 and 11,
  // both ends included. Column 6 lies just outside.
  m_console->InvertRegion({5, 11}, {2, 10});  // corners in any order
  // The operator ~ widens its operand to int, so the cast brings it back to 16 bits: 0x0007 gives
  // 0xFFF8.
  EXPECT_EQ(m_terminal->GetCell(3, 10).attribute, static_cast<uint16_t>(~before));
  EXPECT_EQ(m_terminal->GetCell(5, 11).attribute, static_cast<uint16_t>(~before));
  EXPECT_EQ(m_terminal->GetCell(6, 11).attribute, before);

  EXPECT_EQ(m_console->SetCursorVisible(true), 1);
  int size = 0;
  bool visible = false;
  m_terminal->GetCursorInfo(&size, &visible);
  EXPECT_EQ(size, 100);
  EXPECT_TRUE(visible);
  EXPECT_EQ(m_console->SetCursorVisible(false), 1);
  m_terminal->GetCursorInfo(&size, &visible);
  // Hiding the cursor leaves its size as it was.
  EXPECT_EQ(size, 100);
  EXPECT_FALSE(visible);

  EXPECT_EQ(m_console->EnableMouseInput(), 1);
  EXPECT_TRUE(m_terminal->IsMouseInput());

  EXPECT_EQ(m_console->Clear(), 1);
  EXPECT_EQ(m_console->ConsoleCursorAtOrigin(), 1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(m_terminal->GetCell(0, 0).attribute, 0);

  EXPECT_EQ(m_console->Resize(60, 20), 1);
  EXPECT_EQ(m_console->GetBufferColumns(), 60);
  EXPECT_EQ(m_console->GetBufferRows(), 20);
  EXPECT_EQ(m_console->Maximize(), 1);  // the buffer grows to the terminal's 100x30
  EXPECT_EQ(m_console->GetBufferColumns(), 100);
  EXPECT_EQ(m_console->GetBufferRows(), 30);
  EXPECT_EQ(m_console->GetMaxWindowRows(), 30);

  EXPECT_EQ(m_console->WriteTitleLine(1, std::string(150, 't').c_str()), 1);
  // The cut follows the current width: 150 characters are shortened to the 100 columns left by
  // Maximize, not to the original 80.
  EXPECT_EQ(Row(1), std::string(100, 't'));
}

TEST(VMConsoleWindowWithoutTerminal, NoConsoleAndOutputGoesToStandardError) {
  hx::SetConsoleDevicePath("/dev/null");  // not a terminal
  SetEngineConsole(nullptr);
  EXPECT_EQ(SetUpEngineConsole(), nullptr);
  VMConsoleWindow console;
  EXPECT_EQ(console.Open(), 0);
  EXPECT_EQ(console.GetLastError(), 6u);  // ERROR_INVALID_HANDLE
  EXPECT_FALSE(VMConsoleWindow::IsConsoleOpen());
  // Every operation does nothing without a console.
  EXPECT_EQ(console.GetRows(), 0);
  EXPECT_EQ(console.SetRows(25), 0);
  EXPECT_EQ(console.WriteLines(0, 0, 4, "a\r\n"), 0);
  EXPECT_EQ(console.DrawRule(0), 0);
  // Closing reports success even though nothing was open, unlike the operations above, which
  // return 0.
  EXPECT_EQ(console.Close(), 1);
  StderrCapture capture;
  PrintMessage("x=%d", 5);
  EXPECT_EQ(capture.Take(), "[ x=5 ]\r\n");
  // The path is shared by the process, so it is put back for whatever test runs next.
  hx::SetConsoleDevicePath("/dev/tty");
}

}  // namespace
