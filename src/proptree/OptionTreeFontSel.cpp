/*
 * Lets the user pick a font, with the face list driving the rest: a face refills the style and
 * size lists from the font catalog, and the controls are read back into one LOGFONT for the
 * sample, OK and Apply. Construction builds the widgets, applies the option bits, fills the lists
 * and then selects the starting font, each step using what the one before made. m_lfCurrent is the
 * font handed to callers and does not follow each click, while m_strSize and m_nWantedStyle carry
 * the user's wishes across refills. Setting a list selection in code raises no signal, so such
 * code refreshes the dependent controls itself.
 */
#include "proptree/OptionTreeFontSel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include <cstring>

#include "gdi/SysColor.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::FontCatalog;
using hx::ui::ScreenLogPixelsY;

std::string FontSelString(int id) {
  switch (id) {
    case 65049: return "Regular";
    case 65050: return "Bold";
    case 65051: return "Italic";
    case 65052: return "Bold Italic";
    case 65053: return "AaBbYyZz";
    default: return {};
  }
}

namespace {

// Point sizes offered for faces whose type is not purely raster. FillStylesAndSizes adds them with
// height 0, which makes AddSize work out the height from the screen resolution.
constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

}  // namespace

// Measures the full family name where there is one, since the face field may hold only part of it.
// strnlen stops at kFaceNameSize, so a field with no terminator gives exactly that length and is
// refused; the strict comparison keeps one byte for the terminator.
bool FitsFaceField(const hx::ui::FontFamilyEntry& family) {
  const size_t length = family.sFamily.empty() ? strnlen(family.lf.lfFaceName, kFaceNameSize) : family.sFamily.size();
  return length < size_t(kFaceNameSize);
}

namespace {

// The length is bounded by the field, so a face name that fills it without a terminator is not
// read past its end.
std::string FaceOf(const LOGFONT& lf) { return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, kFaceNameSize)); }

}  // namespace

COptionTreeFontSel::COptionTreeFontSel(uint32_t options, const LOGFONT& current, const LOGFONT& fallback,
                                       QWidget* parent)
    : QDialog(parent), m_lfCurrent(current), m_lfDefault(fallback), m_dwOptions(options) {
  Build();
  InitDialog();
}

COptionTreeFontSel::COptionTreeFontSel(uint32_t options, const LOGFONT& font, QWidget* parent)
    : COptionTreeFontSel(options, font, font, parent) {}

COptionTreeFontSel::COptionTreeFontSel(uint32_t options, const CHARFORMAT& current, const CHARFORMAT& fallback,
                                       QWidget* parent)
    : COptionTreeFontSel(options, CharFormatToLogFont(current, ScreenLogPixelsY()),
                         CharFormatToLogFont(fallback, ScreenLogPixelsY()), parent) {
  // A LOGFONT carries no colour, so the colours are set here, once the delegated constructor has
  // created the button.
  m_btnColor->SetColor(current.crTextColor);
  m_btnColor->SetDefaultColor(fallback.crTextColor);
}

COptionTreeFontSel::COptionTreeFontSel(uint32_t options, const CHARFORMAT& format, QWidget* parent)
    : COptionTreeFontSel(options, format, format, parent) {}

// Converts dialog units to pixels: four units to an average character width, eight to a character
// height. The division comes last and truncates, so with a 6 by 13 base Dlu(7, 16, 98, 76) gives
// 10, 26, 147 and 123.
QRect COptionTreeFontSel::Dlu(int x, int y, int w, int h) const {
  return QRect(x * m_nBaseX / 4, y * m_nBaseY / 8, w * m_nBaseX / 4, h * m_nBaseY / 8);
}

// Finds push buttons only. The ids of the check boxes, lists and sample give null just as unknown
// ids do, so a caller must test the result.
QPushButton* COptionTreeFontSel::Button(int id) const {
  switch (id) {
    case IDC_FONTSEL_OK: return m_btnOK;
    case IDC_FONTSEL_CANCEL: return m_btnCancel;
    case IDC_FONTSEL_APPLY: return m_btnApply;
    case IDC_FONTSEL_DEFAULT: return m_btnDefault;
    case IDC_FONTSEL_COLOR: return m_btnColor;
    default: return nullptr;
  }
}

