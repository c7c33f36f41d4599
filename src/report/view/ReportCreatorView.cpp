/*
 * Hosts the report canvas between two rulers and runs its commands from menu, toolbar and keys
 * through one switch. A triggered action is offered to the view, then to the document, then to the
 * main window. Command states are refreshed by a timer, when a menu opens and after a command the
 * view has handled. The constructor builds the widgets, but the canvas gets its items, settings
 * and signal links only in OnInitialUpdate, which needs a report document. Once that has run,
 * m_bSetUp lets the destructor write the settings back. Printing uses the same canvas, scaled from
 * screen to printer resolution.
 */
#include "report/view/ReportCreatorView.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

#include <cmath>

#include "report/model/ReportEntities.h"
#include "report/model/ReportUnits.h"
#include "report/model/ReportViewSettings.h"
#include "report/view/EditorSettingsDialog.h"
#include "report/view/ReportCommands.h"
#include "report/view/ReportCreatorDoc.h"
#include "report/view/ReportDocType.h"
#include "report/view/ReportItemDialogs.h"
#include "report/view/ReportViewDialog.h"
#include "report/view/Rulers.h"
#include "ui/CommandIds.h"
#include "ui/MdiFrameWnd.h"
#include "ui/Profile.h"
#include "ui/WinApp.h"

using namespace hx::report;

