/*
 * Keeps a console screen as an array of cells in memory and mirrors it on a terminal with escape
 * sequences. An operation that changes cells locks m_mutex, clips its range to the buffer, updates
 * the cells and has DrawRows repaint the whole rows it touched, which ends in one Emit. The
 * private helpers take no lock themselves and count on the caller holding it; calling a public
 * method from inside another would deadlock. The functions at the end manage the single console of
 * the process under a separate mutex and share it by shared_ptr.
 */
#include "platform/TerminalConsole.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/FileIo.h"
#include "platform/Utf8.h"
#include "platform/Win32Error.h"

namespace hx {
namespace {

// One code point from UTF-8; invalid bytes give U+FFFD and advance by one.
char32_t DecodeUtf8(const unsigned char* p, size_t size, size_t* used) {
  uint32_t cp = 0;
  if (DecodeUtf8Sequence(std::string_view(reinterpret_cast<const char*>(p), size), 0, &cp, used)) return cp;
  *used = 1;
  // Skipping just one byte keeps the callers' loops moving and lets decoding pick up again at the
  // next valid sequence.
  return 0xFFFD;
}

// Control characters never reach the terminal.
char32_t Printable(char32_t cp) {
  // The range 0x80 to 0x9F is included because some terminals take those code points as control
  // codes, 0x9B for one as the start of a sequence. A blank is returned, not nothing, so that each
  // code point still fills one cell.
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return U' ';
  return cp;
}

// The attribute's colour index (blue 1, green 2, red 4) as a VT100 colour (red 1, green 2,
// blue 4).
int AnsiColour(int c) { return ((c & 1) ? 4 : 0) | (c & 2) | ((c & 4) ? 1 : 0); }

}  // namespace

std::string AttributeSequence(uint16_t attribute) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x0F;
  char text[32];
  // The leading 0 resets earlier colours first. Attribute 0x1E has foreground 14, bright with
  // index 6, giving 90 + 3, and background 1, giving 40 + 4, so the sequence is ESC[0;93;44m.
  snprintf(text, sizeof text, "\x1b[0;%d;%dm", ((fg & 8) ? 90 : 30) + AnsiColour(fg & 7),
           ((bg & 8) ? 100 : 40) + AnsiColour(bg & 7));
  return text;
}

TerminalConsole::TerminalConsole(int fd) : m_iFd(fd) {
  struct winsize ws;
  memset(&ws, 0, sizeof ws);
  // Some terminals report a size of 0 by 0; then, as when the call fails, the 80 by 25 defaults
  // stay, so the buffer always has at least one cell.
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    m_iTermColumns = std::min<int>(ws.ws_col, kMaxColumns);
    m_iTermRows = std::min<int>(ws.ws_row, kMaxRows);
  }
  m_iColumns = m_iTermColumns;
  m_iRows = m_iTermRows;
  m_iWindowRight = m_iColumns - 1;
  m_iWindowBottom = m_iRows - 1;
  m_cells.assign(static_cast<size_t>(m_iColumns) * m_iRows, ConsoleCell());
  std::lock_guard<std::mutex> lock(m_mutex);
  Emit("\x1b[0m\x1b[H\x1b[2J");
}

TerminalConsole::~TerminalConsole() {
  // Must come before the close, since it still writes to the descriptor.
  RestoreTerminal();
  if (m_iFd >= 0) close(m_iFd);
}

void TerminalConsole::RestoreTerminal() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The restore can be asked for by FreeConsole, the exit handler and the destructor; only the
  // first call writes anything, so later shell output is not disturbed.
  if (m_bRestored) return;
  m_bRestored = true;
  std::string out = "\x1b[0m\x1b[?25h";
  if (m_bMouse) out += "\x1b[?1000l";
  char pos[32];
  // Goes to the last row that was drawn and then one line on, so the prompt appears below the
  // console. When the console fills the terminal, the line feed scrolls it up by one.
  snprintf(pos, sizeof pos, "\x1b[%d;1H\r\n", std::min(m_iRows, m_iTermRows));
  out += pos;
  Emit(out);
}

