/*
 * Gives Qt's list and scroll bar the behaviour of Windows form controls: rows addressed by index
 * with -1 for failure, sorting by style, a painted border and scroll steps worked out here. Both
 * controls pass Tab to the form instead of letting Qt move the focus, and both report focus
 * changes other than those of popups. The list keeps no copy of its rows: text, order and attached
 * data live in Qt's items. The scroll bar turns Qt's slider actions into scroll codes, and
 * ScrollTarget answers the new position.
 */
#include "formctl/XMLFormListBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"
#include "ui/QtDC.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;

// Folds ASCII letters only. The unsigned result puts the bytes of other UTF-8 characters after
// ASCII; as plain char they may be negative and would sort first.
unsigned char Folded(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c);
}

// Tab goes to the form as a character; answers whether the press was one.
bool ForwardTab(QWidget* control, QKeyEvent* event) {
  if (!CFormKeys::IsTab(event)) return false;
  if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(control)) sink->OnChar(control, 9, event->modifiers());
  event->accept();
  return true;
}
}  // namespace

// Case is ignored and a prefix sorts first, so ab comes before ABC. Two texts count as equal when
// neither is less, which FindStringExact relies on.
bool ListTextLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Folded(x) < Folded(y); });
}

// ---- CXMLFormListBox ----

CXMLFormListBox::CXMLFormListBox(QWidget* parent)
    : QListWidget(parent),
      CXMLFormControl(this),
      m_crText(hx::Host().GetSysColor(COLOR_WINDOWTEXT)),
      m_crBack(hx::Host().GetSysColor(COLOR_WINDOW)) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setFrameShape(QFrame::NoFrame);
  setUniformItemSizes(true);
}

bool CXMLFormListBox::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle) {
  return CreateFormChild(this, parent, rect, id, style, exStyle);
}

void CXMLFormListBox::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kRight); }

intptr_t CXMLFormListBox::OnValidate(QWidget* previous, int* result) {
  return ValidateNow(previous, result, GetText(GetCurSel()), [this] {
    if (QListWidgetItem* first = item(0)) first->setSelected(true);
  });
}

bool CXMLFormListBox::SetBackColor(COLORREF color) {
  m_crBack = color;
  m_bHasBrush = true;
  ApplyColors();
  return true;
}
bool CXMLFormListBox::SetTextColor(COLORREF color) {
  m_crText = color;
  ApplyColors();
  return true;
}
bool CXMLFormListBox::GetBackColor(COLORREF* color) const { return color && (*color = m_crBack, true); }
bool CXMLFormListBox::GetTextColor(COLORREF* color) const { return color && (*color = m_crText, true); }

void CXMLFormListBox::ApplyColors() {
  QPalette palette = this->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    if (m_bHasBrush) palette.setColor(group, QPalette::Base, ToQColor(m_crBack));
    palette.setColor(group, QPalette::Text, ToQColor(m_crText));
  }
  setPalette(palette);
  viewport()->update();
}

int32_t CXMLFormListBox::AddString(const std::string& text) {
  int32_t at = count();
  if (GetStyle() & LBS_SORT) {
    // After every item that does not sort after the text: equal texts keep their order.
    at = 0;
    // Adding PEAR to Apple, pear, Zoo: Zoo sorts after it, pear does not, so it goes in at 2. If
    // every item sorts after the text, at stays 0.
    for (int32_t i = count() - 1; i >= 0; --i) {
      if (!ListTextLess(text, GetText(i))) {
        at = i + 1;
        break;
      }
    }
  }
  insertItem(at, QString::fromUtf8(text.data(), int(text.size())));
  return at;
}

int32_t CXMLFormListBox::InsertString(int32_t index, const std::string& text) {
  // Both -1 and count() append. The place is taken as given, even with LBS_SORT, while AddString's
  // search expects a sorted list.
  if (index < -1 || index > count()) return -1;
  const int32_t at = index < 0 ? count() : index;
  insertItem(at, QString::fromUtf8(text.data(), int(text.size())));
  return at;
}

int32_t CXMLFormListBox::DeleteString(int32_t index) {
  if (index < 0 || index >= count()) return -1;
  // takeItem only detaches the item and leaves it to the caller to delete.
  delete takeItem(index);
  return count();
}

int32_t CXMLFormListBox::SetCurSel(int32_t index) {
  if (index < 0 || index >= count()) {
    // An index outside the rows, -1 included, means no selection, and the answer is -1 for a
    // wanted clearing as well.
    setCurrentRow(-1);
    clearSelection();
    return -1;
  }
  setCurrentRow(index);
  return index;
}

std::string CXMLFormListBox::GetText(int32_t index) const {
  const QListWidgetItem* it = index >= 0 ? item(index) : nullptr;
  return it ? it->text().toStdString() : std::string();
}

int32_t CXMLFormListBox::FindStringExact(int32_t start, const std::string& text) const {
  const int32_t n = count();
  for (int32_t step = 1; step <= n; ++step) {
    // The search begins after start, wraps, and looks at start itself last: with 4 rows and start
    // 2 the order is 3, 0, 1, 2, and a start of -1 begins at row 0. An empty list does not enter
    // the loop, so the remainder is not taken by 0.
    const int32_t i = (start + step + n) % n;
    if (!ListTextLess(GetText(i), text) && !ListTextLess(text, GetText(i))) return i;
  }
  return -1;
}

