// Searching, the Find command, bookmarks, the breakpoint command, the status
// indicators and the command table of the text view.
#include <QApplication>

#include <algorithm>

#include "editor/view/ColorTextView.h"
#include "editor/view/FindTextDlg.h"
#include "editor/view/TextColumns.h"
#include "engine/host/HostServices.h"
#include "ui/Profile.h"

namespace {

// Profile section where OnEditFind keeps the case option, the whole word option and the search
// text. The direction is not stored there, so the first Find of a view starts out downward.
const QString kFindSection = QStringLiteral("ColorEdit\\Find");

// One runner shared by all views. Holding it in a function static means it is constructed on first
// use, so a call made during static initialization still finds a live object.
CColorTextView::FindDialogRunner& FindRunner() {
  static CColorTextView::FindDialogRunner runner;
  return runner;
}

}  // namespace

// Replaces the dialog for every view. While the stored runner is empty, OnEditFind opens
// CFindTextDlg instead, so setting an empty runner brings the dialog back.
void CColorTextView::SetFindDialogRunner(FindDialogRunner runner) { FindRunner() = std::move(runner); }

// Returns -1 when either pointer is null, and a negative length counts as an empty line. The line
// is passed with its length and needs no terminator, but text must end in a zero. No case folding
// happens here, so a caller that wants to ignore case must fold both strings first.
int CColorTextView::FindInLine(const char* chars, int length, const char* text, bool wholeWord) {
  if (!chars || !text) return -1;
  return hx::editor::FindInLine(std::string_view(chars, size_t(std::max(0, length))), text, wholeWord);
}

// Searches the whole text by passing a block that runs from the first position to the end of the
// last line. An empty text gives an equal begin and end, which FindTextInRange answers with false.
bool CColorTextView::FindText(const char* text, CTextPosition start, uint32_t flags, bool wrap, CTextPosition* found) {
  const int last = GetLineCount() - 1;
  return FindTextInRange(text, start, CTextPosition(0, 0), CTextPosition(GetLineLength(last), last), flags, wrap,
                         found);
}

// Scans line by line from start and writes the position of the match to found, which may be null.
// A match never spans lines, because each line is searched on its own. Returns false for a null or
// empty search text and for an empty or reversed block, and leaves found untouched whenever it
// returns false.
bool CColorTextView::FindTextInRange(const char* text, CTextPosition start, CTextPosition blockBegin,
                                     CTextPosition blockEnd, uint32_t flags, bool wrap, CTextPosition* found) {
  if (!text || !*text || blockEnd < blockBegin || blockBegin == blockEnd) return false;
  const int lines = GetLineCount();
  // Positions are clamped to the text, and one past its line's end counts as that end.
  auto clamp = [&](CTextPosition p) {
    p.y = std::clamp(p.y, 0, lines - 1);
    p.x = std::clamp(p.x, 0, GetLineLength(p.y));
    return p;
  };
  start = clamp(start);
  blockBegin = clamp(blockBegin);
  blockEnd = clamp(blockEnd);
  // A start before the block is moved up to its beginning. A start on a line after the block skips
  // the first downward pass, so only wrapping can then find anything.
  CTextPosition current = start < blockBegin ? blockBegin : start;
  std::string what(text);
  const bool matchCase = flags & SEARCH_MATCH_CASE;
  const bool wholeWord = flags & SEARCH_WHOLE_WORD;
  // The search text is folded once here on a private copy, and each line is folded in the lambda
  // below. Both sides must be folded alike or a search that ignores case would miss matches.
  if (!matchCase) hx::editor::AsciiUpper(what);
  std::string piece;
  // Returns an offset relative to from, not to the line start, so callers must add current.x. With
  // from 4 and a result of 3, the match begins at x 7. A position at the end of the line, or an
  // empty line, gives -1 and the scan moves on.
  auto search = [&](int line, int from) {
    const char* chars = GetLineChars(line);
    const int length = GetLineLength(line);
    if (!chars || from >= length) return -1;
    piece.assign(chars + from, size_t(length - from));
    if (!matchCase) hx::editor::AsciiUpper(piece);
    return hx::editor::FindInLine(piece, what, wholeWord);
  };
  // Allows one extra pass at most. Without it a wrapping search for text that does not occur would
  // loop forever.
  bool wrapped = false;
  if (flags & SEARCH_UP) {
    for (;;) {
      while (current.y >= 0) {
        const int i = search(current.y, current.x);
        if (i >= 0) {
          if (found) *found = CTextPosition(current.x + i, current.y);
          return true;
        }
        --current.y;
        current.x = 0;
      }
      if (!wrap || wrapped) return false;
      wrapped = true;
      current = CTextPosition(0, lines - 1);
    }
  }
  for (;;) {
    bool outside = false;
    while (current.y <= blockEnd.y) {
      const int i = search(current.y, current.x);
      if (i >= 0) {
        current.x += i;
        // The block end is exclusive and is compared with the start of the match. With blockEnd at
        // x 5, a match starting at 4 on that line is accepted and one starting at 5 ends the pass.
        if (current.y == blockEnd.y && current.x >= blockEnd.x) {
          outside = true;
          break;
        }
        if (found) *found = current;
        return true;
      }
      ++current.y;
      current.x = 0;
    }
    (void)outside;
    if (!wrap || wrapped) return false;
    wrapped = true;
    // The second pass covers the block from its beginning, including the part already scanned, so
    // a sole match that starts right at the original position's left is still reached.
    current = blockBegin;
  }
}

