#pragma once
// The second base of every value-bearing form control: its tip window, the validation rule
// its form declares for it and its data type entry, and the three control messages with
// which the form drives validation and tips:
//   1601 validate now (wParam the control showing the previous failure tip, lParam int*),
//   1615 hide the tip, 1619 show the tip with a text.
// OnFormMessage maps them to the virtual handlers; a class adds its own numbers and passes
// the rest on.
//
// The rule and the entry are borrowed from the form runtime, which outlives the control;
// the tip is owned and deleted with the control. GUI thread only.
#include <QPointer>

#include <functional>
#include <string>

#include "formctl/FormChild.h"
#include "formctl/FormRecords.h"
#include "formctl/XMLFormCtrlToolTip.h"

class CXMLFormControl : public CFormChild {
 public:
  // Every form's tips are light red.
  static constexpr COLORREF kTipColor = RGB(255, 129, 129);

  explicit CXMLFormControl(QWidget* self);
  ~CXMLFormControl() override;

  // Creates the tip on the control's parent; nothing in the base.
  virtual void AttachToolTip() {}
  virtual void SetValidationRule(XmlFormValidationRule* rule) = 0;
  virtual void SetSecondarySetting(const XmlFormDataTypeEntry* entry) = 0;

  // 1601: validates the control's value; answers 1.
  virtual intptr_t OnValidate(QWidget* previous, int* result) = 0;
  // 1615: hides the tip; answers 1.
  virtual intptr_t OnHideTip();
  // 1619: hides the tip, then shows it with the text; answers 0.
  virtual intptr_t OnShowTip(const char* text);

  intptr_t OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  XmlFormValidationRule* GetValidationRule() const { return m_pRule; }
  const XmlFormDataTypeEntry* GetSecondarySetting() const { return m_pSecondary; }
  CXMLFormCtrlToolTip* GetToolTip() const { return m_pToolTip; }

 protected:
  // The tip made once, on the control's parent, with a placement (AttachToolTip's body).
  void CreateToolTip(int placement);
  // The common validation sequence over the control's value; selectAll selects the whole
  // value the way the class does it.
  intptr_t ValidateNow(QWidget* previous, int* result, const std::string& value,
                       const std::function<void()>& selectAll);
  // Tells the form window about a focus change (nothing when the parent is none).
  bool NotifyFocus(bool gained);

  XmlFormValidationRule* m_pRule = nullptr;
  const XmlFormDataTypeEntry* m_pSecondary = nullptr;

 private:
  QPointer<CXMLFormCtrlToolTip> m_pToolTip;
};
