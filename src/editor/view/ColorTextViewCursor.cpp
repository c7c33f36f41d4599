// The interactive side of the text view: caret, selection, movement commands, scrolling
// and splitter siblings, mouse gestures with auto-scroll and drag-out, the clipboard and
// the key table.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "editor/view/ColorTextView.h"
#include "editor/view/TextColumns.h"

namespace {

// The returned view borrows the characters behind GetLineChars and copies nothing, so take it
// again after the line number or the text changes. A null pointer from GetLineChars becomes an
// empty view, which lets callers loop over it without a test of their own.
std::string_view LineOf(const CColorTextView& view, int line) {
  const char* chars = view.GetLineChars(line);
  return chars ? std::string_view(chars, size_t(view.GetLineLength(line))) : std::string_view();
}

constexpr int S = Qt::ShiftModifier, C = Qt::ControlModifier, A = Qt::AltModifier;

}  // namespace

// Built once, on the first call, and shared afterwards. Lookup compares the key and the modifiers
// for equality, so each combination needs its own entry. Shift+Tab is listed under both Key_Tab
// and Key_Backtab because Qt normally reports it as Backtab.
const std::vector<SEditorAccel>& EditorAccelerators() {
  static const std::vector<SEditorAccel> table = [] {
    std::vector<SEditorAccel> t = {
        {Qt::Key_Left, 0, ID_EDIT_CHAR_LEFT},          {Qt::Key_Left, S, ID_EDIT_EXT_CHAR_LEFT},
        {Qt::Key_Right, 0, ID_EDIT_CHAR_RIGHT},        {Qt::Key_Right, S, ID_EDIT_EXT_CHAR_RIGHT},
        {Qt::Key_Left, C, ID_EDIT_WORD_LEFT},          {Qt::Key_Left, C | S, ID_EDIT_EXT_WORD_LEFT},
        {Qt::Key_Right, C, ID_EDIT_WORD_RIGHT},        {Qt::Key_Right, C | S, ID_EDIT_EXT_WORD_RIGHT},
        {Qt::Key_Up, 0, ID_EDIT_LINE_UP},              {Qt::Key_Up, S, ID_EDIT_EXT_LINE_UP},
        {Qt::Key_Down, 0, ID_EDIT_LINE_DOWN},          {Qt::Key_Down, S, ID_EDIT_EXT_LINE_DOWN},
        {Qt::Key_Up, C, ID_EDIT_SCROLL_UP},            {Qt::Key_Down, C, ID_EDIT_SCROLL_DOWN},
        {Qt::Key_PageUp, 0, ID_EDIT_PAGE_UP},          {Qt::Key_PageUp, S, ID_EDIT_EXT_PAGE_UP},
        {Qt::Key_PageDown, 0, ID_EDIT_PAGE_DOWN},      {Qt::Key_PageDown, S, ID_EDIT_EXT_PAGE_DOWN},
        {Qt::Key_End, 0, ID_EDIT_LINE_END},            {Qt::Key_End, S, ID_EDIT_EXT_LINE_END},
        {Qt::Key_Home, 0, ID_EDIT_HOME},               {Qt::Key_Home, S, ID_EDIT_EXT_HOME},
        {Qt::Key_Home, C, ID_EDIT_TEXT_BEGIN},         {Qt::Key_Home, C | S, ID_EDIT_EXT_TEXT_BEGIN},
        {Qt::Key_End, C, ID_EDIT_TEXT_END},            {Qt::Key_End, C | S, ID_EDIT_EXT_TEXT_END},
        {Qt::Key_C, C, ID_EDIT_COPY},                  {Qt::Key_Insert, C, ID_EDIT_COPY},
        {Qt::Key_A, C, ID_EDIT_SELECT_ALL},            {Qt::Key_F, C, ID_EDIT_FIND},
        {Qt::Key_F3, 0, ID_EDIT_REPEAT},               {Qt::Key_F3, S, ID_EDIT_FIND_PREVIOUS},
        {Qt::Key_F2, C, ID_EDIT_TOGGLE_BOOKMARK},      {Qt::Key_F2, 0, ID_EDIT_GOTO_NEXT_BOOKMARK},
        {Qt::Key_F2, S, ID_EDIT_GOTO_PREV_BOOKMARK},   {Qt::Key_F2, C | S, ID_EDIT_CLEAR_ALL_BOOKMARKS},
        {Qt::Key_Delete, 0, ID_EDIT_DELETE},           {Qt::Key_Backspace, 0, ID_EDIT_DELETE_BACK},
        {Qt::Key_Backspace, C, ID_EDIT_DELETE_WORD_BACK}, {Qt::Key_Tab, 0, ID_EDIT_TAB},
        {Qt::Key_Backtab, S, ID_EDIT_UNTAB},           {Qt::Key_Tab, S, ID_EDIT_UNTAB},
        {Qt::Key_Insert, 0, ID_EDIT_SWITCH_OVRMODE},   {Qt::Key_X, C, ID_EDIT_CUT},
        {Qt::Key_Delete, S, ID_EDIT_CUT},              {Qt::Key_V, C, ID_EDIT_PASTE},
        {Qt::Key_Insert, S, ID_EDIT_PASTE},            {Qt::Key_H, C, ID_EDIT_REPLACE},
        {Qt::Key_Z, C, ID_EDIT_UNDO},                  {Qt::Key_Backspace, A, ID_EDIT_UNDO},
        {Qt::Key_Y, C, ID_EDIT_REDO},
    };
    // Relies on Qt's digit keys and on the two runs of ten bookmark ids being consecutive. With n
    // = 3, Ctrl+3 gives 37203 (toggle) and Alt+3 gives 37213 (go to). Inserting an id into either
    // run would shift these commands.
    for (int n = 0; n < 10; ++n) {
      t.push_back({Qt::Key_0 + n, C, ID_EDIT_TOGGLE_BOOKMARK0 + unsigned(n)});
      t.push_back({Qt::Key_0 + n, A, ID_EDIT_GO_BOOKMARK0 + unsigned(n)});
    }
    return t;
  }();
  return table;
}

