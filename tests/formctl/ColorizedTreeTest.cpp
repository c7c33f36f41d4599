// The colourized tree of the forms on an active fake form window: paths, check states,
// search and walks, the press rules, drags with a set tick source, label editing, item
// tips, styles across removals, painting, the focus frame and validation.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "FormTestSupport.h"
#include "formctl/FormClock.h"
#include "formctl/XMLFormColorizedTree.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/FormQt.h"

namespace {

using Item = QTreeWidgetItem;

// The fake form, also keeping the value and path text of the double-click message (the
// text is only valid during the call).
class CTreeForm : public CFakeFormWindow {
 public:
  intptr_t OnControlMessage(QWidget* control, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    if (message == WM_XMLFORM_TREEDBLCLK) reports.push_back(std::to_string(wParam) + " " + reinterpret_cast<const char*>(lParam));
    return CFakeFormWindow::OnControlMessage(control, message, wParam, lParam);
  }
  std::vector<std::string> reports;
};

class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    CFormClock::SetTickSource([this] { return tick; });
    form = std::make_unique<CTreeForm>();
    tree = new CXMLFormColorizedTree;
    tree->Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 260, 280), form.get(), 16001);
    root = tree->InsertItem(nullptr, "Root", 0, 1, 0);
    tree->AttachToolTip();
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(280, 20, 380, 44), form.get(), 16002, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(ShowActive(form.get()));
    other->setFocus();
    QApplication::processEvents();
    form->log.clear();
  }
  void TearDown() override {
    form.reset();
    CFormClock::SetTickSource(nullptr);
  }
  Item* Path(const std::string& path) const { return tree->FindPath(root, path); }
  void Build(std::initializer_list<const char*> paths) {
    for (const char* p : paths) tree->AddPath(p);
    tree->ExpandBranch(root);
    QApplication::processEvents();
  }
  // One line per item, depth first: path, data, check bits, expanded, mark, style.
  std::string Dump() const {
    std::string out;
    for (Item* it = tree->topLevelItem(0); it; it = tree->GetNextItemInOrder(it)) {
      std::string path;
      tree->GetItemPath(it, path, true);
      out += path + " " + std::to_string(tree->GetItemData(it)) + " " +
             std::to_string(tree->GetItemState(it, TVIS_STATEIMAGEMASK)) +
             (tree->GetItemState(it, TVIS_EXPANDED) ? " E" : "") +
             (tree->GetItemState(it, TVIS_SELECTED) ? " S" : "") + (tree->HasStyle(it) ? " C" : "") + "\n";
    }
    return out;
  }
  std::string Names(Item* parent) const {
    std::string out;
    for (int i = 0; i < parent->childCount(); ++i) out += (i ? "," : "") + tree->GetItemText(parent->child(i));
    return out;
  }
  QPoint LabelOf(Item* item) const { return tree->GetItemTextRect(item).center(); }
  QPoint StateOf(Item* item) const {
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + 8, r.center().y());
  }
  void Press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(tree->viewport(), button, mods, at);
  }
  void Release(QPoint at) { QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at); }
  void MoveHeld(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(tree->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
  }
  // Press on one item, wait, drag over to another and release there.
  void Drag(Item* from, Item* to, uint32_t wait = 100, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Press(LabelOf(from), mods);
    tick += wait;
    MoveHeld(LabelOf(from) + QPoint(0, 12));
    MoveHeld(LabelOf(to));
    Release(LabelOf(to));
    QApplication::processEvents();
  }

  uint32_t tick = 1000;
  std::unique_ptr<CTreeForm> form;
  CXMLFormColorizedTree* tree = nullptr;
  CXMLFormEdit* other = nullptr;
  Item* root = nullptr;
};

