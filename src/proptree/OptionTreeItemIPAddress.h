#pragma once
// The IP address row: four octets edited in the form controls' address field, laid out
// by the row itself (fields a quarter of the value less the gaps, bold points between them).
// Each octet carries a filter of the row's: its focus leaving the fields, Return and
// Escape end the edit; Delete moves on to the next octet; typing counts as a change.
#include <QObject>

#include <array>
#include <memory>
#include <string>

#include "proptree/OptionTreeItem.h"

class COptionTreeItemIPAddress;
class CXMLFormIPAddressControl;
class CIPAddressLayoutHook;

// The filter on one octet of the row's address field.
class COptionTreeIPAddressEdit : public QObject {
 public:
  COptionTreeIPAddressEdit(COptionTreeItemIPAddress* owner, QWidget* field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  COptionTreeItemIPAddress* m_pOwner;
  QWidget* m_pField;
};

class COptionTreeItemIPAddress : public COptionTreeItem {
 public:
  COptionTreeItemIPAddress();
  ~COptionTreeItemIPAddress() override;

  bool CreateIPAddressItem(uint32_t styles);
  CXMLFormIPAddressControl* GetControl() const;
  bool HasFocus() const { return m_bFocus; }

  std::string GetValueText() const override;
  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void OnCommit() override;
  void OnDeselect() override;
  void ShowEditor(bool show) override;

  // The address field's layout and painting (the field calls them through its hook).
  void LayoutFields(int32_t width, int32_t height, CRect octets[4], CRect points[3]);
  void PaintControl(CDC& dc, const CRect& client, const CRect points[3]);

  // The field messages: a focus leaving a field (next: the widget taking it, null for none;
  // byKey for Return and Escape), the move to the next field, a typed change.
  bool OnFieldKillFocus(QWidget* next, bool byKey);
  bool OnFieldNext(QWidget* field);
  void OnFieldChanged() { CountChange(1); }
  void OnFieldFocusIn() { m_bFocus = true; }
  int FieldIndex(const QWidget* field) const;

 private:
  void Place();

  bool m_bFocus = false;
  std::array<COptionTreeIPAddressEdit*, 4> m_fields{};
  std::unique_ptr<CIPAddressLayoutHook> m_pHook;
};
