/*
 * Places one canvas over the whole viewport and turns command ids into calls on it. Static tables
 * hold the menu texts, the controls that can be added and the zoom presets; OnCommand and
 * OnUpdateCommand search the last two before their switches. The same pair serves the main frame's
 * router and the view's own actions, so a command behaves alike from a menu, a toolbar or a key.
 * The canvas works on the document's container, which OnInitialUpdate attaches once; settings,
 * export and tab order go to that container directly. The XML text is gathered in m_lines, which
 * is cleared before each build.
 */
#include "designer/DialogEditorView.h"

#include <QPainter>
#include <QResizeEvent>

#include "designer/DialogEditorDoc.h"
#include "designer/DialogSettings.h"
#include "designer/DiagramMenu.h"
#include "designer/PropertyBinding.h"
#include "designer/model/ControlItems.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "ui/CommandIds.h"

namespace {

// MakeActions creates one action for each row. The key after a tab is display text only; the
// working shortcut comes from kFormKeys. Zoom presets have their own table, and CMD_FILE_PRINT is
// handled without a row, so GetAction finds no action for it.
const std::vector<CFormCommand> kCommands = {
    {ID_FORM_UNDO, "&Undo", "Undo the last action"},
    {CMD_EDIT_CUT, "Cu&t", "Cut the selection"},
    {CMD_EDIT_COPY, "&Copy", "Copy the selection"},
    {CMD_EDIT_PASTE, "&Paste", "Insert the clipboard's contents"},
    {ID_FORM_SELECT_ALL, "Select all\tCtrl+A", "Select all controls"},
    {ID_FORM_SHOW_GRID, "Show grid", "Show or hide the grid"},
    {ID_FORM_SNAP_GRID, "Snap to grid", "Snap controls to the grid"},
    {ID_FORM_SHOW_MARGIN, "Show margin", "Show or hide the margins"},
    {ID_FORM_SNAP_MARGIN, "Snap to margin", "Keep controls inside the margins"},
    {ID_FORM_SETTINGS, "Settings", "Main Form Properties"},
    {ID_FORM_LEFT_ALIGN, "Left align", "Align the selected controls to the left"},
    {ID_FORM_RIGHT_ALIGN, "Right align", "Align the selected controls to the right"},
    {ID_FORM_TOP_ALIGN, "Top align", "Align the selected controls to the top"},
    {ID_FORM_BOTTOM_ALIGN, "Bottom align", "Align the selected controls to the bottom"},
    {ID_FORM_SAME_SIZE, "Make same size", "Give the selected controls the same size"},
    {ID_FORM_UP, "Up", "Move the control one step up"},
    {ID_FORM_DOWN, "Down", "Move the control one step down"},
    {ID_FORM_FRONT, "To front", "Bring the control to the front"},
    {ID_FORM_BOTTOM, "To bottom", "Send the control to the back"},
    {ID_FORM_PROPERTIES, "Properties...", "Show the properties of the selected control"},
    {ID_FORM_EXPORT, "Export", "Export the form as an XML form file"},
    {ID_FORM_TAB_ORDER, "Define Tab Order...", "Define the tab order of the controls"},
    {ID_FORM_ZOOM_IN, "Zoom in", "Zoom in"},
    {ID_FORM_ZOOM_OUT, "Zoom out", "Zoom out"},
    {ID_FORM_STOP_ADDING, "Stop adding controls", "Stop adding controls"},
    {ID_FORM_MULTIDRAW, "Set multiple draw on/off", "Set multiple draw on/off"},
    {ID_ADD_BUTTON, "Button\tCtrl+B", "Add a button"},
    {ID_ADD_STATIC, "Static label\tCtrl+T", "Add a static label"},
    {ID_ADD_EDIT, "Editbox\tCtrl+E", "Add an edit box"},
    {ID_ADD_CHECKBOX, "Checkbox\tCtrl+H", "Add a check box"},
    {ID_ADD_COMBOBOX, "Combobox\tCtrl+M", "Add a combo box"},
    {ID_ADD_LISTBOX, "Listbox\tCtrl+L", "Add a list box"},
    {ID_ADD_RADIO, "Radiobutton\tCtrl+R", "Add a radio button"},
    {ID_ADD_DATEPICKER, "Date picker", "Add a date picker"},
    {ID_ADD_GROUPBOX, "Groupbox\tCtrl+G", "Add a group box"},
};

// The kind code is what the view remembers while a control is being drawn and what decides which
// add command shows a check. Codes must differ from each other and from 0, which stands for no
// kind. Each id also needs its case in NewControl.
const std::vector<CAddControlCommand> kAddControls = {
    {ID_ADD_BUTTON, 10, "button"},    {ID_ADD_STATIC, 11, "static"},       {ID_ADD_EDIT, 12, "editbox"},
    {ID_ADD_CHECKBOX, 13, "checkbox"}, {ID_ADD_COMBOBOX, 14, "combobox"}, {ID_ADD_LISTBOX, 15, "listbox"},
    {ID_ADD_RADIO, 16, "radiobutton"}, {ID_ADD_DATEPICKER, 18, "datepick"}, {ID_ADD_GROUPBOX, 25, "groupbox"},
};

// The ids follow no order that matches the zoom (2804 is 70%, 2801 is 90%), so a preset must be
// looked up here and cannot be computed from its id.
const std::vector<CZoomPreset> kZooms = {
    {2814, "25%", 0.25}, {2811, "50%", 0.5},  {2808, "60%", 0.6},  {2804, "70%", 0.7},  {2823, "80%", 0.8},
    {2801, "90%", 0.9},  {2816, "100%", 1.0}, {2818, "110%", 1.1}, {2887, "120%", 1.2}, {2889, "130%", 1.3},
    {2892, "140%", 1.4}, {2819, "150%", 1.5}, {2821, "200%", 2.0},
};

// The form keys of the accelerator table; the edit keys stay the main frame's.
const struct {
  // Must have a row in kCommands or kZooms: MakeActions uses the action it finds for this id
  // without a null test.
  unsigned nID;
  // The same key is written after the tab in the command's menu text, so the two change together.
  const char* pszKey;
} kFormKeys[] = {
    {ID_FORM_SELECT_ALL, "Ctrl+A"}, {ID_ADD_BUTTON, "Ctrl+B"},   {ID_ADD_EDIT, "Ctrl+E"},
    {ID_ADD_GROUPBOX, "Ctrl+G"},    {ID_ADD_CHECKBOX, "Ctrl+H"}, {ID_ADD_LISTBOX, "Ctrl+L"},
    {ID_ADD_COMBOBOX, "Ctrl+M"},    {ID_ADD_RADIO, "Ctrl+R"},    {ID_ADD_STATIC, "Ctrl+T"},
};

// Makes a fresh item for each call and keeps no pointer to it; AddControl hands it straight to the
// canvas. An id without a case gives null, the same argument that "Stop adding controls" passes to
// end drawing.
CDiagramEntity* NewControl(unsigned nID) {
  switch (nID) {
    case ID_ADD_BUTTON: return new CDiagramButton();
    case ID_ADD_STATIC: return new CDiagramStatic();
    case ID_ADD_EDIT: return new CDiagramEdit();
    case ID_ADD_CHECKBOX: return new CDiagramCheckbox();
    case ID_ADD_COMBOBOX: return new CDiagramCombobox();
    case ID_ADD_LISTBOX: return new CDiagramListbox();
    case ID_ADD_RADIO: return new CDiagramRadiobutton();
    case ID_ADD_DATEPICKER: return new CDiagramDatePicker();
    case ID_ADD_GROUPBOX: return new CDiagramGroupbox();
    default: return nullptr;
  }
}

// One runner shared by all views. As a local static it is built on first use, so it can be set
// before any view exists. While it is empty, OnSettings falls back to DoModal.
CDialogEditorView::SettingsRunner& TheSettingsRunner() {
  static CDialogEditorView::SettingsRunner runner;
  return runner;
}

}  // namespace

