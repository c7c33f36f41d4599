// Scripts on a worker thread asking through the Qt host services: their MessageBox and
// TimeoutMessageBox show real boxes on the GUI thread, answered by clicking them, by the
// box's own timer, or at once once shutdown has begun.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "engine/EngineWindowMessage.h"
#include "engine/VMFacade.h"
#include "engine/VMOutput.h"
#include "engine/host/HostServices.h"
#include "runtime/print/VMTimeOutMsgBox.h"
#include "ui/GuiThread.h"
#include "ui/QtHostServices.h"

namespace {

// The engine's output lines of one run.
class COutputSink : public VMHostWindowSink {
 public:
  void OnEngineMessage(int message, intptr_t, const char* text) override {
    if (message != WM_ENGINE_OUTPUT || !text) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sText += text;
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sText;
  }

 private:
  std::mutex m_mutex;
  std::string m_sText;
};

// Runs the function Debug of a script on a worker thread of its own.
class CScriptRun {
 public:
  explicit CScriptRun(std::string sScript) : m_sScript(std::move(sScript)) {
    m_thread = std::thread([this] {
      {
        VMFacade facade(false, &m_sink);
        facade.CompileText(m_sScript.c_str());
        facade.RunEntry("Debug");
      }
      m_bDone = true;
    });
  }
  ~CScriptRun() {
    if (m_thread.joinable()) m_thread.join();
    UnregisterHostWindowSink(&m_sink);
  }
  bool Done() const { return m_bDone; }
  void Join() { m_thread.join(); }
  std::string Output() { return m_sink.Text(); }

 private:
  std::string m_sScript;
  COutputSink m_sink;
  std::atomic<bool> m_bDone{false};
  std::thread m_thread;
};

std::string Script(const std::string& sBody) { return "Debug()\r\n{\r\n" + sBody + "\r\n  return 0;\r\n}\r\n"; }

// Whether the output holds an echoed value as a line of its own.
bool Echoed(const std::string& sOutput, const std::string& sValue) {
  return ("\n" + sOutput).find("\n" + sValue + "\r\n") != std::string::npos;
}

class ScriptMessageBoxTest : public ::testing::Test {
 protected:
  ScriptMessageBoxTest() { m_host.Register(); }
  ~ScriptMessageBoxTest() override { m_host.Unregister(); }
  CQtHostServices m_host;
};

TEST_F(ScriptMessageBoxTest, AnsweredNoByAClickGivesSeven) {
  CloseBoxesAfter(10000);
  QString sShownText;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    QList<QMessageBox*> boxes = VisibleBoxes("Script Asks");
    if (boxes.isEmpty()) return;
    sShownText = boxes.first()->text();
    boxes.first()->button(QMessageBox::No)->click();
    clicker.stop();
  });
  clicker.start(10);
  CScriptRun run(Script("  Echo(MessageBox(\"Carry on?\", \"Script Asks\", \"YesNo\", \"Question\"));"));
  ASSERT_TRUE(PumpUntil([&] { return run.Done(); }));
  run.Join();
  EXPECT_EQ(sShownText, "Carry on?");
  EXPECT_TRUE(Echoed(run.Output(), "7")) << run.Output();
}

TEST_F(ScriptMessageBoxTest, ATimeOutBoxGivesItsDefaultAndLeavesTheOtherBoxOpen) {
  CloseBoxesAfter(10000);
  // A box of the same caption that waits for its user meanwhile. An open box runs its own
  // event loop, so everything below happens in timer calls inside it.
  std::atomic<bool> bOtherDone{false};
  int nOther = 0;
  std::thread other([&] {
    nOther = VMTimeOutMsgBox("Still here", "Shared", hx::MB_OKCANCEL, hx::IDCANCEL, 0).DoModal();
    bOtherDone = true;
  });
  std::unique_ptr<CScriptRun> pRun;
  bool bSeenTimed = false, bOtherOpenAfter = false;
  std::string sOutput;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QList<QMessageBox*> open = VisibleBoxes("Shared");
    if (!pRun) {
      if (open.size() == 1 && open.first()->text() == "Still here")
        pRun = std::make_unique<CScriptRun>(
            Script("  Echo(TimeoutMessageBox(\"Going soon\", \"Shared\", \"YesNo\", \"Stop\", \"No\", 150));"));
      return;
    }
    for (QMessageBox* pBox : open) bSeenTimed |= pBox->text() == "Going soon";
    if (!pRun->Done()) return;
    poll.stop();
    sOutput = pRun->Output();
    // The user's box is still there, and answers when clicked.
    bOtherOpenAfter = open.size() == 1 && open.first()->text() == "Still here" && !bOtherDone;
    if (!open.isEmpty()) open.first()->button(QMessageBox::Ok)->click();
  });
  poll.start(10);
  const bool bFinished = PumpUntil([&] { return bOtherDone.load() && pRun && pRun->Done(); });
  other.join();
  ASSERT_TRUE(bFinished);
  pRun.reset();
  EXPECT_TRUE(bSeenTimed);
  EXPECT_TRUE(Echoed(sOutput, "7")) << sOutput;
  EXPECT_TRUE(bOtherOpenAfter);
  EXPECT_EQ(nOther, hx::IDOK);
}

TEST_F(ScriptMessageBoxTest, OnceShutdownHasBegunBothAnswerAtOnce) {
  CGuiThread::BeginShutdown();
  // No event loop runs: a box that waited for the GUI thread would never return.
  CScriptRun run(Script("  Echo(MessageBox(\"late\", \"Bye\", \"YesNo\", \"Question\"));\r\n"
                        "  Echo(TimeoutMessageBox(\"later\", \"Bye\", \"YesNo\", \"Stop\", \"No\", 60000));"));
  run.Join();
  CGuiThread::Restart();
  const std::string sOutput = run.Output();
  // The first button for the plain box, the given default for the timed one.
  const size_t nYes = sOutput.find("\n6\r\n");
  const size_t nNo = sOutput.find("\n7\r\n");
  ASSERT_NE(nYes, std::string::npos) << sOutput;
  ASSERT_NE(nNo, std::string::npos) << sOutput;
  EXPECT_LT(nYes, nNo);
  EXPECT_TRUE(VisibleBoxes("Bye").isEmpty());
}

}  // namespace
