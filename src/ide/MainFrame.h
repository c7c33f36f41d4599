#pragma once
// The environment's main window: menus, the main toolbar with the debugger's buttons and
// the "Single Step" box, the (empty) design toolbar, the status bar, and the docking
// panes Workspace (left, one tab "Properties"), Messages, Call Stack and Variables
// (bottom). It starts script runs and handles the messages engine threads send; every
// handler runs on the GUI thread, reached from a worker only through CGuiThread::Run,
// and none waits for an engine thread.
//
// Shutdown: closing the window asks each document's save prompt; when none is
// cancelled, the hand-off stops (CGuiThread::BeginShutdown), the engine's window sink
// is unregistered, no run starts any more, and runs still going get a bounded grace
// while the event loop goes on. GUI thread only.
#include <QCheckBox>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTreeWidget>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/MessageLog.h"
#include "ui/MdiFrameWnd.h"

class CDebuggerBridge;
class COptionTree;
class COptionTreeNotifySink;
class CVariablesPane;
class IFormFacade;
class QToolBar;
class QTabWidget;

// One row of the Variables pane as the debugger hands it over: parent 0 is "Global
// Variables", -1 "Local Variables", else an id from an earlier row of this fill; the
// receiver writes the new row's id (0: dropped).
struct VariableRowInfo {
  intptr_t m_hParent = 0;
  intptr_t m_hNewRow = 0;
  const char* m_pszName = "";
  const char* m_pszType = "";
  const char* m_pszValue = "";
};

// The names of the active functions, innermost first, for the Call Stack (the
// debugger bridge).
class ICallStackSource {
 public:
  virtual ~ICallStackSource() = default;
  virtual std::vector<std::string> GetCallStackNames() = 0;
};

// The Messages pane: a read-only text showing what its log holds.
class CMessagesView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CMessagesView(QWidget* pParent = nullptr);
  void AppendEngineOutput(const char* pszText);
  // Several output texts in their order, as one append and one scroll to the end.
  void AppendEngineOutputs(const std::vector<std::string>& texts);
  void ClearMessages();
  const CMessageLog& GetLog() const { return m_oLog; }

 private:
  CMessageLog m_oLog;
};

class CMainFrame : public CMDIFrameWnd {
  Q_OBJECT

 public:
  // The frame's pane ids (also the ids of their toggle commands).
  static constexpr unsigned kPaneIds[4] = {2771, 2775, 2794, 2780};

  explicit CMainFrame(QWidget* pParent = nullptr);
  ~CMainFrame() override;

  // Menus, toolbars, status bar and panes; false when a bar cannot be made.
  bool OnCreate();

  CMessagesView* GetMessagesView() const { return m_pMessages; }
  QTreeWidget* GetCallStackList() const { return m_pCallStack; }
  CVariablesPane* GetVariablesPane() const { return m_pVariables; }
  // The Workspace's "Properties" tab, also hx::ui::SharedPropertyTree().
  COptionTree* GetPropertyTree() const { return m_pPropertyTree; }
  // The message the property tree posts item clicks with.
  static constexpr uint32_t kPropertyTreeClickMessage = 2141;
  QDockWidget* GetPane(unsigned nId) const;
  QCheckBox* GetSingleStepBox() const { return m_pSingleStep; }
  QToolBar* GetMainToolBar() const { return m_pMainToolBar; }
  QToolBar* GetDesignToolBar() const { return m_pDesignToolBar; }
  QTabWidget* GetWorkspaceTabs() const { return m_pWorkspaceTabs; }
  QMenu* GetMenu(const QString& sTitle) const;

  // ---- runs --------------------------------------------------------------------------
  // Run Script: the chooser, then StartScriptFile. Cancel does nothing.
  void StartScript(bool bDebug, bool bTemplate = false);
  // The part after the chooser: reset panes, empty Messages, start the worker, open the
  // file. False when no run could start (shutdown began).
  bool StartScriptFile(const QString& sPath, bool bDebug, bool bTemplate = false);
  void ResetDebugPanes();
  // Runs the active form design as a form (nothing without a design view or a facade).
  void ViewXmlForm();

  // ---- engine messages (GUI thread) --------------------------------------------------
  intptr_t OnEngineMessage(int nMessage, intptr_t wParam, const char* pszText);
  intptr_t OnOpenScriptDocument(const char* pszPath);
  void OnEngineOutput(const char* pszText);
  // The output texts an engine thread queued, in their order.
  void OnEngineOutputs(const std::vector<std::string>& texts);
  void OnCompileError(intptr_t nLine, const char* pszPath);
  void OnVariablesUpdate(intptr_t wParam, VariableRowInfo* pRow);
  // 10000 with wParam 36284 and 36284 itself run the form; anything else answers 0.
  intptr_t OnRunForm(int nMessage, intptr_t wParam, IFormFacade* pForm);

  void SetCallStackSource(ICallStackSource* pSource) { m_pCallStackSource = pSource; }
  // Files dropped on the window open as documents (an open one is activated).
  void OpenDroppedFiles(const QList<QUrl>& urls);
  CDebuggerBridge* GetBridge() const { return m_pBridge.get(); }

  // Print Setup's dialog on the application's printer (tests replace it).
  std::function<bool(QPrinter&)> m_fnPrintSetupDialog;
  // Called on the GUI thread after each run has ended.
  std::function<void()> m_fnRunEnded;

  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

  // The grace runs get at shutdown.
  static constexpr int kShutdownGraceMs = 3000;

 protected:
  void closeEvent(QCloseEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;

 private:
  void CreateMenus();
  // Shows the document menu (Edit and Window popups) while a document is active and the
  // frame's own shorter menu otherwise.
  void UpdateMenuForDocument();
  void CreateToolBars();
  void CreateStatusBar();
  bool CreatePanes();
  QDockWidget* MakePane(unsigned nId, const QString& sTitle, QWidget* pChild, Qt::DockWidgetArea area);
  void OnPrintSetup();
  void TogglePane(unsigned nId);

  CMessagesView* m_pMessages = nullptr;
  QTreeWidget* m_pCallStack = nullptr;
  CVariablesPane* m_pVariables = nullptr;
  QTabWidget* m_pWorkspaceTabs = nullptr;
  COptionTree* m_pPropertyTree = nullptr;
  COptionTreeNotifySink* m_pPropertyTreeSink = nullptr;
  QCheckBox* m_pSingleStep = nullptr;
  QToolBar* m_pMainToolBar = nullptr;
  QToolBar* m_pDesignToolBar = nullptr;
  ICallStackSource* m_pCallStackSource = nullptr;
  std::unique_ptr<CDebuggerBridge> m_pBridge;
  std::map<unsigned, QDockWidget*> m_panes;
  std::map<QString, QMenu*> m_menus;
  bool m_bClosing = false;
};