void COptionTreeFontSel::Build() {
  setWindowTitle(QStringLiteral("Font"));
  QFont font = QApplication::font();
  font.setPointSize(8);
  setFont(font);
  const QFontMetrics fm(font);
  // The base units have to be measured before the first Dlu call, because every position and the
  // dialog's fixed size derive from them. The lower limit of 1 keeps a font with zero metrics from
  // collapsing the layout.
  m_nBaseX = std::max(1, fm.averageCharWidth());
  m_nBaseY = std::max(1, fm.height());
  setFixedSize(Dlu(0, 0, 263, 196).size());

  auto group = [this](const char* text, QRect r) {
    auto* box = new QGroupBox(QString::fromUtf8(text), this);
    box->setGeometry(r);
    // The check boxes and the colour button are siblings of the group boxes, not children, so the
    // boxes must lie beneath them to leave them visible and clickable.
    box->lower();
  };
  group("Effects", Dlu(7, 97, 98, 43));
  group("Color", Dlu(110, 97, 94, 43));
  group("Sample", Dlu(7, 145, 197, 43));

  m_wndFontList = new COptionTreeFontSelFontCombo(this);
  m_wndFontList->setGeometry(Dlu(7, 16, 98, 76));
  m_wndFontList->SetBaseUnit(m_nBaseX);
  m_wndStyleList = new COptionTreeFontSelCombo(this, false);
  m_wndStyleList->setGeometry(Dlu(110, 16, 62, 76));
  m_wndSizeList = new COptionTreeFontSelSizeCombo(this);
  m_wndSizeList->setGeometry(Dlu(177, 16, 27, 76));
  auto label = [this](const char* text, QRect r, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setGeometry(r);
    l->setBuddy(buddy);
  };
  label("&Font:", Dlu(7, 7, 40, 9), m_wndFontList);
  label("Font st&yle:", Dlu(110, 7, 44, 9), m_wndStyleList);
  label("&Size:", Dlu(172, 7, 30, 9), m_wndSizeList);

  auto button = [this](const char* text, QRect r) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setGeometry(r);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take the Enter key from OK.
    b->setAutoDefault(false);
    return b;
  };
  m_btnOK = button("&OK", Dlu(210, 16, 45, 14));
  m_btnOK->setDefault(true);
  m_btnCancel = button("&Cancel", Dlu(210, 32, 45, 14));
  m_btnApply = button("&Apply", Dlu(210, 48, 45, 14));
  m_btnApply->hide();
  m_btnDefault = button("&Default", Dlu(210, 64, 45, 14));
  m_btnDefault->hide();
  m_btnStrikeOut = new QCheckBox(QStringLiteral("Stri&keout"), this);
  m_btnStrikeOut->setGeometry(Dlu(13, 110, 49, 10));
  m_btnUnderline = new QCheckBox(QStringLiteral("&Underline"), this);
  m_btnUnderline->setGeometry(Dlu(13, 123, 51, 10));
  m_btnColor = new COptionTreeFontSelColorButton(this, IDC_FONTSEL_COLOR);
  m_btnColor->setGeometry(Dlu(115, 115, 82, 12));
  const QRect sample = Dlu(13, 155, 186, 29);
  // QRect::right and bottom name the last pixel inside, while the edges of a CRect lie one past
  // it, hence the added 1.
  m_rcSample = CRect(sample.left(), sample.top(), sample.right() + 1, sample.bottom() + 1);

  connect(m_btnOK, &QPushButton::clicked, this, &COptionTreeFontSel::OnOK);
  connect(m_btnCancel, &QPushButton::clicked, this, &COptionTreeFontSel::OnCancel);
  connect(m_btnDefault, &QPushButton::clicked, this, &COptionTreeFontSel::OnDefault);
  connect(m_btnApply, &QPushButton::clicked, this, &COptionTreeFontSel::OnApply);
  connect(m_btnStrikeOut, &QCheckBox::toggled, this, [this](bool on) {
    m_bStrikeOut = on;
    UpdateSample();
  });
  connect(m_btnUnderline, &QCheckBox::toggled, this, [this](bool on) {
    m_bUnderline = on;
    UpdateSample();
  });
  connect(m_btnColor, &CColorButton::colorMessage, this, [this](quint32 message, quint32, int) {
    if (message == WM_COLORPOPUP_ACCEPT) UpdateSample();
  });
  connect(m_wndFontList, &COptionTreeFontSelCombo::selChange, this, &COptionTreeFontSel::FillStylesAndSizes);
  connect(m_wndFontList, &COptionTreeFontSelCombo::editUpdate, this, [this] {
    const int exact = m_wndFontList->FindStringExact(-1, m_wndFontList->GetWindowText());
    if (exact != -1) {
      // SetCurSel overwrites the edit text with the entry's own spelling, so the typed text is
      // saved and put back: typing "arial" selects "Arial" but still reads "arial". SetWindowText
      // does not raise editUpdate, so this handler does not call itself.
      const std::string typed = m_wndFontList->GetWindowText();
      m_wndFontList->SetCurSel(exact);
      m_wndFontList->SetWindowText(typed);
    }
    m_wndFontList->SetEditSel(-1, 0);
    FillStylesAndSizes();
  });
  connect(m_wndSizeList, &COptionTreeFontSelCombo::selChange, this, [this] {
    m_strSize = m_wndSizeList->GetLBText(m_wndSizeList->GetCurSel());
    UpdateSample();
  });
  connect(m_wndSizeList, &COptionTreeFontSelCombo::editUpdate, this, [this] {
    // The typed text is remembered before the match is tested, so that ShowSizeAndStyle can
    // restore it after the lists are refilled.
    m_strSize = m_wndSizeList->GetWindowText();
    // A typed size that matches no entry changes no sample.
    const int exact = m_wndSizeList->FindStringExact(-1, m_strSize);
    if (exact == -1) return;
    m_wndSizeList->SetCurSel(exact);
    m_wndSizeList->SetEditSel(-1, 0);
    UpdateSample();
  });
  connect(m_wndStyleList, &COptionTreeFontSelCombo::selChange, this,
          [this] { StyleChosen(m_wndStyleList->GetCurSel()); });
  // A style typed in part matches no entry and changes nothing; the full name counts as a choice,
  // whatever its case.
  connect(m_wndStyleList, &COptionTreeFontSelCombo::editChange, this, [this] {
    const int exact = m_wndStyleList->FindStringExact(-1, m_wndStyleList->GetWindowText());
    if (exact != -1) StyleChosen(exact);
  });
}