namespace {

// The menu texts of the report commands (toolbar-only ones carry a short text of ours).
struct CommandText {
  unsigned id;
  // The part after the tab appears in the menu's shortcut column. It binds no key; the view's keys
  // come from kKeys.
  const char* text;
};
// An id listed in kMenus or kToolbar needs an entry here, because the menu and toolbar loops look
// it up with m_actions[id], which gives a null action for an unknown id.
const CommandText kCommandTexts[] = {
    {CMD_FILE_NEW, "&New\tCtrl+N"},
    {CMD_FILE_OPEN, "&Open...\tCtrl+O"},
    {CMD_FILE_CLOSE, "&Close"},
    {CMD_FILE_SAVE, "&Save\tCtrl+S"},
    {CMD_FILE_SAVE_AS, "Save &As..."},
    {CMD_FILE_PRINT, "&Print...\tCtrl+P"},
    {CMD_FILE_PRINT_PREVIEW, "Print Pre&view"},
    {CMD_REPORT_PREVIEW, "Preview Report..."},
    {CMD_EDIT_UNDO, "&Undo\tCtrl+Z"},
    {CMD_EDIT_CUT, "Cu&t\tCtrl+X"},
    {CMD_EDIT_COPY, "&Copy\tCtrl+C"},
    {CMD_EDIT_PASTE, "&Paste\tCtrl+V"},
    {CMD_REPORT_PROPERTIES, "&Object properties..."},
    {CMD_REPORT_ADD_BOX, "Add &box\tCtrl+B"},
    {CMD_REPORT_ADD_ELLIPSE, "Add &ellipse\tCtrl+E"},
    {CMD_REPORT_ADD_LINE, "Add &line\tCtrl+L"},
    {CMD_REPORT_ADD_LABEL, "Add &text\tCtrl+T"},
    {CMD_REPORT_ADD_FIELD, "Add &field\tCtrl+F"},
    {CMD_REPORT_ADD_GRID, "Grid"},
    {CMD_REPORT_ADD_PICTURE, "Picture"},
    {CMD_REPORT_ALIGN_LEFT, "Left"},
    {CMD_REPORT_ALIGN_RIGHT, "Right"},
    {CMD_REPORT_ALIGN_TOP, "Top"},
    {CMD_REPORT_ALIGN_BOTTOM, "Bottom"},
    {CMD_REPORT_SAME_SIZE, "Same size"},
    {CMD_REPORT_ZOOM_TO_FIT, "Zoom to fit"},
    {CMD_REPORT_SNAP, "Snap to grid"},
    {CMD_REPORT_GRID, "&Grid\tCtrl+G"},
    {CMD_REPORT_MARGINS, "&Margins\tCtrl+M"},
    {CMD_REPORT_SETTINGS, "Settings"},
};

// The menus of menu 132 (0 separates).
struct MenuSpec {
  const char* title;
  std::vector<unsigned> ids;
};
const MenuSpec kMenus[] = {
    {"&File",
     {CMD_FILE_NEW, CMD_FILE_OPEN, CMD_FILE_CLOSE, CMD_FILE_SAVE, CMD_FILE_SAVE_AS, 0, CMD_FILE_PRINT,
      CMD_FILE_PRINT_PREVIEW, CMD_REPORT_PREVIEW}},
    {"&Edit", {CMD_EDIT_UNDO, 0, CMD_EDIT_CUT, CMD_EDIT_COPY, CMD_EDIT_PASTE, 0, CMD_REPORT_PROPERTIES}},
    {"&Add",
     {CMD_REPORT_ADD_BOX, CMD_REPORT_ADD_ELLIPSE, CMD_REPORT_ADD_LINE, CMD_REPORT_ADD_LABEL, CMD_REPORT_ADD_FIELD}},
    {"Al&ign", {CMD_REPORT_ALIGN_LEFT, CMD_REPORT_ALIGN_RIGHT, CMD_REPORT_ALIGN_TOP, CMD_REPORT_ALIGN_BOTTOM}},
    {"&View", {CMD_REPORT_SNAP, CMD_REPORT_GRID, CMD_REPORT_MARGINS, 0, CMD_REPORT_ZOOM_TO_FIT, CMD_REPORT_SETTINGS}},
};

// Toolbar 129 (0 separates).
const unsigned kToolbar[] = {CMD_FILE_NEW, CMD_FILE_OPEN, CMD_FILE_SAVE, 0, CMD_EDIT_CUT, CMD_EDIT_COPY,
                             CMD_EDIT_PASTE, 0, CMD_FILE_PRINT, CMD_REPORT_PREVIEW, 0, CMD_REPORT_ADD_LABEL,
                             CMD_REPORT_ADD_BOX, CMD_REPORT_ADD_ELLIPSE, CMD_REPORT_ADD_LINE, CMD_REPORT_ADD_PICTURE,
                             CMD_REPORT_ADD_FIELD, CMD_REPORT_ADD_GRID, 0, CMD_REPORT_ALIGN_LEFT,
                             CMD_REPORT_ALIGN_RIGHT, CMD_REPORT_ALIGN_TOP, CMD_REPORT_ALIGN_BOTTOM,
                             CMD_REPORT_SAME_SIZE, 0, CMD_REPORT_SNAP, CMD_REPORT_GRID, CMD_REPORT_MARGINS,
                             CMD_REPORT_ZOOM_TO_FIT, CMD_REPORT_SETTINGS};

// The view's own keys: the shortcuts the menu texts show.
const struct {
  // A Qt key code, matched only when Ctrl is held alone.
  int key;
  // Must be a command that the view's OnCommand handles: the key filter does not pass it on to the
  // document or the main window.
  unsigned id;
} kKeys[] = {{Qt::Key_Z, CMD_EDIT_UNDO},          {Qt::Key_X, CMD_EDIT_CUT},          {Qt::Key_C, CMD_EDIT_COPY},
             {Qt::Key_V, CMD_EDIT_PASTE},         {Qt::Key_B, CMD_REPORT_ADD_BOX},    {Qt::Key_E, CMD_REPORT_ADD_ELLIPSE},
             {Qt::Key_L, CMD_REPORT_ADD_LINE},    {Qt::Key_T, CMD_REPORT_ADD_LABEL},  {Qt::Key_F, CMD_REPORT_ADD_FIELD},
             {Qt::Key_G, CMD_REPORT_GRID},        {Qt::Key_M, CMD_REPORT_MARGINS},    {Qt::Key_P, CMD_FILE_PRINT}};

// These commands get checkable actions. The check mark follows the canvas state, which
// UpdateActions copies to the action.
bool IsToggle(unsigned id) { return id == CMD_REPORT_SNAP || id == CMD_REPORT_GRID || id == CMD_REPORT_MARGINS; }

// Percentages kept as whole numbers: 0.29 x 100 is 28.999..., which must store as 29.
int32_t Percent(double value) { return static_cast<int32_t>(std::floor(value * 100 + 1e-6)); }

}  // namespace

CReportCreatorView::CReportCreatorView(QWidget* parent) : CView(parent) {
  // The outer view does not scroll. The canvas scrolls itself and reports its position to the
  // rulers.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  m_pEditor = new CReportEditor(viewport());
  m_pEditor->setFrameShape(QFrame::NoFrame);
  m_pHorzRuler = new CHorzRuler(viewport());
  m_pHorzRuler->setObjectName(QStringLiteral("100"));
  m_pVertRuler = new CVertRuler(viewport());
  m_pVertRuler->setObjectName(QStringLiteral("101"));
  m_pCornerBox = new CCornerBox(viewport());
  m_pCornerBox->setObjectName(QStringLiteral("102"));
  // An event filter sees the canvas's events before the canvas does, which is how the view's keys
  // take precedence.
  m_pEditor->installEventFilter(this);
  CreateMenuAndToolBar();
  m_fnRunSettings = [](CEditorSettingsDialog& dialog) { return dialog.exec(); };
  hx::report::RegisterReportItemDialogsOnce();
}