const std::vector<CFormCommand>& FormCommands() { return kCommands; }
const std::vector<CAddControlCommand>& AddControlCommands() { return kAddControls; }
const std::vector<CZoomPreset>& ZoomPresets() { return kZooms; }

// Takes effect at the next OnSettings of any view; an empty function brings the modal dialog back.
void CDialogEditorView::SetSettingsRunner(SettingsRunner runner) { TheSettingsRunner() = std::move(runner); }

CDialogEditorView::CDialogEditorView(QWidget* parent) : CView(parent) {
  // Every view calls this, and only the first call does anything. It comes before any canvas
  // exists, so the property tree builder is in place when an item is first selected.
  hx::RegisterFormDesignerHooks();
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The canvas is a member and a Qt child at once. Members are destroyed before the base class
  // deletes its children, and a dying widget leaves its parent, so it is not deleted twice.
  m_editor.setParent(viewport());
  m_editor.setFrameShape(QFrame::NoFrame);
  // Stays hidden until OnInitialUpdate has given it a container.
  m_editor.hide();
  // Focus given to the view lands on the canvas, which is a descendant of the view, so the form
  // keys scoped to the view and its children still work.
  setFocusProxy(&m_editor);
  MakeActions();
}

CDialogEditorView::~CDialogEditorView() {
  // The tree's notifiers point into the document's items, which may outlive this view
  // only briefly: empty it now, whatever the canvas does later.
  hx::ClearSharedPropertyTree();
}