unsigned EditorAcceleratorCommand(int key, int modifiers) {
  // Drops the modifiers the table does not know, such as Qt's keypad bit, so an arrow key on the
  // numeric pad still finds its entry. What remains must match exactly: Ctrl+Alt+Left finds
  // nothing, although Ctrl+Left has a command.
  modifiers &= (S | C | A);
  for (const SEditorAccel& a : EditorAccelerators())
    if (a.nKey == key && a.nModifiers == modifiers) return a.nCommand;
  return 0;
}

namespace {
unsigned CommandOfKey(const QKeyEvent* e) {
  int modifiers = int(e->modifiers()) & (S | C | A);
  return EditorAcceleratorCommand(e->key(), modifiers);
}
}  // namespace

// ---- caret and positions -----------------------------------------------------------------

void CColorTextView::SetTextCursor(CTextPosition pos) {
  // Moves the cursor alone: anchor, selection and scroll position stay as they are, so a caller
  // that wants them to follow must set them too. The remembered column is reset here, which makes
  // a later MoveUp or MoveDown start from this position.
  m_ptCursorPos = pos;
  m_nIdealCharPos = CharToColumn(pos.y, pos.x);
  PlaceCaret();
}

void CColorTextView::PlaceCaret() {
  // The caret shows only with focus, when not hidden, and when its column is not scrolled off to
  // the left, where it would be painted over the margin. While it is not shown, the last point is
  // kept, so the rectangle to erase is still known.
  const bool show = m_bFocused && !m_bCursorHidden && CharToColumn(m_ptCursorPos.y, m_ptCursorPos.x) >= m_nOffsetChar;
  const QPoint where = show ? TextPosToPoint(m_ptCursorPos) : m_ptCaret;
  if (show != m_bCaretShown || where != m_ptCaret) {
    const int h = m_nLineHeight > 0 ? m_nLineHeight : GetLineHeight();
    // The old rectangle has to be invalidated before m_ptCaret is overwritten and the new one
    // after it; otherwise a caret would stay behind at the old place. When neither visibility nor
    // point changed, no repaint is asked for.
    viewport()->update(QRect(m_ptCaret, QSize(2, h)));
    m_bCaretShown = show;
    m_ptCaret = where;
    viewport()->update(QRect(m_ptCaret, QSize(2, h)));
    if (show) setInputMethodHints(inputMethodHints());
  }
}

void CColorTextView::HideTextCursor() {
  m_bCursorHidden = true;
  PlaceCaret();
}

void CColorTextView::ShowTextCursor() {
  m_bCursorHidden = false;
  PlaceCaret();
}

QPoint CColorTextView::TextPosToPoint(CTextPosition pos) {
  return QPoint(GetCharWidth() * (CharToColumn(pos.y, pos.x) - m_nOffsetChar) + GetMarginWidth(),
                GetLineHeight() * (pos.y - m_nTopLine));
}

CTextPosition CColorTextView::PointToTextPos(QPoint point) {
  // The line is clamped into the buffer, so a point below the last line picks the last line. The
  // buffer must hold at least one line, because std::clamp needs an upper bound that is not below
  // the lower one.
  const int line = std::clamp(point.y() / GetLineHeight() + m_nTopLine, 0, GetLineCount() - 1);
  // Works in display columns first and turns them into a byte index afterwards, since tabs and
  // multi-byte characters make the two differ. Points left of the text are held at column 0 or
  // above.
  const int target = std::max(0, (point.x() - GetMarginWidth()) / GetCharWidth() + m_nOffsetChar);
  return CTextPosition(hx::editor::IndexPassingColumn(LineOf(*this, line), target, m_nTabSize), line);
}

// Shifts a click by half a cell so that it picks the nearer gap between characters. In a cell 8
// pixels wide, a click at pixel 3 becomes 7 and stays before the character, while one at pixel 5
// becomes 9 and falls after it.
QPoint CColorTextView::RoundClickPoint(QPoint point) { return QPoint(point.x() + GetCharWidth() / 2, point.y()); }

void CColorTextView::RepaintLines(int first, int last) {
  const int lineHeight = GetLineHeight();
  // A last line of -1 means from the first line to the bottom of the viewport, for changes that
  // move everything below them. The rectangle may reach past the viewport, as Qt clips it.
  if (last == -1) {
    const int top = (first - m_nTopLine) * lineHeight;
    viewport()->update(QRect(0, std::max(0, top), viewport()->width(), viewport()->height()));
    return;
  }
  // The two lines may come in either order; SetSelection passes them reversed when a selection
  // runs upwards.
  const int a = std::min(first, last), b = std::max(first, last);
  viewport()->update(QRect(0, (a - m_nTopLine) * lineHeight, viewport()->width(), (b - a + 1) * lineHeight));
}

void CColorTextView::SetSelection(CTextPosition start, CTextPosition end) {
  if (!(start == m_ptSelStart)) {
    RepaintLines(start.y, end.y);
    RepaintLines(m_ptSelStart.y, m_ptSelEnd.y);
  } else if (!(end == m_ptSelEnd)) {
    RepaintLines(end.y, m_ptSelEnd.y);
  }
  m_ptSelStart = start;
  m_ptSelEnd = end;
}

void CColorTextView::GetSelection(CTextPosition& start, CTextPosition& end) {
  // The stored selection keeps the direction in which it was made, so callers that need the
  // earlier end first must use the m_ptDrawSel pair, which is refreshed here.
  OrderSelectionBounds();
  start = m_ptDrawSelStart;
  end = m_ptDrawSelEnd;
}

// ---- scrolling -----------------------------------------------------------------------------

int CColorTextView::GetVisibleLines() {
  // Counts whole lines only and caches the result; a negative value means not measured yet.
  // Whatever changes the viewport height or the font has to set the member back to -1, or
  // scrolling and paging go on with the old count.
  if (m_nScreenLines < 0) m_nScreenLines = viewport()->height() / GetLineHeight();
  return m_nScreenLines;
}

int CColorTextView::GetVisibleColumns() {
  if (m_nScreenChars < 0) m_nScreenChars = std::max(0, (viewport()->width() - GetMarginWidth()) / GetCharWidth());
  return m_nScreenChars;
}

