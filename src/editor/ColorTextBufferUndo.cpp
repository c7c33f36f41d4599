// Undo and redo of the text buffer: records gathered into groups, a bounded history and
// the modified flag kept in step with the position in it.
#include <string>
#include <utility>

#include "editor/ColorTextBuffer.h"
#include "editor/EditorAssert.h"

namespace {

const char* const kActionTexts[11] = {
    "Unknown", "Paste", "Delete Selection", "Cut",     "Typing",      "Backspace",
    "Indent",  "Drag And Drop", "Replace", "Delete", "Auto Indent",
};

}  // namespace

bool CColorTextBuffer::ActionName(int action, std::string& text) {
  text.clear();
  if (action < EA_UNKNOWN || action > EA_AUTO_INDENT) return false;
  text = kActionTexts[action];
  return true;
}

void CColorTextBuffer::OpenUndoGroup(bool mergeWithPrevious) {
  HX_EDITOR_REQUIRE(!m_bUndoGroupOpen);
  m_bUndoGroupOpen = true;
  m_bGroupStartPending = m_iUndoPosition == 0 || !mergeWithPrevious;
}

void CColorTextBuffer::CloseUndoGroup(BufferView* source) {
  HX_EDITOR_REQUIRE(m_bUndoGroupOpen);
  if (source && m_iUndoPosition > 0) {
    m_bGroupStartPending = true;
    HX_EDITOR_ASSERT(m_iUndoPosition == static_cast<int>(m_aUndoRecords.size()));
    // Copied: the view may record further edits (automatic indentation) while it looks
    // at the text, which can move the records.
    const SUndoRecord& last = m_aUndoRecords[m_iUndoPosition - 1];
    int action = last.m_iAction;
    std::string text(last.GetText());
    source->AfterEditOperation(action, text);
  }
  m_bUndoGroupOpen = false;
}

void CColorTextBuffer::RecordUndo(bool insert, CTextPosition start, CTextPosition end,
                                  std::string_view text, int action) {
  std::vector<int> pieceLengths;
  if (!insert && end.y > start.y) {
    // The pieces are the parts between the CR LF pairs of the text.
    size_t from = 0;
    for (int line = start.y; line < end.y; ++line) {
      size_t at = text.find("\r\n", from);
      if (at == std::string_view::npos) break;
      pieceLengths.push_back(static_cast<int>(at - from));
      from = at + 2;
    }
    pieceLengths.push_back(static_cast<int>(text.size() - from));
    if (static_cast<int>(pieceLengths.size()) != end.y - start.y + 1) pieceLengths.clear();
  }
  RecordUndoPieces(insert, start, end, text, std::move(pieceLengths), action);
}

void CColorTextBuffer::RemoveFrontRecords(int count) {
  if (count <= 0) return;
  m_aUndoRecords.erase(m_aUndoRecords.begin(), m_aUndoRecords.begin() + count);
  m_iUndoPosition -= count;
  if (m_iUndoPosition < 0) m_iUndoPosition = 0;
  // The saved state is still in the history when it lies at or after the new front.
  m_iSavedPosition = m_iSavedPosition >= count ? m_iSavedPosition - count : -1;
}

void CColorTextBuffer::RecordUndoPieces(bool insert, CTextPosition start, CTextPosition end,
                                        std::string_view text, std::vector<int> pieceLengths,
                                        int action) {
  HX_EDITOR_REQUIRE(m_bUndoGroupOpen);
  HX_EDITOR_ASSERT(m_aUndoRecords.empty() || m_aUndoRecords.front().IsGroupStart());

  // A new edit discards the redo history.
  int count = static_cast<int>(m_aUndoRecords.size());
  if (m_iUndoPosition < count) {
    m_aUndoRecords.erase(m_aUndoRecords.begin() + m_iUndoPosition, m_aUndoRecords.end());
    if (m_iSavedPosition > m_iUndoPosition) m_iSavedPosition = -1;
    count = m_iUndoPosition;
  }

  // A full history loses its oldest group whole.
  if (count >= m_iUndoLimit) {
    int next = 1;
    while (next < count && !m_aUndoRecords[next].IsGroupStart()) ++next;
    RemoveFrontRecords(next);
  }

  SUndoRecord record;
  record.m_dwFlags = insert ? uint32_t{UNDO_REC_INSERT} : uint32_t{0};
  record.m_iAction = action;
  record.m_ptStart = start;
  record.m_ptEnd = end;
  record.StoreText(text);
  record.m_aPieceLengths = std::move(pieceLengths);
  // The first record of the history always starts a group, also when the group that was
  // being recorded has just been dropped as the oldest one.
  if (m_bGroupStartPending || m_aUndoRecords.empty()) {
    record.m_dwFlags |= UNDO_REC_GROUP_START;
    m_bGroupStartPending = false;
  }
  m_aUndoRecords.push_back(std::move(record));
  m_iUndoPosition = static_cast<int>(m_aUndoRecords.size());
}

bool CColorTextBuffer::InsertTextUndoable(BufferView* source, int line, int character,
                                          std::string_view text, int& endLine, int& endChar,
                                          int action) {
  // The record keeps its own copy, taken before the insertion in case text points into
  // the buffer's lines.
  std::string copy(text);
  if (!InsertTextNoUndo(source, line, character, copy, endLine, endChar)) return false;
  bool ownGroup = !m_bUndoGroupOpen;
  if (ownGroup) OpenUndoGroup(false);
  RecordUndoPieces(true, CTextPosition(character, line), CTextPosition(endChar, endLine), copy,
                   {}, action);
  if (ownGroup) CloseUndoGroup(source);
  return true;
}

