/*
 * Implements a drop-down list with check boxes in its rows, whose closed field shows the checked
 * texts joined together. A row's item data holds the address of a record in m_pItems, so the check
 * marks live in the records; Create fills the rows from that list, which has to be set by then.
 * The event filter turns clicks and the space key into Toggle, which changes a record through
 * SetCheck and emits SelChange. Changes clear m_bTextValid, and BuildText joins the texts again on
 * demand. Rows and closed field share DrawItem, and an in-place edit can add records.
 */
#include "proptree/CheckComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>
#include <cassert>

#include "gdi/DrawShim.h"
#include "gdi/SysColor.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

namespace {

constexpr uint32_t kOwnerDrawVariable = 0x20;  // CBS_OWNERDRAWVARIABLE

// Draws the list's rows through the combo's DrawItem.
class CCheckComboDelegate : public QStyledItemDelegate {
 public:
  explicit CCheckComboDelegate(CCheckComboBox* combo) : QStyledItemDelegate(combo), m_pCombo(combo) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CQtDC dc(painter);
    const QRect r = option.rect;
    // QRect's right() and bottom() name the last pixel inside, CRect's the first one outside,
    // hence the added 1.
    m_pCombo->DrawItem(dc, index.row(), CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                       option.state & QStyle::State_Selected, option.state & QStyle::State_HasFocus,
                       !(option.state & QStyle::State_Enabled));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), m_pCombo->MeasureItem());
  }

 private:
  CCheckComboBox* m_pCombo;
};

}  // namespace

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new CCheckComboDelegate(this));
  // The container's filters are in place once the view is asked for; ours come later and
  // so see every event first.
  view()->installEventFilter(this);
  view()->viewport()->installEventFilter(this);
}

CCheckComboBox::~CCheckComboBox() = default;

bool CCheckComboBox::Create(uint32_t style, const CRect& rect, QWidget* parent, int id) {
  m_dwStyle = (style & ~uint32_t(0x0C)) | CBS_DROPDOWNLIST | kOwnerDrawVariable | CBS_HASSTRINGS;
  m_nId = id;
  if (parent && parent != parentWidget()) setParent(parent);
  setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  if (m_pItems)
    for (const auto& item : *m_pItems) {
      addItem(QString::fromStdString(item ? item->sText : std::string()));
      // Only the bare address goes into the row. The list keeps owning the record, so removing it
      // there while the row exists would leave the row pointing at freed memory.
      setItemData(count() - 1, QVariant::fromValue(quintptr(item.get())));
    }
  m_pEdit = new CInPlaceEdit(this);
  m_pEdit->setFont(font());
  m_pEdit->setObjectName(QStringLiteral("edit%1").arg(kEditId));
  const int h = MeasureItem();
  const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
  const QPoint top = parent ? parent->mapToGlobal(QPoint(rect.left, rect.top)) : QPoint(rect.left, rect.top);
  // Three rows of 20 pixels ask for 20 * (8 + 2) = 200; less one row for the field, that allows 9
  // visible rows.
  const int height = DroppedHeight(h, count(), top.y(), top.y() + rect.Height(), screen.height());
  // The dropped height counts the field too: the rest is rows of the list.
  setMaxVisibleItems(std::max(1, height / std::max(1, h) - 1));
  m_bTextValid = false;
  if (parent) show();
  return true;
}

// Asks for room beyond the rows, then shrinks to whole rows if neither side of the field can hold
// that. With 200 pixels wanted, rows of 20, a field from 140 to 160 and a screen of 300, both
// sides fit 7 rows, so the height is 140.
int CCheckComboBox::DroppedHeight(int itemHeight, int count, int top, int bottom, int screenHeight) {
  const int h = std::max(1, itemHeight);
  const int n = std::max(2, count + 5);
  int height = h * (n + 2);
  if (top - height < 0 || bottom + height > screenHeight) {
    const int fits = std::max(top / h, (screenHeight - bottom) / h) * h;
    if (fits < height) height = fits;
  }
  return height;
}

CheckComboItem* CCheckComboBox::ItemAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  auto* item = reinterpret_cast<CheckComboItem*>(itemData(index).value<quintptr>());
  assert(item && "every item of the check combo carries its record");
  return item;
}

// iCheck is 0 for a row without a box, 1 for clear and 2 for checked. A row without a box is
// refused with -1, which Toggle uses to stay silent. No SelChange is emitted here, so checks set
// by code, CheckAll included, do not notify.
int CCheckComboBox::SetCheck(int index, bool check) {
  CheckComboItem* item = ItemAt(index);
  if (!item || item->iCheck == 0) return -1;
  item->iCheck = check ? 2 : 1;
  m_bTextValid = false;
  update();
  if (view()->isVisible()) view()->viewport()->update();
  return index;
}

