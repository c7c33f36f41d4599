// Lines, flags, text changes and view notifications of the text buffer.
#include "editor/ColorTextBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/EditorAssert.h"
#include "platform/DebugOutput.h"

namespace {

constexpr int kLoadTraceStep = 5000;

// A null text counts as empty whatever length says; a negative length means the text ends in a
// NUL.
int TextLength(const char* text, int length) {
  if (!text) return 0;
  return length < 0 ? static_cast<int>(strlen(text)) : length;
}

}  // namespace

// ----- contexts -------------------------------------------------------------------------

void CColorTextBuffer::CInsertContext::AdjustPoint(CTextPosition& point) {
  if (point.y < m_ptStart.y) return;
  if (point.y > m_ptStart.y) {
    point.y += m_ptEnd.y - m_ptStart.y;
    return;
  }
  // A point exactly at the insertion place stays in front of the new text.
  if (point.x <= m_ptStart.x) return;
  point.x = m_ptEnd.x + (point.x - m_ptStart.x);
  point.y = m_ptEnd.y;
}

void CColorTextBuffer::CDeleteContext::AdjustPoint(CTextPosition& point) {
  if (point.y < m_ptStart.y) return;
  if (point.y > m_ptEnd.y) {
    point.y -= m_ptEnd.y - m_ptStart.y;
    return;
  }
  // Must come before the test for the start line: when the range lies within one line both could
  // match, and a point behind the range has to shift left instead of being clamped to the start.
  if (point.y == m_ptEnd.y && point.x >= m_ptEnd.x) {
    point.x = m_ptStart.x + (point.x - m_ptEnd.x);
    point.y = m_ptStart.y;
    return;
  }
  if (point.y == m_ptStart.y) {
    if (point.x > m_ptStart.x) point.x = m_ptStart.x;
    return;
  }
  point = m_ptStart;
}

// ----- life cycle -----------------------------------------------------------------------

CColorTextBuffer::CColorTextBuffer() = default;

CColorTextBuffer::~CColorTextBuffer() {
  // ReleaseAll must have run before the buffer is destroyed.
  HX_EDITOR_ASSERT(!m_bInitialised);
}

void CColorTextBuffer::MarkModified(bool modified) { m_bModified = modified; }

// Works only on a buffer that is new or has been through ReleaseAll.
bool CColorTextBuffer::StartEmpty(LineEndStyle style) {
  HX_EDITOR_REQUIRE(!m_bInitialised && m_aLines.empty() && m_aUndoRecords.empty(), false);
  HX_EDITOR_REQUIRE(style >= LINE_END_CRLF && style <= LINE_END_LF, false);
  PutLine(nullptr);
  // Set before the views are notified, because the line getters they may call require it.
  m_bInitialised = true;
  m_bReadOnly = false;
  m_bModified = false;
  m_nLineEndStyle = style;
  ResetHistory();
  NotifyViews(nullptr, nullptr, HINT_RESET, -1);
  return true;
}

void CColorTextBuffer::ResetHistory() {
  m_aUndoRecords.clear();
  m_iUndoPosition = 0;
  // Saved and current position are both 0, so the present text counts as the saved one.
  m_iSavedPosition = 0;
  m_bUndoGroupOpen = false;
  m_bGroupStartPending = false;
  m_iUndoLimit = kUndoLimit;
}

// Frees lines and undo records without notifying the views, which remain attached. Until the
// buffer is started again, the getters that require an initialised buffer fail their check.
void CColorTextBuffer::ReleaseAll() {
  m_aLines.clear();
  m_aLines.shrink_to_fit();
  m_aUndoRecords.clear();
  m_aUndoRecords.shrink_to_fit();
  m_bInitialised = false;
}

// ----- lines ----------------------------------------------------------------------------

bool CColorTextBuffer::IsValidLine(int line) const {
  return line >= 0 && line < static_cast<int>(m_aLines.size());
}

bool CColorTextBuffer::IsValidPosition(int line, int character) const {
  // The character may equal the line length: that is the place behind the last character, where
  // text can be appended.
  return IsValidLine(line) && character >= 0 && character <= m_aLines[line].m_iLength;
}

