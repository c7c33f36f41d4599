// The form designer in the real main window from the application's start-up, with the
// file chooser and the message boxes faked: File New "ORVIN Screen", controls placed with
// the form keys and toolbar 147, properties edited in the Workspace's tree, the settings,
// saving, reopening and exporting.
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>

#include "IdeTestSupport.h"
#include "ide/IdeCommands.h"
#include "designer/DialogEditorDoc.h"
#include "designer/DialogEditorView.h"
#include "designer/DialogSettings.h"
#include "designer/model/ControlItems.h"
#include "forms/model/XMLFormParser.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeItemEdit.h"
#include "ui/CommandIds.h"

namespace {

// A COLORREF keeps red in its low byte, while a QRgb keeps blue there and has its alpha byte set,
// so the two cannot be compared directly. For example 0x00FF8040 gives red 0x40, green 0x80 and
// blue 0xFF, and comes out as 0xFF4080FF.
QRgb Rgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Drives the designer through real mouse and key events and looks up the active view afresh on
// every call, so the helpers follow whichever form is active after a close and reopen. Editor()
// and Container() use View() without a null check: a test must first assert that NewForm() or
// View() gave a view.
class FormDesignerAppTest : public IdeTest {
 protected:
  // The runner is set through a static function and would outlast the test, so it is cleared
  // before the base fixture shuts down.
  void TearDown() override {
    CDialogEditorView::SetSettingsRunner(nullptr);
    IdeTest::TearDown();
  }
  // The callback answers the document type question with the name's index in the offered list, or
  // -1 if it is not offered. The result is null when the active view is not a form designer.
  CDialogEditorView* NewForm() {
    m_pApp->m_fnChooseDocType = [](const QStringList& names) { return static_cast<int>(names.indexOf("ORVIN Screen")); };
    EXPECT_TRUE(Command(CMD_FILE_NEW));
    QApplication::processEvents();
    return View();
  }
  CDialogEditorView* View() const { return dynamic_cast<CDialogEditorView*>(Frame()->GetActiveView()); }
  CDiagramEditor& Editor() { return View()->GetEditor(); }
  CDiagramEntityContainer* Container() { return View()->GetDocument()->GetContainer(); }
  // The point is in viewport pixels. held is the button state after the event, so a press and a
  // move pass the left button and a release passes none. sendEvent delivers at once, which lets
  // the event live on the stack.
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    QWidget* vp = Editor().viewport();
    QMouseEvent e(type, QPointF(p), vp->mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  }
  // The move is sent in two steps so the canvas sees a drag under way before the end point: from
  // (40, 40) to (120, 64) it passes (80, 52).
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  void KeyToCanvas(int key) {
    Editor().setFocus();
    QTest::keyClick(Editor().viewport(), static_cast<Qt::Key>(key), Qt::ControlModifier);
  }
  // Null both when no row has the label and when the row found is not an edit row.
  COptionTreeItemEdit* TreeEdit(const std::string& label) {
    return dynamic_cast<COptionTreeItemEdit*>(Find(Frame()->GetPropertyTree()->GetRootItem(), label));
  }
  // Searches depth first, each child before its own children and those before the next sibling, so
  // the first of several equal labels wins. The starting row itself is not compared.
  COptionTreeItem* Find(COptionTreeItem* row, const std::string& label) {
    for (COptionTreeItem* child = row->GetChild(); child != nullptr; child = child->GetSibling()) {
      if (child->GetLabelText() == label) return child;
      if (COptionTreeItem* found = Find(child, label)) return found;
    }
    return nullptr;
  }
  // The assertion leaves only this helper: with a missing label the test is marked failed but its
  // caller carries on.
  void Commit(const std::string& label, const std::string& text) {
    COptionTreeItemEdit* row = TreeEdit(label);
    ASSERT_NE(row, nullptr) << label;
    row->SetEditText(text);
    row->CommitChanges(true);
  }
};

TEST_F(FormDesignerAppTest, NewFormShowsTheDefaultPaperWithGrid) {
  CDialogEditorView* view = NewForm();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Editor().GetVirtualSize(), CSize(700, 400));
  QApplication::processEvents();
  const QImage image = Editor().viewport()->grab().toImage();
  // With the grid on, (16, 16) falls on a dot and (18, 18) on the plain paper between dots.
  EXPECT_EQ(image.pixel(16, 16), Rgb(hx::Host().GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(image.pixel(18, 18), Rgb(hx::Host().GetSysColor(COLOR_BTNFACE)));
  QMenu* menu = Frame()->menuBar()->findChild<QMenu*>("menu149");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->menuAction()->isVisible());
  QToolBar* toolbar = Frame()->GetDesignToolBar();
  ASSERT_NE(toolbar, nullptr);
  for (unsigned nID : {ID_FORM_ZOOM_IN, ID_FORM_ZOOM_OUT, ID_FORM_STOP_ADDING, ID_FORM_MULTIDRAW, ID_ADD_DATEPICKER})
    EXPECT_TRUE(toolbar->actions().contains(Frame()->GetCommandAction(nID))) << nID;
}

// A new design opens at its top left, and so do both bars (the white handle at the top and
// left of a grey groove under the default style).
TEST_F(FormDesignerAppTest, ANewFormInASmallWindowHasItsThumbsAtTheTopLeft) {
  // The window is shrunk before the form is made, so that the paper does not fit its height and
  // the vertical bar is needed. The visibility assertion below keeps the zero positions from
  // passing merely because there is no bar.
  Frame()->resize(640, 420);
  QApplication::processEvents();
  ASSERT_NE(NewForm(), nullptr);
  QApplication::processEvents();
  CDiagramEditor& editor = Editor();
  ASSERT_TRUE(editor.GetScrollBars().v.bVisible);
  EXPECT_EQ(editor.GetVScroll(), 0);
  EXPECT_EQ(editor.verticalScrollBar()->value(), 0);
  EXPECT_EQ(editor.horizontalScrollBar()->value(), 0);
}

TEST_F(FormDesignerAppTest, DesignSaveReopenAndExport) {
  ASSERT_NE(NewForm(), nullptr);
  // Each key picks the control kind that the next drag draws. The drawing order fixes the indexes
  // 0 to 3 used in the rest of the test.
  KeyToCanvas(Qt::Key_B);
  EXPECT_EQ(View()->GetCurrentControlKind(), 10);
  Drag(QPoint(40, 40), QPoint(120, 64));
  KeyToCanvas(Qt::Key_E);
  Drag(QPoint(40, 90), QPoint(160, 110));
  KeyToCanvas(Qt::Key_H);
  Drag(QPoint(40, 130), QPoint(140, 150));
  Frame()->GetCommandAction(ID_ADD_DATEPICKER)->trigger();
  Drag(QPoint(200, 40), QPoint(300, 60));
  ASSERT_EQ(Container()->GetSize(), 4);
  // HX_DESIGNER_SHOT=path keeps a picture of the main window for a look by eye.
  if (const char* shot = getenv("HX_DESIGNER_SHOT")) {
    QApplication::processEvents();
    Frame()->grab().save(QString::fromLocal8Bit(shot));
  }
  EXPECT_EQ(Container()->GetAt(0)->GetType(), "button");
  EXPECT_EQ(Container()->GetAt(1)->GetType(), "editbox");
  EXPECT_EQ(Container()->GetAt(2)->GetType(), "checkbox");
  EXPECT_EQ(Container()->GetAt(3)->GetType(), "datepick");

  // Properties of the button through a double click: the shared tree fills.
  Editor().UnselectAll();
  // sendEvent makes no double click out of single ones, so the whole sequence is sent by hand:
  // press, release, double click, release. The point (60, 50) lies inside the button drawn from
  // (40, 40) to (120, 64).
  Mouse(QEvent::MouseButtonPress, QPoint(60, 50), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(60, 50), Qt::NoButton);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(60, 50), Editor().viewport()->mapToGlobal(QPointF(60, 50)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Editor().viewport(), &dbl);
  Mouse(QEvent::MouseButtonRelease, QPoint(60, 50), Qt::NoButton);
  ASSERT_NE(Find(Frame()->GetPropertyTree()->GetRootItem(), "Item Properties"), nullptr);
  EXPECT_NE(Find(Frame()->GetPropertyTree()->GetRootItem(), "Location"), nullptr);
  EXPECT_NE(Find(Frame()->GetPropertyTree()->GetRootItem(), "Name -- ID Value"), nullptr);
  EXPECT_NE(Find(Frame()->GetPropertyTree()->GetRootItem(), "Colors"), nullptr);
  Commit("ID", "IDOK");
  EXPECT_EQ(Container()->GetAt(0)->GetName(), "IDOK");

  // The properties command works on the selection, so the button is deselected first and the tree
  // then shows the edit box. Otherwise "ID" would be committed to the wrong control.
  Container()->GetAt(0)->Select(false);
  Container()->GetAt(1)->Select(true);
  Command(ID_FORM_PROPERTIES);
  Commit("ID", "name");
  Commit("Maximum Value", "20");
  EXPECT_EQ(dynamic_cast<CDiagramEdit*>(Container()->GetAt(1))->m_dMaximum, 20.0);

  // Stands in for the user in the settings dialog: it fills in the fields and returns 1 to accept
  // them. The name and size are checked later, through the reopened file and the export.
  CDialogEditorView::SetSettingsRunner([](CDialogSettings& dlg) {
    dlg.m_sFormName = "Main";
    dlg.m_iFormWidth = 400;
    dlg.m_iFormHeight = 300;
    return 1;
  });
  Command(ID_FORM_SETTINGS);

  const std::string path = m_folder.File("main.form");
  // The answer is queued before the command, because the chooser is asked while the command runs.
  m_chooser.m_answers.push_back(QString::fromStdString(path));
  ASSERT_TRUE(Command(CMD_FILE_SAVE));
  const std::string bytes = hxtest::ReadAll(path);
  EXPECT_EQ(bytes.rfind("form:", 0), 0u);
  EXPECT_NE(bytes.find(";;\r\n"), std::string::npos);
  // Checks that the second line also ends in CR LF: the first line feed after line one must sit
  // one past the next CR LF. In "ab\r\ncd\r\n" the search starts at 4 and finds 7 and 6. A bare
  // line feed would be found earlier and break the equality.
  EXPECT_EQ(bytes.find("\n", bytes.find("\r\n") + 2), bytes.find("\r\n", bytes.find("\r\n") + 2) + 1);

  // Closing asks nothing; the file comes back unmodified at 400 x 300.
  m_host.m_boxes.clear();
  Command(CMD_FILE_CLOSE);
  QApplication::processEvents();
  // Objects given to deleteLater can survive processEvents, so their deletion is forced here
  // before the subwindows are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(m_host.Boxes().empty());
  EXPECT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 0);
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(path)), nullptr);
  QApplication::processEvents();
  ASSERT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 1);
  // View() goes through the active view, so the reopened window is made active before it is used.
  Frame()->GetMdiArea()->setActiveSubWindow(Frame()->GetMdiArea()->subWindowList().front());
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(Editor().GetVirtualSize(), CSize(400, 300));
  EXPECT_FALSE(Container()->IsModified());
  EXPECT_EQ(Container()->GetSize(), 4);

  // The export through the chooser reads back as page "Main" with the controls.
  const std::string xml = m_folder.File("main.xml");
  m_chooser.m_answers.push_back(QString::fromStdString(xml));
  Command(ID_FORM_EXPORT);
  const std::string exported = hxtest::ReadAll(xml);
  EXPECT_NE(exported.find("name = 'Main'"), std::string::npos);
  // The export writes a width one above the 400 set in the settings, and the parsed page below has
  // the same 401.
  EXPECT_NE(exported.find("window.width = '401'"), std::string::npos);
  EXPECT_NE(exported.find("'IDOK'"), std::string::npos);
  // The forms reader finds the page and the four controls in drawing order.
  CXMLFormParser parser;
  const XmlFormModel* model = parser.Parse(exported);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->size(), 1u);
  const XmlFormPage& page = *model->begin()->second;
  EXPECT_EQ(page.m_strName, "Main");
  EXPECT_EQ(page.m_iWidth, 401);
  ASSERT_EQ(page.m_vecControls.size(), 4u);
  // The forms reader numbers kinds differently from the designer: a button is 1 here, but 10 in
  // GetCurrentControlKind() above.
  const int kinds[] = {1, 4, 3, 17};  // button, edit, check box, date picker
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(page.m_vecControls[i]->m_iKind, kinds[i]) << i;
  EXPECT_EQ(page.m_vecControls[0]->m_strName, "IDOK");
  EXPECT_EQ(page.m_vecControls[1]->m_strName, "name");

  // A property edit, then a close, asks to save.
  Container()->GetAt(0)->Select(true);
  Command(ID_FORM_PROPERTIES);
  Commit("Text", "Send");
  // The No must be waiting before the close, since the box is answered during the command. The
  // boxes are cleared so that exactly one, the save question, is counted.
  m_host.m_answers.push_back(hx::IDNO);
  m_host.m_boxes.clear();
  Command(CMD_FILE_CLOSE);
  QApplication::processEvents();
  ASSERT_EQ(m_host.Boxes().size(), 1u);
  EXPECT_NE(m_host.Boxes()[0].sText.find("Save changes"), std::string::npos);
}

}  // namespace