bool CColorTextBuffer::DeleteTextUndoable(BufferView* source, int startLine, int startChar,
                                          int endLine, int endChar, int action) {
  std::string text;
  if (!CopyRange(startLine, startChar, endLine, endChar, text)) return false;
  std::vector<int> pieceLengths;
  if (endLine > startLine) {
    for (std::string_view piece :
         RangePieces(CTextPosition(startChar, startLine), CTextPosition(endChar, endLine))) {
      pieceLengths.push_back(static_cast<int>(piece.size()));
    }
  }
  if (!DeleteTextNoUndo(source, startLine, startChar, endLine, endChar)) return false;
  bool ownGroup = !m_bUndoGroupOpen;
  if (ownGroup) OpenUndoGroup(false);
  RecordUndoPieces(false, CTextPosition(startChar, startLine), CTextPosition(endChar, endLine),
                   text, std::move(pieceLengths), action);
  if (ownGroup) CloseUndoGroup(source);
  return true;
}

bool CColorTextBuffer::HasUndoStep() const { return m_iUndoPosition > 0; }

bool CColorTextBuffer::HasRedoStep() const {
  return m_iUndoPosition < static_cast<int>(m_aUndoRecords.size());
}

void CColorTextBuffer::DescribeUndoStep(std::string& text) {
  text.clear();
  HX_EDITOR_REQUIRE(HasUndoStep());
  int index = m_iUndoPosition - 1;
  while (index > 0 && !m_aUndoRecords[index].IsGroupStart()) --index;
  if (!ActionName(m_aUndoRecords[index].m_iAction, text)) text.clear();
}

void CColorTextBuffer::DescribeRedoStep(std::string& text) {
  text.clear();
  HX_EDITOR_REQUIRE(HasRedoStep());
  const SUndoRecord& record = m_aUndoRecords[m_iUndoPosition];
  HX_EDITOR_ASSERT(record.IsGroupStart());
  if (!ActionName(record.m_iAction, text)) text.clear();
}

std::vector<std::string_view> CColorTextBuffer::RecordPieces(const SUndoRecord& record) {
  std::string_view text = record.GetText();
  if (record.IsInsert()) return SplitInsertedText(text);
  if (record.m_aPieceLengths.empty()) return {text};
  std::vector<std::string_view> pieces;
  pieces.reserve(record.m_aPieceLengths.size());
  size_t from = 0;
  for (int length : record.m_aPieceLengths) {
    pieces.push_back(text.substr(from, static_cast<size_t>(length)));
    from += static_cast<size_t>(length) + 2;  // CR LF between the pieces
  }
  return pieces;
}

// Applies a record's inverse (undo) or the record itself again (redo), with no source
// view and no undo record of its own.
void CColorTextBuffer::RevertRecord(const SUndoRecord& record, bool undo, CTextPosition& position) {
  bool removeText = record.IsInsert() == undo;
  std::vector<std::string_view> pieces = RecordPieces(record);
  if (removeText) {
    HX_EDITOR_REQUIRE(IsValidPosition(record.m_ptStart.y, record.m_ptStart.x) &&
                      IsValidPosition(record.m_ptEnd.y, record.m_ptEnd.x));
    HX_EDITOR_ASSERT(RangePieces(record.m_ptStart, record.m_ptEnd) == pieces);
    if (record.m_ptStart < record.m_ptEnd) {
      DeleteTextNoUndo(nullptr, record.m_ptStart.y, record.m_ptStart.x, record.m_ptEnd.y,
                       record.m_ptEnd.x);
    }
    position = record.m_ptStart;
  } else {
    HX_EDITOR_REQUIRE(IsValidPosition(record.m_ptStart.y, record.m_ptStart.x));
    int endLine = 0;
    int endChar = 0;
    InsertPieces(nullptr, record.m_ptStart.y, record.m_ptStart.x, pieces, endLine, endChar);
    HX_EDITOR_ASSERT(CTextPosition(endChar, endLine) == record.m_ptEnd);
    position = record.m_ptEnd;
  }
}

void CColorTextBuffer::AdjustModifiedAfterStep() {
  if (m_bModified && m_iSavedPosition == m_iUndoPosition) {
    MarkModified(false);
  } else if (!m_bModified && m_iSavedPosition != m_iUndoPosition) {
    MarkModified(true);
  }
}

bool CColorTextBuffer::UndoStep(CTextPosition& position) {
  HX_EDITOR_REQUIRE(m_bInitialised && HasUndoStep(), false);
  // A read-only text is not changed, so the history stays where it is.
  if (m_bReadOnly) return false;
  for (;;) {
    --m_iUndoPosition;
    const SUndoRecord& record = m_aUndoRecords[m_iUndoPosition];
    RevertRecord(record, true, position);
    if (record.IsGroupStart() || m_iUndoPosition == 0) break;
  }
  AdjustModifiedAfterStep();
  return true;
}

bool CColorTextBuffer::RedoStep(CTextPosition& position) {
  HX_EDITOR_REQUIRE(m_bInitialised && HasRedoStep(), false);
  if (m_bReadOnly) return false;
  HX_EDITOR_ASSERT(m_aUndoRecords[m_iUndoPosition].IsGroupStart());
  int count = static_cast<int>(m_aUndoRecords.size());
  do {
    RevertRecord(m_aUndoRecords[m_iUndoPosition], false, position);
    ++m_iUndoPosition;
  } while (m_iUndoPosition < count && !m_aUndoRecords[m_iUndoPosition].IsGroupStart());
  AdjustModifiedAfterStep();
  return true;
}