// Null both when no document is attached and when the attached one is of another class, so callers
// test the result.
CDialogEditorDoc* CDialogEditorView::GetDocument() const { return dynamic_cast<CDialogEditorDoc*>(CView::GetDocument()); }

// The order matters: all actions must exist before the shortcuts and check marks are assigned,
// because those steps look them up by id.
void CDialogEditorView::MakeActions() {
  auto make = [this](unsigned nID, const QString& text, const QString& tip) {
    // Keeps only the part before the tab: "Button\tCtrl+B" becomes "Button". A text without a tab
    // stays whole.
    auto* action = new QAction(text.section(QLatin1Char('\t'), 0, 0), this);
    action->setData(nID);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    // A stable name built from the id; the button command 2795 becomes "form2795".
    action->setObjectName(QStringLiteral("form%1").arg(nID));
    connect(action, &QAction::triggered, this, [this, nID] { OnCommand(nID); });
    m_actions.push_back(action);
    return action;
  };
  for (const CFormCommand& c : kCommands) make(c.nID, QString::fromUtf8(c.pszText), QString::fromUtf8(c.pszStatus));
  for (const CZoomPreset& z : kZooms) make(z.nID, QString::fromUtf8(z.pszText), QString::fromUtf8(z.pszText));
  for (const auto& key : kFormKeys) {
    QAction* action = GetAction(key.nID);
    action->setShortcut(QKeySequence(QString::fromLatin1(key.pszKey)));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut fires only for an action that belongs to a widget. The actions without a form key
    // are not added to the view.
    addAction(action);
  }
  // Asks the update handler which commands set a check. This runs in the constructor, without a
  // document, which works because OnUpdateCommand reads only the canvas and m_nCurrentKind.
  for (QAction* action : m_actions) {
    const unsigned nID = action->data().toUInt();
    CCmdUI probe(nID);
    if (OnUpdateCommand(probe) && probe.m_bCheckSet) action->setCheckable(true);
  }
  // These commands and the ones in the next loop are named outright, so their check marks do not
  // depend on the probe alone.
  for (const CAddControlCommand& c : kAddControls) GetAction(c.nID)->setCheckable(true);
  for (unsigned nID : {ID_FORM_SHOW_GRID, ID_FORM_SNAP_GRID, ID_FORM_SHOW_MARGIN, ID_FORM_SNAP_MARGIN,
                       ID_FORM_STOP_ADDING, ID_FORM_MULTIDRAW})
    GetAction(nID)->setCheckable(true);
}

QAction* CDialogEditorView::GetAction(unsigned nID) const {
  for (QAction* action : m_actions)
    if (action->data().toUInt() == nID) return action;
  return nullptr;
}

// The canvas holds the real state and the actions only mirror it. An action whose command
// OnUpdateCommand does not know keeps its last state.
void CDialogEditorView::UpdateActions() {
  for (QAction* action : m_actions) {
    CCmdUI ui(action->data().toUInt());
    if (!OnUpdateCommand(ui)) continue;
    action->setEnabled(ui.m_bEnabled);
    // setChecked emits toggled but not triggered, so bringing the mark up to date does not run the
    // command again.
    if (action->isCheckable()) action->setChecked(ui.m_nCheck != 0);
  }
}

// The first call with a document creates the canvas; later calls only reset it. Without a document
// nothing is marked as created, so a later call can still do the whole set-up.
void CDialogEditorView::OnInitialUpdate() {
  if (m_bCanvasCreated) {
    m_editor.Reset();
    return;
  }
  CDialogEditorDoc* doc = GetDocument();
  if (doc == nullptr) return;
  CDiagramEntityContainer* container = doc->GetContainer();
  // Only a design without a size gets the default paper; a saved size comes back.
  const CSize paper = container->GetVirtualSize();
  // One missing dimension is enough to replace both: 0 x 300 becomes 700 x 400.
  if (paper.cx <= 0 || paper.cy <= 0) container->SetVirtualSize(CSize(700, 400));
  m_editor.Create(container, CSize(viewport()->width(), viewport()->height()));
  m_editor.setGeometry(viewport()->rect());
  m_editor.show();
  m_bCanvasCreated = true;
  m_editor.ShowGrid(true);
  m_editor.SetGridColor(hx::Host().GetSysColor(COLOR_3DDKSHADOW));
  m_editor.SetPaperResizable(true);
  // Comes after the set-up calls above, so that preparing the canvas does not count as an edit of
  // the design.
  m_editor.SetModified(false);
  // PrintScale divides by this value, so a zero or negative resolution is replaced by 96.
  m_nScreenPixelsPerInch = logicalDpiX() > 0 ? logicalDpiX() : 96;
}

