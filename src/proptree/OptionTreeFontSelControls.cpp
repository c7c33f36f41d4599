/*
 * Supplies the font dialog's list controls, each an edit line above a list that is always open,
 * and the parser for typed sizes. A user's click copies the row into the edit and raises
 * selChange, and typing raises the edit signals; changes made in code run under m_bSetting and
 * raise no selChange. The face list hangs a font record on each entry, and the size list hangs a
 * font height. Both resolve index -1 in steps, from the selection to the typed text to the first
 * entry, so a half-typed value still gives a font.
 */
#include "proptree/OptionTreeFontSelControls.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cctype>

#include "gdi/DrawShim.h"
#include "gdi/SysColor.h"
#include "proptree/TreeResources.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

// Parses a decimal number into ten-thousandths: "10.5" gives 105000. Blanks are allowed around it
// and a sign before it, and one digit on either side of the point is enough, so ".5" and "5." pass
// while "." does not. Other leftover characters make it fail.
std::optional<int64_t> ParseCurrency(const std::string& text) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  blanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t whole = 0;
  int digits = 0;
  // The cast matters because isdigit is undefined for negative char values, which bytes above 127
  // can be.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    if (whole > int64_t(922337203685477)) return std::nullopt;  // beyond what a currency holds
    whole = whole * 10 + (text[i++] - '0');
    ++digits;
  }
  int64_t fraction = 0;
  int decimals = 0;
  bool roundUp = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      if (decimals < 4) fraction = fraction * 10 + (text[i] - '0');
      else if (decimals == 4) roundUp = text[i] >= '5';
      ++decimals;
      ++digits;
      ++i;
    }
  }
  blanks();
  if (digits == 0 || i != text.size()) return std::nullopt;
  // Pads short fractions to four places: the 5 of "10.5" becomes 5000.
  for (int d = std::min(decimals, 4); d < 4; ++d) fraction *= 10;
  int64_t value = whole * 10000 + fraction + (roundUp ? 1 : 0);
  return negative ? -value : value;
}

// ---------------------------------------------------------------- the simple combo

namespace {

bool BeginsWith(const QString& text, const QString& prefix) { return text.startsWith(prefix, Qt::CaseInsensitive); }

}  // namespace

COptionTreeFontSelCombo::COptionTreeFontSelCombo(QWidget* parent, bool sorted)
    : QWidget(parent), m_pEdit(new QLineEdit(this)), m_pList(new QListWidget(this)), m_bSorted(sorted) {
  // Keeps the keyboard in the edit line when the list is clicked; the focus proxy hands the edit
  // the focus given to the whole control.
  m_pList->setFocusPolicy(Qt::NoFocus);
  m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusProxy(m_pEdit);
  connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row changes made in code, and the -1 that comes with a cleared list, are not choices by the
    // user and must not raise selChange.
    if (m_bSetting || row < 0) return;
    m_bSetting = true;
    m_pEdit->setText(m_pList->item(row)->text());
    m_bSetting = false;
    emit selChange();
  });
  // textEdited fires only for the user's typing and not for setText, so handlers of these signals
  // may set the text without being called again.
  connect(m_pEdit, &QLineEdit::textEdited, this, [this] {
    emit editUpdate();
    emit editChange();
  });
}

// Gives the edit its natural height at the top and the list the rest, one pixel below. The lower
// limit of 0 covers a control too short for both.
void COptionTreeFontSelCombo::resizeEvent(QResizeEvent* event) {
  const int h = m_pEdit->sizeHint().height();
  m_pEdit->setGeometry(0, 0, width(), h);
  m_pList->setGeometry(0, h + 1, width(), std::max(0, height() - h - 1));
  QWidget::resizeEvent(event);
}

int COptionTreeFontSelCombo::AddString(const std::string& text) {
  const QString s = QString::fromStdString(text);
  int at = m_pList->count();
  if (m_bSorted) {
    // Skips entries that compare equal or lower, ignoring case, so a new text goes behind its
    // equals.
    at = 0;
    while (at < m_pList->count() && m_pList->item(at)->text().compare(s, Qt::CaseInsensitive) <= 0) ++at;
  }
  return InsertString(at, text);
}

// An index outside the list appends. The returned index is where the entry really went, and
// callers need it to attach item data.
int COptionTreeFontSelCombo::InsertString(int index, const std::string& text) {
  if (index < 0 || index > m_pList->count()) index = m_pList->count();
  m_bSetting = true;
  m_pList->insertItem(index, QString::fromStdString(text));
  m_bSetting = false;
  return index;
}

// Removes the entries with their data, so record pointers obtained from GetFontRecord must not be
// used after this.
void COptionTreeFontSelCombo::ResetContent() {
  m_bSetting = true;
  m_pList->clear();
  m_pEdit->clear();
  m_bSetting = false;
}

// Searches from the entry after start to the end without wrapping, so -1 covers the whole list.
// Case is ignored.
int COptionTreeFontSelCombo::FindString(int start, const std::string& prefix) const {
  const QString p = QString::fromStdString(prefix);
  for (int i = std::max(0, start + 1); i < m_pList->count(); ++i)
    if (BeginsWith(m_pList->item(i)->text(), p)) return i;
  return -1;
}

