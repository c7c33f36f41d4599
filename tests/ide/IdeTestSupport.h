#pragma once
// The environment under test: a CHalvexApp started as halvex starts it, on a profile and
// printer settings of the test's own, with a faked file chooser and a recording host
// whose message boxes answer from a queue (on the GUI thread, as the real ones run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../common/TempFolder.h"
#include "../ui/GuiTestSupport.h"
#include "engine/host/HostServices.h"
#include "ide/EngineLink.h"
#include "ide/HalvexApp.h"
#include "ide/MainFrame.h"
#include "ui/FileChooser.h"
#include "ui/GuiThread.h"
#include "ui/PrinterSettings.h"
#include "ui/Profile.h"

struct RecordedBox {
  std::string sText;
  std::string sCaption;
  uint32_t nFlags = 0;
  bool bOnGuiThread = false;
};

class CRecordingHost : public CHalvexHostServices {
 public:
  int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t, int) override {
    int nAnswer = hx::DefaultAnswer(flags);
    // The box is shown on the GUI thread, as the environment's are.
    CGuiThread::Run([&] {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_boxes.push_back({text ? text : "", caption ? caption : "", flags, CGuiThread::IsGuiThread()});
      if (!m_answers.empty()) {
        nAnswer = m_answers.front();
        m_answers.pop_front();
      }
    });
    return nAnswer;
  }
  std::vector<RecordedBox> Boxes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
  }
  std::mutex m_mutex;
  std::vector<RecordedBox> m_boxes;
  std::deque<int> m_answers;
};

class IdeTest : public ::testing::Test {
 protected:
  IdeTest()
      : m_folder("hxide", true),
        m_printer([this] { return std::make_unique<QSettings>(QString::fromStdString(m_folder.File("printer.ini")), QSettings::IniFormat); },
                  [] { return QStringLiteral("Test Printer"); }) {}

  void SetUp() override {
    hx::ui::SetProfileStoreFile(QString::fromStdString(m_folder.File("profile.ini")));
    hx::ui::SetFileChooser(&m_chooser);
    StartApp();
  }
  void TearDown() override { StopApp(); hx::ui::SetFileChooser(nullptr); hx::ui::SetProfileStoreFile(QString()); }

  void StartApp() {
    m_pApp = std::make_unique<CHalvexApp>(&m_printer);
    ASSERT_TRUE(m_pApp->InitInstance());
    m_host.Register();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
  }
  void StopApp() {
    if (!m_pApp) return;
    // Close as the user would, with the prompts answered No.
    m_host.m_answers.assign(16, hx::IDNO);
    Frame()->close();
    m_host.Unregister();
    m_pApp.reset();
  }

  CMainFrame* Frame() const { return m_pApp->GetMainFrame(); }
  // A file of the test's folder with the given bytes.
  std::string WriteFile(const std::string& sName, const std::string& sBytes) {
    const std::string sPath = m_folder.File(sName);
    std::ofstream(sPath, std::ios::binary) << sBytes;
    return sPath;
  }
  // Routes a command as a menu or key would.
  bool Command(unsigned nID) { return Frame()->RouteCommand(nID); }
  bool IsEnabled(unsigned nID) { return Frame()->QueryCommand(nID).m_bEnabled; }

  hxtest::TempFolder m_folder;
  CPrinterSettings m_printer;
  hx::ui::CFakeFileChooser m_chooser;
  CRecordingHost m_host;
  std::unique_ptr<CHalvexApp> m_pApp;
};
