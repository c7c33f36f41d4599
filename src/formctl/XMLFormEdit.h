#pragma once
// The text field of the forms (CXMLFormEdit) and the small edit a super combo box holds
// (CXMLFormChildEdit).
//
// CXMLFormEdit: the form controls' colours, focus frame, tip (below) and validation, and a
// maximum length taken from its rule's arguments ("min,max": the text after the first ",").
// The maximum filters typed characters only: at the maximum every character is dropped,
// Backspace included, while Delete, paste and SetWindowText are not limited. Tab never
// reaches the text: it goes to the form window as character 9. Characters reach OnChar one
// by one, from key presses and from input-method commits alike; the typed edits override
// FilterChar and the focus hooks.
//
// CXMLFormChildEdit: colours only (the focus pair is kept but never painted); its focus and
// text changes go to its parent as EN_ codes (OnChildCommand of the combo box). LimitText
// stops typed and pasted input past the limit, never text that is set.
//
// GUI thread only.
#include <QPointer>

#include "formctl/FormFocusFrame.h"
#include "formctl/FormLineEdit.h"
#include "formctl/XMLFormControl.h"

class CXMLFormEdit : public CFormLineEdit, public CXMLFormControl {
 public:
  explicit CXMLFormEdit(QWidget* parent = nullptr);
  ~CXMLFormEdit() override;

  // The window: style, rectangle (parent client coordinates), parent, id, extended style.
  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle = WS_EX_CLIENTEDGE);

  const char* GetWindowClassName() const override { return "Edit"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override;
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override;
  intptr_t OnValidate(QWidget* previous, int* result) override;

  // The spin button the runtime attaches as the edit's buddy.
  void SetCompanion(QWidget* companion) {
    m_bHasCompanion = companion != nullptr;
    m_pCompanion = companion;
  }
  bool HasCompanion() const { return m_bHasCompanion; }
  int32_t GetMaximum() const { return m_iMaximum; }
  bool IsFocused() const { return m_bFocused; }
  const CFormFocusFrame& GetFocusFrame() const { return m_frame; }

  // The character handler (WM_CHAR): event is the press, or null for an input-method
  // character.
  virtual void OnChar(uint32_t code, QKeyEvent* event);

 protected:
  // Whether a character (not Tab) may reach the text.
  virtual bool FilterChar(uint32_t code);
  // The edit's own insertion of an accepted character.
  void DefaultChar(uint32_t code, QKeyEvent* event);
  // Called in the focus handlers after Qt's own handling, before the tip and the frame
  // (the money and decimal edits format their text here).
  virtual void OnSetFocusText() {}
  virtual void OnKillFocusText() {}

  uint32_t BorderStyle() const override { return GetExStyle(); }
  void OnStyleChanged() override { ApplyMargins(); }
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  bool m_bHasCompanion = false;
  QPointer<QWidget> m_pCompanion;
  bool m_bFocused = false;
  int32_t m_iMaximum = -1;
  CFormFocusFrame m_frame;
};

class CXMLFormChildEdit : public CFormLineEdit, public CFormChild {
 public:
  explicit CXMLFormChildEdit(QWidget* parent = nullptr);
  ~CXMLFormChildEdit() override;

  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle = 0);
  const char* GetWindowClassName() const override { return "Edit"; }

  // Typed and pasted input stops at this many characters (0: no limit).
  void LimitText(int32_t limit) { m_iLimit = limit; }
  int32_t GetLimitText() const { return m_iLimit; }

 protected:
  uint32_t BorderStyle() const override { return GetExStyle(); }
  void OnStyleChanged() override { ApplyMargins(); }
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The ways a user puts text in: only these are limited.
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  class LimitValidator;
  // Runs a user's input with the limit in force.
  template <typename Input>
  void AsUserInput(Input input) {
    const bool was = m_bUserInput;
    m_bUserInput = true;
    input();
    m_bUserInput = was;
  }
  int32_t m_iLimit = 0;
  int32_t m_iLastLength = 0;
  bool m_bUserInput = false;
};