void CColorTextView::ScrollToLine(int line, bool immediate, bool updateBar) {
  (void)immediate;  // smooth scrolling is never switched on: every scroll is immediate
  // Scrolls this view only. Callers that act for the user follow it with SyncSiblingViews;
  // FollowSibling does not, which keeps two panes from scrolling each other in turn. The line is
  // not clamped here, so callers must pass one inside the buffer.
  if (line == m_nTopLine) return;
  m_nTopLine = line;
  viewport()->update();
  if (updateBar) UpdateVertScrollBar(true);
  PlaceCaret();
}

void CColorTextView::ScrollToColumn(int column, bool immediate, bool updateBar) {
  (void)immediate;
  // Unlike ScrollToLine, this does not place the caret again. A caller has to call PlaceCaret
  // afterwards, or the caret keeps the pixel position it had before the scroll.
  if (column == m_nOffsetChar) return;
  m_nOffsetChar = column;
  viewport()->update();
  if (updateBar) UpdateHorzScrollBar(true);
}

namespace {
void SetBar(QScrollBar* bar, int count, int page, int position, bool& guard) {
  // Changing the range or value makes the bar emit signals as if the user had moved it. The guard
  // is raised around the changes so that they can be told apart from real actions.
  guard = true;
  // With 100 lines and 30 visible the range is 0 to 70. The view may scroll further, until the
  // last line is on top, and the bar then stays at its maximum because Qt clamps the value.
  bar->setRange(0, std::max(0, count - page));
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(1);
  bar->setValue(position);
  bar->setEnabled(count > page);
  guard = false;
}
}  // namespace

void CColorTextView::UpdateVertScrollBar(bool positionOnly) {
  if (positionOnly) {
    m_bSettingBars = true;
    verticalScrollBar()->setValue(m_nTopLine);
    m_bSettingBars = false;
    return;
  }
  const int lines = GetLineCount(), visible = GetVisibleLines();
  // Once all lines fit, a leftover scroll offset would hide the first lines behind a disabled bar,
  // so the view goes back to the top before the bar is set up.
  if (visible >= lines && m_nTopLine > 0) {
    m_nTopLine = 0;
    viewport()->update();
    PlaceCaret();
  }
  SetBar(verticalScrollBar(), lines, visible, m_nTopLine, m_bSettingBars);
}

void CColorTextView::UpdateHorzScrollBar(bool positionOnly) {
  if (positionOnly) {
    m_bSettingBars = true;
    horizontalScrollBar()->setValue(m_nOffsetChar);
    m_bSettingBars = false;
    return;
  }
  const int widest = GetMaxLineColumns(), visible = GetVisibleColumns();
  if (visible >= widest && m_nOffsetChar > 0) {
    m_nOffsetChar = 0;
    viewport()->update();
    PlaceCaret();
  }
  SetBar(horizontalScrollBar(), widest, visible, m_nOffsetChar, m_bSettingBars);
}

void CColorTextView::scrollContentsBy(int, int) {
  // Our own scroll offsets live in m_nTopLine and m_nOffsetChar; the bar's actions arrive
  // through OnVScroll and OnHScroll.
}

namespace {
// Where a scroll-bar action takes a first visible line or column.
int ScrollTarget(const QScrollBar* bar, int action, int current, int count, int visible, bool& known) {
  // Returns a raw target that may lie outside the text; OnVScroll and OnHScroll clamp it. For
  // actions without a target, known turns false and the caller leaves the view alone.
  known = true;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return current - 1;
    case QAbstractSlider::SliderSingleStepAdd: return current + 1;
    // A page moves one less than the bar's page step, so a line or column of the old page stays in
    // sight: a page step of 30 moves 29. The lower bound of 1 keeps a very small view moving.
    case QAbstractSlider::SliderPageStepSub: return current - std::max(1, bar->pageStep() - 1);
    case QAbstractSlider::SliderPageStepAdd: return current + std::max(1, bar->pageStep() - 1);
    case QAbstractSlider::SliderToMinimum: return 0;
    case QAbstractSlider::SliderToMaximum: return count - visible + 1;
    // During a drag the slider position already holds the new place, while the bar's value may not
    // have caught up yet.
    case QAbstractSlider::SliderMove: return bar->sliderPosition();
    default: known = false; return current;
  }
}
}  // namespace

void CColorTextView::OnVScroll(int action) {
  bool known;
  int line = ScrollTarget(verticalScrollBar(), action, m_nTopLine, GetLineCount(), GetVisibleLines(), known);
  if (!known) return;
  // The limit is the last line, not the last full page, so the final line can be brought to the
  // top of the view.
  line = std::clamp(line, 0, std::max(0, GetLineCount() - 1));
  ScrollToLine(line, true, true);
  SyncSiblingViews(true);
}

void CColorTextView::OnHScroll(int action) {
  bool known;
  int column =
      ScrollTarget(horizontalScrollBar(), action, m_nOffsetChar, GetMaxLineColumns(), GetVisibleColumns(), known);
  if (!known) return;
  column = std::max(0, std::min(column, GetMaxLineColumns() - 1));
  ScrollToColumn(column, true, true);
  PlaceCaret();
  SyncSiblingViews(false);
}

void CColorTextView::ScrollIntoView(CTextPosition pos) {
  // A view not laid out yet shows no whole line; it still keeps the position on top.
  const int visible = std::max(1, GetVisibleLines());
  int top = m_nTopLine;
  if (pos.y >= top + visible) top = pos.y - visible + 1;
  else if (pos.y < top) top = pos.y;
  top = std::clamp(top, 0, GetLineCount() - 1);
  if (top != m_nTopLine) {
    ScrollToLine(top);
    SyncSiblingViews(true);
  }
  const int column = CharToColumn(pos.y, pos.x);
  const int columns = std::max(1, GetVisibleColumns());
  int offset = m_nOffsetChar;
  // A column equal to offset + columns is still accepted, as the caret sits on the left edge of
  // its cell. With 80 columns and offset 0, column 80 does not scroll, while column 85 moves the
  // offset to 5.
  if (column > offset + columns) offset = column - columns;
  else if (column < offset) offset = column;
  offset = std::max(0, std::min(offset, GetMaxLineColumns() - 1));
  if (offset != m_nOffsetChar) {
    ScrollToColumn(offset);
    PlaceCaret();
    SyncSiblingViews(false);
  }
}