void CDialogEditorView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  // A resize before the canvas exists needs no work, since OnInitialUpdate takes the viewport's
  // rectangle at that moment.
  if (m_bCanvasCreated) m_editor.setGeometry(viewport()->rect());
}

void CDialogEditorView::paintEvent(QPaintEvent*) {
  // The canvas paints itself; the view has nothing of its own to draw.
}

// The kind is not cleared when drawing ends by itself; OnUpdateCommand therefore looks at it only
// together with IsDrawing.
void CDialogEditorView::AddControl(const CAddControlCommand& command) {
  m_editor.StartDrawingObject(NewControl(command.nID));
  m_nCurrentKind = command.nKind;
}

// True means the command belongs to this view, even when it could do nothing, such as an export
// without a document. False leaves it to the caller. A new command needs a case here and in
// OnUpdateCommand.
bool CDialogEditorView::OnCommand(unsigned nID) {
  for (const CAddControlCommand& c : kAddControls) {
    if (c.nID == nID) {
      AddControl(c);
      return true;
    }
  }
  for (const CZoomPreset& z : kZooms) {
    if (z.nID == nID) {
      m_editor.SetZoom(z.dZoom);
      return true;
    }
  }
  CDialogEditorDoc* doc = GetDocument();
  switch (nID) {
    case ID_FORM_UNDO: m_editor.Undo(); return true;
    case CMD_EDIT_CUT: m_editor.Cut(); return true;
    case CMD_EDIT_COPY: m_editor.Copy(); return true;
    case CMD_EDIT_PASTE: m_editor.Paste(); return true;
    case ID_FORM_SELECT_ALL: m_editor.SelectAll(); return true;
    case ID_FORM_SHOW_GRID: m_editor.ShowGrid(!m_editor.IsGridVisible()); return true;
    case ID_FORM_SNAP_GRID: m_editor.SetSnapToGrid(!m_editor.GetSnapToGrid()); return true;
    case ID_FORM_SHOW_MARGIN: m_editor.ShowMargin(!m_editor.IsMarginVisible()); return true;
    // Mode 2 is the only one this command counts as on. From 2 it goes to 0, and from any other
    // mode to 2, so a mode of 1 is not restored by toggling twice.
    case ID_FORM_SNAP_MARGIN: m_editor.SetRestraints(m_editor.GetRestraints() != 2 ? 2 : 0); return true;
    case ID_FORM_SETTINGS: OnSettings(); return true;
    case ID_FORM_LEFT_ALIGN: m_editor.LeftAlignSelected(); return true;
    case ID_FORM_RIGHT_ALIGN: m_editor.RightAlignSelected(); return true;
    case ID_FORM_TOP_ALIGN: m_editor.TopAlignSelected(); return true;
    case ID_FORM_BOTTOM_ALIGN: m_editor.BottomAlignSelected(); return true;
    case ID_FORM_SAME_SIZE: m_editor.MakeSameSizeSelected(); return true;
    case ID_FORM_UP: m_editor.Up(); return true;
    case ID_FORM_DOWN: m_editor.Down(); return true;
    case ID_FORM_FRONT: m_editor.Front(); return true;
    case ID_FORM_BOTTOM: m_editor.Bottom(); return true;
    case ID_FORM_PROPERTIES: m_editor.ShowProperties(); return true;
    case ID_FORM_EXPORT:
      if (doc == nullptr) return true;
      // ExportXmlForm appends, so without this a second export would hold the form twice.
      m_lines.clear();
      doc->ExportXmlForm(m_lines, 1);
      return true;
    case ID_FORM_TAB_ORDER:
      if (doc == nullptr) return true;
      doc->GetContainer()->EditTabOrder();
      // The tab order is edited in the container, behind the canvas, so the repaint has to be
      // asked for here.
      m_editor.viewport()->update();
      return true;
    // One step is ten zoom factors: with a factor of 0.01, a zoom of 1.0 would go to 1.1.
    case ID_FORM_ZOOM_IN: m_editor.SetZoom(m_editor.GetZoom() + 10 * m_editor.GetZoomFactor()); return true;
    case ID_FORM_ZOOM_OUT: m_editor.SetZoom(m_editor.GetZoom() - 10 * m_editor.GetZoomFactor()); return true;
    case ID_FORM_STOP_ADDING:
      m_editor.StartDrawingObject(nullptr);
      m_nCurrentKind = 0;
      return true;
    case ID_FORM_MULTIDRAW:
      m_editor.SetMultidraw(!m_editor.GetMultidraw());
      // No control has kind 0, so after this no add command shows a check, even if the canvas is
      // still drawing.
      m_nCurrentKind = 0;
      return true;
    case CMD_FILE_PRINT: hx::ui::PrintWithDialog(*this, this); return true;
    default: return false;
  }
}