void TerminalConsole::Emit(const std::string& bytes) {
  // With a negative descriptor the console works as a buffer in memory only.
  if (m_iFd < 0) return;
  // A terminal that went away has nothing to draw on: a failed write is let go.
  WriteAll(m_iFd, bytes.data(), bytes.size());
}

ConsoleScreenInfo TerminalConsole::GetScreenInfo() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  ConsoleScreenInfo info;
  // The buffer limits of 1024 columns and 4096 rows keep these values well inside 16 bits, so the
  // casts lose nothing.
  info.columns = static_cast<int16_t>(m_iColumns);
  info.rows = static_cast<int16_t>(m_iRows);
  info.cursorX = static_cast<int16_t>(m_iCursorX);
  info.cursorY = static_cast<int16_t>(m_iCursorY);
  info.attribute = m_wAttribute;
  info.windowLeft = static_cast<int16_t>(m_iWindowLeft);
  info.windowTop = static_cast<int16_t>(m_iWindowTop);
  info.windowRight = static_cast<int16_t>(m_iWindowRight);
  info.windowBottom = static_cast<int16_t>(m_iWindowBottom);
  info.maxWindowColumns = static_cast<int16_t>(std::min(m_iColumns, m_iTermColumns));
  info.maxWindowRows = static_cast<int16_t>(std::min(m_iRows, m_iTermRows));
  return info;
}

bool TerminalConsole::SetBufferSize(int columns, int rows) {
  if (columns < 1 || columns > kMaxColumns || rows < 1 || rows > kMaxRows) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // A cell's index depends on the buffer width, so cells are copied by coordinates into a new
  // array. Index() still uses the old width here, which is why m_iColumns may change only after
  // the copy.
  std::vector<ConsoleCell> cells(static_cast<size_t>(columns) * rows, ConsoleCell());
  for (int y = 0; y < std::min(rows, m_iRows); ++y)
    for (int x = 0; x < std::min(columns, m_iColumns); ++x)
      cells[static_cast<size_t>(y) * columns + x] = m_cells[Index(x, y)];
  m_cells.swap(cells);
  m_iColumns = columns;
  m_iRows = rows;
  m_iCursorX = std::min(m_iCursorX, columns - 1);
  m_iCursorY = std::min(m_iCursorY, rows - 1);
  // The right and bottom edges are cut first because left and top are then limited by them: a
  // window over columns 40 to 79 in a buffer cut to 30 columns becomes 29 to 29.
  m_iWindowRight = std::min(m_iWindowRight, columns - 1);
  m_iWindowBottom = std::min(m_iWindowBottom, rows - 1);
  m_iWindowLeft = std::min(m_iWindowLeft, m_iWindowRight);
  m_iWindowTop = std::min(m_iWindowTop, m_iWindowBottom);
  // Clears the whole terminal, since a smaller buffer would otherwise leave old text outside the
  // rows and columns redrawn next.
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  Emit(out);
  DrawRows(0, m_iRows - 1);
  return true;
}

bool TerminalConsole::SetTextAttribute(uint16_t attribute) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Applies to later writes and to the blank row a scroll brings in; cells already written keep
  // their colours.
  m_wAttribute = attribute;
  return true;
}

bool TerminalConsole::SetWindow(int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (left < 0 || top < 0 || right < left || bottom < top || right >= m_iColumns || bottom >= m_iRows) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The rectangle is only stored and reported by GetScreenInfo; drawing does not depend on it, so
  // nothing is repainted.
  m_iWindowLeft = left;
  m_iWindowTop = top;
  m_iWindowRight = right;
  m_iWindowBottom = bottom;
  return true;
}

bool TerminalConsole::SetCursorPosition(int x, int y) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (x < 0 || y < 0 || x >= m_iColumns || y >= m_iRows) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  m_iCursorX = x;
  m_iCursorY = y;
  std::string out;
  PlaceCursor(out);
  Emit(out);
  return true;
}

bool TerminalConsole::GetCursorInfo(int* size, bool* visible) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (size) *size = m_iCursorSize;
  if (visible) *visible = m_bCursorVisible;
  return true;
}