TEST_F(Tree, PathsAreBuiltFoundAndNamed) {
  tree->AddPath("a/b");
  tree->AddPath("a/b");
  tree->AddPath("a/c");
  tree->AddPath("//d//");
  tree->AddPath("");
  EXPECT_EQ(Names(root), "a,d");
  EXPECT_EQ(Names(root->child(0)), "b,c");
  EXPECT_EQ(Names(root->child(1)), "");
  Item* b = root->child(0)->child(0);
  struct Case {
    const char* path;
    Item* expected;
  } cases[] = {{"a/b", b}, {"a/x", nullptr}, {"a/b/c", b}, {"x", nullptr}, {"", nullptr}, {"/a/", root->child(0)},
               {"A/b", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(tree->FindPath(root, c.path), c.expected) << c.path;
  EXPECT_EQ(tree->FindPath(root->child(1), "d"), nullptr);  // a childless start answers 0
  std::string down, up = "x:";
  tree->GetItemPath(b, down, true);
  tree->GetItemPath(b, up, false);
  EXPECT_EQ(down, "Root/a/b/");
  EXPECT_EQ(up, "x:b/a/Root/");
  EXPECT_EQ(CXMLFormColorizedTree::SplitPath("x//y/"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(CXMLFormColorizedTree::GetItemLevel(b), 2);
}

TEST_F(Tree, CheckStatesSummariseUpwardsAndWalk) {
  tree->EnableCheckBoxes(true);
  tree->DeleteChildItems(nullptr);
  root = tree->InsertItem(nullptr, "Root", 0, 1, 0);
  Build({"a/b", "a/c", "d"});
  Item* a = Path("a");
  Item* b = Path("a/b");
  EXPECT_EQ(tree->GetCheck(b), 1);
  EXPECT_EQ(tree->SetCheck(nullptr, 0), 0);
  EXPECT_EQ(tree->SetCheck(b, 0), 1);
  EXPECT_EQ(tree->GetCheck(b), 2);
  EXPECT_EQ(tree->GetCheck(a), 3);
  EXPECT_EQ(tree->GetCheck(root), 3);
  EXPECT_EQ(tree->SetCheck(a, 0), 1);
  EXPECT_EQ(tree->GetCheck(a), 4);
  EXPECT_EQ(tree->GetFirstCheckedItem(), a);
  EXPECT_EQ(tree->GetNextCheckedItem(a), b);
  EXPECT_EQ(tree->GetNextCheckedItem(b), nullptr);
  EXPECT_EQ(tree->GetPrevCheckedItem(Path("d")), b);
  tree->SetCheck(a, 1);  // 4 -> 3: still a checked descendant
  EXPECT_EQ(tree->GetCheck(a), 3);
  tree->SetCheck(b, 2);  // toggled off: the summaries go back up
  EXPECT_EQ(tree->GetCheck(b), 1);
  EXPECT_EQ(tree->GetCheck(a), 1);
  EXPECT_EQ(tree->GetCheck(root), 1);
  EXPECT_EQ(tree->GetFirstCheckedItem(), nullptr);
  // Refresh recomputes an item's own summary.
  tree->SetItemState(a, TREE_CHECKED_SOME << 12, TVIS_STATEIMAGEMASK);
  tree->SetCheck(a, 3);
  EXPECT_EQ(tree->GetCheck(a), 2);
  // Items inserted with check boxes off have no state and are never checked.
  tree->EnableCheckBoxes(false);
  Item* plain = tree->InsertItem(root, "p", 0, 1, 0);
  EXPECT_EQ(tree->GetCheck(plain), 0);
  tree->SetCheck(plain, 0);
  EXPECT_EQ(tree->GetCheck(plain), 0);
  EXPECT_FALSE(tree->IsChecked(plain));
}

TEST_F(Tree, FindItemWordsCaseWrapAndStart) {
  Build({"cab", "ab_x", "x ab", "ab1", "\xC3\xA9" "ab", "AB z"});
  struct Case {
    const char* text;
    bool matchCase, forward, whole;
    const char* start;
    const char* expected;
  } cases[] = {
      {"ab", false, true, true, "cab", "x ab"},       // "cab" and "ab_x" are words of their own
      {"ab", false, true, true, "ab1", "ab1"},        // digits separate; the start is tried first
      {"ab", false, true, false, "cab", "cab"},
      {"ab", false, true, true, "\xC3\xA9" "ab", "AB z"},  // "é" is a letter
      {"AB", true, true, false, "cab", "AB z"},
      {"ab", true, true, true, "AB z", "x ab"},       // wraps to the top
      {"ab", false, false, true, "x ab", "x ab"},
      {"ab", false, false, true, "ab_x", "AB z"},     // backwards wraps to the end
      {"zz", false, true, false, "cab", nullptr},
      {"", false, true, false, "cab", nullptr},
  };
  for (const Case& c : cases) {
    Item* found = tree->FindItem(c.text, c.matchCase, c.forward, c.whole, Path(c.start));
    EXPECT_EQ(found ? tree->GetItemText(found) : std::string("none"), c.expected ? c.expected : "none")
        << c.text << " from " << c.start;
  }
  tree->setCurrentItem(nullptr);
  EXPECT_EQ(tree->FindItem("ab", false, true, false, nullptr), nullptr);
}

TEST_F(Tree, WalksAndItemData) {
  Build({"a/b", "a/c", "d/e"});
  const char* order[] = {"Root", "a", "b", "c", "d", "e"};
  Item* it = root;
  for (const char* name : order) {
    ASSERT_TRUE(it) << name;
    EXPECT_EQ(tree->GetItemText(it), name);
    it = tree->GetNextItemInOrder(it);
  }
  EXPECT_EQ(it, nullptr);
  EXPECT_EQ(tree->GetPrevItemInOrder(Path("d")), Path("a/c"));
  EXPECT_EQ(tree->GetPrevItemInOrder(Path("a")), root);
  EXPECT_EQ(tree->GetLastItem(nullptr), Path("d/e"));
  tree->SetItemData(Path("a/c"), 7);
  tree->SetItemData(Path("d/e"), 9);
  EXPECT_EQ(tree->FindItemData(Path("a"), 7), Path("a/c"));   // among its descendants
  EXPECT_EQ(tree->FindItemData(Path("a"), 9), Path("d/e"));   // a following sibling's branch
  EXPECT_EQ(tree->FindItemData(Path("d"), 7), nullptr);       // never backwards
  EXPECT_EQ(tree->FindItemData(nullptr, 0), nullptr);
  EXPECT_EQ(tree->FindItemData(Path("a"), 0), Path("a"));
}

TEST_F(Tree, HitTestParts) {
  tree->EnableCheckBoxes(true);
  tree->DeleteChildItems(nullptr);
  root = tree->InsertItem(nullptr, "Root", 0, 1, 0);
  Build({"a/b"});
  Item* a = Path("a");
  const QRect row = tree->visualItemRect(a);
  const QRect text = tree->GetItemTextRect(a);
  struct Case {
    QPoint at;
    Item* item;
    CXMLFormColorizedTree::HitPart part;
  } cases[] = {
      {QPoint(row.left() - 4, row.center().y()), a, CXMLFormColorizedTree::kButton},
      {QPoint(2, row.center().y()), a, CXMLFormColorizedTree::kIndent},
      {QPoint(row.left() + 4, row.center().y()), a, CXMLFormColorizedTree::kStateIcon},
      {text.center(), a, CXMLFormColorizedTree::kLabel},
      {QPoint(text.right() + 10, row.center().y()), a, CXMLFormColorizedTree::kRightOfLabel},
      {QPoint(20, 250), nullptr, CXMLFormColorizedTree::kNowhere},
  };
  for (const Case& c : cases) {
    const auto hit = tree->HitTest(c.at);
    EXPECT_EQ(hit.item, c.item) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(hit.part, c.part) << c.at.x() << "," << c.at.y();
  }
  // The icon lies between the state icon and the label once pictures are given.
  QImage pictures(5 * 16, 16, QImage::Format_RGB32);
  pictures.fill(Qt::white);
  tree->SetImageLists(pictures, pictures);
  const QRect withIcon = tree->GetItemTextRect(a);
  EXPECT_EQ(withIcon.left(), text.left() + 18);
  EXPECT_EQ(tree->HitTest(QPoint(text.left() + 4, row.center().y())).part, CXMLFormColorizedTree::kIcon);
}

TEST_F(Tree, PressRules) {
  tree->EnableCheckBoxes(true);
  tree->EnableDragDrop(true);
  tree->DeleteChildItems(nullptr);
  root = tree->InsertItem(nullptr, "Root", 0, 1, 0);
  Build({"p/a", "p/b", "p/c", "p/d", "q/x"});
  tree->setCurrentItem(Path("q"));
  // A state-icon press toggles only the check.
  Press(StateOf(Path("p/a")));
  EXPECT_EQ(tree->GetCheck(Path("p/a")), 2);
  EXPECT_EQ(tree->currentItem(), Path("q"));
  EXPECT_TRUE(tree->GetSelectionSet().empty());
  // A press on an expand button changes nothing.
  const std::string before = Dump();
  const QRect prow = tree->visualItemRect(Path("p"));
  Press(QPoint(prow.left() - 4, prow.center().y()));
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(tree->currentItem(), Path("q"));
  // Ctrl marks siblings; Ctrl on another parent's leaf changes nothing.
  Press(LabelOf(Path("p/a")));
  Press(LabelOf(Path("p/b")), Qt::ControlModifier);
  EXPECT_EQ(tree->GetSelectionSet(), (std::vector<Item*>{Path("p/a"), Path("p/b")}));
  EXPECT_TRUE(tree->GetItemState(Path("p/b"), TVIS_SELECTED));
  const std::string marked = Dump();
  Press(LabelOf(Path("q/x")), Qt::ControlModifier);
  EXPECT_EQ(Dump(), marked);
  EXPECT_EQ(tree->GetSelectionSet().size(), 2u);
  EXPECT_EQ(tree->currentItem(), Path("p/b"));
  // Ctrl again on a marked leaf takes the mark off.
  Press(LabelOf(Path("p/b")), Qt::ControlModifier);
  EXPECT_FALSE(tree->GetItemState(Path("p/b"), TVIS_SELECTED));
  // Shift marks the siblings between.
  Press(LabelOf(Path("p/a")));
  Press(LabelOf(Path("p/d")), Qt::ShiftModifier);
  for (const char* name : {"p/a", "p/b", "p/c", "p/d"}) EXPECT_TRUE(tree->GetItemState(Path(name), TVIS_SELECTED)) << name;
  EXPECT_EQ(tree->currentItem(), Path("p/d"));
  EXPECT_EQ(tree->GetFirstSelectedItem(), nullptr);  // marks are on leaves, not top-level items
  EXPECT_EQ(tree->GetNextSelectedItem(Path("p/a")), Path("p/b"));
  EXPECT_EQ(tree->GetPrevSelectedItem(Path("p/c")), Path("p/b"));
  // A plain press clears the marks.
  Press(LabelOf(Path("p/c")));
  EXPECT_FALSE(tree->GetItemState(Path("p/a"), TVIS_SELECTED));
  EXPECT_EQ(tree->GetSelectionSet(), (std::vector<Item*>{Path("p/c")}));
}

TEST_F(Tree, RightClickOnALeafMakesItTheCaretAndHighlightsTheFormer) {
  Build({"p/a", "p/b"});
  tree->setCurrentItem(Path("p"));
  Press(LabelOf(Path("p/b")), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(tree->currentItem(), Path("p/b"));
  EXPECT_EQ(tree->GetDropHighlight(), Path("p"));
  // On a level-1 item the caret stays.
  Press(LabelOf(Path("p")), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(tree->currentItem(), Path("p/b"));
  // Shift+F10 works on the caret.
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(tree->currentItem(), Path("p/b"));
  EXPECT_EQ(tree->GetDropHighlight(), Path("p/b"));
}

TEST_F(Tree, DragsStartAfterTheDelayAndMoveBranches) {
  tree->EnableDragDrop(true);
  Build({"p/a", "p/b", "q/y"});
  tree->SetItemData(Path("p/a"), 5);
  // 79 ms: no drag; the form hears the begin-drag.
  Drag(Path("p/a"), Path("q/y"), 79);
  EXPECT_EQ(Names(Path("p")), "a,b");
  ASSERT_FALSE(form->log.empty());
  EXPECT_EQ(form->log.back().rfind("notify 16001 " + std::to_string(TVN_BEGINDRAG), 0), 0u) << form->log.back();
  // 80 ms: a level-2 leaf dropped on a level-2 leaf goes right after it.
  Drag(Path("p/a"), Path("q/y"), 80);
  EXPECT_EQ(Names(Path("p")), "b");
  EXPECT_EQ(Names(Path("q")), "y,a");
  EXPECT_EQ(tree->GetItemData(Path("q/a")), 5);
  EXPECT_EQ(tree->currentItem(), Path("q/a"));
  EXPECT_FALSE(tree->IsDragging());
  EXPECT_EQ(tree->GetDragImage(), nullptr);
  EXPECT_EQ(tree->GetDropHighlight(), nullptr);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // Onto a level-1 item: its last child; onto a top-level item: nothing.
  Drag(Path("q/a"), Path("p"));
  EXPECT_EQ(Names(Path("p")), "b,a");
  const std::string before = Dump();
  Drag(Path("p/a"), root);
  EXPECT_EQ(Dump(), before);
}

TEST_F(Tree, RefusedTargetsMoveNothingAndShowTheNoDropCursor) {
  tree->EnableDragDrop(true);
  tree->SetLeafOnly(false);
  Build({"p/a/x", "p/b"});
  const std::string before = Dump();
  for (const char* target : {"p/a", "p", "p/a/x"}) {
    Item* a = Path("p/a");
    Press(LabelOf(a));
    tick += 100;
    MoveHeld(LabelOf(a) + QPoint(10, 0));
    MoveHeld(LabelOf(Path(target)));
    EXPECT_TRUE(tree->IsDragging()) << target;
    EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::ForbiddenCursor) << target;
    Release(LabelOf(Path(target)));
    EXPECT_EQ(Dump(), before) << target;
  }
  // A target that takes the drop shows the cross.
  Press(LabelOf(Path("p/b")));
  tick += 100;
  MoveHeld(LabelOf(Path("p/b")) + QPoint(0, -10));
  MoveHeld(LabelOf(Path("p/a")));
  EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::CrossCursor);
  // Escape ends it with the tree unchanged.
  QTest::keyClick(tree, Qt::Key_Escape);
  EXPECT_FALSE(tree->IsDragging());
  EXPECT_EQ(tree->GetDragImage(), nullptr);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  Release(LabelOf(Path("p/a")));
  EXPECT_EQ(Dump(), before);
}

TEST_F(Tree, MultipleSelectionDrops) {
  tree->EnableDragDrop(true);
  Build({"p/a", "p/b", "p/c", "q/y"});
  // Ctrl on a and b, a plain press on c: dragging c moves c alone.
  Press(LabelOf(Path("p/a")));
  Press(LabelOf(Path("p/b")), Qt::ControlModifier);
  Drag(Path("p/c"), Path("q/y"));
  EXPECT_EQ(Names(Path("p")), "a,b");
  EXPECT_EQ(Names(Path("q")), "y,c");
  // Ctrl on a and b, dragging b with Ctrl held: both move beside y, in reverse order.
  Press(LabelOf(Path("p/a")));
  Press(LabelOf(Path("p/b")), Qt::ControlModifier);
  Drag(Path("p/b"), Path("q/y"), 100, Qt::ControlModifier);
  EXPECT_EQ(Names(Path("p")), "");
  EXPECT_EQ(Names(Path("q")), "y,a,b,c");
  EXPECT_TRUE(tree->GetSelectionSet().empty());
}

TEST_F(Tree, ADropOntoASelectedItemKeepsEveryItem) {
  tree->EnableDragDrop(true);
  tree->SetLeafOnly(false);
  tree->SetSameLevelDrop(false);
  Build({"p/a", "p/b"});
  tree->SetItemData(Path("p/a"), 1);
  tree->SetItemData(Path("p/b"), 2);
  Press(LabelOf(Path("p/a")));
  Press(LabelOf(Path("p/b")), Qt::ControlModifier);
  Drag(Path("p/a"), Path("p/b"));
  // a went under b; b, the target, stayed where it was with a below it.
  EXPECT_EQ(Names(Path("p")), "b");
  EXPECT_EQ(Names(Path("p/b")), "a");
  EXPECT_EQ(tree->GetItemData(Path("p/b/a")), 1);
}

TEST_F(Tree, LabelEditing) {
  tree->EnableLabelEdit(true);
  Build({"p/leaf", "p/longlabel"});
  // Eight typed characters: six are kept.
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("p/leaf")));
  QApplication::processEvents();
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(edit);
  edit->selectAll();
  QTest::keyClicks(edit, "abcdefgh");
  EXPECT_EQ(edit->text(), "abcdef");
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Names(Path("p")), "abcdef,longlabel");
  // A longer label edited without typing stays whole.
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("p/longlabel")));
  QApplication::processEvents();
  edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(edit);
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Names(Path("p")), "abcdef,longlabel");
  // Escape keeps the old text.
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("p/abcdef")));
  QApplication::processEvents();
  edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(edit);
  edit->selectAll();
  QTest::keyClicks(edit, "zz");
  QTest::keyClick(edit, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(Names(Path("p")), "abcdef,longlabel");
  // An item with children does not edit.
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("p")));
  QApplication::processEvents();
  EXPECT_FALSE(tree->IsEditingLabel());
  EXPECT_EQ(QApplication::focusWidget(), tree);
}

