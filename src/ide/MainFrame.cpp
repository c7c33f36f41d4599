/*
 * Runs the environment's main window: it builds commands, menus, toolbars and docked panes,
 * carries out commands, starts script and debug runs, and shows what the engine reports. The
 * commands are made first, because menus and toolbars look their actions up by id. Engine output
 * comes in through CHalvexWindowSink to the Messages pane, while a debug run also hooks into the
 * frame's one CDebuggerBridge, whose run count keeps a second debug run out. Closing settles
 * unsaved documents first, then stops hand-offs between threads, and then waits a limited time for
 * scripts still running.
 */
#include "ide/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QIcon>
#include <QMdiArea>
#include <QStyle>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPageSetupDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolBar>
#include <QUrl>

#include "editor/ColorTextBuffer.h"
#include "engine/EngineWindowMessage.h"
#include "engine/VMOutput.h"
#include "engine/host/HostServices.h"
#include "platform/SystemActions.h"
#include "ide/DebuggerBridge.h"
#include "ide/EngineLink.h"
#include "ide/HalvexApp.h"
#include "ide/IdeCommands.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/ScriptRun.h"
#include "ide/VariablesPane.h"
#include "proptree/OptionTree.h"
#include "ui/CommandIds.h"
#include "ui/DocTemplate.h"
#include "ui/MdiChildWnd.h"
#include "ui/FileChooser.h"
#include "ui/FormFacade.h"
#include "ui/GuiThread.h"
#include "ui/PrinterSettings.h"

