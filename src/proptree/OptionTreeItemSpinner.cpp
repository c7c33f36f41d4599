/*
 * Edits a number in a tree row through a text field with two arrows beside it. The field's text is
 * the one store of the value: a step reads it, adds or takes one and writes it back, and the
 * getters parse it anew. Text changes and the end of an edit are posted through the event loop to
 * callbacks that CreateSpinnerItem sets, which lead to the row's CountChange and EndEdit. EndEdit
 * commits a change or just hides the window, and DrawValue paints the text while the row is
 * inactive.
 */
#include "proptree/OptionTreeItemSpinner.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "gdi/SysColor.h"
#include "platform/Numbers.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeOverlayItem.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

namespace {

// Characters the field takes while typing is allowed: digits, and the control characters
// (Backspace, the clipboard keys) that edit rather than insert.
bool TypingAccepts(const QString& text) {
  // One refused character rejects the whole text. A minus sign or a point is refused, while Ctrl+V
  // arrives as the control character 0x16 and passes.
  for (QChar c : text)
    if (!c.isDigit() && c.unicode() >= 0x20 && c.unicode() != 0x7f) return false;
  return true;
}

uint32_t RunWithQMenu(const std::vector<SpinMenuEntry>& entries, const QPoint& at) {
  QMenu menu;
  for (const SpinMenuEntry& e : entries) {
    // An entry without text stands for a separator.
    if (e.text.empty()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(e.text));
    action->setEnabled(e.enabled);
    action->setData(e.command);
  }
  QAction* chosen = menu.exec(at);
  // Command 0 means that the menu was dismissed, so no real entry may use it.
  return chosen ? chosen->data().toUInt() : 0;
}

SpinMenuRunner& MenuRunner() {
  // Built on first use and returned by reference, so that SetSpinMenuRunner can replace it in
  // place.
  static SpinMenuRunner runner = RunWithQMenu;
  return runner;
}

enum : uint32_t { kUndo = 199, kCut = 768, kCopy = 769, kPaste = 770, kClear = 771, kSelectAll = 0x7400 };

}  // namespace

// An empty runner brings the Qt menu back.
void SetSpinMenuRunner(SpinMenuRunner runner) { MenuRunner() = runner ? std::move(runner) : RunWithQMenu; }

// ---- the field

std::vector<SpinMenuEntry> COptionTreeSpinnerEdit::MenuEntries() const {
  const bool typing = m_pOwner && m_pOwner->GetSpinnerOption(SPIN_ALLOW_TYPING);
  const bool writable = typing && !isReadOnly();
  const bool selection = hasSelectedText();
  // The clipboard is read only when the field could take its text.
  const bool paste = writable && !QApplication::clipboard()->text().isEmpty();
  return {
      {"&Undo", kUndo, writable && isUndoAvailable()},
      {"", 0, false},
      {"Cu&t", kCut, writable && selection},
      {"&Copy", kCopy, selection},
      {"&Paste", kPaste, paste},
      {"&Delete", kClear, writable && selection},
      {"", 0, false},
      {"Select &All", kSelectAll, typing && !text().isEmpty()},
  };
}

bool COptionTreeSpinnerEdit::RunCommand(uint32_t command) {
  // Without typing allowed the field ignores every command of its menu.
  if (!m_pOwner || !m_pOwner->GetSpinnerOption(SPIN_ALLOW_TYPING)) return false;
  switch (command) {
    case kUndo: undo(); return true;
    case kCut: cut(); return true;
    case kCopy: copy(); return true;
    case kPaste: paste(); return true;
    case kClear: del(); return true;
    case kSelectAll: selectAll(); return true;
    default: return false;
  }
}

void COptionTreeSpinnerEdit::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!m_pOwner) return;
  if (const uint32_t command = MenuRunner()(MenuEntries(), event->globalPos())) RunCommand(command);
}

