#pragma once
// The environment's application object. InitInstance sets the profile names, registers
// the host services, reads the recent-file list (4 entries), registers the script
// template (123), the form design template (149) and the report template (132), makes
// and shows the main frame. No document is opened at start, whatever the command line
// says. The printer orientation operations work on the application's default printer
// settings. GUI thread only.
#include <memory>

#include "ui/WinApp.h"

class CMainFrame;
class CHalvexHostServices;
class CPrinterSettings;
class CDiagramClipboardHandler;
class CQtReportPrinterMetrics;

class CHalvexApp : public CWinApp {
 public:
  // Bit of the option byte: a script frame opens maximised on its first showing.
  static constexpr unsigned char kOptionMaximiseChild = 0x10;

  // settings: the printer settings to work on (null: the application's).
  explicit CHalvexApp(CPrinterSettings* pSettings = nullptr);
  ~CHalvexApp() override;

  static CHalvexApp* Get();

  bool InitInstance() override;
  CMainFrame* GetMainFrame() const;

  // 1 portrait, 2 landscape; anything else changes nothing (false).
  bool SetDefaultOrientation(int n);
  // 1 or 2; 0 without a printer.
  int GetDefaultOrientation();
  // Sets landscape or portrait on the default printer; 0 without one, else 1.
  int ApplyDefaultOrientation(bool bLandscape);
  CPrinterSettings& GetPrinterSettings() const { return *m_pPrinterSettings; }

  void ShowAboutBox();
  // The about box, shown modeless for tests (null before ShowAboutBox made one).
  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

  unsigned char m_nOptions = 0;
  // Runs the about box (tests replace it to look at the dialog instead of its loop).
  std::function<void(class CAboutDlg&)> m_fnRunAbout;

 private:
  CPrinterSettings* m_pPrinterSettings;
  std::unique_ptr<CHalvexHostServices> m_pHostServices;
  std::unique_ptr<CDiagramClipboardHandler> m_pClipboard;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  // The report items' view of the default printer (sizing pictures, the report's paper).
  std::unique_ptr<CQtReportPrinterMetrics> m_pReportPrinter;
};
