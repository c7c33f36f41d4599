/*
 * Runs a form's combo box on Qt widgets while speaking the Win32 combo protocol of CB_ messages
 * and CBN_ notifications. The list m_items holds the selection, an optional edit part holds typed
 * text, and the drop-down window works on its own copy of the rows. A row picked there comes back
 * as queued SCM_ITEMCHOSEN and SCM_CLOSEDROPDOWN messages, which set the selection and then
 * destroy the window. The flags m_bDropped, m_bClosing, m_bChoiceMade and g_bCompleting carry
 * state between these steps, so the order in which they change decides which notifications the
 * parent hears.
 */
#include "formctl/XMLFormSuperComboBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <QWheelEvent>
#include <QCursor>
#include <QPainter>

#include "engine/host/HostServices.h"
#include "formctl/FieldData.h"
#include "formctl/FieldValidation.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/SystemMetrics.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_GRAYTEXT = 17;
COLORREF Sys(int i) { return hx::Host().GetSysColor(i); }
// Set while a completion changes an edit part's text, for every combo of the process: the
// change it makes reports EN_UPDATE again, which then only notifies. GUI thread only.
bool g_bCompleting = false;
}  // namespace

// ---- the drop-down ----

CXMLFormComboBoxDropWindow::CXMLFormComboBoxDropWindow(CXMLFormSuperComboBox* owner, std::vector<ComboItem> items,
                                                       int rowHeight)
    // A tool-tip window is never activated: the keyboard stays with the combo.
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_pOwner(owner),
      m_vItems(std::move(items)),
      m_iRowHeight(std::max(1, rowHeight)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setFont(owner->font());
  m_pScroll = new CXMLFormComboBoxDropScrollBar(this);
  m_pScroll->setFocusPolicy(Qt::NoFocus);
  // The range spans all rows until resizeEvent knows how many fit and shortens it.
  m_pScroll->setRange(0, std::max(0, int(m_vItems.size()) - 1));
  connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int value) {
    m_iTop = value;
    update();
  });
}

// The row is held within the list, at 0 for an empty one. When the scroll bar's value changes, its
// valueChanged handler writes that value, bounded by the bar's range, back to m_iTop.
void CXMLFormComboBoxDropWindow::SetTopRow(int row) {
  m_iTop = std::clamp(row, 0, std::max(0, int(m_vItems.size()) - 1));
  m_pScroll->setValue(m_iTop);
  update();
}

// The corner under the scroll bar; resizeEvent ends the bar one SM_CYVSCROLL above the bottom to
// leave it free.
CRect CXMLFormComboBoxDropWindow::GripRect() const {
  return CRect(width() - GetFormSystemMetrics(SM_CXVSCROLL), height() - GetFormSystemMetrics(SM_CYVSCROLL), width(),
               height());
}

// m_restSize is the distance from the press to the right and bottom edges, so the corner follows
// the pointer at that offset. Pressed at x 195 in a width of 200, the rest is 5, and a drag to 220
// gives a width of 227. With cx at 17, a drag to 10 gives 15, which is below cx, so the width is
// held at 18.
QSize CXMLFormComboBoxDropWindow::SizeForDrag(const QPoint& p) const {
  const int cx = GetFormSystemMetrics(SM_CXVSCROLL), cy = GetFormSystemMetrics(SM_CYVSCROLL);
  const int w = p.x() + m_restSize.width() < cx ? cx + 1 : p.x() + m_restSize.width() + 2;
  const int h = p.y() + m_restSize.height() < cy ? cy + 1 : p.y() + m_restSize.height() + 2;
  return QSize(w, h);
}

void CXMLFormComboBoxDropWindow::resizeEvent(QResizeEvent*) {
  const int cx = GetFormSystemMetrics(SM_CXVSCROLL), cy = GetFormSystemMetrics(SM_CYVSCROLL);
  m_pScroll->setGeometry(width() - cx, 0, cx, std::max(0, height() - cy));
  // Counts the rows that fit whole, at least one. A height of 100 with rows of 16 shows 6, so 20
  // items scroll from 0 to 14, where the last row stands at the bottom.
  const int visible = std::max(1, height() / m_iRowHeight);
  m_pScroll->setPageStep(visible);
  m_pScroll->setRange(0, std::max(0, int(m_vItems.size()) - visible));
  m_pScroll->show();
}

void CXMLFormComboBoxDropWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && GripRect().PtInRect(CPoint(p.x(), p.y()))) {
    m_bSizing = true;
    m_restSize = QSize(width() - p.x(), height() - p.y());
    return;
  }
  QWidget::mousePressEvent(event);
}

