/*
 * Checks that message boxes requested on worker threads appear and are answered on the GUI thread,
 * and that printer settings are stored and read back. The fixture registers a Qt host as the
 * process-wide one and unregisters it at the end. A request blocks its worker while the test
 * thread pumps events, so timers on that thread can find the boxes and click them. The shutdown
 * state is shared by the whole process, so a test that begins shutdown must restart before it
 * ends.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <thread>

#include "GuiTestSupport.h"
#include "runtime/print/VMTimeOutMsgBox.h"
#include "ui/GuiThread.h"
#include "ui/PrinterSettings.h"
#include "ui/QtHostServices.h"

namespace {

// Printer settings in an ini file of their own, with a chosen system default printer.
class SettingsFile {
 public:
  explicit SettingsFile(const QString& systemDefault) {
    std::string dir = (std::filesystem::temp_directory_path() / "hxsetXXXXXX").string();
    // mkdtemp writes the unique name into dir itself, so the member takes its value only after the
    // call has succeeded.
    if (mkdtemp(dir.data())) m_dir = dir;
    QString path = QString::fromStdString(m_dir + "/printer.ini");
    // The settings get functions, not values: one opens the ini file, the other names the system's
    // printer. Both lambdas capture by value because they outlive this constructor's locals.
    settings = std::make_unique<CPrinterSettings>([path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); },
                                                  [systemDefault] { return systemDefault; });
  }
  ~SettingsFile() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  // A second settings object on the same file shares no members with the first, so what it returns
  // must have gone through the stored settings. It must not outlive this object, which deletes the
  // folder.
  std::unique_ptr<CPrinterSettings> Reopen(const QString& systemDefault) const {
    QString path = QString::fromStdString(m_dir + "/printer.ini");
    return std::make_unique<CPrinterSettings>([path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); },
                                              [systemDefault] { return systemDefault; });
  }
  std::unique_ptr<CPrinterSettings> settings;

 private:
  std::string m_dir;
};

// Clicks a button of the first visible box with a caption as soon as there is one.
class Clicker {
 public:
  Clicker(const QString& caption, QMessageBox::StandardButton button) {
    // The lambda captures this, which holds because the timer is a member and its connection ends
    // with it.
    QObject::connect(&m_timer, &QTimer::timeout, [this, caption, button] {
      QList<QMessageBox*> boxes = VisibleBoxes(caption);
      if (boxes.isEmpty()) return;
      // Recorded before the click, which may end the box. Afterwards the pointer serves only to
      // tell whether a box was seen and must not be dereferenced.
      m_seen = boxes.first();
      if (QAbstractButton* b = boxes.first()->button(button)) b->click();
      m_timer.stop();
    });
    m_timer.start(10);
  }
  QMessageBox* Seen() const { return m_seen; }

 private:
  QTimer m_timer;
  QMessageBox* m_seen = nullptr;
};

// DoModal blocks the worker while the calling thread pumps events to serve the box. The result
// needs no lock: it is written before the atomic flag is set and read after the join.
int AskFromWorker(const char* text, const char* caption, uint32_t flags, int answer, int timeoutMs) {
  std::atomic<bool> finished{false};
  int result = 0;
  std::thread worker([&] {
    result = VMTimeOutMsgBox(text, caption, flags, answer, timeoutMs).DoModal();
    finished = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
  worker.join();
  return result;
}

}  // namespace

class QtHostServicesTest : public ::testing::Test {
 protected:
  QtHostServicesTest() : file(QString()), host(file.settings.get()) { host.Register(); }
  ~QtHostServicesTest() override { host.Unregister(); }
  // Declared before the host, which keeps a raw pointer to its settings: members are built in this
  // order and destroyed in reverse.
  SettingsFile file;
  CQtHostServices host;
};

TEST_F(QtHostServicesTest, RegistersAsTheHost) {
  EXPECT_EQ(&hx::Host(), &host);
  EXPECT_TRUE(hx::Host().HasGui());
  host.Unregister();
  EXPECT_NE(&hx::Host(), &host);
  EXPECT_FALSE(hx::Host().HasGui());
  // Registered again so that the fixture's destructor finds the state it expects.
  host.Register();
}

TEST_F(QtHostServicesTest, ATimeOutBoxAnswersItselfOnTheGuiThread) {
  CloseBoxesAfter(10000);
  QMessageBox* seen = nullptr;
  QTimer spy;
  // Polling every 5 ms leaves many chances to catch a box that lives for 150 ms. Nothing clicks
  // it, so the IDYES below is the answer passed for the time-out.
  QObject::connect(&spy, &QTimer::timeout, [&] {
    if (!seen && !VisibleBoxes("Timed").isEmpty()) seen = VisibleBoxes("Timed").first();
  });
  spy.start(5);
  EXPECT_EQ(AskFromWorker("Closes by itself", "Timed", hx::MB_YESNO, hx::IDYES, 150), hx::IDYES);
  EXPECT_NE(seen, nullptr);  // it was shown, on the GUI thread
  EXPECT_TRUE(VisibleBoxes("Timed").isEmpty());
}

TEST_F(QtHostServicesTest, TheUsersAnswerComesBeforeTheTimeOut) {
  CloseBoxesAfter(10000);
  Clicker clicker("Asked", QMessageBox::No);
  // The time-out answer is IDYES and the clicker presses No, so IDNO can only come from the click.
  EXPECT_EQ(AskFromWorker("Yes or no?", "Asked", hx::MB_YESNO | hx::MB_ICONQUESTION, hx::IDYES, 8000), hx::IDNO);
  ASSERT_NE(clicker.Seen(), nullptr);
}

TEST_F(QtHostServicesTest, ATimerClosesItsOwnBoxOnly) {
  CloseBoxesAfter(10000);
  // Box A waits for its user; box B, with the same caption, times out meanwhile.
  std::atomic<bool> aDone{false}, bDone{false};
  int aAnswer = 0, bAnswer = 0;
  bool aOpenAfterB = false;
  std::thread a([&] {
    aAnswer = VMTimeOutMsgBox("A", "Same", hx::MB_OKCANCEL, hx::IDCANCEL, 0).DoModal();
    aDone = true;
  });
  std::thread b;
  // 0 waits for A to be visible and then starts B, 1 waits for B's answer and then clicks A, 2 is
  // finished. Starting B only once A is open ensures that the two overlap.
  int stage = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (stage == 0 && VisibleBoxes("Same").size() == 1) {
      b = std::thread([&] {
        bAnswer = VMTimeOutMsgBox("B", "Same", hx::MB_YESNO, hx::IDNO, 100).DoModal();
        bDone = true;
      });
      stage = 1;
    } else if (stage == 1 && bDone) {
      QList<QMessageBox*> open = VisibleBoxes("Same");
      // The captions are equal, so only the text tells which box is left.
      aOpenAfterB = open.size() == 1 && open.first()->text() == "A";
      // The click releases A's worker. OK differs from A's time-out answer, IDCANCEL, so the final
      // check shows that the user's answer was returned.
      if (!open.isEmpty()) open.first()->button(QMessageBox::Ok)->click();
      stage = 2;
    }
  });
  poll.start(10);
  EXPECT_TRUE(PumpUntil([&] { return aDone.load() && bDone.load(); }));
  a.join();
  // B's thread exists only if stage 1 was reached, and joining a thread that was never started
  // throws.
  if (b.joinable()) b.join();
  EXPECT_EQ(bAnswer, hx::IDNO);
  EXPECT_TRUE(aOpenAfterB);
  EXPECT_EQ(aAnswer, hx::IDOK);
}

TEST_F(QtHostServicesTest, BoxesShowTheirFlagsAndTextAsItIs) {
  CloseBoxesAfter(10000);
  QMessageBox* box = nullptr;
  bool plain = false, defaultNo = false, question = false;
  // ShowMessageBox is called on this thread and returns only when the box closes, so the box has
  // to be inspected and closed from a timer inside its event loop.
  QTimer::singleShot(20, [&] {
    QList<QMessageBox*> boxes = VisibleBoxes("Flags");
    if (boxes.isEmpty()) return;
    box = boxes.first();
    plain = box->textFormat() == Qt::PlainText && box->text() == "<b>not bold</b>";
    // The second of Yes, No and Cancel is No. The cast brings both pointers to the same base type
    // for the comparison.
    defaultNo = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
    question = box->icon() == QMessageBox::Question;
    box->escapeButton()->click();
  });
  int answer = CQtHostServices::ShowMessageBox("<b>not bold</b>", "Flags",
                                               hx::MB_YESNOCANCEL | hx::MB_ICONQUESTION | hx::MB_DEFBUTTON2, 0, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(plain);
  EXPECT_TRUE(defaultNo);
  EXPECT_TRUE(question);
  EXPECT_EQ(answer, hx::IDCANCEL);
}

TEST_F(QtHostServicesTest, AfterShutdownBoxesAnswerAtOnce) {
  CGuiThread::BeginShutdown();
  std::atomic<bool> finished{false};
  int answer = 0;
  std::thread worker([&] {
    // The second button of OK and Cancel is the default, so the expected answer is IDCANCEL, and
    // it must come without the 60 second wait.
    answer = hx::Host().MessageBox("late", "Bye", hx::MB_OKCANCEL | hx::MB_DEFBUTTON2, 60000, 0);
    finished = true;
  });
  // This blocks the GUI thread without pumping events, so a request that still needed that thread
  // would hang here.
  worker.join();  // no event loop needed, no wait for the time-out
  CGuiThread::Restart();
  EXPECT_EQ(answer, hx::IDCANCEL);
}

TEST(PrinterSettings, NoPrinterMeansNoOrientation) {
  SettingsFile file{QString()};
  EXPECT_EQ(file.settings->GetPrinterName(), "");
  EXPECT_EQ(file.settings->GetOrientation(), 0);
  // The value 2 is accepted in the next test; here it is refused because there is no printer to
  // apply it to.
  EXPECT_FALSE(file.settings->SetOrientation(2));
}

TEST(PrinterSettings, OrientationAndPrinterPersist) {
  SettingsFile file{QStringLiteral("Office")};
  EXPECT_EQ(file.settings->GetPrinterName(), "Office");
  // With a printer but nothing stored the orientation is 1. The refused 3 below leaves room for 2
  // to be set and kept.
  EXPECT_EQ(file.settings->GetOrientation(), 1);
  EXPECT_FALSE(file.settings->SetOrientation(3));
  EXPECT_TRUE(file.settings->SetOrientation(2));
  file.settings->SetPrinterName("Lab");
  auto again = file.Reopen(QStringLiteral("Office"));
  EXPECT_EQ(again->GetOrientation(), 2);
  EXPECT_EQ(again->GetPrinterName(), "Lab");
  // An empty name drops the stored choice, so the system default is reported again.
  again->SetPrinterName("");
  EXPECT_EQ(again->GetPrinterName(), "Office");

  // The host is not registered, only called directly. It works on the settings it was given, so
  // the orientation set through it shows up in them.
  CQtHostServices host(again.get());
  EXPECT_EQ(host.GetDefaultPrinterOrientation(), 2);
  EXPECT_TRUE(host.SetDefaultPrinterOrientation(1));
  EXPECT_EQ(host.GetDefaultPrinterName(), "Office");
  EXPECT_EQ(again->GetOrientation(), 1);
}

TEST(PrinterSettings, TheApplicationsLiveInItsProfile) {
  CPrinterSettings settings;  // the application's profile (here in the test's own directory)
  settings.SetPrinterName("Profiled");
  QSettings profile("Halvex", "Halvex Development Studio");
  EXPECT_EQ(profile.value("Printer/Name").toString(), "Profiled");
  // Clears the name so that later tests sharing this profile don't find it.
  settings.SetPrinterName("");
}