TEST_F(Tree, DoubleClickOnAColouredLeafReportsItsPath) {
  Build({"a/b", "a/c"});
  TreeItemColorInfo info{RGB(200, 0, 0), false, 77};
  tree->SetItemColor(Path("a/b"), &info);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("a/b")));
  EXPECT_EQ(form->reports, (std::vector<std::string>{"77 Root/a/b/"}));
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("a/c")));  // no colour info
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("a")));    // not a leaf
  EXPECT_EQ(form->reports.size(), 1u);
  // A level-1 leaf with colour info reports nothing either.
  tree->AddPath("d");
  tree->SetItemColor(Path("d"), &info);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, LabelOf(Path("d")));
  EXPECT_EQ(form->reports.size(), 1u);
}

TEST_F(Tree, StateTipsOnlyWithItemTips) {
  tree->EnableCheckBoxes(true);
  tree->DeleteChildItems(nullptr);
  root = tree->InsertItem(nullptr, "Root", 0, 1, 0);
  Build({"a"});
  const QPoint at = StateOf(Path("a"));
  auto ask = [&] {
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    QApplication::processEvents();
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(ask(), "");
  tree->EnableItemTips(true);
  EXPECT_EQ(ask(), "State : 4096");
  QToolTip::hideText();
}

TEST_F(Tree, RemovalsForgetStylesOfEveryRemovedItem) {
  Build({"a/b/c", "keep"});
  TreeItemColorInfo red{RGB(255, 0, 0), false, 1};
  TreeItemColorInfo blue{RGB(0, 0, 255), true, 2};
  tree->SetItemColor(Path("keep"), &blue);
  for (int cycle = 0; cycle < 20; ++cycle) {
    tree->SetItemColor(Path("a"), &red);
    tree->SetItemColor(Path("a/b"), &red);
    tree->SetItemColor(Path("a/b/c"), &red);
    if (cycle % 2)
      tree->RemoveItem(Path("a"));
    else
      tree->DeleteChildItems(Path("a")), tree->RemoveItem(Path("a"));
    for (int i = 0; i < 4; ++i) {
      Item* fresh = tree->InsertItem(root, "n" + std::to_string(i), 0, 1, 0);
      EXPECT_FALSE(tree->HasStyle(fresh)) << cycle;
      EXPECT_EQ(tree->GetItemColor(fresh), 0u);
    }
    tree->DeleteChildItems(nullptr);
    // The whole tree went: the styles with it, and the next build starts clean.
    root = tree->InsertItem(nullptr, "Root", 0, 1, 0);
    tree->AddPath("a/b/c");
    tree->AddPath("keep");
    tree->SetItemColor(Path("keep"), &blue);
  }
  // DeleteChildItems forgets only the styles of the items it removes.
  tree->SetItemColor(Path("a/b"), &red);
  tree->DeleteChildItems(Path("a/b"));
  EXPECT_EQ(tree->GetItemColor(Path("a/b")), RGB(255, 0, 0));
  EXPECT_EQ(tree->GetItemColor(Path("keep")), RGB(0, 0, 255));
}

TEST_F(Tree, PaintsBackgroundAndItemColours) {
  Build({"ink", "paper"});
  TreeItemColorInfo ink{RGB(255, 0, 0), false, 0};
  TreeItemColorInfo paper{RGB(0, 160, 0), true, 0};
  tree->SetItemColor(Path("ink"), &ink);
  tree->SetItemColor(Path("paper"), &paper);
  tree->setCurrentItem(nullptr);
  QApplication::processEvents();
  const QImage shot = tree->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() - 5, shot.height() - 5), ToQColor(CXMLFormColorizedTree::kDefaultBackColor));
  // Glyph edges blend with the paper: count pixels near the colour.
  auto count = [&](QRect r, QColor c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor p = shot.pixelColor(x, y);
        n += std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 && std::abs(p.blue() - c.blue()) < 60;
      }
    return n;
  };
  if (const char* out = std::getenv("HX_TREE_SHOT")) shot.save(QString::fromUtf8(out));
  const QRect inkRect = tree->GetItemTextRect(Path("ink"));
  const QRect paperRect = tree->GetItemTextRect(Path("paper"));
  EXPECT_GT(count(inkRect, QColor(255, 0, 0)), 0);
  EXPECT_GT(count(paperRect, QColor(0, 160, 0)), paperRect.width() * paperRect.height() / 2);
  tree->SetBackColor(RGB(10, 20, 30));
  QApplication::processEvents();
  const QImage dark = tree->viewport()->grab().toImage();
  EXPECT_EQ(dark.pixelColor(dark.width() - 5, dark.height() - 5), QColor(10, 20, 30));
}

