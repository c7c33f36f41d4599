/*
 * Connects the engine's host interface to Qt. A message box or beep first checks that a widget
 * application exists, then runs on the GUI thread through CGuiThread::Run, and for a box the
 * caller waits there for the answer. Style flags are turned into Qt buttons and an icon on the way
 * in, and the clicked button is turned back into an ID code on the way out. Register makes the
 * object the process's host, and the destructor withdraws it so that no dangling pointer is left
 * behind. Printer settings and colours are passed straight through.
 */
#include "ui/QtHostServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <vector>

#include "ui/GuiThread.h"
#include "ui/PrinterSettings.h"
#include "ui/SysColors.h"

namespace {

struct ButtonSet {
  std::vector<QMessageBox::StandardButton> buttons;
  bool hasCancel;
};

// The order of the buttons matters, because ShowMessageBox uses the default-button flags as an
// index into this list. hasCancel marks the sets in which dismissing the box counts as Cancel. A
// type that is not listed gets a single OK.
ButtonSet ButtonsOf(uint32_t flags) {
  switch (flags & hx::MB_TYPEMASK) {
    case hx::MB_OKCANCEL: return {{QMessageBox::Ok, QMessageBox::Cancel}, true};
    case hx::MB_ABORTRETRYIGNORE: return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, false};
    case hx::MB_YESNOCANCEL: return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, true};
    case hx::MB_YESNO: return {{QMessageBox::Yes, QMessageBox::No}, false};
    case hx::MB_RETRYCANCEL: return {{QMessageBox::Retry, QMessageBox::Cancel}, true};
    default: return {{QMessageBox::Ok}, false};
  }
}

// 0 means that no known button was given; ShowMessageBox then picks a fallback answer.
int AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return hx::IDOK;
    case QMessageBox::Cancel: return hx::IDCANCEL;
    case QMessageBox::Abort: return hx::IDABORT;
    case QMessageBox::Retry: return hx::IDRETRY;
    case QMessageBox::Ignore: return hx::IDIGNORE;
    case QMessageBox::Yes: return hx::IDYES;
    case QMessageBox::No: return hx::IDNO;
    default: return 0;
  }
}

QMessageBox::Icon IconOf(uint32_t flags) {
  switch (flags & hx::MB_ICONMASK) {
    case hx::MB_ICONERROR: return QMessageBox::Critical;
    case hx::MB_ICONQUESTION: return QMessageBox::Question;
    case hx::MB_ICONWARNING: return QMessageBox::Warning;
    case hx::MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The cast fails for a plain QCoreApplication or QGuiApplication as well as for no application at
// all, since widgets need a QApplication.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

// The settings are held by pointer and not owned, so they must outlive this object.
CQtHostServices::CQtHostServices(CPrinterSettings* settings)
    : m_pSettings(settings ? settings : &CPrinterSettings::Application()) {}

CQtHostServices::~CQtHostServices() { Unregister(); }

void CQtHostServices::Register() {
  hx::SetHost(this);
  m_bRegistered = true;
}

void CQtHostServices::Unregister() {
  // Another host may have been registered since; it stays in place, because only this object's own
  // registration is cleared.
  if (m_bRegistered && &hx::Host() == this) hx::SetHost(nullptr);
  m_bRegistered = false;
}

bool CQtHostServices::HasGui() const { return HaveWidgets(); }

int CQtHostServices::ShowMessageBox(const char* text, const char* caption, uint32_t flags, uint32_t timeoutMs,
                                    int timeoutAnswer) {
  QMessageBox box;
  box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
  box.setTextFormat(Qt::PlainText);  // a script's text is shown as it is
  box.setText(QString::fromUtf8(text ? text : ""));
  box.setIcon(IconOf(flags));
  ButtonSet set = ButtonsOf(flags);
  for (QMessageBox::StandardButton b : set.buttons) box.addButton(b);
  // The default-button bits shift down to a zero-based index: 0x100 gives 1, which is No in a
  // Yes/No box. An index past the end, such as 2 with two buttons, falls back to the first button.
  size_t defaultIndex = (flags & hx::MB_DEFMASK) >> 8;
  if (defaultIndex >= set.buttons.size()) defaultIndex = 0;
  box.setDefaultButton(set.buttons[defaultIndex]);
  // Escape answers Cancel where there is one, or the sole button of a one-button box. For the
  // other sets the choice is left to Qt.
  if (set.hasCancel) box.setEscapeButton(QMessageBox::Cancel);
  else if (set.buttons.size() == 1) box.setEscapeButton(set.buttons[0]);

  bool timedOut = false;
  QTimer timer;
  if (timeoutMs) {
    // This box's own timer: it closes this box, never another with the same caption.
    timer.setSingleShot(true);
    // done(0) ends exec() without a click, so the flag is what tells a time-out from a box the
    // user dismissed.
    QObject::connect(&timer, &QTimer::timeout, &box, [&box, &timedOut] {
      timedOut = true;
      box.done(0);
    });
    // QTimer takes a signed int, so larger values are capped to keep them from turning negative.
    timer.start(int(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF)));
  }
  box.exec();
  timer.stop();
  if (timedOut) return timeoutAnswer ? timeoutAnswer : hx::DefaultAnswer(flags);
  QAbstractButton* clicked = box.clickedButton();
  int answer = clicked ? AnswerOf(box.standardButton(clicked)) : 0;
  // Reached when the box closed without a button that AnswerOf knows.
  if (!answer) answer = set.hasCancel ? hx::IDCANCEL : hx::DefaultAnswer(flags);
  return answer;
}

int CQtHostServices::MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t timeoutMs,
                                int timeoutAnswer) {
  if (!HaveWidgets()) return hx::HostServices::MessageBox(text, caption, flags, timeoutMs, timeoutAnswer);
  int answer = 0;
  // The answer is written to a local by reference, which relies on Run blocking until the box has
  // closed.
  bool shown = CGuiThread::Run([&] { answer = ShowMessageBox(text, caption, flags, timeoutMs, timeoutAnswer); });
  if (shown) return answer;
  // Refused: the application is shutting down. Say what the box said and answer at once.
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  fflush(stderr);
  return timeoutAnswer ? timeoutAnswer : hx::DefaultAnswer(flags);
}

void CQtHostServices::MessageBeep(uint32_t) {
  if (!HaveWidgets()) return;
  CGuiThread::Run([] { QApplication::beep(); });
}

void CQtHostServices::Beep(uint32_t, uint32_t) {
  if (!HaveWidgets()) return;
  CGuiThread::Run([] { QApplication::beep(); });
}

void CQtHostServices::PostQuitMessage(int exitCode) {
  // Queued, so the exit runs from the application's event loop and not inside the caller, which
  // may be on another thread. Without an application the request is dropped.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

int CQtHostServices::GetDefaultPrinterOrientation() { return m_pSettings->GetOrientation(); }

bool CQtHostServices::SetDefaultPrinterOrientation(int orientation) { return m_pSettings->SetOrientation(orientation); }

std::string CQtHostServices::GetDefaultPrinterName() { return m_pSettings->GetPrinterName(); }

uint32_t CQtHostServices::GetSysColor(int index) { return hx::ui::SysColor(index); }