// Selects the match and leaves the caret behind it, so a downward repeat continues after this
// match instead of finding it again. A match at x 4 with length 3 puts the caret at x 7.
bool CColorTextView::SelectFoundText(CTextPosition pos, int length) {
  // The length counts bytes of the search text, which never splits a character.
  m_ptCursorPos = CTextPosition(pos.x + length, pos.y);
  m_ptAnchor = m_ptCursorPos;
  SetSelection(pos, m_ptCursorPos);
  PlaceCaret();
  ScrollIntoView(m_ptCursorPos);
  return true;
}

// Fills the fields from the last search of this view, or from the profile if there was none, runs
// the runner or the dialog, then remembers the outcome for OnEditRepeat and the profile.
void CColorTextView::OnEditFind() {
  SFindTextFields fields;
  if (m_bLastSearch) {
    // Direction 0 means up and 1 means down. The same mapping is applied in reverse when the flags
    // are rebuilt after the dialog.
    fields.m_nDirection = (m_dwLastSearchFlags & SEARCH_UP) ? 0 : 1;
    fields.m_bMatchCase = m_dwLastSearchFlags & SEARCH_MATCH_CASE;
    fields.m_bWholeWord = m_dwLastSearchFlags & SEARCH_WHOLE_WORD;
    fields.m_sText = QString::fromUtf8(m_sLastFindWhat.data(), qsizetype(m_sLastFindWhat.size()));
  } else {
    fields.m_bMatchCase = hx::ui::GetProfileInt(kFindSection, QStringLiteral("MatchCase"), 0) != 0;
    fields.m_bWholeWord = hx::ui::GetProfileInt(kFindSection, QStringLiteral("WholeWord"), 0) != 0;
    fields.m_nDirection = 1;
    fields.m_sText = hx::ui::GetProfileString(kFindSection, QStringLiteral("FindWhat"), QString());
  }
  CTextPosition start, end;
  GetSelection(start, end);
  // A selection within one line takes precedence over the remembered text. One that spans lines is
  // ignored, since a search only matches inside a single line.
  if (!(start == end) && start.y == end.y) {
    const char* chars = GetLineChars(start.y);
    if (chars) fields.m_sText = QString::fromUtf8(chars + start.x, end.x - start.x);
  }
  fields.m_ptSearchPos = m_ptCursorPos;
  m_bShowInactiveSelection = true;
  if (FindRunner()) {
    FindRunner()(*this, fields);
  } else {
    CFindTextDlg dialog(this);
    dialog.SetFields(fields);
    dialog.exec();
    fields = dialog.GetFields();
  }
  m_bShowInactiveSelection = false;
  m_bLastSearch = true;
  // The text is kept as UTF-8 bytes because the lines are searched as bytes, and OnEditRepeat uses
  // this byte count as the length of the selection.
  const QByteArray text = fields.m_sText.toUtf8();
  m_sLastFindWhat.assign(text.constData(), size_t(text.size()));
  m_dwLastSearchFlags = (fields.m_bMatchCase ? uint32_t(SEARCH_MATCH_CASE) : 0) | (fields.m_bWholeWord ? uint32_t(SEARCH_WHOLE_WORD) : 0) |
                        (fields.m_nDirection == 0 ? uint32_t(SEARCH_UP) : 0);
  hx::ui::WriteProfileInt(kFindSection, QStringLiteral("MatchCase"), fields.m_bMatchCase ? 1 : 0);
  hx::ui::WriteProfileInt(kFindSection, QStringLiteral("WholeWord"), fields.m_bWholeWord ? 1 : 0);
  hx::ui::WriteProfileString(kFindSection, QStringLiteral("FindWhat"), fields.m_sText);
}