bool CCheckComboBox::GetCheck(int index) const {
  const CheckComboItem* item = ItemAt(index);
  return item && item->iCheck == 2;
}

void CCheckComboBox::CheckAll(bool check) {
  for (int i = 0; i < count(); ++i) SetCheck(i, check);
}

void CCheckComboBox::SetListSeparator(const std::string& separator) {
  m_strSeparator = separator;
  m_bTextValid = false;
}

// The separator is made to end in exactly one space: "," and ", " both give "A, B", and an empty
// one becomes "; ". Records that are unchecked or have no text leave no gap in the result.
std::string CCheckComboBox::JoinTexts(const std::vector<const CheckComboItem*>& items, const std::string& separator) {
  std::string sep = separator.empty() ? ";" : separator;
  while (!sep.empty() && sep.back() == ' ') sep.pop_back();
  sep += ' ';
  std::string out;
  for (const CheckComboItem* item : items) {
    if (!item || item->iCheck != 2 || item->sText.empty()) continue;
    if (!out.empty()) out += sep;
    out += item->sText;
  }
  return out;
}

// The reference is to the cached string, which the next rebuild overwrites. Whatever alters a
// check, a text or the separator must clear m_bTextValid, or the old text is shown.
const std::string& CCheckComboBox::BuildText() {
  if (m_bTextValid) return m_strText;
  std::vector<const CheckComboItem*> items;
  for (int i = 0; i < count(); ++i) items.push_back(ItemAt(i));
  m_strText = JoinTexts(items, m_strSeparator);
  m_bTextValid = true;
  return m_strText;
}

// Returns the full length in bytes even when the buffer is too small, so a result of size or more
// means the text was cut. The 3-byte "aé" in a buffer of 3 leaves room for 2 bytes; that would
// split the é, so only "a" is copied.
int CCheckComboBox::GetWindowText(char* buffer, int size) {
  const std::string& text = BuildText();
  if (buffer && size > 0) {
    size_t n = std::min(text.size(), size_t(size - 1));
    // Never a part of a character: step back over continuation bytes.
    while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    std::copy(text.begin(), text.begin() + long(n), buffer);
    buffer[n] = '\0';
  }
  return int(text.size());
}

int CCheckComboBox::GetWindowTextLength() { return int(BuildText().size()); }

int CCheckComboBox::MeasureItem() const {
  const QFontMetrics fm(font());
  return fm.height() + fm.leading() + 2;
}

// An index below 0 paints the closed field: no check box, and the joined text across the whole
// rect. SaveDC and RestoreDC keep the font, colours and mode set here from reaching the next
// drawing.
void CCheckComboBox::DrawItem(CDC& dc, int index, const CRect& rect, bool selected, bool focused, bool disabled) {
  std::string text;
  CRect textArea = rect;
  dc.SaveDC();
  dc.SelectObject(CFont(hx::ui::QFontToLogFont(font(), hx::ui::ScreenLogPixelsY())));
  if (index < 0) {
    text = BuildText();
  } else {
    const CheckComboItem* item = ItemAt(index);
    if (item) text = item->sText;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // The box column is text height plus leading plus 6 wide, 22 pixels for a height of 16 without
    // leading. Background and highlight cover only what lies right of it.
    CRect check(rect.left, rect.top + 1, rect.left + tm.tmHeight + tm.tmExternalLeading + 6, rect.bottom - 1);
    if (item && item->iCheck > 0) {
      dc.FillSolidRect(check, HostSysColor(COLOR_WINDOW));
      DrawFrameControl(dc, check, DFC_BUTTON, DFCS_BUTTONCHECK | (item->iCheck == 2 ? uint32_t(DFCS_CHECKED) : 0u));
    }
    textArea.left = check.right;
  }
  COLORREF back, fore;
  if (disabled) back = HostSysColor(COLOR_MENU), fore = HostSysColor(COLOR_GRAYTEXT);
  else if (selected) back = HostSysColor(COLOR_HIGHLIGHT), fore = HostSysColor(COLOR_HIGHLIGHTTEXT);
  else back = HostSysColor(COLOR_WINDOW), fore = HostSysColor(COLOR_WINDOWTEXT);
  dc.SetBkColor(back);
  dc.ExtTextOut(0, 0, ETO_OPAQUE, &textArea, "", 0);
  dc.SetTextColor(fore);
  dc.SetBkMode(TRANSPARENT);
  CRect r = textArea;
  dc.DrawText(" " + text, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (selected && focused) DrawFocusRect(dc, textArea);
  dc.RestoreDC(-1);
}

void CCheckComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  CQtDC dc(&painter);
  DrawItem(dc, -1, CRect(field.left(), field.top(), field.right() + 1, field.bottom() + 1),
           hasFocus() && !view()->isVisible(), hasFocus(), !isEnabled());
}