TEST_F(Tree, FocusFrameAndTabAndTypeAhead) {
  Build({"alpha", "beta", "bravo"});
  tree->setCurrentItem(root);
  tree->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(ToCRect(tree->geometry()), CRect(16, 16, 264, 284));
  QTest::keyClick(tree, Qt::Key_B);
  EXPECT_EQ(tree->currentItem(), Path("beta"));
  tick += 10;
  QTest::keyClick(tree, Qt::Key_R);
  EXPECT_EQ(tree->currentItem(), Path("bravo"));
  // After the input interval the typed text starts again.
  tick += uint32_t(QApplication::keyboardInputInterval()) + 1;
  QTest::keyClick(tree, Qt::Key_A);
  EXPECT_EQ(tree->currentItem(), Path("bravo"));  // "a" occurs in "bravo" itself
  // Arrows do not navigate.
  QTest::keyClick(tree, Qt::Key_Up);
  EXPECT_EQ(tree->currentItem(), Path("bravo"));
  form->log.clear();
  QTest::keyClick(tree, Qt::Key_Tab);
  EXPECT_EQ(form->log, (std::vector<std::string>{"char 9"}));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(ToCRect(tree->geometry()), CRect(20, 20, 260, 280));
}

TEST_F(Tree, FailingValidationShowsTheRuleTipBelow) {
  Build({"a/b"});
  XmlFormValidationRule rule{16001, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "1,3", "Pick:", true};
  tree->SetValidationRule(&rule);
  tree->setCurrentItem(Path("a/b"));
  int result = 1;
  EXPECT_EQ(SendFormMessage(tree, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 0);
  CXMLFormCtrlToolTip* tip = tree->GetToolTip();
  ASSERT_TRUE(tip && tip->isVisible());
  EXPECT_EQ(tip->GetText().rfind(" Pick: ", 0), 0u) << tip->GetText();
  EXPECT_GE(tip->GetTipRect().top, tree->GetWindowRect().bottom);
  EXPECT_TRUE(tree->hasFocus());
  // 1619 is not answered and shows nothing.
  SendFormMessage(tree, WM_XMLFORM_HIDETIP);
  EXPECT_EQ(SendFormMessage(tree, WM_XMLFORM_SHOWTIP, 0, reinterpret_cast<intptr_t>("x")), 0);
  EXPECT_FALSE(tip->isVisible());
  // Without a caret the value is "/".
  rule.m_strArguments = "1,1";
  tree->setCurrentItem(nullptr);
  EXPECT_EQ(tree->OnValidate(nullptr, &result), 1);
  EXPECT_EQ(result, 1);
}

}  // namespace
