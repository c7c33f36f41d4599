#pragma once
// The plain combo box of the forms: a QComboBox with the form's colours, the list variant
// of the focus frame, a tip to its right, Tab to the form and validation of the selected
// item's text (a failure selects all of the edit part's text). The runtime builds combo
// descriptions as super combo boxes; this is the simpler control it keeps. Its parts are
// Qt's and known at once. GUI thread only.
#include <QComboBox>

#include <string>

#include "formctl/FormFocusFrame.h"
#include "formctl/XMLFormControl.h"

class CXMLFormComboBox : public QComboBox, public CXMLFormControl {
 public:
  explicit CXMLFormComboBox(QWidget* parent = nullptr);

  // CBS_DROPDOWN makes it editable; CBS_DROPDOWNLIST (and CBS_SIMPLE) not.
  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id);
  const char* GetWindowClassName() const override { return "ComboBox"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  intptr_t OnValidate(QWidget* previous, int* result) override;

  bool SetBackColor(COLORREF color);
  bool SetTextColor(COLORREF color);
  bool GetBackColor(COLORREF* color) const;
  bool GetTextColor(COLORREF* color) const;

 protected:
  bool event(QEvent* event) override;
  // Tab typed in the edit part goes to the form too.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ApplyColors();
  COLORREF m_crText;
  COLORREF m_crBack;
  bool m_bHasBrush = false;
  CFormFocusFrame m_frame;
};
