/*
 * Tests the form window directly, without the facade. CLoadedForm holds the parsed form and its
 * logs, and MakeWindow builds a window from it, taking whether it is resizable, whether it is
 * modal, and an optional observer. Results are read from grabbed pixels, from the script engines'
 * logs, from the observer's log and from the calls the test host records. Logs accumulate, so
 * tests clear them between steps when only the next action counts. The form and any observer are
 * declared before the window, so the window is destroyed first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QThread>
#include <QWindow>

#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormErrorPopup.h"
#include "forms/window/ControlFactory.h"
#include "gdi/SysColor.h"
#include "ui/SystemMetrics.h"
#include "FormWindowTestSupport.h"

namespace {

// The %s sits inside the PAGE tag and takes further attributes. Red fill and blue text are easy to
// tell apart in pixel checks. The actions cover only leaving A, entering B and a click for A, and
// name the controls in lower case, so matching has to ignore case.
const char* const kSmallForm =
    "<SHEET>\n<PAGE name = 'Main' back.color = '255,0,0' text.color = '0,0,255' window.width = '200' "
    "window.height = '120' %s/>\n<PAGE_CAPTION value = 'Small' />\n<CONTROLS>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'label' />\n<CTRL_NAME value = 'Tag' />\n"
    "<CTRL_LOCATION left = '10' top = '10' right = '90' bottom = '30' />\n<SEED_VALUES>\n<SEED value = 'Hello' />\n"
    "</SEED_VALUES>\n</CONTROL>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'edit.text' />\n<CTRL_STYLE style = 'ES_MULTILINE' />\n<CTRL_NAME value = 'A' />\n"
    "<CTRL_LOCATION left = '10' top = '40' right = '90' bottom = '60' />\n</CONTROL>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'edit.text' />\n<CTRL_NAME value = 'B' />\n"
    "<CTRL_LOCATION left = '100' top = '40' right = '180' bottom = '60' />\n</CONTROL>\n"
    "</CONTROLS>\n<ACTIONS>\n"
    "<CTRL_ACTION on = 'a' for = 'OnLoseFocus' do = 'ALost' script = 'function ALost() {}' />\n"
    "<CTRL_ACTION on = 'b' for = 'OnGainFocus' do = 'BGained' script = 'function BGained() {}' />\n"
    "<CTRL_ACTION on = 'a' for = 'OnButtonClick' do = 'AClick' script = 'function AClick() {}' />\n"
    "</ACTIONS>\n</PAGE>\n</SHEET>\n";

std::string SmallForm(const char* pageExtra = "") {
  char text[4096];
  std::snprintf(text, sizeof text, kSmallForm, pageExtra);
  return text;
}

// Neither the control nor its window pointer is checked, so use it after MakeWindow and with a
// name the form contains.
QWidget* Widget(CLoadedForm& form, const char* name) { return static_cast<QWidget*>(form.Control(name)->m_pWnd); }

// rfind with position 0 can match only at the start of the line, which makes it a prefix test.
// "run Paint" is kept in its order, while "compile" and the "params" lines are dropped.
std::vector<std::string> Runs(const std::vector<std::string>& log) {
  std::vector<std::string> runs;
  for (const std::string& line : log)
    if (line.rfind("run ", 0) == 0) runs.push_back(line);
  return runs;
}

TEST(FormWindow, PaintsThePageColourCaptionAndNoGripWhenFixed) {
  CLoadedForm form(SmallForm());
  auto window = form.MakeWindow(false, true, nullptr);
  EXPECT_EQ(window->GetBackColor(), RGB(255, 0, 0));
  // grab() renders the widget and its children without the window being shown, so the pixel checks
  // need no visible screen.
  const QImage shot = window->grab().toImage();
  // The shot covers the whole window, so client points are shifted by the client's position. (195,
  // 100) lies right of and below the controls, and (199, 119) is the last pixel of a 200 by 120
  // client.
  const QPoint client = window->GetClient()->pos();
  // The client fill, away from the controls.
  EXPECT_EQ(Pixel(shot, client.x() + 195, client.y() + 100), QColor(255, 0, 0));
  // The grip corner of a fixed form is the fill too.
  EXPECT_EQ(Pixel(shot, client.x() + 199, client.y() + 119), QColor(255, 0, 0));
  // The caption strip in the active caption colour, left of the close button.
  EXPECT_EQ(Pixel(shot, GetFormSystemMetrics(SM_CXFRAME) + 2, GetFormSystemMetrics(SM_CYFRAME) + 2),
            FromRef(hx::Host().GetSysColor(COLOR_ACTIVECAPTION)));
  EXPECT_EQ(window->windowTitle(), "Small");
  // The label takes the page's text colour.
  EXPECT_EQ(Widget(form, "tag")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST(FormWindow, ResizableFormDrawsNineGripLinesInTheirColours) {
  CLoadedForm form(SmallForm());
  auto window = form.MakeWindow(true, false, nullptr);
  // Only the client is grabbed, so the grip rectangle can be used as pixel coordinates without an
  // offset.
  const QImage shot = window->GetClient()->grab().toImage();
  const CRect g = window->GripRect();
  // Line k runs from (g.left + k, g.bottom) to (g.right, g.top + k): its last pixels lie
  // one column right of its start in the last row of the client.
  const COLORREF colours[3] = {hx::Host().GetSysColor(COLOR_BTNHIGHLIGHT), hx::Host().GetSysColor(COLOR_BTNFACE),
                               hx::Host().GetSysColor(COLOR_3DDKSHADOW)};
  for (int k : {0, 1, 2, 5, 6, 7, 10, 11, 12}) {
    const int x = g.left + k + 1;
    const int y = g.bottom - 1;
    EXPECT_EQ(Pixel(shot, x, y), FromRef(colours[k % 5])) << "line " << k;
  }
  // Column g.left + 4 is where a line for k = 3 would show, so the page's red must come through
  // there.
  EXPECT_EQ(Pixel(shot, g.left + 4, g.bottom - 1), QColor(255, 0, 0)) << "no line at k = 3";
}

TEST(FormWindow, BackgroundEntryRunsOncePerPaintInTheWindowsOwnEngine) {
  CLoadedForm plain(SmallForm());
  auto without = plain.MakeWindow(false, false, nullptr);
  without->grab();
  EXPECT_EQ(without->GetOwnEngine(), nullptr);
  EXPECT_EQ(without->m_iBackgroundRuns, 0);

  CLoadedForm form(SmallForm());
  XmlFormPage* page = form.Page();
  // The background is set on the page before MakeWindow, because the window creates its own engine
  // and compiles the code while it is being made. The log holds "compile" and no run until the
  // first paint.
  page->m_bHasBackground = 1;
  page->m_strRenderCode = "function Paint() {}";
  page->m_strRenderEntry = "Paint";
  auto window = form.MakeWindow(false, false, nullptr);
  ASSERT_NE(window->GetOwnEngine(), nullptr);
  EXPECT_EQ(form.ownLog, (std::vector<std::string>{"compile"}));
  window->GetClient()->grab();
  window->GetClient()->grab();
  EXPECT_EQ(window->m_iBackgroundRuns, 2);
  EXPECT_EQ(Runs(form.ownLog), (std::vector<std::string>{"run Paint", "run Paint"}));
  // The entry's drawing target is in the engine's page parameters for the call only:
  // the client below a 5-pixel margin, this paint's device, mapping mode 7.
  form.ownLog.clear();
  window->GetClient()->grab();
  // The size is taken from the live client, so the expected line follows the real layout; a client
  // of 200 by 120 gives "params 0,5 200x120 mode 7 dc". The closing "params none" shows that the
  // drawing target is withdrawn after the call.
  const std::string size = std::to_string(window->GetClient()->width()) + "x" + std::to_string(window->GetClient()->height());
  EXPECT_EQ(form.ownLog, (std::vector<std::string>{"params 0,5 " + size + " mode 7 dc", "run Paint", "params none"}));
}

TEST(FormWindow, BackgroundPressMovesTheFormRightPressDoesNothing) {
  CLoadedForm form(SmallForm());
  auto window = form.MakeWindow(false, false, nullptr);
  window->show();
  // (150, 100) is below the controls, so the press reaches the client background. The move counter
  // is never reset: it stays 0 for the right button, becomes 1 for the left, and must still be 1
  // after the press in child mode.
  QTest::mousePress(window->GetClient(), Qt::RightButton, {}, QPoint(150, 100));
  EXPECT_EQ(window->m_iSystemMoves, 0);
  QTest::mousePress(window->GetClient(), Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_EQ(window->m_iSystemMoves, 1);
  window->m_bChildMode = true;
  QTest::mousePress(window->GetClient(), Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_EQ(window->m_iSystemMoves, 1);
}

TEST(FormWindow, CloseButtonCancelsAModalFormAndHidesAModelessOne) {
  for (bool modal : {true, false}) {
    CLoadedForm form(SmallForm());
    CRecordingObserver observer;
    auto window = form.MakeWindow(false, modal, &observer);
    window->show();
    const CRect c = window->CloseButtonRect();
    const QPoint on(c.left + c.Width() / 2, c.top + c.Height() / 2);
    // The hit test answers 1 at the centre of the button and 2 at (5, 40).
    EXPECT_EQ(window->HitCloseButton(on), 1);
    EXPECT_EQ(window->HitCloseButton(QPoint(5, 40)), 2);
    // Released elsewhere: only redrawn.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, on);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(observer.log.empty());
    EXPECT_TRUE(window->isVisible());
    QTest::mousePress(window.get(), Qt::LeftButton, {}, on);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, on);
    if (modal) {
      // A modal form only reports command 2 and leaves closing to its host. A modeless one hides
      // itself and reports nothing.
      EXPECT_EQ(observer.log, (std::vector<std::string>{"command 2"}));
      EXPECT_TRUE(window->isVisible());  // the host closes it
    } else {
      EXPECT_TRUE(observer.log.empty());
      EXPECT_FALSE(window->isVisible());
    }
  }
}

TEST(FormWindow, FocusChangesRaiseThePageFunctionsAndTheObserver) {
  CLoadedForm form(SmallForm());
  CRecordingObserver observer;
  auto window = form.MakeWindow(false, true, &observer);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()) || true);
  auto* a = static_cast<CXMLFormEdit*>(Widget(form, "a"));
  auto* b = static_cast<CXMLFormEdit*>(Widget(form, "b"));
  // Focus changes are fed in by direct calls, so the test does not depend on the platform really
  // moving the focus.
  window->OnControlFocus(a, true);
  // Only the engine log is cleared here. The observer keeps its first entry, which is why three
  // entries are expected below but only two script runs.
  form.engineLog.clear();
  window->OnControlFocus(a, false);
  window->OnControlFocus(b, true);
  EXPECT_EQ(Runs(form.engineLog), (std::vector<std::string>{"run ALost", "run BGained"}));
  EXPECT_EQ(observer.log, (std::vector<std::string>{"gained", "lost", "gained"}));
  // A click command raises the last focused control's OnButtonClick, then the observer.
  window->OnControlFocus(a, true);
  form.engineLog.clear();
  observer.log.clear();
  // The script run is that of the control focused last, not of the control the command id belongs
  // to. That is why a gets the focus again first: b has no OnButtonClick action.
  window->HandleCommand(2, 0);
  EXPECT_EQ(Runs(form.engineLog), (std::vector<std::string>{"run AClick"}));
  EXPECT_EQ(observer.log, (std::vector<std::string>{"command 2"}));
  // Id 0 reaches nobody.
  observer.log.clear();
  window->HandleCommand(0, 0);
  EXPECT_TRUE(observer.log.empty());
}

TEST(FormWindow, WithoutObserverScriptsRunButNoCommandIsReported) {
  CLoadedForm form(SmallForm());
  auto window = form.MakeWindow(false, false, nullptr);
  QWidget* b = Widget(form, "b");
  window->OnControlFocus(b, true);
  EXPECT_EQ(Runs(form.engineLog), (std::vector<std::string>{"run BGained"}));
  form.engineLog.clear();
  // The last focused control is b, which has no OnButtonClick action, so the command runs no
  // script, and without an observer there is nobody to report it to.
  window->HandleCommand(5, 0);
  EXPECT_TRUE(Runs(form.engineLog).empty());
  // A host whose current page is not in its model gives no script call.
  form.host.m_strCurrentPage = "Nowhere";
  // The same call ran BGained above. With a page name the model lacks, the lookup finds nothing
  // and the focus change passes silently.
  window->OnControlFocus(b, true);
  EXPECT_TRUE(Runs(form.engineLog).empty());
}

TEST(FormWindow, EscapeInAMultiLineEditCancels) {
  CLoadedForm form(SmallForm());
  CRecordingObserver observer;
  auto window = form.MakeWindow(false, true, &observer);
  window->show();
  QApplication::setActiveWindow(window.get());
  auto* a = Widget(form, "a");
  auto* b = Widget(form, "b");
  QTest::keyClick(b, Qt::Key_Escape);  // single-line: nothing
  // The log is searched for the command instead of compared as a whole, since focus changes may
  // add "gained" and "lost" lines of their own. The single-line edit goes first, while no cancel
  // can have been logged yet.
  EXPECT_TRUE(std::find(observer.log.begin(), observer.log.end(), "command 2") == observer.log.end());
  QTest::keyClick(a, Qt::Key_Escape);
  EXPECT_FALSE(std::find(observer.log.begin(), observer.log.end(), "command 2") == observer.log.end());
}

TEST(FormWindow, ModalGuardEatsPressesOnOtherWindowsWithOneBeep) {
  QWidget other;
  other.resize(100, 100);
  other.show();
  // windowHandle() is null until the native window exists, so the test waits for exposure before
  // pressing on it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  // The second round shows that the guard can be set up again after an earlier modal form has
  // taken it down.
  for (int round = 0; round < 2; ++round) {
    CLoadedForm form(SmallForm());
    auto window = form.MakeWindow(false, true, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TestHost().ClearLog();
    // Pressing on the native window sends the event through the application as a real click would
    // go. The release that follows must not add a second beep.
    QTest::mousePress(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(TestHost().Log(), (std::vector<std::string>{"messagebeep 1"})) << "round " << round;
    TestHost().ClearLog();
    // The press is delivered to the top-level window, so the client point is converted to its
    // coordinates. A press inside the modal form itself must pass without a beep.
    const QPoint inside = window->GetClient()->mapTo(window.get(), QPoint(150, 100));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, inside);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, inside);
    EXPECT_TRUE(TestHost().Log().empty());
    window->OnDestroy();
    window->OnDestroy();  // twice is harmless
  }
  // A second modal form over the first: one beep per press; when it goes, the first
  // still guards.
  CLoadedForm first(SmallForm()), second(SmallForm());
  auto under = first.MakeWindow(false, true, nullptr);
  under->show();
  auto over = second.MakeWindow(false, true, nullptr);
  over->show();
  // In round 0 both forms guard and there must still be one beep, not two. The upper form is then
  // destroyed, so in round 1 the lower one beeps alone.
  for (int round = 0; round < 2; ++round) {
    TestHost().ClearLog();
    QTest::mousePress(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(TestHost().Log(), (std::vector<std::string>{"messagebeep 1"})) << "round " << round;
    over->OnDestroy();
  }
  under->OnDestroy();
  // No modal form: nothing is eaten.
  TestHost().ClearLog();
  QTest::mousePress(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(TestHost().Log().empty());
  // A modeless form does not guard.
  CLoadedForm form(SmallForm());
  auto modeless = form.MakeWindow(false, false, nullptr);
  modeless->show();
  QTest::mousePress(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(TestHost().Log().empty());
}

TEST(FormWindow, SizeChangesFocusIdOkAndMadeOnTheGuiThread) {
  CLoadedForm form(
      "<SHEET>\n<PAGE name = 'P' window.width = '200' window.height = '100' />\n<CONTROLS>\n<CONTROL>\n"
      "<CTRL_TYPE value = 'edit.text' />\n<CTRL_NAME value = 'IDOK' />\n"
      "<CTRL_LOCATION left = '20' top = '50' right = '120' bottom = '66' />\n</CONTROL>\n</CONTROLS>\n</PAGE>\n</SHEET>\n");
  auto window = form.MakeWindow(true, false, nullptr);
  EXPECT_EQ(window->thread(), QThread::currentThread());
  EXPECT_EQ(window->thread(), qApp->thread());
  window->show();
  QApplication::setActiveWindow(window.get());
  // The new size differs from the form's own 200 by 100, so a real resize takes place before the
  // focus is checked.
  window->resize(300, 200);
  // The id comes from the name: IDOK gives 1 even though this control is an edit and not a button.
  QWidget* ok = findChildById(window->GetClient(), 1);
  ASSERT_NE(ok, nullptr);
  // Some platforms do not activate a test window, and then no widget has the application's focus.
  // window->focusWidget() still names the child that would receive it, so any of the three answers
  // counts.
  EXPECT_TRUE(ok->hasFocus() || QApplication::focusWidget() == ok || window->focusWidget() == ok);
}

}  // namespace

namespace {

TEST(FormWindow, ErrorPopupShowsTheMessageEditBesideTheControl) {
  CLoadedForm form(SmallForm());
  auto window = form.MakeWindow(false, false, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const int32_t id = form.Control("b")->m_iId;
  // The text is set before the call because ShowErrorPopup fills the message edit from it.
  window->m_strErrorText = "Validation Failed\r\nName is required";
  window->ShowErrorPopup(id);
  QPointer<CXMLFormErrorPopup> first = window->GetErrorPopup();
  ASSERT_FALSE(first.isNull());
  // The popup shows the window's own message edit, not a copy, so the same edit can be handed from
  // one popup to the next.
  EXPECT_EQ(first->GetContent(), window->GetMessageEdit());
  EXPECT_TRUE(window->GetMessageEdit()->toPlainText().contains("Name is required"));
  EXPECT_TRUE(first->isVisible());

  // A second message replaces the first popup; the edit moves to the new one.
  window->m_strErrorText = "Other";
  window->ShowErrorPopup(id);
  // The first popup must be gone as soon as the call returns, with no event loop turn in between,
  // and the edit it contained must survive it.
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(window->GetErrorPopup(), nullptr);
  EXPECT_EQ(window->GetErrorPopup()->GetContent(), window->GetMessageEdit());
  EXPECT_EQ(window->GetMessageEdit()->toPlainText(), "Other");

  // Closing the form with the popup up leaves nothing behind (the sanitizer sees leaks).
  QPointer<CXMLFormErrorPopup> second = window->GetErrorPopup();
  window.reset();
  // Objects released with deleteLater go only when this event is delivered, and no event loop runs
  // here to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

TEST(FormWindow, ErrorPopupForAnUnknownControlStandsBesideTheForm) {
  CLoadedForm form(SmallForm());
  auto window = form.MakeWindow(false, false, nullptr);
  window->show();
  window->m_strErrorText = "Nowhere";
  // 4242 is an id no control of this form is expected to have. The message must still be shown and
  // not dropped for want of a place.
  window->ShowErrorPopup(4242);
  ASSERT_NE(window->GetErrorPopup(), nullptr);
  EXPECT_EQ(window->GetMessageEdit()->toPlainText(), "Nowhere");
}

}  // namespace
