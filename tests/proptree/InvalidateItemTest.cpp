/*
 * Checks that invalidating a tree row repaints exactly the parts its flags name. An event filter
 * on the list's viewport gathers the painted regions, and Painted empties it, invalidates and runs
 * the event loop before reading the result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>

#include "TreeTestSupport.h"

namespace {

// Records the regions painted on a widget.
class CPaintRecorder : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region |= static_cast<QPaintEvent*>(event)->region();
    // Returning false lets the viewport go on to paint as usual.
    return false;
  }
  QRegion region;
};

class InvalidateItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 200, "Rows");
    for (const char* name : {"First", "Second", "Third"}) {
      auto* row = new CTestTextItem(name);
      m_tree->InsertItem(row, m_category);
      row->SetLabelText(name);
      m_rows.push_back(row);
    }
    ShowTree();
    // The first full paint has to be over before the filter is installed, or it could be recorded
    // too.
    QApplication::processEvents();
    m_tree->GetListWindow()->viewport()->installEventFilter(&m_paints);
  }
  QRegion Painted(COptionTreeItem* item, uint32_t flags) {
    m_paints.region = QRegion();
    m_tree->InvalidateItem(item, flags);
    QApplication::processEvents();
    return m_paints.region;
  }
  std::vector<CTestTextItem*> m_rows;
  CPaintRecorder m_paints;
};

TEST_F(InvalidateItemTest, RepaintsOnlyThePartOfTheRow) {
  const CRect v = m_rows[1]->GetValueRect();
  // An empty value rectangle would make the region comparisons pass without showing anything.
  ASSERT_GT(v.Width(), 0);
  const QRect label(0, v.top, v.left, v.Height()), value(v.left, v.top, v.Width(), v.Height());
  // Flag 1 is the label, 2 the value and 3 both. Exact equality also proves that the rows above
  // and below are left alone.
  EXPECT_EQ(Painted(m_rows[1], 1), QRegion(label));
  EXPECT_EQ(Painted(m_rows[1], 2), QRegion(value));
  EXPECT_EQ(Painted(m_rows[1], 3), QRegion(label) | QRegion(value));
  EXPECT_TRUE(Painted(m_rows[1], 0).isEmpty());
  EXPECT_TRUE(Painted(nullptr, 3).isEmpty());
  // Under the update lock nothing is repainted.
  m_tree->LockUpdate();
  EXPECT_TRUE(Painted(m_rows[1], 3).isEmpty());
  m_tree->UnlockUpdate();
}

}  // namespace
