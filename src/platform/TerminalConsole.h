#pragma once
// The process's console, drawn inside the terminal it runs in with VT100 sequences.
//
// The console keeps a screen buffer of cells (a character and a colour attribute each,
// with the attribute bits of the original system: low nibble foreground, high nibble
// background, 1 blue, 2 green, 4 red, 8 intensity) and redraws the cells it changes on the
// terminal. The buffer size can be chosen freely; the terminal itself is never resized and
// cells outside it are kept but not drawn. Writes are clipped to the buffer. A process has
// at most one console (AllocConsole/FreeConsole); every operation is thread-safe.
//
// Characters: texts are UTF-8; each code point takes one cell. Control characters are
// drawn as blanks so that a text can never send its own sequences to the terminal.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hx {

struct ConsoleCell {
  char32_t ch = U' ';
  uint16_t attribute = 0x07;
};

struct ConsoleScreenInfo {
  int16_t columns = 0;  // buffer width
  int16_t rows = 0;     // buffer height
  int16_t cursorX = 0;
  int16_t cursorY = 0;
  uint16_t attribute = 0x07;
  int16_t windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;
  int16_t maxWindowColumns = 0;  // the largest window the buffer and the terminal allow
  int16_t maxWindowRows = 0;
};

class TerminalConsole {
 public:
  static constexpr int kMaxColumns = 1024;
  static constexpr int kMaxRows = 4096;

  // Takes over fd (a terminal); the buffer starts at the terminal's size, blank, grey on
  // black, and the terminal is cleared.
  explicit TerminalConsole(int fd);
  ~TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  ConsoleScreenInfo GetScreenInfo() const;
  // The size of the terminal the console is drawn on.
  int GetTerminalColumns() const { return m_iTermColumns; }
  int GetTerminalRows() const { return m_iTermRows; }

  // Sets the buffer size (1..kMaxColumns, 1..kMaxRows); kept cells stay; false when out of
  // range.
  bool SetBufferSize(int columns, int rows);
  bool SetTextAttribute(uint16_t attribute);
  // Sets the window rectangle (inclusive corners); false when it does not fit the buffer.
  bool SetWindow(int left, int top, int right, int bottom);
  bool SetCursorPosition(int x, int y);
  bool GetCursorInfo(int* size, bool* visible) const;
  bool SetCursorInfo(int size, bool visible);
  bool SetTitle(const char* title);
  // Turns the terminal's mouse reporting on or off.
  bool SetMouseInput(bool on);
  bool IsMouseInput() const;

  // Writes a UTF-8 text at the cursor in the current attribute, as a console write does:
  // the cursor moves on, wraps at the buffer width, "\n" starts the next row, "\r" returns
  // to column 0, and the buffer scrolls up when the cursor passes its last row.
  bool Write(const char* text, size_t size);
  // Writes at most count code points of text (UTF-8, size bytes) from (x, y) on, row after
  // row, without moving the cursor or changing colours; returns the number written.
  int WriteCharacters(const char* text, size_t size, int count, int x, int y);
  // Sets count cells from (x, y) on (row after row) to the character / attribute; returns
  // the number of cells set.
  int FillCharacter(char32_t ch, int count, int x, int y);
  int FillAttribute(uint16_t attribute, int count, int x, int y);
  // Reads / writes count attributes from (x, y) on; returns the number of cells handled.
  int ReadAttributes(uint16_t* out, int count, int x, int y) const;
  int WriteAttributes(const uint16_t* in, int count, int x, int y);
  // Moves the rows top..bottom (all columns) up by one, so that row top lands on top - 1;
  // row bottom becomes blank in fillAttribute. false when the rows are out of range.
  bool ScrollRowsUp(int top, int bottom, uint16_t fillAttribute);

  ConsoleCell GetCell(int x, int y) const;
  // The characters of a row as UTF-8, trailing blanks removed.
  std::string GetRowText(int y) const;

  // Leaves the terminal as a shell expects it: colours reset, cursor shown below the
  // console's rows, mouse reporting off. Safe to call more than once.
  void RestoreTerminal();

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_iColumns) + x; }
  int CellsFrom(int x, int y) const;
  void DrawRows(int first, int last);  // caller holds m_mutex
  void DrawCells(int x, int y, int count, std::string& out) const;
  void PlaceCursor(std::string& out) const;
  void Emit(const std::string& bytes);
  void ScrollAllUp();

  mutable std::mutex m_mutex;
  int m_iFd;
  int m_iTermColumns = 80;
  int m_iTermRows = 25;
  int m_iColumns = 80;
  int m_iRows = 25;
  std::vector<ConsoleCell> m_cells;
  int m_iCursorX = 0;
  int m_iCursorY = 0;
  uint16_t m_wAttribute = 0x07;
  int m_iWindowLeft = 0, m_iWindowTop = 0, m_iWindowRight = 79, m_iWindowBottom = 24;
  int m_iCursorSize = 25;
  bool m_bCursorVisible = true;
  bool m_bMouse = false;
  bool m_bRestored = false;
};

// The process's console. AllocConsole opens one on the terminal (the controlling terminal
// unless SetConsoleDevicePath named another); it fails with ERROR_ACCESS_DENIED when one is
// open and ERROR_INVALID_HANDLE when there is no terminal (the last-error value of
// Win32Error.h is set). FreeConsole restores the terminal and drops the console; it fails
// with ERROR_INVALID_HANDLE when none is open.
bool AllocConsole();
bool FreeConsole();
// The open console, or null.
std::shared_ptr<TerminalConsole> GetConsole();
// The terminal device AllocConsole opens ("/dev/tty" by default).
void SetConsoleDevicePath(const std::string& path);

// The VT100 colour sequence for an attribute (for tests and the console's own drawing).
std::string AttributeSequence(uint16_t attribute);

}  // namespace hx