CColorTextBuffer::SLineInfo CColorTextBuffer::MakeLine(const char* text, int length) const {
  SLineInfo info;
  length = TextLength(text, length);
  info.m_iCapacity = LineCapacityFor(length);
  // The storage is left uninitialised and gets no closing NUL, so only the first m_iLength bytes
  // may be read.
  info.m_pcText = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(info.m_iCapacity));
  if (length > 0) memcpy(info.m_pcText.get(), text, static_cast<size_t>(length));
  info.m_iLength = length;
  return info;
}

// A negative position appends; otherwise the line goes in front of the one now at that index.
void CColorTextBuffer::PutLineAt(SLineInfo line, int position) {
  if (position < 0) {
    m_aLines.push_back(std::move(line));
  } else {
    m_aLines.insert(m_aLines.begin() + position, std::move(line));
  }
  // Traces whenever the total reaches a multiple of 5000, whether the line was appended or
  // inserted.
  if (m_aLines.size() % kLoadTraceStep == 0) {
    char trace[48];
    snprintf(trace, sizeof trace, "%d lines loaded!\n", static_cast<int>(m_aLines.size()));
    hx::OutputDebugString(trace);
  }
}

// Adds a line without telling the views, recording undo or marking the buffer modified; the caller
// sees to those. It does not ask for an initialised buffer, as StartEmpty needs it before that
// point.
void CColorTextBuffer::PutLine(const char* text, int length, int position) {
  HX_EDITOR_REQUIRE(position >= -1 && position <= static_cast<int>(m_aLines.size()));
  PutLineAt(MakeLine(text, length), position);
}

void CColorTextBuffer::AppendToLine(int line, const char* text, int length) {
  HX_EDITOR_REQUIRE(IsValidLine(line));
  if (!text) return;
  length = TextLength(text, length);
  if (length <= 0) return;
  SLineInfo& info = m_aLines[line];
  int newLength = info.m_iLength + length;
  // text may point into this line's own storage: it is copied before that is freed.
  if (newLength > info.m_iCapacity) {
    int capacity = LineCapacityFor(newLength);
    auto storage = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(capacity));
    if (info.m_iLength > 0) memcpy(storage.get(), info.m_pcText.get(), info.m_iLength);
    memcpy(storage.get() + info.m_iLength, text, static_cast<size_t>(length));
    info.m_pcText = std::move(storage);
    info.m_iCapacity = capacity;
  } else {
    // The text fits, so the storage stays in place; memmove allows for a source that overlaps the
    // target.
    memmove(info.m_pcText.get() + info.m_iLength, text, static_cast<size_t>(length));
  }
  info.m_iLength = newLength;
}

int CColorTextBuffer::CountLines() const {
  HX_EDITOR_REQUIRE(m_bInitialised, 0);
  return static_cast<int>(m_aLines.size());
}

int CColorTextBuffer::LineLength(int line) const {
  HX_EDITOR_REQUIRE(m_bInitialised && IsValidLine(line), 0);
  return m_aLines[line].m_iLength;
}

// The text has no closing NUL and must be read together with LineLength. The pointer holds only
// until the line is changed or removed.
const char* CColorTextBuffer::LineText(int line) const {
  HX_EDITOR_REQUIRE(m_bInitialised && IsValidLine(line), nullptr);
  return m_aLines[line].m_pcText.get();
}

std::string_view CColorTextBuffer::LineView(int line) const {
  HX_EDITOR_REQUIRE(m_bInitialised && IsValidLine(line), std::string_view());
  const SLineInfo& info = m_aLines[line];
  return std::string_view(info.m_pcText.get(), static_cast<size_t>(info.m_iLength));
}

int CColorTextBuffer::LineCapacity(int line) const {
  HX_EDITOR_REQUIRE(m_bInitialised && IsValidLine(line), 0);
  return m_aLines[line].m_iCapacity;
}

uint32_t CColorTextBuffer::GetLineFlagWord(int line) const {
  HX_EDITOR_REQUIRE(m_bInitialised && IsValidLine(line), 0);
  return m_aLines[line].m_dwFlags;
}

bool CColorTextBuffer::IsReadOnly() const {
  HX_EDITOR_REQUIRE(m_bInitialised, false);
  return m_bReadOnly;
}

void CColorTextBuffer::ChangeReadOnly(bool readOnly) {
  HX_EDITOR_REQUIRE(m_bInitialised);
  m_bReadOnly = readOnly;
}