int32_t CXMLFormListBox::SetItemData(int32_t index, intptr_t data) {
  QListWidgetItem* it = index >= 0 ? item(index) : nullptr;
  if (!it) return -1;
  it->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  return 0;
}

// A missing row answers -1, so a stored -1 cannot be told from it; a row with no data set gives 0.
intptr_t CXMLFormListBox::GetItemData(int32_t index) const {
  const QListWidgetItem* it = index >= 0 ? item(index) : nullptr;
  return it ? intptr_t(it->data(Qt::UserRole).toLongLong()) : -1;
}

void CXMLFormListBox::OnStyleChanged() {
  const int border = CFormFocusFrame::BorderWidth(GetExStyle());
  // Keeps the viewport clear of the strip where event() paints the borders.
  setViewportMargins(border, border, border, border);
  update();
}

bool CXMLFormListBox::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  const bool done = QListWidget::event(event);
  if (event->type() == QEvent::Paint) {
    // The borders lie in the viewport margins, on the list itself.
    QPainter painter(this);
    CQtDC dc(&painter);
    CFormFocusFrame::PaintBorders(dc, CRect(0, 0, width(), height()), GetExStyle());
  }
  return done;
}

void CXMLFormListBox::keyPressEvent(QKeyEvent* event) {
  if (ForwardTab(this, event)) return;
  QListWidget::keyPressEvent(event);
  // The base class may ignore a key it has no use for; accepting it here keeps it from going on to
  // the parent widget.
  event->accept();
}

void CXMLFormListBox::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Gain(*this, CFormFocusFrame::kList);
  NotifyFocus(true);
}

void CXMLFormListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason || !m_frame.IsGrown()) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Lose(*this, CFormFocusFrame::kList);
  NotifyFocus(false);
}

// ---- CXMLFormScrollBar ----

CXMLFormScrollBar::CXMLFormScrollBar(QWidget* parent) : QScrollBar(parent), CXMLFormControl(this) {
  setPageStep(0);
  setSingleStep(1);
  setFocusPolicy(Qt::StrongFocus);
  // Qt emits actionTriggered after moving the slider position but before the value follows, so a
  // position set in this slot decides the value. The default case, Home and End among them, puts
  // the slider back and nothing moves.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    switch (action) {
      case SliderSingleStepAdd: OnScroll(SB_LINEDOWN, 0); break;
      case SliderSingleStepSub: OnScroll(SB_LINEUP, 0); break;
      case SliderPageStepAdd: OnScroll(SB_PAGEDOWN, 0); break;
      case SliderPageStepSub: OnScroll(SB_PAGEUP, 0); break;
      case SliderMove: OnScroll(SB_THUMBTRACK, sliderPosition()); break;
      default: setSliderPosition(value()); break;
    }
  });
}

bool CXMLFormScrollBar::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id) {
  setOrientation((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
  return CreateFormChild(this, parent, rect, id, style, 0);
}

void CXMLFormScrollBar::SetScrollRange(int32_t minimum, int32_t maximum) { setRange(minimum, maximum); }

int32_t CXMLFormScrollBar::ScrollTarget(int32_t code, int32_t position, int32_t given, int32_t minimum,
                                        int32_t maximum) {
  // A page is a tenth of the maximum, whatever the minimum: with 0 to 100 it is 10, so page down
  // from 95 stops at 100.
  const int32_t page = maximum / 10;
  switch (code) {
    case SB_LINEUP: return std::max(minimum, position - 1);
    case SB_LINEDOWN: return std::min(maximum, position + 1);
    case SB_PAGEUP: return std::max(minimum, position - page);
    case SB_PAGEDOWN: return std::min(maximum, position + page);
    case SB_THUMBPOSITION:
    // The given position goes back unclamped; setSliderPosition in OnScroll holds it to the range.
    case SB_THUMBTRACK: return given;
    default: return position;
  }
}

void CXMLFormScrollBar::OnScroll(int32_t code, int32_t position) {
  // Qt has applied its own step to the slider position already; ours replaces it.
  setSliderPosition(ScrollTarget(code, value(), position, minimum(), maximum()));
}

bool CXMLFormScrollBar::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QScrollBar::event(event);
}

void CXMLFormScrollBar::keyPressEvent(QKeyEvent* event) {
  if (ForwardTab(this, event)) return;
  QScrollBar::keyPressEvent(event);
  event->accept();
}

void CXMLFormScrollBar::focusInEvent(QFocusEvent* event) {
  QScrollBar::focusInEvent(event);
  // Popup reasons are left out here and in focusOutEvent, so a menu opened over the bar does not
  // end its turn for the form.
  if (event->reason() != Qt::PopupFocusReason) NotifyFocus(true);
}

void CXMLFormScrollBar::focusOutEvent(QFocusEvent* event) {
  QScrollBar::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) NotifyFocus(false);
}