// Before set-up the canvas does not yet hold the profile's values, so saving then would overwrite
// good settings. The canvas is a child widget and is destroyed only after this body, so it can
// still be read here.
CReportCreatorView::~CReportCreatorView() {
  if (m_bSetUp) SaveSettings();
}

// Null when no document is attached or when it is of another class, so callers check the result.
CReportCreatorDoc* CReportCreatorView::GetReportDocument() const {
  return dynamic_cast<CReportCreatorDoc*>(GetDocument());
}

// Uses find rather than operator[], so asking for an unknown id adds no empty entry that
// UpdateActions would later dereference.
QAction* CReportCreatorView::GetAction(unsigned id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

// Makes one action per command and shares it between menus and toolbar, so a change of its state
// shows in both. The actions have to exist before the menu and toolbar loops look them up.
void CReportCreatorView::CreateMenuAndToolBar() {
  m_pMenuBar = new QMenuBar(this);
  m_pMenuBar->setObjectName(QStringLiteral("menu132"));
  // Keeps the menu bar inside the view on platforms with a system-wide menu bar; LayoutChildren
  // reserves room for it.
  m_pMenuBar->setNativeMenuBar(false);
  for (const CommandText& c : kCommandTexts) {
    auto* action = new QAction(QString::fromUtf8(c.text), this);
    action->setObjectName(QString::number(c.id));
    action->setData(c.id);
    action->setCheckable(IsToggle(c.id));
    const unsigned id = c.id;
    connect(action, &QAction::triggered, this, [this, id] {
      // The first receiver that returns true ends the route. CMD_FILE_SAVE, for example, is not in
      // the view's switch, so it goes on to the document and, if that declines, to the main
      // window.
      if (OnCommand(id)) return;
      if (CDocument* doc = GetDocument(); doc && doc->OnCommand(id)) return;
      if (CWinApp* app = CWinApp::Get(); app && app->m_pMainWnd) app->m_pMainWnd->RouteCommand(id);
    });
    m_actions[id] = action;
  }
  for (const MenuSpec& spec : kMenus) {
    QMenu* menu = m_pMenuBar->addMenu(QString::fromUtf8(spec.title));
    for (unsigned id : spec.ids) {
      if (id == 0) menu->addSeparator();
      else menu->addAction(m_actions[id]);
    }
    // Refreshes the states just before the menu shows, without waiting for the timer.
    connect(menu, &QMenu::aboutToShow, this, &CReportCreatorView::UpdateActions);
  }
  m_pToolBar = new QToolBar(this);
  m_pToolBar->setObjectName(QStringLiteral("toolbar129"));
  for (unsigned id : kToolbar) {
    if (id == 0) {
      m_pToolBar->addSeparator();
      continue;
    }
    QAction* action = m_actions[id];
    // The toolbar needs the bare name: "&Open...\tCtrl+O" is cut at the tab to "&Open...", then
    // loses the ampersand and the dots and becomes "Open".
    action->setIconText(action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    m_pToolBar->addAction(action);
  }
  // Selection and undo state can change on the canvas without a command running here, so the
  // states are also polled four times a second, but only while the view is visible.
  m_pUpdateTimer = new QTimer(this);
  m_pUpdateTimer->setInterval(250);
  connect(m_pUpdateTimer, &QTimer::timeout, this, [this] {
    if (isVisible()) UpdateActions();
  });
  m_pUpdateTimer->start();
}

void CReportCreatorView::UpdateActions() {
  for (auto& [id, action] : m_actions) {
    CCmdUI ui(id);
    // Commands the view does not know, such as CMD_FILE_SAVE, keep the state they have.
    if (!OnUpdateCommand(ui)) continue;
    action->setEnabled(ui.m_bEnabled);
    // Only commands that reported a check state are touched. setChecked emits toggled but not
    // triggered, so this does not run the command again.
    if (ui.m_bCheckSet) action->setChecked(ui.m_nCheck != 0);
  }
}

void CReportCreatorView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  LayoutChildren();
}

// The menu bar and toolbar lie on the view itself, above the viewport. The rulers, corner box and
// canvas are children of the viewport, so the top margin moves them below the bars.
void CReportCreatorView::LayoutChildren() {
  const int menuHeight = m_pMenuBar->sizeHint().height();
  const int barHeight = m_pToolBar->sizeHint().height();
  m_pMenuBar->setGeometry(0, 0, width(), menuHeight);
  m_pToolBar->setGeometry(0, menuHeight, width(), barHeight);
  setViewportMargins(0, menuHeight + barHeight, 0, 0);
  // Read after the margins are set, since these shrink the viewport.
  const int cx = viewport()->width(), cy = viewport()->height();
  // An 800 x 600 viewport gives a canvas of 776 x 576 at (24, 24). The lower bound of 0 prevents a
  // negative size when the viewport is smaller than the rulers.
  m_pEditor->setGeometry(kRulerSize, kRulerSize, std::max(0, cx - kRulerSize), std::max(0, cy - kRulerSize));
  // The rulers start 24 pixels in but get the full viewport length; the viewport clips what sticks
  // out.
  m_pHorzRuler->setGeometry(kRulerSize, 0, cx, kRulerSize);
  m_pVertRuler->setGeometry(0, kRulerSize, kRulerSize, cy);
  m_pCornerBox->setGeometry(0, 0, kRulerSize, kRulerSize);
}

// The first call with a report document does the whole set-up. Later calls only reset the canvas,
// so the signals are not connected twice and current settings are not replaced by those of the
// profile.
void CReportCreatorView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (m_bSetUp) {
    m_pEditor->Reset();
    return;
  }
  CReportCreatorDoc* doc = GetReportDocument();
  // m_bSetUp stays false here, so a later call can still do the set-up.
  if (doc == nullptr) return;
  std::unique_ptr<QSettings> profile = hx::ui::OpenProfile();
  profile->beginGroup(QString::fromLatin1(kProfileGroup));
  // A missing key or a value that is not a number gives the default. A number goes through
  // CheckedProfileValue together with its key and the same default.
  auto read = [&profile](const char* key, int32_t def) {
    const QString name = QString::fromLatin1(key);
    if (!profile->contains(name)) return def;
    bool ok = false;
    const qlonglong v = profile->value(name).toLongLong(&ok);
    return ok ? CheckedProfileValue(key, v, def) : def;
  };
  ReportProfile p;
  p.iRestraint = read("Restraint", 0);
  p.iLeft = read("Left", 0);
  p.iRight = read("Right", 0);
  p.iTop = read("Top", 0);
  p.iBottom = read("Bottom", 0);
  p.iWidth = read("Width", -1);
  p.iHeight = read("Height", -1);
  p.crBackground = static_cast<COLORREF>(read("ColorBg", 16777215));
  p.crGrid = static_cast<COLORREF>(read("ColorGrid", 14606046));
  p.crMargin = static_cast<COLORREF>(read("ColorMargin", 16711680));
  p.iMargin = read("Margin", 0);
  p.iGrid = read("Grid", 0);
  p.iSnap = read("Snap", 0);
  p.iUnits = read("Units", 0);
  // The units live in the shared settings object, not in the view; SaveSettings reads them back
  // from there.
  CReportEntitySettings::Instance().SetMeasurementUnits(p.iUnits);
  // The profile holds whole percentages: a stored 100 becomes a zoom of 1.0, and the default step
  // of 1 becomes 0.01.
  const double zoom = read("ZoomLevel", 100) * 0.01;
  const double zoomStep = read("ZoomFactor", 1) * 0.01;

  // Gives the canvas its size first, because Create is passed its width and height.
  LayoutChildren();
  m_pEditor->Create(doc->GetData(), CSize(m_pEditor->width(), m_pEditor->height()));
  for (CReportRuler* ruler : {static_cast<CReportRuler*>(m_pHorzRuler), static_cast<CReportRuler*>(m_pVertRuler)}) {
    ruler->SetUnits(p.iUnits);
  }
  m_pCornerBox->SetUnits(p.iUnits);

  // OnDraw later divides by this same value, so the paper size and the print scale rest on one
  // resolution.
  m_iScreenPpi = logicalDpiX() > 0 ? logicalDpiX() : hx::kDefaultPixelsPerInch;
  hx::SetScreenPixelsPerInch(m_iScreenPpi);
  m_pHorzRuler->SetPixelsPerInch(m_iScreenPpi);
  m_pVertRuler->SetPixelsPerInch(m_iScreenPpi);
  // Read only now because its default depends on the screen resolution: 96 pixels per inch give a
  // grid of 16 pixels.
  p.iGridSize = read("GridSize", m_iScreenPpi / 6);

  PaperLayout paper;
  // -1 is the default of both reads, so when either size is missing the printer's paper is used,
  // and its margins replace the stored ones as well.
  if (p.iWidth != -1 && p.iHeight != -1) {
    paper = {p.iWidth, p.iHeight, p.iLeft, p.iTop, p.iRight, p.iBottom};
  } else {
    paper = DefaultPrinterPaper(m_iScreenPpi);
  }

  // The links are made before the settings are applied, so the SetZoom call below already reaches
  // both rulers through zoomChanged.
  connect(m_pEditor, &CReportEditor::hScrollChanged, m_pHorzRuler, &CReportRuler::SetStartOffset);
  connect(m_pEditor, &CReportEditor::vScrollChanged, m_pVertRuler, &CReportRuler::SetStartOffset);
  connect(m_pEditor, &CReportEditor::zoomChanged, this, [this](double z) {
    m_pHorzRuler->SetZoom(z);
    m_pVertRuler->SetZoom(z);
  });
  connect(m_pEditor, &CReportEditor::mouseMoved, this, [this](QPoint point, bool tracking) {
    // Outside an interaction the canvas sends false with an empty point, and the rulers then get
    // -1 in place of a position.
    m_pHorzRuler->SetMousePos(tracking ? point.x() : -1);
    m_pVertRuler->SetMousePos(tracking ? point.y() : -1);
  });
  // Units can be changed from the canvas or the corner box. Both go through one slot, which brings
  // the other parts into line.
  connect(m_pEditor, &CReportEditor::measurementChanged, this, &CReportCreatorView::OnMeasurementChanged);
  connect(m_pCornerBox, &CCornerBox::measurementChanged, this, &CReportCreatorView::OnMeasurementChanged);

  m_pEditor->SetZoom(zoom);
  m_pEditor->SetZoomFactor(zoomStep);
  m_pEditor->SetVirtualSize(CSize(paper.iWidth, paper.iHeight));
  m_pEditor->SetMargins(paper.iLeft, paper.iTop, paper.iRight, paper.iBottom);
  m_pEditor->SetSnapToGrid(p.iSnap != 0);
  m_pEditor->ShowGrid(p.iGrid != 0);
  m_pEditor->ShowMargin(p.iMargin != 0);
  m_pEditor->SetRestraints(p.iRestraint);
  m_pEditor->SetBackgroundColor(p.crBackground);
  m_pEditor->SetGridColor(p.crGrid);
  m_pEditor->SetMarginColor(p.crMargin);
  m_pEditor->SetMouseWheelMode(1);
  m_pEditor->SetGridSize(p.iGridSize, p.iGridSize);
  m_pEditor->SetZoomMin(0.05);
  m_pEditor->SetZoomMax(4.0);
  // Cleared after all settings are applied, so that the set-up itself cannot make a new or just
  // opened document count as changed.
  m_pEditor->SetModified(false);
  doc->SetModifiedFlag(false);
  m_bSetUp = true;
  m_pEditor->setFocus();
}