// Records a pick as both the shown and the wanted style. The wanted one is looked for again
// whenever another face refills the list.
void COptionTreeFontSel::StyleChosen(int index) {
  if (index < 0) return;
  m_nCurrentStyle = m_nWantedStyle = m_wndStyleList->GetItemData(index).toInt();
  UpdateSample();
}

void COptionTreeFontSel::InitDialog() {
  if (m_dwOptions & OT_FONTSEL_DEFAULT) {
    m_btnDefault->show();
    // Default moves up into the place of the hidden Apply button when only Default is asked for,
    // so no gap shows.
    if (!(m_dwOptions & OT_FONTSEL_APPLY)) m_btnDefault->setGeometry(m_btnApply->geometry());
  }
  if (m_dwOptions & OT_FONTSEL_APPLY) m_btnApply->show();
  if (m_dwOptions & OT_FONTSEL_NOEFFECTS) {
    m_btnUnderline->setEnabled(false);
    m_btnStrikeOut->setEnabled(false);
  }
  if (m_dwOptions & OT_FONTSEL_NOCOLOR) m_btnColor->setEnabled(false);
  if (m_dwOptions & OT_FONTSEL_NOFACE) m_wndFontList->setEnabled(false);
  if (m_dwOptions & OT_FONTSEL_NOSTYLE) m_wndStyleList->setEnabled(false);
  FillFontList();
  UpdateSample();
  // Has to come after FillFontList, which fills the list searched here and leaves its first face
  // selected.
  SelectFont(m_lfCurrent);
}

