/*
 * Drives the process's text console through the hx platform layer: opening and closing it, sizing
 * buffer and window, colouring, clearing, scrolling and writing whole rows. The console itself
 * belongs to the process and is fetched afresh by each operation, while an object holds only
 * wanted sizes, an attribute and the last error. The setters store a value and hand it to
 * ApplySettings, which pushes the chosen group to the console; the getters read the live console
 * instead. Without a console, operations return 0 and do nothing, except that Close reports 1 and
 * RedirectStdio first tries to open one.
 */
#include "engine/VMConsoleWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ios>
#include <string>
#include <vector>

#include "engine/VMOutput.h"
#include "engine/VMString.h"
#include "platform/TerminalConsole.h"
#include "platform/Win32Error.h"

namespace {

// DrawRule spells this character again inside a string literal, so both must change together; its
// static_assert stops the build when only this value is altered.
constexpr char32_t kRuleCharacter = U'\u2500';  // the box-drawing horizontal line

// The first count code points of a UTF-8 text, padded with blanks to exactly count.
std::string FitToWidth(const char* text, int count) {
  // Counts code points, not bytes: "aé" fitted to 4 gives 3 text bytes plus 2 blanks, 5 bytes in
  // all. count must not be negative, since count - n would become a huge size_t; WriteLines clamps
  // its count to 0 first.
  std::string out;
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n < count; ++n) {
    int len = 1;
    // The lead byte gives the sequence length. A stray continuation byte falls through as a
    // one-byte character.
    if (*p >= 0xF0) len = 4;
    else if (*p >= 0xE0) len = 3;
    else if (*p >= 0xC0) len = 2;
    // Testing *p here too keeps a sequence cut short by the end of the text from running past the
    // terminator.
    for (int k = 0; k < len && *p; ++k) out += static_cast<char>(*p++);
  }
  out.append(static_cast<size_t>(count - n), ' ');
  return out;
}

}  // namespace

VMConsoleWindow::VMConsoleWindow() = default;

// The result of Open is dropped, so a caller that needs to know must ask IsConsoleOpen.
VMConsoleWindow::VMConsoleWindow(bool open) {
  if (open) Open();
}

// Close acts on the process's console, whichever object opened it, so destroying one instance ends
// the console for the others as well.
VMConsoleWindow::~VMConsoleWindow() { Close(); }

bool VMConsoleWindow::IsConsoleOpen() { return hx::GetConsole() != nullptr; }

// Returns 1 only when this call created the console. One that was already open gives 0 and leaves
// the stored sizes alone, which is why RedirectStdio tests IsConsoleOpen before calling here.
int VMConsoleWindow::Open() {
  if (IsConsoleOpen()) return 0;
  SetOutputRow(3);
  if (!hx::AllocConsole()) {
    m_dwLastError = hx::GetLastError();
    return 0;
  }
  auto console = hx::GetConsole();
  if (!console) return 0;
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  m_nRows = info.rows;
  m_nColumns = info.columns;
  m_nWindowRows = info.maxWindowRows;
  m_wAttribute = info.attribute;
  m_dwLastError = 0;
  return 1;
}

int VMConsoleWindow::Close() {
  if (!IsConsoleOpen()) return 1;
  if (!hx::FreeConsole()) {
    m_dwLastError = hx::GetLastError();
    return 0;
  }
  return 1;
}