bool TerminalConsole::SetCursorInfo(int size, bool visible) {
  if (size < 1 || size > 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // The size is only remembered for GetCursorInfo; the sequence sent to the terminal just shows or
  // hides the cursor.
  m_iCursorSize = size;
  m_bCursorVisible = visible;
  Emit(visible ? "\x1b[?25h" : "\x1b[?25l");
  return true;
}

bool TerminalConsole::SetTitle(const char* title) {
  // Bytes from 0x80 up pass through so that UTF-8 titles survive; a null title sends an empty one.
  std::string out = "\x1b]0;";
  if (title) {
    // Only printable characters: a title must not end the sequence or start another.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p; ++p)
      if (*p >= 0x20 && *p != 0x7F) out += static_cast<char>(*p);
  }
  out += '\x07';
  std::lock_guard<std::mutex> lock(m_mutex);
  Emit(out);
  return true;
}

bool TerminalConsole::SetMouseInput(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Sent only on a change. The flag kept below also tells RestoreTerminal whether reporting has to
  // be switched off.
  if (on != m_bMouse) Emit(on ? "\x1b[?1000h" : "\x1b[?1000l");
  m_bMouse = on;
  return true;
}

bool TerminalConsole::IsMouseInput() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bMouse;
}

void TerminalConsole::ScrollAllUp() {
  // Rows lie one after another, so dropping the first width of cells moves every row up. The
  // target lies before the source, which makes the overlapping move valid; with a single row
  // nothing moves and the row is just blanked.
  std::move(m_cells.begin() + m_iColumns, m_cells.end(), m_cells.begin());
  ConsoleCell blank;
  blank.attribute = m_wAttribute;
  std::fill(m_cells.end() - m_iColumns, m_cells.end(), blank);
}

bool TerminalConsole::Write(const char* text, size_t size) {
  if (!text) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int firstRow = m_iCursorY;
  int lastRow = m_iCursorY;
  bool scrolled = false;
  auto nextRow = [&]() {
    m_iCursorX = 0;
    // On the last of 25 rows the cursor would go from 24 to 25, so the buffer scrolls and the
    // cursor goes back to 24.
    if (++m_iCursorY >= m_iRows) {
      ScrollAllUp();
      m_iCursorY = m_iRows - 1;
      scrolled = true;
    }
    lastRow = std::max(lastRow, m_iCursorY);
  };
  size_t i = 0;
  while (i < size) {
    size_t used = 1;
    char32_t cp = DecodeUtf8(p + i, size - i, &used);
    i += used;
    if (cp == '\n') {
      nextRow();
      continue;
    }
    if (cp == '\r') {
      m_iCursorX = 0;
      continue;
    }
    ConsoleCell& cell = m_cells[Index(m_iCursorX, m_iCursorY)];
    cell.ch = Printable(cp);
    cell.attribute = m_wAttribute;
    // The wrap happens as soon as the last column is filled, not at the next character. Exactly 80
    // characters and then "\n" in an 80 column buffer therefore leave an empty row.
    if (++m_iCursorX >= m_iColumns) nextRow();
  }
  // A scroll shifts every row, so the span gathered so far is no longer enough and the whole
  // buffer is redrawn.
  if (scrolled) {
    firstRow = 0;
    lastRow = m_iRows - 1;
  }
  DrawRows(firstRow, lastRow);
  return true;
}

int TerminalConsole::CellsFrom(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_iColumns || y >= m_iRows) return 0;
  // The cells from (x, y) to the end of the buffer: from (78, 23) in 80 by 25 it is 2 * 80 - 78 =
  // 82, two on row 23 and 80 on row 24. A start outside the buffer gives 0, which makes the
  // callers do nothing.
  return (m_iRows - y) * m_iColumns - x;
}