LineEndStyle CColorTextBuffer::GetLineEndStyle() const {
  HX_EDITOR_REQUIRE(m_bInitialised, LINE_END_AUTO);
  return m_nLineEndStyle;
}

void CColorTextBuffer::SetLineEndStyle(LineEndStyle style) {
  HX_EDITOR_REQUIRE(m_bInitialised);
  HX_EDITOR_REQUIRE(style >= LINE_END_CRLF && style <= LINE_END_LF);
  m_nLineEndStyle = style;
}

// ----- flags ----------------------------------------------------------------------------

int CColorTextBuffer::FirstLineWithFlag(uint32_t bits) const {
  for (size_t i = 0; i < m_aLines.size(); ++i) {
    // With several bits given, a line that has just one of them matches.
    if (m_aLines[i].m_dwFlags & bits) return static_cast<int>(i);
  }
  return -1;
}

int CColorTextBuffer::SingleBitIndex(uint32_t word) {
  // word & (word - 1) clears the lowest set bit, so anything left means more than one bit: 8 gives
  // index 3, while 6 leaves 4 and gives -1.
  if (word == 0 || (word & (word - 1)) != 0) return -1;
  int index = 0;
  while ((word & 1) == 0) {
    word >>= 1;
    ++index;
  }
  return index;
}

int CColorTextBuffer::LineOfSingleFlag(uint32_t bit) const {
  HX_EDITOR_REQUIRE(m_bInitialised, -1);
  HX_EDITOR_REQUIRE(SingleBitIndex(bit) >= 0, -1);
  return FirstLineWithFlag(bit);
}

// Sets or clears one flag bit on a line and notifies the views only if the word changes. With
// unique, setting the bit first takes it from the line that has it. Neither the undo records nor
// the modified state are touched.
void CColorTextBuffer::ChangeLineFlag(int line, uint32_t bit, bool set, bool unique) {
  HX_EDITOR_REQUIRE(m_bInitialised);
  HX_EDITOR_REQUIRE(SingleBitIndex(bit) >= 0);
  // Line -1 means whichever line has the bit, which makes sense only for clearing. If no line has
  // it, there is nothing to do.
  if (line == -1) {
    HX_EDITOR_REQUIRE(!set);
    line = FirstLineWithFlag(bit);
    if (line < 0) return;
    // The line was just found by the search that the unique check would repeat.
    unique = false;
  }
  HX_EDITOR_REQUIRE(IsValidLine(line));
  uint32_t oldWord = m_aLines[line].m_dwFlags;
  uint32_t newWord = set ? (oldWord | bit) : (oldWord & ~bit);
  if (newWord == oldWord) return;
  if (unique) {
    int first = FirstLineWithFlag(bit);
    if (set) {
      if (first >= 0) {
        m_aLines[first].m_dwFlags &= ~bit;
        // The old holder gets its own notification, since each one names a single line to redraw.
        NotifyViews(nullptr, nullptr, HINT_ONE_LINE | HINT_FLAGS_ONLY, first);
      }
    } else {
      HX_EDITOR_ASSERT(first == line);
    }
  }
  m_aLines[line].m_dwFlags = newWord;
  NotifyViews(nullptr, nullptr, HINT_ONE_LINE | HINT_FLAGS_ONLY, line);
}

int CColorTextBuffer::NextMarkedLine(int line) const {
  HX_EDITOR_REQUIRE(m_bInitialised && IsValidLine(line), -1);
  int count = static_cast<int>(m_aLines.size());
  int from = (m_aLines[line].m_dwFlags & LINE_NAMELESS_MARK) ? line + 1 : line;
  for (int i = from; i < count; ++i) {
    if (m_aLines[i].m_dwFlags & LINE_NAMELESS_MARK) return i;
  }
  for (int i = 0; i < count; ++i) {
    if (m_aLines[i].m_dwFlags & LINE_NAMELESS_MARK) return i;
  }
  return -1;
}

int CColorTextBuffer::PreviousMarkedLine(int line) const {
  HX_EDITOR_REQUIRE(m_bInitialised && IsValidLine(line), -1);
  int count = static_cast<int>(m_aLines.size());
  int from = (m_aLines[line].m_dwFlags & LINE_NAMELESS_MARK) ? line - 1 : line;
  for (int i = from; i >= 0; --i) {
    if (m_aLines[i].m_dwFlags & LINE_NAMELESS_MARK) return i;
  }
  for (int i = count - 1; i >= 0; --i) {
    if (m_aLines[i].m_dwFlags & LINE_NAMELESS_MARK) return i;
  }
  return -1;
}