// Reads the values from the canvas, so changes made by commands, such as a toggled grid, are
// stored too. The keys must match those OnInitialUpdate reads. Call it only after set-up.
void CReportCreatorView::SaveSettings() {
  std::unique_ptr<QSettings> profile = hx::ui::OpenProfile();
  profile->beginGroup(QString::fromLatin1(kProfileGroup));
  int32_t l = 0, t = 0, r = 0, b = 0;
  m_pEditor->GetMargins(l, t, r, b);
  const CSize paper = m_pEditor->GetVirtualSize();
  auto write = [&profile](const char* key, qlonglong v) { profile->setValue(QString::fromLatin1(key), v); };
  write("Restraint", m_pEditor->GetRestraints());
  write("Left", l);
  write("Right", r);
  write("Top", t);
  write("Bottom", b);
  write("Width", paper.cx);
  write("Height", paper.cy);
  write("ColorBg", m_pEditor->GetBackgroundColor());
  write("ColorGrid", m_pEditor->GetGridColor());
  write("ColorMargin", m_pEditor->GetMarginColor());
  write("Margin", m_pEditor->IsMarginVisible() ? 1 : 0);
  write("Grid", m_pEditor->IsGridVisible() ? 1 : 0);
  write("Snap", m_pEditor->GetSnapToGrid() ? 1 : 0);
  write("ZoomFactor", Percent(m_pEditor->GetZoomFactor()));
  // Fractions of a percent are dropped: a zoom of 1.255 is stored as 125 and comes back as 1.25.
  write("ZoomLevel", Percent(m_pEditor->GetZoom()));
  write("Units", CReportEntitySettings::Instance().GetMeasurementUnits());
  // One number is enough, since set-up and the settings dialog use the same grid size in both
  // directions.
  write("GridSize", m_pEditor->GetGridSize().cx);
  profile->sync();
}

