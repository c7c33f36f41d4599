/*
 * Adds typing, editing commands, undo, replace and text drops to the base text view. Keys and
 * committed input are cut into UTF-8 characters for TypeCharacter, while commands arrive through
 * OnCommand; the edits go to the buffer's undoable calls, and the caret is then placed where the
 * buffer says the new text ends. Undo groups tie the steps of one edit together. Buffer changes
 * come back through OnBufferUpdate, which also shifts the selection saved during a replace. Qt
 * drag events pass through CEditDropTargetImpl to the view's drop methods, which share the drop
 * mark, the saved caret and the scroll timer.
 */
#include "editor/view/ColorEditView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include <cctype>

#include "editor/view/EditReplaceDlg.h"
#include "editor/view/TextColumns.h"
#include "ui/Profile.h"

namespace {

const QString kReplaceSection = QStringLiteral("ColorEdit\\Replace");

// One runner serves all views. It starts empty, and OnEditReplace opens the real dialog while it
// stays so.
CColorEditView::ReplaceDialogRunner& ReplaceRunner() {
  static CColorEditView::ReplaceDialogRunner runner;
  return runner;
}

// The result is a view of the line's characters, not a copy, so take what is needed from it before
// changing the buffer. A null line gives an empty view.
std::string_view LineOf(const CColorTextView& view, int line) {
  const char* chars = view.GetLineChars(line);
  return chars ? std::string_view(chars, size_t(view.GetLineLength(line))) : std::string_view();
}

// The cast matters for bytes from 0x80 up: as negative char values they would be outside the range
// std::isspace accepts.
bool IsCSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string DroppedText(const QMimeData* data) {
  // Going through UCS-4 turns a surrogate pair into one code point before the conversion to the
  // editor's bytes.
  const QList<uint> ucs4 = data->text().toUcs4();
  return hx::editor::ClipboardToBytes(
      std::u32string_view(reinterpret_cast<const char32_t*>(ucs4.data()), size_t(ucs4.size())));
}

}  // namespace

void CColorEditView::SetReplaceDialogRunner(ReplaceDialogRunner runner) { ReplaceRunner() = std::move(runner); }

CColorEditView::CColorEditView(QWidget* parent) : CColorTextView(parent) {
  m_pDropTarget = std::make_unique<CEditDropTargetImpl>(this);
  viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
  m_dragScrollTimer.setInterval(kDragTimerInterval);
  connect(&m_dragScrollTimer, &QTimer::timeout, this, [this] { ScrollWhileDragging(m_ptDragScroll); });
  ResetViewState();
}

CColorEditView::~CColorEditView() = default;

void CColorEditView::ResetViewState() {
  m_bAutoIndent = true;
  m_bOvrMode = false;
  CColorTextView::ResetViewState();
}

bool CColorEditView::IsEditable() const { return m_pTextBuffer && !m_pTextBuffer->IsReadOnly(); }

// Collapses the selection at pos, so a caller that still needs the selected range must read it
// first, as the delete and cut commands do.
void CColorEditView::MoveCaretTo(CTextPosition pos) {
  SetSelectionAnchor(pos);
  SetSelection(pos, pos);
  SetTextCursor(pos);
  ScrollIntoView(pos);
}

void CColorEditView::OnDragFinished(uint32_t effect) {
  // Only a move that began in this view removes the source text; a copy, or a drop that was
  // refused, leaves it in place.
  if (m_bDraggingText && effect == DROPEFFECT_MOVE && m_pTextBuffer) {
    m_pTextBuffer->DeleteTextUndoable(this, m_ptDraggedTextBegin.y, m_ptDraggedTextBegin.x, m_ptDraggedTextEnd.y,
                                      m_ptDraggedTextEnd.x, EA_DRAG_DROP);
  }
}

