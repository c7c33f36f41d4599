// The property dialog base and the two control dialogs, driven as a user would: typing into
// the edits and clicking "Apply" with QTest, the canvas's repaints counted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "designer/ControlPropertyDlgs.h"
#include "designer/model/ControlItems.h"

namespace {

// Stands in for the canvas: counts the paints a dialog's Redraw causes.
class CPaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// A base dialog that counts its window builds and its fills.
class CCountingDlg : public CDiagramPropertyDlg {
 public:
  CCountingDlg() : CDiagramPropertyDlg(8603) {}
  int builds = 0;
  int fills = 0;
  void SetValues() override { ++fills; }

 protected:
  bool OnInitDialog() override {
    // Returns true as a successful build would, so Create can report success while the counter
    // shows how often the window was really built.
    ++builds;
    return true;
  }
};

class PropertyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_canvas.resize(200, 100);
    m_canvas.show();
    // Lets the paint caused by showing the canvas arrive now. The counter is set to 0 after that,
    // so the tests count just the paints they cause.
    QApplication::processEvents();
    m_canvas.paints = 0;
  }
  // The dialogs' child widgets carry their control id in decimal as object name. An id without a
  // line edit gives null, which one test uses to show that a field is absent.
  QLineEdit* Edit(QWidget* dlg, int id) { return dlg->findChild<QLineEdit*>(QString::number(id)); }
  void Type(QWidget* dlg, int id, const QString& text) {
    QLineEdit* edit = Edit(dlg, id);
    ASSERT_NE(edit, nullptr);
    // keyClicks inserts at the cursor, so the old text is selected and deleted first. With empty
    // text no key follows and the field stays empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Clicks the real button, so the path from the click to OnApply is tested along with what it
  // does.
  void Apply(QWidget* dlg) {
    auto* button = dlg->findChild<QPushButton*>(QString::number(IDC_BUTTON_APPLY));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  CPaintCounter m_canvas;
};

TEST_F(PropertyDialogTest, BaseRedrawsOnlyAfterCreateAndBuildsItsWindowOnce) {
  CCountingDlg dlg;
  EXPECT_FALSE(dlg.HasWindow());
  EXPECT_EQ(dlg.GetRedrawWindow(), nullptr);
  dlg.Redraw();  // no redraw window yet: nothing
  EXPECT_EQ(m_canvas.paints, 0);

  ASSERT_TRUE(dlg.Create(8603, &m_canvas));
  // The second Create must succeed too, but without another OnInitDialog: builds stays at 1.
  ASSERT_TRUE(dlg.Create(8603, &m_canvas));
  EXPECT_EQ(dlg.builds, 1);
  EXPECT_TRUE(dlg.HasWindow());
  EXPECT_EQ(dlg.GetRedrawWindow(), &m_canvas);
  EXPECT_EQ(dlg.parent(), nullptr);  // owned by its item, never by the canvas
  dlg.Redraw();
  // No events are processed between the two lines, so Redraw has to paint the canvas at once and
  // not just queue an update.
  EXPECT_EQ(m_canvas.paints, 1);
}

TEST_F(PropertyDialogTest, ClosedCanvasIsNotRepaintedAndDoesNotDeleteTheDialog) {
  CCountingDlg dlg;
  {
    // The canvas dies at the end of this block while the dialog is still open on it. The dialog
    // must notice that and give null as its redraw window, and Redraw must then do nothing.
    auto canvas = std::make_unique<CPaintCounter>();
    canvas->show();
    ASSERT_TRUE(dlg.Create(8603, canvas.get()));
    dlg.ShowWindow(true);
  }
  EXPECT_EQ(dlg.GetRedrawWindow(), nullptr);
  dlg.Redraw();
  dlg.ShowWindow(false);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(PropertyDialogTest, ButtonDialogAppliesOnlyAChange) {
  struct Case {
    const char* what;
    // What is typed into the two fields; the want members hold what the item must have afterwards.
    QString title, name;
    const char* wantTitle;
    const char* wantName;
    // Repaints that Apply may cause: 0 when both fields equal the item's values, otherwise 1. "ok"
    // against "OK" counts as a change, so the comparison respects case.
    int paints;
  } cases[] = {
      {"unchanged", "OK", "IDOK_0", "OK", "IDOK_0", 0},
      {"name only", "OK", "IDOK", "OK", "IDOK", 1},
      {"title only", "Go", "IDOK_0", "Go", "IDOK_0", 1},
      {"case matters", "ok", "IDOK_0", "ok", "IDOK_0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDiagramButton button;
    button.SetTitle("OK");
    button.SetName("IDOK_0");
    CButtonPropertyDlg dlg;
    button.SetPropertyDialog(&dlg, kButtonPropertyDlgId);
    ASSERT_TRUE(dlg.Create(kButtonPropertyDlgId, &m_canvas));
    // SetEntity isn't called in this test: SetPropertyDialog above is what ties the dialog to the
    // button, and SetValues then reads the button's title and name.
    dlg.SetValues();
    EXPECT_EQ(Edit(&dlg, IDC_EDIT_TITLE)->text(), "OK");
    EXPECT_EQ(Edit(&dlg, IDC_EDIT_NAME)->text(), "IDOK_0");
    dlg.ShowWindow(true);
    // Showing the dialog may disturb the canvas, so counting starts here and covers typing and
    // Apply.
    m_canvas.paints = 0;
    Type(&dlg, IDC_EDIT_TITLE, c.title);
    Type(&dlg, IDC_EDIT_NAME, c.name);
    Apply(&dlg);
    EXPECT_EQ(button.GetTitle(), c.wantTitle);
    EXPECT_EQ(button.GetName(), c.wantName);
    EXPECT_EQ(m_canvas.paints, c.paints);
    // The dialog is declared after the button and so destroyed first. Detaching it here keeps the
    // button from holding a pointer to a dead dialog.
    button.SetPropertyDialog(nullptr, 0);
  }
}

TEST_F(PropertyDialogTest, DialogsWithoutItemOrWindowDoNothing) {
  CButtonPropertyDlg button;
  button.OnApply();  // no window, no item
  button.SetValues();
  // Now there is a window but still no item, so the click reaches OnApply with filled fields and
  // nothing to write them to.
  ASSERT_TRUE(button.Create(kButtonPropertyDlgId, &m_canvas));
  Type(&button, IDC_EDIT_NAME, "X");
  Apply(&button);  // no item
  EXPECT_EQ(m_canvas.paints, 0);

  CDiagramEdit edit;
  CEditPropertyDlg dlg;
  dlg.SetEntity(&edit);
  dlg.OnApply();  // no window yet: the name stays
  // A new edit control has a name of its own. Applying without a window must not replace it with
  // the empty text of fields that don't exist.
  EXPECT_FALSE(edit.GetName().empty());
}

TEST_F(PropertyDialogTest, EditDialogSetsTheNameEvenEmptyWithoutRedraw) {
  CDiagramEdit edit;
  edit.SetName("EDIT_7");
  CEditPropertyDlg dlg;
  edit.SetPropertyDialog(&dlg, kEditPropertyDlgId);
  ASSERT_TRUE(dlg.Create(kEditPropertyDlgId, &m_canvas));
  dlg.SetValues();
  EXPECT_EQ(Edit(&dlg, IDC_EDIT_NAME)->text(), "EDIT_7");
  EXPECT_EQ(Edit(&dlg, IDC_EDIT_TITLE), nullptr);
  EXPECT_EQ(dlg.windowTitle(), "Control properties");
  // Empties the field. This dialog writes the empty name to the item as it is, and neither of its
  // two changes repaints the canvas.
  Type(&dlg, IDC_EDIT_NAME, "");
  Apply(&dlg);
  EXPECT_EQ(edit.GetName(), "");
  Type(&dlg, IDC_EDIT_NAME, "name");
  Apply(&dlg);
  EXPECT_EQ(edit.GetName(), "name");
  EXPECT_EQ(m_canvas.paints, 0);
  edit.SetPropertyDialog(nullptr, 0);
}

TEST_F(PropertyDialogTest, ControlHolderMakesItsDialogAtTheFirstCreateOnly) {
  // Installs the maker through which a control's holder gets its real dialog. It is state shared
  // by the whole process, which is why the end of the test sets it back to null.
  hx::RegisterControlPropertyDialogs();
  struct Case {
    std::unique_ptr<CFormControlItem> item;
    // True where the control must get the edit dialog. The check below works both ways, so the
    // other controls must not get that type.
    bool editDialog;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CDiagramButton>(), false});
  cases.push_back({std::make_unique<CDiagramStatic>(), false});
  cases.push_back({std::make_unique<CDiagramCheckbox>(), false});
  cases.push_back({std::make_unique<CDiagramRadiobutton>(), false});
  cases.push_back({std::make_unique<CDiagramGroupbox>(), false});
  cases.push_back({std::make_unique<CDiagramEdit>(), true});
  cases.push_back({std::make_unique<CDiagramCombobox>(), true});
  cases.push_back({std::make_unique<CDiagramListbox>(), true});
  cases.push_back({std::make_unique<CDiagramDatePicker>(), true});
  for (Case& c : cases) {
    SCOPED_TRACE(c.item->GetType());
    CFormControlItem& item = *c.item;
    // The item answers with its own holder, a member, and not with the dialog. The calls below go
    // to the holder, which makes the dialog at the first Create and passes the work on.
    EXPECT_EQ(item.GetPropertyDialog(), &item.m_dlgProperties);
    EXPECT_EQ(item.m_dlgProperties.GetDialog(), nullptr);  // nothing made by construction
    IDiagramPropertyDialog* dialog = item.GetPropertyDialog();
    ASSERT_TRUE(dialog->Create(item.GetPropertyDialogId(), &m_canvas));
    IDiagramPropertyDialog* made = item.m_dlgProperties.GetDialog();
    ASSERT_TRUE(dialog->Create(item.GetPropertyDialogId(), &m_canvas));
    // The second Create must keep the same dialog object; a new one would leave the first pointer
    // stale.
    EXPECT_EQ(item.m_dlgProperties.GetDialog(), made);
    auto* qt = dynamic_cast<CDiagramPropertyDlg*>(made);
    ASSERT_NE(qt, nullptr);
    EXPECT_EQ(dynamic_cast<CEditPropertyDlg*>(made) != nullptr, c.editDialog);
    dialog->SetValues();
    EXPECT_EQ(Edit(qt, IDC_EDIT_NAME)->text().toStdString(), item.GetName());
    // A new rectangle reloads the shown values.
    item.SetName("RENAMED");
    item.SetRect(1, 2, 50, 30);
    EXPECT_EQ(Edit(qt, IDC_EDIT_NAME)->text(), "RENAMED");
    // A clone gets a holder of its own, with nothing made.
    std::unique_ptr<CDiagramEntity> clone(item.Clone());
    auto* control = dynamic_cast<CFormControlItem*>(clone.get());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->m_dlgProperties.GetDialog(), nullptr);
  }
  // Without a maker a holder has nothing to build from: Create must return false and HasWindow
  // stay false, so a control also works where no dialogs are registered.
  CControlPropertyHolder::SetMaker(nullptr);
  CDiagramButton headless;
  EXPECT_FALSE(headless.GetPropertyDialog()->Create(kButtonPropertyDlgId, &m_canvas));
  EXPECT_FALSE(headless.GetPropertyDialog()->HasWindow());
}

}  // namespace