// Called for the canvas, the corner box and the settings dialog, so that rulers, corner box and
// shared settings agree. It does not write the profile; SaveSettings does that.
void CReportCreatorView::OnMeasurementChanged(int units) {
  m_pHorzRuler->SetUnits(units);
  m_pVertRuler->SetUnits(units);
  m_pCornerBox->SetUnits(units);
  CReportEntitySettings::Instance().SetMeasurementUnits(units);
}

// Hands the new item to the canvas; the view keeps no pointer to it. Focus moves to the canvas
// because the key filter watches only that widget.
void CReportCreatorView::StartDrawing(CDiagramEntity* item) {
  m_pEditor->StartDrawingObject(item);
  m_pEditor->setFocus();
}

void CReportCreatorView::DeleteSelected() { m_pEditor->DeleteAllSelected(); }
void CReportCreatorView::DuplicateSelected() { m_pEditor->Duplicate(); }

// Returns true for a command in the switch even if it changed nothing, which ends the route in the
// action's handler. False lets the document and then the main window try.
bool CReportCreatorView::OnCommand(unsigned nID) {
  CReportEditor* e = m_pEditor;
  switch (nID) {
    case CMD_EDIT_UNDO: e->Undo(); break;
    case CMD_EDIT_CUT: e->Cut(); break;
    case CMD_EDIT_COPY: e->Copy(); break;
    case CMD_EDIT_PASTE: e->Paste(); break;
    case CMD_REPORT_ADD_BOX: StartDrawing(new CReportEntityBox); break;
    case CMD_REPORT_ADD_ELLIPSE: StartDrawing(new CReportEntityEllipse); break;
    case CMD_REPORT_ADD_LINE: StartDrawing(new CReportEntityLine); break;
    case CMD_REPORT_ADD_LABEL: StartDrawing(new CReportEntityLabel); break;
    case CMD_REPORT_ADD_FIELD: StartDrawing(new CReportEntityField); break;
    case CMD_REPORT_ADD_GRID: StartDrawing(new CReportEntityGrid); break;
    case CMD_REPORT_ADD_PICTURE: StartDrawing(new CReportEntityPicture); break;
    case CMD_REPORT_PROPERTIES: e->ShowItemProperties(); break;
    case CMD_REPORT_ALIGN_LEFT: e->LeftAlignSelected(); break;
    case CMD_REPORT_ALIGN_RIGHT: e->RightAlignSelected(); break;
    case CMD_REPORT_ALIGN_TOP: e->TopAlignSelected(); break;
    case CMD_REPORT_ALIGN_BOTTOM: e->BottomAlignSelected(); break;
    case CMD_REPORT_SAME_SIZE: e->MakeSameSizeSelected(); break;
    case CMD_REPORT_ZOOM_TO_FIT: e->ZoomToFit(); break;
    // The step is added, not multiplied: with a zoom of 1.0 and a step of 0.01 the result is 1.01.
    case CMD_REPORT_ZOOM_IN: e->SetZoom(e->GetZoom() + e->GetZoomFactor()); break;
    case CMD_REPORT_ZOOM_OUT: e->SetZoom(e->GetZoom() - e->GetZoomFactor()); break;
    // The toggles flip the canvas state and ignore the action's check mark, so a key press and a
    // click do the same.
    case CMD_REPORT_SNAP: e->SetSnapToGrid(!e->GetSnapToGrid()); break;
    case CMD_REPORT_GRID: e->ShowGrid(!e->IsGridVisible()); break;
    case CMD_REPORT_MARGINS: e->ShowMargin(!e->IsMarginVisible()); break;
    case CMD_REPORT_SETTINGS: OnSettings(); break;
    case CMD_FILE_PRINT: hx::ui::PrintWithDialog(*this, this); break;
    case CMD_FILE_PRINT_DIRECT: hx::ui::PrintDirect(*this, this); break;
    case CMD_FILE_PRINT_PREVIEW: hx::ui::PrintPreview(*this, this); break;
    case CMD_REPORT_PREVIEW: OnPreviewReport(); break;
    default: return false;
  }
  // Shows the new states at once instead of at the next timer tick.
  UpdateActions();
  return true;
}