int COptionTreeFontSelCombo::FindStringExact(int start, const std::string& text) const {
  const QString t = QString::fromStdString(text);
  for (int i = std::max(0, start + 1); i < m_pList->count(); ++i)
    if (m_pList->item(i)->text().compare(t, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

std::string COptionTreeFontSelCombo::GetLBText(int index) const {
  const QListWidgetItem* item = m_pList->item(index);
  return item ? item->text().toStdString() : std::string();
}

int COptionTreeFontSelCombo::GetCurSel() const {
  const QListWidgetItem* item = m_pList->currentItem();
  // A QListWidget can have a current row that is not selected, so both are required before an
  // index counts as the selection.
  return item && item->isSelected() ? m_pList->row(item) : -1;
}

// Selects silently, leaving the caller to refresh whatever depends on the selection. An index out
// of range clears the selection and returns -1, but the edit text stays as it was.
int COptionTreeFontSelCombo::SetCurSel(int index) {
  m_bSetting = true;
  if (index < 0 || index >= m_pList->count()) {
    m_pList->setCurrentRow(-1);
    m_pList->clearSelection();
    index = -1;
  } else {
    m_pList->setCurrentRow(index);
    m_pList->item(index)->setSelected(true);
    m_pEdit->setText(m_pList->item(index)->text());
    m_pList->scrollToItem(m_pList->item(index));
  }
  m_bSetting = false;
  return index;
}

// An index without an entry gives an invalid QVariant, which toInt turns into 0.
QVariant COptionTreeFontSelCombo::GetItemData(int index) const {
  const QListWidgetItem* item = m_pList->item(index);
  return item ? item->data(Qt::UserRole) : QVariant();
}

void COptionTreeFontSelCombo::SetItemData(int index, const QVariant& data) {
  if (QListWidgetItem* item = m_pList->item(index)) item->setData(Qt::UserRole, data);
}

std::string COptionTreeFontSelCombo::GetWindowText() const { return m_pEdit->text().toStdString(); }

void COptionTreeFontSelCombo::SetWindowText(const std::string& text) {
  m_bSetting = true;
  m_pEdit->setText(QString::fromStdString(text));
  m_bSetting = false;
}

void COptionTreeFontSelCombo::SetEditSel(int start, int end) {
  if (start < 0) m_pEdit->deselect();
  else m_pEdit->setSelection(start, end - start);
}

// ---------------------------------------------------------------- the face list

namespace {

// Hands the painting of each row to the combo's DrawItem. The combo is its QObject parent and
// deletes it, since a view does not own its delegate.
class CFaceDelegate : public QStyledItemDelegate {
 public:
  explicit CFaceDelegate(COptionTreeFontSelFontCombo* combo) : QStyledItemDelegate(combo), m_pCombo(combo) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CQtDC dc(painter);
    dc.SelectObject(CFont(hx::ui::QFontToLogFont(option.font, hx::ui::ScreenLogPixelsY())));
    const QRect r = option.rect;
    m_pCombo->DrawItem(dc, index.row(), CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                       option.state & QStyle::State_Selected, option.state & QStyle::State_HasFocus);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Leaves room for the glyph beside the text, and a height of at least 14 for the 12 pixels in
    // which DrawItem centres it.
    return QSize(s.width() + 24, std::max(s.height(), 14));
  }

 private:
  COptionTreeFontSelFontCombo* m_pCombo;
};

}  // namespace

COptionTreeFontSelFontCombo::COptionTreeFontSelFontCombo(QWidget* parent) : COptionTreeFontSelCombo(parent, true) {
  GetList()->setItemDelegate(new CFaceDelegate(this));
  if (const auto dib = LoadTreeBitmap(kGlyphBitmap); dib && !dib->IsEmpty()) {
    m_glyph.iWidth = dib->GetWidth();
    m_glyph.iHeight = dib->GetHeight();
    // The top left pixel names the background colour, and pixels of that colour become
    // transparent. Others are made opaque with red and blue swapped from COLORREF order: red 0x12,
    // green 0x34, blue 0x56 becomes 0xFF123456. If the bitmap does not load, the pixels stay empty
    // and DrawItem draws no glyph.
    const COLORREF key = dib->GetPixelColor(0, 0);
    for (int32_t y = 0; y < m_glyph.iHeight; ++y)
      for (int32_t x = 0; x < m_glyph.iWidth; ++x) {
        const COLORREF c = dib->GetPixelColor(x, y);
        m_glyph.vPixels.push_back(c == key || c == CLR_INVALID
                                      ? 0u
                                      : 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
      }
  }
}

// Adds a face with its record and returns its sorted position. If an entry already begins with
// this name, ignoring case, nothing is added and the result is -1.
int COptionTreeFontSelFontCombo::AddFont(const LOGFONT& lf, uint32_t type) {
  const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, kFaceNameSize));
  if (FindString(-1, face) != -1) return -1;
  auto record = std::make_shared<FontSelRecord>();
  record->uType = type;
  record->lf = lf;
  const int index = AddString(face);
  // The variant must hold exactly shared_ptr<const FontSelRecord>, because GetFontRecord asks for
  // that type and would get null for another.
  SetItemData(index, QVariant::fromValue(std::shared_ptr<const FontSelRecord>(record)));
  return index;
}

// The list entry owns the record, so the pointer lasts only as long as the entry. Null means an
// index out of range, which for -1 happens only when the list is empty.
const FontSelRecord* COptionTreeFontSelFontCombo::GetFontRecord(int index) const {
  if (index == -1) {
    index = GetCurSel();
    if (index == -1) index = FindString(-1, GetWindowText());
    if (index == -1) index = 0;
  }
  if (index < 0 || index >= GetCount()) return nullptr;
  return GetItemData(index).value<std::shared_ptr<const FontSelRecord>>().get();
}

bool COptionTreeFontSelFontCombo::SelectFontName(const std::string& name) {
  const int index = FindString(-1, name);
  if (index == -1) return false;
  SetCurSel(index);
  return true;
}

void COptionTreeFontSelFontCombo::DrawItem(CDC& dc, int index, const CRect& rect, bool selected, bool focused) {
  if (index < 0) return;
  const COLORREF back = HostSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  dc.SaveDC();
  dc.SetBkColor(back);
  dc.SetTextColor(HostSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  const int u = m_nBaseUnit / 4;
  const std::string name = GetLBText(index);
  // ETO_OPAQUE fills the whole row with the background colour, so the glyph and the focus
  // rectangle have to be drawn afterwards. With a base unit of 6, u is 1 and the text starts 22
  // pixels from the left.
  dc.ExtTextOut(rect.left + 2 * u + 20, (rect.top + rect.bottom - tm.tmHeight) / 2, ETO_OPAQUE, &rect, name.c_str(),
                int32_t(name.size()));
  const FontSelRecord* record = GetFontRecord(index);
  if (record && (record->uType & hx::ui::TRUETYPE_FONTTYPE) && !m_glyph.vPixels.empty())
    DrawDibPixels(dc, rect.left + u, rect.top + (rect.Height() - 12) / 2, m_glyph);
  if (focused) DrawFocusRect(dc, rect);
  dc.RestoreDC(-1);
}

// ---------------------------------------------------------------- the size list

int COptionTreeFontSelSizeCombo::AddSize(int points, int height) {
  // Negative heights mean character height in a LOGFONT: at 96 dpi 10 points give MulDiv(-96, 10,
  // 72) = -13.
  if (height == 0) height = MulDiv(-hx::ui::ScreenLogPixelsY(), points, 72);
  int at = GetCount();
  for (int i = 0; i < GetCount(); ++i) {
    const int h = GetItemData(i).toInt();
    if (h == height) return -1;
    // Keeps sizes growing down the list for either sign: -13 goes between -12 and -16, and 13
    // between 12 and 16.
    if ((height <= 0 && h < height) || (height > 0 && h > height)) {
      at = i;
      break;
    }
  }
  // The first loop stops at the insertion point, so the entries behind it still have to be checked
  // for the same height.
  for (int i = at; i < GetCount(); ++i)
    if (GetItemData(i).toInt() == height) return -1;
  const int index = InsertString(at, std::to_string(points));
  SetItemData(index, height);
  return index;
}

// Gives the height for an entry, or for -1 that of the selection, then of the first entry
// beginning with the typed text, then of the typed number. An empty list gives 0.
int COptionTreeFontSelSizeCombo::GetSizeHeight(int index) const {
  if (index == -1) {
    index = GetCurSel();
    if (index == -1) index = FindString(-1, GetWindowText());
    if (index == -1) {
      int64_t value = 0;
      if (GetSizeValue(value)) {
        // Rounds to whole points: "10.5" parses to 105000 and becomes 11, which at 96 dpi gives a
        // height of -15. Zero and extreme values are passed over in favour of the first entry.
        const int64_t points = (value + 5000) / 10000;
        if (points != 0 && points > -100000 && points < 100000)
          return MulDiv(-hx::ui::ScreenLogPixelsY(), int32_t(points), 72);
      }
      index = 0;
    }
  }
  return GetItemData(index).toInt();
}

void COptionTreeFontSelSizeCombo::GetLogFontHeight(LOGFONT& lf, int index) const {
  lf.lfHeight = GetSizeHeight(index);
  // Width 0 lets the font mapper choose the width that suits the height, instead of keeping the
  // one in the record.
  lf.lfWidth = 0;
}

// Reads at most the first 19 bytes of the edit text, and leaves value untouched when they are not
// a number.
bool COptionTreeFontSelSizeCombo::GetSizeValue(int64_t& value) const {
  const auto parsed = ParseCurrency(GetWindowText().substr(0, 19));
  if (!parsed) return false;
  value = *parsed;
  return true;
}