void CColorEditView::OnBufferUpdate(BufferView* source, CUpdateContext* context, uint32_t hints, int line) {
  CColorTextView::OnBufferUpdate(source, context, hints, line);
  // While the replace dialog is up, its edits can shift the saved selection. Adjusting both ends
  // here lets OnEditReplace restore the same text rather than stale coordinates.
  if (m_bSelectionPushed && context) {
    context->AdjustPoint(m_ptSavedSelStart);
    context->AdjustPoint(m_ptSavedSelEnd);
  }
}

void CColorEditView::AfterEditOperation(int action, std::string_view text) {
  // "\r\n" with EA_TYPING is what InsertTyped passes for Enter. The indent below is inserted as
  // EA_AUTO_INDENT, which fails this test, so it cannot set off another indent.
  if (!m_bAutoIndent || action != EA_TYPING || text != "\r\n" || m_bOvrMode || !m_pTextBuffer) return;
  const CTextPosition cursor = GetTextCursor();
  if (cursor.y <= 0) return;
  // The caret must already be on the new line, since the line above it supplies the indent. With
  // "\t\tfoo" above, n becomes 2 and two tabs are inserted. A line made up of blanks is copied
  // whole.
  const std::string_view previous = LineOf(*this, cursor.y - 1);
  size_t n = 0;
  while (n < previous.size() && IsCSpace(previous[n])) ++n;
  if (n == 0) return;
  const std::string indent(previous.substr(0, n));
  int endLine = 0, endChar = 0;
  if (m_pTextBuffer->InsertTextUndoable(nullptr, cursor.y, cursor.x, indent, endLine, endChar, EA_AUTO_INDENT))
    MoveCaretTo(CTextPosition(endChar, endLine));
}

bool CColorEditView::DeleteSelectionText() {
  if (!HasSelection() || !m_pTextBuffer) return false;
  CTextPosition start, end;
  GetSelection(start, end);
  // Leaves the caret at the start of the removed range; ReplaceSelectionText and InsertTyped read
  // it from there as their insertion point.
  MoveCaretTo(start);
  m_pTextBuffer->DeleteTextUndoable(this, start.y, start.x, end.y, end.x, EA_DELETE_SELECTION);
  return true;
}

bool CColorEditView::ReplaceSelectionText(const char* text) {
  if (!HasSelection() || !text || !m_pTextBuffer) return false;
  DeleteSelectionText();
  const CTextPosition start = GetTextCursor();
  int endLine = 0, endChar = 0;
  if (!m_pTextBuffer->InsertTextUndoable(this, start.y, start.x, text, endLine, endChar, EA_REPLACE)) return false;
  const CTextPosition end(endChar, endLine);
  // Unlike typing, a replacement ends up selected, from the old start to the end the buffer
  // reported, with the caret at its end.
  SetSelectionAnchor(end);
  SetSelection(start, end);
  SetTextCursor(end);
  ScrollIntoView(end);
  return true;
}

// ---- typing ----------------------------------------------------------------------------------

void CColorEditView::TypeCharacter(std::string_view character) {
  if (character.empty()) return;
  if (QApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)) return;
  const unsigned char c = static_cast<unsigned char>(character[0]);
  if (c == 13) {
    // In overwrite mode Enter just steps to the start of the next line. This comes before the
    // editable check, so it works in a read-only buffer too; on the last line there is no next
    // line and a break is inserted.
    if (m_bOvrMode && GetTextCursor().y < GetLineCount() - 1) {
      MoveCaretTo(CTextPosition(0, GetTextCursor().y + 1));
      return;
    }
    if (!IsEditable()) return;
    InsertTyped("\r\n");
    return;
  }
  if (c < 32 || !IsEditable()) return;
  // Consecutive characters join one group; a space starts a new one.
  m_pTextBuffer->OpenUndoGroup(c != ' ');
  CTextPosition at = GetTextCursor();
  if (HasSelection()) {
    CTextPosition end;
    // The start must be taken before the deletion, because the insertion below uses it.
    GetSelection(at, end);
    DeleteSelectionText();
  } else if (m_bOvrMode && at.x < GetLineLength(at.y)) {
    // One whole character is overwritten, which may be several bytes. A selection takes the place
    // of this step, and at the line end nothing is removed, so the line grows.
    const int next = hx::editor::NextCharIndex(LineOf(*this, at.y), at.x);
    m_pTextBuffer->DeleteTextUndoable(this, at.y, at.x, at.y, next, EA_TYPING);
  }
  int endLine = 0, endChar = 0;
  m_pTextBuffer->InsertTextUndoable(this, at.y, at.x, character, endLine, endChar, EA_TYPING);
  MoveCaretTo(CTextPosition(endChar, endLine));
  m_pTextBuffer->CloseUndoGroup(this);
}