// True means that ui now holds the state of the command; false means the view does not know it,
// and UpdateActions then leaves the action alone.
bool CReportCreatorView::OnUpdateCommand(CCmdUI& ui) {
  const CReportEditor* e = m_pEditor;
  switch (ui.m_nID) {
    case CMD_EDIT_UNDO: ui.Enable(e->OnUpdateUndo()); return true;
    case CMD_EDIT_CUT: ui.Enable(e->OnUpdateCut()); return true;
    case CMD_EDIT_COPY: ui.Enable(e->OnUpdateCopy()); return true;
    case CMD_EDIT_PASTE: ui.Enable(e->OnUpdatePaste()); return true;
    case CMD_REPORT_ALIGN_LEFT:
    case CMD_REPORT_ALIGN_RIGHT:
    case CMD_REPORT_ALIGN_TOP:
    case CMD_REPORT_ALIGN_BOTTOM:
    // These commands fit items to one another, so they need at least two selected.
    case CMD_REPORT_SAME_SIZE: ui.Enable(e->GetSelectCount() > 1); return true;
    case CMD_REPORT_SNAP: ui.SetCheck(e->GetSnapToGrid() ? 1 : 0); return true;
    case CMD_REPORT_GRID: ui.SetCheck(e->IsGridVisible() ? 1 : 0); return true;
    case CMD_REPORT_MARGINS: ui.SetCheck(e->IsMarginVisible() ? 1 : 0); return true;
    case CMD_REPORT_ADD_BOX: case CMD_REPORT_ADD_ELLIPSE: case CMD_REPORT_ADD_LINE: case CMD_REPORT_ADD_LABEL:
    case CMD_REPORT_ADD_FIELD: case CMD_REPORT_ADD_GRID: case CMD_REPORT_ADD_PICTURE: case CMD_REPORT_PROPERTIES:
    case CMD_REPORT_ZOOM_TO_FIT: case CMD_REPORT_ZOOM_IN: case CMD_REPORT_ZOOM_OUT: case CMD_REPORT_SETTINGS:
    case CMD_FILE_PRINT: case CMD_FILE_PRINT_DIRECT: case CMD_FILE_PRINT_PREVIEW: case CMD_REPORT_PREVIEW:
      ui.Enable(true);
      return true;
    default: return false;
  }
}