// Sets the state of a command and tells whether the view knows it. Nothing here needs the
// document, so it may run before one is attached.
bool CDialogEditorView::OnUpdateCommand(CCmdUI& ui) {
  const unsigned nID = ui.m_nID;
  for (const CAddControlCommand& c : kAddControls) {
    if (c.nID == nID) {
      ui.SetCheck(m_editor.IsDrawing() && m_nCurrentKind == c.nKind ? 1 : 0);
      return true;
    }
  }
  // Presets are known commands, but none is marked as the current zoom.
  for (const CZoomPreset& z : kZooms)
    if (z.nID == nID) return true;
  const int32_t selected = m_editor.GetSelectCount();
  switch (nID) {
    case ID_FORM_UNDO: ui.Enable(m_editor.OnUpdateUndo()); return true;
    case CMD_EDIT_CUT: ui.Enable(m_editor.OnUpdateCut()); return true;
    case CMD_EDIT_COPY: ui.Enable(m_editor.OnUpdateCopy()); return true;
    case CMD_EDIT_PASTE: ui.Enable(m_editor.OnUpdatePaste()); return true;
    case ID_FORM_SELECT_ALL:
    case ID_FORM_EXPORT:
    case ID_FORM_TAB_ORDER: ui.Enable(m_editor.GetObjectCount() > 0); return true;
    case ID_FORM_SHOW_GRID: ui.SetCheck(m_editor.IsGridVisible() ? 1 : 0); return true;
    case ID_FORM_SNAP_GRID: ui.SetCheck(m_editor.GetSnapToGrid() ? 1 : 0); return true;
    case ID_FORM_SHOW_MARGIN: ui.SetCheck(m_editor.IsMarginVisible() ? 1 : 0); return true;
    case ID_FORM_SNAP_MARGIN: ui.SetCheck(m_editor.GetRestraints() == 2 ? 1 : 0); return true;
    case ID_FORM_SETTINGS: ui.Enable(true); return true;
    case ID_FORM_LEFT_ALIGN:
    case ID_FORM_RIGHT_ALIGN:
    case ID_FORM_TOP_ALIGN:
    case ID_FORM_BOTTOM_ALIGN:
    // Aligning and sizing need a second control: a selection of 0 or 1 disables these, 2 or more
    // enables them. The stacking commands and the properties below want exactly one.
    case ID_FORM_SAME_SIZE: ui.Enable(selected > 1); return true;
    case ID_FORM_UP:
    case ID_FORM_DOWN:
    case ID_FORM_FRONT:
    case ID_FORM_BOTTOM:
    case ID_FORM_PROPERTIES: ui.Enable(selected == 1); return true;
    case ID_FORM_ZOOM_IN:
    case ID_FORM_ZOOM_OUT: return true;
    // The mark is inverted: it shows while nothing is being drawn.
    case ID_FORM_STOP_ADDING: ui.SetCheck(m_editor.IsDrawing() ? 0 : 1); return true;
    case ID_FORM_MULTIDRAW: ui.SetCheck(m_editor.GetMultidraw() ? 1 : 0); return true;
    case CMD_FILE_PRINT: return true;
    default: return false;
  }
}

// The unused int only tells this overload from the one that returns the lines. Passing 0 to the
// export means no file is asked for or written; without a document m_lines ends up empty.
void CDialogEditorView::BuildXmlForm(int) {
  m_lines.clear();
  if (CDialogEditorDoc* doc = GetDocument()) doc->ExportXmlForm(m_lines, 0);
}

