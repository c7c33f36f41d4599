// The canvas's commands, its context menu through a fake presenter, and the properties
// hidden before an item leaves the container.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "designer/DiagramEditor.h"
#include "designer/model/DesignCodes.h"
#include "designer/model/DiagramClipboardHandler.h"
#include "designer/model/DiagramEntity.h"

namespace {

// Records every menu it is asked to show and answers with a chosen id.
class CFakePresenter : public CMenuPresenter {
 public:
  // Returns at once with the preset answer, so a test must set the answer before the click that
  // opens the menu. The entries are copied and can be checked afterwards.
  uint32_t Track(const std::vector<CMenuEntry>& entries, int32_t, int32_t, void*) override {
    shown.push_back(entries);
    return answer;
  }
  // Looks only at the latest menu and needs at least one to have been shown. A missing id is
  // reported as a failure, so an expected false cannot pass just because the entry is absent.
  bool Enabled(uint32_t id) const {
    for (const CMenuEntry& e : shown.back())
      if (e.uId == id) return e.bEnabled;
    ADD_FAILURE() << "no entry " << id;
    return false;
  }
  std::vector<std::vector<CMenuEntry>> shown;
  uint32_t answer = 0;
};

// An item that logs whether its properties are shown, into a log that outlives it.
class CShownItem : public CDiagramEntity {
 public:
  // The log is borrowed, and must outlive the item and every clone made from it.
  explicit CShownItem(std::vector<std::string>* log) : m_log(log) {}
  void BuildItemPropertyTree(void*, bool show) override { m_log->push_back(show ? "show" : "hide"); }
  ~CShownItem() override { m_log->push_back("freed"); }
  // The clone writes to the same log, so freeing a clipboard copy shows up there too.
  CDiagramEntity* Clone() const override {
    auto* clone = new CShownItem(m_log);
    clone->Copy(this);
    return clone;
  }

 private:
  std::vector<std::string>* m_log;
};

class DiagramCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMenuPresenter(&m_presenter);
    m_container.SetClipboardHandler(&m_clipboard);
    m_container.SetVirtualSize(CSize(700, 400));
    m_editor.Create(&m_container, CSize(800, 500));
    m_editor.show();
  }
  // The presenter is registered globally but dies with the fixture, so the pointer is withdrawn
  // first.
  void TearDown() override { SetMenuPresenter(nullptr); }
  // The container takes the item, and the tests never delete it. The returned pointer is good only
  // until the item is deleted or cut.
  CDiagramEntity* Add(double l, double t, double r, double b, bool selected = false) {
    auto* item = new CDiagramEntity();
    item->SetRect(l, t, r, b);
    m_container.Add(item);
    item->Select(selected);
    return item;
  }
  void RightClick(int x, int y) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(x, y), m_editor.viewport()->mapToGlobal(QPointF(x, y)), Qt::RightButton,
                    type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(m_editor.viewport(), &e);
    }
  }

  CFakePresenter m_presenter;
  std::vector<std::string> log;  // outlives the clipboard, whose copies log when freed
  // Members are destroyed in reverse order: the editor goes before the container it shows, and the
  // container before the clipboard it points to. Keep this order when adding members.
  CDiagramClipboardHandler m_clipboard;
  CDiagramEntityContainer m_container;
  CDiagramEditor m_editor;
};

}  // namespace

TEST_F(DiagramCommandsTest, AlignmentFollowsTheLastSelected) {
  CDiagramEntity* a = Add(10, 10, 30, 20, true);
  CDiagramEntity* b = Add(70, 40, 120, 60, true);
  CDiagramEntity* c = Add(40, 80, 50, 100, true);
  // The last selected item, c, is the model with its left edge at 40. b moves from 70 to 40 and
  // keeps its width of 50, which puts its right edge at 90.
  m_editor.LeftAlignSelected();
  for (CDiagramEntity* item : {a, b, c}) EXPECT_EQ(item->GetLeft(), 40);
  EXPECT_EQ(b->GetRight(), 90);  // width kept
  // c is 10 wide and 20 high, so a keeps its top left (40, 10) and now ends at (50, 30).
  m_editor.MakeSameSizeSelected();
  EXPECT_EQ(a->GetRect(), CRect(40, 10, 50, 30));
  m_editor.BottomAlignSelected();
  EXPECT_EQ(b->GetBottom(), 100);
  c->Select(false);
  b->Select(false);
  const CRect before = a->GetRect();
  m_editor.RightAlignSelected();  // one selected: nothing
  EXPECT_EQ(a->GetRect(), before);
}