int TerminalConsole::WriteCharacters(const char* text, size_t size, int count, int x, int y) {
  if (!text) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  int room = std::min(CellsFrom(x, y), std::max(count, 0));
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // The clamping only keeps a negative start out of the index arithmetic; room is 0 in that case,
  // so no cell is touched.
  size_t start = Index(std::max(x, 0), std::max(y, 0));
  int written = 0;
  size_t i = 0;
  while (i < size && written < room) {
    size_t used = 1;
    char32_t cp = DecodeUtf8(p + i, size - i, &used);
    i += used;
    m_cells[start + written].ch = Printable(cp);
    ++written;
  }
  // Finds the row of the last cell written: 5 characters from column 78 of row 3, at 80 columns,
  // end at (78 + 4) / 80 = 1 row further, so rows 3 and 4 are redrawn.
  if (written > 0) DrawRows(y, y + (x + written - 1) / m_iColumns);
  return written;
}

int TerminalConsole::FillCharacter(char32_t ch, int count, int x, int y) {
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = std::min(std::max(count, 0), CellsFrom(x, y));
  // Leaves before Index(), which gives a usable position only for a start inside the buffer.
  if (n == 0) return 0;
  size_t start = Index(x, y);
  for (int k = 0; k < n; ++k) m_cells[start + k].ch = Printable(ch);
  DrawRows(y, y + (x + n - 1) / m_iColumns);
  return n;
}

int TerminalConsole::FillAttribute(uint16_t attribute, int count, int x, int y) {
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = std::min(std::max(count, 0), CellsFrom(x, y));
  if (n == 0) return 0;
  size_t start = Index(x, y);
  for (int k = 0; k < n; ++k) m_cells[start + k].attribute = attribute;
  DrawRows(y, y + (x + n - 1) / m_iColumns);
  return n;
}

int TerminalConsole::ReadAttributes(uint16_t* out, int count, int x, int y) const {
  if (!out) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = std::min(std::max(count, 0), CellsFrom(x, y));
  // An invalid start is never turned into an index; n is 0 then and out is left untouched.
  size_t start = n > 0 ? Index(x, y) : 0;
  for (int k = 0; k < n; ++k) out[k] = m_cells[start + k].attribute;
  return n;
}

int TerminalConsole::WriteAttributes(const uint16_t* in, int count, int x, int y) {
  if (!in) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = std::min(std::max(count, 0), CellsFrom(x, y));
  if (n == 0) return 0;
  size_t start = Index(x, y);
  for (int k = 0; k < n; ++k) m_cells[start + k].attribute = in[k];
  DrawRows(y, y + (x + n - 1) / m_iColumns);
  return n;
}

bool TerminalConsole::ScrollRowsUp(int top, int bottom, uint16_t fillAttribute) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Row 0 is refused as top because the rows land one higher and there is nothing above it.
  if (top < 1 || bottom < top || bottom >= m_iRows) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // With top 5 and bottom 9, rows 5 to 9 move onto 4 to 8 and row 9 is blanked afterwards. What
  // was in row 4 is lost, and the redraw has to start there.
  std::move(m_cells.begin() + static_cast<ptrdiff_t>(Index(0, top)),
            m_cells.begin() + static_cast<ptrdiff_t>(Index(0, bottom + 1)),
            m_cells.begin() + static_cast<ptrdiff_t>(Index(0, top - 1)));
  ConsoleCell blank;
  blank.attribute = fillAttribute;
  std::fill(m_cells.begin() + static_cast<ptrdiff_t>(Index(0, bottom)),
            m_cells.begin() + static_cast<ptrdiff_t>(Index(0, bottom + 1)), blank);
  DrawRows(top - 1, bottom);
  return true;
}

ConsoleCell TerminalConsole::GetCell(int x, int y) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A position outside the buffer reads as a default cell, a grey blank, and sets no error.
  if (x < 0 || y < 0 || x >= m_iColumns || y >= m_iRows) return ConsoleCell();
  return m_cells[Index(x, y)];
}