// A stored size of zero or less, or a zero attribute, means "keep what the console has".
int VMConsoleWindow::ApplySettings(int flags) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  if (flags & (APPLY_ROWS | APPLY_COLUMNS)) {
    console->SetBufferSize(m_nColumns > 0 ? m_nColumns : info.columns, m_nRows > 0 ? m_nRows : info.rows);
    // The buffer may not have taken the requested size, so it is read again before the window is
    // clamped to it: 120 columns wanted with a buffer of 80 gives right = min(119, 79) = 79.
    info = console->GetScreenInfo();
  }
  if (flags & APPLY_ATTRIBUTE) console->SetTextAttribute(m_wAttribute ? m_wAttribute : info.attribute);
  if (flags & APPLY_WINDOW) {
    int right = (m_nColumns > 0 ? m_nColumns : info.maxWindowColumns) - 1;
    int bottom = (m_nWindowRows > 0 ? m_nWindowRows : info.maxWindowRows) - 1;
    console->SetWindow(0, 0, std::min<int>(right, info.columns - 1), std::min<int>(bottom, info.rows - 1));
  }
  return 1;
}

// Returns the earlier stored value, not the console's. The mask undoes the sign extension of the
// 16-bit field, so a stored -1 comes back as 65535.
int VMConsoleWindow::SetRows(int n) {
  if (!IsConsoleOpen()) return 0;
  int previous = m_nRows;
  m_nRows = static_cast<int16_t>(n);
  ApplySettings(APPLY_ROWS);
  return previous & 0xFFFF;
}

int VMConsoleWindow::SetColumns(int n) {
  if (!IsConsoleOpen()) return 0;
  int previous = m_nColumns;
  m_nColumns = static_cast<int16_t>(n);
  ApplySettings(APPLY_COLUMNS);
  return previous & 0xFFFF;
}

int VMConsoleWindow::SetWindowRows(int n) {
  if (!IsConsoleOpen()) return 0;
  int previous = m_nWindowRows;
  m_nWindowRows = static_cast<int16_t>(n);
  ApplySettings(APPLY_WINDOW);
  return previous & 0xFFFF;
}

// The attribute is applied before the fill because FillAttribute takes its colour from the
// console's current state.
int VMConsoleWindow::SetAttribute(uint16_t attribute, int count) {
  if (!IsConsoleOpen()) return 0;
  int previous = m_wAttribute;
  m_wAttribute = attribute;
  ApplySettings(APPLY_ATTRIBUTE);
  FillAttribute(count);
  return previous & 0xFFFF;
}

int VMConsoleWindow::GetRows() const {
  auto console = hx::GetConsole();
  return console ? console->GetScreenInfo().rows & 0xFFFF : 0;
}

int VMConsoleWindow::GetColumns() const {
  auto console = hx::GetConsole();
  return console ? console->GetScreenInfo().columns & 0xFFFF : 0;
}

int VMConsoleWindow::GetAttribute() const {
  auto console = hx::GetConsole();
  return console ? console->GetScreenInfo().attribute & 0xFFFF : 0;
}

int VMConsoleWindow::GetMaxWindowRows() const {
  auto console = hx::GetConsole();
  return console ? console->GetScreenInfo().maxWindowRows & 0xFFFF : 0;
}

int VMConsoleWindow::GetBufferColumns() const { return GetColumns(); }

int VMConsoleWindow::GetBufferRows() const { return GetRows(); }

// A count of 0 recolours the whole buffer from the origin; any other count starts at the cursor.
int VMConsoleWindow::FillAttribute(int count) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  if (count == 0) return console->FillAttribute(info.attribute, info.columns * info.rows, 0, 0) > 0;
  return console->FillAttribute(info.attribute, count, info.cursorX, info.cursorY) > 0;
}

int VMConsoleWindow::RedirectStdio() {
  if (!IsConsoleOpen() && !Open()) return 0;
  ApplySettings(APPLY_ALL);
  // The console is the terminal the process runs in, so standard streams that already go
  // to it need no re-opening; streams the user redirected (to a file or a pipe) stay
  // where the user sent them. All three become unbuffered, as on a console.
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stderr, nullptr, _IONBF, 0);
  // Keeps C++ streams and C stdio in order when both write to the console. The call's result is
  // the earlier sync state.
  bool previous = std::ios::sync_with_stdio(true);
  m_bRedirected = 1;
  return previous ? 1 : 0;
}