// Continues from the caret with the remembered text and flags, always wrapping. Does nothing until
// OnEditFind has run once, and shows a message if the text is not found.
void CColorTextView::OnEditRepeat() {
  if (!m_bLastSearch) return;
  CTextPosition found;
  if (FindText(m_sLastFindWhat.c_str(), m_ptCursorPos, m_dwLastSearchFlags, true, &found)) {
    SelectFoundText(found, int(m_sLastFindWhat.size()));
    return;
  }
  const QByteArray message =
      hx::editor::FormatCannotFind(QString::fromUtf8(m_sLastFindWhat.data(), qsizetype(m_sLastFindWhat.size())))
          .toUtf8();
  hx::Host().MessageBox(message.constData(), hx::editor::kMessageCaption, hx::MB_OK);
}

void CColorTextView::ToggleBreakpointAtCaret() {
  if (!m_pTextBuffer) return;
  const bool has = GetLineFlags(m_ptCursorPos.y) & LINE_BREAK_POINT;
  m_pTextBuffer->ChangeLineFlag(m_ptCursorPos.y, LINE_BREAK_POINT, !has, true);
}

// Both numbers are one-based, while the caret position counts from zero. A caret at the start of
// line index 4 shows as Ln 5, Col 1. The column goes through CountChars because x is a byte
// offset.
QString CColorTextView::GetPositionIndicator() const {
  const char* chars = GetLineChars(m_ptCursorPos.y);
  const std::string_view line = chars ? std::string_view(chars, size_t(GetLineLength(m_ptCursorPos.y))) : std::string_view();
  return QStringLiteral("Ln %1, Col %2").arg(m_ptCursorPos.y + 1).arg(hx::editor::CountChars(line, m_ptCursorPos.x) + 1);
}

// An empty result means there is no buffer or no known line end style, and OnUpdateCommand then
// disables the indicator.
QString CColorTextView::GetLineEndIndicator() const {
  if (!m_pTextBuffer) return QString();
  switch (m_pTextBuffer->GetLineEndStyle()) {
    case LINE_END_CRLF: return QStringLiteral("DOS");
    case LINE_END_LF: return QStringLiteral("UNIX");
    case LINE_END_LFCR: return QStringLiteral("LFCR");
    default: return QString();
  }
}

// Collapses the selection and the anchor onto the new caret, so a later extending move starts from
// this line and not from the old anchor. The cursor must be set first because the other calls read
// m_ptCursorPos.
void CColorTextView::GoToLineStart(int line) {
  SetTextCursor(CTextPosition(0, line));
  SetSelection(m_ptCursorPos, m_ptCursorPos);
  m_ptAnchor = m_ptCursorPos;
  ScrollIntoView(m_ptCursorPos);
}

