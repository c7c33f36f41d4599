#pragma once
// The form controls a designer places: button, static text, check box, radio button, group
// box and date picker. Each is a form-mode design item with its own fields (colours, the
// actions flag, the radio group) that follow the common head of its design line, and each
// writes its part of the XML form document and of the DHTML page and draws a likeness of
// itself on any CDC.
//
// The XML texts are written for the forms reader: every text inside an attribute goes
// through the attribute escape (a quote or ">" can never end a value or a tag early), and
// names the reader resolves by search (action targets, data types, radio groups) are
// written in ASCII upper case, which its lower-casing undoes.
//
// Texts of the control's own line fields carry the head's escapes, so a "," or ":" typed
// into a group marker survives a save and a load.
//
// Construction builds no Qt object: the property dialog holder asks the GUI for the real
// dialog only when it is first created.
#include <cstdint>
#include <string>
#include <vector>

#include "designer/model/DiagramEntity.h"
#include "gdi/GdiObjects.h"

// Template ids of the two control property dialogs.
enum : uint32_t { kButtonPropertyDlgId = 130, kEditPropertyDlgId = 137 };

// What every control shares: construction in the fixed order and the clone that carries
// the control's own fields (the base copy alone would lose them on duplicate, paste and undo).
class CFormControlItem : public CDiagramEntity {
 public:
  // The design-line head and the default name of the control's kind.
  CFormControlItem(const char* type, const char* title, int32_t kind, CSize minSize, CSize maxSize);

  int32_t GetControlKind() const override { return m_iKind; }
  uint32_t GetDialogTemplate() const { return m_uTemplate; }

  // The control's property dialog (button or edit template), made by the GUI when first
  // created; bound to this item from construction on.
  CControlPropertyHolder m_dlgProperties;

 protected:
  void SetDialogTemplate(uint32_t id) {
    m_uTemplate = id;
    SetPropertyDialog(&m_dlgProperties, id);
  }
  // The CONTROL element's shared values, escaped.
  std::string XmlName() const;
  std::string XmlTitle() const;
  std::string XmlAnchors() const;
  // The name as the reader resolves it: upper-cased, then escaped.
  std::string XmlUpperName() const;
  // One CTRL_ACTION element per event, or "" when actions are off.
  std::string ActionsXml(uint8_t actions, const char* const* events, int count) const;
  // The DHTML element's title: blanks as "&nbsp;".
  std::string DhtmlTitle() const;
  // The plain text input the edit box and the date picker show in the DHTML page.
  std::string DhtmlTextInput() const;
  // The item's font (Arial below zoom 1) at the given zoom.
  CFont ItemFont() const;

 private:
  int32_t m_iKind;
  uint32_t m_uTemplate = kButtonPropertyDlgId;
};

// The function a control's event calls in the page script: the event, "_", the upper-cased
// name with every byte but letters, digits and "_" made "_", at most 255 bytes.
namespace hx {
std::string ControlActionFunction(const std::string& eventName, const std::string& controlName);
}  // namespace hx

// A control with colours and the actions flag in its line: background (9), text (10),
// actions (11).
class CColorControlItem : public CFormControlItem {
 public:
  using CFormControlItem::CFormControlItem;
  void ReadExtraFields(const CDesignLineTokenizer& fields) override;
  std::string FormatExtraFields() const override;

  uint8_t m_bActions = 1;
  COLORREF m_clrBackground = 0;
  COLORREF m_clrText = 0;

 protected:
  void CopyColorFields(const CColorControlItem& from);
};

class CDiagramButton : public CColorControlItem {
 public:
  CDiagramButton();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  std::string WriteActionXml() const override;
  void Draw(CDC& dc, const CRect& rect) override;
};

class CDiagramStatic : public CFormControlItem {
 public:
  CDiagramStatic();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  void AddControlPropertyItems(void*) override {}
  void Draw(CDC& dc, const CRect& rect) override;
};

class CDiagramCheckbox : public CFormControlItem {
 public:
  CDiagramCheckbox();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  std::string WriteDataTypeXml() const override;
  std::string WriteActionXml() const override;
  void AddControlPropertyItems(void*) override {}
  void ReadExtraFields(const CDesignLineTokenizer& fields) override;
  std::string FormatExtraFields() const override;
  void Draw(CDC& dc, const CRect& rect) override;

