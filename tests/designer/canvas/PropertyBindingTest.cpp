// The property-tree binding on the real tree, offscreen: what a control's pages show, and
// what commits write back (changed and unchanged, after the item is gone), plus report
// mode's dialog.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "designer/DialogEditor.h"
#include "designer/PropertyBinding.h"
#include "designer/model/ControlItems.h"
#include "designer/model/DiagramEntityContainer.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeItemCheckBox.h"
#include "proptree/OptionTreeItemColor.h"
#include "proptree/OptionTreeItemEdit.h"
#include "proptree/OptionTreeItemListBox.h"
#include "proptree/OptionTreeItemRadio.h"
#include "ui/FormFacade.h"

namespace {

// The rows in tree order, each as its depth-indented label.
void Collect(COptionTreeItem* row, int depth, std::vector<std::string>& out) {
  for (COptionTreeItem* child = row->GetChild(); child != nullptr; child = child->GetSibling()) {
    out.push_back(std::string(depth * 2, ' ') + child->GetLabelText());
    Collect(child, depth + 1, out);
  }
}

// Each test gets a tree, a container and an editor of its own. The members are destroyed in
// reverse order, so the editor and the container go while the tree object still exists.
class PropertyBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test of this fixture, so the hooks are registered many times in one
    // process and registering has to bear that.
    hx::RegisterFormDesignerHooks();
    m_tree = std::make_unique<COptionTree>();
    m_tree->resize(300, 600);
    m_tree->show();
    // SharedPropertyTree() hands out a reference to a process-wide pointer. The fixture keeps
    // ownership through m_tree and lends only the address, so TearDown must clear it again.
    hx::ui::SharedPropertyTree() = m_tree.get();
    m_container.SetVirtualSize(CSize(700, 400));
    m_editor.Create(&m_container, CSize(400, 300));
  }
  void TearDown() override {
    // The rows go while the shared pointer still leads to a living tree. The pointer is cleared
    // next, before m_tree frees the tree, so no later test can reach it.
    m_tree->DeleteAllItems();
    hx::ui::SharedPropertyTree() = nullptr;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    Collect(m_tree->GetRootItem(), 0, out);
    return out;
  }
  // Gives null both when no row has the label and when the row found is of another type, so a null
  // check covers both. `after` is a copy here: Search may clear it without touching the caller's
  // pointer.
  template <typename Row>
  Row* Find(const char* label, COptionTreeItem* after = nullptr) {
    return dynamic_cast<Row*>(Search(m_tree->GetRootItem(), label, after));
  }
  // Depth-first search, a row before its children, that returns the first match coming later than
  // `after`, or the very first match when `after` is null. `after` is a reference so that all
  // levels of the recursion share the moment it is passed.
  COptionTreeItem* Search(COptionTreeItem* row, const std::string& label, COptionTreeItem*& after) {
    for (COptionTreeItem* child = row->GetChild(); child != nullptr; child = child->GetSibling()) {
      if (child->GetLabelText() == label) {
        if (after == nullptr) return child;
        // Clearing `after` makes the next match win. The search then goes on into this row's own
        // children, which is how a page and the edit of the same name beneath it are told apart.
        if (after == child) after = nullptr;
      }
      if (COptionTreeItem* found = Search(child, label, after)) return found;
    }
    return nullptr;
  }
  template <typename T>
  T* Add(T* item) {
    m_container.Add(item);
    // Clears the flag after the insertion, so a later IsModified() answers for what the test did
    // since and not for adding the item.
    m_container.SetModified(false);
    return item;
  }
  void Show(CDiagramEntity& item) { item.BuildItemPropertyTree(&m_editor, true); }
  // Commits one edit row as if the user had typed the text. The ASSERT leaves just this helper
  // when the row is missing; the calling test goes on to its own checks.
  void CommitEdit(const char* label, const std::string& text) {
    auto* row = Find<COptionTreeItemEdit>(label);
    ASSERT_NE(row, nullptr) << label;
    row->SetEditText(text);
    row->CommitChanges(true);
  }

  std::unique_ptr<COptionTree> m_tree;
  CDiagramEntityContainer m_container;
  CDialogEditor m_editor;
};

// Two spaces for each level below the root, as Collect writes them. The lists are compared as
// whole vectors, so the order of the rows counts as much as their labels.
const std::vector<std::string> kCommonRows = {
    "Item Properties", "  Location", "    Left", "    Right", "    Top", "    Bottom", "    Anchoring",
    "  Name -- ID Value", "    Text", "    ID",
};

// Copies the common rows and appends the extra ones, so it fits controls whose own pages follow
// the name page.
std::vector<std::string> With(std::vector<std::string> extra) {
  std::vector<std::string> rows = kCommonRows;
  rows.insert(rows.end(), extra.begin(), extra.end());
  return rows;
}