namespace {
// The UTF-8 sequences of a typed text, one per character.
template <class F>
void ForEachCharacter(const QString& text, F&& f) {
  const QByteArray bytes = text.toUtf8();
  const std::string_view all(bytes.constData(), size_t(bytes.size()));
  // The index counts bytes: "aé" gives one piece of 1 byte and one of 2. The pieces are views into
  // the local array, so f must not keep them.
  for (int i = 0; i < int(all.size());) {
    const int n = hx::editor::CharBytes(all, i);
    f(all.substr(size_t(i), size_t(n)));
    i += n;
  }
}
}  // namespace

void CColorEditView::keyPressEvent(QKeyEvent* e) {
  // Accelerators go first, so a key bound to a command reaches the base class instead of being
  // entered as text.
  if (EditorAcceleratorCommand(e->key(), int(e->modifiers())) != 0) {
    CColorTextView::keyPressEvent(e);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    TypeCharacter("\r");
    e->accept();
    return;
  }
  const QString text = e->text();
  // Ctrl and Alt combinations, and text that begins with a control character or DEL, are left to
  // the base class.
  if (!text.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && text[0] >= QChar(32) &&
      text[0] != QChar(127)) {
    ForEachCharacter(text, [this](std::string_view c) { TypeCharacter(c); });
    e->accept();
    return;
  }
  CColorTextView::keyPressEvent(e);
}

void CColorEditView::inputMethodEvent(QInputMethodEvent* e) {
  // Only committed text is entered; the preedit string of a composition in progress is not used.
  ForEachCharacter(e->commitString(), [this](std::string_view c) { TypeCharacter(c); });
  e->accept();
}

// ---- commands --------------------------------------------------------------------------------

void CColorEditView::OnEditDelete() {
  if (!IsEditable()) return;
  CTextPosition start, end;
  GetSelection(start, end);
  if (start == end) {
    const int length = GetLineLength(start.y);
    // At the line end the range runs to the start of the next line, which joins the two: with
    // length 5, (5, 2) extends to (0, 3). At the end of the last line there is nothing to delete.
    if (start.x >= length) {
      if (start.y >= GetLineCount() - 1) return;
      end = CTextPosition(0, start.y + 1);
    } else {
      end = CTextPosition(hx::editor::NextCharIndex(LineOf(*this, start.y), start.x), start.y);
    }
  }
  MoveCaretTo(start);
  m_pTextBuffer->DeleteTextUndoable(this, start.y, start.x, end.y, end.x, EA_DELETE);
}

void CColorEditView::OnEditDeleteBack() {
  if (HasSelection()) {
    OnEditDelete();
    return;
  }
  if (!IsEditable()) return;
  const CTextPosition cursor = GetTextCursor();
  CTextPosition start = cursor;
  if (cursor.x > 0) {
    start.x = hx::editor::PrevCharIndex(LineOf(*this, cursor.y), cursor.x);
  } else if (cursor.y > 0 && !m_bDisableBSAtSOL) {
    start = CTextPosition(GetLineLength(cursor.y - 1), cursor.y - 1);
  }
  // The caret is scrolled into view even when nothing can be deleted, at the start of the text or
  // where m_bDisableBSAtSOL forbids joining lines.
  MoveCaretTo(start);
  if (!(start == cursor)) m_pTextBuffer->DeleteTextUndoable(this, start.y, start.x, cursor.y, cursor.x, EA_BACKSPACE);
}