// Disabled rows are skipped in the direction of travel from the present highlight: from 2, a
// request for 3 with 3 and 4 disabled lands on 5. The result is the highlighted row, -1 for a row
// outside the list, or the disabled row itself when no enabled one follows.
int CXMLFormComboBoxDropWindow::SelectRow(int row) {
  const int n = int(m_vItems.size());
  int target = row;
  if (row < m_iHighlight)
    while (target >= 0 && target < n && m_vItems[size_t(target)].bDisabled) --target;
  else if (row > m_iHighlight)
    while (target >= 0 && target < n && m_vItems[size_t(target)].bDisabled) ++target;
  if (target < 0 || target >= n) target = row;
  // The skip ran off the list and fell back to the requested disabled row: the highlight stays
  // where it was.
  if (target >= 0 && target < n && m_vItems[size_t(target)].bDisabled) return target;
  if (target < 0 || target >= n) return -1;
  m_iHighlight = target;
  const int visible = std::max(1, height() / m_iRowHeight);
  // Scrolls just far enough to show the highlight: with 6 rows visible from 0, moving to row 9
  // makes row 4 the top.
  if (m_iHighlight < m_iTop) SetTopRow(m_iHighlight);
  if (m_iHighlight >= m_iTop + visible) SetTopRow(m_iHighlight - visible + 1);
  update();
  return m_iHighlight;
}

int CXMLFormComboBoxDropWindow::RowAt(const QPoint& point) const {
  // Rows lie left of the scroll bar.
  if (!rect().contains(point) || point.x() >= width() - GetFormSystemMetrics(SM_CXVSCROLL)) return -1;
  // With rows of 16 and row 5 on top, y 40 is 2 rows down and gives row 7. The space under the
  // last row gives -1.
  const int row = point.y() / m_iRowHeight + m_iTop;
  return row < int(m_vItems.size()) ? row : -1;
}

void CXMLFormComboBoxDropWindow::Choose(int row) {
  // The choice before the close, both queued, so the combo handles the choice while the
  // drop-down still exists.
  QPointer<CXMLFormSuperComboBox> owner = m_pOwner;
  // A row of -1 or a disabled one posts no choice but still closes, which CloseDropDown then
  // reports as a cancel.
  if (row >= 0 && row < int(m_vItems.size()) && !m_vItems[size_t(row)].bDisabled)
    QMetaObject::invokeMethod(owner, [owner, row] {
      if (owner) SendFormMessage(owner, SCM_ITEMCHOSEN, uintptr_t(row));
    }, Qt::QueuedConnection);
  // Queued because CloseDropDown deletes this window, which may still be inside its own mouse
  // handler here.
  QMetaObject::invokeMethod(owner, [owner] {
    if (owner) SendFormMessage(owner, SCM_CLOSEDROPDOWN);
  }, Qt::QueuedConnection);
}

void CXMLFormComboBoxDropWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CQtDC dc(&painter);
  COLORREF back = 0, text = 0;
  m_pOwner->GetBackColor(&back);
  m_pOwner->GetTextColor(&text);
  dc.FillSolidRect(CRect(0, 0, width(), height()), back);
  CFont font(LogFontOf(this->font()));
  CFont old = dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  const bool checks = (m_pOwner->GetFlags() & SCF_CHECKMARKS) != 0;
  for (int row = m_iTop; row < int(m_vItems.size()); ++row) {
    const int y = (row - m_iTop) * m_iRowHeight;
    // Stops at the first row wholly below the window, so a row cut by the bottom edge is still
    // drawn.
    if (y >= height()) break;
    const ComboItem& item = m_vItems[size_t(row)];
    const bool high = row == m_iHighlight;
    CRect r(0, y, width(), y + m_iRowHeight);
    if (checks) {
      // The check-mark column: a square of the row's height; every row's fill and text
      // start (row height - 4) further right.
      if (item.bChecked) DrawFrameControl(dc, CRect(0, y, m_iRowHeight, y + m_iRowHeight), DFC_MENU, DFCS_MENUCHECK);
      r.left += m_iRowHeight - 4;
    }
    if (high && !item.bDisabled) dc.FillSolidRect(r, Sys(COLOR_HIGHLIGHT));
    dc.SetTextColor(item.bDisabled ? Sys(COLOR_GRAYTEXT) : high ? Sys(COLOR_HIGHLIGHTTEXT) : text);
    r.left += 2;
    // The text ends at the scroll bar, while the highlight fill above runs to the window's edge.
    r.right = width() - GetFormSystemMetrics(SM_CXVSCROLL);
    dc.DrawText(item.strText, &r, DT_SINGLELINE | DT_VCENTER);
  }
  dc.SelectObject(old);
  DrawFrameControl(dc, GripRect(), DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void CXMLFormComboBoxDropWindow::mouseMoveEvent(QMouseEvent* event) {
  if (m_bSizing) {
    resize(SizeForDrag(event->position().toPoint()));
    return;
  }
  const int row = RowAt(event->position().toPoint());
  // The test for a disabled row is needed before the call: SelectRow would jump over it and
  // highlight a row the pointer is not on.
  if (row >= 0 && row != m_iHighlight && !m_vItems[size_t(row)].bDisabled) SelectRow(row);
}

void CXMLFormComboBoxDropWindow::mouseReleaseEvent(QMouseEvent* event) {
  // A release that ends a resize must not count as a choice.
  if (m_bSizing) {
    m_bSizing = false;
    return;
  }
  const int row = RowAt(event->position().toPoint());
  // Releasing on a disabled row neither chooses nor closes.
  if (row >= 0 && m_vItems[size_t(row)].bDisabled) return;
  // The highlighted row is taken, not the one under the pointer, so a release below the last row
  // still chooses the highlight.
  Choose(m_iHighlight);
}

int CXMLFormSuperComboBox::RowHeight() const { return QFontMetrics(m_bHasFont ? m_font : font()).height(); }

// With rows null the whole item list is shown; otherwise just the given rows, as filtering needs.
// The window gets a copy, so later changes to m_items do not reach an open drop-down.
void CXMLFormSuperComboBox::OpenDropDown(const std::vector<ComboItem>* rows) {
  if (m_pDrop) return;
  std::vector<ComboItem> items;
  if (rows)
    items = *rows;
  else
    for (int i = 0; i < m_items.GetCount(); ++i) items.push_back(*m_items.Item(i));
  const int h = RowHeight();
  int widest = 0;
  QFontMetrics fm(m_bHasFont ? m_font : font());
  for (const ComboItem& item : items) widest = std::max(widest, int(fm.horizontalAdvance(QString::fromStdString(item.strText))));
  // Makes room for the check-mark column, by the same amount by which the drop-down's paintEvent
  // shifts the text.
  if (m_uFlags & SCF_CHECKMARKS) widest += h - 4;
  auto* drop = new CXMLFormComboBoxDropWindow(this, std::move(items), h);
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect whole = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QRect work = screen ? screen->availableGeometry() : whole;
  const CRect combo = GetWindowRect();
  // Counted from the window's rows, since items has been moved from by now.
  const int shown = int(drop->Rows().size());
  // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to get the edge
  // below it, in keeping with the CRect edges of the combo.
  const DropDownGeometry g{combo.left, combo.top, combo.right, combo.bottom, whole.width(), whole.height(),
                           work.bottom() + 1, h, shown, m_iMinBelow, m_iMaxVisible, widest,
                           GetFormSystemMetrics(SM_CXVSCROLL), GetFormSystemMetrics(SM_CYVSCROLL)};
  const DropDownRect r = PlaceDropDown(g);
  drop->setGeometry(r.left, r.top, r.width, r.height);
  m_pDrop = drop;
  // Opened by filtering, the drop-down leaves the dropped flag alone.
  if (!rows) m_bDropped = true;
  m_bChoiceMade = false;
  drop->show();
  // Comes after setGeometry because SelectRow scrolls by the window's height. With no current item
  // the index selects nothing.
  drop->SelectRow(m_items.GetCurrentIndex());
  // Installed on the application, since presses on other widgets and windows must be seen too;
  // CloseDropDown takes it off again.
  qApp->installEventFilter(this);
  NotifyParent(this, CBN_DROPDOWN);
  update();
}

void CXMLFormSuperComboBox::CloseDropDown() {
  if (!m_pDrop) return;
  qApp->removeEventFilter(this);
  // Destroying a top-level window can move the activation away; the focus stays in the
  // combo, and the form hears nothing of the round trip.
  QWidget* focus = QApplication::focusWidget();
  const bool hadFocus = focus == this || (focus && isAncestorOf(focus));
  // While this is set, focusInEvent, focusOutEvent and OnChildCommand return at once, so the focus
  // leaving and coming back is not reported to the parent.
  m_bClosing = true;
  delete m_pDrop.data();
  if (hadFocus && QApplication::focusWidget() != focus) {
    window()->activateWindow();
    QApplication::setActiveWindow(window());
    focus->setFocus(Qt::OtherFocusReason);
  }
  m_bClosing = false;
  m_bDropped = false;
  // The flags are cleared before the parent is told, so a handler that asks for the state finds
  // the combo closed. A choice is heard as CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE; without one,
  // CBN_SELENDCANCEL follows CBN_CLOSEUP.
  NotifyParent(this, CBN_CLOSEUP);
  if (m_bChoiceMade)
    NotifyParent(this, CBN_SELCHANGE);
  else
    NotifyParent(this, CBN_SELENDCANCEL);
  m_bChoiceMade = false;
  update();
}

void CXMLFormSuperComboBox::OnItemChosen(int row) {
  if (!m_pDrop || row < 0 || row >= int(m_pDrop->Rows().size())) return;
  const std::string text = m_pDrop->Rows()[size_t(row)].strText;
  // A filtered drop-down numbers its rows differently from m_items, so the item is looked up by
  // its text. Rows with the same text therefore lead to the same item.
  const int index = m_items.FindStringExact(-1, text);
  m_items.SetCurSel(index);
  if (m_pEdit) {
    // The combo's own change: no completion or filtering runs on it.
    g_bCompleting = true;
    m_pEdit->SetWindowText(text);
    m_pEdit->selectAll();
    g_bCompleting = false;
  }
  // Read by CloseDropDown, whose message Choose queues right behind this one, to report
  // CBN_SELCHANGE instead of a cancel.
  m_bChoiceMade = true;
  NotifyParent(this, CBN_SELENDOK);
}

void CXMLFormSuperComboBox::ShowDropDown(bool show) {
  if (show && !m_bDropped && m_pDrop) {
    // Open through filtering: the toggle only sets the flag; the next one closes.
    m_bDropped = true;
    return;
  }
  if (show && !m_bDropped) OpenDropDown();
  // Tests the window as well as the flag, because a drop-down opened by filtering may have
  // m_bDropped false.
  if (!show && (m_bDropped || m_pDrop)) CloseDropDown();
  update();
}

bool CXMLFormSuperComboBox::eventFilter(QObject* watched, QEvent* event) {
  // While open, a press anywhere outside the drop-down, on the combo's button too, closes it
  // and goes no further.
  if (m_pDrop && event->type() == QEvent::MouseButtonPress) {
    // Caught at the window, before Qt moves the focus to the widget pressed.
    if (auto* window = qobject_cast<QWindow*>(watched); window && window != m_pDrop->windowHandle()) {
      // Queued so that the drop-down is not deleted and this filter not removed while the event is
      // still being dispatched. Several queued closes do no harm: CloseDropDown returns when there
      // is no window.
      QMetaObject::invokeMethod(this, [this] { CloseDropDown(); }, Qt::QueuedConnection);
      return true;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // The drop-down's own children, such as its scroll bar, must keep their presses.
    if (widget && widget != m_pDrop && !m_pDrop->isAncestorOf(widget)) {
      QMetaObject::invokeMethod(this, [this] { CloseDropDown(); }, Qt::QueuedConnection);
      return true;
    }
  }
  // Switching to another application closes the drop-down; the event itself is passed on.
  if (m_pDrop && event->type() == QEvent::ApplicationStateChange &&
      QGuiApplication::applicationState() != Qt::ApplicationActive)
    QMetaObject::invokeMethod(this, [this] { CloseDropDown(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

void CXMLFormSuperComboBox::Complete() {
  const std::string typed = m_pEdit->GetWindowText();
  const int index = m_items.FindString(-1, typed);
  // Without a match the typed text stays as it is.
  if (index < 0) return;
  const std::string& item = m_items.Item(index)->strText;
  g_bCompleting = true;
  m_pEdit->SetWindowText(item);
  // Selections are in Qt positions: convert the UTF-8 lengths.
  const int from = int(QString::fromUtf8(typed.data(), int(typed.size())).size());
  const int to = int(QString::fromUtf8(item.data(), int(item.size())).size());
  // Selects what was added, so the next key typed replaces it. "Ber" completed to "Berlin" gives
  // from 3 and a length of 3.
  m_pEdit->setSelection(from, to - from);
  g_bCompleting = false;
}

// True means the key was used here. Keys are taken just when the combo or its edit part has the
// focus.
bool CXMLFormSuperComboBox::PreTranslateKey(QWidget* focus, QKeyEvent* event) {
  if (focus != this && focus != m_pEdit) return false;
  const uint32_t vk = CFormKeys::VirtualKey(event);
  // Remembered for the EN_UPDATE that follows the key. If Delete or Backspace completed the text,
  // the part just removed would come straight back.
  m_bCompletionAllowed = vk != VK_DELETE && vk != VK_BACK;
  switch (vk) {
    case VK_F4:
      ShowDropDown(!m_bDropped);
      return true;
    case VK_ESCAPE:
      // Escape is the combo's whether open or not: it never reaches the form.
      if (m_pDrop) CloseDropDown();
      return true;
    case VK_RETURN:
      if (!m_pDrop) return false;
      // Choose queues its messages, so the drop-down is still there when this returns. With it
      // closed, Enter is left to the caller.
      m_pDrop->Choose(m_pDrop->GetHighlight());
      return true;
    case VK_UP:
      SelectPrevItem();
      return true;
    case VK_DOWN:
      SelectNextItem();
      return true;
    case VK_RIGHT: {
      if (!(m_uFlags & SCF_AUTOCOMPLETE)) return false;
      if (!m_pEdit) return true;
      // Only with the caret at the end and nothing selected does Right complete.
      if (m_pEdit->hasSelectedText() || m_pEdit->cursorPosition() != int(m_pEdit->text().size())) return false;
      if (m_pEdit->text().isEmpty()) return false;
      Complete();
      return true;
    }
    default:
      return false;
  }
}

CXMLFormSuperComboBox::CXMLFormSuperComboBox(int, QWidget* parent)
    : QWidget(parent), CXMLFormControl(this), m_crText(Sys(COLOR_WINDOWTEXT)), m_crBack(Sys(COLOR_WINDOW)) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  m_hoverTimer.setInterval(50);
  connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
}

void CXMLFormSuperComboBox::SelectPrevItem() { SelectStep(-1); }
void CXMLFormSuperComboBox::SelectNextItem() { SelectStep(1); }

// With the drop-down open just its highlight moves, and nothing is selected or reported until a
// row is chosen. Closed, the step selects the next enabled item at once and tells the parent.
void CXMLFormSuperComboBox::SelectStep(int step) {
  if (m_pDrop) {
    const int row = m_pDrop->GetHighlight();
    const int count = int(m_pDrop->Rows().size());
    if (step < 0 && row > 0) m_pDrop->SelectRow(row - 1);
    if (step > 0 && row < count - 1) m_pDrop->SelectRow(row + 1);
    return;
  }
  const int count = m_items.GetCount();
  const int current = m_items.GetCurrentIndex();
  // With nothing current, up starts at the last item and down at the first. From item 1 with 2
  // disabled, a step down goes on to 3.
  int index = current < 0 ? (step < 0 ? count - 1 : 0) : current + step;
  while (index >= 0 && index < count && m_items.Item(index)->bDisabled) index += step;
  // Running off either end leaves the selection alone and sends nothing.
  if (index < 0 || index >= count || index == current) return;
  const std::string text = m_items.Item(index)->strText;
  m_items.SetCurSel(index);
  m_items.SetCurrentText(text);
  if (m_pEdit) {
    // Set around the change so that the edit's EN_UPDATE starts neither completion nor filtering.
    g_bCompleting = true;
    m_pEdit->SetWindowText(text);
    g_bCompleting = false;
  }
  update();
  NotifyParent(this, CBN_SELENDOK);
  NotifyParent(this, CBN_SELCHANGE);
}

void CXMLFormSuperComboBox::wheelEvent(QWheelEvent* event) {
  // Turns are added up because fine wheels report less than the 120 of a full notch: four events
  // of 30 make one step.
  m_iWheel += event->angleDelta().y();
  if (m_iWheel >= 120 || m_iWheel <= -120) {
    const bool up = m_iWheel > 0;
    // The remainder is dropped, so 150 counts as one step and nothing is carried over.
    m_iWheel = 0;
    if (m_bDropped && m_pDrop) {
      const int top = m_pDrop->GetTopRow();
      m_pDrop->SetTopRow(up ? std::max(0, top - 3) : std::min(top + 3, int(m_pDrop->Rows().size())));
    } else if (!m_bDropped) {
      // Also reached with a drop-down opened by filtering and m_bDropped false; SelectStep then
      // moves its highlight.
      up ? SelectPrevItem() : SelectNextItem();
    }
  }
  event->accept();
}

bool CXMLFormSuperComboBox::InHoverArea(const QPoint& p) const {
  // CBS_DROPDOWNLIST is 3 and covers both style bits, so it serves as the mask here and in the
  // other style tests. With an edit part the hover area is the button alone, otherwise the whole
  // control.
  if ((m_uComboStyle & CBS_DROPDOWNLIST) == CBS_DROPDOWN) return GetButtonRect().PtInRect(CPoint(p.x(), p.y()));
  return rect().contains(p);
}

void CXMLFormSuperComboBox::mouseMoveEvent(QMouseEvent* event) {
  const uint32_t kind = m_uComboStyle & CBS_DROPDOWNLIST;
  if (kind == CBS_DROPDOWN || kind == CBS_DROPDOWNLIST) {
    const bool over = InHoverArea(event->position().toPoint());
    if (over != m_bMouseOverButton) {
      m_bMouseOverButton = over;
      // Started on entering so that OnHoverTimer can notice the pointer leaving; it polls every 50
      // ms until then.
      if (!m_hoverTimer.isActive()) m_hoverTimer.start();
      update(ToQRect(GetButtonRect()));
    }
  }
  QWidget::mouseMoveEvent(event);
}

void CXMLFormSuperComboBox::OnHoverTimer() {
  // The pointer can leave without a move reaching this window: the timer looks for it.
  if (InHoverArea(mapFromGlobal(QCursor::pos()))) return;
  m_hoverTimer.stop();
  const bool was = m_bMouseOverButton;
  // Cleared before the repaint is asked for, and the button is redrawn just when it was marked as
  // hovered.
  m_bMouseOverButton = false;
  if (was) update(ToQRect(GetButtonRect()));
}

void CXMLFormSuperComboBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    if (m_pEdit) m_pEdit->setEnabled(isEnabled());
    update();
  }
  QWidget::changeEvent(event);
}

// The result packs the start into the low 16 bits and the end into the high 16: a selection from 2
// to 5 gives 0x00050002. Without a selection both are the caret; without an edit part the result
// is -1.
intptr_t CXMLFormSuperComboBox::GetEditSel() const {
  if (!m_pEdit || (m_uComboStyle & CBS_DROPDOWNLIST) != CBS_DROPDOWN) return -1;
  int start = m_pEdit->cursorPosition(), end = start;
  if (m_pEdit->hasSelectedText()) {
    start = m_pEdit->selectionStart();
    end = m_pEdit->selectionEnd();
  }
  return intptr_t(uint32_t(start & 0xFFFF) | (uint32_t(end & 0xFFFF) << 16));
}

int CXMLFormSuperComboBox::SetEditSel(int start, int end) {
  if (!m_pEdit || (m_uComboStyle & CBS_DROPDOWNLIST) != CBS_DROPDOWN) return -1;
  const int length = int(m_pEdit->text().size());
  // A start of -1 removes the selection; an end of -1 (or past the text) runs to the end.
  if (start < 0) {
    m_pEdit->deselect();
    return 1;
  }
  // Bounds both ends by the text: in "Berlin", 2 and -1 select from position 2 with a length of 4.
  if (end < 0 || end > length) end = length;
  start = std::min(start, length);
  m_pEdit->setSelection(start, end - start);
  return 1;
}

void CXMLFormSuperComboBox::GetDroppedControlRect(CRect* rect) const {
  // The caller's rectangle is left untouched unless the drop-down is open with m_bDropped set.
  if (!rect || !m_bDropped || !m_pDrop) return;
  const QRect g = m_pDrop->geometry();
  *rect = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

int CXMLFormSuperComboBox::GetTopIndex() const { return m_bDropped && m_pDrop ? m_pDrop->GetTopRow() : -1; }

int CXMLFormSuperComboBox::SetTopIndex(int index) {
  if (!m_bDropped || !m_pDrop || index < 0 || index >= int(m_pDrop->Rows().size())) return -1;
  m_pDrop->SetTopRow(index);
  return 0;
}

// The drop-down is a top-level window without a parent, so Qt does not delete it with the combo.
CXMLFormSuperComboBox::~CXMLFormSuperComboBox() { delete m_pDrop.data(); }

void CXMLFormSuperComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && GetButtonRect().PtInRect(CPoint(event->position().toPoint().x(),
                                                                           event->position().toPoint().y()))) {
    setFocus(Qt::MouseFocusReason);
    ShowDropDown(!m_bDropped);
    return;
  }
  QWidget::mousePressEvent(event);
}

bool CXMLFormSuperComboBox::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id) {
  m_uFlags |= SCF_3DBORDER;
  m_uComboStyle = style;
  const bool made = CreateFormChild(this, parent, rect, id, style, 0);
  m_items.SetSorted(style & CBS_SORT);
  // Just the CBS_DROPDOWN style gets an edit part; with the others m_pEdit is not set here, and
  // paintEvent draws the text itself.
  if ((style & CBS_DROPDOWNLIST) == CBS_DROPDOWN) {
    auto* edit = new CXMLFormChildEdit;
    // The one-pixel rectangle is a placeholder: the resizeEvent call at the end of Create gives
    // the edit its real place.
    edit->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, kEditId);
    edit->SetBackColor(m_crBack);
    edit->SetFocusBackColor(m_crBack);
    edit->SetTextColor(m_crText);
    edit->SetFocusTextColor(m_crText);
    edit->setFont(m_bHasFont ? m_font : parent ? parent->font() : font());
    m_pEdit = edit;
    // The item list is given the address of the mirror string, not the edit. SyncEditText
    // refreshes the string on textChanged, so that connection has to stay for the list to see what
    // is typed.
    m_items.SetEditText(&m_strEditMirror);
    connect(edit, &QLineEdit::textChanged, this, [this] { SyncEditText(); });
  }
  resizeEvent(nullptr);
  return made;
}