// Rebuilds the face list and selects its first entry. If no family passes the filters, the
// controls that depend on a face are disabled and the style and size lists are not filled.
void COptionTreeFontSel::FillFontList() {
  m_wndFontList->ResetContent();
  for (const hx::ui::FontFamilyEntry& family : FontCatalog().Families()) {
    // A name the 31-byte face field cannot hold would be cut to another font's name.
    if (!FitsFaceField(family)) continue;
    if ((family.uType & hx::ui::TRUETYPE_FONTTYPE) || !(m_dwOptions & OT_FONTSEL_TRUETYPEONLY))
      m_wndFontList->AddFont(family.lf, family.uType);
  }
  m_wndFontList->SetCurSel(0);
  const bool any = m_wndFontList->GetCount() > 0;
  if (!any) {
    m_wndFontList->setEnabled(false);
    m_wndSizeList->setEnabled(false);
    m_wndStyleList->setEnabled(false);
    m_btnUnderline->setEnabled(false);
    m_btnStrikeOut->setEnabled(false);
    return;
  }
  // SetCurSel raises no selChange, so the dependent lists are refilled by a direct call.
  FillStylesAndSizes();
}

// Refills the styles and sizes for the selected face. Clearing the lists also clears their edit
// texts, but m_strSize and m_nWantedStyle survive, and ShowSizeAndStyle uses them at the end to
// restore the user's choice. With no face selected both lists stay empty.
void COptionTreeFontSel::FillStylesAndSizes() {
  m_wndStyleList->ResetContent();
  m_wndSizeList->ResetContent();
  m_nAvailableStyles = 0;
  const int selected = m_wndFontList->GetCurSel();
  if (selected == -1) return;
  const FontSelRecord* record = m_wndFontList->GetFontRecord(selected);
  if (!record) return;
  const std::string face = FaceOf(record->lf);
  const bool trueType = (record->uType & hx::ui::TRUETYPE_FONTTYPE) != 0;
  if (trueType || !(m_dwOptions & OT_FONTSEL_TRUETYPEONLY)) {
    if (!trueType && (record->uType & hx::ui::RASTER_FONTTYPE)) {
      const int dpi = ScreenLogPixelsY();
      for (const hx::ui::FontRasterCell& cell : FontCatalog().RasterCells(face)) {
        // The cell height less its internal leading is the character height. At 96 dpi a cell of
        // 16 with leading 3 gives 13, listed as MulDiv(13, 72, 96) = 10 points, and the entry
        // keeps the exact height 13.
        const int h = cell.tmHeight - cell.tmInternalLeading;
        m_wndSizeList->AddSize(MulDiv(h, 72, dpi), h);
      }
    }
    for (const hx::ui::FontStyleEntry& style : FontCatalog().Styles(face)) {
      const bool bold = style.iWeight >= 700, italic = style.bItalic;
      // Both branches build the same bits: 0x40 for regular, 0x20 for bold, 1 for italic, so a
      // bold italic style gives 0x21 either way. Bold starts at weight 700, so an upright style of
      // weight 600 counts as regular.
      if (trueType) {
        if (!bold && !italic) m_nAvailableStyles |= 0x40;
        if (italic) m_nAvailableStyles |= 1;
        if (bold) m_nAvailableStyles |= 0x20;
      } else {
        m_nAvailableStyles |= bold && italic ? 0x21 : bold ? 0x20 : italic ? 1 : 0x40;
      }
    }
  }
  // Compares the whole type and not just the raster bit: a type that combines raster with another
  // flag gets the standard sizes as well as its own.
  if (record->uType != hx::ui::RASTER_FONTTYPE)
    for (int points : kStandardSizes) m_wndSizeList->AddSize(points, 0);
  auto addStyle = [this](int resource, int code) {
    const int i = m_wndStyleList->AddString(FontSelString(resource));
    m_wndStyleList->SetItemData(i, code);
  };
  // A face with a regular style offers all four styles, even those the catalog does not list for
  // it.
  if (m_nAvailableStyles & 0x40) {
    addStyle(65049, FONTSEL_REGULAR);
    addStyle(65050, FONTSEL_BOLD);
    addStyle(65051, FONTSEL_ITALIC);
    addStyle(65052, FONTSEL_BOLDITALIC);
  } else {
    if (m_nAvailableStyles & 0x20) addStyle(65050, FONTSEL_BOLD);
    if (m_nAvailableStyles & 1) addStyle(65051, FONTSEL_ITALIC);
    // Either bit is enough: a face with only bold styles (0x20) offers Bold and Bold Italic.
    if (m_nAvailableStyles & 0x21) addStyle(65052, FONTSEL_BOLDITALIC);
  }
  ShowSizeAndStyle();
  UpdateSample();
}