void CCheckComboBox::Toggle(int index) {
  if (index < 0 || index >= count()) return;
  view()->viewport()->update(view()->visualRect(model()->index(index, modelColumn(), rootModelIndex())));
  if (SetCheck(index, !GetCheck(index)) != -1) NotifyChange();
}

void CCheckComboBox::NotifyChange() { emit SelChange(m_nId); }

void CCheckComboBox::showPopup() {
  m_bPressInList = false;
  QComboBox::showPopup();
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* list = view();
  if (watched == list && event->type() == QEvent::ShortcutOverride) {
    // Return is taken as a shortcut before it arrives as a key: stop the container's row.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      event->accept();
      return true;
    }
    return false;
  }
  if (watched == list && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space) {
      Toggle(list->currentIndex().row());
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The list reports no selection: the combo keeps its own.
      hidePopup();
      return true;
    }
    return false;
  }
  if (watched != list->viewport()) return false;
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint p = mouse->position().toPoint();
  const bool inside = list->viewport()->rect().contains(p);
  // Qt sends the second press of a quick pair as a double click; taking it as a press too makes
  // two fast clicks toggle twice. A press anywhere in a row toggles it, and returning false lets
  // the view handle the press as well.
  if (mouse->button() == Qt::LeftButton && type != QEvent::MouseButtonRelease) {
    m_bPressInList = true;
    if (inside) {
      const QModelIndex index = list->indexAt(p);
      if (index.isValid() && list->visualRect(index).contains(p)) Toggle(index.row());
    }
    return false;
  }
  if (mouse->button() == Qt::LeftButton) {
    // The release never takes a row: right of the check column it closes the list, on
    // the check column (or outside) the list stays open. The release of the click that
    // dropped the list belongs to the field, not to the list.
    if (inside && p.x() >= kCheckColumn && m_bPressInList) hidePopup();
    return true;
  }
  if (mouse->button() == Qt::RightButton && type == QEvent::MouseButtonPress && list->currentIndex().row() == 0) {
    const QRect r = list->visualRect(list->currentIndex());
    BeginNewItem(0, CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
  }
  return false;
}

void CCheckComboBox::BeginNewItem(int index, const CRect& rect) {
  if (!m_bAllowNew || index == -1 || !m_pEdit) return;
  setCurrentIndex(index);
  CRect r = rect;
  r.left += 2;
  r.top += 3;
  r.right -= 20;
  r.bottom += 5;
  const CheckComboItem* item = ItemAt(index);
  m_pEdit->setText(QString::fromStdString(item ? item->sText : std::string()));
  // The list closes first, so the edit keeps the focus it takes.
  hidePopup();
  m_pEdit->Show(QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())));
}

void CCheckComboBox::EndNewItem(bool cancel) {
  if (!m_pEdit) return;
  m_pEdit->Hide();
  const std::string text = m_pEdit->text().toStdString();
  // Cancel, empty text or an untouched "New..." adds nothing; without m_pItems a record would have
  // no owner.
  if (cancel || text.empty() || text == "New..." || !m_pItems) return;
  const int index = AddString(text);
  auto item = std::make_unique<CheckComboItem>();
  item->sText = text;
  item->iCheck = 2;
  item->bAddedByUser = true;
  // The address is read before the move below, which empties item. Until this line the new row has
  // no record, so nothing that calls ItemAt on it, such as BuildText, may run in between.
  setItemData(index, QVariant::fromValue(quintptr(item.get())));
  m_pItems->push_back(std::move(item));
  setCurrentIndex(index);
  m_bTextValid = false;
  BuildText();
  NotifyChange();
  update();
}

// With CBS_SORT the text goes before the first row that sorts after it, ignoring case; equal texts
// keep their order of arrival. Adding "pear" to "apple" and "Pear" gives index 2.
int CCheckComboBox::AddString(const std::string& text) {
  const QString s = QString::fromStdString(text);
  int at = count();
  if (m_dwStyle & CBS_SORT) {
    at = 0;
    while (at < count() && itemText(at).compare(s, Qt::CaseInsensitive) <= 0) ++at;
  }
  insertItem(at, s);
  return at;
}

intptr_t CCheckComboBox::OnInPlaceControlNotify(const InPlaceControlNotify& notify) {
  if (notify.iReason == IPC_REASON_KEY) {
    // Key code 27 is Escape and discards the entry; any other key reported here commits it.
    EndNewItem(notify.iDetail == 27);
    return 1;
  }
  if (notify.iReason == IPC_REASON_FOCUS) {
    // Focus arriving at the edit itself is no reason to finish; focus going elsewhere commits the
    // text.
    if (notify.iDetail == reinterpret_cast<intptr_t>(m_pEdit)) return 0;
    EndNewItem(false);
    return 1;
  }
  return 1;
}