  uint8_t m_bActions = 1;
};

class CDiagramRadiobutton : public CFormControlItem {
 public:
  CDiagramRadiobutton();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  std::string WriteDataTypeXml() const override;
  std::string WriteActionXml() const override;
  void ReadExtraFields(const CDesignLineTokenizer& fields) override;
  std::string FormatExtraFields() const override;
  void Draw(CDC& dc, const CRect& rect) override;
  // The group the reader sees: a head's own name, else the marker.
  std::string GroupName() const { return m_bGroupHead == 1 ? GetName() : m_strGroupMarker; }

  std::string m_strGroupMarker;
  uint8_t m_bActions = 1;
  uint8_t m_bGroupHead = 0;
};

class CDiagramGroupbox : public CFormControlItem {
 public:
  CDiagramGroupbox();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  void Draw(CDC& dc, const CRect& rect) override;
};

class CDiagramDatePicker : public CColorControlItem {
 public:
  CDiagramDatePicker();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  std::string WriteDataTypeXml() const override;
  std::string WriteActionXml() const override;
  void Draw(CDC& dc, const CRect& rect) override;
};

// A text field with its exported data type and validation rule.
class CDiagramEdit : public CFormControlItem {
 public:
  CDiagramEdit();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  std::string WriteDataTypeXml() const override;
  std::string WriteActionXml() const override;
  std::string WriteValidateXml() const override;
  void ReadExtraFields(const CDesignLineTokenizer& fields) override;
  std::string FormatExtraFields() const override;
  void Draw(CDC& dc, const CRect& rect) override;

  std::vector<std::string> m_lstDataTypes{"as.string", "as.integer", "as.decimal"};
  std::string m_strDataType = "as.string";
  double m_dMinimum = 0;
  // 255, not 0: a rule of 0,0 would pass only the empty text, and the seed alone fails it.
  double m_dMaximum = 255;
  uint8_t m_bActions = 1;
  uint8_t m_bValidated = 1;
  std::string m_strValidationMessage = "Validation Failed";
  COLORREF m_clrBackground = 0;
  COLORREF m_clrText = 0;
};

// What the combo box and the list box share: entries, data type (text or position),
// validation and colours. Entries are written with the head's escapes, so a typed "," or
// ";" stays inside its entry.
class CListControlItem : public CFormControlItem {
 public:
  CListControlItem(const char* type, const char* title, int32_t kind, CSize maxSize);
  std::string WriteDataTypeXml() const override;
  std::string WriteActionXml() const override;
  std::string WriteValidateXml() const override;
  void ReadExtraFields(const CDesignLineTokenizer& fields) override;
  std::string FormatExtraFields() const override;

  std::vector<std::string> m_lstDataTypes{"as.string", "as.index"};
  std::string m_strDataType = "as.string";
  std::vector<std::string> m_lstEntries;
  uint8_t m_bActions = 1;
  uint8_t m_bValidated = 1;
  std::string m_strValidationMessage = "Validation Failed";
  COLORREF m_clrBackground = 0;
  COLORREF m_clrText = 0;

 protected:
  void CopyListFields(const CListControlItem& from);
  // One SEED line per non-empty entry.
  std::string SeedLines() const;
  // The selection-change event of the kind.
  virtual const char* SelChangeEvent() const = 0;
};

class CDiagramCombobox : public CListControlItem {
 public:
  CDiagramCombobox();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  void Draw(CDC& dc, const CRect& rect) override;

 protected:
  const char* SelChangeEvent() const override { return "OnComboBoxSelChange"; }
};

class CDiagramListbox : public CListControlItem {
 public:
  CDiagramListbox();
  static CDiagramEntity* CreateFromLine(const std::string& line);
  CDiagramEntity* Clone() const override;
  std::string WriteControlXml(bool dhtml) const override;
  void Draw(CDC& dc, const CRect& rect) override;

 protected:
  const char* SelChangeEvent() const override { return "OnListBoxSelChange"; }
};

namespace hx {
// A control read from a design line by the first class whose type word it carries, or null.
CDiagramEntity* CreateControlFromLine(const std::string& line);
}  // namespace hx
