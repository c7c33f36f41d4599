// The form view offscreen: its commands with their update answers, the add-control table,
// zoom, settings, the paper size rule, message 1899, the keys scoped to the view, and the
// pixels of the raised paper and the grid dots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "../../common/RecordingHost.h"
#include "designer/DialogEditorDoc.h"
#include "designer/DialogEditorView.h"
#include "designer/DialogSettings.h"
#include "designer/SortControlsSelector.h"
#include "designer/model/FormExport.h"
#include "designer/model/ControlItems.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"

namespace {

// The tests send command numbers to a form view and read the effect from the editor, the
// container, the update answers or a grabbed image. Open() builds a fresh document and view for
// each test, and its paper size must be in the container before OnInitialUpdate, where the view
// takes it over. Dialogs are replaced by static runner functions that fill in the dialog object
// and return its result; since they are static, they have to be cleared again after use. This
// helper turns a COLORREF, with red in the low byte, into the QRgb that QImage::pixel returns.
QRgb Rgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class DialogEditorViewTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  // The runner is static and would otherwise still answer the settings command in the next test.
  void TearDown() override { CDialogEditorView::SetSettingsRunner(nullptr); }
  void Open(CSize paper = CSize()) {
    // The old view goes first, while the document it is attached to still exists; the next line
    // then replaces that document.
    m_view.reset();
    m_doc = std::make_unique<CDialogEditorDoc>();
    m_doc->OnNewDocument();
    m_doc->GetContainer()->SetVirtualSize(paper);
    m_view = std::make_unique<CDialogEditorView>();
    m_doc->AddView(m_view.get());
    m_view->resize(800, 500);
    m_view->OnInitialUpdate();
    m_view->show();
    QApplication::processEvents();
  }
  CDiagramEditor& Editor() { return m_view->GetEditor(); }
  // Uses EXPECT rather than ASSERT because a gtest ASSERT can only return from a void function.
  // The filled CCmdUI is handed back so that the caller can check its enabled and check state.
  CCmdUI Update(unsigned nID) {
    CCmdUI ui(nID);
    EXPECT_TRUE(m_view->OnUpdateCommand(ui)) << nID;
    return ui;
  }
  CDiagramEntity* AddButton(int l, int t) {
    auto* b = new CDiagramButton();
    b->SetRect(l, t, l + 60, t + 20);
    m_doc->GetContainer()->Add(b);
    return b;
  }

  std::unique_ptr<CDialogEditorDoc> m_doc;
  // Declared after the document, so it is destroyed before it, the same order Open() keeps.
  std::unique_ptr<CDialogEditorView> m_view;
};

