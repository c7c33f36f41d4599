/*
 * Runs one scenario for each item kind in kKinds: open the target's editor, scroll the tree to
 * both ends, then collapse the category above it. After each of these steps
 * ExpectNoEditorOverOtherRows compares the widgets inside the list's viewport with the target's
 * value rectangle. SetUp calls the kind's factory first and then adds filler rows, so the target
 * is the first row under the category and there is something to scroll. Rectangles are read only
 * after Settle has delivered events and run the layout.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "proptree/OptionTreeItemCheckBox.h"
#include "proptree/OptionTreeItemColor.h"
#include "proptree/OptionTreeItemComboBox.h"
#include "proptree/OptionTreeItemDate.h"
#include "proptree/OptionTreeItemEdit.h"
#include "proptree/OptionTreeItemEditButton.h"
#include "proptree/OptionTreeItemIPAddress.h"
#include "proptree/OptionTreeItemListBox.h"
#include "proptree/OptionTreeItemRadio.h"
#include "proptree/OptionTreeItemSpinner.h"

namespace {

using Factory = std::function<COptionTreeItem*(COptionTree*, COptionTreeItem*)>;

// Puts the item into the tree before anything else is done to it, because the factories call the
// kind's own create function afterwards, and that needs an item with a tree. Returning T* rather
// than the base pointer lets them call it without a cast.
template <class T>
T* Insert(COptionTree* tree, COptionTreeItem* parent) {
  auto* item = new T;
  tree->InsertItem(item, parent);
  item->SetLabelText("Target");
  return item;
}

// The name goes into failure messages and, with blanks and hyphens replaced, into the test name,
// so two kinds must still differ after that replacement.
struct KindCase {
  const char* name;
  Factory make;
};

const KindCase kKinds[] = {
    {"check box", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemCheckBox>(t, p);
       i->CreateCheckBoxItem(true, OT_CHECKBOX_SHOWCHECK | OT_CHECKBOX_SHOWTEXT);
       return static_cast<COptionTreeItem*>(i);
     }},
    {"radio", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemRadio>(t, p);
       i->CreateRadioItem();
       i->InsertNewRadio("as.string", true);
       i->InsertNewRadio("as.index", false);
       return static_cast<COptionTreeItem*>(i);
     }},
    {"edit", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemEdit>(t, p);
       i->CreateEditItem(0, 0, "");
       i->SetEditText(std::string("text"));
       return static_cast<COptionTreeItem*>(i);
     }},
    {"multi-line edit", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemEdit>(t, p);
       i->CreateEditItem(OT_EDIT_MULTILINE, ES_WANTRETURN, "");
       i->SetEditText(std::string("a\r\nb"));
       return static_cast<COptionTreeItem*>(i);
     }},
    {"edit button", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemEditButton>(t, p);
       i->CreateEditItem(0, 0, "");
       return static_cast<COptionTreeItem*>(i);
     }},
    {"list box", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemListBox>(t, p);
       i->CreateListBoxItem(0, 60);
       i->AddString("first");
       return static_cast<COptionTreeItem*>(i);
     }},
    {"check list", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemCheckListBox>(t, p);
       i->CreateCheckListBoxItem(0, 60);
       i->AddString(" fix.all.sides ");
       return static_cast<COptionTreeItem*>(i);
     }},
    {"combo box", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemComboBox>(t, p);
       i->CreateComboWindow(0);
       i->AddString("None");
       return static_cast<COptionTreeItem*>(i);
     }},
    {"date", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemDate>(t, p);
       i->CreateDateItem("", 0);
       return static_cast<COptionTreeItem*>(i);
     }},
    {"spinner", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemSpinner>(t, p);
       i->CreateSpinnerItem(0, 3, 0, 10);
       return static_cast<COptionTreeItem*>(i);
     }},
    {"colour", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemColor>(t, p);
       i->CreateColorItem(0, RGB(255, 0, 0), 0);
       return static_cast<COptionTreeItem*>(i);
     }},
    {"ip address", [](COptionTree* t, COptionTreeItem* p) {
       auto* i = Insert<COptionTreeItemIPAddress>(t, p);
       i->CreateIPAddressItem(0);
       return static_cast<COptionTreeItem*>(i);
     }},
};

class ScrollCollapseTest : public CTreeTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  // The target and 14 fillers make 15 rows under the category in a window 160 pixels high; the
  // test asserts that this gives a scroll range.
  void SetUp() override {
    MakeTree(300, 160, "Kinds");
    m_target = GetParam().make(m_tree, m_category);
    for (int i = 0; i < 14; ++i) {
      auto* filler = new CTestTextItem("filler");
      m_tree->InsertItem(filler, m_category);
      filler->SetLabelText("Filler " + std::to_string(i));
    }
    ShowTree();
  }
  // Several passes deliver events that were posted while earlier ones were handled. RunGeometry
  // then lays the rows out directly, so GetValueRect is current for the caller.
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    m_tree->GetListWindow()->RunGeometry();
  }
  // Opens the editor as a user would, by a click 30 pixels into the value and 4 below its top. The
  // first Settle must come before the rectangle is read, the second lets the editor appear.
  void Activate() {
    QApplication::setActiveWindow(&m_host);
    Settle();
    const CRect& v = m_target->GetValueRect();
    QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(v.left + 30, v.top + 4));
    Settle();
  }
  // Every editor widget still shown lies on the target's own, visible value.
  // Returns how many editor widgets are shown.
  int ExpectNoEditorOverOtherRows(const char* when) {
    Settle();
    int shown = 0;
    QWidget* vp = m_tree->GetListWindow()->viewport();
    const CRect& v = m_target->GetValueRect();
    for (QWidget* w : vp->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // isVisibleTo leaves the host window's own state out: it tells whether the widget would show
      // if the viewport did.
      if (!w->isVisibleTo(vp)) continue;
      ++shown;
      EXPECT_TRUE(m_target->IsVisible() && m_category->IsExpanded()) << GetParam().name << " " << when;
      // Direct children have their geometry in viewport coordinates, the same system as the value
      // rectangle. QRect::bottom() is the last row inside the widget: top 20 and height 20 give
      // 39.
      EXPECT_GE(w->geometry().top(), v.top) << GetParam().name << " " << when;
      EXPECT_LE(w->geometry().bottom(), v.bottom) << GetParam().name << " " << when;
    }
    return shown;
  }
  COptionTreeItem* m_target = nullptr;
};

TEST_P(ScrollCollapseTest, NoEditorLeftOverAnotherRow) {
  Activate();
  // At least one editor must be open here, or the later checks would pass with nothing to look at.
  EXPECT_GT(ExpectNoEditorOverOtherRows("active"), 0) << GetParam().name << ": the editor opens";
  QScrollBar* bar = m_tree->GetListWindow()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  // The count is ignored: an editor may be hidden or may move with its row, as long as one still
  // shown stays on the target's value.
  ExpectNoEditorOverOtherRows("scrolled down");
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  // Opened once more so that the collapse starts with an active editor. The scroll back to the top
  // comes first, since the click at (5, 5) has to meet the category's row.
  Activate();
  // The category's expand box collapses it: the rows and their editors go.
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(m_category->IsExpanded());
  EXPECT_EQ(ExpectNoEditorOverOtherRows("collapsed"), 0) << GetParam().name;
  const QImage shot = m_tree->GetListWindow()->viewport()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScrollCollapseTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                           // Test names may hold only letters, digits and underscores: "multi-line
                           // edit" becomes "multi_line_edit".
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ' || c == '-') c = '_';
                           return name;
                         });

}  // namespace
