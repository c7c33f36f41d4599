// The form test hook of tarvel: answers every shown form as HX_FORM_HOOK_ANSWER says,
// once the form is active (a user acts on what is shown, never on time), and prints
// each run's result text on standard error.
//
// HX_FORM_HOOK_ANSWER: steps separated by ',', done in order:
//   NAME=TEXT   clears the control NAME and types TEXT into it
//   key=KEY     presses KEY (Escape, Return, Tab) on the focused control
//   NAME        clicks the control NAME
// HX_FORM_HOOK_GRAB, when set, names a PNG file the form is saved to before it is answered.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "FormHook.h"

namespace {

const HxFormHookHost* g_host = nullptr;
QtMessageHandler g_previous = nullptr;

// The offscreen platform says it cannot raise windows each time a form is shown; the
// tests compare standard error, so that remark goes. Every other message passes.
void Messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith("This plugin does not support")) return;
  if (g_previous) g_previous(type, context, text);
}

void Step(QWidget* form, const QString& step) {
  const int eq = step.indexOf('=');
  const QString name = eq < 0 ? step : step.left(eq);
  if (name == "key") {
    const QString key = step.mid(eq + 1);
    const Qt::Key code = key == "Escape" ? Qt::Key_Escape : key == "Return" ? Qt::Key_Return : Qt::Key_Tab;
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : form, code);
    return;
  }
  QWidget* control = g_host ? g_host->control(form, name.toUtf8().constData()) : nullptr;
  if (!control) {
    fprintf(stderr, "form hook: no control %s\n", name.toUtf8().constData());
    return;
  }
  if (eq < 0) {
    QTest::mouseClick(control, Qt::LeftButton);
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->clear();
  control->setFocus();
  QTest::keyClicks(control, step.mid(eq + 1));
}

void Answer(QWidget* form) {
  const QStringList steps = QString::fromUtf8(getenv("HX_FORM_HOOK_ANSWER") ? getenv("HX_FORM_HOOK_ANSWER") : "")
                                .split(',', Qt::SkipEmptyParts);
  QPointer<QWidget> shown(form);
  if (const char* grab = getenv("HX_FORM_HOOK_GRAB"); grab && *grab) form->grab().save(QString::fromUtf8(grab));
  for (const QString& step : steps) {
    if (!shown || !shown->isVisible()) return;
    Step(shown, step);
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void HxFormHookStart(const HxFormHookHost* host) {
  g_host = host;
  g_previous = qInstallMessageHandler(&Messages);
}

__attribute__((visibility("default"))) void HxFormHookShown(QWidget* form) {
  // Waits until the form is active and laid out, then answers it once.
  auto* wait = new QTimer(form);
  QPointer<QWidget> shown(form);
  QObject::connect(wait, &QTimer::timeout, form, [wait, shown] {
    if (!shown || !shown->isVisible() || !shown->isActiveWindow()) return;
    wait->stop();
    wait->deleteLater();
    Answer(shown);
  });
  wait->start(10);
}

__attribute__((visibility("default"))) void HxFormHookEnded(int, const char* text) {
  fprintf(stderr, "%s\n", text ? text : "");
  fflush(stderr);
}
}