// Returns true when the id belongs to this view, even if there was nothing to do, such as without
// a buffer. False tells the caller that the id is not handled here.
bool CColorTextView::OnCommand(unsigned id) {
  // The movement commands come in pairs: the even id moves, the odd one extends.
  using Move = void (CColorTextView::*)(bool);
  static const struct {
    unsigned nID;
    Move pfnMove;
  } kMoves[] = {{ID_EDIT_CHAR_LEFT, &CColorTextView::MoveLeft},      {ID_EDIT_CHAR_RIGHT, &CColorTextView::MoveRight},
                {ID_EDIT_WORD_LEFT, &CColorTextView::MoveWordLeft},  {ID_EDIT_WORD_RIGHT, &CColorTextView::MoveWordRight},
                {ID_EDIT_LINE_UP, &CColorTextView::MoveUp},          {ID_EDIT_LINE_DOWN, &CColorTextView::MoveDown},
                {ID_EDIT_PAGE_UP, &CColorTextView::MovePageUp},      {ID_EDIT_PAGE_DOWN, &CColorTextView::MovePageDown},
                {ID_EDIT_LINE_END, &CColorTextView::MoveEnd},        {ID_EDIT_HOME, &CColorTextView::MoveHome},
                {ID_EDIT_TEXT_BEGIN, &CColorTextView::MoveTextStart}, {ID_EDIT_TEXT_END, &CColorTextView::MoveTextEnd}};
  for (const auto& move : kMoves) {
    // Relies on each extending id being exactly one above its moving id. ID_EDIT_CHAR_LEFT + 1
    // therefore calls MoveLeft(true).
    if (id == move.nID || id == move.nID + 1) {
      (this->*move.pfnMove)(id == move.nID + 1);
      return true;
    }
  }
  switch (id) {
    case ID_EDIT_SCROLL_UP: ScrollUp(); return true;
    case ID_EDIT_SCROLL_DOWN: ScrollDown(); return true;
    case ID_EDIT_COPY: CopySelection(); return true;
    case ID_EDIT_SELECT_ALL: SelectAll(); return true;
    case ID_EDIT_FIND: OnEditFind(); return true;
    case ID_EDIT_REPEAT: OnEditRepeat(); return true;
    case ID_EDIT_FIND_PREVIOUS: {
      // Runs the last search in the opposite direction, which is downward if that search went up.
      // The flags are restored afterwards, otherwise each use would turn the direction around for
      // the next repeat.
      const uint32_t saved = m_dwLastSearchFlags;
      m_dwLastSearchFlags ^= SEARCH_UP;
      OnEditRepeat();
      m_dwLastSearchFlags = saved;
      return true;
    }
    case ID_EDIT_CLEAR_BOOKMARKS:
      if (m_pTextBuffer)
        for (int n = 0; n < 10; ++n) {
          // One lookup per number is enough only as long as a numbered bookmark sits on a single
          // line. A negative line means that number is not set.
          const int line = m_pTextBuffer->LineOfSingleFlag(LineBookmarkFlag(n));
          if (line >= 0) m_pTextBuffer->ChangeLineFlag(line, LineBookmarkFlag(n), false, true);
        }
      return true;
    case ID_EDIT_TOGGLE_BOOKMARK:
      if (m_pTextBuffer) {
        const bool has = GetLineFlags(m_ptCursorPos.y) & LINE_NAMELESS_MARK;
        m_pTextBuffer->ChangeLineFlag(m_ptCursorPos.y, LINE_NAMELESS_MARK, !has, false);
        // Asked from the buffer rather than taken from the toggle, since removing one of two marks
        // still leaves one. OnUpdateCommand enables the next, previous and clear all commands from
        // this field.
        m_bBookmarkExist = m_pTextBuffer->FirstLineWithFlag(LINE_NAMELESS_MARK) >= 0;
      }
      return true;
    case ID_EDIT_GOTO_NEXT_BOOKMARK:
    case ID_EDIT_GOTO_PREV_BOOKMARK:
      if (m_pTextBuffer) {
        const int line = id == ID_EDIT_GOTO_NEXT_BOOKMARK ? m_pTextBuffer->NextMarkedLine(m_ptCursorPos.y)
                                                          : m_pTextBuffer->PreviousMarkedLine(m_ptCursorPos.y);
        if (line >= 0) GoToLineStart(line);
      }
      return true;
    case ID_EDIT_CLEAR_ALL_BOOKMARKS:
      if (m_pTextBuffer) {
        // Each round clears the first marked line and asks again, so the loop ends only because
        // ChangeLineFlag really removes the mark.
        for (int line = m_pTextBuffer->FirstLineWithFlag(LINE_NAMELESS_MARK); line >= 0;
             line = m_pTextBuffer->FirstLineWithFlag(LINE_NAMELESS_MARK))
          m_pTextBuffer->ChangeLineFlag(line, LINE_NAMELESS_MARK, false, true);
        m_bBookmarkExist = false;
      }
      return true;
    case ID_EDIT_TOGGLE_BREAKPOINT: ToggleBreakpointAtCaret(); return true;
    case ID_FILE_PAGE_SETUP: OnFilePageSetup(); return true;
    case ID_FILE_PRINT: hx::ui::PrintWithDialog(*this, this); return true;
    case ID_FILE_PRINT_DIRECT: hx::ui::PrintDirect(*this, this); return true;
    case ID_FILE_PRINT_PREVIEW: hx::ui::PrintPreview(*this, this); return true;
    default: break;
  }
  // The ten ids are consecutive, and the distance from the first is the bookmark number:
  // ID_EDIT_TOGGLE_BOOKMARK0 + 3 toggles bookmark 3 on the caret line.
  if (id >= ID_EDIT_TOGGLE_BOOKMARK0 && id < ID_EDIT_TOGGLE_BOOKMARK0 + 10) {
    if (m_pTextBuffer) {
      const uint32_t bit = LineBookmarkFlag(int(id - ID_EDIT_TOGGLE_BOOKMARK0));
      const bool has = GetLineFlags(m_ptCursorPos.y) & bit;
      m_pTextBuffer->ChangeLineFlag(m_ptCursorPos.y, bit, !has, true);
    }
    return true;
  }
  if (id >= ID_EDIT_GO_BOOKMARK0 && id < ID_EDIT_GO_BOOKMARK0 + 10) {
    if (m_pTextBuffer) {
      const int line = m_pTextBuffer->LineOfSingleFlag(LineBookmarkFlag(int(id - ID_EDIT_GO_BOOKMARK0)));
      if (line >= 0) GoToLineStart(line);
    }
    return true;
  }
  return false;
}

