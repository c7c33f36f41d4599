/*
 * Brings the application up and takes it down: InitInstance installs the process-wide services,
 * registers three document templates and then builds the main frame, and the destructor closes the
 * documents before it removes the frame and the services. Templates and services come first
 * because the frame and its documents use them. The orientation methods work on one printer
 * settings object, held by a bare pointer. The about command is handled here and other commands go
 * on to CWinApp.
 */
#include "ide/HalvexApp.h"

#include <QCoreApplication>

#include "designer/model/DiagramClipboardHandler.h"
#include "forms/window/ScriptFormRuntime.h"
#include "ide/AboutDlg.h"
#include "ide/ChildFrame.h"
#include "ide/EngineLink.h"
#include "designer/DialogEditorDoc.h"
#include "designer/DialogEditorView.h"
#include "ide/FormDesignerMenu.h"
#include "ide/IdeCommands.h"
#include "ide/MainFrame.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/OrvinScriptView.h"
#include "ide/ScriptRun.h"
#include "report/view/ReportDocType.h"
#include "report/view/ReportPrinterMetrics.h"
#include "ui/CommandIds.h"
#include "ui/DocTemplate.h"
#include "ui/FormFacade.h"
#include "ui/GuiThread.h"
#include "ui/PrinterSettings.h"

namespace {

// Seven fields parted by newlines: the leading newline makes the first one empty, and the fifth is
// the extension. Losing a newline would shift the fields after it.
const char kScriptDocString[] =
    "\nORVIN Script\nORVIN Script\nORVIN Script\n.orvin\nORVIN Script.Document\nORVIN Script Document";
const char kScreenDocString[] =
    "\nORVIN Screen\nORVIN Screen\nORVIN Screen\n.form\nORVIN Screen.Document\nORVIN Screen Document";

}  // namespace

// A passed pSettings is not owned, so it must outlive the application object.
CHalvexApp::CHalvexApp(CPrinterSettings* pSettings)
    : m_pPrinterSettings(pSettings ? pSettings : &CPrinterSettings::Application()),
      m_pClipboard(std::make_unique<CDiagramClipboardHandler>()) {
  m_fnRunAbout = [](CAboutDlg& dialog) { dialog.exec(); };
}

CHalvexApp::~CHalvexApp() {
  // Documents go while the frame and the clipboard handler still exist: their views sit in the
  // frame, and report documents were made with a bare pointer to the handler.
  CloseAllDocuments();
  m_pMainFrame.reset();
  m_pMainWnd = nullptr;
  // The global pointer is cleared only if it still names this object, so metrics set by other code
  // stay in place.
  if (m_pReportPrinter && hx::GetReportPrinterMetrics() == m_pReportPrinter.get()) hx::SetReportPrinterMetrics(nullptr);
  // Null when InitInstance has not run.
  if (m_pHostServices) m_pHostServices->Unregister();
  hx::forms::UnregisterFormRuntime();
}

CHalvexApp* CHalvexApp::Get() { return dynamic_cast<CHalvexApp*>(CWinApp::Get()); }

CMainFrame* CHalvexApp::GetMainFrame() const { return m_pMainFrame.get(); }

// False means the frame's OnCreate failed. The services and templates then stay registered until
// the destructor runs.
bool CHalvexApp::InitInstance() {
  // A new application object in the same process (tests) accepts hand-offs and runs.
  CGuiThread::Restart();
  CRunRegistry::Restart();
  QCoreApplication::setOrganizationName(QStringLiteral("Halvex"));
  QCoreApplication::setApplicationName(QStringLiteral("Halvex Development Studio"));
  m_pHostServices = std::make_unique<CHalvexHostServices>(m_pPrinterSettings);
  m_pHostServices->Register();
  hx::forms::RegisterFormRuntime();
  // A script's form goes to the main frame's run-form handler on the GUI thread; a
  // refused hand-off (shutdown) answers 0.
  hx::forms::SetFormHostHandler([](void*, int nMessage, intptr_t wParam, IFormFacade* pForm) -> intptr_t {
    intptr_t nAnswer = 0;
    // The lambda writes to nAnswer on this stack, so Run must have finished or refused it by the
    // time it returns.
    CGuiThread::Run([&] {
      if (CMainFrame* pFrame = CHalvexWindowSink::Instance().GetFrame()) nAnswer = pFrame->OnRunForm(nMessage, wParam, pForm);
    });
    return nAnswer;
  });
  LoadStdProfileSettings(4);
  m_pReportPrinter = std::make_unique<CQtReportPrinterMetrics>(m_pPrinterSettings);
  hx::SetReportPrinterMetrics(m_pReportPrinter.get());

  AddDocTemplate(std::make_unique<CDocTemplate>(
      IDR_ORVINTYPE, QString::fromLatin1(kScriptDocString), [] { return std::make_unique<COrvinScriptDoc>(); },
      [] { return new CChildFrame; }, []() -> CView* { return new COrvinScriptView; }));
  AddDocTemplate(std::make_unique<CDocTemplate>(
      IDR_SCREENTYPE, QString::fromLatin1(kScreenDocString), [] { return std::make_unique<CDialogEditorDoc>(); },
      [] { return new CMDIChildWnd; }, []() -> CView* { return new CDialogEditorView; }));
  AddDocTemplate(std::make_unique<CDocTemplate>(
      hx::report::kReportTemplateId, QString::fromLatin1(hx::report::kReportDocString),
      [this] { return hx::report::MakeReportDocument(m_pClipboard.get()); }, [] { return new CMDIChildWnd; },
      &hx::report::MakeReportView));

  m_pMainFrame = std::make_unique<CMainFrame>();
  // Set before OnCreate so that code running during creation finds the main window, and cleared
  // again on failure so that it does not dangle.
  m_pMainWnd = m_pMainFrame.get();
  if (!m_pMainFrame->OnCreate()) {
    m_pMainWnd = nullptr;
    m_pMainFrame.reset();
    return false;
  }
  // Needs the commands and the design toolbar that OnCreate makes.
  InstallFormDesignerCommands(*m_pMainFrame);
  m_pMainFrame->resize(1280, 800);
  m_pMainFrame->show();
  return true;
}

bool CHalvexApp::SetDefaultOrientation(int n) {
  if (n != 1 && n != 2) return false;
  return m_pPrinterSettings->SetOrientation(n);
}

int CHalvexApp::GetDefaultOrientation() { return m_pPrinterSettings->GetOrientation(); }

// Also answers 0 when SetOrientation fails.
int CHalvexApp::ApplyDefaultOrientation(bool bLandscape) {
  if (m_pPrinterSettings->GetOrientation() == 0) return 0;
  return m_pPrinterSettings->SetOrientation(bLandscape ? 2 : 1) ? 1 : 0;
}

void CHalvexApp::ShowAboutBox() {
  CAboutDlg dialog(m_pMainFrame.get());
  // The dialog lives on this stack, so a replacement function must be done with it when it
  // returns.
  if (m_fnRunAbout) m_fnRunAbout(dialog);
}

bool CHalvexApp::OnCommand(unsigned nID) {
  if (nID == CMD_APP_ABOUT) {
    ShowAboutBox();
    return true;
  }
  return CWinApp::OnCommand(nID);
}

bool CHalvexApp::OnUpdateCommand(CCmdUI& ui) {
  if (ui.m_nID == CMD_APP_ABOUT) return true;
  return CWinApp::OnUpdateCommand(ui);
}