// Puts the remembered size and style back into freshly filled lists, without raising their
// signals.
void COptionTreeFontSel::ShowSizeAndStyle() {
  // This is a prefix search, so the first entry that begins with the text wins: with the standard
  // sizes "7" selects 72. Text that matches no entry is shown with nothing selected.
  const int size = m_wndSizeList->FindString(-1, m_strSize);
  if (size != -1) {
    m_wndSizeList->SetCurSel(size);
  } else {
    m_wndSizeList->SetCurSel(-1);
    m_wndSizeList->SetWindowText(m_strSize);
  }
  int style = -1;
  for (int i = 0; i < m_wndStyleList->GetCount(); ++i)
    if (m_wndStyleList->GetItemData(i).toInt() == m_nWantedStyle) {
      style = i;
      break;
    }
  if (style != -1) {
    m_wndStyleList->SetCurSel(style);
    m_nCurrentStyle = m_nWantedStyle;
  } else {
    m_wndStyleList->SetCurSel(0);
    // m_nWantedStyle is left alone, so the wanted style returns when a face that offers it is
    // chosen.
    m_nCurrentStyle = FONTSEL_REGULAR;
  }
}

// Makes the controls show the given font, falling back to the first face if no entry begins with
// its name. ShowSizeAndStyle runs again at the end because FillStylesAndSizes still worked with
// the former size and style.
void COptionTreeFontSel::SelectFont(const LOGFONT& lf) {
  if (!m_wndFontList->SelectFontName(FaceOf(lf))) m_wndFontList->SetCurSel(0);
  FillStylesAndSizes();
  // The sign of lfHeight is dropped: at 96 dpi a height of -13 gives MulDiv(-13, 72, 96) = -10,
  // shown as "10".
  m_strSize = std::to_string(std::abs(MulDiv(lf.lfHeight, 72, ScreenLogPixelsY())));
  m_bUnderline = lf.lfUnderline == 1;
  m_bStrikeOut = lf.lfStrikeOut == 1;
  {
    // setChecked would run the toggled handlers and rebuild the sample halfway through, before the
    // new style is in place.
    const QSignalBlocker a(m_btnUnderline), b(m_btnStrikeOut);
    m_btnUnderline->setChecked(m_bUnderline);
    m_btnStrikeOut->setChecked(m_bStrikeOut);
  }
  if (lf.lfWeight < 700) m_nWantedStyle = lf.lfItalic ? FONTSEL_ITALIC : FONTSEL_REGULAR;
  else m_nWantedStyle = lf.lfItalic ? FONTSEL_BOLDITALIC : FONTSEL_BOLD;
  ShowSizeAndStyle();
  UpdateSample();
}

// Reads the controls into one font record. Index -1 lets the lists choose their own fallback when
// nothing is selected; the result is false, with lf untouched, only when no face record is found.
bool COptionTreeFontSel::MakeFont(LOGFONT& lf) const {
  const FontSelRecord* record = m_wndFontList->GetFontRecord(-1);
  if (!record) return false;
  // The catalog's record supplies the fields that the controls do not set; the lines below replace
  // the rest.
  lf = record->lf;
  m_wndSizeList->GetLogFontHeight(lf, -1);
  // The style codes serve as bit masks here: bold italic is 33, or 0x21, and sets both weight and
  // slant, while regular is 64 and sets neither.
  lf.lfWeight = (m_nCurrentStyle & 0x20) ? 700 : 400;
  lf.lfItalic = (m_nCurrentStyle & 1) ? 1 : 0;
  lf.lfUnderline = m_bUnderline ? 1 : 0;
  lf.lfStrikeOut = m_bStrikeOut ? 1 : 0;
  return true;
}

// Rebuilds the sample font from the controls and repaints only the sample area. Without a font the
// flag is cleared and PaintSample draws nothing.
void COptionTreeFontSel::UpdateSample() {
  LOGFONT lf{};
  m_bSampleFont = MakeFont(lf);
  if (m_bSampleFont) m_fntSample.CreateFontIndirect(lf);
  update(QRect(m_rcSample.left, m_rcSample.top, m_rcSample.Width(), m_rcSample.Height()));
}