unsigned CReportCreatorView::CommandOfKey(int key, Qt::KeyboardModifiers mods) const {
  // Ctrl+Z gives CMD_EDIT_UNDO, while Ctrl+Shift+Z gives 0. Modifiers outside the mask, such as
  // the keypad flag, are ignored.
  if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) != Qt::ControlModifier) {
    return 0;
  }
  for (const auto& k : kKeys) {
    if (k.key == key) return k.id;
  }
  return 0;
}

// Qt sends ShortcutOverride ahead of the key press. Accepting it makes Qt deliver the key as a
// normal KeyPress instead of firing a shortcut, and only that KeyPress runs the command.
bool CReportCreatorView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pEditor && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const unsigned id = CommandOfKey(key->key(), key->modifiers());
    if (id != 0) {
      // Taken before any window shortcut and before the canvas: one press, one action.
      event->accept();
      if (event->type() == QEvent::KeyPress) {
        CCmdUI ui(id);
        // A disabled command does not run, yet its key is still used up and does not reach the
        // canvas.
        if (!OnUpdateCommand(ui) || ui.m_bEnabled) OnCommand(id);
      }
      return true;
    }
  }
  return CView::eventFilter(watched, event);
}

void CReportCreatorView::OnSettings() {
  CEditorSettingsDialog dialog(this, m_iScreenPpi, logicalDpiY());
  // A reference into the dialog: filled from the canvas before the dialog runs and read again
  // after OK.
  CEditorSettingsValues& v = dialog.Values();
  CReportEditor* e = m_pEditor;
  v.crPaper = e->GetBackgroundColor();
  v.crGrid = e->GetGridColor();
  v.crMargin = e->GetMarginColor();
  const CSize paper = e->GetVirtualSize();
  v.sizes.iWidth = paper.cx;
  v.sizes.iHeight = paper.cy;
  v.bMargins = e->IsMarginVisible();
  v.bSnap = e->GetSnapToGrid();
  v.bGrid = e->IsGridVisible();
  e->GetMargins(v.sizes.iLeft, v.sizes.iTop, v.sizes.iRight, v.sizes.iBottom);
  v.iRestraintIndex = RestraintToIndex(e->GetRestraints());
  // Adding 0.5 rounds to the nearest percent, so a step held as 28.999... percent shows as 29.
  v.iZoomStep = static_cast<int32_t>(e->GetZoomFactor() * 100 + 0.5);
  v.iZoomLevel = static_cast<int32_t>(e->GetZoom() * 100 + 0.5);
  v.sizes.iGridSize = e->GetGridSize().cx;
  v.iUnits = CReportEntitySettings::Instance().GetMeasurementUnits();
  dialog.ValuesToControls();
  // Only OK applies: Cancel leaves the canvas and the profile as they were.
  if (m_fnRunSettings(dialog) != QDialog::Accepted) return;
  // At least 1 x 1, so an entry of zero or less cannot produce an empty paper. The grid size below
  // has the same lower bound.
  e->SetVirtualSize(CSize(std::max(1, v.sizes.iWidth), std::max(1, v.sizes.iHeight)));
  e->SetBackgroundColor(v.crPaper);
  e->SetGridColor(v.crGrid);
  e->SetMarginColor(v.crMargin);
  e->ShowMargin(v.bMargins);
  e->SetSnapToGrid(v.bSnap);
  e->ShowGrid(v.bGrid);
  e->SetGridSize(std::max(1, v.sizes.iGridSize), std::max(1, v.sizes.iGridSize));
  e->SetMargins(v.sizes.iLeft, v.sizes.iTop, v.sizes.iRight, v.sizes.iBottom);
  e->SetRestraints(IndexToRestraint(v.iRestraintIndex, e->GetRestraints()));
  e->SetZoomFactor(v.iZoomStep * 0.01);
  e->SetZoom(v.iZoomLevel * 0.01);
  // Has to come before SaveSettings, which takes the units from the shared settings object updated
  // here.
  OnMeasurementChanged(v.iUnits);
  SaveSettings();
  e->viewport()->repaint();
}