CColorTextView* CColorTextView::GetSiblingView(int row, int column) const {
  if (!m_pPaneGrid) return nullptr;
  // The cast yields null for an empty pane as well as for a widget of another class, so callers
  // have one test to make.
  return qobject_cast<CColorTextView*>(m_pPaneGrid->GetPane(row, column));
}

void CColorTextView::SyncSiblingViews(bool vertical) {
  int row = 0, column = 0;
  if (!m_pPaneGrid || !m_pPaneGrid->FindPane(this, row, column)) return;
  // Panes in one row share the top line, and panes in one column share the horizontal offset. That
  // is why a vertical scroll walks the columns of this row and a horizontal one walks the rows of
  // this column, leaving out the view itself.
  if (vertical) {
    for (int c = 0; c < m_pPaneGrid->GetColumnCount(); ++c)
      if (c != column)
        if (CColorTextView* v = GetSiblingView(row, c)) v->FollowSibling(const_cast<CColorTextView*>(this), true);
  } else {
    for (int r = 0; r < m_pPaneGrid->GetRowCount(); ++r)
      if (r != row)
        if (CColorTextView* v = GetSiblingView(r, column)) v->FollowSibling(this, false);
  }
}

void CColorTextView::FollowSibling(CColorTextView* source, bool vertical) {
  if (vertical) {
    // Stops when the offsets already agree. The source's offset is taken over without a further
    // sync, so the change goes one step from the scrolled pane to its siblings and ends there.
    if (source->m_nTopLine == m_nTopLine) return;
    ScrollToLine(source->m_nTopLine, true, false);
  } else {
    if (source->m_nOffsetChar == m_nOffsetChar) return;
    ScrollToColumn(source->m_nOffsetChar, true, false);
  }
  PlaceCaret();
}

// ---- movement -------------------------------------------------------------------------------

void CColorTextView::AfterMove(bool select, bool keepRememberedColumn) {
  // Common end of the Move methods, which only set m_ptCursorPos and leave the rest to it.
  // Vertical moves keep the remembered column; other moves replace it with the column they
  // reached.
  if (!keepRememberedColumn) m_nIdealCharPos = CharToColumn(m_ptCursorPos.y, m_ptCursorPos.x);
  ScrollIntoView(m_ptCursorPos);
  PlaceCaret();
  // Without select the anchor joins the cursor, so the SetSelection below stores an empty range
  // and clears any old selection. With select the anchor stays and the range grows or shrinks
  // towards the cursor.
  if (!select) m_ptAnchor = m_ptCursorPos;
  SetSelection(m_ptAnchor, m_ptCursorPos);
}

void CColorTextView::MoveLeft(bool select) {
  OrderSelectionBounds();
  // A plain move with a selection only collapses it to its earlier end; it does not also step one
  // character. MoveRight does the same with the later end.
  if (HasSelection() && !select) {
    m_ptCursorPos = m_ptDrawSelStart;
  } else if (m_ptCursorPos.x == 0) {
    if (m_ptCursorPos.y > 0) {
      --m_ptCursorPos.y;
      m_ptCursorPos.x = GetLineLength(m_ptCursorPos.y);
    }
  } else {
    m_ptCursorPos.x = hx::editor::PrevCharIndex(LineOf(*this, m_ptCursorPos.y), m_ptCursorPos.x);
  }
  AfterMove(select);
}

void CColorTextView::MoveRight(bool select) {
  OrderSelectionBounds();
  if (HasSelection() && !select) {
    m_ptCursorPos = m_ptDrawSelEnd;
  } else if (m_ptCursorPos.x >= GetLineLength(m_ptCursorPos.y)) {
    if (m_ptCursorPos.y < GetLineCount() - 1) {
      ++m_ptCursorPos.y;
      m_ptCursorPos.x = 0;
    }
  } else {
    m_ptCursorPos.x = hx::editor::NextCharIndex(LineOf(*this, m_ptCursorPos.y), m_ptCursorPos.x);
  }
  AfterMove(select);
}

void CColorTextView::MoveWordLeft(bool select) {
  OrderSelectionBounds();
  // With a selection and no select this collapses it to the start, as MoveLeft does, and does not
  // go on to the previous word.
  if (HasSelection() && !select) {
    MoveLeft(false);
    return;
  }
  if (m_ptCursorPos.x == 0) {
    if (m_ptCursorPos.y == 0) return;
    --m_ptCursorPos.y;
    m_ptCursorPos.x = GetLineLength(m_ptCursorPos.y);
  }
  const std::string_view line = LineOf(*this, m_ptCursorPos.y);
  int x = m_ptCursorPos.x;
  while (x > 0 && hx::editor::IsSpaceAt(line, hx::editor::PrevCharIndex(line, x))) x = hx::editor::PrevCharIndex(line, x);
  // After the spaces, one run of the same kind is crossed: either word characters, or other
  // characters up to a word character or space. In "foo  bar" from index 5, the spaces take x back
  // to 3 and the word takes it to 0.
  if (x > 0) {
    const bool word = hx::editor::IsWordCharBefore(line, x);
    while (x > 0) {
      const int p = hx::editor::PrevCharIndex(line, x);
      const bool isWord = hx::editor::IsWordCharAt(line, p);
      if (word ? !isWord : (isWord || hx::editor::IsSpaceAt(line, p))) break;
      x = p;
    }
  }
  m_ptCursorPos.x = x;
  AfterMove(select);
}

