#pragma once
// The form document reader: hands the text to CXMLStream and, as its only observer,
// builds the form model element by element (pages, control descriptions, tab order, data
// types, validation rules, actions), collects each page's scripts and compiles the last
// page's script when SHEET ends.
//
// It makes no Qt object and runs on the thread that loads the form. Page engines come
// from the factory given at construction (the default makes a console-less VMFacade with
// no debugger hook); a page takes its engine at its first action. Ids count on across
// pages and documents of one reader; names are lower-cased in ASCII.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "forms/model/XmlFormModel.h"
#include "forms/model/XmlStream.h"

using FormEngineFactory = std::function<std::shared_ptr<IFormScriptEngine>()>;
// The default engine: a console-less VMFacade with no debugger hook.
std::shared_ptr<IFormScriptEngine> MakeFacadeFormEngine();

class CXMLFormParser : public CXMLParserObserver {
 public:
  explicit CXMLFormParser(FormEngineFactory engines = FormEngineFactory());
  ~CXMLFormParser() override;

  // Reads a document (all but its last character, as documents end with a line break).
  XmlFormModel* Parse(const std::string& text);
  void Clear();
  const XmlFormModel& GetModel() const { return m_mapPages; }
  // The pages by index (document order of their PAGE elements).
  const std::map<int32_t, XmlFormPage*>& GetPagesByIndex() const { return m_mapPagesByIndex; }

  // The value of the first occurrence of name anywhere in the attribute text, between the
  // next two quotes of either kind; "" when none.
  static std::string GetAttribute(const std::string& attributes, const std::string& name);
  // "&dqt;", "&sqt;", "&gt;" and "&lt;" decoded; nothing else.
  static std::string DecodeEntities(const std::string& text);

  void OnStartElement(const std::string& name, const std::string& attributes) override;
  void OnLeafElement(const std::string& name, const std::string& content, const std::string& attributes) override;
  void OnOpenElement(const std::string& name, const std::string& e1, const std::string& e2) override;
  void OnEndElement(const std::string& name, const std::string& e1, const std::string& e2) override;

 private:
  XmlFormPage* CurrentPage() const;
  XmlFormControlDesc* CurrentControl() const;
  int32_t Resolve(XmlFormPage& page, const std::string& name);
  void OnPage(const std::string& a);
  void OnControl(XmlFormPage& page);
  void OnCtrlType(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a);
  void OnCtrlName(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a);
  void OnLocation(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a);
  void OnSubForm(XmlFormPage& page, const std::string& a);
  void OnTabDefn(XmlFormPage& page, const std::string& a);
  void OnDataType(XmlFormPage& page, const std::string& a);
  void OnValidate(XmlFormPage& page, const std::string& a);
  void OnAction(XmlFormPage& page, int32_t control, int32_t event, const std::string& function, const std::string& script);
  // Font and colours of CTRL_TYPE and SUB_FORM; true when the document gave the colours.
  bool ReadFontAndColours(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a);
  static void ApplyAnchors(XmlFormControlDesc& d, const std::string& text);

  XmlFormModel m_mapPages;
  std::map<int32_t, XmlFormPage*> m_mapPagesByIndex;
  std::map<std::string, int32_t> m_mapElementIds;
  int32_t m_iLastId = 15000;
  int32_t m_iPageCount = 0;
  std::string m_strCurrentPage;
  bool m_bInSubForm = false;
  FormEngineFactory m_engines;
};