TEST_F(PropertyBindingTest, EachControlShowsItsPages) {
  const std::vector<std::string> colors = {"  Colors", "    Background Color", "    Text Color"};
  struct Case {
    // A maker instead of a ready item: the control is created inside the loop, just before it is
    // added and shown.
    std::function<CDiagramEntity*()> make;
    std::vector<std::string> rows;
  } cases[] = {
      {[] { return new CDiagramButton(); }, With(colors)},
      {[] { return new CDiagramDatePicker(); }, With(colors)},
      {[] { return new CDiagramCheckbox(); }, kCommonRows},
      {[] { return new CDiagramGroupbox(); }, kCommonRows},
      {[] { return new CDiagramStatic(); }, kCommonRows},
      {[] { return new CDiagramRadiobutton(); },
       With({"  Radio Button Groups", "    Head of Group", "    Group Marker Name (if not this)"})},
      {[] { return new CDiagramEdit(); },
       With({"  Colors", "    Background Color", "    Text Color", "  Exported Data Type", "    Data Types",
             "  Data Validation", "    Field Is Validated", "    Validation Message", "    Minimum Value",
             "    Maximum Value"})},
      {[] { return new CDiagramCombobox(); },
       With({"  Colors", "    Background Color", "    Text Color", "  Exported Data Type", "    Data Types",
             "  Data Validation", "    Field Is Validated", "    Validation Message", "  List Entries",
             "    List Entries"})},
  };
  for (const Case& c : cases) {
    // The items of earlier rounds stay in the container, so each round also checks that the tree
    // shows the current item's pages alone.
    CDiagramEntity* item = Add(c.make());
    SCOPED_TRACE(item->GetType());
    Show(*item);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Find<COptionTreeItem>("Location")->GetInfoText(), "Location for the Selected Item");
    EXPECT_EQ(Find<COptionTreeItemEdit>("ID")->GetInfoText(), "ID Selected Item.");
    item->BuildItemPropertyTree(&m_editor, false);
    EXPECT_TRUE(Rows().empty());  // hidden: nothing stale stays
  }
}

