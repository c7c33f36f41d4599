/*
 * Feeds small form documents to the form parser and checks the page model that comes back, from
 * ids and colours to actions and tab order. Most documents are put together by Doc and Control and
 * then read through OnlyPage, while two tests compare the dump of a stored fixture with its stored
 * text. Scripts go to engines made by a factory: recording ones that keep what they are asked to
 * compile, none where scripts play no part, or the parser's default ones when page functions are
 * really run. The model stays with the parser, so it is read before the parser is cleared or ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppEnvField.h"
#include "engine/VMFacade.h"
#include "engine/host/HostServices.h"
#include "forms/model/XMLFormParser.h"
#include "gdi/SysColor.h"

namespace {

// Engines that record what they compile.
struct Recorder {
  // Accepts any script and notes it in the recorder. It holds a plain pointer to it, so the
  // recorder is declared before the parser and outlives the engines the parser keeps.
  struct Engine : IFormScriptEngine {
    explicit Engine(Recorder* r) : owner(r) {}
    bool CompileText(const std::string& text) override {
      owner->compiled.push_back(text);
      return true;
    }
    Recorder* owner;
  };
  FormEngineFactory Factory() {
    // Counting happens when the parser asks for an engine, so made tells how many pages needed
    // one, apart from what was compiled.
    return [this] {
      ++made;
      return std::make_shared<Engine>(this);
    };
  }
  int made = 0;
  std::vector<std::string> compiled;
};

// The line break after the closing tag is needed: the parser reads nothing from a document that
// ends right at </SHEET>.
std::string Doc(const std::string& pages) { return "<SHEET>\r\n" + pages + "</SHEET>\r\n"; }

// The extra attributes go into CTRL_TYPE after its value. That order matters, as a lookup of
// "value" would otherwise stop at a min.value standing before it.
std::string Control(const std::string& type, const std::string& name, const std::string& more = "") {
  return "<CONTROL>\r\n<CTRL_TYPE value = '" + type + "' " + more + "/>\r\n<CTRL_NAME value = '" + name +
         "' />\r\n</CONTROL>\r\n";
}

// Takes the first page without checking, so the document must have produced at least one.
const XmlFormPage& OnlyPage(const XmlFormModel& model) { return *model.begin()->second; }

// The lookup takes the first place where the name's letters occur, even inside a longer name.
// Asking for "value" in "min.value = '0' value = 'h.scroll'" therefore gives "0". An unclosed
// value, a missing name and an empty name all give an empty text.
TEST(FormParserAttributes, FirstOccurrenceBetweenQuotes) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  } cases[] = {
      {"min.value = '0' value = 'h.scroll'", "value", "0"},
      {"value = 'h.scroll' min.value = '0' max.value = '100'", "value", "h.scroll"},
      {"value = 'h.scroll' min.value = '0' max.value = '100'", "min.value", "0"},
      {"value = 'h.scroll' min.value = '0' max.value = '100'", "max.value", "100"},
      {"value = \"it's\"", "value", "it"},  // either quote closes
      {"value = 'x", "value", ""},
      {"v", "value", ""},                   // a name longer than the text
      {"", "value", ""},
      {"name = 'a'", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CXMLFormParser::GetAttribute(c.text, c.name), c.value) << c.text;
  // Only the angle brackets and the two quote entities are decoded; &amp; and a lone & pass
  // through unchanged.
  EXPECT_EQ(CXMLFormParser::DecodeEntities("a &lt;b&gt; &sqt;c&sqt; &dqt;d&dqt; &amp; &"), "a <b> 'c' \"d\" &amp; &");
}

// Names are matched without regard to case, and a name gets its id where it is first met, by a
// data type as well as by a control. IDOK and idcancel take the fixed ids 1 and 2, and the others
// count up from 15001.
TEST(FormParser, IdsNamesAndLabels) {
  Recorder recorder;
  CXMLFormParser parser(recorder.Factory());
  std::string page = "<PAGE name = 'Main' />\r\n<DATA_TYPES>\r\n<DATA_TYPE control = 'Total' as = 'as.integer' />\r\n</DATA_TYPES>\r\n" +
                     Control("button", "IDOK") + Control("button", "idcancel") + Control("label", "Caption") +
                     Control("label", "Caption") + Control("edit.text", "TOTAL") + Control("button", "Twin") +
                     Control("button", "twin");
  const XmlFormModel& model = *parser.Parse(Doc(page));
  ASSERT_EQ(model.size(), 1u);
  const XmlFormPage& p = OnlyPage(model);
  std::vector<int32_t> ids;
  for (const auto& d : p.m_vecControls) ids.push_back(d->m_iId);
  // total got 15001 from the data type; the labels take fresh ids, the twins share one.
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 15002, 15003, 15001, 15004, 15004}));
  // Both labels are called Caption and have their own ids, but the name leads to the first one
  // only.
  EXPECT_EQ(p.m_mapNameIds.at("caption"), 15002);
  // The twins share id 15004, and the id map keeps the earlier one, while the control list still
  // holds both.
  EXPECT_EQ(p.m_mapControls.at(15004), p.m_vecControls[5].get());
  EXPECT_EQ(p.m_mapControls.at(15001)->m_poDataBinding, nullptr);  // read before the control existed
  EXPECT_EQ(p.m_mapDataTypes.at(15001)->m_iType, 3);
  // No page has an action, so no engine was asked for.
  EXPECT_EQ(recorder.made, 0);
  // A second document continues the ids.
  const XmlFormModel& again = *parser.Parse(Doc("<PAGE name = 'Next' />\r\n" + Control("button", "New")));
  // The counter belongs to the parser and not to the document: the first one ended at 15004.
  EXPECT_EQ(OnlyPage(again).m_vecControls[0]->m_iId, 15005);
}

TEST(FormParser, ColoursFontsAndKinds) {
  // The documents here have no actions, so the factory is never needed and may return nothing.
  CXMLFormParser parser([] { return nullptr; });
  std::string page =
      "<PAGE name = 'P' back.color = '255,0' text.color = '1,2,3' font = 'Tahoma,-11,DEFAULT_CHARSET' window.width = '50' />\r\n" +
      Control("button", "a", "back.color = '300,0,0' text.color = '0,0,255' ") +
      Control("list.box", "b", "text.color = '0,0,255' ") + Control("h.scroll", "c", "back.color = '255,0' ") +
      Control("combobox", "d", "font = 'Arial,9' edit.combo = 'false' gridlines = 'yes' ") +
      Control("report.list", "e", "gridlines = 'false' ") + Control("Button", "f");
  const XmlFormPage& p = OnlyPage(*parser.Parse(Doc(page)));
  EXPECT_EQ(p.m_crBackColor, hx::Host().GetSysColor(COLOR_BTNFACE));  // one comma: no colour
  EXPECT_EQ(p.m_crTextColor, RGB(1, 2, 3));
  EXPECT_STREQ(p.m_oFont.lfFaceName, "Tahoma");
  const auto& c = p.m_vecControls;
  // Each colour part is cut to a byte, so 300 becomes 300 - 256 = 44 rather than being refused.
  EXPECT_EQ(c[0]->m_crBackColor, RGB(44, 0, 0));
  EXPECT_EQ(c[0]->m_crTextColor, RGB(0, 0, 255));
  EXPECT_EQ(c[1]->m_crBackColor, hx::Host().GetSysColor(COLOR_WINDOW));  // a text colour alone gives way
  EXPECT_EQ(c[1]->m_crTextColor, hx::Host().GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(c[2]->m_crBackColor, 0u);                                     // no defaults for scroll bars
  EXPECT_STREQ(c[2]->m_oFont.lfFaceName, "Tahoma");                       // the page font copied
  // A control's own font text replaces the page font it would otherwise get.
  EXPECT_STREQ(c[3]->m_oFont.lfFaceName, "Arial");
  EXPECT_EQ(c[3]->m_bEditableCombo, 0);
  EXPECT_EQ(c[3]->m_bGridLines, 0);  // "yes" changes nothing
  EXPECT_EQ(c[4]->m_bGridLines, 0);
  EXPECT_EQ(c[0]->m_bGridLines, 1);  // empty: on
  EXPECT_EQ(c[5]->m_iKind, 0);       // kind words are case-sensitive
  // A scroll bar starts with this anchor without a CTRL_ANCHOR element.
  EXPECT_EQ(c[2]->m_iVertAnchor, 1);
  // No control here has a location, so the page keeps the width it was given.
  EXPECT_EQ(p.m_iWidth, 50);
}

// Style names are added to the fixed bits 0x56000000, anchor words in one text are combined, and
// the page grows to hold its controls.
TEST(FormParser, StylesAnchorsLocationsAndSeeds) {
  CXMLFormParser parser([] { return nullptr; });
  std::string page =
      "<PAGE name = 'P' window.width = '10' window.height = '10' />\r\n<FRAME_STYLE style = 'WS_CAPTION' exstyle = '' />\r\n"
      "<CONTROL>\r\n<CTRL_TYPE value = 'h.scroll' min.value = '-5' max.value = '99' />\r\n"
      "<CTRL_STYLE style = 'WS_HSCROLL' />\r\n<CTRL_ANCHOR value = 'FIX.EDGE.TOP' />\r\n"
      "<CTRL_LOCATION left = '30' top = '40' right = '300' bottom = '200' />\r\n</CONTROL>\r\n"
      "<CONTROL>\r\n<CTRL_TYPE value = 'list.box' />\r\n<CTRL_ANCHOR value = 'fix.edge.left fix.width.right fix.height.top' />\r\n"
      "<SEED_VALUES>\r\n<SEED value = 'one' item.data = '7' />\r\n<SEED value = '' />\r\n</SEED_VALUES>\r\n</CONTROL>\r\n"
      "<CONTROL>\r\n<CTRL_TYPE value = 'label' />\r\n<CTRL_ANCHOR value = 'fix.all.sides' />\r\n</CONTROL>\r\n";
  const XmlFormPage& p = OnlyPage(*parser.Parse(Doc(page)));
  // 0x56000000 plus 0x00C00000 for WS_CAPTION.
  EXPECT_EQ(p.m_dwStyle, 0x56C00000u);
  EXPECT_EQ(p.m_dwExStyle, 0u);
  const auto& c = p.m_vecControls;
  // The same fixed bits plus 0x00100000 for WS_HSCROLL.
  EXPECT_EQ(c[0]->m_dwStyle, 0x56100000u);
  EXPECT_EQ(c[0]->m_iVertAnchor, 3);  // the scroll bar's 1 plus fix.edge.top
  EXPECT_EQ(c[0]->m_iMinValue, -5);
  EXPECT_EQ(c[0]->m_iMaxValue, 99);
  EXPECT_EQ(c[0]->m_rcLocation, CRect(30, 40, 300, 200));
  // The page asked for 10 by 10 but takes the control's right and bottom edges, 300 and 200.
  EXPECT_EQ(p.m_iWidth, 300);
  EXPECT_EQ(p.m_iHeight, 200);
  // The two later controls have no location and do not pull the left edge back to 0.
  EXPECT_EQ(p.m_iMinLeft, 30);
  EXPECT_EQ(c[1]->m_iHorzAnchor, 19);
  EXPECT_EQ(c[1]->m_iVertAnchor, 9);
  EXPECT_EQ(c[1]->m_vecSeedItems, (std::vector<std::string>{"one", ""}));
  // An empty seed is still an item, but a seed without item.data adds no number. The two lists can
  // therefore differ in length, here 2 and 1, and an index into one need not fit the other.
  EXPECT_EQ(c[1]->m_vecSeedItemData, std::vector<int32_t>{7});
  EXPECT_EQ(c[2]->m_iHorzAnchor, 7);
  EXPECT_EQ(c[2]->m_iVertAnchor, 7);
}

// Locations inside a sub-form are relative to its frame in the document and absolute in the model.
// The frame widens when a child comes too close to its edge or passes it.
TEST(FormParser, SubFormsOffsetAndGrowTheirFrame) {
  CXMLFormParser parser([] { return nullptr; });
  std::string page =
      "<PAGE name = 'P' />\r\n<CONTROLS>\r\n"
      "<SUB_FORM name = 'Frame' left = '100' top = '50' right = '200' bottom = '120' display.name = 'Shown' >\r\n" +
      Control("button", "", "") +
      "<CONTROL>\r\n<CTRL_TYPE value = 'edit.text' />\r\n<CTRL_LOCATION left = '10' top = '20' right = '150' bottom = '30' />\r\n</CONTROL>\r\n"
      "</SUB_FORM>\r\n" +
      Control("button", "after") + "</CONTROLS>\r\n";
  const XmlFormPage& p = OnlyPage(*parser.Parse(Doc(page)));
  ASSERT_EQ(p.m_vecControls.size(), 2u);
  const XmlFormControlDesc& frame = *p.m_vecControls[0];
  EXPECT_EQ(frame.m_iKind, 31);
  // The display name becomes the frame's only seed item, while the name attribute plays no part in
  // it.
  EXPECT_EQ(frame.m_vecSeedItems, std::vector<std::string>{"Shown"});
  ASSERT_EQ(frame.m_vecChildren.size(), 3u);  // the empty first child, then the two controls
  EXPECT_EQ(frame.m_vecChildren[0]->m_iKind, 0);
  // Moved by the frame's corner (100, 50): left 10 + 100, top 20 + 50, right 150 + 100, bottom 30
  // + 50.
  EXPECT_EQ(frame.m_vecChildren[2]->m_rcLocation, CRect(110, 70, 250, 80));
  // The child's right edge 250 plus 10 passes 200, so the frame ends at 260. Its bottom edge 80
  // plus 10 stays within 120, so the height is kept.
  EXPECT_EQ(frame.m_rcLocation, CRect(100, 50, 260, 120));  // widened to the child plus 10
  EXPECT_EQ(p.m_iWidth, 250);                               // the page grows with the child only
  EXPECT_EQ(p.m_vecSubForms.size(), 1u);
  EXPECT_EQ(p.m_vecControls[1]->m_strName, "after");        // the mode ended with the SUB_FORM
  // The frame was given no colour and takes the page's.
  EXPECT_EQ(frame.m_crBackColor, p.m_crBackColor);
}

// Each page gathers its scripts into one text, and only the last page's text is compiled, in a
// single call. The scripts of First are stored but do not reach an engine.
TEST(FormParser, ActionsCompileTheLastPageOnce) {
  Recorder recorder;
  CXMLFormParser parser(recorder.Factory());
  std::string doc = Doc(
      "<PAGE name = 'First' />\r\n<FORM_ACTION when = 'OnFormLoad' for.call = 'Load' script = 'a &lt; b' />\r\n"
      "<PAGE name = 'Second' />\r\n<CONTROLS>\r\n" + Control("button", "Go") + "</CONTROLS>\r\n<ACTIONS>\r\n"
      "<CTRL_ACTION on = 'go' for = 'OnButtonClick' do = 'Click' script = 'one' />\r\n"
      "<CTRL_ACTION on = 'GO' for = 'OnButtonClick' do = 'Other' script = 'two &dqt;' />\r\n"
      "<CTRL_ACTION on = '' for = 'OnButtonClick' do = 'Lost' script = 'lost' />\r\n"
      "<FORM_ACTION when = 'OnNothing' for.call = 'X' script = 'three' />\r\n</ACTIONS>\r\n");
  const XmlFormModel& model = *parser.Parse(doc);
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(recorder.made, 2);  // each page at its first action
  // A blank line goes before each script and the entities are decoded. The action with an empty
  // control name leaves no trace, not even its script.
  EXPECT_EQ(recorder.compiled, std::vector<std::string>{"\r\n\r\none\r\n\r\ntwo \"\r\n\r\nthree"});
  const XmlFormPage& second = *model.at("Second");
  // "go" and "GO" mean the same control and event 2 is its click. The second action does not
  // rename the call, though its script is still added.
  EXPECT_EQ(second.m_mapActions.at(15001).at(2), "Click");  // the first name stays
  EXPECT_EQ(second.m_mapActions.count(-1), 0u);             // an unknown event adds only its script
  // Actions of the page itself are filed under -1, where 6 is the load event.
  EXPECT_EQ(model.at("First")->m_mapActions.at(-1).at(6), "Load");
  EXPECT_EQ(model.at("First")->m_strScript, "\r\n\r\na < b");

  // Without its last line break the document loses its SHEET: nothing is read or compiled.
  Recorder lost;
  CXMLFormParser cut(lost.Factory());
  // Drops just the final "\r\n".
  std::string noBreak = doc.substr(0, doc.size() - 2);
  EXPECT_TRUE(cut.Parse(noBreak)->empty());
  EXPECT_TRUE(lost.compiled.empty());
}

// The first entry for a name wins for pages and rules, whereas tab entries for the same name are
// merged.
TEST(FormParser, RulesTabsAndDuplicatePages) {
  CXMLFormParser parser([] { return nullptr; });
  std::string doc = Doc(
      "<PAGE name = 'Main' />\r\n" + Control("edit.text", "Name") +
      "<VALIDATE control = 'name' using = 'length.checked.string' arguments = '1,255' tool.tip.text = 'Too long' />\r\n"
      "<VALIDATE control = 'later' using = 'as.track.data' arguments = 'x' />\r\n"
      "<VALIDATE control = 'name' using = 'simple.string' />\r\n"
      "<TAB_ORDER>\r\n<TAB_DEFN prev = 'B' ref = 'Name' next = 'C' />\r\n<TAB_DEFN prev = 'b' ref = 'name' next = 'D' />\r\n</TAB_ORDER>\r\n"
      "<PAGE name = 'Main' caption = 'dropped' />\r\n<PAGE_CAPTION value = 'Second caption' />\r\n");
  const XmlFormModel& model = *parser.Parse(doc);
  ASSERT_EQ(model.size(), 1u);  // the second Main is dropped; its elements go to the first
  const XmlFormPage& p = OnlyPage(model);
  EXPECT_EQ(p.m_strCaption, "Second caption");
  // The later simple.string rule for the same control does not replace this one.
  const XmlFormValidationRule& rule = *p.m_mapValidations.at(15001);
  EXPECT_EQ(rule.m_iKind, 1);
  EXPECT_EQ(rule.m_strArguments, "1,255");
  EXPECT_EQ(rule.m_strToolTip, "Too long");
  // The control stood before the rule and was linked to it when the rule was read.
  EXPECT_EQ(p.m_vecControls[0]->m_poValidation, &rule);
  // No control is called "later", yet its rule is kept under a fresh id.
  EXPECT_EQ(p.m_mapValidations.at(15002)->m_iKind, 11);
  EXPECT_EQ(p.m_mapValidations.at(15002)->m_strArguments, "");  // kept only for some kinds
  const XmlFormTabEntry& tab = *p.m_mapTabOrder.at(15001);
  EXPECT_EQ(tab.m_strRef, "name");
  // "B" and "b" are one name with one id, 15003, so it is listed once. The next names differ, and
  // both are kept in document order.
  EXPECT_EQ(tab.m_vecPrev, std::vector<int32_t>{15003});
  EXPECT_EQ(tab.m_vecNext, (std::vector<int32_t>{15004, 15005}));
  EXPECT_NE(hx::DumpFormModel(model).find("validate 15001 kind 1 args '1,255' tip 'Too long'"), std::string::npos);
}

}  // namespace

namespace {

// Opened as binary so that "\r\n" arrives unchanged, since the parser depends on the line breaks.
// A file that cannot be opened gives an empty text.
std::string ReadFile(const std::string& name) {
  std::string path = std::string(HX_SOURCE_DIR) + "/tests/forms/data/" + name;
  FILE* f = fopen(path.c_str(), "rb");
  std::string text;
  if (f == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

// Two pages, a sub-form and actions: the dump holds what the document says, and only the
// last page opened (Extra) is compiled.
TEST(FormParser, FixtureDumpsWhatTheDocumentHolds) {
  Recorder recorder;
  CXMLFormParser parser(recorder.Factory());
  std::string text = ReadFile("orders.form");
  // Stops here when the fixture was not found, before an empty model is compared with the dump.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(hx::DumpFormModel(*parser.Parse(text)), ReadFile("orders.dump"));
  // Both pages have actions and so got an engine, though only one of them was given a script to
  // compile.
  EXPECT_EQ(recorder.made, 2);
  EXPECT_EQ(recorder.compiled, std::vector<std::string>{"\r\n\r\nfunction Load() { return 0; }"});
  parser.Clear();
  EXPECT_TRUE(parser.GetModel().empty());
}

}  // namespace

namespace {

// The default engines are real script engines: the last page's collected script compiles
// and its functions run.
TEST(FormParser, DefaultEnginesCompileAndRunThePageScript) {
  CXMLFormParser parser;
  // Scripts in attributes carry their line breaks as written.
  std::string doc = std::string("<SHEET>\r\n<PAGE name = 'Main' />\r\n<FORM_ACTION when = 'OnFormLoad' for.call = 'Load' script = '") +
        "Load()\r\n{\r\n  return 1 &lt; 2;\r\n}" + "' />\r\n</SHEET>\r\n";
  const XmlFormModel& model = *parser.Parse(doc);
  ASSERT_EQ(model.size(), 1u);
  const XmlFormPage& page = *model.begin()->second;
  ASSERT_TRUE(page.m_poEngine);
  EXPECT_EQ(page.m_mapActions.at(-1).at(6), "Load");
  EXPECT_TRUE(page.m_poEngine->RunEntry("Load"));
  // A function the script does not define is reported by the return value.
  EXPECT_FALSE(page.m_poEngine->RunEntry("Missing"));
  // The engine outlives the model that made it for a call still holding it.
  std::shared_ptr<IFormScriptEngine> held = page.m_poEngine;
  parser.Clear();
  EXPECT_TRUE(held->RunEntry("Load"));
}

// A page function run through the real engine sets a named value; prepared with the
// creating engine's context, the value lands in that engine's table, and the page engine
// starts in that engine's directory.
TEST(FormParser, APageFunctionSetsANamedValueOfTheCreatingEngine) {
  CXMLFormParser parser;
  const std::string doc =
      "<SHEET>\r\n<PAGE name = 'Main' />\r\n<FORM_ACTION when = 'OnFormLoad' for.call = 'Load' script = '"
      "Load()\r\n{\r\n  SetAppEnvField(&dqt;greeting&dqt;, &dqt;hello&dqt;);\r\n"
      "  SetAppEnvField(&dqt;where&dqt;, GetDirectory());\r\n  return 0;\r\n}' />\r\n</SHEET>\r\n";
  const XmlFormModel& model = *parser.Parse(doc);
  ASSERT_EQ(model.size(), 1u);
  IFormScriptEngine& engine = *model.begin()->second->m_poEngine;
  VMFacade creator(false, nullptr);
  AppEnvFieldMap values;
  // Makes the creating engine use this map, so the test can look at the values directly.
  creator.AttachValueMap(&values, false);
  FormScriptCall call;
  call.values = &creator;
  call.directory = "/tmp";
  // Has to come before the call is run: it hands the page engine the creator that SetAppEnvField
  // writes to and the directory GetDirectory returns.
  engine.PrepareCall(call);
  ASSERT_TRUE(engine.RunEntry("Load"));
  ASSERT_EQ(values.count("greeting"), 1u);
  AppEnvField* greeting = creator.GetValue("greeting");
  ASSERT_NE(greeting, nullptr);
  char text[64] = {};
  // No size is passed, so the buffer must be large enough for the longest value read here.
  greeting->ValueToText(text);
  EXPECT_STREQ(text, "hello");
  ASSERT_NE(creator.GetValue("where"), nullptr);
  creator.GetValue("where")->ValueToText(text);
  EXPECT_STREQ(text, "/tmp");
  // Nothing beyond the two named values was set.
  EXPECT_EQ(values.size(), 2u);
  // The map holds plain pointers, so the fields are deleted here, and the map is emptied to leave
  // no dangling ones behind.
  for (auto& [name, value] : values) delete value;
  values.clear();
}

}  // namespace

namespace {

// The reader and the dump keep the C locale's numbers whatever the process's locale is.
TEST(FormParser, SameDumpUnderAGermanLocale) {
  // Copied into a string because a later setlocale call may overwrite the text this pointer refers
  // to.
  std::string saved = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/install-deps.sh";
  Recorder recorder;
  CXMLFormParser parser(recorder.Factory());
  std::string dump = hx::DumpFormModel(*parser.Parse(ReadFile("orders.form")));
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(dump, ReadFile("orders.dump"));
}

}  // namespace
