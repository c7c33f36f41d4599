#pragma once
// The card swipe edit: a card number typed by hand (digits, at most 19), or a magnetic
// card reader that types like a keyboard: track 1 ("%B..."), track 2 (";..."), then Enter.
//
// The swipe starts at the press that types "%" (or ";" into an empty edit: a reader that
// sends track 2 alone) with a beep of 500 Hz for 100 ms; while it lasts every
// character is taken, a focus loss only takes the focus back and a mouse move beeps
// (400 Hz). Enter ends it: the text is split into the card fields, the edit shows the card
// number only, and the Enter press becomes a Tab press sent to the edit, so the focus moves
// on as after a typed Tab. All of this happens in the key pre-translation (the edit is a
// CFormKeyTarget), before the edit sees the press.
//
// Card data is a secret: it is never logged or shown in a tip, the fields are wiped when
// replaced and when the edit goes, and ClearCardData (the facade's clear) wipes them with
// the text. GUI thread only.
#include "formctl/FormChild.h"
#include "formctl/SwipeData.h"
#include "formctl/XMLFormEdit.h"

class CXMLFormSwipeEdit : public CXMLFormEdit, public CFormKeyTarget {
 public:
  static constexpr int32_t kMaxTypedLength = 19;

  explicit CXMLFormSwipeEdit(QWidget* parent = nullptr);
  ~CXMLFormSwipeEdit() override;

  // Stores the rule only: the typed limit stays 19.
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }

  // The record "CARDNUMBER:...;DATE:...;TRACK1:...;TRACK2:...;": the fields, and the card
  // number as the text.
  void SetSwipeData(const std::string& record);
  void GetExpiryDate(std::string& out) const { out = m_fields.m_strExpiry; }
  void GetCardNumber(std::string& out) const { out = m_fields.m_strNumber; }
  void GetTrack1(std::string& out) const { out = m_fields.m_strTrack1; }
  void GetTrack2(std::string& out) const { out = m_fields.m_strTrack2; }
  // Empties the text and wipes the four fields.
  void ClearCardData();

  // Typed and pasted input stops at this many characters (the factory's 255; 0: none).
  void LimitText(int32_t limit) { m_iLimit = limit; }
  bool IsSwiping() const { return m_bSwiping; }

  bool PreTranslateKey(QWidget* focus, QKeyEvent* event) override;

 protected:
  bool FilterChar(uint32_t code) override;
  void OnKillFocusText() override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  CSwipeFields m_fields;
  bool m_bSwiping = false;
  int32_t m_iLimit = 0;
};
