#pragma once
// The engine console: a thin wrapper over the process's console, which is drawn inside the
// terminal the process runs in (src/platform/TerminalConsole.h). The process has at most
// one console; every VMConsoleWindow object works on that one. Every operation does
// nothing and returns 0 while no console is open (getters return 0 in the low 16 bits).
// Without a terminal there is no console: Open fails and keeps the error code.
#include <cstdint>

struct VMConsoleCoord {
  int16_t X;
  int16_t Y;
};

struct VMConsoleRect {
  int16_t Left;
  int16_t Top;
  int16_t Right;
  int16_t Bottom;
};

class VMConsoleWindow {
 public:
  // Text attributes the engine uses (low nibble foreground, high nibble background).
  static constexpr uint16_t kErrorAttribute = 0x7C;      // bright red on light grey
  static constexpr uint16_t kHighlightAttribute = 0xF3;  // cyan on bright white
  static constexpr uint16_t kRuleAttribute = 0x19;       // bright blue on blue
  static constexpr uint16_t kNormalAttribute = 0x07;
  static constexpr uint16_t kInverseAttribute = 0xF0;
  static constexpr uint16_t kAlertAttribute = 0xFC;

  // Colour kinds of WriteLines.
  enum ColourKind { COLOUR_ERROR = 0, COLOUR_HIGHLIGHT = 1, COLOUR_KEEP = 2 };

  // ApplySettings flags.
  enum Settings { APPLY_ROWS = 1, APPLY_COLUMNS = 2, APPLY_ATTRIBUTE = 4, APPLY_WINDOW = 8, APPLY_ALL = 15 };

  VMConsoleWindow();
  explicit VMConsoleWindow(bool open);
  ~VMConsoleWindow();
  VMConsoleWindow(const VMConsoleWindow&) = delete;
  VMConsoleWindow& operator=(const VMConsoleWindow&) = delete;

  // True while the process has a console.
  static bool IsConsoleOpen();

  int Open();
  int Close();
  int ApplySettings(int flags);
  int SetRows(int n);
  int SetColumns(int n);
  int SetWindowRows(int n);
  int SetAttribute(uint16_t attribute, int count);
  int GetRows() const;
  int GetColumns() const;
  int GetAttribute() const;
  int GetMaxWindowRows() const;
  int GetBufferColumns() const;
  int GetBufferRows() const;
  int FillAttribute(int count);
  int RedirectStdio();
  int SetTitle(const char* text);
  int Clear();
  int ClearToCurrentColours();
  int Maximize();
  int Resize(int columns, int rows);
  int SetNormalColours();
  int SetInverseColours();
  int SetAlertColours();
  int EnableMouseInput();
  int SetCursorVisible(bool visible);
  int InvertRegion(VMConsoleCoord a, VMConsoleCoord b);
  int ScrollUp(VMConsoleRect area);
  int DrawRule(int row);
  int WriteTitleLine(int row, const char* text);
  // Writes the lines of text (cut at "\r\n") from row on; see the source for the rules.
  int WriteLines(int colourKind, int column, int row, const char* text);
  int ConsoleCursorAtOrigin() const;

  int IsRedirected() const { return m_bRedirected; }
  uint32_t GetLastError() const { return m_dwLastError; }

 private:
  int m_bRedirected = 0;
  int16_t m_nColumns = 0;
  int16_t m_nRows = 0;
  uint16_t m_wAttribute = 0;
  int16_t m_nWindowRows = 0;
  uint32_t m_dwLastError = 0;
};
