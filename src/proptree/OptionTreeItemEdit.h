#pragma once
// The edit row: a text or number value edited in a masked one-line edit (a password edit,
// or a multi-line edit whose lines are "\r\n"-separated) over the value column.
#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

#include "proptree/EditMask.h"
#include "proptree/OptionTreeItem.h"

enum : uint32_t { OT_EDIT_MULTILINE = 0x40000, OT_EDIT_NUMERIC = 0x200, OT_EDIT_PASSWORD = 0x400 };
// Extra edit styles the callers pass.
enum : uint32_t { ES_NUMBER = 0x2000, ES_WANTRETURN = 0x1000, ES_AUTOVSCROLL = 0x40 };

class COptionTreeItemEdit : public COptionTreeItem, public CEditMask {
 public:
  COptionTreeItemEdit();
  ~COptionTreeItemEdit() override;

  virtual bool CreateEditItem(uint32_t options, uint32_t extraStyles, const std::string& mask);
  void SetEditText(int32_t value);
  void SetEditText(uint32_t value);
  void SetEditText(float value);
  void SetEditText(long value);
  void SetEditText(double value);
  void SetEditText(const std::string& text);
  void SetEditDouble(double value) { SetEditText(value); }
  bool GetEditText(std::string& text) const;
  bool SetEditProperties(const std::string& text, uint32_t options, uint32_t extraStyles, const std::string& mask);
  bool GetEditValue(float& value) const;
  bool GetEditValue(double& value) const;
  bool GetEditValue(int32_t& value) const;
  bool GetEditValue(uint32_t& value) const;
  bool GetEditValue(long& value) const;
  static bool IsNumericText(const std::string& text);
  bool HasFocus() const { return m_bFocus; }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void OnCommit() override;
  void DestroyEditor() override;
  void OnDeselect() override;
  void ShowEditor(bool show) override;
  void SetOption(uint32_t mask, int set) override;
  std::string GetValueText() const override;

  // From the editor's filter: true when the event is consumed.
  bool EditorEvent(QEvent* event);

 protected:
  // Creates the edit widget (hidden) with its filters; numeric rows get the numeric mask
  // unless digitsOnly, which drops typed non-digits instead.
  bool CreateEditWidget(uint32_t options, uint32_t extraStyles, const std::string& mask, bool digitsOnly);
  virtual void PlaceEditor();
  // The edit lost the focus to a widget inside the tree's window (not a popup, not the
  // tree's own move).
  virtual void OnEditFocusMovedInTree(QWidget* next);
  // The edit lost the focus anywhere (after the above when inside the tree).
  virtual void OnEditFocusLost(QWidget*) { COptionTreeItem::OnCommit(); }
  void SetEditorText(const std::string& text);
  bool IsMultiLine() const { return GetOption(OT_EDIT_MULTILINE); }
  uint32_t GetEditStyle() const { return m_dwEditStyle; }
  const std::string& GetStoredMask() const { return m_strMask; }
  const std::string& GetStoredText() const { return m_strText; }
  void SetFocusFlag(bool b) { m_bFocus = b; }

 private:
  bool m_bFocus = false;
  bool m_bDigitsOnly = false;
  uint32_t m_dwEditStyle = 0;
  std::string m_strMask;
  std::string m_strText;
  std::unique_ptr<IMaskedTextAdapter> m_pAdapter;
  QObject* m_pFilter = nullptr;
};