TEST_F(DialogEditorViewTest, NewDesignGetsTheDefaultPaperASavedSizeComesBack) {
  EXPECT_EQ(Editor().GetVirtualSize(), CSize(700, 400));
  EXPECT_FALSE(m_doc->GetContainer()->IsModified());
  EXPECT_TRUE(Editor().IsGridVisible());
  EXPECT_EQ(Editor().GetGridColor(), hx::Host().GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_TRUE(Editor().GetPaperResizable());
  Open(CSize(400, 300));
  EXPECT_EQ(Editor().GetVirtualSize(), CSize(400, 300));
  EXPECT_FALSE(m_doc->GetContainer()->IsModified());
}

TEST_F(DialogEditorViewTest, AddControlCommandsArmTheirClassAndCheckMark) {
  // Every command is armed straight after the previous one, with no stop between, and all the
  // others are asked each time. This shows that arming one class takes the check mark off the
  // last.
  for (const CAddControlCommand& c : AddControlCommands()) {
    SCOPED_TRACE(c.pszClass);
    ASSERT_TRUE(m_view->OnCommand(c.nID));
    EXPECT_EQ(m_view->GetCurrentControlKind(), c.nKind);
    EXPECT_TRUE(Editor().IsDrawing());
    EXPECT_EQ(Update(c.nID).m_nCheck, 1);
    for (const CAddControlCommand& other : AddControlCommands())
      if (other.nID != c.nID) EXPECT_EQ(Update(other.nID).m_nCheck, 0);
    EXPECT_EQ(Update(ID_FORM_STOP_ADDING).m_nCheck, 0);
  }
  m_view->OnCommand(ID_ADD_BUTTON);
  m_view->OnCommand(ID_FORM_STOP_ADDING);
  EXPECT_EQ(Update(ID_ADD_BUTTON).m_nCheck, 0);
  EXPECT_EQ(Update(ID_FORM_STOP_ADDING).m_nCheck, 1);
  EXPECT_EQ(m_view->GetCurrentControlKind(), 0);
  m_view->OnCommand(ID_FORM_MULTIDRAW);
  EXPECT_EQ(Update(ID_FORM_MULTIDRAW).m_nCheck, 1);
}

TEST_F(DialogEditorViewTest, UpdateHandlersFollowTheSelection) {
  // The three flags are the expected enabled state with no control, one selected control and two
  // selected controls. Aligning needs two, while ID_FORM_UP and the properties need exactly one.
  // Controls and selection grow together here, so the table does not tell "has controls" from "has
  // a selection". Undo stays off even after the controls are added.
  struct Expect {
    unsigned nID;
    bool none, one, two;
  } table[] = {
      {ID_FORM_SELECT_ALL, false, true, true}, {ID_FORM_EXPORT, false, true, true},
      {ID_FORM_TAB_ORDER, false, true, true},  {ID_FORM_LEFT_ALIGN, false, false, true},
      {ID_FORM_SAME_SIZE, false, false, true}, {ID_FORM_UP, false, true, false},
      {ID_FORM_PROPERTIES, false, true, false}, {ID_FORM_SETTINGS, true, true, true},
      {CMD_EDIT_CUT, false, true, true},        {ID_FORM_UNDO, false, false, false},
  };
  for (const Expect& e : table) EXPECT_EQ(Update(e.nID).m_bEnabled, e.none) << e.nID;
  CDiagramEntity* a = AddButton(10, 10);
  a->Select(true);
  for (const Expect& e : table) EXPECT_EQ(Update(e.nID).m_bEnabled, e.one) << e.nID;
  AddButton(10, 50)->Select(true);
  for (const Expect& e : table) EXPECT_EQ(Update(e.nID).m_bEnabled, e.two) << e.nID;
}

TEST_F(DialogEditorViewTest, ToggleZoomAndSnapCommands) {
  EXPECT_EQ(Update(ID_FORM_SHOW_GRID).m_nCheck, 1);
  m_view->OnCommand(ID_FORM_SHOW_GRID);
  EXPECT_EQ(Update(ID_FORM_SHOW_GRID).m_nCheck, 0);
  // Starting from 1 shows that the command replaces another restraint with 2, and that switching
  // it off gives 0 instead of bringing the 1 back.
  Editor().SetRestraints(1);
  m_view->OnCommand(ID_FORM_SNAP_MARGIN);
  EXPECT_EQ(Editor().GetRestraints(), 2);
  m_view->OnCommand(ID_FORM_SNAP_MARGIN);
  EXPECT_EQ(Editor().GetRestraints(), 0);
  for (const CZoomPreset& z : ZoomPresets()) {
    m_view->OnCommand(z.nID);
    EXPECT_DOUBLE_EQ(Editor().GetZoom(), z.dZoom) << z.pszText;
  }
  // Puts the zoom back to 1.0 after the presets. One step in gives 1.1, and two steps out from
  // there give 0.9, so a step is 0.1.
  m_view->OnCommand(2816);
  m_view->OnCommand(ID_FORM_ZOOM_IN);
  EXPECT_NEAR(Editor().GetZoom(), 1.1, 1e-9);
  m_view->OnCommand(ID_FORM_ZOOM_OUT);
  m_view->OnCommand(ID_FORM_ZOOM_OUT);
  EXPECT_NEAR(Editor().GetZoom(), 0.9, 1e-9);
}

TEST_F(DialogEditorViewTest, MessageAddsADesignLineAndXmlIsBuilt) {
  CDiagramButton model;
  model.SetName("IDOK");
  model.SetRect(5, 5, 80, 30);
  EXPECT_EQ(m_view->OnAddDesignLine(model.GetLine().c_str()), 0);
  // A line that cannot be read also returns 0, so the return value does not tell success from
  // failure; the container size of 1 does.
  EXPECT_EQ(m_view->OnAddDesignLine("nonsense"), 0);
  ASSERT_EQ(m_doc->GetContainer()->GetSize(), 1);
  EXPECT_EQ(m_doc->GetContainer()->GetAt(0)->GetName(), "IDOK");
  const std::vector<std::string> lines = m_view->BuildXmlForm();
  EXPECT_EQ(lines, m_view->m_lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "  <SHEET>\r\n");
}

TEST_F(DialogEditorViewTest, SettingsApplyOnOkOnlyAndRefuseBadValues) {
  CRecordingHost host;
  hx::HostServices* previous = &hx::Host();
  // The host is a local object, so the previous one must be put back before the test ends. An
  // ASSERT between the two SetHost calls could return early and leave the global pointing at a
  // destroyed host.
  hx::SetHost(&host);
  struct Case {
    const char* width;
    const char* gridWidth;
    bool accepted;
  } cases[] = {{"400", "10", true}, {"abc", "10", false}, {"0", "10", false}, {"400", "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CDialogSettings dlg;
    m_view->FillSettings(dlg);
    // Still 700 in every round, even after a row accepted 400: reading the controls changes the
    // dialog only, not the design.
    EXPECT_EQ(dlg.m_iFormWidth, 700);
    dlg.FillControls();
    // The edits are found by object name, which is the control's number written as text.
    dlg.findChild<QLineEdit*>("1009")->setText(c.width);
    dlg.findChild<QLineEdit*>("1017")->setText("300");
    dlg.findChild<QLineEdit*>("1022")->setText(c.gridWidth);
    dlg.findChild<QLineEdit*>("1004")->setText("Main");
    host.ClearLog();
    EXPECT_EQ(dlg.ReadControls(), c.accepted);
    EXPECT_EQ(host.Log().size(), c.accepted ? 0u : 1u);
  }
  hx::SetHost(previous);

  // Through the command: Cancel changes nothing, OK applies and marks even unchanged.
  CDialogEditorView::SetSettingsRunner([](CDialogSettings&) { return 2; });
  m_view->OnCommand(ID_FORM_SETTINGS);
  EXPECT_FALSE(m_doc->GetContainer()->IsModified());
  CDialogEditorView::SetSettingsRunner([](CDialogSettings&) { return 1; });
  m_view->OnCommand(ID_FORM_SETTINGS);
  EXPECT_TRUE(m_doc->GetContainer()->IsModified());
  EXPECT_EQ(Editor().GetVirtualSize(), CSize(700, 400));
  // Sets the dialog's members directly, so the checks made by ReadControls play no part here.
  CDialogEditorView::SetSettingsRunner([](CDialogSettings& dlg) {
    dlg.m_iFormWidth = 400;
    dlg.m_iFormHeight = 300;
    dlg.m_sFormName = "Main";
    dlg.m_clrBackground = 0x030201;
    return 1;
  });
  m_view->OnCommand(ID_FORM_SETTINGS);
  EXPECT_EQ(Editor().GetVirtualSize(), CSize(400, 300));
  EXPECT_EQ(m_doc->GetContainer()->GetFormName(), "Main");
  EXPECT_EQ(m_doc->GetContainer()->m_crBackground, 0x030201u);
}

TEST_F(DialogEditorViewTest, FormKeysAreScopedToTheView) {
  QAction* button = m_view->GetAction(ID_ADD_BUTTON);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->shortcut(), QKeySequence("Ctrl+B"));
  // With this context a key works only while the view or one of its children has the focus.
  EXPECT_EQ(button->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  EXPECT_EQ(m_view->GetAction(ID_ADD_EDIT)->shortcut(), QKeySequence("Ctrl+E"));
  EXPECT_TRUE(m_view->GetAction(CMD_EDIT_COPY)->shortcut().isEmpty());  // the frame's keys stay the frame's
  button->trigger();
  EXPECT_EQ(m_view->GetCurrentControlKind(), 10);
}

TEST_F(DialogEditorViewTest, PaperIsRaisedAndGridDotsAreDarkShadow) {
  struct Case {
    double zoom;
  } cases[] = {{1.0}, {1.5}};
  const COLORREF face = hx::Host().GetSysColor(COLOR_BTNFACE);
  const COLORREF dots = hx::Host().GetSysColor(COLOR_3DDKSHADOW);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    Editor().SetZoom(c.zoom);
    // With both scroll positions at 0, a viewport pixel is simply the paper coordinate times the
    // zoom, which the points below rely on.
    Editor().SetHScroll(0);
    Editor().SetVScroll(0);
    QApplication::processEvents();
    const QImage image = Editor().viewport()->grab().toImage();
    // A grid point (i = 2, j = 3 at the default 8 x 8 grid) and a point between dots.
    const CSize grid = Editor().GetGridSize();
    // Adding 0.5 before the cast rounds to the nearest pixel. With an 8 x 8 grid the dot lies at
    // (16, 24) at zoom 1.0 and at (24, 36) at zoom 1.5.
    const int x = static_cast<int>(2 * grid.cx * c.zoom + 0.5);
    const int y = static_cast<int>(3 * grid.cy * c.zoom + 0.5);
    EXPECT_EQ(image.pixel(x, y), Rgb(dots));
    // Dots are 8 or 12 pixels apart at these zooms, so two pixels further on there is only paper.
    EXPECT_EQ(image.pixel(x + 2, y + 2), Rgb(face));
  }
}

TEST_F(DialogEditorViewTest, PrintScaleIsIntegerDivision) {
  EXPECT_EQ(m_view->PrintScale(m_view->GetScreenPixelsPerInch() * 6), 6);
  // The fraction is dropped: at 96 pixels per inch, 600 / 96 gives 6, not 6.25.
  EXPECT_EQ(m_view->PrintScale(600) , 600 / m_view->GetScreenPixelsPerInch());
}

}  // namespace