TEST_F(PropertyBindingTest, EditsComeBackIntoTheItemAndOnlyChangesMarkTheDesign) {
  auto* button = Add(new CDiagramButton());
  // These setters run after Add cleared the modified flag, so the unchanged-commit check further
  // down also needs them to leave it clear.
  button->SetRect(10, 20, 90, 45);
  button->SetName("B1");
  Show(*button);
  std::string shown;
  ASSERT_TRUE(Find<COptionTreeItemEdit>("Left")->GetEditText(shown));
  EXPECT_EQ(shown, "10");
  // Every click commits every row: an unchanged commit marks nothing.
  for (const char* label : {"Left", "Right", "Top", "Bottom", "Text", "ID"})
    Find<COptionTreeItem>(label)->CommitChanges(true);
  Find<COptionTreeItem>("Anchoring")->CommitChanges(true);
  EXPECT_FALSE(m_container.IsModified());

  struct Case {
    const char* label;
    std::string text;
    // Run after the commit. It captures the button pointer by reference and reads the item itself,
    // not the row's text.
    std::function<bool()> check;
  } cases[] = {
      {"Left", "-12", [&] { return button->GetLeft() == -12.0; }},
      {"Right", "", [&] { return button->GetRight() == 0.0; }},
      {"Top", "7abc", [&] { return button->GetTop() == 7.0; }},
      {"Text", "Go & \"see\"", [&] { return button->GetTitle() == "Go & \"see\""; }},
      {"ID", "IDOK", [&] { return button->GetName() == "IDOK"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared for each case, so every edit has to mark the design by itself. The button is shared
    // and changes add up: Right becomes 0 when Left is already -12. Empty text counts as 0, and
    // "7abc" gives its leading number, 7.
    m_container.SetModified(false);
    CommitEdit(c.label, c.text);
    EXPECT_TRUE(c.check());
    EXPECT_TRUE(m_container.IsModified());
  }
}

TEST_F(PropertyBindingTest, AnchoringListMatchesTheOptions) {
  auto* edit = Add(new CDiagramEdit());
  edit->SetAnchorState(0, CAnchorOption::kChecked);
  edit->SetAnchorState(5, CAnchorOption::kChecked);
  Show(*edit);
  auto* list = Find<COptionTreeItemCheckListBox>("Anchoring");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 13);
  // Row i of the list stands for anchor option i, so the two are compared by index over all 13.
  // Options 0 and 5 were set beforehand, so the list has to mirror the item's state and not just
  // its defaults.
  for (int i = 0; i < 13; ++i) EXPECT_EQ(list->GetCheck(i), edit->IsAnchorChecked(i)) << i;
  // Only row 0 is changed, yet the commit covers the whole list: option 5 must come out still
  // checked.
  list->SetCheck(0, false);
  list->CommitChanges(true);
  EXPECT_EQ(edit->GetAnchors()[0].iState, CAnchorOption::kUnchecked);
  EXPECT_EQ(edit->GetAnchors()[5].iState, CAnchorOption::kChecked);
  EXPECT_TRUE(m_container.IsModified());
}

TEST_F(PropertyBindingTest, DataTypeValidationAndEntries) {
  auto* edit = Add(new CDiagramEdit());
  edit->m_strDataType = "as.money";  // another word: no checked choice, kept by a commit
  Show(*edit);
  auto* radio = Find<COptionTreeItemRadio>("Data Types");
  ASSERT_NE(radio, nullptr);
  // Three choices are built whatever the item holds. "as.money" matches none of them, so the
  // checked index is -1, and a commit in that state must keep the item's word.
  ASSERT_EQ(radio->GetRadioCount(), 3);
  EXPECT_EQ(radio->GetCheckedRadioIndex(), -1);
  radio->CommitChanges(true);
  EXPECT_EQ(edit->m_strDataType, "as.money");
  EXPECT_FALSE(m_container.IsModified());
  // The list held choices 0 to 2, so the new one lands at index 3, checked. It is then cleared and
  // choice 1 checked instead, which leaves a single checked choice whose text the commit has to
  // write.
  radio->InsertNewRadio("as.integer", true);
  radio->GetRadioAt(3)->checked = false;  // the duplicate just added
  radio->GetRadioAt(1)->checked = true;
  radio->CommitChanges(true);
  EXPECT_EQ(edit->m_strDataType, "as.integer");

  // Clearing "Field Is Validated" drops VALIDATE and writes 0 in the line.
  auto* validated = Find<COptionTreeItemCheckBox>("Field Is Validated");
  ASSERT_NE(validated, nullptr);
  EXPECT_EQ(validated->GetCheckedText(), "Validated");
  EXPECT_EQ(validated->GetUnCheckedText(), "Not Validated");
  EXPECT_TRUE(validated->GetCheck());
  // No CommitChanges follows: with true as its second argument, SetCheck has to carry the change
  // to the item at once. The anchoring list's SetCheck, by contrast, is followed by a commit.
  validated->SetCheck(false, true);
  EXPECT_EQ(edit->m_bValidated, 0);
  EXPECT_EQ(edit->WriteValidateXml(), "");
  CommitEdit("Maximum Value", "20");
  EXPECT_EQ(edit->m_dMaximum, 20.0);

  auto* combo = Add(new CDiagramCombobox());
  combo->m_lstEntries = {"a", "", "c"};
  Show(*combo);
  // The page and its edit are both labelled "List Entries". The inner Find returns the page, which
  // comes first in tree order, and the outer one starts behind it and reaches the edit.
  auto* entries = Find<COptionTreeItemEdit>("List Entries", Find<COptionTreeItem>("List Entries"));
  ASSERT_NE(entries, nullptr);
  std::string text;
  ASSERT_TRUE(entries->GetEditText(text));
  // Goes through the splitter and not a literal, so what counts is that the shown text yields the
  // same entries again, the empty middle one included.
  EXPECT_EQ(hx::SplitListEntries(text), combo->m_lstEntries);
  m_container.SetModified(false);
  entries->CommitChanges(true);
  EXPECT_FALSE(m_container.IsModified());  // the shown text gives the same entries
  // Mixes both line ends on purpose: "\n" closes "red", "\r\n" closes "green", the next "\r\n"
  // closes an empty entry, and "blue" needs no line end.
  entries->SetEditText("red\ngreen\r\n\r\nblue");
  entries->CommitChanges(true);
  EXPECT_EQ(combo->m_lstEntries, (std::vector<std::string>{"red", "green", "", "blue"}));
}

// A line end closes an entry and doesn't open a new one. So "one\r\ntwo\r\n" gives two entries and
// not three, "\r\n" alone gives one empty entry, and empty text gives none.
TEST(ListEntries, SplitTable) {
  struct Case {
    const char* text;
    std::vector<std::string> entries;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"a\r\n\r\nc\r\n", {"a", "", "c"}},
      {"\r\n", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(hx::SplitListEntries(c.text), c.entries) << c.text;
  // Joining puts "\r\n" after every entry, the last too. Without that final line end a list
  // holding one empty entry would join to the same text as an empty list.
  EXPECT_EQ(hx::JoinListEntries({"a", "", "c"}), "a\r\n\r\nc\r\n");
}

TEST_F(PropertyBindingTest, CommitAfterTheItemIsGoneWritesNothing) {
  // Kept out of the container, so the delete below leaves no pointer to the button behind there;
  // the rows are what still refers to it.
  auto* button = new CDiagramButton();
  Show(*button);
  auto* id = Find<COptionTreeItemEdit>("ID");
  ASSERT_NE(id, nullptr);
  delete button;  // not through the canvas: only the guard stands between
  id->SetEditText("X");
  id->CommitChanges(true);  // under ASan: no write into the freed item
  // The other rows are committed too, since each one writes back on its own: an edit for the
  // position and the check list for the anchors.
  Find<COptionTreeItem>("Left")->CommitChanges(true);
  Find<COptionTreeItem>("Anchoring")->CommitChanges(true);
  SUCCEED();
}

TEST_F(PropertyBindingTest, RadioGroupPage) {
  auto* radio = Add(new CDiagramRadiobutton());
  Show(*radio);
  auto* head = Find<COptionTreeItemCheckBox>("Head of Group");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetCheckedText(), "Group Marker");
  EXPECT_FALSE(head->GetCheck());
  // As with the validation check box, the value has to be in the item straight after SetCheck,
  // without a separate commit.
  head->SetCheck(true, true);
  EXPECT_EQ(radio->m_bGroupHead, 1);
  CommitEdit("Group Marker Name (if not this)", "colours");
  EXPECT_EQ(radio->m_strGroupMarker, "colours");
}

// A report item's dialog that records what the binding asks of it.
class CRecordingDialog : public IDiagramPropertyDialog {
 public:
  // A reference to the test's vector, so the vector must outlive the dialog; the test declares it
  // first.
  std::vector<std::string>& log;
  explicit CRecordingDialog(std::vector<std::string>& l) : log(l) {}
  bool window = false;
  void SetEntity(CDiagramEntity*) override {}
  void SetValues() override { log.push_back("values"); }
  // False until Create has run. The binding's choice between creating the window and reusing it
  // shows in how often "create" is logged.
  bool HasWindow() const override { return window; }
  // The entry ends in " parent" only for a non-null parent, so the log also proves that the
  // binding passed one on.
  bool Create(uint32_t id, void* parent) override {
    log.push_back("create " + std::to_string(id) + (parent ? " parent" : ""));
    window = true;
    return true;
  }
  void ShowWindow(bool show) override { log.push_back(show ? "show" : "hide"); }
  void SetFocus() override { log.push_back("focus"); }
};

class CReportItem : public CDiagramEntity {
 public:
  // Report mode comes from the base constructor's argument; this is what sends
  // BuildItemPropertyTree to the dialog and not to the tree.
  CReportItem() : CDiagramEntity(kReportMode) {}
};

TEST_F(PropertyBindingTest, ReportModeReusesAndRefillsTheDialog) {
  std::vector<std::string> log;
  CRecordingDialog dialog(log);
  CReportItem item;
  item.SetPropertyDialog(&dialog, 8603);
  item.BuildItemPropertyTree(&m_editor, true);
  // False hides the dialog and keeps its window, so the next call with true logs no second
  // "create".
  item.BuildItemPropertyTree(&m_editor, false);
  item.BuildItemPropertyTree(&m_editor, true);
  // The order matters as well: the window is shown, then filled, then focused, and the second
  // showing fills it again so that it can't display old values.
  EXPECT_EQ(log, (std::vector<std::string>{"create 8603 parent", "show", "values", "focus", "hide", "show", "values",
                                           "focus"}));
  EXPECT_TRUE(Rows().empty());
  item.SetPropertyDialog(nullptr, 0);
}

}  // namespace

namespace {

TEST_F(PropertyBindingTest, NewIdRenamesItsTabOrderRecord) {
  auto* button = new CDiagramButton();
  // The name is set before Add, so the record found below under "OLD" is the one made for this
  // button.
  button->SetName("OLD");
  m_container.Add(button);
  CTabOrderTable& table = m_container.GetTabOrder();
  int index = -1;
  for (int i = 0; i < table.nCount; ++i)
    if (table.vRecords[i].sName == "OLD") index = i;
  ASSERT_GE(index, 0);
  // Marks the record with values of its own. If the rename dropped it and added a fresh one, these
  // would be lost although the name was right.
  table.vRecords[index].bIncluded = true;
  table.vRecords[index].iPosition = 4;
  Show(*button);
  CommitEdit("ID", "NEW");
  // Read at the old index: the record must be renamed where it stands, keeping its place in the
  // table.
  EXPECT_EQ(table.vRecords[index].sName, "NEW");
  EXPECT_TRUE(table.vRecords[index].bIncluded);
  EXPECT_EQ(table.vRecords[index].iPosition, 4);
}

}  // namespace