bool CColorEditView::BlockRange(int& first, int& last, CTextPosition& selStart, CTextPosition& selEnd) {
  CTextPosition start, end;
  GetSelection(start, end);
  if (start == end || start.y == end.y) return false;
  first = start.y;
  last = end.x == 0 ? end.y - 1 : end.y;
  selStart = CTextPosition(0, first);
  if (end.x == 0) selEnd = end;
  else if (last == GetLineCount() - 1) selEnd = CTextPosition(GetLineLength(last), last);
  else selEnd = CTextPosition(0, last + 1);
  return true;
}

// Runs editLine over the selected lines as one undo group, or returns false with nothing changed
// when the selection lies within one line. The callers check IsEditable first, as the buffer is
// used here without a test. editLine must not add or remove lines, because the range is fixed
// before the loop.
bool CColorEditView::EditBlock(const std::function<void(int line)>& editLine) {
  int first, last;
  CTextPosition selStart, selEnd;
  if (!BlockRange(first, last, selStart, selEnd)) return false;
  m_pTextBuffer->OpenUndoGroup(false);
  SetSelection(selStart, selEnd);
  SetTextCursor(selEnd);
  ScrollIntoView(selEnd);
  // The lock spans the loop so that the scroll bar is brought up to date once, after the last
  // line; it has to be released before that update.
  m_bHorzScrollBarLocked = true;
  for (int line = first; line <= last; ++line) editLine(line);
  m_bHorzScrollBarLocked = false;
  UpdateHorzScrollBar();
  m_pTextBuffer->CloseUndoGroup(this);
  return true;
}

void CColorEditView::InsertTyped(std::string_view text) {
  // Passing false keeps this edit from joining the typing before it, and the group makes one undo
  // step of removing the selection and inserting the text.
  m_pTextBuffer->OpenUndoGroup(false);
  DeleteSelectionText();
  const CTextPosition at = GetTextCursor();
  int endLine = 0, endChar = 0;
  m_pTextBuffer->InsertTextUndoable(this, at.y, at.x, text, endLine, endChar, EA_TYPING);
  MoveCaretTo(CTextPosition(endChar, endLine));
  m_pTextBuffer->CloseUndoGroup(this);
}

void CColorEditView::OnEditTab() {
  if (!IsEditable()) return;
  const bool block = EditBlock([this](int line) {
    int endLine, endChar;
    m_pTextBuffer->InsertTextUndoable(this, line, 0, "\t", endLine, endChar, EA_INDENT);
  });
  if (block) return;
  const CTextPosition cursor = GetTextCursor();
  if (m_bOvrMode && cursor.x < GetLineLength(cursor.y)) {
    const std::string_view line = LineOf(*this, cursor.y);
    // With a tab size of 4 and the caret in column 6, n is 2, so the caret passes two characters
    // to column 8. It stops sooner behind a tab or at the line end, and no text changes.
    int n = m_nTabSize - CharToColumn(cursor.y, cursor.x) % m_nTabSize;
    int x = cursor.x;
    while (n > 0 && x < int(line.size())) {
      const bool tab = line[size_t(x)] == '\t';
      x = hx::editor::NextCharIndex(line, x);
      if (tab) break;
      --n;
    }
    MoveCaretTo(CTextPosition(x, cursor.y));
    return;
  }
  InsertTyped("\t");
}

