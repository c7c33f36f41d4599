#pragma once
// The font row: its value is a sample text drawn in the property's font and colour. It has
// no editor window: activating it runs the font selection dialog, and OK takes the chosen
// font and colour, fits the row to the font and commits with notification. The dialog runs
// through a replaceable runner (exec by default) so tests can answer it. GUI thread; the
// default runner blocks in the modal dialog.
#include <functional>
#include <string>

#include "gdi/GdiObjects.h"
#include "proptree/OptionTreeItem.h"

class COptionTreeFontSel;

class COptionTreeItemFont : public COptionTreeItem {
 public:
  using DialogRunner = std::function<int(COptionTreeFontSel&)>;
  static constexpr const char* kDefaultSample = "AaBbIiJjSsKkWwYyZz";

  COptionTreeItemFont();
  ~COptionTreeItemFont() override;

  // False without a tree.
  bool CreateFontItem(const LOGFONT* font, COLORREF color, uint32_t options);
  // A null font gives the all-zero record.
  void SetFont(const LOGFONT* font);
  int GetLogFont(LOGFONT& lf) const;
  void SetColor(COLORREF c) { m_crColor = c; }
  COLORREF GetColor() const { return m_crColor; }
  COLORREF GetDefaultColor() const { return m_crDefault; }
  void SetSampleText(const std::string& text) { m_strSample = text; }
  const std::string& GetSampleText() const { return m_strSample; }
  void SetDialogParent(QWidget* parent) { m_pDialogParent = parent; }
  int GetBaseHeight() const { return m_nBaseHeight; }
  // Null puts exec back.
  static void SetDialogRunner(DialogRunner runner);

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override {}
  void DestroyEditor() override {}
  void ShowEditor(bool) override {}

 private:
  COLORREF m_crDefault = 0;
  COLORREF m_crColor = 0;
  LOGFONT m_lf{};
  CFont m_fnt;
  std::string m_strSample;
  QWidget* m_pDialogParent = nullptr;
  int m_nBaseHeight = 0;
};
