#pragma once
// The typed edits of the forms: money, letters, digits, letters and digits, integers and
// decimal numbers. Each is a CXMLFormEdit (colours, tip below, focus frame, validation,
// Tab to the form) with its own key filter and the meaning of the maximum its rule's
// arguments give ("min,max": the text after the first ","): a length for letters and
// digits, the largest value for integers, the largest amount (a decimal) for money and
// decimals. Money and decimal edits show hundredths without a point while focused
// (12345) and two decimals after (123.45). Text set or pasted is not filtered.
// The filters themselves are the pure functions of TypedEditRules.h. GUI thread only.
#include "formctl/TypedEditRules.h"
#include "formctl/XMLFormEdit.h"

class CXMLFormTypedEdit : public CXMLFormEdit {
 public:
  CXMLFormTypedEdit(TypedEditKind kind, QWidget* parent);

  void SetValidationRule(XmlFormValidationRule* rule) override;
  TypedEditKind GetKind() const { return m_eKind; }
  // The maximum as the filter reads it (-1: none).
  double GetTypedMaximum() const { return m_dMaximum; }

 protected:
  bool FilterChar(uint32_t code) override;
  void OnSetFocusText() override;
  void OnKillFocusText() override;

 private:
  bool FormatsAmounts() const { return m_eKind == TypedEditKind::kMoney || m_eKind == TypedEditKind::kDecimal; }
  TypedEditKind m_eKind;
  double m_dMaximum = -1.0;
};

class CXMLFormMoneyEdit : public CXMLFormTypedEdit {
 public:
  explicit CXMLFormMoneyEdit(QWidget* parent = nullptr) : CXMLFormTypedEdit(TypedEditKind::kMoney, parent) {}
};
class CXMLFormAlphaEdit : public CXMLFormTypedEdit {
 public:
  explicit CXMLFormAlphaEdit(QWidget* parent = nullptr) : CXMLFormTypedEdit(TypedEditKind::kAlpha, parent) {}
};
class CXMLFormNumericEdit : public CXMLFormTypedEdit {
 public:
  explicit CXMLFormNumericEdit(QWidget* parent = nullptr) : CXMLFormTypedEdit(TypedEditKind::kNumeric, parent) {}
};
class CXMLFormAlphaNumericEdit : public CXMLFormTypedEdit {
 public:
  explicit CXMLFormAlphaNumericEdit(QWidget* parent = nullptr)
      : CXMLFormTypedEdit(TypedEditKind::kAlphaNumeric, parent) {}
};
class CXMLFormIntegerEdit : public CXMLFormTypedEdit {
 public:
  explicit CXMLFormIntegerEdit(QWidget* parent = nullptr) : CXMLFormTypedEdit(TypedEditKind::kInteger, parent) {}
};
class CXMLFormFloatEdit : public CXMLFormTypedEdit {
 public:
  explicit CXMLFormFloatEdit(QWidget* parent = nullptr) : CXMLFormTypedEdit(TypedEditKind::kDecimal, parent) {}
};
