#pragma once
// The static row: a fixed text in the value column, optionally after an icon and a bitmap.
// It has no editor; nothing the user does changes it, and selecting or activating it never
// reaches its mediator. The form designer's sub-headings are static rows.

#include <memory>
#include <string>

#include "proptree/OptionTreeItem.h"

struct CIcon;
class CBitmap;

class COptionTreeItemStatic : public COptionTreeItem {
 public:
  COptionTreeItemStatic();
  ~COptionTreeItemStatic() override;

  // False (options unchanged) when the row is not in a tree.
  bool CreateStaticItem(uint32_t options);
  void SetStaticValue(const std::string& text) { m_strStaticText = text; }

  // The icon is shared, never freed here; the bitmap is owned, and one set before is freed.
  virtual void SetValueIcon(std::shared_ptr<CIcon> icon);
  virtual void SetValueBitmap(CBitmap* bitmap);
  CBitmap* GetValueBitmap() const { return m_pBitmap.get(); }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override {}
  void OnMove() override {}
  void OnRefresh() override {}
  void OnCommit() override {}
  void DestroyEditor() override {}
  void OnDeselect() override {}
  void OnSelect() override {}
  void ShowEditor(bool) override {}
  std::string GetValueText() const override { return m_strStaticText; }

 private:
  std::string m_strStaticText;
  std::shared_ptr<CIcon> m_pIcon;
  std::unique_ptr<CBitmap> m_pBitmap;
};