// Sets the enabled state, and for indicators the text, of one command. Ids it does not list, such
// as the movement commands, return false although OnCommand handles them.
bool CColorTextView::OnUpdateCommand(CCmdUI& ui) {
  switch (ui.m_nID) {
    case ID_EDIT_COPY: ui.Enable(HasSelection()); return true;
    case ID_EDIT_SELECT_ALL: case ID_EDIT_FIND: case ID_EDIT_CLEAR_BOOKMARKS: case ID_EDIT_TOGGLE_BOOKMARK:
    case ID_EDIT_TOGGLE_BREAKPOINT:
      ui.Enable(true);
      return true;
    case ID_EDIT_REPEAT: case ID_EDIT_FIND_PREVIOUS: ui.Enable(m_bLastSearch); return true;
    case ID_EDIT_GOTO_NEXT_BOOKMARK: case ID_EDIT_GOTO_PREV_BOOKMARK: case ID_EDIT_CLEAR_ALL_BOOKMARKS:
      ui.Enable(m_bBookmarkExist);
      return true;
    case ID_EDIT_INDICATOR_POSITION: ui.SetText(GetPositionIndicator()); ui.Enable(true); return true;
    case ID_EDIT_INDICATOR_CRLF: {
      const QString text = GetLineEndIndicator();
      ui.SetText(text);
      ui.Enable(!text.isEmpty());
      return true;
    }
    case ID_FILE_PAGE_SETUP: case ID_FILE_PRINT: case ID_FILE_PRINT_DIRECT: case ID_FILE_PRINT_PREVIEW:
      ui.Enable(true);
      return true;
    default: break;
  }
  // A single test spans both the toggle and the go blocks, which needs the toggle ids to lie below
  // the go ids. Any id between the two blocks would be enabled as well.
  if (ui.m_nID >= ID_EDIT_TOGGLE_BOOKMARK0 && ui.m_nID < ID_EDIT_GO_BOOKMARK0 + 10) {
    ui.Enable(true);
    return true;
  }
  return false;
}
