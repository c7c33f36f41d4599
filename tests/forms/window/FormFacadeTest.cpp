/*
 * Runs whole forms through CXMLFormFacade the way a caller would: load the form text, run it,
 * answer it with simulated clicks and keys, then check the result code and the collected value
 * string. A modal RunForm blocks in an event loop, so the tests queue a zero-delay timer first,
 * and its lambda plays the user once that loop turns. The lambdas capture locals by reference,
 * which holds because they fire before RunForm returns. A modeless run returns 0 at once, so those
 * tests act on the window afterwards. OK gives 1, cancelling gives 2, and a run ended without an
 * answer gives 0.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormEdit.h"
#include "forms/window/FormFacade.h"
#include "ui/GuiThread.h"
#include "FormWindowTestSupport.h"

namespace {

// This is a printf format: the single %s takes further controls, and a literal percent sign added
// to the text would have to be doubled. NAME and GIFT have data types, which is what puts them
// into the result string.
const char* const kOrderForm =
    "<SHEET>\n<PAGE name = 'Main' window.width = '220' window.height = '120' />\n<PAGE_CAPTION value = 'Order' />\n"
    "<CONTROLS>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'edit.text' />\n<CTRL_NAME value = 'NAME' />\n"
    "<CTRL_LOCATION left = '10' top = '10' right = '150' bottom = '32' />\n<SEED_VALUES>\n<SEED value = 'Bob' />\n"
    "</SEED_VALUES>\n</CONTROL>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'check.box' />\n<CTRL_NAME value = 'GIFT' />\n"
    "<CTRL_LOCATION left = '10' top = '40' right = '150' bottom = '60' />\n<SEED_VALUES>\n<SEED value = 'Gift' />\n"
    "</SEED_VALUES>\n</CONTROL>\n"
    "%s"
    "</CONTROLS>\n<DATA_TYPES>\n<DATA_TYPE control = 'NAME' as = 'as.string' />\n"
    "<DATA_TYPE control = 'GIFT' as = 'as.boolean' />\n</DATA_TYPES>\n</PAGE>\n</SHEET>\n";

// The name IDOK is what gives the button id 1, the id the tests click. It has no data type, so it
// adds no field to the result.
const char* const kOkButton =
    "<CONTROL>\n<CTRL_TYPE value = 'button' />\n<CTRL_NAME value = 'IDOK' />\n"
    "<CTRL_LOCATION left = '10' top = '80' right = '90' bottom = '105' />\n<SEED_VALUES>\n<SEED value = 'OK' />\n"
    "</SEED_VALUES>\n</CONTROL>\n";

// The buffer holds 4095 characters plus the terminator, and snprintf cuts anything longer without
// an error, which would drop the closing tags. Keep the template and the extra controls together
// below that.
std::string OrderForm(const char* extra) {
  char text[4096];
  std::snprintf(text, sizeof text, kOrderForm, extra);
  return text;
}

// Engines write here through a plain pointer, so the log has to outlive them. It is shared by all
// tests of the file and not cleared between them.
std::vector<std::string> engineLog;
FormEngineFactory Recording() {
  return [] { return std::make_shared<CRecordingEngine>(&engineLog); };
}

// Searches below the client area and gives null while the facade has no window, so it must be
// called while a run is showing its form.
QWidget* ById(CXMLFormFacade& facade, int32_t id) {
  return facade.GetWindow() ? findChildById(facade.GetWindow()->GetClient(), id) : nullptr;
}

TEST(FormFacade, ModalRunEndsWithOkAndCollectsTheValues) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OrderForm(kOkButton)));
  bool sawWindow = false;
  QTimer::singleShot(0, [&] {
    CXMLFormWindow* window = facade.GetWindow();
    ASSERT_NE(window, nullptr);
    sawWindow = window->isVisible() && window->IsModal();
    // NAME is the only edit in this form, so front() is sure to be it. The outer cast is unchecked
    // and relies on the control being a single-line edit.
    auto* name = static_cast<QLineEdit*>(static_cast<QWidget*>(facade.GetWindow()->GetClient()->findChildren<CXMLFormEdit*>().front()));
    // The bar separates fields in the result string, so one typed by the user must come back as a
    // tilde: "Bob|Jr" is collected as "Bob~Jr".
    name->setText("Bob|Jr");
    QTest::mouseClick(ById(facade, 1), Qt::LeftButton);
  });
  EXPECT_EQ(facade.RunForm(false, true, true), 1);
  EXPECT_TRUE(sawWindow);
  EXPECT_EQ(facade.GetResultString(), "FORM=Main|GIFT=0|NAME=Bob~Jr|");
}

TEST(FormFacade, CloseButtonAndEscapeCancelAFormWithoutIdCancel) {
  // Way 0 clicks the drawn close button, way 1 closes the window from outside. Both must answer 2
  // although the form has no Cancel button that could supply that id.
  for (int way = 0; way < 2; ++way) {
    CXMLFormFacade facade(Recording());
    ASSERT_TRUE(facade.LoadForm(OrderForm("")));
    QTimer::singleShot(0, [&] {
      CXMLFormWindow* window = facade.GetWindow();
      ASSERT_NE(window, nullptr);
      if (way == 0) {
        const CRect c = window->CloseButtonRect();
        // The centre of the rectangle keeps the click clear of its edges. Press and release use
        // the same point because the button acts only when both land on it.
        const QPoint on(c.left + c.Width() / 2, c.top + c.Height() / 2);
        QTest::mousePress(window, Qt::LeftButton, {}, on);
        QTest::mouseRelease(window, Qt::LeftButton, {}, on);
      } else {
        window->close();  // the window manager's close
      }
    });
    EXPECT_EQ(facade.RunForm(false, true, true), 2) << "way " << way;
  }
}

TEST(FormFacade, EscapeCancelsUnlessTheControlOrADisabledCancelKeepsIt) {
  const std::string combo =
      "<CONTROL>\n<CTRL_TYPE value = 'combobox' />\n<CTRL_NAME value = 'SIZE' />\n"
      "<CTRL_LOCATION left = '100' top = '80' right = '190' bottom = '100' />\n</CONTROL>\n";
  const std::string cancel =
      "<CONTROL>\n<CTRL_TYPE value = 'button' />\n<CTRL_NAME value = 'IDCANCEL' />\n"
      "<CTRL_LOCATION left = '100' top = '80' right = '190' bottom = '105' />\n</CONTROL>\n";
  // Each case adds controls to the order form and sends Escape to one of them. The combo box keeps
  // the key for itself, and a disabled IDCANCEL blocks cancelling even when the focus is in a
  // plain edit.
  struct Case {
    const char* name;
    std::string extra;
    const char* focus;  // the control Escape goes to
    bool disableCancel;
    int result;         // 2: Escape cancelled; 0: the run went on (ended without a result)
  } cases[] = {
      {"single-line edit", kOkButton, "NAME", false, 2},
      {"OK button", kOkButton, "IDOK", false, 2},
      {"super combo box", std::string(kOkButton) + combo, "SIZE", false, 0},
      {"disabled Cancel", std::string(kOkButton) + cancel, "NAME", true, 0},
  };
  for (const Case& c : cases) {
    CXMLFormFacade facade(Recording());
    ASSERT_TRUE(facade.LoadForm(OrderForm(c.extra.c_str()))) << c.name;
    QTimer::singleShot(0, [&] {
      CXMLFormWindow* window = facade.GetWindow();
      ASSERT_NE(window, nullptr);
      // Keyboard focus belongs to the active window, so the form is activated before setFocus.
      QApplication::setActiveWindow(window);
      if (c.disableCancel) facade.GetControlWindowByName("IDCANCEL")->setEnabled(false);
      QWidget* target = facade.GetControlWindowByName(c.focus);
      ASSERT_NE(target, nullptr) << c.name;
      target->setFocus();
      // The focus may sit on an inner widget of a composite control, and that is where a real key
      // would arrive. If the platform reports no focus widget, the key goes to the control itself.
      QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : target;
      QTest::keyClick(receiver, Qt::Key_Escape);
      // A kept Escape leaves the run going: ended from outside, it gives no result.
      if (c.result == 0) facade.EndModalLoop(0);
    });
    EXPECT_EQ(facade.RunForm(false, true, true), c.result) << c.name;
  }
}

TEST(FormFacade, EachRunStartsWithResultZeroAndAFailedReadChangesNothing) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OrderForm(kOkButton)));
  QTimer::singleShot(0, [&] { QTest::mouseClick(ById(facade, 1), Qt::LeftButton); });
  EXPECT_EQ(facade.RunForm(false, true, true), 1);
  // A modeless second run that nobody ends answers 0, not the earlier 1.
  EXPECT_EQ(facade.RunForm(false, false, true), 0);
  // RunForm has already returned, yet the modeless form is still up; it stays until CloseForm.
  EXPECT_TRUE(facade.GetWindow()->isVisible());
  facade.CloseForm();
  EXPECT_EQ(facade.GetWindow(), nullptr);
  EXPECT_FALSE(CXMLFormFacade().LoadForm("no form here\n"));
}

// A modeless form closed by its own OK button: the window object goes only once the
// button's handler has returned, the values are collected, and a second close is harmless.
TEST(FormFacade, AModelessFormClosedByItsOwnButtonGoesAfterTheHandler) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OrderForm(kOkButton)));
  EXPECT_EQ(facade.RunForm(false, false, true), 0);
  // QPointer turns null when the widget is destroyed, so it can tell the facade letting go of the
  // window from the object really being deleted.
  QPointer<QWidget> window = facade.GetWindow();
  ASSERT_FALSE(window.isNull());
  QTest::mouseClick(ById(facade, 1), Qt::LeftButton);
  EXPECT_EQ(facade.GetWindow(), nullptr);
  EXPECT_EQ(facade.GetResultString(), "FORM=Main|GIFT=0|NAME=Bob|");
  facade.CloseForm();
  // No event loop is running here, so the deferred deletion has to be delivered by hand before the
  // pointer can be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// A modal run nobody answers ends when the application begins to shut down: the form
// goes, the run gives 0 and the caller is not left waiting.
TEST(FormFacade, AModalRunEndsWhenShutdownBegins) {
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(OrderForm(kOkButton)));
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = facade.GetWindow() != nullptr && facade.GetWindow()->isVisible();
    CGuiThread::BeginShutdown();
  });
  const int result = facade.RunForm(false, true, true);
  // The shutdown state is global to the process. It is lifted before the checks so that later
  // tests can run forms again.
  CGuiThread::Restart();
  EXPECT_TRUE(shown);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(facade.GetWindow(), nullptr);
}

// A typed control the value reader gives no value for (a label) stores none: it is
// neither in the result text nor read back after the run.
TEST(FormFacade, AControlWithoutAValueStoresNone) {
  std::string text = OrderForm(
      (std::string(kOkButton) +
       "<CONTROL>\n<CTRL_TYPE value = 'label' />\n<CTRL_NAME value = 'TITLE' />\n"
       "<CTRL_LOCATION left = '160' top = '10' right = '210' bottom = '30' />\n<SEED_VALUES>\n<SEED value = 'Hi' />\n"
       "</SEED_VALUES>\n</CONTROL>\n")
          .c_str());
  // TITLE gets a declared type on purpose. Without one it would be missing from the result merely
  // for being undeclared, and the label case would go untested.
  text.insert(text.find("</DATA_TYPES>"), "<DATA_TYPE control = 'TITLE' as = 'as.string' />\n");
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(text));
  QTimer::singleShot(0, [&] { QTest::mouseClick(ById(facade, 1), Qt::LeftButton); });
  EXPECT_EQ(facade.RunForm(false, true, true), 1);
  EXPECT_EQ(facade.GetResultString(), "FORM=Main|GIFT=0|NAME=Bob|");
  std::string value;
  EXPECT_FALSE(facade.GetCtrlValue("TITLE", value));
  EXPECT_TRUE(facade.GetCtrlValue("NAME", value));
  EXPECT_EQ(value, "Bob");
}

TEST(FormFacade, ValidateAllPresetsEachRuleAndSkipsUndeclaredControls) {
  const std::string extra = std::string(kOkButton);
  std::string text = OrderForm(extra.c_str());
  // The first rule applies to NAME. The second names GHOST, which the form does not contain, and
  // must not keep OK from succeeding.
  text.insert(text.find("</PAGE>"),
              "<VALIDATIONS>\n<VALIDATE control = 'NAME' using = 'simple.integer' tool.tip.text = 'digits' />\n"
              "<VALIDATE control = 'GHOST' using = 'simple.integer' />\n</VALIDATIONS>\n");
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(text));
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(ById(facade, 1), Qt::LeftButton);  // "Bob" is no integer: stays open
    EXPECT_NE(facade.GetWindow(), nullptr);
    EXPECT_FALSE(facade.GetValidationText().empty());
    // The same run continues with a value that passes: "Bob" was refused and left the window open,
    // "42" lets the second click end the run with 1.
    facade.GetWindow()->GetClient()->findChildren<CXMLFormEdit*>().front()->setText("42");
    QTest::mouseClick(ById(facade, 1), Qt::LeftButton);
  });
  EXPECT_EQ(facade.RunForm(false, true, true), 1);
  EXPECT_EQ(facade.GetResultString(), "FORM=Main|GIFT=0|NAME=42|");
}

}  // namespace

namespace {

TEST(FormFacade, RunsThroughTheEnvironmentsInterfaceOnTheGuiThread) {
  std::unique_ptr<CXMLFormFacade> facade = hx::forms::CreateFormFacade();
  // Calls go through the interface, while the unique_ptr keeps ownership and gives the timer
  // access to the concrete window.
  IFormFacade* form = facade.get();
  ASSERT_TRUE(form->LoadForm(OrderForm(kOkButton)));
  QTimer::singleShot(0, [&] { QTest::mouseClick(ById(*facade, 1), Qt::LeftButton); });
  EXPECT_EQ(hx::forms::RunFormOnGuiThread(form, false, true, true), 1);
  EXPECT_EQ(form->GetResultString(), "FORM=Main|GIFT=0|NAME=Bob|");
  // A null form is answered with 0 and nothing is run.
  EXPECT_EQ(hx::forms::RunFormOnGuiThread(nullptr, false, true, true), 0);
}

}  // namespace

namespace {

// Control names are in mixed case here, while the test asks for "gift", "note" and "NOTE", so
// lookups have to ignore case. Only Note has a data type.
const char* const kValueForm =
    "<SHEET>\n<PAGE name = 'Main' window.width = '220' window.height = '160' />\n<CONTROLS>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'check.box' />\n<CTRL_NAME value = 'Gift' />\n"
    "<CTRL_LOCATION left = '10' top = '10' right = '150' bottom = '30' />\n</CONTROL>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'list.box' />\n<CTRL_NAME value = 'Pick' />\n"
    "<CTRL_LOCATION left = '10' top = '40' right = '150' bottom = '100' />\n<SEED_VALUES>\n<SEED value = 'a' />\n"
    "<SEED value = 'b' />\n<SEED value = '12a' />\n</SEED_VALUES>\n</CONTROL>\n"
    "<CONTROL>\n<CTRL_TYPE value = 'edit.text' />\n<CTRL_NAME value = 'Note' />\n"
    "<CTRL_LOCATION left = '10' top = '110' right = '150' bottom = '130' />\n</CONTROL>\n"
    "%s</CONTROLS>\n<DATA_TYPES>\n<DATA_TYPE control = 'Note' as = 'string' />\n</DATA_TYPES>\n</PAGE>\n</SHEET>\n";

TEST(FormFacadeValues, SetCtrlValueByKindBeforeAndDuringARun) {
  char text[4096];
  std::snprintf(text, sizeof text, kValueForm, kOkButton);
  CXMLFormFacade facade(Recording());
  ASSERT_TRUE(facade.LoadForm(text));
  std::string value;
  EXPECT_FALSE(facade.GetCtrlValue("Note", value));  // loaded, not run
  EXPECT_TRUE(facade.SetCtrlValue("Note", "before"));  // becomes the seed text
  EXPECT_FALSE(facade.SetCtrlValue("Nobody", "x"));
  facade.ShowHideControl(false, "note");  // no window yet: nothing
  QTimer::singleShot(0, [&] {
    struct Case {
      const char* text;
      bool checked;
    };
    // The order matters. "yes" is not a recognised word and leaves the box as it was: still
    // checked after "TRUE", still unchecked after "Off".
    for (Case c : {Case{"TRUE", true}, Case{"yes", true}, Case{"Off", false}, Case{"yes", false}}) {
      facade.SetCtrlValue("Gift", c.text);
      EXPECT_EQ(facade.IsButtonChecked("gift"), c.checked) << c.text;
    }
    auto* list = facade.GetWindow()->GetClient()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // A number selects by zero-based row, so "2" picks the third item. "12a" starts with digits
    // but must be matched as item text, not read as row 12.
    facade.SetCtrlValue("Pick", "2");
    EXPECT_EQ(list->currentRow(), 2);
    facade.SetCtrlValue("Pick", "12a");
    EXPECT_EQ(list->currentItem()->text(), "12a");
    std::string note;
    EXPECT_TRUE(facade.GetCtrlValue("Note", note));
    EXPECT_EQ(note, "before");
    // Replaces the seed text while the form is open; the click on OK below collects this value,
    // not "before".
    facade.SetCtrlValue("Note", "during");
    EXPECT_TRUE(facade.IsControlVisible("NOTE"));
    facade.ShowHideControl(false, "note");
    EXPECT_FALSE(facade.IsControlVisible("note"));
    facade.EnableDisableControl(false, "gift");
    EXPECT_FALSE(facade.IsControlEnabled("gift"));
    QTest::mouseClick(ById(facade, 1), Qt::LeftButton);
  });
  EXPECT_EQ(facade.RunForm(false, true, true), 1);
  // After the run the value collected at OK answers.
  EXPECT_TRUE(facade.GetCtrlValue("Note", value));
  EXPECT_EQ(value, "during");
  EXPECT_FALSE(facade.GetCtrlValue("Ghost", value));
}

}  // namespace
