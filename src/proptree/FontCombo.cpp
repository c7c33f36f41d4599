/*
 * Fills a combo box with one entry per accepted font family and paints both the popup rows and the
 * closed field through the same DrawItem. Each entry carries the raw bytes of its font record as
 * item data, and GetItemFont turns them back into a record for drawing and for GetSelectedFont.
 * The delegate forwards the popup's rows to DrawItem, and paintEvent does so for the closed field.
 */
#include "proptree/FontCombo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <cstring>

#include "gdi/SysColor.h"
#include "proptree/OptionTreeFontSel.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

namespace {

constexpr uint8_t kSymbolCharset = 2;

class CFontComboDelegate : public QStyledItemDelegate {
 public:
  explicit CFontComboDelegate(CFontCombo* combo) : QStyledItemDelegate(combo), m_pCombo(combo) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (m_pCombo->GetMode() != 0) return;
    CQtDC dc(painter);
    const QRect r = option.rect;
    // QRect::right() and bottom() name the last pixel inside, while CRect's edges lie one past it:
    // a row at 0 with width 100 has right() 99 and needs 100.
    m_pCombo->DrawItem(dc, index.row(), CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                       option.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), CFontCombo::kItemHeight);
  }

 private:
  CFontCombo* m_pCombo;
};

}  // namespace

CFontCombo::CFontCombo(QWidget* parent, int mode)
    : QComboBox(parent),
      m_nMode(mode),
      m_crHighlight(HostSysColor(COLOR_HIGHLIGHT)),
      m_crText(HostSysColor(COLOR_WINDOWTEXT)),
      m_crHighlightText(HostSysColor(COLOR_HIGHLIGHTTEXT)),
      m_crBackground(HostSysColor(COLOR_WINDOW)) {
  setItemDelegate(new CFontComboDelegate(this));
  // WM_FONTCOMBO_FILL: posted, so the list fills once the creator has finished.
  if (m_nMode == 0) QMetaObject::invokeMethod(this, [this] { FillFonts(); }, Qt::QueuedConnection);
}

void CFontCombo::FillFonts() {
  clear();
  for (const hx::ui::FontFamilyEntry& family : hx::ui::FontCatalog().Families()) {
    if (!(family.uType & hx::ui::TRUETYPE_FONTTYPE) || family.lf.lfCharSet == kSymbolCharset) continue;
    if (!FitsFaceField(family)) continue;
    const QByteArray record(reinterpret_cast<const char*>(&family.lf), sizeof(LOGFONT));
    // strnlen stops at the field's size, so a name that fills it without a terminator is not read
    // past its end.
    addItem(QString::fromUtf8(family.lf.lfFaceName, int(strnlen(family.lf.lfFaceName, kFaceNameSize))), record);
  }
  m_bFilled = true;
}

LOGFONT CFontCombo::GetItemFont(int index) const {
  LOGFONT lf{};
  const QByteArray record = itemData(index).toByteArray();
  // An index without an entry yields an empty array, so the size test fails and the caller gets
  // the zeroed record.
  if (record.size() == int(sizeof(LOGFONT))) std::memcpy(&lf, record.constData(), sizeof lf);
  return lf;
}

int CFontCombo::GetSelectedFont(LOGFONT& lf) const {
  const int index = currentIndex();
  if (index < 0) return -1;
  lf = GetItemFont(index);
  return index;
}

void CFontCombo::DrawItem(CDC& dc, int index, const CRect& rect, bool selected) {
  if (m_nMode != 0) return;
  dc.SaveDC();
  dc.SetBkMode(TRANSPARENT);
  dc.FillSolidRect(rect, selected ? m_crHighlight : m_crBackground);
  dc.SetTextColor(selected ? m_crHighlightText : m_crText);
  if (index >= 0) {
    LOGFONT lf = GetItemFont(index);
    CFont font;
    // The size is in tenths of a point: 90 is 9 points, 12 pixels at 96 dpi. This font serves only
    // for its height; the entry's own record supplies weight, character set and the rest, and
    // width 0 lets the width follow the height.
    font.CreatePointFont(90, lf.lfFaceName, hx::ui::ScreenLogPixelsY());
    LOGFONT face = lf;
    face.lfHeight = font.GetLogFont().lfHeight;
    face.lfWidth = 0;
    dc.SelectObject(CFont(face));
    CRect r = rect;
    dc.DrawText(itemText(index).toStdString(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  dc.RestoreDC(-1);
}

void CFontCombo::paintEvent(QPaintEvent* event) {
  if (m_nMode != 0) {
    QComboBox::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  CQtDC dc(&painter);
  // With no current entry the index is -1, and DrawItem then fills the background without drawing
  // a name.
  DrawItem(dc, currentIndex(), CRect(field.left(), field.top(), field.right() + 1, field.bottom() + 1), false);
}
