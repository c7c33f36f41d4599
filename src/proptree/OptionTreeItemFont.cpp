/*
 * Keeps a font record, the font object made from it and a colour, and draws them as a sample text
 * in the value column. Activation copies this state into a dialog; only an OK answer writes it
 * back, resizes the row and commits. The row height found at creation is the floor for later
 * resizing, so CreateFontItem belongs before the first activation.
 */
#include "proptree/OptionTreeItemFont.h"

#include <cstdlib>

#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeFontSel.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {
COptionTreeItemFont::DialogRunner& Runner() {
  static COptionTreeItemFont::DialogRunner runner;
  return runner;
}
}  // namespace

COptionTreeItemFont::COptionTreeItemFont() {
  SetItemKind(10);
  m_dwOptions = 0;
}

COptionTreeItemFont::~COptionTreeItemFont() = default;

void COptionTreeItemFont::SetDialogRunner(DialogRunner runner) { Runner() = std::move(runner); }

bool COptionTreeItemFont::CreateFontItem(const LOGFONT* font, COLORREF color, uint32_t options) {
  if (!GetTree()) return false;
  m_dwOptions = options;
  SetFont(font);
  m_crColor = color;
  m_nBaseHeight = GetItemHeight();
  return true;
}

void COptionTreeItemFont::SetFont(const LOGFONT* font) {
  m_lf = font ? *font : LOGFONT{};
  m_fnt.CreateFontIndirect(m_lf);
}

int COptionTreeItemFont::GetLogFont(LOGFONT& lf) const {
  lf = m_lf;
  return int(sizeof(LOGFONT));
}

void COptionTreeItemFont::DrawValue(CDC* dc, const CRect& value) {
  COptionTree* tree = GetTree();
  if (!tree) return;
  dc->SaveDC();
  dc->SelectObject(m_fnt);
  dc->SetTextColor(IsReadOnly() || !tree->IsTreeEnabled() ? HostSysColor(COLOR_GRAYTEXT) : m_crColor);
  dc->SetBkMode(TRANSPARENT);
  dc->SetBkColor(GetBackgroundColor());
  // The default is stored as well as drawn, so after a first paint GetSampleText and the dialog
  // get it too.
  if (m_strSample.empty()) m_strSample = kDefaultSample;
  CRect r = value;
  r.left += 1;
  // Fitted first: the sample then stands at the top of the value rectangle.
  dc->DrawText(m_strSample, &r, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->DrawText(m_strSample, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->RestoreDC(-1);
}

void COptionTreeItemFont::OnActivate() {
  COptionTreeItem::OnActivate();
  COptionTree* tree = GetTree();
  {
    COptionTreeFontSel dialog(m_dwOptions, m_lf, m_lf, m_pDialogParent ? m_pDialogParent : tree);
    dialog.SetSampleText(m_strSample);
    dialog.SetDefaultColor(m_crDefault);
    dialog.SetColor(m_crColor);
    dialog.SetApplyParam(intptr_t(GetCtrlID()));
    const int result = Runner() ? Runner()(dialog) : dialog.exec();
    if (result == IDC_FONTSEL_OK) {
      LOGFONT lf{};
      dialog.GetLogFont(lf);
      SetFont(&lf);
      m_crColor = dialog.GetColor();
      const int pad = tree ? tree->GetPadding() : 2;
      // The sign of lfHeight only tells cell height from character height, so abs gives the size.
      // With height -24, padding 2 and base height 20, 24 + 4 = 28 exceeds 20: the row becomes 28
      // high with its label on top.
      const int h = std::abs(m_lf.lfHeight);
      if (h + 2 * pad > m_nBaseHeight) {
        SetItemHeight(h + 2 * pad);
        SetLabelOnTop(true);
      } else {
        SetItemHeight(m_nBaseHeight);
        SetLabelOnTop(false);
      }
      CommitChanges(true);
    }
  }
  // Runs after a cancelled dialog too. The tree is asked for again, not taken from the pointer
  // read before the dialog and the commit.
  if (GetTree()) GetTree()->RefreshLayout();
}
