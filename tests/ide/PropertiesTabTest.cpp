// The Workspace pane's "Properties" tab on the real main window: the shared property tree
// with the frame's settings, filled as the form designer fills it, driven by clicks and
// keys.
#include <QDockWidget>
#include <QTabWidget>

#include "../proptree/TreeTestSupport.h"
#include "IdeTestSupport.h"
#include "ide/IdeCommands.h"
#include "proptree/OptionTree.h"
#include "ui/FormFacade.h"

namespace {

class PropertiesTabTest : public IdeTest {
 protected:
  COptionTree* Tree() const { return Frame()->GetPropertyTree(); }
  // A designer-like fill: General { Name, Caption }, Layout { Left }.
  void Fill() {
    m_general = Add("General");
    m_name = Add("Name", m_general, "Button1");
    m_caption = Add("Caption", m_general, "OK");
    m_layout = Add("Layout");
    m_left = Add("Left", m_layout, "10");
    m_general->Expand(true);
    m_layout->Expand(true);
    Tree()->RefreshLayout();
    Tree()->GetListWindow()->RunGeometry();
  }
  COptionTreeItem* Add(const char* pszLabel, COptionTreeItem* pParent = nullptr, const char* pszValue = "") {
    auto* pItem = new CTestTextItem(pszValue);
    pItem->SetLabelText(pszLabel);
    return Tree()->InsertItem(pItem, pParent);
  }
  QPoint ValuePoint(COptionTreeItem* pItem) const {
    const CRect& r = pItem->GetValueRect();
    return QPoint(r.left + 10, (r.top + r.bottom) / 2);
  }
  // Shows the Workspace pane at a size that holds every row.
  void ShowPane() {
    QDockWidget* pPane = Frame()->GetPane(CMD_VIEW_WORKSPACE);
    ASSERT_NE(pPane, nullptr);
    pPane->show();
    Frame()->resize(900, 600);
    Frame()->resizeDocks({pPane}, {300}, Qt::Horizontal);
    QApplication::processEvents();
    ASSERT_TRUE(Tree()->isVisible());
  }
  COptionTreeItem *m_general = nullptr, *m_name = nullptr, *m_caption = nullptr, *m_layout = nullptr, *m_left = nullptr;
};

TEST_F(PropertiesTabTest, WorkspaceHoldsTheSharedTreeAsItsOneTab) {
  QDockWidget* pPane = Frame()->GetPane(CMD_VIEW_WORKSPACE);
  ASSERT_NE(pPane, nullptr);
  EXPECT_EQ(pPane->windowTitle(), "Workspace");
  auto* pTabs = qobject_cast<QTabWidget*>(pPane->widget());
  ASSERT_NE(pTabs, nullptr);
  ASSERT_EQ(pTabs->count(), 1);
  EXPECT_EQ(pTabs->tabText(0), "Properties");
  auto* pTree = qobject_cast<COptionTree*>(pTabs->widget(0));
  ASSERT_NE(pTree, nullptr);
  EXPECT_EQ(pTree, Tree());
  EXPECT_EQ(hx::ui::SharedPropertyTree(), pTree);
  // Clicks are reported to the frame by posting, the label column keeps its width and
  // the text sits 4 pixels in.
  EXPECT_TRUE(pTree->IsNotifyOn());
  EXPECT_FALSE(pTree->IsAutoColumnWidth());
  EXPECT_EQ(pTree->GetPadding(), 4);
  EXPECT_EQ(pTree->GetItemCount(), 0);
}

TEST_F(PropertiesTabTest, RowsAnswerClicksAndKeysAndDrawTheirTexts) {
  ShowPane();
  Fill();
  QWidget* pViewport = Tree()->GetListWindow()->viewport();
  QTest::mouseClick(pViewport, Qt::LeftButton, {}, ValuePoint(m_name));
  EXPECT_EQ(Tree()->GetFocusedItem(), m_name);
  EXPECT_TRUE(m_name->IsActivated());
  // The item's editor opened over its value, inside the tab.
  ASSERT_NE(m_name->GetEditor(), nullptr);
  EXPECT_TRUE(m_name->GetEditor()->isVisible());
  // Keys on the list move the row focus.
  Tree()->GetListWindow()->setFocus();
  QTest::keyClick(Tree()->GetListWindow(), Qt::Key_Down);
  EXPECT_EQ(Tree()->GetFocusedItem(), m_caption);
  QTest::keyClick(Tree()->GetListWindow(), Qt::Key_End);
  EXPECT_EQ(Tree()->GetFocusedItem(), m_left);
  // Collapsing a category by double click hides its rows.
  const CRect& rLabel = m_general->GetLabelRect();
  QTest::mouseDClick(pViewport, Qt::LeftButton, {}, QPoint(rLabel.left + 30, (rLabel.top + rLabel.bottom) / 2));
  EXPECT_FALSE(m_general->IsExpanded());
  // A posted click report reaches the frame, which leaves it alone.
  EXPECT_TRUE(Tree()->ReportClick(m_left, 1));
  QApplication::processEvents();
  EXPECT_EQ(Tree()->GetItemCount(), 5);
  // The rows' texts are drawn: the value column holds dark text pixels.
  const QImage grab = pViewport->grab().toImage();
  int nDark = 0;
  const CRect& rValue = m_left->GetValueRect();
  for (int y = rValue.top; y < rValue.bottom; ++y)
    for (int x = rValue.left; x < std::min(rValue.right, grab.width()); ++x) nDark += qGray(grab.pixel(x, y)) < 100;
  EXPECT_GT(nDark, 5);
  if (const char* pszShot = getenv("HX_SHOT")) Frame()->grab().save(QString::fromUtf8(pszShot));
}

TEST_F(PropertiesTabTest, ClosingTheFrameLetsGoOfTheSharedTree) {
  ShowPane();
  Fill();
  StopApp();
  EXPECT_EQ(hx::ui::SharedPropertyTree(), nullptr);
}

}  // namespace