std::string TerminalConsole::GetRowText(int y) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string out;
  if (y < 0 || y >= m_iRows) return out;
  for (int x = 0; x < m_iColumns; ++x) AppendUtf8(out, m_cells[Index(x, y)].ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void TerminalConsole::DrawCells(int x, int y, int count, std::string& out) const {
  char pos[32];
  // Terminal positions count from 1, cell coordinates from 0.
  snprintf(pos, sizeof pos, "\x1b[%d;%dH", y + 1, x + 1);
  out += pos;
  // No masked attribute equals -1, so the first cell always sends its colours; after that a
  // sequence goes out only where the colour changes.
  int attribute = -1;
  for (int k = 0; k < count; ++k) {
    const ConsoleCell& cell = m_cells[Index(x + k, y)];
    // Only the low byte carries colours; the mask keeps cells that differ in higher bits alone
    // from causing needless sequences.
    int a = cell.attribute & 0xFF;
    if (a != attribute) {
      out += AttributeSequence(static_cast<uint16_t>(a));
      attribute = a;
    }
    AppendUtf8(out, cell.ch);
  }
}

void TerminalConsole::PlaceCursor(std::string& out) const {
  char pos[32];
  // A cursor beyond the terminal is shown at its nearest edge, while the stored position stays as
  // set.
  snprintf(pos, sizeof pos, "\x1b[%d;%dH", std::min(m_iCursorY, m_iTermRows - 1) + 1,
           std::min(m_iCursorX, m_iTermColumns - 1) + 1);
  out += pos;
}

void TerminalConsole::DrawRows(int first, int last) {
  first = std::max(first, 0);
  // Rows below the terminal's last line are kept in the buffer but not sent; when the whole span
  // lies there, nothing is written.
  last = std::min({last, m_iRows - 1, m_iTermRows - 1});
  if (first > last) return;
  int width = std::min(m_iColumns, m_iTermColumns);
  std::string out;
  out.reserve(static_cast<size_t>(last - first + 1) * (width + 16));
  for (int y = first; y <= last; ++y) DrawCells(0, y, width, out);
  // Resets the colours so that other output to the terminal does not take on those of the last
  // cell, then puts the cursor back, as drawing has moved it.
  out += "\x1b[0m";
  PlaceCursor(out);
  Emit(out);
}

// ---- the process's console ----------------------------------------------------------------

namespace {

// The mutex guards the pointer, the path and the hook flag, not the console's contents, which have
// a lock of their own.
struct ConsoleState {
  std::mutex mutex;
  std::shared_ptr<TerminalConsole> console;
  std::string devicePath = "/dev/tty";
  bool exitHook = false;
};

ConsoleState& State() {
  static ConsoleState* state = new ConsoleState();  // outlives every exit handler
  return *state;
}

void RestoreAtExit() {
  std::shared_ptr<TerminalConsole> console;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // The copy keeps the console alive while it is restored outside the lock, even if another
    // thread frees it meanwhile.
    console = State().console;
  }
  if (console) console->RestoreTerminal();
}

}  // namespace

bool AllocConsole() {
  ConsoleState& state = State();
  // Held through the whole function, so two threads cannot both find no console and open one each.
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.console) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // O_NOCTTY keeps a device named by path from becoming the controlling terminal, and O_CLOEXEC
  // keeps the descriptor out of programs started later.
  int fd = open(state.devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!isatty(fd)) {
    close(fd);
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // From here on the console owns the descriptor and closes it in its destructor; the failure path
  // above has to close it itself.
  state.console = std::make_shared<TerminalConsole>(fd);
  // Registered once for the process, as the handler looks up whichever console is open at exit,
  // including one opened after a FreeConsole.
  if (!state.exitHook) {
    state.exitHook = true;
    atexit(RestoreAtExit);
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool FreeConsole() {
  std::shared_ptr<TerminalConsole> console;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // Taking the pointer out under the lock means that of two simultaneous calls only one gets the
    // console; the other fails.
    console.swap(State().console);
  }
  if (!console) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Done explicitly because other holders of the pointer may put off the destructor; the
  // descriptor closes only when the last of them lets go.
  console->RestoreTerminal();
  return true;
}

std::shared_ptr<TerminalConsole> GetConsole() {
  std::lock_guard<std::mutex> lock(State().mutex);
  // The caller's copy stays valid after FreeConsole, though the terminal has been restored by
  // then.
  return State().console;
}

void SetConsoleDevicePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // Used by the next AllocConsole; a console already open stays on its device.
  State().devicePath = path;
}

}  // namespace hx