// ----- text -----------------------------------------------------------------------------

bool CColorTextBuffer::CopyRange(int startLine, int startChar, int endLine, int endChar,
                                 std::string& text, const char* separator) const {
  // Cleared before the checks, so a refused call leaves an empty text and not the caller's old
  // one.
  text.clear();
  HX_EDITOR_REQUIRE(m_bInitialised, false);
  HX_EDITOR_REQUIRE(IsValidPosition(startLine, startChar) && IsValidPosition(endLine, endChar),
                    false);
  HX_EDITOR_REQUIRE(CTextPosition(startChar, startLine) < CTextPosition(endChar, endLine),
                    false);
  // A null separator stands for CR LF, while an empty one is refused.
  std::string_view sep = separator ? std::string_view(separator) : std::string_view("\r\n");
  HX_EDITOR_REQUIRE(!sep.empty(), false);
  std::vector<std::string_view> pieces =
      RangePieces(CTextPosition(startChar, startLine), CTextPosition(endChar, endLine));
  // The start is not behind the end, so there is at least one piece and the subtraction can't
  // wrap.
  size_t size = sep.size() * (pieces.size() - 1);
  for (std::string_view piece : pieces) size += piece.size();
  text.reserve(size);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text.append(sep);
    text.append(pieces[i]);
  }
  return true;
}

std::vector<std::string_view> CColorTextBuffer::RangePieces(CTextPosition start,
                                                            CTextPosition end) const {
  std::vector<std::string_view> pieces;
  pieces.reserve(static_cast<size_t>(end.y - start.y + 1));
  for (int line = start.y; line <= end.y; ++line) {
    const SLineInfo& info = m_aLines[line];
    int from = line == start.y ? start.x : 0;
    int to = line == end.y ? end.x : info.m_iLength;
    pieces.emplace_back(info.m_pcText.get() + from, static_cast<size_t>(to - from));
  }
  return pieces;
}

// Removes a range, tells the views and marks the buffer modified, but records no undo. A bad or
// empty range fails a check, while a read-only buffer just returns false.
bool CColorTextBuffer::DeleteTextNoUndo(BufferView* source, int startLine, int startChar,
                                        int endLine, int endChar) {
  HX_EDITOR_REQUIRE(m_bInitialised, false);
  HX_EDITOR_REQUIRE(IsValidPosition(startLine, startChar) && IsValidPosition(endLine, endChar),
                    false);
  HX_EDITOR_REQUIRE(CTextPosition(startChar, startLine) < CTextPosition(endChar, endLine),
                    false);
  if (m_bReadOnly) return false;

  CDeleteContext context(CTextPosition(startChar, startLine), CTextPosition(endChar, endLine));
  if (startLine == endLine) {
    SLineInfo& info = m_aLines[startLine];
    char* text = info.m_pcText.get();
    // Moves the rest of the line over the gap; the two areas may overlap, hence memmove.
    memmove(text + startChar, text + endChar, static_cast<size_t>(info.m_iLength - endChar));
    info.m_iLength -= endChar - startChar;
    NotifyViews(source, &context, HINT_ONE_LINE | HINT_WIDTH_CHANGED, startLine);
  } else {
    const SLineInfo& last = m_aLines[endLine];
    std::string tail(last.m_pcText.get() + endChar, static_cast<size_t>(last.m_iLength - endChar));
    // The start line is kept and its flag word with it; the flags of the lines after it, up to
    // endLine, go with them.
    m_aLines.erase(m_aLines.begin() + startLine + 1, m_aLines.begin() + endLine + 1);
    m_aLines[startLine].m_iLength = startChar;
    AppendToLine(startLine, tail.data(), static_cast<int>(tail.size()));
    NotifyViews(source, &context, HINT_WIDTH_CHANGED | HINT_LINES_CHANGED, startLine);
  }
  if (!m_bModified) MarkModified(true);
  return true;
}