void CXMLFormSuperComboBox::SyncEditText() { m_strEditMirror = m_pEdit ? m_pEdit->GetWindowText() : std::string(); }

void CXMLFormSuperComboBox::SetFont(const QFont& font) {
  m_font = font;
  m_bHasFont = true;
  setFont(font);
  if (m_pEdit) m_pEdit->setFont(font);
}

void CXMLFormSuperComboBox::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kRight); }

bool CXMLFormSuperComboBox::SetBackColor(COLORREF color) {
  m_crBack = color;
  update();
  return true;
}
bool CXMLFormSuperComboBox::SetTextColor(COLORREF color) {
  m_crText = color;
  update();
  return true;
}
bool CXMLFormSuperComboBox::GetBackColor(COLORREF* color) const { return color && (*color = m_crBack, true); }
bool CXMLFormSuperComboBox::GetTextColor(COLORREF* color) const { return color && (*color = m_crText, true); }

void CXMLFormSuperComboBox::ModifyFlags(uint32_t remove, uint32_t add) {
  m_uFlags = CSuperComboItems::ModifyFlags(m_uFlags, remove, add);
  update();
}

int CXMLFormSuperComboBox::AddString(const std::string& text) {
  const int index = m_items.AddString(text);
  update();
  return index;
}

void CXMLFormSuperComboBox::ResetContent() {
  m_items.ResetContent();
  update();
}