bool COptionTreeSpinnerEdit::event(QEvent* event) {
  // The tree and dialogs around must not take Up, Down, Return or Escape from the field.
  if (event->type() == QEvent::ShortcutOverride && m_pOwner) {
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
    // running a shortcut, so keyPressEvent gets to see it.
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape: event->accept(); return true;
      default: break;
    }
    // Without typing the clipboard shortcuts reach keyPressEvent, which drops them.
    if (!m_pOwner->GetSpinnerOption(SPIN_ALLOW_TYPING) && !key->text().isEmpty()) {
      event->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void COptionTreeSpinnerEdit::keyPressEvent(QKeyEvent* event) {
  if (!m_pOwner) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up:
      m_pOwner->StepUp();
      event->accept();
      return;
    case Qt::Key_Down:
      m_pOwner->StepDown();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:  // the old text is not restored
      // Return and Escape end the edit alike, and whether anything is committed depends on the
      // row's change count.
      m_pOwner->PostEndEdit();
      event->accept();
      return;
    case Qt::Key_Delete:  // acts on key-down, typing or not
      QLineEdit::keyPressEvent(event);
      return;
    default: break;
  }
  const QString text = event->text();
  // Keys without text, such as Left or Home, go on to the line edit, so the caret moves even when
  // typing is not allowed.
  if (!text.isEmpty()) {
    if (!m_pOwner->GetSpinnerOption(SPIN_ALLOW_TYPING) || !TypingAccepts(text)) {
      event->accept();  // dropped
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void COptionTreeSpinnerEdit::focusOutEvent(QFocusEvent* event) {
  // The base class runs first to finish its own focus handling. After it, a context menu or a move
  // to the spinner window around the field does not end the edit; any other loss does.
  QLineEdit::focusOutEvent(event);
  if (m_pOwner && event->reason() != Qt::PopupFocusReason && QApplication::focusWidget() != m_pOwner)
    m_pOwner->PostEndEdit();
}

// ---- the spinner window

COptionTreeSpinnerButton::COptionTreeSpinnerButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_pEdit = new COptionTreeSpinnerEdit(this);
  m_pEdit->setFrame(false);
  m_pEdit->setSelection(0, 0);
  m_pEdit->SetOwner(this);
  // textChanged also fires for text set from code, so an arrow step is reported in the same way as
  // typing.
  QObject::connect(m_pEdit, &QLineEdit::textChanged, this, [this] { PostTextChanged(); });
  m_timer.setSingleShot(false);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { RepeatTick(); });
}

COptionTreeSpinnerButton::~COptionTreeSpinnerButton() {
  m_timer.stop();
  // The field goes first; it must not post to a window being destroyed.
  m_pEdit->SetOwner(nullptr);
  delete m_pEdit;
  // The value setters and getters test this pointer, so it must not keep the address of the
  // deleted field.
  m_pEdit = nullptr;
}

void COptionTreeSpinnerButton::SetDoubleValue(double v) {
  // The value is shown without decimals, so 2.7 becomes "3" and is read back as 3.
  if (m_pEdit) m_pEdit->setText(QString::fromStdString(hx::CFormat("%.0f", v)));
}
void COptionTreeSpinnerButton::SetIntValue(int v) {
  if (m_pEdit) m_pEdit->setText(QString::fromStdString(hx::CFormat("%d", v)));
}
void COptionTreeSpinnerButton::SetLongValue(long v) {
  if (m_pEdit) m_pEdit->setText(QString::fromStdString(hx::CFormat("%ld", v)));
}

std::string COptionTreeSpinnerButton::GetSpinnerText() const {
  return m_pEdit ? m_pEdit->text().toStdString() : std::string();
}

bool COptionTreeSpinnerButton::GetDoubleValue(double& v) const {
  // The result is 0 when there is no field, so callers that ignore the return value still get a
  // defined number.
  v = 0;
  if (!m_pEdit) return false;
  v = hx::CStrtod(GetSpinnerText().c_str());
  return true;
}
bool COptionTreeSpinnerButton::GetFloatValue(float& v) const {
  double d = 0;
  const bool ok = GetDoubleValue(d);
  v = float(d);
  return ok;
}
bool COptionTreeSpinnerButton::GetIntValue(int& v) const {
  v = 0;
  if (!m_pEdit) return false;
  v = hx::CAtoi(GetSpinnerText().c_str());
  return true;
}
bool COptionTreeSpinnerButton::GetLongValue(long& v) const {
  int i = 0;
  const bool ok = GetIntValue(i);
  // The number passes through an int, so a long gets no more than the range of int.
  v = i;
  return ok;
}
bool COptionTreeSpinnerButton::GetUIntValue(uint32_t& v) const {
  int i = 0;
  const bool ok = GetIntValue(i);
  // A negative int wraps round: -1 becomes 4294967295.
  v = uint32_t(i);
  return ok;
}

double COptionTreeSpinnerButton::GetCurrentValue() const {
  double v = 0;
  GetDoubleValue(v);
  return v;
}

bool COptionTreeSpinnerButton::IsNumericText(const std::string& text) {
  // The text needs at least one digit and none of these characters. "12.5" passes because the
  // point is not listed; "-5", "1e3" and an empty text fail.
  static const std::string kBad = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`~[]{}-_=+\\|'/?>,<";
  return text.find_first_of("1234567890") != std::string::npos && text.find_first_of(kBad) == std::string::npos;
}

void COptionTreeSpinnerButton::StepUp() {
  const double v = GetCurrentValue();
  // With a maximum of 10, 9 steps to 10. From 10 the next value would be 11, so the number goes to
  // the minimum when wrapping is on and stays at 10 otherwise.
  if (v + 1 <= m_dMaximum) SetDoubleValue(v + 1);
  else if (GetSpinnerOption(SPIN_WRAP_AROUND)) SetDoubleValue(m_dMinimum);
  repaint();
}

void COptionTreeSpinnerButton::StepDown() {
  const double v = GetCurrentValue();
  // The mirror of StepUp: at the minimum the number goes to the maximum or stays. The repaint
  // below follows in either case, since the pressed arrow has to show.
  if (v - 1 >= m_dMinimum) SetDoubleValue(v - 1);
  else if (GetSpinnerOption(SPIN_WRAP_AROUND)) SetDoubleValue(m_dMaximum);
  repaint();
}

void COptionTreeSpinnerButton::PostEndEdit() {
  // The queued call runs once control is back in the event loop, so a commit that hides or
  // destroys the window does not do so beneath the key or focus handler that asked for it. The
  // guarded pointer covers a window that is gone by then.
  QPointer<COptionTreeSpinnerButton> self(this);
  QMetaObject::invokeMethod(this, [self] {
    if (self && self->onEndEdit) self->onEndEdit();
  }, Qt::QueuedConnection);
}

void COptionTreeSpinnerButton::PostTextChanged() {
  // Two calls are queued in this order: a repaint, because an arrow may have become active or
  // inactive with the new value, and then the report of one change to the row.
  QPointer<COptionTreeSpinnerButton> self(this);
  QMetaObject::invokeMethod(this, [self] {
    if (self) self->update();
  }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(this, [self] {
    if (self && self->onCountChange) self->onCountChange(1);
  }, Qt::QueuedConnection);
}

void COptionTreeSpinnerButton::ComputeArrows() {
  const int w = width(), h = height();
  // The arrows share a strip kArrowWidth wide at the right, with two pixels left free at the edge.
  // A height of 21 is split at 10: the upper arrow has rows 0 to 9 and the lower one rows 10 to
  // 20.
  m_rcUp = CRect(w - kArrowWidth, 0, w - 2, h / 2);
  m_rcDown = CRect(w - kArrowWidth, h / 2, w - 2, h);
}

uint32_t COptionTreeSpinnerButton::UpArrowState() const {
  // Without wrapping an arrow at its limit is drawn inactive, even while it is pressed. With
  // wrapping it stays active, as a step there still leads somewhere.
  if (!GetSpinnerOption(SPIN_WRAP_AROUND) && GetCurrentValue() >= m_dMaximum) return DFCS_SCROLLUP | DFCS_INACTIVE;
  return DFCS_SCROLLUP | (m_bUpPressed ? DFCS_PUSHED : 0);
}

uint32_t COptionTreeSpinnerButton::DownArrowState() const {
  if (!GetSpinnerOption(SPIN_WRAP_AROUND) && GetCurrentValue() <= m_dMinimum)
    return DFCS_SCROLLDOWN | DFCS_INACTIVE;
  return DFCS_SCROLLDOWN | (m_bDownPressed ? DFCS_PUSHED : 0);
}

void COptionTreeSpinnerButton::paintEvent(QPaintEvent*) {
  if (!m_pTree) return;
  // Everything is drawn into an image first and copied in one go, so the half-painted state is not
  // seen.
  QImage image(size(), QImage::Format_RGB32);
  {
    // The inner block ends the drawing context before the image is copied to the window.
    CQtDC dc(&image);
    dc.FillSolidRect(CRect(0, 0, width(), height()), hx::ui::HostSysColor(COLOR_BTNFACE));
    ComputeArrows();
    DrawFrameControl(dc, m_rcUp, DFC_SCROLL, UpArrowState());
    DrawFrameControl(dc, m_rcDown, DFC_SCROLL, DownArrowState());
  }
  QPainter(this).drawImage(0, 0, image);
}

void COptionTreeSpinnerButton::resizeEvent(QResizeEvent*) {
  ComputeArrows();
  // The field takes what the arrow strip leaves; a window narrower than the strip gives it width 0
  // instead of a negative one.
  if (m_pEdit) m_pEdit->setGeometry(0, 0, std::max(0, width() - kArrowWidth), height());
}

void COptionTreeSpinnerButton::StepAt(const QPoint& pt) {
  // Both flags are cleared first, so that at most one arrow is shown pressed.
  m_bUpPressed = m_bDownPressed = false;
  ComputeArrows();
  const CPoint p(pt.x(), pt.y());
  if (m_rcUp.PtInRect(p)) {
    // The flag is set before the step because StepUp repaints, and that paint has to show the
    // arrow pushed.
    m_bUpPressed = true;
    StepUp();
  } else if (m_rcDown.PtInRect(p)) {
    m_bDownPressed = true;
    StepDown();
  } else {
    repaint();
  }
}

void COptionTreeSpinnerButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The point is kept for RepeatTick, which steps at it again. The first step happens at once, and
  // the timer adds the others after the initial delay.
  m_ptPress = event->position().toPoint();
  StepAt(m_ptPress);
  m_timer.stop();
  m_bFirstRepeat = true;
  m_timer.start(m_nInitialDelay);
  event->accept();
}

void COptionTreeSpinnerButton::RepeatTick() {
  if (m_bFirstRepeat) {
    // The first tick switches the timer from the initial delay to the repeat interval; starting a
    // running QTimer restarts it with the new time.
    m_timer.start(m_nRepeatInterval);
    m_bFirstRepeat = false;
  }
  StepAt(m_ptPress);  // the press point, not where the mouse is now
}

void COptionTreeSpinnerButton::StopRepeat() {
  m_timer.stop();
  m_bUpPressed = m_bDownPressed = false;
  update();
}

// Qt grabs the mouse for the pressed widget, so the release arrives wherever it happens:
// the repeat always ends there.
void COptionTreeSpinnerButton::mouseReleaseEvent(QMouseEvent* event) {
  StopRepeat();
  event->accept();
}

// Hiding in the middle of a press must stop the timer too, or the number would go on changing out
// of sight.
void COptionTreeSpinnerButton::hideEvent(QHideEvent*) { StopRepeat(); }

void COptionTreeSpinnerButton::focusInEvent(QFocusEvent*) {
  if (onFocusIn) onFocusIn();
}

void COptionTreeSpinnerButton::focusOutEvent(QFocusEvent* event) {
  if (event->reason() == Qt::PopupFocusReason) return;
  // The callback may get null, when no widget of the application has the focus; FocusLost allows
  // for that.
  if (onFocusOut) onFocusOut(QApplication::focusWidget());
}

// ---- the row

COptionTreeItemSpinner::COptionTreeItemSpinner() { SetItemKind(9); }

// The spinner's callbacks hold a plain pointer to this row, so the editor is given up before the
// row goes.
COptionTreeItemSpinner::~COptionTreeItemSpinner() { DestroyEditor(); }

bool COptionTreeItemSpinner::CreateSpinnerItem(uint32_t options, double value, double minimum, double maximum) {
  if (!GetTree() || GetEditor()) return false;
  auto* spinner = new COptionTreeSpinnerButton(GetTree()->GetListWindow()->viewport());
  spinner->onEndEdit = [this] { EndEdit(); };
  spinner->onCountChange = [this](int step) { CountChange(step); };
  spinner->onFocusIn = [this] { m_bFocus = true; };
  spinner->onFocusOut = [this](QWidget* next) { FocusLost(next); };
  SetEditor(spinner);
  // All bits are cleared before the given ones are set, so the spinner ends up with exactly the
  // options passed in.
  spinner->SetSpinnerOption(0xFFFFFFFF, false);
  spinner->SetSpinnerOption(options, true);
  spinner->SetRange(minimum, maximum);
  // The value is not clamped: 50 in a range of 0 to 10 is shown as 50, and the range matters only
  // to the steps and the arrow states.
  spinner->SetDoubleValue(value);
  spinner->SetOwnerTree(GetTree());
  spinner->setFont(GetTree()->GetNormalQFont());
  spinner->GetEdit()->setFont(GetTree()->GetNormalQFont());
  PlaceWindow();
  spinner->hide();
  return true;
}

void COptionTreeItemSpinner::PlaceWindow() {
  if (QWidget* w = GetEditor()) {
    const CRect& v = GetValueRect();
    w->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
  }
}

void COptionTreeItemSpinner::DrawValue(CDC* dc, const CRect& r) {
  // While the row has the focus the spinner window shows the value; otherwise the window is hidden
  // and its text is painted in its place.
  if (m_bFocus || !GetTree() || !GetEditor()) return;
  PlaceWindow();
  GetEditor()->hide();
  CRect rect = r;
  BeginValueText(dc, *this);
  dc->DrawText(GetSpinner()->GetSpinnerText(), &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->RestoreDC(-1);
}

void COptionTreeItemSpinner::OnActivate() {
  COptionTreeItem::OnActivate();
  if (QWidget* w = GetEditor()) {
    // The window is shown first, since a hidden widget cannot take the focus at once.
    w->show();
    PlaceWindow();
    w->setFocus(Qt::OtherFocusReason);  // the spinner window, not its field
  }
}

void COptionTreeItemSpinner::OnMove() {
  if (!GetEditor()) return;
  PlaceWindow();
  // Without the focus the window stays hidden after a move, and DrawValue supplies the text.
  if (!m_bFocus) GetEditor()->hide();
}

void COptionTreeItemSpinner::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceWindow();
}

void COptionTreeItemSpinner::OnCommit() {
  COptionTreeItem::OnCommit();
  HideEditor();
}

void COptionTreeItemSpinner::OnDeselect() {
  COptionTreeItem::OnDeselect();
  HideEditor();
}

void COptionTreeItemSpinner::EndEdit() {
  // Cleared before the commit, so that a redraw or move caused by it treats the row as inactive
  // and paints the plain text.
  m_bFocus = false;
  // The count is read before the commit, which may change it.
  const bool changed = GetChangeCount() > 0;
  CommitChanges(changed);
  // Without a change no commit hides the spinner: left open and focused until the next
  // paint, what the user typed there would never be committed.
  if (!changed) HideEditor();
}

void COptionTreeItemSpinner::FocusLost(QWidget* next) {
  COptionTreeSpinnerButton* spinner = GetSpinner();
  // A null target means that the focus left the application, and the edit then stays open. Losing
  // the focus while the editor is being hidden must not start another commit.
  if (!GetTree() || IsHidingEditor() || !next) return;
  // Going from the window to its own field is still the same edit.
  if (spinner && next == spinner->GetEdit()) return;
  // Only a move to another widget of this tree in the same window ends the edit here; a separate
  // dialog does not.
  if (GetTree()->isAncestorOf(next) && next->window() == GetTree()->window()) EndEdit();
}