bool COptionTreeFontSel::GetCurrentFont(LOGFONT& lf) const { return MakeFont(lf); }

// Combines the stored font, not the one the controls show now, with the button's present colour.
void COptionTreeFontSel::GetCharFormat(CHARFORMAT& cf) const {
  cf = LogFontToCharFormat(m_lfCurrent, m_btnColor->GetColor(), ScreenLogPixelsY());
}

void COptionTreeFontSel::SetCurrentFont(const LOGFONT& lf) {
  m_lfCurrent = lf;
  FillFontList();
  UpdateSample();
}

void COptionTreeFontSel::SetCurrentCharFormat(const CHARFORMAT& cf) {
  SetCurrentFont(CharFormatToLogFont(cf, ScreenLogPixelsY()));
}

void COptionTreeFontSel::SetDefaultCharFormat(const CHARFORMAT& cf) {
  m_lfDefault = CharFormatToLogFont(cf, ScreenLogPixelsY());
}

void COptionTreeFontSel::SetSampleText(const std::string& text) {
  m_strSampleText = text;
  update();
}

// Stores the font of the controls as the current one before closing; with an empty face list
// m_lfCurrent keeps its former value.
void COptionTreeFontSel::OnOK() {
  GetCurrentFont(m_lfCurrent);
  done(IDC_FONTSEL_OK);
}

void COptionTreeFontSel::OnCancel() {
  if (const FontSelRecord* record = m_wndFontList->GetFontRecord(-1)) {
    m_lfCurrent = record->lf;
    m_wndSizeList->GetLogFontHeight(m_lfCurrent, -1);
  }
  done(IDC_FONTSEL_CANCEL);
}

// QDialog sends Escape and the close box here. m_lfCurrent is not touched.
void COptionTreeFontSel::reject() { done(IDCANCEL_RESULT); }

void COptionTreeFontSel::OnDefault() {
  SelectFont(m_lfDefault);
  m_btnColor->SetColor(m_btnColor->GetDefaultColor());
  UpdateSample();
}

// Sends the font of the controls without closing the dialog or changing m_lfCurrent, and sends
// nothing if the dialog has no parent. Starting from m_lfCurrent gives receivers a filled record
// even when the face list is empty.
void COptionTreeFontSel::OnApply() {
  if (!parentWidget()) return;
  LOGFONT lf = m_lfCurrent;
  GetCurrentFont(lf);
  const CHARFORMAT cf = LogFontToCharFormat(lf, m_btnColor->GetColor(), ScreenLogPixelsY());
  // The pointers refer to locals, so a receiver must use or copy the data during the emit.
  if (m_dwOptions & OT_FONTSEL_CHARFORMAT) emit fontApply(m_lApplyParam, nullptr, &cf);
  else emit fontApply(m_lApplyParam, &lf, nullptr);
}

void COptionTreeFontSel::PaintSample(CDC& dc) {
  if (!m_bSampleFont) return;
  const std::string text = m_strSampleText.empty() ? FontSelString(65053) : m_strSampleText;
  dc.SaveDC();
  dc.SelectObject(m_fntSample);
  const COLORREF color = m_btnColor->GetColor();
  dc.SetTextColor(color == kAutomaticColor ? m_btnColor->GetDefaultColor() : color);
  dc.SetBkMode(TRANSPARENT);
  const CSize extent = dc.GetTextExtent(text);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  const CRect& r = m_rcSample;
  const int a = tm.tmAscent - tm.tmInternalLeading;
  // Text narrower than the area is centred; wider text starts at the left edge and is clipped.
  const int x = (extent.cx > 0 && extent.cx < r.Width()) ? r.left + (r.Width() - extent.cx) / 2 : r.left;
  // Centres the ascent without its leading: in an area 40 high with a = 20 the baseline lies 10
  // above the bottom. If a exceeds the height the offset turns negative, and min holds the
  // baseline at the bottom edge.
  const int baseline = std::min(r.bottom, r.bottom - (r.Height() - a) / 2);
  dc.IntersectClipRect(r);
  // TextOut is given the top of the cell, so the ascent is taken off the baseline.
  dc.TextOut(x, baseline - tm.tmAscent, text);
  dc.RestoreDC(-1);
}

void COptionTreeFontSel::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  CQtDC dc(&painter);
  PaintSample(dc);
}