int CXMLFormSuperComboBox::SetCurSel(int index) {
  const int result = m_items.SetCurSel(index);
  update();
  return result;
}

void CXMLFormSuperComboBox::SetWindowText(const std::string& text) {
  if (m_pEdit) m_pEdit->SetWindowText(text);
  m_items.SetCurrentText(text);
}

std::string CXMLFormSuperComboBox::GetWindowText() const {
  return m_pEdit ? m_pEdit->GetWindowText() : m_items.GetCurrentText();
}

int CXMLFormSuperComboBox::LimitText(int n) {
  if (!m_pEdit) return -1;
  // A limit of 0 stands for the largest one, 65535.
  m_pEdit->LimitText(n ? n : 65535);
  return 1;
}

// Painting, hover, mouse presses and the edit's right edge all go by this rectangle. At a width of
// 100 with the 3D border the right edge is 98, and a 17 pixel button starts at 81.
CRect CXMLFormSuperComboBox::GetButtonRect() const {
  CRect r(0, 0, width(), height());
  if (m_uFlags & SCF_3DBORDER) r.DeflateRect(2, 2);
  r.left = r.right - GetFormSystemMetrics(SM_CXHSCROLL);
  return r;
}

// The event is not read, which lets Create call this with a null one. The edit fills the field up
// to the button.
void CXMLFormSuperComboBox::resizeEvent(QResizeEvent*) {
  if (!m_pEdit) return;
  CRect field(0, 0, width(), height());
  field.DeflateRect(2, 2);
  field.right = GetButtonRect().left;
  m_pEdit->setGeometry(ToQRect(field));
}

