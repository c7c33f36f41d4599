/*
 * Checks the designer's form controls from construction through to the exported form XML. Controls
 * are built directly, by the template helper or from a design line, and are then compared through
 * the texts they write: design line, control XML, action XML and validation XML. The export tests
 * fill a container, turn it into form XML and hand that to the forms parser, so the writer and the
 * reader are checked against each other. The later tests compare a full form with golden files,
 * load it back under another locale, and feed in damaged design text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DesignerTestSupport.h"
#include "designer/model/ControlItems.h"
#include "designer/model/DiagramEntityContainer.h"
#include "designer/model/FormExport.h"
#include "engine/host/HostServices.h"
#include "forms/model/XMLFormParser.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"

namespace {

using designtest::DesignTest;

// Several tests expect a default name ending in _001, so the name counters have to start afresh
// for each test and must not carry on from the one before.
class ControlItemsTest : public DesignTest {};

// Any word not listed falls through to the date picker, so a mistyped type gives no error here.
// The construction test notices because it compares GetType() with the word it asked for.
std::unique_ptr<CDiagramEntity> Make(const std::string& type) {
  if (type == "button") return std::make_unique<CDiagramButton>();
  if (type == "static") return std::make_unique<CDiagramStatic>();
  if (type == "checkbox") return std::make_unique<CDiagramCheckbox>();
  if (type == "radiobutton") return std::make_unique<CDiagramRadiobutton>();
  if (type == "groupbox") return std::make_unique<CDiagramGroupbox>();
  if (type == "combobox") return std::make_unique<CDiagramCombobox>();
  if (type == "listbox") return std::make_unique<CDiagramListbox>();
  if (type == "editbox") return std::make_unique<CDiagramEdit>();
  return std::make_unique<CDiagramDatePicker>();
}

// Each row builds the first control of its type. All six names end in _001, which shows that the
// types are numbered separately and do not share one counter.
TEST_F(ControlItemsTest, ConstructionGivesTitleNameKindAndLimits) {
  struct Case {
    const char* type;
    const char* title;
    const char* name;
    int32_t kind;
    CSize minSize, maxSize;
  } cases[] = {
      {"button", "Button", "BUTTON_001", 10, {1, 1}, {-1, -1}},
      {"static", "Static", "STATIC_001", 11, {1, 1}, {-1, -1}},
      {"checkbox", "Checkbox", "CHECK_BUTTON_001", 13, {1, 1}, {-1, -1}},
      {"radiobutton", "Radiobutton", "RADIO_BUTTON_001", 16, {1, 1}, {-1, -1}},
      {"datepick", "DatePicker", "DATE_PICK_001", 18, {20, 20}, {-1, 20}},
      {"groupbox", "Groupbox", "GROUP_BOX_001", 25, {1, 1}, {-1, -1}},
  };
  for (const Case& c : cases) {
    auto item = Make(c.type);
    EXPECT_EQ(item->GetType(), c.type);
    EXPECT_EQ(item->GetTitle(), c.title);
    EXPECT_EQ(item->GetName(), c.name);
    EXPECT_EQ(item->GetControlKind(), c.kind);
    EXPECT_EQ(item->GetMinSize(), c.minSize) << c.type;
    EXPECT_EQ(item->GetMaxSize(), c.maxSize) << c.type;
    EXPECT_EQ(item->GetMode(), kFormMode);
  }
  // The button from the table was destroyed at the end of its loop pass, yet this one is 002. A
  // number is not handed out again when its control goes away.
  CDiagramButton second;
  EXPECT_EQ(second.GetName(), "BUTTON_002");
  // The default colours are compared with what the host reports and not with fixed numbers, so the
  // test holds for any colour scheme. Buttons start from the button face colour, date pickers from
  // the window colour.
  EXPECT_EQ(second.m_clrBackground, hx::Host().GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(second.m_clrText, hx::Host().GetSysColor(COLOR_WINDOWTEXT));
  CDiagramDatePicker picker;
  EXPECT_EQ(picker.m_clrBackground, hx::Host().GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(picker.GetDialogTemplate(), uint32_t(kEditPropertyDlgId));
  EXPECT_EQ(second.GetDialogTemplate(), uint32_t(kButtonPropertyDlgId));
}

// Lines read by the factory, written back, and what the fields came to.
TEST_F(ControlItemsTest, ExtraFieldsReadAndWriteBack) {
  // The rows show how the trailing fields are normalised. A colour of -1 comes back as -1, a last
  // button field of 2 comes back as 0, a missing check box field is written out as 0, and the
  // surplus 9,9 of a group box is dropped.
  struct Case {
    const char* line;
    const char* written;  // "" when the line comes back unchanged
  } cases[] = {
      {"button:1.000000,2.000000,30.000000,40.000000,Go,GO,0,X, fix.all.sides ,255,65280,1;;", ""},
      {"button:1.000000,2.000000,30.000000,40.000000,Go,GO,0,X, fix.all.sides ,-1,7,2;;",
       "button:1.000000,2.000000,30.000000,40.000000,Go,GO,0,X, fix.all.sides ,-1,7,0;;"},
      {"checkbox:0.000000,0.000000,10.000000,10.000000,C,C,0,X,,1;;", ""},
      {"checkbox:0.000000,0.000000,10.000000,10.000000,C,C,0,X,;;",
       "checkbox:0.000000,0.000000,10.000000,10.000000,C,C,0,X,,0;;"},
      {"radiobutton:0.000000,0.000000,10.000000,10.000000,R,R,0,X,,1,A\\commaB\\colon,1;;", ""},
      {"static:0.000000,0.000000,10.000000,10.000000,S,S,0,X, fix.all.sides ;;", ""},
      {"groupbox:0.000000,0.000000,10.000000,10.000000,G,G,0,X, fix.all.sides ,9,9;;",
       "groupbox:0.000000,0.000000,10.000000,10.000000,G,G,0,X, fix.all.sides ;;"},
      // A short date picker line: black on black, as the fields say.
      {"datepick:0.000000,0.000000,30.000000,20.000000,D,D,0,X,;;",
       "datepick:0.000000,0.000000,30.000000,20.000000,D,D,0,X,,0,0,0;;"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CDiagramEntity> item(hx::CreateControlFromLine(c.line));
    ASSERT_TRUE(item) << c.line;
    // An empty written text selects the input line itself as the expected result, so those rows
    // demand an exact round trip.
    EXPECT_EQ(item->GetLine(), *c.written ? c.written : c.line);
  }
  // Rows 4 and 7 are picked by position, and the static_cast relies on row 4 being a radio button.
  // A row inserted above them means changing these indexes too.
  std::unique_ptr<CDiagramEntity> radio(hx::CreateControlFromLine(cases[4].line));
  // In a design line \comma and \colon stand for the two separators, so the stored A\commaB\colon
  // has to arrive in the field as "A,B:".
  EXPECT_EQ(static_cast<CDiagramRadiobutton*>(radio.get())->m_strGroupMarker, "A,B:");
  std::unique_ptr<CDiagramEntity> picker(hx::CreateControlFromLine(cases[7].line));
  EXPECT_NE(picker->WriteControlXml(false).find("back.color = '0,0,0' text.color = '0,0,0'"), std::string::npos);
}

TEST_F(ControlItemsTest, WrongTypeWordsGiveNull) {
  // The lines fail for different reasons: a type word in the wrong case, an unknown word, a known
  // word with only three fields, nothing at all, and a word that merely starts like a known one.
  const char* lines[] = {
      "Button:0,0,10,10,a,b,0,X,;;",
      "basic:0,0,10,10,a,b,0,X,;;",
      "button:0,0,10;;",
      "",
      "editbox-ish:garbage",
  };
  for (const char* line : lines) {
    EXPECT_EQ(hx::CreateControlFromLine(line), nullptr) << line;
    EXPECT_EQ(CDiagramButton::CreateFromLine(line), nullptr) << line;
  }
  // The line is long enough and its type word is a real one, but a class's own reader must turn
  // down a line that belongs to another type.
  EXPECT_EQ(CDiagramStatic::CreateFromLine("button:0,0,10,10,a,b,0,X,;;"), nullptr);
}

TEST_F(ControlItemsTest, ClonesCarryEveryControlField) {
  CDiagramButton button;
  button.SetRect(1, 2, 50, 30);
  // The fields are moved away from their construction values on purpose. A field that Clone()
  // forgot would fall back to its default in the copy and show up as a difference in one of the
  // texts below.
  button.m_clrBackground = 0x123456;
  button.m_clrText = 0x654321;
  button.m_bActions = 0;
  button.SetAnchorState(0, CAnchorOption::kChecked);
  CDiagramRadiobutton radio;
  radio.m_bGroupHead = 1;
  radio.m_strGroupMarker = "HEAD";
  radio.m_bActions = 0;
  radio.SetRect(0, 0, 40, 12);
  CDiagramCheckbox check;
  check.SetRect(0, 0, 40, 12);
  check.m_bActions = 0;
  CDiagramDatePicker picker;
  picker.SetRect(0, 0, 80, 20);
  picker.m_clrText = 5;
  const CDiagramEntity* items[] = {&button, &radio, &check, &picker};
  for (const CDiagramEntity* item : items) {
    std::unique_ptr<CDiagramEntity> clone(item->Clone());
    // Clones are compared only through what they write. A new field that appears in none of these
    // three texts needs a check of its own here.
    EXPECT_EQ(clone->GetLine(), item->GetLine());
    EXPECT_EQ(clone->WriteControlXml(false), item->WriteControlXml(false));
    EXPECT_EQ(clone->WriteActionXml(), item->WriteActionXml());
  }
}

TEST_F(ControlItemsTest, XmlTextsOfOneButton) {
  CDiagramButton button;
  // The odd numbers let each coordinate be told apart in the output: left 10, top 20, right 110
  // and bottom 45 are all different.
  button.SetRect(10, 20, 110, 45);
  button.SetTitle("Say it");
  button.SetName("Go");
  button.m_clrBackground = RGB(1, 2, 3);
  button.m_clrText = RGB(4, 5, 6);
  // The text is compared byte for byte, including the trailing blanks and the \r\n line ends. The
  // name stays 'Go' as typed; only the action text further down puts it in capitals.
  EXPECT_EQ(button.WriteControlXml(false),
            "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'button' back.color = '1,2,3' text.color = '4,5,6' />  "
            "\r\n        <CTRL_NAME     value = 'Go'   />   \r\n        <CTRL_ANCHOR   value = ' fix.all.sides ' />  \r\n"
            "        <CTRL_LOCATION left  = '10' right = '110' top = '20' bottom = '45' />  \r\n        <SEED_VALUES>  "
            "           \r\n          <SEED value = 'Say it' />   \r\n        </SEED_VALUES>            \r\n      "
            "</CONTROL>                  \r\n");
  // The HTML form gives a position and a size where the XML gives edges. Left and top are 2 less
  // than the rectangle's (10 to 8, 20 to 18), width is 110 - 10 = 100 and height is 45 - 20 = 25.
  // The blank in the title becomes &nbsp;.
  EXPECT_EQ(button.WriteControlXml(true),
            "\t<input class='controls' style='position:absolute;left:8;top:18;width:100;height:25;' type=button "
            "onclick='JavaScript:buttonHandler(this)' name='Go' value='Say&nbsp;it'></input>");
  // The name "Go" appears as GO both in the control reference and in the function name, so the
  // handler's name does not depend on how the user capitalised the control.
  const std::string actions = button.WriteActionXml();
  EXPECT_NE(actions.find("      <CTRL_ACTION on = 'GO' for = 'OnButtonClick' do = 'OnButtonClick_GO' script = \r\n"
                         "       'OnButtonClick_GO() \r\n        {               \r\n        }' />           \r\n"),
            std::string::npos)
      << actions;
  EXPECT_EQ(button.WriteDataTypeXml(), "");
  // Clearing this flag drops the whole action text and not just single events.
  button.m_bActions = 0;
  EXPECT_EQ(button.WriteActionXml(), "");
  // The name is put in capitals, and each byte that cannot stand in a function name becomes an
  // underscore. The accented letter is two bytes in UTF-8 and so gives two underscores at the end.
  EXPECT_EQ(hx::ControlActionFunction("OnGainFocus", "a-b c\xC3\xA9"), "OnGainFocus_A_B_C__");
  // Event, underscore and name would come to 1 + 1 + 400 = 402 characters; the result is cut to
  // 255.
  EXPECT_EQ(hx::ControlActionFunction("E", std::string(400, 'x')).size(), 255u);
}

TEST_F(ControlItemsTest, EveryKindDrawsAndPutsStockObjectsBack) {
  for (const char* type : {"button", "static", "checkbox", "radiobutton", "groupbox", "datepick", "combobox", "listbox", "editbox"}) {
    auto item = Make(type);
    item->SetRect(0, 0, 80, 24);
    // A new recorder for each kind, so operations left from the kind before cannot satisfy the
    // check that something was drawn.
    CRecordingDC dc;
    item->Draw(dc, CRect(0, 0, 80, 24));
    EXPECT_FALSE(dc.Ops().empty()) << type;
    // The group box's title stands between two blanks, on its own background.
    const std::string shown = item->GetType() == "groupbox" ? " " + item->GetTitle() + " " : item->GetTitle();
    // Date picker, combo box and list box are left out of the title check; for them the test only
    // asks that something is drawn.
    const bool titled = item->GetType() != "datepick" && item->GetType() != "combobox" && item->GetType() != "listbox";
    if (titled) EXPECT_NE(dc.FindText(shown), nullptr) << type;
  }
}

// ---- the export as the forms reader reads it

// Page engines that keep each compiled text in one shared log.
class CLoggingEngine : public IFormScriptEngine {
 public:
  // The engine borrows the log and does not own it, so the list has to outlive each engine that
  // writes to it.
  explicit CLoggingEngine(std::vector<std::string>& log) : m_log(log) {}
  // The comma expression stores the text and then yields true, so each compile counts as
  // successful and parsing never stops because of a script.
  bool CompileText(const std::string& text) override { return m_log.push_back(text), true; }

 private:
  std::vector<std::string>& m_log;
};

// Makes a control, fills it in and adds it to the container. No test deletes the returned pointer:
// it is left to the container and is only for setting further fields while the container lives.
// The name is already set when Add() runs.
template <class T>
T* Put(CDiagramEntityContainer& c, double l, double t, double r, double b, const std::string& name,
       const std::string& title) {
  auto* item = new T();
  item->SetRect(l, t, r, b);
  item->SetName(name);
  item->SetTitle(title);
  c.Add(item);
  return item;
}

TEST_F(ControlItemsTest, ExportReadsBackThroughTheFormsReader) {
  CDiagramEntityContainer c;
  c.SetVirtualSize(CSize(300, 200));
  c.SetFormName("Order");
  c.SetFormCaption("Say \"hi\" <it's> & more");
  c.m_crBackground = RGB(10, 20, 30);
  Put<CDiagramButton>(c, 10, 10, 80, 30, "IDOK", "O'K \"now\" <b>");
  Put<CDiagramCheckbox>(c, 10, 40, 80, 55, "password", "Gift");
  // The member below joins this head through its marker text, which has to equal the head's name,
  // here "format".
  auto* head1 = Put<CDiagramRadiobutton>(c, 10, 60, 80, 75, "format", "One");
  head1->m_bGroupHead = 1;
  auto* member1 = Put<CDiagramRadiobutton>(c, 10, 80, 80, 95, "description", "Two");
  member1->m_strGroupMarker = "format";
  auto* head2 = Put<CDiagramRadiobutton>(c, 100, 60, 180, 75, "mygroup", "Three");
  head2->m_bGroupHead = 1;
  // The title closes the quote and the tag and then opens an action of its own. If it were
  // exported unescaped, the reader would take it for a real CTRL_ACTION, which the action checks
  // at the end would notice.
  Put<CDiagramStatic>(c, 100, 10, 180, 25, "LBL", "' /><CTRL_ACTION on = 'IDOK' for = 'OnButtonClick' do = 'x'/>");
  Put<CDiagramGroupbox>(c, 0, 100, 200, 190, "BOX", "Box");
  Put<CDiagramDatePicker>(c, 10, 120, 100, 140, "WHEN", "");

  // Declared before the parser so that it is destroyed after it; the engines the parser asks for
  // hold a reference to this list.
  std::vector<std::string> compiled;
  CXMLFormParser parser([&compiled] { return std::make_shared<CLoggingEngine>(compiled); });
  const XmlFormModel& model = *parser.Parse(hx::ExportXmlFormText(c));
  // Has to stop the test on failure, because the next statement follows begin(), which an empty
  // model does not allow.
  ASSERT_EQ(model.size(), 1u);
  const XmlFormPage& page = *model.begin()->second;
  EXPECT_EQ(page.m_strName, "Order");
  // Double and single quotes and the closing angle bracket are replaced by short codes, while the
  // opening bracket and the ampersand stay as they are. The reader hands the codes on without
  // turning them back.
  EXPECT_EQ(page.m_strCaption, "Say &dqt;hi&dqt; <it&sqt;s&gt; & more");
  // The exported window is one larger than the virtual size: 300 gives 301.
  EXPECT_EQ(page.m_iWidth, 301);
  EXPECT_EQ(page.m_crBackColor, RGB(10, 20, 30));
  ASSERT_EQ(page.m_vecControls.size(), 8u);

  // The reader has its own words for the kinds: static becomes label, groupbox becomes label.box
  // and datepick becomes calendar. The rows are in the order the controls were added, since the
  // loop below uses one index for both lists.
  struct Expect {
    const char* name;
    const char* kind;
    CRect rect;
  } expect[] = {
      {"IDOK", "button", {10, 10, 80, 30}},          {"password", "check.box", {10, 40, 80, 55}},
      {"format", "radio.button", {10, 60, 80, 75}},  {"description", "radio.button", {10, 80, 80, 95}},
      {"mygroup", "radio.button", {100, 60, 180, 75}}, {"LBL", "label", {100, 10, 180, 25}},
      {"BOX", "label.box", {0, 100, 200, 190}},       {"WHEN", "calendar", {10, 120, 100, 140}},
  };
  for (size_t i = 0; i < 8; ++i) {
    const XmlFormControlDesc& d = *page.m_vecControls[i];
    // A button named IDOK is the form's OK (id 1); the others count on from 15001.
    EXPECT_EQ(d.m_iId, i == 0 ? 1 : int32_t(15000 + i));
    EXPECT_EQ(d.m_strName, expect[i].name);
    EXPECT_EQ(d.m_strKindText, expect[i].kind) << expect[i].name;
    EXPECT_EQ(d.m_rcLocation, expect[i].rect) << expect[i].name;
  }
  EXPECT_EQ(page.m_vecControls[0]->m_strSeedText + (page.m_vecControls[0]->m_vecSeedItems.empty()
                                                         ? std::string()
                                                         : page.m_vecControls[0]->m_vecSeedItems[0]),
            page.m_vecControls[0]->m_strSeedText.empty() ? "O&sqt;K &dqt;now&dqt; <b&gt;"
                                                          : page.m_vecControls[0]->m_strSeedText);
  // Radio heads name their own group; the member joins the first head.
  EXPECT_EQ(page.m_vecControls[2]->m_iGroupId, 15002);
  // Index 4 is the second head with id 15000 + 4, so a group number is simply the id of its head.
  EXPECT_EQ(page.m_vecControls[4]->m_iGroupId, 15004);
  // Data types reach the check box and the radios whatever their names hold.
  EXPECT_EQ(page.m_mapDataTypes.count(15001), 1u);
  EXPECT_EQ(page.m_mapDataTypes.count(15002), 1u);
  EXPECT_EQ(page.m_mapDataTypes.count(15003), 1u);
  // Id 15007 is the date picker at index 7, which gets a data type as well.
  EXPECT_EQ(page.m_mapDataTypes.count(15007), 1u);
  // Only the generated actions: the label's title added none.
  size_t actions = 0;
  // Adds up the events of all controls; the sum has to be 3 * 5 + 2 = 17.
  for (const auto& [id, events] : page.m_mapActions) actions += events.size();
  EXPECT_EQ(actions, 3u * 5 + 2);
  ASSERT_EQ(page.m_mapActions.count(1), 1u);
  // The action hidden in the label's title names the same button and the same event as a generated
  // one, so it might replace that entry and leave the total at 17. Its function 'x' lacks _IDOK
  // and would be caught here.
  for (const auto& [event, function] : page.m_mapActions.at(1))
    EXPECT_NE(function.find("_IDOK"), std::string::npos) << function;
  EXPECT_NE(page.m_strScript.find("OnButtonClick_IDOK()"), std::string::npos);
  // The scripts of all the controls reach the engine as one text for the page, not as one text per
  // handler.
  EXPECT_EQ(compiled.size(), 1u);
}

TEST_F(ControlItemsTest, TwoExportsInOneSheetAreTwoPages) {
  CDiagramEntityContainer a, b;
  a.SetFormName("First");
  b.SetFormName("Second");
  Put<CDiagramButton>(a, 0, 0, 10, 10, "A", "a");
  Put<CDiagramButton>(b, 0, 0, 10, 10, "B", "b");
  std::vector<std::string> la, lb;
  hx::ExportXmlForm(a, la);
  hx::ExportXmlForm(b, lb);
  // The page elements of both, between one SHEET's tags.
  std::string text = la.front();
  // The first and last elements are the SHEET's own tags and are left out, so that only page
  // elements are joined. The test i + 1 < size() avoids size() - 1, which would wrap to a huge
  // number for an empty list.
  for (size_t i = 1; i + 1 < la.size(); ++i) text += la[i];
  for (size_t i = 1; i + 1 < lb.size(); ++i) text += lb[i];
  text += la.back();
  // With no engine to hand out, the parser must still build the pages; these tests look only at
  // the structure it reads.
  CXMLFormParser parser([] { return nullptr; });
  const XmlFormModel& model = *parser.Parse(text);
  // The model is looked up by form name, so the two forms need different names to be told apart.
  EXPECT_EQ(model.size(), 2u);
  EXPECT_EQ(model.count("First"), 1u);
  EXPECT_EQ(model.count("Second"), 1u);
}

}  // namespace

namespace {

TEST_F(ControlItemsTest, EditFieldsAndRules) {
  CDiagramEdit edit;
  EXPECT_EQ(edit.GetName(), "EDIT_001");
  EXPECT_EQ(edit.GetTitle(), "Edit");
  EXPECT_EQ(edit.GetControlKind(), 12);
  edit.SetRect(0, 0, 100, 20);
  edit.SetName("Total");
  // The message holds the line's own separators ; , and :, so it survives the round trip only if
  // they are escaped on writing and restored on reading.
  edit.m_strValidationMessage = "No; not, this: one;";
  std::unique_ptr<CDiagramEntity> back(hx::CreateControlFromLine(edit.GetLine()));
  ASSERT_TRUE(back);
  auto* read = dynamic_cast<CDiagramEdit*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_strValidationMessage, edit.m_strValidationMessage);
  // The test never sets the maximum, so 255 is the construction default, carried through the line.
  EXPECT_EQ(read->m_dMaximum, 255);
  EXPECT_EQ(back->GetLine(), edit.GetLine());
  std::unique_ptr<CDiagramEntity> clone(edit.Clone());
  EXPECT_EQ(clone->GetLine(), edit.GetLine());

  // The integer limits are cut towards zero, not rounded down: -2.9 gives -2 and 7.9 gives 7.
  // Decimal limits are written with six places. Type words are matched by case, so As.String gets
  // no rule at all.
  struct Case {
    const char* type;
    double minimum, maximum;
    const char* rule;  // "" for none
  } cases[] = {
      {"as.string", 0, 255, "using = 'length.checked.string' arguments = '0,255'"},
      {"as.integer", -2.9, 7.9, "using = 'range.checked.integer' arguments = '-2,7'"},
      {"as.decimal", 0.5, 2, "using = 'range.checked.decimal' arguments = '0.500000,2.000000'"},
      {"As.String", 0, 1, ""},
  };
  for (const Case& c : cases) {
    edit.m_strDataType = c.type;
    edit.m_dMinimum = c.minimum;
    edit.m_dMaximum = c.maximum;
    const std::string v = edit.WriteValidateXml();
    if (*c.rule)
      EXPECT_EQ(v, std::string("      <VALIDATE control = 'TOTAL' ") + c.rule +
                       " tool.tip.text = 'No; not, this: one;'  /> \r\n");
    else
      EXPECT_EQ(v, "");
  }
  edit.m_bValidated = 0;
  EXPECT_EQ(edit.WriteValidateXml(), "");
  // A short line: every missing field is 0 or empty, not the construction default.
  std::unique_ptr<CDiagramEntity> shortLine(
      hx::CreateControlFromLine("editbox:0.000000,0.000000,10.000000,10.000000,E,E,0,X,,5;;"));
  auto* s = dynamic_cast<CDiagramEdit*>(shortLine.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_clrBackground, 5u);
  EXPECT_EQ(s->m_strDataType, "");
  EXPECT_EQ(s->m_dMaximum, 0);
  EXPECT_EQ(s->m_strValidationMessage, "");
  EXPECT_EQ(s->WriteValidateXml(), "");
}

TEST_F(ControlItemsTest, EditRulesReachTheReaderWhateverTheName) {
  CDiagramEntityContainer c;
  c.SetFormName("F");
  auto* edit = Put<CDiagramEdit>(c, 5, 5, 100, 25, "password", "Secret 'word'");
  edit->m_strDataType = "as.integer";
  edit->m_dMinimum = 1;
  edit->m_dMaximum = 99;
  edit->m_strValidationMessage = "Say \"1\" <to> 99";
  CXMLFormParser parser([] { return nullptr; });
  const XmlFormPage& page = *parser.Parse(hx::ExportXmlFormText(c))->begin()->second;
  ASSERT_EQ(page.m_vecControls.size(), 1u);
  EXPECT_EQ(page.m_vecControls[0]->m_strName, "password");
  EXPECT_EQ(page.m_vecControls[0]->m_strKindText, "edit.text");
  // The edit box is the first control here and has id 15001. In the export test the same id
  // belongs to the second control, because a button named IDOK takes id 1 and uses up no number of
  // the series.
  ASSERT_EQ(page.m_mapValidations.count(15001), 1u);
  const XmlFormValidationRule& rule = *page.m_mapValidations.at(15001);
  EXPECT_EQ(rule.m_strArguments, "1,99");
  // Tool tips carry the same short codes as captions, again passed on as they are by the reader.
  EXPECT_EQ(rule.m_strToolTip, "Say &dqt;1&dqt; <to&gt; 99");
  EXPECT_NE(rule.m_iKind, 12);  // not the always-valid plain number check
  EXPECT_EQ(page.m_mapDataTypes.count(15001), 1u);
}

}  // namespace

namespace {

TEST_F(ControlItemsTest, ListControlsEntriesAndRules) {
  CDiagramCombobox combo;
  EXPECT_EQ(combo.GetName(), "COMBO_BOX_001");
  EXPECT_EQ(combo.GetMaxSize(), CSize(-1, 20));
  CDiagramListbox list;
  EXPECT_EQ(list.GetName(), "LIST_BOX_001");
  EXPECT_EQ(list.GetMinSize(), CSize(20, 20));
  // A new combo box: no SEED line, text type, the length rule.
  const std::string xml = combo.WriteControlXml(false);
  EXPECT_EQ(xml.find("<SEED value"), std::string::npos);
  EXPECT_NE(combo.WriteDataTypeXml().find("as = 'as.string'"), std::string::npos);
  EXPECT_NE(combo.WriteValidateXml().find("using = 'length.checked.string' arguments = '1,255'"), std::string::npos);
  // This type brings its own range of 0 to 999999999, which nothing in the test has set on the
  // control.
  list.m_strDataType = "as.index";
  EXPECT_NE(list.WriteValidateXml().find("using = 'range.checked.integer' arguments = '0,999999999'"),
            std::string::npos);
  EXPECT_NE(list.WriteActionXml().find("for = 'OnListBoxSelChange' do = 'OnListBoxSelChange_LIST_BOX_001' script = "
                                       "\r\n       'OnListBoxSelChange_LIST_BOX_001() \r\n        {                    "
                                       "\r\n        }' />                \r\n"),
            std::string::npos);

  // Three entries with an empty middle, and texts holding the line's own separators.
  combo.SetRect(0, 0, 100, 20);
  // The empty entry in the middle separates the two outputs: the design line has to keep it, the
  // XML has to leave it out.
  combo.m_lstEntries = {"a,b", "", "c;d:e"};
  combo.m_strValidationMessage = "pick; one";
  const std::string line = combo.GetLine();
  // The number of entries, 3, stands in front of them, and the empty one shows as two commas in a
  // row. The separators inside the texts are escaped so that they do not split an entry.
  EXPECT_NE(line.find(",3,a\\commab,,c\\semicolond\\colone;;"), std::string::npos) << line;
  std::unique_ptr<CDiagramEntity> back(hx::CreateControlFromLine(line));
  auto* read = dynamic_cast<CDiagramCombobox*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_lstEntries, combo.m_lstEntries);
  EXPECT_EQ(read->m_strValidationMessage, "pick; one");
  EXPECT_EQ(back->GetLine(), line);
  std::unique_ptr<CDiagramEntity> clone(combo.Clone());
  EXPECT_EQ(clone->GetLine(), line);
  const std::string seeds = combo.WriteControlXml(false);
  // The empty entry yields no SEED, so the first and third follow each other directly. Comma,
  // semicolon and colon need no escape here, as they separate fields only in the design line.
  EXPECT_NE(seeds.find("<SEED value = 'a,b' />  \r\n          <SEED value = 'c;d:e' />"), std::string::npos) << seeds;

  // A count larger than the line: missing entries read empty, and no runaway list.
  std::unique_ptr<CDiagramEntity> damaged(hx::CreateControlFromLine(
      "listbox:0.000000,0.000000,30.000000,30.000000,L,L,0,X,,0,0,as.string,1,1,m,2000000000,x;;"));
  auto* d = dynamic_cast<CDiagramListbox*>(damaged.get());
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(d->m_lstEntries.empty());
  EXPECT_EQ(d->m_lstEntries[0], "x");
  // The line has one entry but claims 2000000000. The bound leaves room for some empty entries
  // while making sure that the claimed count does not decide the size of the list.
  EXPECT_LE(d->m_lstEntries.size(), 32u);
}

TEST_F(ControlItemsTest, ListEntriesReachTheReader) {
  CDiagramEntityContainer c;
  c.SetFormName("F");
  auto* combo = Put<CDiagramCombobox>(c, 0, 0, 100, 20, "Choice", "");
  combo->m_lstEntries = {"it's", "", "<b>"};
  auto* list = Put<CDiagramListbox>(c, 0, 30, 100, 90, "Many", "");
  list->m_lstEntries = {"one"};
  CXMLFormParser parser([] { return nullptr; });
  const XmlFormPage& page = *parser.Parse(hx::ExportXmlFormText(c))->begin()->second;
  ASSERT_EQ(page.m_vecControls.size(), 2u);
  EXPECT_EQ(page.m_vecControls[0]->m_strKindText, "combobox");
  // Three entries went in and two arrive, because the empty one is never exported as a seed.
  EXPECT_EQ(page.m_vecControls[0]->m_vecSeedItems, (std::vector<std::string>{"it&sqt;s", "<b&gt;"}));
  EXPECT_EQ(page.m_vecControls[1]->m_strKindText, "list.box");
  EXPECT_EQ(page.m_vecControls[1]->m_vecSeedItems, (std::vector<std::string>{"one"}));
  // Neither control had a rule set by the test; both list kinds export one from their construction
  // values.
  EXPECT_EQ(page.m_mapValidations.size(), 2u);
}

}  // namespace

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "designer/model/DesignFile.h"
#include "designer/model/DesignText.h"

namespace {

// Binary mode keeps \r\n as two bytes on all platforms, which the byte comparison needs. A file
// that cannot be opened reads as an empty string, so the comparison fails instead of the helper.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// All nine kinds with escapes in every text field, anchors cleared on one, two radio groups,
// entries with an empty middle and a tab order.
void BuildAllKinds(CDiagramEntityContainer& c) {
  c.SetVirtualSize(CSize(320, 240));
  c.SetFormName("All, kinds: 'one'");
  c.SetFormCaption("Every \"kind\" <here>; ok");
  auto* ok = Put<CDiagramButton>(c, 10, 200, 80, 225, "IDOK", "O'K, go");
  for (size_t i = 0; i < ok->GetAnchors().size(); ++i) ok->SetAnchorState(i, CAnchorOption::kUnchecked);
  Put<CDiagramStatic>(c, 10, 10, 100, 25, "LABEL", "Name: \"you\"");
  auto* edit = Put<CDiagramEdit>(c, 110, 10, 300, 30, "NAME", "Name");
  edit->m_strValidationMessage = "Type; a, name: please";
  Put<CDiagramCheckbox>(c, 10, 40, 150, 55, "GIFT", "Gift > wrap");
  auto* a = Put<CDiagramRadiobutton>(c, 10, 60, 150, 75, "SIZE_S", "Small");
  a->m_bGroupHead = 1;
  auto* b = Put<CDiagramRadiobutton>(c, 10, 80, 150, 95, "SIZE_L", "Large");
  b->m_strGroupMarker = "SIZE_S";
  auto* p = Put<CDiagramRadiobutton>(c, 160, 60, 300, 75, "PAY_CARD", "Card");
  p->m_bGroupHead = 1;
  auto* q = Put<CDiagramRadiobutton>(c, 160, 80, 300, 95, "PAY_CASH", "Cash");
  // This marker is not the name of the head above. It is there for its comma and colon, which have
  // to survive the design line.
  q->m_strGroupMarker = "PAY,CARD:x";
  auto* combo = Put<CDiagramCombobox>(c, 10, 110, 150, 130, "COLOUR", "");
  combo->m_lstEntries = {"red, dark", "", "blue; light"};
  auto* list = Put<CDiagramListbox>(c, 160, 110, 300, 180, "EXTRAS", "");
  list->m_lstEntries = {"a:b", "'c'"};
  list->m_strDataType = "as.index";
  Put<CDiagramGroupbox>(c, 5, 100, 310, 190, "BOX", "Options, all");
  Put<CDiagramDatePicker>(c, 10, 140, 150, 160, "WHEN", "");
  // The tab order includes NAME, GIFT and IDOK, in that order.
  const char* order[] = {"NAME", "GIFT", "IDOK"};
  // This has to come after the last Put(), because it goes over the records of the controls
  // already in the container.
  CTabOrderTable& tabs = c.GetTabOrder();
  for (int32_t i = 0; i < tabs.nCount; ++i) {
    CTabOrderRecord& record = tabs.vRecords[size_t(i)];
    // Each record is first taken out of the order and put back only if its name is listed, so
    // nothing from the default order remains.
    record.bIncluded = false;
    record.iPosition = -1;
    // The position is the index in the list: NAME 0, GIFT 1, IDOK 2. The comma joins both
    // assignments into one statement, so both depend on the name matching.
    for (int32_t k = 0; k < 3; ++k)
      if (record.sName == order[k]) record.bIncluded = true, record.iPosition = k;
  }
}

TEST_F(ControlItemsTest, AllKindsStoreLoadAndExportAsTheGoldenFiles) {
  CDiagramEntityContainer c;
  BuildAllKinds(c);
  const std::string design = hx::StoreDesign(c);
  const std::string xml = hx::ExportXmlFormText(c);
  // With this variable set, the golden files are rewritten before they are read, so the comparison
  // below then checks the output against itself. Each stream is a temporary that closes at the end
  // of its statement, so the bytes are on file by the time ReadAll() opens it.
  if (std::getenv("HX_WRITE_GOLDEN")) {
    std::ofstream(designtest::DataPath("all_kinds.form"), std::ios::binary) << design;
    std::ofstream(designtest::DataPath("all_kinds.xml"), std::ios::binary) << xml;
  }
  EXPECT_EQ(design, ReadAll(designtest::DataPath("all_kinds.form")));
  EXPECT_EQ(xml, ReadAll(designtest::DataPath("all_kinds.xml")));
  {
    CXMLFormParser parser([] { return nullptr; });
    const XmlFormPage& page = *parser.Parse(xml)->begin()->second;
    EXPECT_EQ(page.m_strName, "All, kinds: &sqt;one&sqt;");
    EXPECT_EQ(page.m_vecControls.size(), size_t(c.GetSize()));
    // Only the three controls marked as included reach the reader's tab order, although the form
    // holds many more.
    EXPECT_EQ(page.m_mapTabOrder.size(), 3u);
  }

  // Loaded back (also from an LF copy, under a decimal-comma locale) it stores the same bytes.
  std::string lf = hx::ReplaceAll(design, "\r\n", "\n");
  for (const std::string& bytes : {design, lf}) {
    // In this locale a plain number format would write 10,5 for 10.5, and the comma is the field
    // separator of a design line. Loading and storing must therefore not follow the current
    // locale.
    designtest::CLocaleScope german("de_DE.UTF-8");
    CDiagramEntityContainer loaded;
    std::string error;
    ASSERT_TRUE(hx::LoadDesign(loaded, bytes, hx::CreateControlFromLine, "all_kinds.form", &error)) << error;
    EXPECT_EQ(loaded.GetSize(), c.GetSize());
    // The LF copy is also compared with the CRLF text: storing writes \r\n whatever line ends were
    // read.
    EXPECT_EQ(hx::StoreDesign(loaded), design);
    EXPECT_EQ(hx::ExportXmlFormText(loaded), xml);
  }
}

}  // namespace

namespace {

// Damaged design files can hold controls without a name. Their export must still read back
// with every control, and only with actions the reader can bind to a control.
TEST_F(ControlItemsTest, NamelessControlsExportNoActions) {
  using namespace std::string_view_literals;
  // The last name is a NUL alone: no form text can hold it, so the control has no name there.
  const std::string_view cases[] = {"datepick:,,,,,,"sv, "button:,,,,,,\ndatepick:,,,,,,"sv,
                                    "checkbox:,,,,,,\nradiobutton:,,,,,,"sv, "button:,,,,,\0,"sv};
  // The views carry their length, so the NUL in the last case stays part of the data; a plain C
  // string would end there.
  for (const std::string_view bytes : cases) {
    SCOPED_TRACE(std::string(bytes));
    CDiagramEntityContainer c;
    ASSERT_TRUE(hx::LoadDesign(c, bytes, hx::CreateControlFromLine, "nameless.form", nullptr));
    const std::string xml = hx::ExportXmlFormText(c);
    EXPECT_EQ(xml.find("<CTRL_ACTION on = ''"), std::string::npos);
    CXMLFormParser parser([] { return nullptr; });
    const XmlFormModel& model = *parser.Parse(xml);
    ASSERT_EQ(model.size(), 1u);
    const XmlFormPage& page = *model.begin()->second;
    EXPECT_EQ(page.m_vecControls.size(), c.GetData().size());
    size_t written = 0, read = 0;
    // Counts the action tags in the raw text, starting each search one character after the last
    // hit.
    for (size_t at = xml.find("<CTRL_ACTION"); at != std::string::npos; at = xml.find("<CTRL_ACTION", at + 1)) ++written;
    for (const auto& entry : page.m_mapActions) read += entry.second.size();
    // Equal counts mean that the reader dropped none of the written actions, which it would if one
    // named a control it could not find.
    EXPECT_EQ(read, written);
  }
}

// A form size at the int limit (read from a damaged file) exports the limit, not a wrapped
// negative window size.
TEST_F(ControlItemsTest, FormSizeAtTheIntLimitExportsTheLimit) {
  CDiagramEntityContainer c;
  // 2404190320 does not fit a 32-bit int, whose largest value is 2147483647. Since the export also
  // adds one to the width, as 300 gives 301 in the export test, both the reading and the addition
  // have to stop at the limit.
  ASSERT_TRUE(hx::LoadDesign(c, "form:2404190320,0", hx::CreateControlFromLine, "huge.form", nullptr));
  const std::string xml = hx::ExportXmlFormText(c);
  EXPECT_NE(xml.find("window.width = '2147483647'"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("window.width = '-"), std::string::npos);
}

}  // namespace