void CColorEditView::OnEditUntab() {
  if (!IsEditable()) return;
  const bool block = EditBlock([this](int line) {
    // Spaces up to a tab stop, or fewer spaces and the tab that ends them.
    const std::string_view text = LineOf(*this, line);
    // With a tab size of 4, six leading spaces give 4, two spaces and a tab give 3, and a leading
    // tab gives 1.
    int count = 0;
    while (count < int(text.size()) && count < m_nTabSize) {
      const char c = text[size_t(count)];
      if (c != ' ' && c != '\t') break;
      ++count;
      if (c == '\t') break;
    }
    if (count > 0) m_pTextBuffer->DeleteTextUndoable(this, line, 0, line, count, EA_INDENT);
  });
  if (block) return;
  const CTextPosition cursor = GetTextCursor();
  if (cursor.x <= 0) return;
  // Without a block only the caret moves, back to the previous tab stop. With t = 4, column 6 goes
  // to 4, and column 8, already on a stop, goes to 4 as well.
  const int t = m_nTabSize, c = CharToColumn(cursor.y, cursor.x);
  int target = t * (c / t);
  if (target == c && target > 0) target -= t;
  const std::string_view line = LineOf(*this, cursor.y);
  int column = 0, x = 0;
  // Turns the target column back into a character index. The target is a multiple of t and a tab
  // advances just to the next multiple, so the walk cannot jump past it.
  while (column < target && x < int(line.size())) {
    column += line[size_t(x)] == '\t' ? t - column % t : 1;
    x = hx::editor::NextCharIndex(line, x);
  }
  MoveCaretTo(CTextPosition(x, cursor.y));
}

void CColorEditView::OnEditCut() {
  if (!IsEditable() || !HasSelection()) return;
  CTextPosition start, end;
  GetSelection(start, end);
  std::string text;
  // The text has to be copied out before the range is deleted below.
  GetTextRange(start, end, text);
  CopyToClipboard(text);
  MoveCaretTo(start);
  m_pTextBuffer->DeleteTextUndoable(this, start.y, start.x, end.y, end.x, EA_CUT);
}

void CColorEditView::OnEditPaste() {
  if (!IsEditable()) return;
  m_pTextBuffer->OpenUndoGroup(false);
  DeleteSelectionText();
  std::string text;
  if (ReadClipboardText(text)) {
    const CTextPosition at = GetTextCursor();
    int endLine = 0, endChar = 0;
    if (m_pTextBuffer->InsertTextUndoable(this, at.y, at.x, text, endLine, endChar, EA_PASTE))
      MoveCaretTo(CTextPosition(endChar, endLine));
  }
  // Stands outside the condition so that the group is closed even when the clipboard gives no text
  // or the insertion fails.
  m_pTextBuffer->CloseUndoGroup(this);
}

void CColorEditView::OnEditUndo() {
  if (!m_pTextBuffer || !m_pTextBuffer->HasUndoStep()) return;
  CTextPosition pos;
  // The buffer supplies the caret position; if the step fails, the caret stays where it was.
  if (m_pTextBuffer->UndoStep(pos)) MoveCaretTo(pos);
}

void CColorEditView::OnEditRedo() {
  if (!m_pTextBuffer || !m_pTextBuffer->HasRedoStep()) return;
  CTextPosition pos;
  if (m_pTextBuffer->RedoStep(pos)) MoveCaretTo(pos);
}

void CColorEditView::OnEditReplace() {
  if (!IsEditable()) return;
  SReplaceFields fields;
  fields.m_bMatchCase = hx::ui::GetProfileInt(kReplaceSection, QStringLiteral("MatchCase"), 0) != 0;
  fields.m_bWholeWord = hx::ui::GetProfileInt(kReplaceSection, QStringLiteral("WholeWord"), 0) != 0;
  fields.m_sText = hx::ui::GetProfileString(kReplaceSection, QStringLiteral("FindWhat"), QString());
  fields.m_sNewText = hx::ui::GetProfileString(kReplaceSection, QStringLiteral("ReplaceWith"), QString());
  if (HasSelection()) {
    GetSelection(m_ptSavedSelStart, m_ptSavedSelEnd);
    // From here until the flag is cleared, OnBufferUpdate carries the two saved positions across
    // the edits.
    m_bSelectionPushed = true;
    fields.m_nScope = 0;
    fields.m_ptCurrentPos = m_ptSavedSelStart;
    fields.m_ptBlockBegin = m_ptSavedSelStart;
    fields.m_ptBlockEnd = m_ptSavedSelEnd;
    fields.m_bEnableScopeSelection = true;
  } else {
    fields.m_nScope = 1;
    fields.m_ptCurrentPos = GetTextCursor();
    fields.m_bEnableScopeSelection = false;
  }
  // Keeps the selection drawn while the dialog has the focus.
  m_bShowInactiveSelection = true;
  if (ReplaceRunner()) {
    ReplaceRunner()(*this, fields);
  } else {
    CEditReplaceDlg dialog(this);
    dialog.SetFields(fields);
    dialog.exec();
    // The result of exec is not looked at, so the fields are stored below even after a cancel, and
    // the next call starts from them.
    fields = dialog.GetFields();
  }
  m_bShowInactiveSelection = false;
  if (m_bSelectionPushed) {
    SetSelection(m_ptSavedSelStart, m_ptSavedSelEnd);
    m_bSelectionPushed = false;
  }
  hx::ui::WriteProfileInt(kReplaceSection, QStringLiteral("MatchCase"), fields.m_bMatchCase ? 1 : 0);
  hx::ui::WriteProfileInt(kReplaceSection, QStringLiteral("WholeWord"), fields.m_bWholeWord ? 1 : 0);
  hx::ui::WriteProfileString(kReplaceSection, QStringLiteral("FindWhat"), fields.m_sText);
  hx::ui::WriteProfileString(kReplaceSection, QStringLiteral("ReplaceWith"), fields.m_sNewText);
}

