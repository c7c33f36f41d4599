#pragma once
// The font selection dialog: face, style, size, underline and strikeout, and colour, with a
// live sample. It works on a font record, or on the rich edit's character format converted
// to and from one. Fonts come only from the shim's font catalog and the resolution from its
// screen seam, so tests run it on a fake. The dialog is built in code from its template's
// table (dialog units of the application's font at 8 points) and is complete as soon as it
// is constructed: tests drive its slots without running it. It ends with 139 ("&OK"), 140
// ("&Cancel") or 2 (Escape, the close box), never with Qt's Accepted or Rejected. GUI
// thread.
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include <cstdint>
#include <string>

#include "gdi/DrawShim.h"
#include "gdi/GdiObjects.h"
#include "proptree/OptionTreeFontSelControls.h"

enum : uint32_t {
  OT_FONTSEL_CHARFORMAT = 0x100,
  OT_FONTSEL_APPLY = 0x200,
  OT_FONTSEL_DEFAULT = 0x400,
  OT_FONTSEL_NOEFFECTS = 0x8000,
  OT_FONTSEL_NOCOLOR = 0x20000,
  OT_FONTSEL_TRUETYPEONLY = 0x40000,
  OT_FONTSEL_NOFACE = 0x80000,
  OT_FONTSEL_NOSTYLE = 0x800000,
};
constexpr uint32_t WM_FONTSEL_APPLY = 0x0400 + 1000;

// Control ids of the dialog and its results.
enum : int {
  IDC_FONTSEL_OK = 139,
  IDC_FONTSEL_CANCEL = 140,
  IDC_FONTSEL_APPLY = 141,
  IDC_FONTSEL_DEFAULT = 142,
  IDC_FONTSEL_COLOR = 143,
  IDC_FONTSEL_STRIKEOUT = 145,
  IDC_FONTSEL_UNDERLINE = 146,
  IDC_FONTSEL_SAMPLE = 152,
  IDC_FONTSEL_FACES = 154,
  IDC_FONTSEL_STYLES = 155,
  IDC_FONTSEL_SIZES = 156,
  IDCANCEL_RESULT = 2,
};

// Style codes of the style entries.
enum : int { FONTSEL_REGULAR = 64, FONTSEL_BOLD = 32, FONTSEL_ITALIC = 1, FONTSEL_BOLDITALIC = 33 };

namespace hx::ui {
struct FontFamilyEntry;
}
// Whether a family's whole name fits the 31 bytes of the face field: a longer one would be
// cut to the name of another font, or of none.
bool FitsFaceField(const hx::ui::FontFamilyEntry& family);

// The dialog's texts by resource number (65049 to 65053); empty for others.
std::string FontSelString(int id);

class COptionTreeFontSel : public QDialog {
  Q_OBJECT
 public:
  COptionTreeFontSel(uint32_t options, const LOGFONT& current, const LOGFONT& fallback, QWidget* parent);
  COptionTreeFontSel(uint32_t options, const LOGFONT& font, QWidget* parent);
  COptionTreeFontSel(uint32_t options, const CHARFORMAT& current, const CHARFORMAT& fallback, QWidget* parent);
  COptionTreeFontSel(uint32_t options, const CHARFORMAT& format, QWidget* parent);

  void GetLogFont(LOGFONT& lf) const { lf = m_lfCurrent; }
  void GetCharFormat(CHARFORMAT& cf) const;
  // The font the controls show now; false (record untouched) with an empty face list.
  bool GetCurrentFont(LOGFONT& lf) const;
  void SetCurrentFont(const LOGFONT& lf);
  void SetCurrentCharFormat(const CHARFORMAT& cf);
  void SetDefaultFont(const LOGFONT& lf) { m_lfDefault = lf; }
  void SetDefaultCharFormat(const CHARFORMAT& cf);
  void SetColor(COLORREF c) { m_btnColor->SetColor(c); }
  COLORREF GetColor() const { return m_btnColor->GetColor(); }
  void SetDefaultColor(COLORREF c) { m_btnColor->SetDefaultColor(c); }
  COLORREF GetDefaultColor() const { return m_btnColor->GetDefaultColor(); }
  void SetSampleText(const std::string& text);
  void SetApplyParam(intptr_t param) { m_lApplyParam = param; }
  uint32_t GetOptions() const { return m_dwOptions; }

  // ---- the steps the Part names, public so tests can drive them
  void FillFontList();
  void FillStylesAndSizes();
  void SelectFont(const LOGFONT& lf);
  void UpdateSample();
  void OnOK();
  void OnCancel();
  void OnDefault();
  void OnApply();
  void reject() override;

  COptionTreeFontSelFontCombo* FaceList() const { return m_wndFontList; }
  COptionTreeFontSelCombo* StyleList() const { return m_wndStyleList; }
  COptionTreeFontSelSizeCombo* SizeList() const { return m_wndSizeList; }
  COptionTreeFontSelColorButton* ColorButton() const { return m_btnColor; }
  QPushButton* Button(int id) const;
  QCheckBox* UnderlineBox() const { return m_btnUnderline; }
  QCheckBox* StrikeOutBox() const { return m_btnStrikeOut; }
  const std::string& GetSizeText() const { return m_strSize; }
  int GetCurrentStyle() const { return m_nCurrentStyle; }
  bool HasSampleFont() const { return m_bSampleFont; }
  const LOGFONT& GetSampleFont() const { return m_fntSample.GetLogFont(); }
  const CRect& GetSampleRect() const { return m_rcSample; }
  // Paints the sample area on a context in dialog coordinates.
  void PaintSample(CDC& dc);

 signals:
  // WM_FONTSEL_APPLY: the apply parameter and the font, or with OT_FONTSEL_CHARFORMAT the
  // character format (the other is null).
  void fontApply(qintptr param, const LOGFONT* font, const CHARFORMAT* format);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Build();
  void InitDialog();
  void ShowSizeAndStyle();
  bool MakeFont(LOGFONT& lf) const;
  void StyleChosen(int index);
  QRect Dlu(int x, int y, int w, int h) const;

  std::string m_strSampleText;
  COptionTreeFontSelCombo* m_wndStyleList = nullptr;
  COptionTreeFontSelSizeCombo* m_wndSizeList = nullptr;
  COptionTreeFontSelFontCombo* m_wndFontList = nullptr;
  QCheckBox* m_btnUnderline = nullptr;
  QCheckBox* m_btnStrikeOut = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QPushButton* m_btnDefault = nullptr;
  QPushButton* m_btnApply = nullptr;
  COptionTreeFontSelColorButton* m_btnColor = nullptr;
  CFont m_fntSample;
  bool m_bSampleFont = false;
  int m_nCurrentStyle = FONTSEL_REGULAR;
  int m_nWantedStyle = FONTSEL_REGULAR;
  int m_nAvailableStyles = 0;
  bool m_bStrikeOut = false;
  bool m_bUnderline = false;
  std::string m_strSize;
  LOGFONT m_lfCurrent{};
  LOGFONT m_lfDefault{};
  uint32_t m_dwOptions;
  intptr_t m_lApplyParam = 0;
  CRect m_rcSample;
  int m_nBaseX = 6;
  int m_nBaseY = 13;
};