int VMConsoleWindow::SetTitle(const char* text) {
  auto console = hx::GetConsole();
  return console ? console->SetTitle(text ? text : "") : 0;
}

int VMConsoleWindow::Clear() {
  auto console = hx::GetConsole();
  if (!console) return 0;
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  int cells = info.columns * info.rows;
  // The chain stops at the first failure, so the cursor goes home only after both fills covered
  // every cell. Attribute 0 replaces the colours here, whereas ClearToCurrentColours keeps the
  // current attribute.
  bool ok = console->FillCharacter(U' ', cells, 0, 0) == cells && console->FillAttribute(0, cells, 0, 0) == cells &&
            console->SetCursorPosition(0, 0);
  return ok ? 1 : 0;
}

int VMConsoleWindow::ClearToCurrentColours() {
  auto console = hx::GetConsole();
  if (!console) return 0;
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  int cells = info.columns * info.rows;
  bool ok = console->FillCharacter(U' ', cells, 0, 0) == cells &&
            console->FillAttribute(info.attribute, cells, 0, 0) == cells && console->SetCursorPosition(0, 0);
  return ok ? 1 : 0;
}

int VMConsoleWindow::Maximize() {
  auto console = hx::GetConsole();
  if (!console) return 0;
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  int maxColumns = console->GetTerminalColumns();
  int maxRows = console->GetTerminalRows();
  // Compares areas, not sides: a buffer of 80 x 300 = 24000 cells is left alone on a terminal of
  // 200 x 50 = 10000.
  if (info.columns * info.rows >= maxColumns * maxRows) return 1;
  bool ok = console->SetBufferSize(maxColumns, maxRows) && console->SetWindow(0, 0, maxColumns - 1, maxRows - 1);
  return ok ? 1 : 0;
}

int VMConsoleWindow::Resize(int columns, int rows) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  if (!console->SetBufferSize(columns, rows)) return 0;
  // The window cannot exceed the terminal: a 200-column buffer on an 80-column terminal gets right
  // = 79, the last visible column.
  int right = std::min(columns, console->GetTerminalColumns()) - 1;
  int bottom = std::min(rows, console->GetTerminalRows()) - 1;
  return console->SetWindow(0, 0, right, bottom) ? 1 : 0;
}

int VMConsoleWindow::SetNormalColours() {
  auto console = hx::GetConsole();
  return console ? console->SetTextAttribute(kNormalAttribute) : 0;
}

int VMConsoleWindow::SetInverseColours() {
  auto console = hx::GetConsole();
  return console ? console->SetTextAttribute(kInverseAttribute) : 0;
}

int VMConsoleWindow::SetAlertColours() {
  auto console = hx::GetConsole();
  return console ? console->SetTextAttribute(kAlertAttribute) : 0;
}

int VMConsoleWindow::EnableMouseInput() {
  auto console = hx::GetConsole();
  return console ? console->SetMouseInput(true) : 0;
}

int VMConsoleWindow::SetCursorVisible(bool visible) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  int size = 25;
  bool shown = true;
  console->GetCursorInfo(&size, &shown);
  // Hiding keeps the present cursor size, or 25 if the query supplied none; showing sets it to
  // 100.
  return console->SetCursorInfo(visible ? 100 : size, visible) ? 1 : 0;
}

int VMConsoleWindow::InvertRegion(VMConsoleCoord a, VMConsoleCoord b) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  // The corners may come in any order and both are included: X values 7 and 3 give left 3 and
  // width 5.
  int left = std::min(a.X, b.X), right = std::max(a.X, b.X);
  int top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
  int width = right - left + 1;
  std::vector<uint16_t> attributes(static_cast<size_t>(width));
  for (int y = top; y <= bottom; ++y) {
    int n = console->ReadAttributes(attributes.data(), width, left, y);
    // Flipping every bit is its own inverse, so inverting the same values twice restores them.
    // Only the n cells actually read are changed and written back.
    for (int k = 0; k < n; ++k) attributes[static_cast<size_t>(k)] = static_cast<uint16_t>(~attributes[k]);
    console->WriteAttributes(attributes.data(), n, left, y);
  }
  return 1;
}