bool CColorEditView::OnCommand(unsigned id) {
  switch (id) {
    case ID_EDIT_DELETE: OnEditDelete(); return true;
    case ID_EDIT_DELETE_BACK: OnEditDeleteBack(); return true;
    case ID_EDIT_TAB: OnEditTab(); return true;
    case ID_EDIT_UNTAB: OnEditUntab(); return true;
    case ID_EDIT_SWITCH_OVRMODE: m_bOvrMode = !m_bOvrMode; return true;
    case ID_EDIT_CUT: OnEditCut(); return true;
    case ID_EDIT_PASTE: OnEditPaste(); return true;
    case ID_EDIT_UNDO: OnEditUndo(); return true;
    case ID_EDIT_REDO: OnEditRedo(); return true;
    case ID_EDIT_REPLACE: OnEditReplace(); return true;
    default: return CColorTextView::OnCommand(id);
  }
}

bool CColorEditView::OnUpdateCommand(CCmdUI& ui) {
  switch (ui.m_nID) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO: {
      const bool undo = ui.m_nID == ID_EDIT_UNDO;
      const bool can = m_pTextBuffer && (undo ? m_pTextBuffer->HasUndoStep() : m_pTextBuffer->HasRedoStep());
      ui.Enable(can);
      if (can) {
        std::string action;
        undo ? m_pTextBuffer->DescribeUndoStep(action) : m_pTextBuffer->DescribeRedoStep(action);
        QString text = QString::fromUtf8(undo ? hx::editor::kUndoText : hx::editor::kRedoText);
        ui.SetText(text.replace(QStringLiteral("%s"), QString::fromUtf8(action.c_str())));
      } else {
        ui.SetText(QString::fromUtf8(undo ? hx::editor::kUndoPlain : hx::editor::kRedoPlain));
      }
      return true;
    }
    // Reflects the selection alone; OnEditCut itself turns down a read-only buffer.
    case ID_EDIT_CUT: ui.Enable(HasSelection()); return true;
    case ID_EDIT_PASTE: ui.Enable(ClipboardHasText()); return true;
    case ID_EDIT_SWITCH_OVRMODE: ui.SetCheck(m_bOvrMode ? 1 : 0); return true;
    case ID_INDICATOR_OVR: ui.Enable(m_bOvrMode); return true;
    case ID_EDIT_INDICATOR_READ: ui.Enable(m_pTextBuffer && m_pTextBuffer->IsReadOnly()); return true;
    case ID_EDIT_INDICATOR_STATUS: ui.Enable(false); return true;
    case ID_EDIT_DELETE: case ID_EDIT_DELETE_BACK: case ID_EDIT_TAB: case ID_EDIT_UNTAB: case ID_EDIT_REPLACE:
      ui.Enable(true);
      return true;
    default: return CColorTextView::OnUpdateCommand(ui);
  }
}