namespace {

TEST_F(DialogEditorViewTest, DefineTabOrderPutsTheNamesIntoTheHeaderAndExport) {
  m_view->OnCommand(ID_FORM_SELECT_ALL);  // nothing yet: the command is disabled
  EXPECT_FALSE(Update(ID_FORM_TAB_ORDER).m_bEnabled);
  CDiagramEntity* a = AddButton(10, 10);
  a->SetName("FIRST");
  CDiagramEntity* b = AddButton(10, 50);
  b->SetName("SECOND");
  AddButton(10, 90)->SetName("THIRD");
  // The names the container recorded at Add follow a rename of the control.
  CTabOrderTable& table = m_doc->GetContainer()->GetTabOrder();
  table.vRecords[0].sName = "FIRST";
  table.vRecords[1].sName = "SECOND";
  table.vRecords[2].sName = "THIRD";
  // Clears the mark left by the setup, so that the later check proves the tab order command set
  // it.
  m_doc->GetContainer()->SetModified(false);
  EXPECT_TRUE(Update(ID_FORM_TAB_ORDER).m_bEnabled);
  CSortControlsSelector::SetRunner([](CSortControlsSelector& dlg) {
    dlg.OnSelectAll();
    // The index counts from 0: moving entry 1 up turns FIRST, SECOND, THIRD into SECOND, FIRST,
    // THIRD.
    dlg.SortList()->MoveUp(1);
    dlg.OnOK();
    return static_cast<int>(QDialog::Accepted);
  });
  m_view->OnCommand(ID_FORM_TAB_ORDER);
  // The fixture's TearDown clears only the settings runner, so this one is removed here.
  CSortControlsSelector::SetRunner(nullptr);
  EXPECT_TRUE(m_doc->GetContainer()->IsModified());
  const std::string header = m_doc->GetContainer()->GetHeaderLine();
  EXPECT_NE(header.find("SECOND,FIRST,THIRD"), std::string::npos) << header;
  const std::string xml = hx::ExportXmlFormText(*m_doc->GetContainer());
  EXPECT_NE(xml.find("<TAB_ORDER>"), std::string::npos);
  // FIRST now sits in the middle, so its entry names SECOND before it and THIRD after it. The two
  // spaces before "ref" are part of the expected text.
  EXPECT_NE(xml.find("prev = 'SECOND'  ref = 'FIRST' next = 'THIRD'"), std::string::npos);
}

}  // namespace