TEST_F(DiagramCommandsTest, CanvasMenuGreysWhatCannotRun) {
  Add(10, 10, 30, 30, false);
  RightClick(500, 300);  // on the paper, away from the item
  ASSERT_EQ(m_presenter.shown.size(), 1u);
  const auto& entries = m_presenter.shown.back();
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[3].sText, "Paste to position");
  EXPECT_EQ(entries[4].uId, 0u);  // separator
  // Nothing is selected and nothing has been copied yet, so cut, group and both pastes are grey.
  EXPECT_FALSE(m_presenter.Enabled(CMD_EDIT_CUT));
  EXPECT_FALSE(m_presenter.Enabled(CMD_EDIT_PASTE));
  EXPECT_FALSE(m_presenter.Enabled(ID_EDIT_PASTE_AT));
  EXPECT_FALSE(m_presenter.Enabled(ID_EDIT_GROUP));

  // Copying fills the clipboard with the first item. The second is added already selected, which
  // makes two selected items and enables grouping.
  m_editor.SelectAll();
  m_editor.Copy();
  Add(50, 50, 60, 60, true);
  m_presenter.answer = ID_EDIT_PASTE_AT;
  RightClick(400, 200);
  EXPECT_TRUE(m_presenter.Enabled(CMD_EDIT_CUT));
  EXPECT_TRUE(m_presenter.Enabled(CMD_EDIT_PASTE));
  EXPECT_TRUE(m_presenter.Enabled(ID_EDIT_GROUP));
  ASSERT_EQ(m_container.GetSize(), 3);  // pasted at the right-click point
  EXPECT_EQ(m_container.GetAt(2)->GetRect().TopLeft(), CPoint(400, 200));
  EXPECT_TRUE(m_editor.OnUpdatePaste());
}

TEST_F(DiagramCommandsTest, ObjectCommandsMarkModifiedButCopy) {
  Add(10, 10, 30, 30, true);
  // Adding and selecting may have touched the flag, so it is cleared to show the effect of the
  // commands alone.
  m_container.SetModified(false);
  m_editor.OnCommand(CMD_COPY);
  EXPECT_FALSE(m_container.IsModified());
  m_editor.OnCommand(CMD_CUT);
  EXPECT_TRUE(m_container.IsModified());
  EXPECT_EQ(m_container.GetSize(), 0);
}

TEST_F(DiagramCommandsTest, PropertiesAreHiddenBeforeAnItemIsFreed) {
  auto* item = new CShownItem(&log);
  item->SetRect(10, 10, 40, 40);
  m_container.Add(item);
  item->Select(true);
  m_editor.ShowProperties();
  m_editor.DeleteAllSelected();
  // The order is the point: a hide after the item was freed would be a call on a dead object.
  EXPECT_EQ(log, (std::vector<std::string>{"show", "hide", "freed"}));

  log.clear();
  item = new CShownItem(&log);
  item->SetRect(10, 10, 40, 40);
  m_container.Add(item);
  item->Select(true);
  m_editor.Cut();
  // Cut also makes a copy for the clipboard, so only the first and last entries are checked. The
  // size assertion guards those two accesses.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "hide");
  EXPECT_EQ(log.back(), "freed");
}

TEST_F(DiagramCommandsTest, SaveWritesHeaderAndItemsAndClearsModified) {
  Add(10, 10, 30, 30);
  Add(40, 40, 60, 60);
  m_container.SetModified(true);
  std::vector<std::string> lines;
  m_editor.Save(lines);
  // One header line and one line for each of the two items, in container order.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], m_container.GetHeaderLine());
  EXPECT_EQ(lines[1], m_container.GetAt(0)->GetLine());
  EXPECT_FALSE(m_container.IsModified());
  EXPECT_TRUE(m_editor.LoadHeader(lines[0]));
}
