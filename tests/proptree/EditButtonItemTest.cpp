/*
 * Drives the edit item that has a button at its right end, through real mouse and key events on a
 * shown tree. The fixture builds two such items under one category, one plain with a logging
 * mediator and one with the numeric option. Tests open a row by a click or Activate and then read
 * two logs: m_calls for the mediator and m_sink for the tree's notifications. The dialog test
 * builds its own tree, as it needs a default button around it.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "proptree/OptionTreeItemEditButton.h"

namespace {

class EditButtonItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(300, 200, "Files");
    m_path = new COptionTreeItemEditButton;
    m_tree->InsertItem(m_path, m_category);
    m_path->SetLabelText("Path");
    ASSERT_TRUE(m_path->CreateEditItem(0, 0, ""));
    m_path->SetEditText(std::string("/tmp/a"));
    m_path->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    m_number = new COptionTreeItemEditButton;
    m_tree->InsertItem(m_number, m_category);
    m_number->SetLabelText("Count");
    ASSERT_TRUE(m_number->CreateEditItem(OT_EDIT_NUMERIC, 0, ""));
    ShowTree();
  }
  COptionTreeItemEditButton* m_path = nullptr;
  COptionTreeItemEditButton* m_number = nullptr;
};

TEST_F(EditButtonItemTest, ButtonSitsRightAndReportsItsCommand) {
  QWidget* vp = m_tree->GetListWindow()->viewport();
  // This lands in the first item's row, below the category heading. The later press at y = 46
  // lands in the second item's row.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 25));
  ASSERT_TRUE(m_path->IsActivated());
  const CRect v = m_path->GetValueRect();
  QWidget* edit = m_path->GetEditor();
  QPushButton* button = m_path->GetButton();
  ASSERT_TRUE(button->isVisible());
  // The button takes the last 20 pixels of the value cell and the edit gets the rest, so the two
  // do not overlap.
  EXPECT_EQ(edit->geometry(), QRect(v.left, v.top, v.Width() - 20, v.Height()));
  EXPECT_EQ(button->geometry(), QRect(v.right - 20, v.top, 20, v.Height()));
  EXPECT_EQ(button->text(), "...");
  // The open row, for people to look at.
  QDir().mkpath(QStringLiteral(HX_BIN_DIR "/../ui"));
  m_host.grab().save(QStringLiteral(HX_BIN_DIR "/../ui/edit-button-open.png"));
  m_sink.log.clear();
  m_calls.clear();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(button->hasFocus());  // the press took the focus, nothing committed
  EXPECT_TRUE(m_calls.empty());
  EXPECT_EQ(m_sink.log, std::vector<std::string>{"-1111 Path"});
  EXPECT_TRUE(edit->isVisible());
  // The button's focus going to another row ends the edit.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 46));
  EXPECT_FALSE(button->isVisible());
  EXPECT_FALSE(m_path->IsActivated());
}

TEST_F(EditButtonItemTest, NumberStyleDropsNonDigits) {
  m_number->Activate();
  QWidget* edit = m_number->GetEditor();
  TestHost().ClearLog();
  // The letter and the minus are dropped one by one as they arrive, leaving "12".
  QTest::keyClicks(edit, "1a-2");
  std::string text;
  m_number->GetEditText(text);
  EXPECT_EQ(text, "12");
  EXPECT_TRUE(TestHost().Log().empty());  // no mask, so no beep
}

TEST_F(EditButtonItemTest, KeysStayInADialog) {
  QDialog dialog;
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  int accepted = 0;
  QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
  // The tree is a child of the dialog but lives on the stack. Declared after the dialog, it is
  // destroyed first and leaves its parent before the dialog deletes its children.
  COptionTree tree(&dialog);
  tree.setGeometry(0, 30, 300, 150);
  auto* category = new COptionTreeItem;
  tree.InsertItem(category);
  auto* item = new COptionTreeItemEditButton;
  tree.InsertItem(item, category);
  ASSERT_TRUE(item->CreateEditItem(0, 0, ""));
  category->Expand(true);
  dialog.resize(300, 200);
  ASSERT_TRUE(ShowActive(&dialog));
  tree.RefreshLayout();
  item->Activate();
  QTest::keyClick(item->GetEditor(), Qt::Key_Return);
  item->Activate();
  // Escape is sent to the button this time, so both widgets of the row are tested for keeping keys
  // from the dialog.
  item->GetButton()->setFocus();
  QTest::keyClick(item->GetButton(), Qt::Key_Escape);
  EXPECT_EQ(accepted, 0);
  // Escape reaching the dialog would reject and hide it, and Return would press the default button
  // and raise accepted.
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