// ---- drop side -----------------------------------------------------------------------------

bool CColorEditView::DropTextAt(const QMimeData* data, QPoint point) {
  if (!data || !data->hasText() || !m_pTextBuffer) return false;
  const CTextPosition pos = PointToTextPos(point);
  // Dropping the dragged text onto itself just places the caret. Returning false makes dropEvent
  // report an ignored drop instead of a move.
  if (m_bDraggingText && IsInSelectionNow(pos)) {
    MoveCaretTo(pos);
    return false;
  }
  const std::string text = DroppedText(data);
  int endLine = 0, endChar = 0;
  if (!m_pTextBuffer->InsertTextUndoable(this, pos.y, pos.x, text, endLine, endChar, EA_DRAG_DROP)) return false;
  const CTextPosition end(endChar, endLine);
  SetSelectionAnchor(pos);
  SetSelection(pos, end);
  SetTextCursor(end);
  ScrollIntoView(end);
  return true;
}

void CColorEditView::ShowDropMark(QPoint point) {
  // The caret is saved on the first call alone; later calls while the mark is up just move the
  // mark, so the saved position is not overwritten.
  if (!m_bDropPosVisible) {
    HideTextCursor();
    m_ptSavedCaretPos = GetTextCursor();
    m_bDropPosVisible = true;
  }
  m_ptDropPos = PointToTextPos(point);
  const int lh = GetLineHeight();
  // The old rectangle is invalidated before m_ptDropMark changes, or the previous mark would stay
  // on screen.
  viewport()->update(QRect(m_ptDropMark, QSize(2, lh)));
  // A position scrolled out to the left has no visible place, so its mark is left undrawn.
  m_bDropMarkShown = CharToColumn(m_ptDropPos.y, m_ptDropPos.x) >= m_nOffsetChar;
  if (m_bDropMarkShown) {
    m_ptDropMark = TextPosToPoint(m_ptDropPos);
    viewport()->update(QRect(m_ptDropMark, QSize(2, lh)));
  }
}

void CColorEditView::HideDropMark() {
  // Makes the call harmless when no mark is up; without it, a stale saved caret would replace the
  // current one.
  if (!m_bDropPosVisible) return;
  SetTextCursor(m_ptSavedCaretPos);
  ShowTextCursor();
  m_bDropPosVisible = false;
  m_bDropMarkShown = false;
  viewport()->update(QRect(m_ptDropMark, QSize(2, GetLineHeight())));
}

void CColorEditView::PaintOverlay(QPainter& painter) {
  if (m_bDropPosVisible && m_bDropMarkShown)
    painter.fillRect(QRect(m_ptDropMark, QSize(2, GetLineHeight())), QBrush(Qt::gray, Qt::Dense4Pattern));
}

void CColorEditView::ScrollWhileDragging(QPoint point) {
  const QRect client = viewport()->rect();
  const int b = kDragScrollBorder;
  void (CColorTextView::*scroll)() = nullptr;
  // The tests run top, bottom, left, right, so a corner scrolls vertically. QRect's bottom and
  // right are the last pixel inside, hence the + 1. The left border starts after the margin.
  if (point.y() < client.top() + b) scroll = &CColorTextView::ScrollUp;
  else if (point.y() >= client.bottom() + 1 - b) scroll = &CColorTextView::ScrollDown;
  else if (point.x() < client.left() + GetMarginWidth() + b) scroll = &CColorTextView::ScrollLeft;
  else if (point.x() >= client.right() + 1 - b) scroll = &CColorTextView::ScrollRight;
  if (!scroll) {
    m_dragScrollTimer.stop();
    return;
  }
  // The mark comes down before the text moves and is set again afterwards, since the same pointer
  // position then falls on other text. The repaint between them is immediate, not queued.
  HideDropMark();
  (this->*scroll)();
  viewport()->repaint();
  ShowDropMark(point);
}