void CColorTextView::MoveWordRight(bool select) {
  OrderSelectionBounds();
  if (HasSelection() && !select) {
    MoveRight(false);
    return;
  }
  if (m_ptCursorPos.x >= GetLineLength(m_ptCursorPos.y)) {
    if (m_ptCursorPos.y >= GetLineCount() - 1) return;
    ++m_ptCursorPos.y;
    m_ptCursorPos.x = 0;
    // From the end of a line the cursor enters the next one. If that line is empty, MoveRight
    // carries on to the line after it, or stays when the empty line is the last. If it has text,
    // the code below goes on past its first run: from the line above "int x;" the cursor lands at
    // index 4.
    if (GetLineLength(m_ptCursorPos.y) == 0) {
      MoveRight(select);
      return;
    }
  }
  const std::string_view line = LineOf(*this, m_ptCursorPos.y);
  const int n = int(line.size());
  int x = m_ptCursorPos.x;
  if (x < n) {
    // Crosses the run under the cursor first and the spaces behind it second, so the stop is at
    // the start of the next run. In "foo  bar" from index 0, x goes to 3 and then to 5. Starting
    // on a space, the first loop ends at once.
    const bool word = hx::editor::IsWordCharAt(line, x);
    while (x < n) {
      const bool isWord = hx::editor::IsWordCharAt(line, x);
      if (word ? !isWord : (isWord || hx::editor::IsSpaceAt(line, x))) break;
      x = hx::editor::NextCharIndex(line, x);
    }
  }
  while (x < n && hx::editor::IsSpaceAt(line, x)) x = hx::editor::NextCharIndex(line, x);
  m_ptCursorPos.x = x;
  AfterMove(select);
}

void CColorTextView::MoveUp(bool select) {
  OrderSelectionBounds();
  if (HasSelection() && !select) {
    // Collapsing moves from the selection's end, so the column is that end's.
    m_ptCursorPos = m_ptDrawSelStart;
    m_nIdealCharPos = CharToColumn(m_ptCursorPos.y, m_ptCursorPos.x);
  }
  if (m_ptCursorPos.y > 0) {
    // The column is remembered over several vertical moves, because AfterMove is told to keep it.
    // Going from column 40 through a line of 10 columns to one of 60 returns to column 40. The
    // value -1 means no column is remembered yet.
    if (m_nIdealCharPos == -1) m_nIdealCharPos = CharToColumn(m_ptCursorPos.y, m_ptCursorPos.x);
    --m_ptCursorPos.y;
    m_ptCursorPos.x = std::min(ColumnToChar(m_ptCursorPos.y, m_nIdealCharPos), GetLineLength(m_ptCursorPos.y));
  }
  AfterMove(select, true);
}

void CColorTextView::MoveDown(bool select) {
  OrderSelectionBounds();
  if (HasSelection() && !select) {
    // Collapsing moves from the selection's end, so the column is that end's.
    m_ptCursorPos = m_ptDrawSelEnd;
    m_nIdealCharPos = CharToColumn(m_ptCursorPos.y, m_ptCursorPos.x);
  }
  if (m_ptCursorPos.y < GetLineCount() - 1) {
    if (m_nIdealCharPos == -1) m_nIdealCharPos = CharToColumn(m_ptCursorPos.y, m_ptCursorPos.x);
    ++m_ptCursorPos.y;
    m_ptCursorPos.x = std::min(ColumnToChar(m_ptCursorPos.y, m_nIdealCharPos), GetLineLength(m_ptCursorPos.y));
  }
  AfterMove(select, true);
}

void CColorTextView::MoveHome(bool select) {
  const std::string_view line = LineOf(*this, m_ptCursorPos.y);
  int home = 0;
  while (home < int(line.size()) && hx::editor::IsSpaceAt(line, home)) ++home;
  // Toggles between the first non-space character and the line start. With four leading spaces,
  // index 10 goes to 4, 4 goes to 0, and 0 goes to 4 again. An empty or blank line goes to 0.
  m_ptCursorPos.x = (home == int(line.size()) || m_ptCursorPos.x == home) ? 0 : home;
  AfterMove(select);
}

void CColorTextView::MoveEnd(bool select) {
  m_ptCursorPos.x = GetLineLength(m_ptCursorPos.y);
  AfterMove(select);
}

void CColorTextView::MovePageUp(bool select) {
  // A page is one line less than the view shows, so one line carries over. View and cursor move by
  // the same step, which keeps the caret on its screen row unless the text's start or end cuts one
  // of them short.
  const int step = GetVisibleLines() - 1;
  const int top = std::max(0, m_nTopLine - step);
  if (top != m_nTopLine) {
    ScrollToLine(top);
    SyncSiblingViews(true);
  }
  m_ptCursorPos.y = std::max(0, m_ptCursorPos.y - step);
  m_ptCursorPos.x = std::min(m_ptCursorPos.x, GetLineLength(m_ptCursorPos.y));
  // The byte index is carried over from another line, where it may fall inside a multi-byte
  // character of this one. It is pulled back to that character's start, as a position must not
  // split a UTF-8 sequence.
  m_ptCursorPos.x = hx::editor::CharStartAt(LineOf(*this, m_ptCursorPos.y), m_ptCursorPos.x);
  AfterMove(select);
}

void CColorTextView::MovePageDown(bool select) {
  const int step = GetVisibleLines() - 1;
  const int last = GetLineCount() - 1;
  const int top = std::min(last, m_nTopLine + step);
  if (top != m_nTopLine) {
    ScrollToLine(top);
    SyncSiblingViews(true);
  }
  m_ptCursorPos.y = std::min(last, m_ptCursorPos.y + step);
  m_ptCursorPos.x = std::min(m_ptCursorPos.x, GetLineLength(m_ptCursorPos.y));
  m_ptCursorPos.x = hx::editor::CharStartAt(LineOf(*this, m_ptCursorPos.y), m_ptCursorPos.x);
  AfterMove(select);
}

void CColorTextView::MoveTextStart(bool select) {
  m_ptCursorPos = CTextPosition(0, 0);
  AfterMove(select);
}

void CColorTextView::MoveTextEnd(bool select) {
  m_ptCursorPos.y = GetLineCount() - 1;
  m_ptCursorPos.x = GetLineLength(m_ptCursorPos.y);
  AfterMove(select);
}

void CColorTextView::ScrollUp() {
  // Scrolls without moving the cursor, so the caret may leave the view; the next cursor move
  // brings it back through ScrollIntoView.
  if (m_nTopLine > 0) {
    ScrollToLine(m_nTopLine - 1);
    SyncSiblingViews(true);
  }
}