namespace {

// Every command of the frame's menus and toolbars: id, menu text, keys, status prompt.
struct SCommandSpec {
  unsigned nID;
  // Text after a tab is the key shown on the menu; CreateToolBars cuts it off for the button
  // label.
  const char* pszText;
  const char* pszKeys;  // "Ctrl+C;Ctrl+Ins"
  // Some rows hold a second text after a newline. The string goes whole to AddCommand.
  const char* pszPrompt;
};

// An id that CreateMenus passes to its add helper or that CreateToolBars lists needs a row here,
// since both use the looked-up action without a null test. Bookmark and recent-file commands are
// made in CreateMenus instead.
constexpr SCommandSpec kCommands[] = {
    {CMD_FILE_NEW, "&New", "Ctrl+N", "Create a new document"},
    {CMD_FILE_OPEN, "&Open...", "Ctrl+O", "Open an existing document"},
    {CMD_FILE_CLOSE, "&Close", "", "Close the active document"},
    {CMD_FILE_SAVE, "&Save", "Ctrl+S", "Save the active document"},
    {CMD_FILE_SAVE_AS, "Save &As...", "", "Save the active document with a new name"},
    {CMD_FILE_PAGE_SETUP, "Page Set&up...", "", "Change the page layout"},
    {CMD_FILE_PRINT_SETUP, "P&rint Setup...", "", "Change the printer and printing options"},
    {CMD_FILE_PRINT, "&Print...", "Ctrl+P", "Print the active document"},
    {CMD_FILE_PRINT_DIRECT, "Print &Direct", "", "Print the active document on the default printer"},
    {CMD_FILE_PRINT_PREVIEW, "Print Pre&view", "", "Display full pages"},
    {CMD_APP_EXIT, "E&xit", "", "Quit the application"},
    {CMD_EDIT_UNDO, "&Undo", "Ctrl+Z;Alt+Backspace", "Undo the last action"},
    {CMD_EDIT_REDO, "&Redo", "", "Redo the previously undone action"},
    {CMD_EDIT_CUT, "Cu&t", "Ctrl+X;Shift+Del", "Cut the selection"},
    {CMD_EDIT_COPY, "&Copy", "Ctrl+C;Ctrl+Ins", "Copy the selection"},
    {CMD_EDIT_PASTE, "&Paste", "Ctrl+V;Shift+Ins", "Insert the clipboard's contents"},
    {CMD_EDIT_FIND, "&Find...", "", "Find the specified text"},
    {CMD_EDIT_REPLACE, "R&eplace...", "", "Replace specific text with different text"},
    {CMD_READ_ONLY, "Read &Only", "", "Make the document read-only"},
    {CMD_EDIT_BACKSPACE_AT_START, "Backspace at start of line", "", ""},
    {CMD_EDIT_DRAG_DROP, "Drag-and-drop text editing", "", ""},
    {CMD_VIEW_TOOLBAR, "&Toolbar", "", "Show or hide the toolbar"},
    {CMD_VIEW_STATUS_BAR, "&Status Bar", "", "Show or hide the status bar"},
    {CMD_VIEW_WORKSPACE, "&Workspace\tAlt+0", "Alt+0", "Show or hide Workspace\nToggle Workspace"},
    {CMD_VIEW_MESSAGES, "&Messages\tAlt+1", "Alt+1", "Show or hide Output\nToggle Output"},
    {CMD_VIEW_VARIABLES, "&Variables\tAlt+2", "Alt+2", "Show or hide Output\nToggle Output"},
    {CMD_VIEW_CALL_STACK, "&Call Stack\tAlt+3", "", "Show / Hide the Call Stack View"},
    {CMD_TOOL_WORKSPACE, "Workspace", "", "Show or hide Workspace\nToggle Workspace"},
    {CMD_TOOL_MESSAGES, "Messages", "", "Show or hide Output\nToggle Output"},
    {CMD_TOOL_VARIABLES, "Variables", "", "Show or hide Output\nToggle Output"},
    {CMD_TOOL_UNHANDLED, "Find in Files", "", ""},
    {CMD_RUN_SCRIPT, "Run Script...", "", "Select a Tarvel script file to run..."},
    {CMD_DEBUG_SCRIPT, "Debug Script...", "", "Select a Tarvel script file to debug..."},
    {CMD_DEBUG_CONTINUE, "Continue", "", "Continue the stopped script"},
    {CMD_DEBUG_RUN_ON, "Run On", "", "Run on without stopping"},
    {CMD_WINDOW_NEW, "&New Window", "", "Open another window for the active document"},
    {CMD_WINDOW_CASCADE, "&Cascade", "", "Arrange windows so they overlap"},
    {CMD_WINDOW_TILE_HORZ, "&Tile", "", "Arrange windows as non-overlapping tiles"},
    {CMD_WINDOW_SPLIT, "S&plit", "", "Split the active window into panes"},
    {CMD_APP_ABOUT, "&About Halvex...", "", "Display program information"},
    {CMD_NEXT_PANE, "Next Pane", "F6", ""},
    {CMD_PREV_PANE, "Previous Pane", "Shift+F6", ""},
};

// Splits at semicolons, so "Ctrl+X;Shift+Del" gives two sequences. An empty string gives an empty
// list, because empty parts are skipped.
QList<QKeySequence> KeysOf(const char* pszKeys) {
  QList<QKeySequence> keys;
  for (const QString& s : QString::fromLatin1(pszKeys).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    keys.append(QKeySequence(s));
  return keys;
}

}  // namespace

// ---- Messages pane ---------------------------------------------------------------------------

CMessagesView::CMessagesView(QWidget* pParent) : QPlainTextEdit(pParent) {
  setObjectName(QStringLiteral("messagesEdit"));
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(14);
  setFont(font);
}

void CMessagesView::AppendEngineOutput(const char* pszText) {
  // A single text takes the batch path too, so the log and the edit are kept in step in one place.
  // Null is ignored.
  if (pszText) AppendEngineOutputs({std::string(pszText)});
}

// Adds the texts to m_oLog first and then brings the widget up to date from it. With 10 bytes in
// the log and a batch that adds 5, the 5 bytes from offset 10 are inserted.
void CMessagesView::AppendEngineOutputs(const std::vector<std::string>& texts) {
  const size_t nBefore = m_oLog.GetText().size();
  bool bCleared = false;
  // The |= still runs the append after an earlier text has emptied the log; a short-circuiting ||
  // would skip the remaining texts.
  for (const std::string& sText : texts) bCleared |= m_oLog.AppendEngineOutput(sText);
  // The edit follows the log: the whole text after an emptying, else only what was added.
  const std::string_view sNow = m_oLog.GetText();
  // nBefore is a good offset only while nothing was emptied. Afterwards the log can be shorter
  // than before, and substr past its end would throw.
  const std::string_view sAdded = bCleared ? sNow : sNow.substr(nBefore);
  // An emptying that leaves no text must still go on, or the old text would stay in the edit.
  if (!bCleared && sAdded.empty()) return;
  QString sShown = QString::fromUtf8(sAdded.data(), static_cast<qsizetype>(sAdded.size()));
  sShown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (bCleared) clear();
  // A cursor of its own puts the text at the end even when the user has clicked or selected
  // somewhere above. Setting it on the edit afterwards moves the visible cursor there and drops
  // the selection.
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(sShown);
  setTextCursor(cursor);
}

// Log and edit are emptied together, because AppendEngineOutputs finds what is new from the log's
// length and not from the edit.
void CMessagesView::ClearMessages() {
  m_oLog.Clear();
  clear();
  moveCursor(QTextCursor::Start);
}

// ---- the frame ---------------------------------------------------------------------------------

CMainFrame::CMainFrame(QWidget* pParent) : CMDIFrameWnd(pParent), m_pBridge(std::make_unique<CDebuggerBridge>(this)) {
  // A bare pointer to the owned bridge, from which OnVariablesUpdate takes the call-stack names.
  m_pCallStackSource = m_pBridge.get();
  setObjectName(QStringLiteral("mainFrame"));
  SetBaseTitle(QStringLiteral("Halvex"));
  setAcceptDrops(true);
  // Kept as a replaceable function; OnPrintSetup stores the printer's new values only when it
  // answers true.
  m_fnPrintSetupDialog = [this](QPrinter& printer) {
    QPageSetupDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
}

CMainFrame::~CMainFrame() {
  // The listener captured this frame, so it is removed before anything else goes.
  CRunRegistry::SetEndListener(nullptr);
  m_pBridge->BeginShutdown();
  // An engine still running holds the bridge as its hook: it must outlive the frame.
  if (m_pBridge->m_nDebugRuns > 0) (void)m_pBridge.release();
  // Tested first, so that a frame set later by someone else is not disconnected.
  if (CHalvexWindowSink::Instance().GetFrame() == this) CHalvexWindowSink::Instance().SetFrame(nullptr);
  // The tree is a child widget of this frame and is destroyed with it, so the shared pointer must
  // not keep its address.
  hx::ui::SharedPropertyTree() = nullptr;
}

bool CMainFrame::OnCreate() {
  // The screen's resolution for the report units, before any bar is made.
  hx::ui::SetScreenPixelsPerInch(logicalDpiX());
  for (const SCommandSpec& spec : kCommands)
    AddCommand(spec.nID, QString::fromUtf8(spec.pszText), KeysOf(spec.pszKeys), QString::fromUtf8(spec.pszPrompt));
  CreateMenus();
  // Connected once the menus exist. The direct call that follows sets the state for the time
  // before any window is activated.
  connect(GetMdiArea(), &QMdiArea::subWindowActivated, this, [this] { UpdateMenuForDocument(); });
  UpdateMenuForDocument();
  CreateToolBars();
  CreateStatusBar();
  CreatePanes();  // the frame opens even when a pane could not be made
  // Engine messages can reach the frame from here on, when the panes that show them have been
  // made.
  CHalvexWindowSink::Instance().SetFrame(this);
  // The queued call brings the work to the frame's thread, whichever thread reports the end. With
  // the frame as its context, a call still waiting when the frame is destroyed is dropped.
  CRunRegistry::SetEndListener([this] {
    QMetaObject::invokeMethod(this, [this] {
      // Everything the run printed is in the pane by its end.
      CHalvexWindowSink::Instance().FlushOutput();
      if (m_fnRunEnded) m_fnRunEnded();
    }, Qt::QueuedConnection);
  });
  UpdateAllCommands();
  return true;
}

// Titles are stored without the ampersand, so "File" finds the menu made as "&File". An unknown
// title gives null.
QMenu* CMainFrame::GetMenu(const QString& sTitle) const {
  auto it = m_menus.find(sTitle);
  return it == m_menus.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenus() {
  // Makes a menu on the bar, or inside pParent when one is given, and enters it in m_menus. Titles
  // must differ across all levels, since a second menu with the same title would take over the
  // first one's entry.
  auto addMenu = [this](const QString& sTitle, QMenu* pParent = nullptr) {
    QMenu* pMenu = pParent ? pParent->addMenu(sTitle) : menuBar()->addMenu(sTitle);
    pMenu->setObjectName(QString(sTitle).remove(QLatin1Char('&')));
    m_menus[QString(sTitle).remove(QLatin1Char('&'))] = pMenu;
    WatchMenu(pMenu);
    return pMenu;
  };
  // The add helper takes an action that already exists, while addNew makes the command on the spot
  // from an id and a label.
  auto add = [this](QMenu* pMenu, unsigned nID) { pMenu->addAction(GetCommandAction(nID)); };
  auto addNew = [this](QMenu* pMenu, unsigned nID, const QString& sText) { pMenu->addAction(AddCommand(nID, sText)); };

  QMenu* pFile = addMenu(QStringLiteral("&File"));
  for (unsigned nID : {CMD_FILE_NEW, CMD_FILE_OPEN, CMD_FILE_CLOSE, CMD_FILE_SAVE, CMD_FILE_SAVE_AS}) add(pFile, nID);
  pFile->addSeparator();
  for (unsigned nID : {CMD_FILE_PAGE_SETUP, CMD_FILE_PRINT_SETUP, CMD_FILE_PRINT, CMD_FILE_PRINT_PREVIEW}) add(pFile, nID);
  pFile->addSeparator();
  // The range includes its last id. A slot is made for each possible recent file now, and the
  // handler below decides which of them show.
  for (unsigned nID = CMD_FILE_MRU_FIRST; nID <= CMD_FILE_MRU_LAST; ++nID) addNew(pFile, nID, QStringLiteral("Recent File"));
  // The recent files there are, or one greyed placeholder when there are none; after
  // the update handlers have run (connected later than the menu's own update). A hidden
  // action reads as disabled, so the handlers are asked, not the action.
  connect(pFile, &QMenu::aboutToShow, this, [this] {
    for (unsigned nID = CMD_FILE_MRU_FIRST; nID <= CMD_FILE_MRU_LAST; ++nID)
      if (QAction* pAction = GetCommandAction(nID))
        pAction->setVisible(nID == CMD_FILE_MRU_FIRST || QueryCommand(nID).m_bEnabled);
  });
  pFile->addSeparator();
  add(pFile, CMD_APP_EXIT);

  QMenu* pEdit = addMenu(QStringLiteral("&Edit"));
  for (unsigned nID : {CMD_EDIT_UNDO, CMD_EDIT_REDO}) add(pEdit, nID);
  pEdit->addSeparator();
  for (unsigned nID : {CMD_EDIT_CUT, CMD_EDIT_COPY, CMD_EDIT_PASTE}) add(pEdit, nID);
  pEdit->addSeparator();
  for (unsigned nID : {CMD_EDIT_FIND, CMD_EDIT_REPLACE}) add(pEdit, nID);
  pEdit->addSeparator();
  QMenu* pMarks = addMenu(QStringLiteral("Bookmarks"), pEdit);
  QMenu* pGoto = addMenu(QStringLiteral("Goto Bookmark"), pEdit);
  // Each pass adds both commands for one digit: n = 3 gives 37203 to toggle and 37213 to go there.
  // The "Ctrl+3" after the tab is label text only; AddCommand gets no key here, because these keys
  // belong to the script view.
  for (unsigned n = 0; n < 10; ++n) {
    addNew(pMarks, CMD_EDIT_TOGGLE_BOOKMARK_0 + n, QStringLiteral("Bookmark %1\tCtrl+%1").arg(n));
    addNew(pGoto, CMD_EDIT_GOTO_BOOKMARK_0 + n, QStringLiteral("Bookmark %1\tAlt+%1").arg(n));
  }
  pMarks->addSeparator();
  addNew(pMarks, CMD_EDIT_CLEAR_BOOKMARKS, QStringLiteral("Clear All bookmarks"));
  QMenu* pMore = addMenu(QStringLiteral("More Bookmarks (VC++)"), pEdit);
  addNew(pMore, CMD_EDIT_TOGGLE_NAMELESS, QStringLiteral("Toggle Bookmark\tCtrl+F2"));
  addNew(pMore, CMD_EDIT_NEXT_NAMELESS, QStringLiteral("Next Bookmark\tF2"));
  addNew(pMore, CMD_EDIT_PREV_NAMELESS, QStringLiteral("Previous bookmark\tShift+F2"));
  addNew(pMore, CMD_EDIT_CLEAR_NAMELESS, QStringLiteral("Clear All Bookmarks\tCtrl+Shift+F2"));
  addNew(pEdit, CMD_EDIT_TOGGLE_BREAKPOINT, QStringLiteral("Toggle BreakPoint"));
  pEdit->addSeparator();
  for (unsigned nID : {CMD_READ_ONLY, CMD_EDIT_BACKSPACE_AT_START, CMD_EDIT_DRAG_DROP}) add(pEdit, nID);

  QMenu* pView = addMenu(QStringLiteral("&View"));
  // These ids come from two headers and do not share one type, which a plain braced list in a
  // range for needs, so the list type is spelled out.
  for (unsigned nID : std::initializer_list<unsigned>{CMD_VIEW_TOOLBAR, CMD_VIEW_STATUS_BAR, CMD_VIEW_MESSAGES, CMD_VIEW_VARIABLES, CMD_VIEW_CALL_STACK})
    add(pView, nID);

  QMenu* pDebug = addMenu(QStringLiteral("&Debug"));
  for (unsigned nID : {CMD_RUN_SCRIPT, CMD_DEBUG_SCRIPT}) add(pDebug, nID);

  QMenu* pWindow = addMenu(QStringLiteral("&Window"));
  for (unsigned nID : {CMD_WINDOW_NEW, CMD_WINDOW_CASCADE, CMD_WINDOW_TILE_HORZ, CMD_WINDOW_SPLIT}) add(pWindow, nID);

  QMenu* pHelp = addMenu(QStringLiteral("&Help"));
  add(pHelp, CMD_APP_ABOUT);
}

void CMainFrame::UpdateMenuForDocument() {
  // The frame without a document offers only what needs none; a document brings the
  // editing and window arrangement popups with it.
  const bool bDocument = GetActiveDocument() != nullptr;
  // A popup has its place on the menu bar through its menuAction, so hiding that action takes the
  // whole menu away.
  for (const QString& sTitle : {QStringLiteral("Edit"), QStringLiteral("Window")})
    if (QMenu* pMenu = GetMenu(sTitle)) pMenu->menuAction()->setVisible(bDocument);
}

void CMainFrame::CreateToolBars() {
  // Left empty here; InstallFormDesignerCommands fills it after OnCreate through GetDesignToolBar.
  m_pDesignToolBar = addToolBar(QStringLiteral("Design"));
  m_pDesignToolBar->setObjectName(QStringLiteral("toolbar147"));
  // Starts a new row, so the standard toolbar does not share a line with the design toolbar.
  addToolBarBreak();
  m_pMainToolBar = addToolBar(QStringLiteral("Standard"));
  m_pMainToolBar->setObjectName(QStringLiteral("toolbar122"));
  // Zero marks a separator. The other ids must have their action by now, since the loop uses it
  // untested.
  const unsigned kButtons[] = {CMD_FILE_NEW, CMD_FILE_OPEN, CMD_FILE_SAVE, CMD_FILE_SAVE_AS, 0, CMD_EDIT_CUT,
                               CMD_EDIT_COPY, CMD_EDIT_PASTE, CMD_FILE_PRINT, 0, CMD_EDIT_UNDO, CMD_EDIT_REDO, 0,
                               CMD_TOOL_WORKSPACE, CMD_TOOL_MESSAGES, CMD_TOOL_VARIABLES, 0, CMD_EDIT_FIND,
                               CMD_TOOL_UNHANDLED, 0, CMD_APP_ABOUT, CMD_DEBUG_CONTINUE, CMD_DEBUG_RUN_ON};
  for (unsigned nID : kButtons) {
    if (nID == 0) {
      m_pMainToolBar->addSeparator();
      continue;
    }
    // Cutting at the tab and removing the ampersand and the dots turns "Save &As..." into "Save
    // As".
    QAction* pAction = GetCommandAction(nID);
    // The buttons keep a short fixed label while update handlers change the menu text.
    pAction->setIconText(pAction->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    m_pMainToolBar->addAction(pAction);
  }
  // Comes after the loop, which has just set the longer "About Halvex" from the menu text.
  GetCommandAction(CMD_APP_ABOUT)->setIconText(QStringLiteral("About"));
  // Button images from the desktop theme where it has them, else the style's own; a
  // button without either keeps its short label. The menus show the same images.
  const struct {
    unsigned nID;
    const char* pszTheme;
    // SP_CustomBase means that there is no style image to fall back on, as for cut, copy, paste
    // and print.
    QStyle::StandardPixmap eFallback;
  } kImages[] = {{CMD_FILE_NEW, "document-new", QStyle::SP_FileIcon},
                 {CMD_FILE_OPEN, "document-open", QStyle::SP_DialogOpenButton},
                 {CMD_FILE_SAVE, "document-save", QStyle::SP_DialogSaveButton},
                 {CMD_EDIT_CUT, "edit-cut", QStyle::SP_CustomBase},
                 {CMD_EDIT_COPY, "edit-copy", QStyle::SP_CustomBase},
                 {CMD_EDIT_PASTE, "edit-paste", QStyle::SP_CustomBase},
                 {CMD_FILE_PRINT, "document-print", QStyle::SP_CustomBase},
                 {CMD_EDIT_UNDO, "edit-undo", QStyle::SP_ArrowBack},
                 {CMD_EDIT_REDO, "edit-redo", QStyle::SP_ArrowForward},
                 {CMD_EDIT_FIND, "edit-find", QStyle::SP_FileDialogContentsView},
                 {CMD_APP_ABOUT, "help-about", QStyle::SP_MessageBoxInformation},
                 {CMD_DEBUG_CONTINUE, "media-playback-start", QStyle::SP_MediaPlay},
                 {CMD_DEBUG_RUN_ON, "media-seek-forward", QStyle::SP_MediaSeekForward}};
  for (const auto& image : kImages) {
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(image.pszTheme));
    if (icon.isNull() && image.eFallback != QStyle::SP_CustomBase) icon = style()->standardIcon(image.eFallback);
    // An action left without an image here can still get a drawn mark from
    // InstallFormDesignerCommands, which keeps any image set before.
    if (!icon.isNull()) GetCommandAction(image.nID)->setIcon(icon);
  }
  m_pMainToolBar->setIconSize(QSize(16, 15));
  // Undo and Redo drop down menu 140: the action with its current text.
  for (unsigned nID : {CMD_EDIT_UNDO, CMD_EDIT_REDO}) {
    auto* pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("menu140_%1").arg(nID));
    pMenu->addAction(GetCommandAction(nID));
    WatchMenu(pMenu);
    GetCommandAction(nID)->setMenu(pMenu);
  }
  m_pSingleStep = new QCheckBox(QStringLiteral("Single Step"), this);
  m_pSingleStep->setObjectName(QStringLiteral("singleStep"));
  // At least 80 pixels wide, more if the label needs it: a hint of 95 gives 95, a hint of 60 gives
  // 80.
  m_pSingleStep->setFixedSize(std::max(80, m_pSingleStep->sizeHint().width()), 20);
  // Ticked before the signal is connected, so this first state does not reach the bridge.
  // StartScriptFile reads the box and hands its state over with each bridge reset.
  m_pSingleStep->setChecked(true);
  connect(m_pSingleStep, &QCheckBox::toggled, this, [this](bool bChecked) { m_pBridge->ToggleSingleStep(bChecked); });
  m_pMainToolBar->addWidget(m_pSingleStep);
}

void CMainFrame::CreateStatusBar() {
  statusBar()->setObjectName(QStringLiteral("statusBar"));
  AddStatusPane(CMD_INDICATOR_POSITION, QStringLiteral("Ln 00000, Col 000"));
  AddStatusPane(CMD_INDICATOR_CRLF, QStringLiteral("UNIX"));
  AddStatusPane(CMD_INDICATOR_READ, QStringLiteral("Read"));
  AddStatusPane(CMD_INDICATOR_OVR, QStringLiteral("OVR"));
  AddStatusPane(CMD_INDICATOR_NONE, QStringLiteral(""));
}

// Wraps a child widget in a dock and files it under its command id, the key that GetPane and
// TogglePane use. For CMD_VIEW_MESSAGES the dock is named "pane2775".
QDockWidget* CMainFrame::MakePane(unsigned nId, const QString& sTitle, QWidget* pChild, Qt::DockWidgetArea area) {
  auto* pDock = new QDockWidget(sTitle, this);
  pDock->setObjectName(QStringLiteral("pane%1").arg(nId));
  pDock->setWidget(pChild);
  pDock->setAllowedAreas(Qt::AllDockWidgetAreas);
  pDock->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pDock, &QWidget::customContextMenuRequested, this, [this, pDock](const QPoint& pt) {
    // Menu 121, the bars' context menu.
    QMenu menu;
    for (unsigned nID : std::initializer_list<unsigned>{CMD_VIEW_TOOLBAR, CMD_VIEW_STATUS_BAR, CMD_VIEW_WORKSPACE, CMD_VIEW_MESSAGES, CMD_VIEW_VARIABLES}) {
      QAction* pAction = GetCommandAction(nID);
      // This menu is not given to WatchMenu, so each action's state is refreshed by hand. The
      // actions stay the frame's; the local menu only lists them.
      UpdateCommandAction(pAction);
      menu.addAction(pAction);
    }
    menu.exec(pDock->mapToGlobal(pt));
  });
  addDockWidget(area, pDock);
  m_panes[nId] = pDock;
  return pDock;
}

namespace {

// The frame's end of the property tree's notifications: it handles none of them.
class CIgnoringTreeSink : public COptionTreeNotifySink {
 public:
  using COptionTreeNotifySink::COptionTreeNotifySink;
  intptr_t OnNotify(const NMOPTIONTREE&) override { return 0; }
  void OnClickReport(uint32_t, int, COptionTreeItem*) override {}
};

}  // namespace

bool CMainFrame::CreatePanes() {
  m_pWorkspaceTabs = new QTabWidget(this);
  m_pWorkspaceTabs->setObjectName(QStringLiteral("workspaceTabs"));
  m_pPropertyTree = new COptionTree(m_pWorkspaceTabs);
  m_pPropertyTree->setObjectName(QStringLiteral("propertyTree"));
  m_pWorkspaceTabs->addTab(m_pPropertyTree, QStringLiteral("Properties"));
  // Code outside the frame reaches the tree through this shared pointer, which the destructor sets
  // back to null.
  hx::ui::SharedPropertyTree() = m_pPropertyTree;
  // Item clicks are posted to the frame, which has nothing to do with them: the form
  // designer's items and editor fill the tree and act on their own rows.
  m_pPropertyTreeSink = new CIgnoringTreeSink(this);
  m_pPropertyTree->SetNotify(true, m_pPropertyTreeSink, kPropertyTreeClickMessage, 0);
  m_pPropertyTree->SetAutoColumnWidth(false);
  m_pPropertyTree->SetPadding(4);
  MakePane(CMD_VIEW_WORKSPACE, QStringLiteral("Workspace"), m_pWorkspaceTabs, Qt::LeftDockWidgetArea)->resize(225, 100);

  m_pMessages = new CMessagesView(this);
  MakePane(CMD_VIEW_MESSAGES, QStringLiteral("Messages"), m_pMessages, Qt::BottomDockWidgetArea);

  m_pCallStack = new QTreeWidget(this);
  m_pCallStack->setObjectName(QStringLiteral("callStackList"));
  m_pCallStack->setHeaderLabels({QStringLiteral("Call Stack")});
  m_pCallStack->setRootIsDecorated(false);
  m_pCallStack->setColumnWidth(0, 200);
  MakePane(CMD_VIEW_CALL_STACK, QStringLiteral("Call Stack"), m_pCallStack, Qt::BottomDockWidgetArea);

  m_pVariables = new CVariablesPane(this);
  MakePane(CMD_VIEW_VARIABLES, QStringLiteral("Variables"), m_pVariables, Qt::BottomDockWidgetArea);
  // Sizes are asked for last, because resizeDocks works on docks that are already placed in the
  // window.
  resizeDocks({m_panes[CMD_VIEW_WORKSPACE]}, {225}, Qt::Horizontal);
  resizeDocks({m_panes[CMD_VIEW_MESSAGES]}, {125}, Qt::Vertical);
  return true;
}

// Uses find and not the index operator, so asking for an unknown pane gives null and adds no empty
// entry.
QDockWidget* CMainFrame::GetPane(unsigned nId) const {
  auto it = m_panes.find(nId);
  return it == m_panes.end() ? nullptr : it->second;
}

void CMainFrame::TogglePane(unsigned nId) {
  // A pane that was not made: the command does nothing.
  if (QDockWidget* pDock = GetPane(nId)) pDock->setVisible(!pDock->isVisible());
}

namespace {

// Brings a menu command and its toolbar twin to one pane key: both 2775 and 2791 give 2775, the
// Messages pane. Zero means that the id is not a pane command, and callers test it as false.
unsigned PaneOfCommand(unsigned nID) {
  switch (nID) {
    case CMD_VIEW_WORKSPACE:
    case CMD_TOOL_WORKSPACE: return CMD_VIEW_WORKSPACE;
    case CMD_VIEW_MESSAGES:
    case CMD_TOOL_MESSAGES: return CMD_VIEW_MESSAGES;
    case CMD_VIEW_VARIABLES:
    case CMD_TOOL_VARIABLES: return CMD_VIEW_VARIABLES;
    case CMD_VIEW_CALL_STACK: return CMD_VIEW_CALL_STACK;
    default: return 0;
  }
}

}  // namespace

// True tells the caller that the id was dealt with, even when there was nothing to do, such as
// closing with no window open. False leaves the id to others.
bool CMainFrame::OnCommand(unsigned nID) {
  if (const unsigned nPane = PaneOfCommand(nID)) {
    TogglePane(nPane);
    return true;
  }
  switch (nID) {
    case CMD_VIEW_TOOLBAR: m_pMainToolBar->setVisible(!m_pMainToolBar->isVisible()); return true;
    case CMD_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    case CMD_RUN_SCRIPT: StartScript(false); return true;
    case CMD_DEBUG_SCRIPT: StartScript(true); return true;
    case CMD_RUN_TEMPLATE: StartScript(false, true); return true;
    case CMD_VIEW_XML_FORM: ViewXmlForm(); return true;
    case CMD_DEBUG_TEMPLATE: StartScript(true, true); return true;
    case CMD_DEBUG_CONTINUE: m_pBridge->ContinueRun(); return true;
    case CMD_DEBUG_RUN_ON: m_pBridge->RunOn(); return true;
    case CMD_FILE_PRINT_SETUP: OnPrintSetup(); return true;
    // Only asks to close: closeEvent can still refuse when the user cancels the saving.
    case CMD_APP_EXIT: close(); return true;
    case CMD_FILE_CLOSE:
      if (CMDIChildWnd* pFrame = MDIGetActive()) pFrame->close();
      return true;
    case CMD_WINDOW_CASCADE: m_pMdiArea->cascadeSubWindows(); return true;
    case CMD_WINDOW_TILE_HORZ: m_pMdiArea->tileSubWindows(); return true;
    case CMD_NEXT_PANE: m_pMdiArea->activateNextSubWindow(); return true;
    case CMD_PREV_PANE: m_pMdiArea->activatePreviousSubWindow(); return true;
    case CMD_WINDOW_NEW:
      // The new window is made by the document's own template, so a document without one gets no
      // second window.
      if (CDocument* pDocument = GetActiveDocument(); pDocument && pDocument->GetDocTemplate())
        if (CMDIChildWnd* pFrame = pDocument->GetDocTemplate()->CreateNewFrame(pDocument)) pFrame->ActivateFrame();
      return true;
    default: return false;
  }
}

// Gives the menu and button state for the ids that OnCommand handles. A new case there needs one
// here as well, or the frame will not answer for its state.
bool CMainFrame::OnUpdateCommand(CCmdUI& ui) {
  if (const unsigned nPane = PaneOfCommand(ui.m_nID)) {
    QDockWidget* pDock = GetPane(nPane);
    ui.Enable(pDock != nullptr);
    ui.SetCheck(pDock && pDock->isVisible() ? 1 : 0);
    return true;
  }
  switch (ui.m_nID) {
    case CMD_VIEW_TOOLBAR: ui.SetCheck(m_pMainToolBar && m_pMainToolBar->isVisible()); return true;
    case CMD_VIEW_STATUS_BAR: ui.SetCheck(statusBar()->isVisible()); return true;
    case CMD_RUN_SCRIPT:
    case CMD_DEBUG_SCRIPT:
    case CMD_RUN_TEMPLATE:
    // Greyed during shutdown, when StartScriptFile would turn the run down anyway.
    case CMD_DEBUG_TEMPLATE: ui.Enable(!CRunRegistry::IsShuttingDown()); return true;
    case CMD_VIEW_XML_FORM: return true;
    case CMD_DEBUG_CONTINUE:
    case CMD_DEBUG_RUN_ON: return true;
    case CMD_FILE_PRINT_SETUP:
    case CMD_APP_EXIT:
    case CMD_WINDOW_CASCADE:
    case CMD_WINDOW_TILE_HORZ:
    case CMD_NEXT_PANE:
    case CMD_PREV_PANE: return true;
    case CMD_FILE_CLOSE:
    case CMD_WINDOW_NEW: ui.Enable(MDIGetActive() != nullptr); return true;
    default: return false;
  }
}

// Copies the settings into a temporary QPrinter, lets the dialog change that, and copies the
// result back only if it was accepted. A cancelled dialog leaves the settings as they were.
void CMainFrame::OnPrintSetup() {
  CHalvexApp* pApp = CHalvexApp::Get();
  CPrinterSettings& settings = pApp ? pApp->GetPrinterSettings() : CPrinterSettings::Application();
  QPrinter printer;
  const std::string sName = settings.GetPrinterName();
  if (!sName.empty()) printer.setPrinterName(QString::fromStdString(sName));
  // Only 2 means landscape; the 0 given without a printer shows as portrait.
  printer.setPageOrientation(settings.GetOrientation() == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (!m_fnPrintSetupDialog || !m_fnPrintSetupDialog(printer)) return;
  // The name is stored only when there is one and it differs from the name read before the dialog.
  if (!printer.printerName().isEmpty() && printer.printerName().toStdString() != sName)
    settings.SetPrinterName(printer.printerName().toStdString());
  settings.SetOrientation(printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
}

// ---- runs ----------------------------------------------------------------------------------------

void CMainFrame::StartScript(bool bDebug, bool bTemplate) {
  hx::ui::FileChooserRequest request;
  request.eKind = hx::ui::FileChooserRequest::Open;
  request.sTitle = QStringLiteral("Open");
  const QString sPath = hx::ui::FileChooser().Choose(request);
  // An empty path means that no file was chosen, so nothing is reset or started.
  if (sPath.isEmpty()) return;
  StartScriptFile(sPath, bDebug, bTemplate);
}

// Clears what the last run left, fills a run record and gives it to CRunRegistry, then opens the
// script in the editor. The result says whether the run started; the document is opened in either
// case once the first two checks are passed.
bool CMainFrame::StartScriptFile(const QString& sPath, bool bDebug, bool bTemplate) {
  if (CRunRegistry::IsShuttingDown()) return false;
  // The frame has one bridge, which a second debug run would have to share, so that run is turned
  // down with a message.
  if (bDebug && m_pBridge->m_nDebugRuns > 0) {
    hx::Host().MessageBox("A debug run is already in progress.", "Halvex", hx::MB_OK);
    return false;
  }
  // A plain run while a debug run lives leaves the bridge and its panes alone.
  const bool bDebugRunLives = m_pBridge->m_nDebugRuns > 0;
  // Past the check above, bDebug implies that no debug run lives, so the panes are kept only for a
  // plain run started beside a debug run.
  if (bDebug || !bDebugRunLives) ResetDebugPanes();
  // Output still queued from an earlier run would have been emptied with the pane.
  CHalvexWindowSink::Instance().DropQueuedOutput();
  m_pMessages->ClearMessages();
  // The record must be complete before StartScript, which takes ownership of it.
  auto pRecord = std::make_unique<ScriptRunRecord>();
  // The bridge gets the same absolute form further down, so both name the script alike.
  pRecord->m_sScriptPath = QFileInfo(sPath).absoluteFilePath().toStdString();
  pRecord->m_pMainWindow = &CHalvexWindowSink::Instance();
  if (bTemplate) {
    pRecord->m_bTemplate = true;
    // The expansion goes to the desktop's program for its kind of file (on the worker:
    // the opener is waited for); when none takes it, it opens in the editor instead.
    QPointer<CMainFrame> pFrame(this);
    pRecord->m_fnTemplateExpanded = [pFrame](const std::string& sOutput) {
      // An answer of 0 means that a program took the file; any other answer goes on to the editor.
      if (CRunRegistry::IsShuttingDown() || hx::Actions().OpenDocument(sOutput) == 0) return;
      const QString sFile = QString::fromStdString(sOutput);
      // Using qApp as the context moves the opening to the GUI thread. By then the frame may be
      // gone, which the QPointer shows as null, or shutdown may have begun, so both are tested
      // there.
      QMetaObject::invokeMethod(qApp, [pFrame, sFile] {
        if (pFrame && !CRunRegistry::IsShuttingDown())
          if (CWinApp* pApp = CWinApp::Get()) pApp->OpenDocumentFile(sFile);
      }, Qt::QueuedConnection);
    };
  }
  // Every run prepares the bridge, unless a debug run still uses it.
  if (bDebug || !bDebugRunLives)
    m_pBridge->ResetBridgeForRun(m_pSingleStep && m_pSingleStep->isChecked(), QFileInfo(sPath).absoluteFilePath());
  // A run counts as ended only once what it printed is in the pane.
  pRecord->m_fnOnEnd = [] { CHalvexWindowSink::Instance().FlushFromEngine(); };
  if (bDebug) {
    pRecord->m_pDebuggerHook = m_pBridge.get();
    // The end callback holds the bridge and not the frame, because a run can outlast the frame.
    // The destructor lets go of the bridge without deleting it in that case.
    CDebuggerBridge* pBridge = m_pBridge.get();
    // Counted up before the start, since a short run could end and count down before StartScript
    // returns.
    ++pBridge->m_nDebugRuns;
    // Takes the place of the plain end callback set above, so it has to flush the output itself
    // before it counts down.
    pRecord->m_fnOnEnd = [pBridge] {
      CHalvexWindowSink::Instance().FlushFromEngine();
      --pBridge->m_nDebugRuns;
    };
  }
  const bool bStarted = CRunRegistry::StartScript(std::move(pRecord));
  // Takes the count back for a run that did not start. This relies on a refused run not calling
  // m_fnOnEnd, or the count would drop twice.
  if (!bStarted && bDebug) --m_pBridge->m_nDebugRuns;
  if (CWinApp* pApp = CWinApp::Get()) pApp->OpenDocumentFile(sPath);
  return bStarted;
}

// Tries out the active view's form: its XML is loaded into a new form, which is run, and a message
// box reports the outcome. Nothing happens when the view cannot supply XML or no form could be
// made.
void CMainFrame::ViewXmlForm() {
  auto* pSource = dynamic_cast<IXmlFormSource*>(GetActiveView());
  if (!pSource) return;
  std::string sXml;
  // The lines are joined with nothing between them, so any separator has to be part of a line.
  for (const std::string& sLine : pSource->BuildXmlForm()) sXml += sLine;
  std::unique_ptr<IFormFacade> pForm = hx::ui::MakeFormFacade(this);
  if (!pForm) return;
  pForm->LoadForm(sXml);
  // Run with the same arguments as a script's form in OnRunForm. The answer 1 leads to the result
  // text, any other to the cancel text.
  if (pForm->RunForm(false, true, true) == 1) {
    const std::string sText = "User Said: " + pForm->GetResultString();
    hx::Host().MessageBox(sText.c_str(), "Testing XML Forms", hx::MB_OK);
  } else {
    hx::Host().MessageBox("User Said 'Cancel'", "Testing XML Forms", hx::MB_OK);
  }
}

// Leaves the Messages pane alone, which StartScriptFile empties itself for plain runs too.
void CMainFrame::ResetDebugPanes() {
  if (m_pVariables) m_pVariables->ResetRoots();
  if (m_pCallStack) m_pCallStack->clear();
}

// ---- engine messages ---------------------------------------------------------------------------

intptr_t CMainFrame::OnEngineMessage(int nMessage, intptr_t wParam, const char* pszText) {
  // The text is a path for opening and for compile errors, and printed output otherwise. wParam
  // matters only to a compile error, where it is the line.
  switch (nMessage) {
    case WM_ENGINE_OPEN_DOCUMENT: return OnOpenScriptDocument(pszText);
    case WM_ENGINE_OUTPUT: OnEngineOutput(pszText); return 0;
    case WM_ENGINE_COMPILE_ERROR: OnCompileError(wParam, pszText); return 0;
    default: return 0;  // the default window procedure's answer
  }
}

// Answers with the opened document's address as a number, so any value but 0 means success.
// Without an application object or a path the answer is 0.
intptr_t CMainFrame::OnOpenScriptDocument(const char* pszPath) {
  CWinApp* pApp = CWinApp::Get();
  if (!pApp || !pszPath) return 0;
  return reinterpret_cast<intptr_t>(pApp->OpenDocumentFile(QString::fromUtf8(pszPath)));
}

void CMainFrame::OnEngineOutput(const char* pszText) {
  if (m_pMessages) m_pMessages->AppendEngineOutput(pszText);
}

// Takes many texts in one go, so the edit is updated once and not once for each text.
void CMainFrame::OnEngineOutputs(const std::vector<std::string>& texts) {
  if (m_pMessages) m_pMessages->AppendEngineOutputs(texts);
}

// Opens the source that failed to compile and puts an error mark on its line.
void CMainFrame::OnCompileError(intptr_t nLine, const char* pszPath) {
  CWinApp* pApp = CWinApp::Get();
  if (!pApp || !pszPath) return;
  // The error of a compiled text names the scratch file it went through, gone by now:
  // nothing to mark, and no failure box for it.
  if (!QFileInfo(QString::fromUtf8(pszPath)).isFile()) return;
  // The cast also turns away a document of another kind, which has no text buffer to mark.
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(pApp->OpenDocumentFile(QString::fromUtf8(pszPath)));
  if (!pDocument) return;
  CColorTextBuffer& buffer = pDocument->GetBuffer();
  if (!buffer.IsInitialised() || nLine < 0 || nLine >= buffer.CountLines()) return;
  buffer.ChangeLineFlag(static_cast<int>(nLine), LINE_ERROR_MARK, true, true);
}

// A refresh arrives as a begin call, one call for each row and an end call. Drawing is off in
// between, so a sender that leaves out the end call would leave the pane undrawn.
void CMainFrame::OnVariablesUpdate(intptr_t wParam, VariableRowInfo* pRow) {
  if (!m_pVariables) return;
  if (wParam == ENGINE_ROWS_BEGIN) {
    m_pVariables->SetRedraw(false);
    return;
  }
  if (wParam == ENGINE_ROWS_END) {
    // The call stack is listed once per refresh, at its end. The tree widget owns each item
    // through the parent given to the constructor.
    if (m_pCallStackSource && m_pCallStack)
      for (const std::string& sName : m_pCallStackSource->GetCallStackNames())
        new QTreeWidgetItem(m_pCallStack, QStringList{QString::fromStdString(sName)});
    m_pVariables->SetRedraw(true);
    return;
  }
  if (!pRow) return;
  // The new row's handle goes back to the sender in the same struct, so that it can serve as
  // m_hParent for rows beneath it. Null texts are shown as empty ones.
  pRow->m_hNewRow = m_pVariables->InsertRow(pRow->m_hParent, QString::fromUtf8(pRow->m_pszName ? pRow->m_pszName : ""),
                                            QString::fromUtf8(pRow->m_pszType ? pRow->m_pszType : ""),
                                            QString::fromUtf8(pRow->m_pszValue ? pRow->m_pszValue : ""));
}

// Answers 0 for other messages and for a null form, otherwise what the form's run returns. The
// form stays the caller's.
intptr_t CMainFrame::OnRunForm(int nMessage, intptr_t wParam, IFormFacade* pForm) {
  // Two shapes of the request are accepted: WM_ENGINE_RUN_FORM with ENGINE_RUN_FORM_WPARAM as its
  // wParam, or that value sent as the message number itself.
  const bool bRun = (nMessage == WM_ENGINE_RUN_FORM && wParam == ENGINE_RUN_FORM_WPARAM) || nMessage == ENGINE_RUN_FORM_WPARAM;
  if (!bRun || !pForm) return 0;
  // The form shows over what the script printed before it.
  CHalvexWindowSink::Instance().FlushOutput();
  return pForm->RunForm(false, true, true);
}

// ---- shutdown and drops --------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
  CHalvexApp* pApp = CHalvexApp::Get();
  // The teardown runs once; a later close event goes straight to being accepted.
  if (!m_bClosing) {
    // Asked before anything is taken down, so a cancelled save leaves a frame that still works.
    if (pApp && !pApp->SaveAllModified()) {
      pEvent->ignore();
      return;
    }
    m_bClosing = true;
    if (pApp) pApp->CloseAllDocuments();
    // Refuse the hand-off first: a sink call blocked on this thread then returns, and
    // unregistering the sink cannot wait for it.
    CGuiThread::BeginShutdown();
    CRunRegistry::BeginShutdown();
    m_pBridge->BeginShutdown();
    UnregisterHostWindowSink(&CHalvexWindowSink::Instance());
    // Cut off after the sink is unregistered, so that no late engine call finds a frame that is on
    // its way out.
    CHalvexWindowSink::Instance().SetFrame(nullptr);
    QElapsedTimer grace;
    grace.start();
    // Events are still handled in short turns of up to 20 ms, so that calls queued by the ending
    // runs are delivered. After kShutdownGraceMs the frame closes even if a run is still active;
    // the destructor then keeps the bridge alive for a debug run.
    while (CRunRegistry::ActiveRuns() > 0 && grace.elapsed() < kShutdownGraceMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (pApp) pApp->SaveStdProfileSettings();
  }
  pEvent->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent) {
  // Drags without URLs, such as plain text, are not accepted.
  if (pEvent->mimeData()->hasUrls()) pEvent->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* pEvent) {
  OpenDroppedFiles(pEvent->mimeData()->urls());
  pEvent->acceptProposedAction();
}

// Opens the local files in the order given and skips other URLs, such as a link dragged from a
// browser. Without an application object nothing is opened.
void CMainFrame::OpenDroppedFiles(const QList<QUrl>& urls) {
  CWinApp* pApp = CWinApp::Get();
  if (!pApp) return;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) pApp->OpenDocumentFile(url.toLocalFile());
}
