/*
 * Drives a diagram container through its public calls and checks the item list, the header text,
 * the tab-order table, the undo and redo stacks, and the clipboard. Items passed to Add are given
 * their parent and, on a form, a unique name and a tab-order record; later operations are judged
 * by the resulting order, rectangles and modified flag. Copying puts parentless clones on a
 * clipboard handler that several containers may share, and pasting clones them again into the
 * list. Because adding an item sets the modified flag, tests clear it before checking whether a
 * single operation sets it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DesignerTestSupport.h"
#include "designer/model/DiagramClipboardHandler.h"
#include "designer/model/DiagramEntityContainer.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"

namespace {

using designtest::CButtonTestItem;
using designtest::CReportTestItem;
using designtest::MakeItem;

// The form holds the address of m_clipboard, so the clipboard is declared first: it is then built
// before the form and destroyed after it. Tests that need a second container on the same clipboard
// pass the same address.
class ContainerTest : public designtest::DesignTest {
 protected:
  CDiagramClipboardHandler m_clipboard;
  CDiagramEntityContainer m_form{&m_clipboard};

  // Includes the first n records in table order, as the tab-order dialog does.
  void IncludeAll() {
    // The editor hook is set outside the form, so it is put back to nullptr once EditTabOrder has
    // run it; otherwise it would stay in force for later tests.
    hx::SetTabOrderEditor([](CTabOrderTable& table) {
      for (int i = 0; i < table.nCount; ++i) {
        table.vRecords[size_t(i)].bIncluded = true;
        table.vRecords[size_t(i)].iPosition = i;
      }
      return true;
    });
    m_form.EditTabOrder();
    hx::SetTabOrderEditor(nullptr);
  }
  // Names come in list order, index 0 first, which is the order that Up, Down, Front and Bottom
  // change.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const CDiagramEntity* item : m_form.GetData()) names.push_back(item->GetName());
    return names;
  }
};

TEST_F(ContainerTest, NewContainerHeader) {
  // Colours are written as signed decimal numbers, hence the casts to int32_t. The last field is
  // the count of tab-order names. A new container also starts with an undo limit of 0, so it
  // records no steps until a limit is set.
  std::string expected = "form:0,0," + std::to_string(int32_t(hx::Host().GetSysColor(COLOR_BTNFACE))) + "," +
                         std::to_string(int32_t(hx::Host().GetSysColor(COLOR_BTNTEXT))) +
                         ",Dynanmic Query,Dynanmic Query,0;";
  EXPECT_EQ(m_form.GetHeaderLine(), expected);
  EXPECT_FALSE(m_form.IsModified());
  EXPECT_EQ(m_form.GetUndoStackSize(), 0);
}

TEST_F(ContainerTest, HeaderLinesReadBackAndRefuseOthers) {
  // The tag is compared with its case, a second colon is refused, and at least width and height
  // must be present. Blanks around the tag do no harm.
  struct Case {
    const char* line;
    bool accepted;
  } cases[] = {
      {"Form:1,2;", false},  {"form:1,2:3;", false}, {"form:1;", false},
      {"basic:1,2,3,4,,,0;", false}, {" form : 7,8;", true},
  };
  for (const Case& c : cases) EXPECT_EQ(m_form.ParseHeaderLine(c.line), c.accepted) << c.line;

  // The number 197121 is 0x030201, with red in the lowest byte, so it reads as RGB(1, 2, 3); -1
  // becomes 0xFFFFFFFF. Separators inside texts are written as \comma, \colon and \semicolon, so
  // "Cap\colontion" is "Cap:tion". Writing the header again must give the identical line.
  ASSERT_TRUE(m_form.ParseHeaderLine("form:400,300,197121,-1,Na\\commame,Cap\\colontion,3,A,B\\semicolon,C;"));
  EXPECT_EQ(m_form.GetVirtualSize(), CSize(400, 300));
  EXPECT_EQ(m_form.m_crBackground, RGB(1, 2, 3));
  EXPECT_EQ(m_form.m_crText, 0xFFFFFFFFu);
  EXPECT_EQ(m_form.GetFormName(), "Na,me");
  EXPECT_EQ(m_form.GetFormCaption(), "Cap:tion");
  EXPECT_EQ(m_form.GetTabOrder().nCount, 3);
  EXPECT_EQ(m_form.GetTabOrder().vRecords[1].sName, "B;");
  EXPECT_EQ(m_form.GetHeaderLine(), "form:400,300,197121,-1,Na\\commame,Cap\\colontion,3,A,B\\semicolon,C;");

  // Width and height alone keep colours, texts and table.
  ASSERT_TRUE(m_form.ParseHeaderLine("form:10,20;"));
  EXPECT_EQ(m_form.GetVirtualSize(), CSize(10, 20));
  EXPECT_EQ(m_form.GetFormName(), "Na,me");
  EXPECT_EQ(m_form.GetTabOrder().nCount, 3);

  // A negative count reads as none; more than 100 names read the first 100.
  ASSERT_TRUE(m_form.ParseHeaderLine("form:1,1,0,0,n,c,-4,A;"));
  EXPECT_EQ(m_form.GetTabOrder().nCount, 0);
  // The stated count of 150 is cut to the 100 records the table takes, so N99 is the last name
  // kept and the remaining 50 are ignored.
  std::string many = "form:1,1,0,0,n,c,150";
  for (int i = 0; i < 150; ++i) many += ",N" + std::to_string(i);
  ASSERT_TRUE(m_form.ParseHeaderLine(many + ";"));
  EXPECT_EQ(m_form.GetTabOrder().nCount, 100);
  EXPECT_EQ(m_form.GetTabOrder().vRecords[99].sName, "N99");
}

TEST_F(ContainerTest, AddRecordsNewFormNamesOnlyAndKeepsThemUnique) {
  m_form.Add(MakeItem(0, 0, 10, 10, "OK"));
  m_form.Add(MakeItem(0, 0, 10, 10, "Name"));
  m_form.Add(MakeItem(0, 0, 10, 10, "Cancel"));
  EXPECT_TRUE(m_form.IsModified());
  EXPECT_EQ(m_form.GetTabOrder().nCount, 3);
  // The header counts only the included records, so it still ends in 0 although the table already
  // holds three.
  EXPECT_NE(m_form.GetHeaderLine().find(",0;"), std::string::npos);  // none included yet
  IncludeAll();
  EXPECT_TRUE(m_form.IsModified());
  EXPECT_NE(m_form.GetHeaderLine().find(",3,OK,Name,Cancel;"), std::string::npos);

  // A second form item under a held name, in any case, gets the next free default name.
  auto* button = new CButtonTestItem();
  button->SetName("ok");
  m_form.Add(button);
  EXPECT_EQ(button->GetName(), "BUTTON_001");
  m_form.Add(MakeItem(0, 0, 1, 1, "UNKNOWN_001"));
  // "name" clashes with "Name" because case is ignored, and UNKNOWN_001 was taken just above, so
  // the next free number is 002. The button got its own prefix, so default names depend on the
  // kind of item.
  m_form.Add(MakeItem(0, 0, 1, 1, "name"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"OK", "Name", "Cancel", "BUTTON_001", "UNKNOWN_001", "UNKNOWN_002"}));
  EXPECT_EQ(m_form.GetTabOrder().nCount, 6);

  // Report items keep their names and are never recorded.
  CDiagramEntityContainer report(&m_clipboard, kReportMode);
  auto* r1 = new CReportTestItem();
  auto* r2 = new CReportTestItem();
  r1->SetName("same");
  r2->SetName("same");
  report.Add(r1);
  report.Add(r2);
  EXPECT_EQ(r2->GetName(), "same");
  EXPECT_EQ(report.GetTabOrder().nCount, 0);
}

TEST_F(ContainerTest, FullTabOrderTableRecordsNothingMore) {
  // The running number keeps the long names distinct, so none is replaced by a default name. The
  // last recorded one is "C99" plus 150 letters, 153 in all. Item 101 still joins the form; only
  // its tab-order record is missing.
  for (int i = 0; i < 101; ++i) {
    std::string name = "C";
    name += std::to_string(i);
    name.append(150, 'x');
    m_form.Add(MakeItem(0, 0, 1, 1, name));
  }
  EXPECT_EQ(m_form.GetTabOrder().nCount, 100);
  EXPECT_EQ(m_form.GetTabOrder().vRecords[99].sName.size(), 153u);  // names of any length
  EXPECT_EQ(m_form.GetSize(), 101);
}

TEST_F(ContainerTest, UndoLimits) {
  // Limit 0: nothing is recorded or changed.
  m_form.Add(MakeItem(0, 0, 10, 10, "A"));
  m_form.Snapshot();
  m_form.Undo();
  EXPECT_EQ(m_form.GetUndoCount(), 0);
  EXPECT_EQ(m_form.GetRedoCount(), 0);
  EXPECT_EQ(m_form.GetSize(), 1);

  // Limit 2: three snapshots keep the last two.
  m_form.SetUndoStackSize(2);
  // The paper size marks each snapshot: of sizes 1, 2 and 3 the limit drops the first, leaving 2
  // at index 0, the oldest end.
  for (int i = 1; i <= 3; ++i) {
    m_form.SetVirtualSize(CSize(i, i));
    m_form.Snapshot();
  }
  ASSERT_EQ(m_form.GetUndoCount(), 2);
  EXPECT_EQ(m_form.GetUndoStack()[0]->m_szPaper, CSize(2, 2));
  m_form.Add(MakeItem(0, 0, 5, 5, "B"));
  // The newest snapshot was taken before B was added, so undo brings back A alone with paper size
  // 3. The state being left goes on the redo stack, which is how Redo can restore B.
  m_form.Undo();
  EXPECT_EQ(m_form.GetSize(), 1);
  EXPECT_EQ(m_form.GetVirtualSize(), CSize(3, 3));
  EXPECT_EQ(m_form.GetRedoCount(), 1);
  m_form.Redo();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(m_form.GetRedoCount(), 0);
  m_form.Snapshot();  // a new step clears redo
  EXPECT_EQ(m_form.GetRedoCount(), 0);
  m_form.DropNewestUndo();
  EXPECT_EQ(m_form.GetUndoCount(), 1);

  // Negative: uncapped.
  m_form.SetUndoStackSize(-1);
  for (int i = 0; i < 30; ++i) m_form.Snapshot();
  // One step was left after the drop, and 30 uncapped snapshots make 31.
  EXPECT_EQ(m_form.GetUndoCount(), 31);
  // Undo and redo exchange the form's contents, so the items now held must still name this form as
  // their parent.
  for (CDiagramEntity* item : m_form.GetData()) EXPECT_EQ(item->GetParent(), &m_form);
}

TEST_F(ContainerTest, FailedSnapshotAllocationDropsTheOldestAndRetries) {
  m_form.SetUndoStackSize(-1);
  for (int i = 1; i <= 4; ++i) {
    m_form.SetVirtualSize(CSize(i, 0));
    m_form.Snapshot();
  }
  // The first two attempts fail, and each failure gives up the oldest step: sizes 1 and 2 go, then
  // 5 is pushed behind 3 and 4.
  CDiagramEntityContainer::FailSnapshotAllocations(2);
  m_form.SetVirtualSize(CSize(5, 0));
  m_form.Snapshot();
  ASSERT_EQ(m_form.GetUndoCount(), 3);  // two dropped, then the push succeeded
  EXPECT_EQ(m_form.GetUndoStack()[0]->m_szPaper, CSize(3, 0));
  EXPECT_EQ(m_form.GetUndoStack()[2]->m_szPaper, CSize(5, 0));
  // With every allocation failing the stack runs empty and nothing is pushed.
  CDiagramEntityContainer::FailSnapshotAllocations(100);
  m_form.Snapshot();
  EXPECT_EQ(m_form.GetUndoCount(), 0);
  // The failure count is static and not tied to one container, so it is set back to 0 to keep
  // failures out of other tests.
  CDiagramEntityContainer::FailSnapshotAllocations(0);
}

TEST_F(ContainerTest, OrderingOperations) {
  CDiagramEntity* a = MakeItem(0, 0, 1, 1, "A");
  CDiagramEntity* b = MakeItem(0, 0, 1, 1, "B");
  CDiagramEntity* c = MakeItem(0, 0, 1, 1, "C");
  for (CDiagramEntity* i : {a, b, c}) m_form.Add(i);
  m_form.SetModified(false);
  // Up moves an item towards the end of the list and Down towards index 0. C is already last and A
  // first, so neither call may change anything or set the modified flag.
  m_form.Up(c);
  m_form.Down(a);
  // The stranger lives on the stack and was never added, so Remove must leave it alone rather than
  // delete it.
  CDiagramEntity stranger;
  m_form.Front(&stranger);
  m_form.Remove(&stranger);
  EXPECT_FALSE(m_form.IsModified());  // ends and strangers change nothing
  m_form.Up(a);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A", "C"}));
  m_form.Down(c);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
  // Front puts an item last and Bottom puts it first: B, C, A becomes C, A, B and then A, C, B.
  m_form.Front(b);
  m_form.Bottom(a);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_TRUE(m_form.IsModified());
  EXPECT_EQ(m_form.GetAt(-1), nullptr);
  EXPECT_EQ(m_form.GetAt(3), nullptr);
  // Indexes outside the list are ignored, so three items remain for the checks below.
  m_form.RemoveAt(7);
  m_form.SelectAt(5, true);
  EXPECT_EQ(m_form.Find(c), 1);
  b->Select(true);
  a->Select(true);
  EXPECT_EQ(m_form.GetSelectCount(), 2);
  m_form.RemoveAllSelected();
  EXPECT_EQ(Names(), std::vector<std::string>{"C"});
}

TEST_F(ContainerTest, DuplicateMovesTheCopyByTen) {
  CDiagramEntity* a = MakeItem(0, 0, 50, 20, "A");
  m_form.Add(a);
  m_form.Duplicate(a);
  ASSERT_EQ(m_form.GetSize(), 2);
  EXPECT_EQ(m_form.GetAt(1)->GetRect(), CRect(10, 10, 60, 30));
  EXPECT_EQ(m_form.GetAt(1)->GetName(), "UNKNOWN_001");  // a unique name, not the copied one
  CDiagramEntity stranger;
  m_form.Duplicate(&stranger);
  EXPECT_EQ(m_form.GetSize(), 2);
  // Duplicate through the item's command deselects the original.
  a->Select(true);
  // The command goes to selected items only, which is why A is selected first. A second copy joins
  // the list, while A itself stays in place and loses its selection.
  m_form.SendMessageToObjects(CMD_DUPLICATE, true, nullptr, nullptr, false);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(m_form.GetSize(), 3);
}

TEST_F(ContainerTest, SendMessageStopsAtTheFirstItemThatActs) {
  CDiagramEntity* a = MakeItem(0, 0, 1, 1, "A");
  CDiagramEntity* b = MakeItem(0, 0, 1, 1, "B");
  CDiagramEntity* c = MakeItem(0, 0, 1, 1, "C");
  for (CDiagramEntity* i : {a, b, c}) m_form.Add(i);
  b->Select(true);
  c->Select(true);
  m_form.SetModified(false);
  // B is the first selected item and moves to the end. Had C been served as well, the order would
  // have returned to A, B, C.
  EXPECT_EQ(m_form.SendMessageToObjects(CMD_FRONT, true, nullptr, nullptr, false), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));  // only B moved
  m_form.SetModified(false);
  // Command 999 makes no item act, so the modified flag here follows the last argument alone: true
  // sets it, false leaves it.
  m_form.SendMessageToObjects(999, false, nullptr, nullptr, true);
  EXPECT_TRUE(m_form.IsModified());
  m_form.SetModified(false);
  m_form.SendMessageToObjects(999, true, nullptr, nullptr, false);
  EXPECT_FALSE(m_form.IsModified());
}

TEST_F(ContainerTest, GroupingSetsModifiedOnlyWhenANumberChanges) {
  CDiagramEntity* a = MakeItem(0, 0, 1, 1, "A");
  CDiagramEntity* b = MakeItem(0, 0, 1, 1, "B");
  m_form.Add(a);
  m_form.Add(b);
  m_form.SetModified(false);
  m_form.Group();  // nothing selected: a number is taken, nothing changes
  EXPECT_FALSE(m_form.IsModified());
  a->Select(true);
  b->Select(true);
  m_form.Group();
  // The call with an empty selection already used up number 1, so the first real group gets 2.
  EXPECT_EQ(a->GetGroup(), 2);
  EXPECT_EQ(b->GetGroup(), 2);
  EXPECT_TRUE(m_form.IsModified());
  m_form.Ungroup();
  EXPECT_EQ(a->GetGroup(), 0);
  m_form.SetModified(false);
  m_form.Ungroup();
  EXPECT_FALSE(m_form.IsModified());
}

TEST_F(ContainerTest, StartPointAndTotalSize) {
  // With no items the search keeps its starting values: 2000 for the smallest corner and -2000 for
  // the largest.
  EXPECT_EQ(m_form.GetStartPoint(), CPoint(2000, 2000));
  EXPECT_EQ(m_form.GetTotalSize(), CSize(-1999, -1999));  // -2000 + 0.5 truncated toward zero
  m_form.Add(MakeItem(30.4, 40, 100, 90.6, "A"));
  CDiagramEntity* line = new CDiagramLine();
  // The line runs from right to left, so both ends must be compared: the smallest x is 30.4 from
  // A, not the line's 50, and the largest is 200. The size is 200 - 30.4 = 169.6, rounded to 170,
  // and 90.6 - 10 = 80.6, rounded to 81.
  line->SetRect(200, 10, 50, 60);
  m_form.Add(line);
  EXPECT_EQ(m_form.GetStartPoint(), CPoint(30, 10));
  EXPECT_EQ(m_form.GetTotalSize(), CSize(170, 81));
}

TEST_F(ContainerTest, CopyAndTwoPastesRegroup) {
  CDiagramEntity* a = MakeItem(0, 0, 10, 10, "A", 7);
  CDiagramEntity* b = MakeItem(20, 0, 30, 10, "B", 7);
  CDiagramEntity* c = MakeItem(40, 0, 50, 10, "C", 0);
  for (CDiagramEntity* i : {a, b, c}) m_form.Add(i);
  a->Select(true);  // selects B too
  c->Select(true);
  m_form.CopyAllSelected();
  ASSERT_EQ(m_form.ObjectsInPaste(), 3);
  for (const CDiagramEntity* held : *m_form.GetClipboardData()) {
    EXPECT_EQ(held->GetParent(), nullptr);  // nothing in the clipboard points into a document
    EXPECT_TRUE(held->IsSelected());
  }
  // The shift by ten happens when copying, not when pasting, which is why two pastes land on the
  // same spot.
  EXPECT_EQ(m_clipboard.GetData()[0]->GetRect(), CRect(10, 10, 20, 20));
  m_form.Paste();
  m_form.Paste();
  ASSERT_EQ(m_form.GetSize(), 9);
  const auto& items = m_form.GetData();
  EXPECT_EQ(items[3]->GetRect(), CRect(10, 10, 20, 20));
  EXPECT_EQ(items[6]->GetRect(), CRect(10, 10, 20, 20));  // both pastes at the same place
  // Each paste gives a held group a new number shared by its members, so A and B stay together but
  // join neither the originals in 7 nor the other paste. C had no group and keeps 0.
  EXPECT_EQ(items[3]->GetGroup(), items[4]->GetGroup());
  EXPECT_EQ(items[6]->GetGroup(), items[7]->GetGroup());
  EXPECT_NE(items[3]->GetGroup(), 7);
  EXPECT_NE(items[3]->GetGroup(), items[6]->GetGroup());
  EXPECT_EQ(items[5]->GetGroup(), 0);
  for (size_t i = 3; i < 9; ++i) EXPECT_EQ(items[i]->GetParent(), &m_form);
  // The clones hold the copied items' lines, moved by ten, under unique names.
  std::unique_ptr<CDiagramEntity> clone(a->Clone());
  EXPECT_EQ(clone->GetLine(), a->GetLine());
  EXPECT_EQ(items[3]->GetName(), "UNKNOWN_001");
  EXPECT_EQ(m_form.ObjectsInPaste(), 3);  // pasting does not consume
  m_form.ClearPaste();
  EXPECT_EQ(m_form.ObjectsInPaste(), 0);
}

TEST_F(ContainerTest, PasteAtPutsTheTopLeftCornerOnThePoint) {
  m_form.Add(MakeItem(30, 50, 40, 60, "A", 3));
  m_form.Add(MakeItem(45, 40, 55, 45, "B", 3));
  // Both items are in group 3, so selecting the first selects the second too and both are copied.
  m_form.GetAt(0)->Select(true);
  m_form.CopyAllSelected();  // held at (40, 60) and (55, 50): smallest left 40, top 50
  m_form.SetModified(false);
  m_form.PasteAt(CPoint(100, 100));
  ASSERT_EQ(m_form.GetSize(), 4);
  // The smallest left 40 and smallest top 50 come from different items, so both move by 60 and 50:
  // (40, 60) goes to (100, 110) and (55, 50) to (115, 100). Their distance from each other is
  // kept.
  EXPECT_EQ(m_form.GetAt(2)->GetRect(), CRect(100, 110, 110, 120));
  EXPECT_EQ(m_form.GetAt(3)->GetRect(), CRect(115, 100, 125, 105));
  EXPECT_EQ(m_form.GetAt(2)->GetGroup(), 3);  // the held groups stand
  EXPECT_TRUE(m_form.IsModified());           // added through Add
  EXPECT_EQ(m_form.GetTabOrder().nCount, 4);
  for (const CDiagramEntity* held : m_clipboard.GetData()) EXPECT_EQ(held->GetParent(), nullptr);

  // The spec's example: held items at 30 and 40 move by 70 and 60.
  CDiagramClipboardHandler other;
  CDiagramEntityContainer target(&other);
  CDiagramEntity* src = MakeItem(20, 30, 30, 40, "S");
  target.Add(src);
  target.Copy(src);  // held at (30, 40)
  target.PasteAt(CPoint(100, 100));
  EXPECT_EQ(target.GetAt(1)->GetRect(), CRect(100, 100, 110, 110));

  CDiagramEntityContainer none(nullptr);
  none.PasteAt(CPoint(1, 1));  // no handler set: nothing
  EXPECT_EQ(none.GetSize(), 0);
  EXPECT_EQ(none.GetClipboardData(), nullptr);
}

// Both containers use one clipboard, yet the form counts and pastes none of the report's items.
// The refusal depends on the kind of item held, not on the clipboard being empty, as the report's
// own paste shows.
TEST_F(ContainerTest, EachContainerPastesOnlyItsOwnKind) {
  CDiagramEntityContainer report(&m_clipboard, kReportMode);
  auto* box = new CReportTestItem();
  box->SetRect(0, 0, 10, 10);
  report.Add(box);
  report.Copy(box);
  EXPECT_EQ(report.ObjectsInPaste(), 1);
  EXPECT_EQ(m_form.ObjectsInPaste(), 0);
  m_form.Paste();
  m_form.PasteAt(CPoint(5, 5));
  EXPECT_EQ(m_form.GetSize(), 0);
  report.Paste();
  EXPECT_EQ(report.GetSize(), 2);
}

TEST_F(ContainerTest, TheProcessClipboardIsSharedByDefault) {
  CDiagramEntityContainer one;
  CDiagramEntityContainer two;
  CDiagramEntity* a = MakeItem(0, 0, 5, 5, "A");
  one.Add(a);
  one.Copy(a);
  EXPECT_EQ(one.GetClipboardHandler(), &hx::DesignClipboard());
  two.Paste();
  EXPECT_EQ(two.GetSize(), 1);
  EXPECT_EQ(two.GetClipboardHandler(), &hx::DesignClipboard());
  // This clipboard outlives both containers, so it is emptied to keep the copied item from
  // reaching later tests.
  hx::DesignClipboard().ClearPaste();
}

TEST_F(ContainerTest, TabOrderXml) {
  // The record count is set apart from the names, so a table can hold more records than included
  // ones. Records are assigned by index without growing the vector, which works because a fresh
  // table already has room for them.
  auto lines = [&](std::vector<std::string> names, int records) {
    CDiagramEntityContainer c(&m_clipboard);
    CTabOrderTable& t = c.GetTabOrder();
    t.nCount = int16_t(records);
    for (size_t i = 0; i < names.size(); ++i) t.vRecords[i] = {names[i], int32_t(i), true};
    std::vector<std::string> out;
    c.WriteTabOrderXml(out);
    return out;
  };
  auto line = [](const char* p, const char* r, const char* n) {
    return std::string("      <TAB_DEFN prev = '") + p + "'  ref = '" + r + "' next = '" + n + "' />  ";
  };
  // The included names form a ring in position order, and the first line is about the second name:
  // A, B, C. The line for A comes last, between D and B.
  EXPECT_EQ(lines({"A", "B", "C", "D"}, 4),
            (std::vector<std::string>{line("A", "B", "C"), line("B", "C", "D"), line("C", "D", "A"), line("D", "A", "B")}));
  // Three records pass the size check, but only two are included, so each name has the other as
  // both neighbours. Names are written in capitals.
  EXPECT_EQ(lines({"a", "b"}, 3), (std::vector<std::string>{line("A", "B", "A"), line("B", "A", "B")}));
  EXPECT_TRUE(lines({"A", "B"}, 2).empty());  // fewer than three records
  EXPECT_TRUE(lines({"A"}, 3).empty());       // fewer than two included
  auto escaped = lines({"it's \"q\"", "a<b>c", "ref", "next"}, 4);
  ASSERT_EQ(escaped.size(), 4u);
  // Quotes and the greater-than sign are replaced after capitals are made, as the lower-case
  // replacement codes show; the less-than sign is written unchanged.
  EXPECT_EQ(escaped[0], line("IT&sqt;S &dqt;Q&dqt;", "A<B&gt;C", "REF"));
  EXPECT_EQ(escaped[2], line("REF", "NEXT", "IT&sqt;S &dqt;Q&dqt;"));
}

TEST_F(ContainerTest, ExportsCollectTheItemsFragments) {
  m_form.Add(MakeItem(0, 0, 1, 1, "A"));
  m_form.Add(MakeItem(0, 0, 1, 1, "B"));
  std::vector<std::string> lines;
  m_form.ExportControls(lines, false);
  // Test items give empty texts, and the controls export still adds one entry for each item, while
  // the other three exports add none.
  EXPECT_EQ(lines, (std::vector<std::string>{"", ""}));  // empty texts included
  lines.clear();
  m_form.ExportActions(lines);
  m_form.ExportDataTypes(lines);
  m_form.ExportValidations(lines);
  EXPECT_TRUE(lines.empty());  // empty texts left out
}

TEST_F(ContainerTest, ClearEmptiesItemsStacksAndTable) {
  m_form.SetUndoStackSize(3);
  m_form.Add(MakeItem(0, 0, 1, 1, "A"));
  m_form.Snapshot();
  m_form.Clear();
  EXPECT_EQ(m_form.GetSize(), 0);
  EXPECT_EQ(m_form.GetUndoCount(), 0);
  EXPECT_EQ(m_form.GetTabOrder().nCount, 0);
  // Adding A had set the modified flag, so Clear itself must have reset it.
  EXPECT_FALSE(m_form.IsModified());
}

}  // namespace