void CColorTextView::ScrollDown() {
  if (m_nTopLine < GetLineCount() - 1) {
    ScrollToLine(m_nTopLine + 1);
    SyncSiblingViews(true);
  }
}

void CColorTextView::ScrollLeft() {
  if (m_nOffsetChar > 0) {
    ScrollToColumn(m_nOffsetChar - 1);
    PlaceCaret();
  }
}

void CColorTextView::ScrollRight() {
  if (m_nOffsetChar < GetMaxLineColumns() - 1) {
    ScrollToColumn(m_nOffsetChar + 1);
    PlaceCaret();
  }
}

CTextPosition CColorTextView::WordStartBefore(CTextPosition pos) const {
  const std::string_view line = LineOf(*this, pos.y);
  while (pos.x > 0 && hx::editor::IsWordCharBefore(line, pos.x)) pos.x = hx::editor::PrevCharIndex(line, pos.x);
  return pos;
}

void CColorTextView::WidenToWords(CTextPosition& first, CTextPosition& second) const {
  // From the word start before the earlier position to the word end after the later.
  const bool inOrder = first < second || first == second;
  const CTextPosition a = inOrder ? first : second, b = inOrder ? second : first;
  // Both results are computed from copies, since first and second are overwritten here. The later
  // word end always goes into second, whichever way the caller selected. In "alpha beta" with
  // first inside "beta" and second inside "alpha", the result runs from 0 to 10.
  first = WordStartBefore(a);
  second = WordEndAfter(b);
}

CTextPosition CColorTextView::WordEndAfter(CTextPosition pos) const {
  const std::string_view line = LineOf(*this, pos.y);
  while (pos.x < int(line.size()) && hx::editor::IsWordCharAt(line, pos.x))
    pos.x = hx::editor::NextCharIndex(line, pos.x);
  return pos;
}

void CColorTextView::SelectAll() {
  const int last = GetLineCount() - 1;
  // The cursor goes to the end of the text, but the view is not scrolled there, so the visible
  // part stays in place.
  m_ptCursorPos = CTextPosition(GetLineLength(last), last);
  SetSelection(CTextPosition(0, 0), m_ptCursorPos);
  PlaceCaret();
}

// ---- clipboard ----------------------------------------------------------------------------

void CColorTextView::CopySelection() {
  if (!HasSelection()) return;
  OrderSelectionBounds();
  std::string text;
  GetTextRange(m_ptDrawSelStart, m_ptDrawSelEnd, text);
  CopyToClipboard(text);
}

bool CColorTextView::CopyToClipboard(const std::string& text) {
  // Empty text is refused before the clipboard is touched, so its present content survives.
  if (text.empty()) return false;
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The buffer holds bytes while the clipboard takes Unicode, so copying and dragging convert
  // through BytesToClipboard, and ReadClipboardText uses ClipboardToBytes for the way back.
  const std::u32string unicode = hx::editor::BytesToClipboard(text);
  clipboard->setText(QString::fromUcs4(unicode.data(), qsizetype(unicode.size())));
  QApplication::restoreOverrideCursor();
  return true;
}

bool CColorTextView::ReadClipboardText(std::string& text) const {
  // Cleared first, so a caller that gets false finds an empty string and not old text. The mime
  // data read below belongs to the clipboard and must not be deleted.
  text.clear();
  QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasText()) return false;
  const QList<uint> ucs4 = data->text().toUcs4();
  text = hx::editor::ClipboardToBytes(std::u32string_view(reinterpret_cast<const char32_t*>(ucs4.data()), size_t(ucs4.size())));
  return true;
}

bool CColorTextView::ClipboardHasText() const {
  QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasText();
}

QMimeData* CColorTextView::MakeDragData() {
  OrderSelectionBounds();
  // Returns null for an empty selection and leaves the dragged range as it was. Otherwise the
  // caller owns the returned object.
  if (m_ptDrawSelStart == m_ptDrawSelEnd) return nullptr;
  std::string text;
  GetTextRange(m_ptDrawSelStart, m_ptDrawSelEnd, text);
  auto* data = new QMimeData;
  const std::u32string unicode = hx::editor::BytesToClipboard(text);
  data->setText(QString::fromUcs4(unicode.data(), qsizetype(unicode.size())));
  m_ptDraggedTextBegin = m_ptDrawSelStart;
  m_ptDraggedTextEnd = m_ptDrawSelEnd;
  return data;
}

// ---- focus and keys -----------------------------------------------------------------------

void CColorTextView::focusInEvent(QFocusEvent* e) {
  CView::focusInEvent(e);
  // The flag must be set before PlaceCaret, which reads it to decide whether the caret shows.
  m_bFocused = true;
  if (HasSelection()) RepaintLines(m_ptSelStart.y, m_ptSelEnd.y);
  PlaceCaret();
}

void CColorTextView::focusOutEvent(QFocusEvent* e) {
  CView::focusOutEvent(e);
  m_bFocused = false;
  PlaceCaret();
  if (HasSelection()) RepaintLines(m_ptSelStart.y, m_ptSelEnd.y);
  // A drag selection cannot go on without focus: the button's release may go elsewhere, which
  // would leave the mouse grabbed and the timer running.
  if (m_bDragSelection) EndMouseSelection();
}

void CColorTextView::GrabMouseForSelection() {
  // The viewport takes the grab: the scroll area itself leaves mouse events unhandled,
  // so a grab held there would swallow the release and every later click of the window.
  viewport()->grabMouse();
}

void CColorTextView::EndMouseSelection() {
  // Undoes what the start of a mouse selection set up: grab, timer and flag belong together. The
  // word and line flags may keep their values, since the next gesture sets both again.
  viewport()->releaseMouse();
  m_pDragTimer->stop();
  m_bDragSelection = false;
}

bool CColorTextView::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // The editor's keys beat the window's shortcuts while the view has the focus.
    if (CommandOfKey(static_cast<QKeyEvent*>(e)) != 0) {
      // Accepting only claims the key. Qt then delivers it as an ordinary KeyPress, and the
      // command runs from keyPressEvent.
      e->accept();
      return true;
    }
  } else if (e->type() == QEvent::KeyPress) {
    // Tab and Shift+Tab belong to the view, not to focus chaining.
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return CView::event(e);
}