void CXMLFormSuperComboBox::paintEvent(QPaintEvent*) {
  // The current item's text is the text shown; the first such paint gives it to the edit.
  if (const ComboItem* item = m_items.Item(m_items.GetCurrentIndex())) {
    m_items.SetCurrentText(item->strText);
    // The flag limits this to one paint; otherwise a later repaint would overwrite what the user
    // has typed.
    if (m_pEdit && m_bPushTextOnce) {
      m_bPushTextOnce = false;
      m_pEdit->SetWindowText(item->strText);
    }
  }
  QPainter painter(this);
  CQtDC dc(&painter);
  CRect r(0, 0, width(), height());
  dc.FillSolidRect(r, m_crBack);
  if (m_uFlags & SCF_3DBORDER) {
    dc.Draw3dRect(r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    r.DeflateRect(1, 1);
    dc.Draw3dRect(r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  }
  const CRect button = GetButtonRect();
  if (m_uFlags & (SCF_3DBORDER | SCF_PLAINBUTTON)) {
    uint32_t state = DFCS_SCROLLCOMBOBOX;
    // Both are tested, so a drop-down that filtering opened with m_bDropped false leaves the
    // button drawn raised.
    if (m_pDrop && m_bDropped) state |= DFCS_PUSHED;
    if (!isEnabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, button, DFC_SCROLL, state);
  }
  if (!m_pEdit) {
    CFont font(LogFontOf(m_bHasFont ? m_font : this->font()));
    CFont old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    CRect text(4, 2, button.left, height() - 2);
    dc.DrawText(m_items.GetCurrentText(), &text, DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(old);
  }
}

// The verdict goes into result, 1 for valid and 0 for not, while the return value is 1 either way.
// Without a rule or a tool tip nothing is checked and result is not written.
intptr_t CXMLFormSuperComboBox::OnValidate(QWidget* previous, int* result) {
  if (!m_pRule || !GetToolTip()) return 1;
  std::string text;
  m_items.GetLBText(GetCurSel(), text);
  // With no item text to go by, such as when nothing is selected, the typed text is checked.
  if (text.empty() && m_pEdit) text = m_pEdit->GetWindowText();
  // A secondary of type XMLFORM_DATA_INDEX has the selected index checked against the rule instead
  // of the text.
  std::unique_ptr<CXMLFormFieldData> value;
  if (m_pSecondary && m_pSecondary->m_iType == XMLFORM_DATA_INDEX)
    value = std::make_unique<CXMLFormFieldData>(int32_t(GetCurSel()));
  else
    value = std::make_unique<CXMLFormFieldData>(text);
  std::string message;
  if (ValidateFieldValue(*value, *m_pRule, &message)) {
    GetToolTip()->HideTip();
    if (result) *result = 1;
    return 1;
  }
  if (previous) SendFormMessage(previous, WM_XMLFORM_HIDETIP);
  // The focus is brought back before the tip is shown, because focusInEvent hides the tip.
  setFocus(Qt::OtherFocusReason);
  if (m_pEdit) m_pEdit->selectAll();
  GetToolTip()->HideTip();
  GetToolTip()->ShowTip(this, m_pRule->m_strToolTip + " " + message);
  if (result) *result = 0;
  return 1;
}

intptr_t CXMLFormSuperComboBox::OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // What lParam points to depends on the message: a C string for CB_ADDSTRING and CB_SELECTSTRING,
  // but a std::string for CB_GETLBTEXT. This pointer may be read in the first two cases alone.
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (message) {
    case CB_ADDSTRING: return AddString(text ? text : "");
    case CB_SETCURSEL: return SetCurSel(int(intptr_t(wParam)));
    case CB_GETCURSEL: return GetCurSel();
    case CB_SELECTSTRING: return SetCurSel(FindStringExact(int(intptr_t(wParam)), text ? text : ""));
    case CB_GETCOUNT: return GetCount();
    case CB_RESETCONTENT:
      // Unlike the ResetContent method, the message empties the edit part too.
      m_items.ResetContent();
      if (m_pEdit) m_pEdit->SetWindowText(std::string());
      update();
      return 0;
    case CB_GETLBTEXT: {
      // The text goes into a std::string: no copy can run past a buffer.
      auto* out = reinterpret_cast<std::string*>(lParam);
      std::string value;
      const int n = m_items.GetLBText(int(intptr_t(wParam)), value);
      if (out) *out = value;
      return n;
    }
    case CB_GETLBTEXTLEN: return m_items.GetLBTextLen(int(intptr_t(wParam)));
    case CB_GETTOPINDEX: return GetTopIndex();
    case CB_SETTOPINDEX: return SetTopIndex(int(intptr_t(wParam)));
    case SCM_ITEMCHOSEN:
      OnItemChosen(int(intptr_t(wParam)));
      return 1;
    case SCM_CLOSEDROPDOWN:
      CloseDropDown();
      return 1;
    case SCM_TOGGLEDROPDOWN:
      ShowDropDown(!m_bDropped);
      return 1;
    default: return CXMLFormControl::OnFormMessage(message, wParam, lParam);
  }
}

void CXMLFormSuperComboBox::OnChildCommand(CFormChild*, int32_t id, uint32_t code) {
  if (id != kEditId || m_bClosing) return;
  switch (code) {
    case EN_UPDATE: {
      // Completion and filtering follow the user's typing: changes made by the combo itself, or
      // while the edit lacks the focus, go straight to the notification.
      if (!g_bCompleting && m_pEdit && m_pEdit->hasFocus()) {
        // Taken before Complete changes the edit, so the filter below matches what was typed and
        // not the completed text.
        const std::string typed = m_pEdit->GetWindowText();
        if ((m_uFlags & SCF_AUTOCOMPLETE) && m_bCompletionAllowed) {
          // An empty text ends the handling without a notification.
          if (typed.empty()) break;
          Complete();
        }
        if (m_uFlags & SCF_FILTERLIST) {
          if (typed.empty()) {
            // An emptied text has nothing to filter by, so the list goes away, and no
            // CBN_EDITUPDATE is sent.
            CloseDropDown();
            break;
          }
          std::vector<ComboItem> matching;
          // The comparison is by bytes and heeds case: "Be" keeps "Berlin" and "Bern" but not
          // "berlin".
          for (int i = 0; i < m_items.GetCount(); ++i)
            if (m_items.Item(i)->strText.compare(0, typed.size(), typed) == 0) matching.push_back(*m_items.Item(i));
          // A text change can close and replace the drop-down: nothing keeps it across.
          const bool dropped = m_bDropped;
          CloseDropDown();
          // CloseDropDown clears the flag and OpenDropDown does not set it for filtered rows, so
          // the earlier value is put back by hand.
          m_bDropped = dropped;
          if (!matching.empty()) OpenDropDown(&matching);
        }
      }
      // While a drop-down is open the parent does not hear of edit changes, here or under
      // EN_CHANGE.
      if (!m_pDrop) NotifyParent(this, CBN_EDITUPDATE);
      break;
    }
    case EN_CHANGE:
      if (!m_pDrop) NotifyParent(this, CBN_EDITCHANGE);
      break;
    case EN_SETFOCUS:
      // CBN_SETFOCUS is sent once per stay in the combo; the flag is cleared again when the focus
      // really leaves.
      if (!m_bEditFocusNotified) {
        m_bEditFocusNotified = true;
        NotifyParent(this, CBN_SETFOCUS);
      }
      NotifyFocus(true);
      break;
    case EN_KILLFOCUS: {
      QWidget* now = QApplication::focusWidget();
      // The focus moving to the combo itself or another of its children is not a loss.
      if (now == this || (now && isAncestorOf(now))) break;
      if (GetToolTip()) GetToolTip()->HideTip();
      m_frame.Lose(*this, CFormFocusFrame::kPlain);
      m_bEditFocusNotified = false;
      NotifyParent(this, CBN_KILLFOCUS);
      NotifyFocus(false);
      break;
    }
    default: break;
  }
}

void CXMLFormSuperComboBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The focus coming back from a popup, or moved by CloseDropDown, is no new arrival for the form.
  if (event->reason() == Qt::PopupFocusReason || m_bClosing) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  if (m_pEdit) {
    m_frame.Gain(*this, CFormFocusFrame::kPlain);
    NotifyFocus(true);
    // The edit part takes the focus inside this handler: the form hears this control lose
    // it, gain it again through the edit part and CBN_SETFOCUS.
    m_pEdit->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Without an edit part the combo keeps the focus itself and reports it here, where the edit's
  // EN_SETFOCUS would otherwise do so.
  m_frame.Gain(*this, CFormFocusFrame::kList);
  NotifyParent(this, CBN_SETFOCUS);
  NotifyFocus(true);
}

void CXMLFormSuperComboBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (m_bClosing) return;
  if (m_pEdit && event->reason() != Qt::PopupFocusReason) {
    QWidget* to = QApplication::focusWidget();
    if (to && isAncestorOf(to)) return;
  }
  if (event->reason() == Qt::PopupFocusReason) return;
  QWidget* now = QApplication::focusWidget();
  // Handing the focus to the edit part is no loss.
  if (now && isAncestorOf(now)) return;
  m_frame.Lose(*this, m_pEdit ? CFormFocusFrame::kPlain : CFormFocusFrame::kList);
  // Lets the next EN_SETFOCUS send CBN_SETFOCUS again.
  m_bEditFocusNotified = false;
  NotifyParent(this, CBN_KILLFOCUS);
  NotifyFocus(false);
}

// With saving true the control's index goes into the variable, otherwise the variable selects the
// item. If the id belongs to no combo of this class, both are left as they are.
void DDX_XMLFormCBIndex(QWidget* parent, int32_t id, bool saving, int& index) {
  auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(findChildById(parent, id));
  if (!combo) return;
  if (saving)
    index = combo->GetCurSel();
  else
    combo->SetCurSel(index);
}

// The same exchange for the text, taken from the edit part when there is one and else from the
// item list's current text.
void DDX_XMLFormCBString(QWidget* parent, int32_t id, bool saving, std::string& text) {
  auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(findChildById(parent, id));
  if (!combo) return;
  if (saving)
    text = combo->GetWindowText();
  else
    combo->SetWindowText(text);
}