std::vector<std::string> CDialogEditorView::BuildXmlForm() {
  BuildXmlForm(0);
  // Returns a copy, so the caller's lines survive the next rebuild of m_lines.
  return m_lines;
}

intptr_t CDialogEditorView::OnAddDesignLine(const char* line) {
  CDialogEditorDoc* doc = GetDocument();
  if (doc == nullptr || line == nullptr) return 0;
  // A line that makes no control is skipped. The result is 0 either way, so the sender cannot tell
  // the two apart.
  if (CDiagramEntity* item = hx::CreateControlFromLine(line)) {
    doc->GetContainer()->Add(item);
    m_editor.viewport()->update();
  }
  return 0;
}

// ---- settings

void CDialogEditorView::FillSettings(CDialogSettings& dlg) const {
  // Sizes, grid and margins come from the canvas; colours, caption and name come from the
  // container. Without a document the latter keep the dialog's defaults.
  const CDiagramEntityContainer* container = GetDocument() ? GetDocument()->GetContainer() : nullptr;
  const CSize paper = m_editor.GetVirtualSize();
  dlg.m_iFormWidth = paper.cx;
  dlg.m_iFormHeight = paper.cy;
  const CSize grid = m_editor.GetGridSize();
  dlg.m_iGridWidth = grid.cx;
  dlg.m_iGridHeight = grid.cy;
  if (container != nullptr) {
    dlg.m_clrBackground = container->m_crBackground;
    dlg.m_clrText = container->m_crText;
    dlg.m_sFormCaption = QString::fromUtf8(container->GetFormCaption().c_str());
    dlg.m_sFormName = QString::fromUtf8(container->GetFormName().c_str());
  }
  m_editor.GetMargins(dlg.m_iLeftMargin, dlg.m_iTopMargin, dlg.m_iRightMargin, dlg.m_iBottomMargin);
}

// Takes the values as they stand. Those from DoModal have passed ReadControls, but those from an
// installed runner have not.
void CDialogEditorView::ApplySettings(const CDialogSettings& dlg) {
  m_editor.SetGridSize(dlg.m_iGridWidth, dlg.m_iGridHeight);
  m_editor.SetVirtualSize(CSize(dlg.m_iFormWidth, dlg.m_iFormHeight));
  m_editor.SetMargins(dlg.m_iLeftMargin, dlg.m_iTopMargin, dlg.m_iRightMargin, dlg.m_iBottomMargin);
  if (CDialogEditorDoc* doc = GetDocument()) {
    CDiagramEntityContainer* container = doc->GetContainer();
    container->m_crBackground = dlg.m_clrBackground;
    container->m_crText = dlg.m_clrText;
    container->SetFormCaption(dlg.m_sFormCaption.toUtf8().toStdString());
    container->SetFormName(dlg.m_sFormName.toUtf8().toStdString());
  }
  // Colours and texts were written straight into the container, so the canvas has to be told to
  // repaint.
  m_editor.viewport()->update();
}

void CDialogEditorView::OnSettings() {
  CDialogSettings dlg;
  FillSettings(dlg);
  const SettingsRunner& runner = TheSettingsRunner();
  // Both ways answer 1 for OK; any other result drops the dialog's values.
  const int result = runner ? runner(dlg) : dlg.DoModal();
  if (result == 1) ApplySettings(dlg);
}

// ---- printing

int CDialogEditorView::PrintScale(int printerPixelsPerInch) const {
  const int screen = m_nScreenPixelsPerInch > 0 ? m_nScreenPixelsPerInch : 96;
  // Whole-number division: 600 over 96 gives 6, and 300 over 96 gives 3. A device coarser than the
  // screen, say 72 over 96, gives 0 and is raised to 1 so that the print does not vanish.
  const int scale = printerPixelsPerInch / screen;
  return scale > 0 ? scale : 1;
}

bool CDialogEditorView::OnPreparePrinting(CPrintInfo& info) {
  // The whole form goes on a single page.
  info.m_nToPage = 1;
  return true;
}

// The horizontal resolution sets the scale for both axes. A 700 x 400 form at 600 pixels per inch
// on a 96 screen has scale 6 and fills 4200 x 2400 device pixels.
void CDialogEditorView::OnPrint(CDC& dc, CPrintInfo&) {
  const int scale = PrintScale(dc.GetDeviceCaps(LOGPIXELSX));
  const CSize paper = m_editor.GetVirtualSize();
  m_editor.Print(&dc, CRect(0, 0, paper.cx * scale, paper.cy * scale), scale);
}