void CColorTextView::keyPressEvent(QKeyEvent* e) {
  if (const unsigned id = CommandOfKey(e)) {
    // A key of the table is translated and not dispatched further, handled or not.
    CCmdUI ui(id);
    // A command that OnUpdateCommand does not know is run anyway; one that it knows runs only when
    // it is reported as enabled.
    if (!OnUpdateCommand(ui) || ui.m_bEnabled) OnCommand(id);
    e->accept();
    return;
  }
  CView::keyPressEvent(e);
}

// ---- mouse --------------------------------------------------------------------------------

void CColorTextView::UpdateCursorShape(QPoint point) {
  if (point.x() < GetMarginWidth()) {
    // The margin's arrow points up and to the right.
    static const QCursor margin = [] {
      QPixmap pixmap(16, 16);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      const QPoint arrow[7] = {{12, 0}, {12, 10}, {9, 7}, {4, 12}, {3, 11}, {8, 6}, {5, 3}};
      p.setPen(Qt::white);
      p.setBrush(Qt::black);
      p.drawPolygon(arrow, 7);
      // The hot spot (12, 0) is the tip of the arrow drawn above. The cursor is static, so the
      // pixmap is drawn once, on first use, when the application already exists as a pixmap
      // requires.
      return QCursor(pixmap, 12, 0);
    }();
    viewport()->setCursor(margin);
    return;
  }
  OrderSelectionBounds();
  if (IsInSelection(PointToTextPos(point))) {
    if (!m_bDisableDragAndDrop) viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  viewport()->setCursor(Qt::IBeamCursor);
}

void CColorTextView::mousePressEvent(QMouseEvent* e) {
  // Accepted here: the scroll area's own handlers ignore mouse events, which would hand
  // them on to the parent window.
  e->accept();
  const QPoint point = e->position().toPoint();
  m_ptLastMouse = point;
  if (e->button() == Qt::RightButton) {
    const CTextPosition pos = PointToTextPos(RoundClickPoint(point));
    // A right click inside the selection keeps it, so that a command chosen next can still act on
    // it. Elsewhere the cursor moves to the click and the selection is emptied.
    if (!IsInSelectionNow(pos)) {
      m_ptCursorPos = m_ptAnchor = pos;
      SetSelection(pos, pos);
      ScrollIntoView(pos);
      PlaceCaret();
    }
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  const int last = GetLineCount() - 1;
  // End of a whole-line selection. It is the start of the next line, so the line break is
  // included; the last line has no next one and ends at its own length.
  auto lineAfter = [&](int line) {
    return line < last ? CTextPosition(0, line + 1) : CTextPosition(GetLineLength(line), line);
  };
  if (point.x() < GetMarginWidth()) {
    if (ctrl) {
      SelectAll();
      return;
    }
    m_ptCursorPos = CTextPosition(0, PointToTextPos(point).y);
    // With Shift the old anchor stays and the selection is extended from it; without Shift the
    // clicked line becomes the new anchor.
    if (!shift) m_ptAnchor = m_ptCursorPos;
    m_ptCursorPos.x = 0;
    SetSelection(lineAfter(m_ptAnchor.y), CTextPosition(0, m_ptCursorPos.y));
    PlaceCaret();
    ScrollIntoView(m_ptCursorPos);
    GrabMouseForSelection();
    m_pDragTimer->start();
    m_bLineSelection = true;
    m_bWordSelection = false;
    m_bDragSelection = true;
    return;
  }
  const CTextPosition pos = PointToTextPos(RoundClickPoint(point));
  if (!IsInSelectionNow(pos) || m_bDisableDragAndDrop) {
    m_ptCursorPos = pos;
    if (!shift) m_ptAnchor = pos;
    CTextPosition start = m_ptAnchor, end = m_ptCursorPos;
    // Only the copies are widened. The anchor keeps the clicked position, so each later mouse move
    // can widen afresh from it in either direction.
    if (ctrl) WidenToWords(start, end);
    m_ptCursorPos = end;
    PlaceCaret();
    ScrollIntoView(m_ptCursorPos);
    SetSelection(start, end);
    GrabMouseForSelection();
    m_pDragTimer->start();
    m_bWordSelection = ctrl;
    m_bLineSelection = false;
    m_bDragSelection = true;
    return;
  }
  // A press inside the selection decides nothing yet. The next move starts a drag of the text,
  // while a release without a move counts as a click and collapses the selection.
  m_bPreparingToDrag = true;
}

void CColorTextView::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  const QPoint point = e->position().toPoint();
  m_ptLastMouse = point;
  if (!m_bDragSelection && !m_bPreparingToDrag) {
    UpdateCursorShape(point);
    return;
  }
  const int last = GetLineCount() - 1;
  auto lineAfter = [&](int line) {
    return line < last ? CTextPosition(0, line + 1) : CTextPosition(GetLineLength(line), line);
  };
  if (m_bDragSelection) {
    const CTextPosition pos = PointToTextPos(RoundClickPoint(point));
    if (m_bLineSelection) {
      if (point.x() < GetMarginWidth()) {
        if (pos < m_ptAnchor) SetSelection(CTextPosition(0, pos.y), lineAfter(m_ptAnchor.y));
        else SetSelection(CTextPosition(0, m_ptAnchor.y), lineAfter(pos.y));
        m_ptCursorPos = CTextPosition(0, pos.y);
        PlaceCaret();
        return;
      }
      viewport()->setCursor(Qt::IBeamCursor);
      // Leaving the margin turns the gesture into a character selection for good; returning to the
      // margin does not bring line selection back.
      m_bLineSelection = m_bWordSelection = false;
    }
    CTextPosition start = m_ptAnchor, end = pos;
    if (m_bWordSelection) WidenToWords(start, end);
    m_ptCursorPos = end;
    PlaceCaret();
    SetSelection(start, end);
    return;
  }
  // Preparing to drag: the first move starts the drag of the selection.
  m_bPreparingToDrag = false;
  QMimeData* data = MakeDragData();
  if (!data) return;
  // The undo group stays open over the whole drag, so edits made by the drop and by OnDragFinished
  // fall inside it. It has to be closed on every path after this point; the early return for
  // missing data comes before it.
  if (m_pTextBuffer) m_pTextBuffer->OpenUndoGroup(false);
  m_bDraggingText = true;
  uint32_t effect;
  if (m_fnDragLoop) {
    effect = m_fnDragLoop(data, GetDragEffects());
    // A replaced drag loop only borrows the data, so it is freed here. In the other branch QDrag
    // takes ownership through setMimeData, and deleting it would free it twice.
    delete data;
  } else {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    Qt::DropActions actions = Qt::CopyAction;
    // Moving is offered only if GetDragEffects allows it. This class returns copy alone, so a
    // subclass must override it to let text be moved out.
    if (GetDragEffects() & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    const Qt::DropAction result = drag->exec(actions, Qt::CopyAction);
    effect = result == Qt::MoveAction ? DROPEFFECT_MOVE : result == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  // Runs while m_bDraggingText is still set and the undo group still open. A cancelled drag gives
  // DROPEFFECT_NONE and skips it.
  if (effect != DROPEFFECT_NONE) OnDragFinished(effect);
  m_bDraggingText = false;
  if (m_pTextBuffer) m_pTextBuffer->CloseUndoGroup(this);
}

void CColorTextView::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  const QPoint point = e->position().toPoint();
  m_ptLastMouse = point;
  const int last = GetLineCount() - 1;
  auto lineAfter = [&](int line) {
    return line < last ? CTextPosition(0, line + 1) : CTextPosition(GetLineLength(line), line);
  };
  if (m_bDragSelection) {
    const CTextPosition pos = PointToTextPos(RoundClickPoint(point));
    CTextPosition start = m_ptSelStart, end = m_ptSelEnd;
    if (m_bLineSelection) {
      // The cursor ends on the side the selection was made towards: at its start when dragged
      // upwards, at its end when dragged downwards.
      if (pos < m_ptAnchor) {
        start = CTextPosition(0, pos.y);
        end = lineAfter(m_ptAnchor.y);
        m_ptCursorPos = start;
      } else {
        start = CTextPosition(0, m_ptAnchor.y);
        end = lineAfter(pos.y);
        m_ptCursorPos = end;
      }
    } else if (m_bWordSelection) {
      start = m_ptAnchor;
      end = pos;
      WidenToWords(start, end);
      m_ptCursorPos = end;
    } else {
      start = m_ptAnchor;
      // Uses the cursor left by the last move or timer tick, not the release point, so a plain
      // click ends with the selection its press made.
      end = m_ptCursorPos;
    }
    ScrollIntoView(m_ptCursorPos);
    PlaceCaret();
    SetSelection(start, end);
    EndMouseSelection();
    return;
  }
  if (m_bPreparingToDrag) {
    m_bPreparingToDrag = false;
    m_ptCursorPos = m_ptAnchor = PointToTextPos(RoundClickPoint(point));
    ScrollIntoView(m_ptCursorPos);
    PlaceCaret();
    SetSelection(m_ptCursorPos, m_ptCursorPos);
  }
}

void CColorTextView::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  // A double click during a running selection is ignored, so the grab and the timer are not
  // started a second time.
  if (e->button() != Qt::LeftButton || m_bDragSelection) return;
  const QPoint point = e->position().toPoint();
  m_ptLastMouse = point;
  if (point.x() < GetMarginWidth()) {
    mousePressEvent(e);
    return;
  }
  m_ptCursorPos = m_ptAnchor = PointToTextPos(RoundClickPoint(point));
  // Selects the word around the click: in "foo bar" a click at index 5 selects 4 to 7. The anchor
  // stays at 5, and as word selection is switched on below, dragging on extends the range word by
  // word.
  const CTextPosition start = WordStartBefore(m_ptCursorPos), end = WordEndAfter(m_ptCursorPos);
  m_ptCursorPos = end;
  SetSelection(start, end);
  PlaceCaret();
  ScrollIntoView(m_ptCursorPos);
  GrabMouseForSelection();
  m_pDragTimer->start();
  m_bWordSelection = true;
  m_bLineSelection = false;
  m_bDragSelection = true;
}

bool CColorTextView::IsDragTimerRunning() const { return m_pDragTimer->isActive(); }

void CColorTextView::OnDragTimer() {
  if (!m_bDragSelection) return;
  const QPoint point = GetDragPointerPos();
  const QRect client = viewport()->rect();
  const int lineHeight = GetLineHeight();
  bool changed = false;
  int top = m_nTopLine;
  // Scrolls one line per tick close to the view and three further out. With a line height of 16, a
  // pointer 10 pixels above the view moves it by 1 and one 20 pixels above by 3. QRect's bottom is
  // the last pixel inside, hence the + 1 in the test below.
  if (point.y() < client.top()) top -= client.top() - point.y() > lineHeight ? 3 : 1;
  else if (point.y() >= client.bottom() + 1) top += point.y() - (client.bottom() + 1) < lineHeight ? 1 : 3;
  top = std::clamp(top, 0, GetLineCount() - 1);
  if (top != m_nTopLine) {
    ScrollToLine(top, false, true);
    SyncSiblingViews(true);
    changed = true;
  }
  int column = m_nOffsetChar;
  if (point.x() < client.left()) --column;
  else if (point.x() >= client.right() + 1) ++column;
  column = std::max(0, std::min(column, GetMaxLineColumns() - 1));
  if (column != m_nOffsetChar) {
    ScrollToColumn(column, false, true);
    PlaceCaret();
    SyncSiblingViews(false);
    changed = true;
  }
  // If no scroll took place, the mouse moves have already brought the selection up to date.
  if (!changed) return;
  // The pointer may be at rest, but after the scroll the same pixel lies over other text, so the
  // position is worked out again and the selection extended to it.
  const CTextPosition pos = PointToTextPos(RoundClickPoint(point));
  if (!(pos == m_ptCursorPos)) {
    m_ptCursorPos = pos;
    PlaceCaret();
  }
  SetSelection(m_ptAnchor, m_ptCursorPos);
}