int VMConsoleWindow::ScrollUp(VMConsoleRect area) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  // Only Top and Bottom are used; whole rows move, whatever Left and Right say.
  return console->ScrollRowsUp(area.Top, area.Bottom, console->GetScreenInfo().attribute) ? 1 : 0;
}

int VMConsoleWindow::DrawRule(int row) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  int width = console->GetScreenInfo().columns;
  if (!console->SetCursorPosition(0, row)) return 0;
  std::string line;
  for (int k = 0; k < width; ++k) line += "\u2500";
  line += "\n";
  static_assert(kRuleCharacter == 0x2500);
  bool ok = console->Write(line.data(), line.size());
  // The call stands before "&& ok" so that the row is coloured even when the write failed.
  ok = console->FillAttribute(kRuleAttribute, width, 0, row) == width && ok;
  return ok ? 1 : 0;
}

int VMConsoleWindow::WriteTitleLine(int row, const char* text) {
  auto console = hx::GetConsole();
  if (!console) return 0;
  int width = console->GetScreenInfo().columns;
  std::string line = FitToWidth(text ? text : "", width);
  // Bytes and cells are passed separately because a UTF-8 line can hold more bytes than its width.
  // A null text paints a blank row.
  bool ok = console->WriteCharacters(line.data(), line.size(), width, 0, row) == width;
  ok = console->FillAttribute(kErrorAttribute, width, 0, row) == width && ok;
  return ok ? 1 : 0;
}

// Writes the lines of a text from row on: the text is cut at each "\r\n" (a text without
// one writes nothing), writing stops at the first empty line, every line after the first
// moves the output row on first, and each line fills the rest of its row with blanks.
// Colour kind 0 paints the row as an error, 1 highlights it, 2 keeps its colours.
int VMConsoleWindow::WriteLines(int colourKind, int column, int row, const char* text) {
  auto console = hx::GetConsole();
  if (!console || !text) return 0;
  int width = console->GetScreenInfo().columns;
  int count = std::max(width - column, 0);
  VMTokenizer lines(VMString(text), VMString("\r\n"));
  bool ok = true;
  bool first = true;
  while (lines.HasMoreTokens()) {
    VMString line = lines.GetNextToken();
    if (line.IsEmpty() || line == "\r\n" || line == "\n" || line == "\r") break;
    if (!first) {
      // The row argument places only the first line; later ones follow the shared output row, so
      // the two should agree on entry.
      AdvanceOutputRow(nullptr, 0);
      row = GetOutputRow();
    }
    first = false;
    // FitToWidth stops at a zero byte, so a leftover CR or LF turned into one ends the line there.
    line.Replace('\r', '\0');
    line.Replace('\n', '\0');
    std::string cells = FitToWidth(line.GetText(), count);
    ok = console->WriteCharacters(cells.data(), cells.size(), count, column, row) == count;
    if (ok && colourKind == COLOUR_ERROR)
      ok = console->FillAttribute(kErrorAttribute, count, column, row) == count;
    else if (ok && colourKind == COLOUR_HIGHLIGHT)
      ok = console->FillAttribute(kHighlightAttribute, count, column, row) == count;
  }
  return ok ? 1 : 0;
}

int VMConsoleWindow::ConsoleCursorAtOrigin() const {
  auto console = hx::GetConsole();
  if (!console) return 0;
  hx::ConsoleScreenInfo info = console->GetScreenInfo();
  // The size tests keep a console reporting no cells from counting as one with its cursor at the
  // origin.
  return info.columns > 0 && info.rows > 0 && info.cursorX == 0 && info.cursorY == 0;
}