// The preview dialog is given a file path, not the items in memory, so a changed or never saved
// report has to be stored first.
void CReportCreatorView::OnPreviewReport() {
  CReportCreatorDoc* doc = GetReportDocument();
  if (doc == nullptr) return;
  // The items keep their own modified flag. It is carried over here so that the IsModified test
  // below sees changes made on the canvas.
  if (doc->GetData()->IsModified()) doc->SetModifiedFlag(true);
  if (doc->IsModified() || doc->GetPathName().isEmpty()) {
    // If the save does not succeed there is no up-to-date file to show, so no preview opens.
    if (!doc->DoFileSave()) return;
  }
  auto* dialog = new CReportViewDialog(doc->GetPathName(), this);
  // open() returns at once, so the dialog must live on the heap and delete itself when closed.
  // m_pPreview is a QPointer and turns null at that moment.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_pPreview = dialog;
  dialog->open();
}

bool CReportCreatorView::OnPreparePrinting(CPrintInfo& info) {
  info.m_nFromPage = 1;
  info.m_nToPage = 1;
  return true;
}

void CReportCreatorView::OnPrint(CDC& dc, CPrintInfo& info) {
  OnDraw(dc);
  // Page 1 makes this false, which ends the job after the single page.
  info.m_bContinuePrinting = info.m_nCurPage < 1;
}

void CReportCreatorView::OnDraw(CDC& dc) {
  // Does nothing on screen, where the canvas is its own widget. The second test guards the
  // division below, as m_iScreenPpi is 0 until set-up.
  if (!dc.IsPrinting() || m_iScreenPpi <= 0) return;
  const COLORREF paperColor = m_pEditor->GetBackgroundColor();
  // The exact quotient, as the paper was derived from the printer (6.25 at 600 dpi).
  const double scale = static_cast<double>(dc.GetDeviceCaps(LOGPIXELSX)) / m_iScreenPpi;
  const CSize paper = m_pEditor->GetVirtualSize();
  // The paper is held in screen pixels: 768 wide at 96 per inch becomes 768 x 6.25 = 4800 at 600
  // dpi. Adding 0.5 rounds to the nearest pixel.
  const CRect rect(0, 0, static_cast<int32_t>(paper.cx * scale + 0.5), static_cast<int32_t>(paper.cy * scale + 0.5));
  // The paper prints white whatever its colour on screen, and with updates off the user does not
  // see the switch. Colour and updates are restored after Print; a return in between would leave
  // the canvas white and no longer repainting.
  m_pEditor->setUpdatesEnabled(false);
  m_pEditor->SetBackgroundColor(RGB(255, 255, 255));
  m_pEditor->Print(&dc, rect, scale);
  m_pEditor->SetBackgroundColor(paperColor);
  m_pEditor->setUpdatesEnabled(true);
}

// The view has no parent and is not set up yet; that waits for OnInitialUpdate with a document
// attached.
CView* hx::report::MakeReportView() { return new CReportCreatorView; }