namespace {
uint32_t EffectOf(bool control) { return control ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }
Qt::DropAction ActionOf(uint32_t effect) {
  return effect == DROPEFFECT_COPY ? Qt::CopyAction : effect == DROPEFFECT_MOVE ? Qt::MoveAction : Qt::IgnoreAction;
}
}  // namespace

uint32_t CEditDropTargetImpl::OnDragEnter(const QMimeData* data, QPoint point, bool control) {
  // Entering asks just for text; whether the buffer is editable and dragging is enabled is checked
  // in OnDragOver.
  if (!data || !data->hasText()) {
    m_pOwner->HideDropMark();
    return DROPEFFECT_NONE;
  }
  m_pOwner->ShowDropMark(point);
  return EffectOf(control);
}

uint32_t CEditDropTargetImpl::OnDragOver(const QMimeData* data, QPoint point, bool control) {
  if (!m_pOwner || !m_pOwner->IsEditable() || m_pOwner->IsDragDisabled() || !data || !data->hasText()) {
    if (m_pOwner) m_pOwner->HideDropMark();
    return DROPEFFECT_NONE;
  }
  m_pOwner->ShowDropMark(point);
  return EffectOf(control);
}

bool CEditDropTargetImpl::OnDrop(const QMimeData* data, uint32_t effect, QPoint point) {
  // Must come before the drop: hiding the mark restores the saved caret, which would otherwise
  // undo the caret placement made by DropTextAt.
  m_pOwner->HideDropMark();
  if (effect == DROPEFFECT_NONE) return false;
  return m_pOwner->DropTextAt(data, point);
}

void CEditDropTargetImpl::OnDragLeave() { m_pOwner->HideDropMark(); }

uint32_t CEditDropTargetImpl::OnDragScroll(QPoint point, bool control) {
  m_pOwner->ScrollWhileDragging(point);
  return EffectOf(control);
}

void CColorEditView::dragEnterEvent(QDragEnterEvent* e) {
  const uint32_t effect =
      m_pDropTarget->OnDragEnter(e->mimeData(), e->position().toPoint(), e->modifiers() & Qt::ControlModifier);
  if (effect == DROPEFFECT_NONE) {
    e->ignore();
    return;
  }
  // The action is set explicitly because it follows the Ctrl key, which may differ from what the
  // drag source proposed.
  e->setDropAction(ActionOf(effect));
  e->accept();
}

void CColorEditView::dragMoveEvent(QDragMoveEvent* e) {
  const QPoint point = e->position().toPoint();
  const bool control = e->modifiers() & Qt::ControlModifier;
  uint32_t effect = m_pDropTarget->OnDragOver(e->mimeData(), point, control);
  if (effect != DROPEFFECT_NONE) {
    // In the border the view scrolls now and, while the pointer rests there, on a timer.
    m_ptDragScroll = point;
    m_pDropTarget->OnDragScroll(point, control);
    // Outside the border the call above has just stopped the timer; it is started again here, and
    // its next tick stops it if the pointer is still outside.
    if (!m_dragScrollTimer.isActive()) m_dragScrollTimer.start();
  }
  if (effect == DROPEFFECT_NONE) {
    e->ignore();
    return;
  }
  e->setDropAction(ActionOf(effect));
  e->accept();
}

void CColorEditView::dragLeaveEvent(QDragLeaveEvent* e) {
  // A tick after the pointer has left could scroll the view and bring the drop mark back, so the
  // timer stops first.
  m_dragScrollTimer.stop();
  m_pDropTarget->OnDragLeave();
  e->accept();
}

void CColorEditView::dropEvent(QDropEvent* e) {
  m_dragScrollTimer.stop();
  const uint32_t effect = EffectOf(e->modifiers() & Qt::ControlModifier);
  if (m_pDropTarget->OnDrop(e->mimeData(), effect, e->position().toPoint())) {
    e->setDropAction(ActionOf(effect));
    e->accept();
  } else {
    // An ignored action tells the drag source that nothing was taken.
    e->setDropAction(Qt::IgnoreAction);
    e->ignore();
  }
}