// Only a CR breaks a line, with or without an LF behind it; an LF on its own stays within its
// piece. "a\r\nb\rc" gives "a", "b", "c" and one lone CR. The result has at least one piece, and
// text ending in a break gives an empty last one.
std::vector<std::string_view> SplitInsertedText(std::string_view text, int* loneCRs) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    pieces.push_back(text.substr(start, i - start));
    if (i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else if (loneCRs) {
      // Adds to the caller's count, which must therefore start at 0.
      ++*loneCRs;
    }
    start = i + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Inserts text without recording undo. endLine and endChar receive the place just behind the new
// text, and are left alone when the call returns false.
bool CColorTextBuffer::InsertTextNoUndo(BufferView* source, int line, int character,
                                        std::string_view text, int& endLine, int& endChar) {
  HX_EDITOR_REQUIRE(m_bInitialised, false);
  HX_EDITOR_REQUIRE(IsValidPosition(line, character), false);
  if (m_bReadOnly) return false;
  int loneCRs = 0;
  std::vector<std::string_view> pieces = SplitInsertedText(text, &loneCRs);
  // Text from outside the buffer is expected with CR LF line breaks.
  for (int i = 0; i < loneCRs; ++i) HX_EDITOR_ASSERT_FAILED("CR without LF in inserted text");
  InsertPieces(source, line, character, pieces, endLine, endChar);
  return true;
}

// Puts pieces in at a position, with a line break between each two. Inserting "X" and "Y" at
// character 2 of "abcd" saves the tail "cd", makes the line "abX", adds "Y" below it and ends with
// "Ycd"; the end is character 1 of that second line. There must be at least one piece.
void CColorTextBuffer::InsertPieces(BufferView* source, int line, int character,
                                    const std::vector<std::string_view>& pieces, int& endLine,
                                    int& endChar) {
  // The end is not known yet and is filled in before the views are notified.
  CInsertContext context(CTextPosition(character, line), CTextPosition(character, line));
  // The pieces may point into the buffer's own lines: every copy is made before the
  // storage they point into can change.
  const SLineInfo& first = m_aLines[line];
  std::string tail(first.m_pcText.get() + character,
                   static_cast<size_t>(first.m_iLength - character));
  std::vector<SLineInfo> added;
  added.reserve(pieces.size() - 1);
  for (size_t i = 1; i < pieces.size(); ++i) {
    added.push_back(MakeLine(pieces[i].data(), static_cast<int>(pieces[i].size())));
  }
  // Only the length shrinks. The bytes stay in place, so a first piece that points into this line
  // can still be copied.
  m_aLines[line].m_iLength = character;
  AppendToLine(line, pieces[0].data(), static_cast<int>(pieces[0].size()));
  if (!added.empty()) {
    m_aLines.insert(m_aLines.begin() + line + 1, std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
  }
  endLine = line + static_cast<int>(pieces.size()) - 1;
  // Read before the tail is appended, as the end of the inserted text lies in front of the tail.
  endChar = m_aLines[endLine].m_iLength;
  AppendToLine(endLine, tail.data(), static_cast<int>(tail.size()));
  context.m_ptEnd = CTextPosition(endChar, endLine);
  if (pieces.size() > 1) {
    NotifyViews(source, &context, HINT_WIDTH_CHANGED | HINT_LINES_CHANGED, line);
  } else {
    NotifyViews(source, &context, HINT_ONE_LINE | HINT_WIDTH_CHANGED, line);
  }
  if (!m_bModified) MarkModified(true);
}

// ----- views ----------------------------------------------------------------------------

void CColorTextBuffer::AttachView(BufferView* view) {
  HX_EDITOR_REQUIRE(view != nullptr);
  // Duplicates are not looked for: a view attached twice is notified twice and has to be detached
  // twice.
  m_lpViews.push_back(view);
}

void CColorTextBuffer::DetachView(BufferView* view) {
  auto it = std::find(m_lpViews.begin(), m_lpViews.end(), view);
  HX_EDITOR_REQUIRE(it != m_lpViews.end());
  m_lpViews.erase(it);
}

void CColorTextBuffer::NotifyViews(BufferView* source, CUpdateContext* context, uint32_t hints,
                                   int line) {
  // A copy, so that a view may detach itself while being notified.
  std::vector<BufferView*> views = m_lpViews;
  // A view that another one detaches during this round is still called from the copy, so it must
  // stay alive until the round ends. Views attached meanwhile are first called in the next round.
  for (BufferView* view : views) view->OnBufferUpdate(source, context, hints, line);
}
