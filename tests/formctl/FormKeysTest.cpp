// Virtual keys and characters of presses, and the key router's order.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/FormKeys.h"
#include "formctl/FormMessages.h"

namespace {

// Checks how a key press becomes a virtual key and a character, and in which order a press is
// offered to the form and to the focused control. The first test feeds hand-made QKeyEvents to
// CFormKeys, while the KeyRouter tests send presses through Qt to a line edit inside an active
// fake form. The form's hook and the edit append to the same form log, so the order of its lines
// is the order of the offers. The router has to be installed, and the window active, before keys
// are sent.
TEST(FormKeys, VirtualKeyAndCharacter) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    uint32_t vk;
    // 0 stands for a press without a character. The event's text alone does not decide it: Delete
    // carries 0x7f and Alt+A carries "a", yet both expect 0.
    uint32_t code;
  };
  const Case cases[] = {
      {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", VK_TAB, 9},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", VK_TAB, 9},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", VK_RETURN, 13},
      {"Return", Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, 13},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", VK_ESCAPE, 27},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", VK_BACK, 8},
      {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", VK_DELETE, 0},
      // Shifted symbols: the key of the US layout, the character typed.
      {"%", Qt::Key_Percent, Qt::ShiftModifier, "%", '5', 37},
      {"(", Qt::Key_ParenLeft, Qt::ShiftModifier, "(", '9', 40},
      {"&", Qt::Key_Ampersand, Qt::ShiftModifier, "&", '7', 38},
      {"Control+V", Qt::Key_V, Qt::ControlModifier, "\x16", 'V', 0},
      {"Alt+A", Qt::Key_A, Qt::AltModifier, "a", 'A', 0},
      {"F4", Qt::Key_F4, Qt::NoModifier, "", VK_F4, 0},
      {"a", Qt::Key_A, Qt::NoModifier, "a", 'A', 'a'},
      {"A", Qt::Key_A, Qt::ShiftModifier, "A", 'A', 'A'},
      {"7", Qt::Key_7, Qt::NoModifier, "7", '7', '7'},
      {"keypad 7", Qt::Key_7, Qt::KeypadModifier, "7", VK_NUMPAD0 + 7, '7'},
      {"Space", Qt::Key_Space, Qt::NoModifier, " ", VK_SPACE, 32},
      {"Left", Qt::Key_Left, Qt::NoModifier, "", VK_LEFT, 0},
      {"Down", Qt::Key_Down, Qt::NoModifier, "", VK_DOWN, 0},
      {"e acute", Qt::Key_Eacute, Qt::NoModifier, "\xC3\xA9", 0, 0xE9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(CFormKeys::VirtualKey(&event), c.vk);
    EXPECT_EQ(CFormKeys::CharCode(&event), c.code);
  }
}

// A line edit that pre-translates presses, logging into the form's log.
class TargetEdit : public QLineEdit, public CFormKeyTarget {
 public:
  TargetEdit(QWidget* parent, std::vector<std::string>* log) : QLineEdit(parent), m_pLog(log) {}
  // Logs before it answers, so a press consumed here still leaves its line.
  bool PreTranslateKey(QWidget*, QKeyEvent* event) override {
    m_pLog->push_back("target " + std::to_string(CFormKeys::VirtualKey(event)));
    return m_bConsume;
  }
  bool m_bConsume = false;

 private:
  // Borrowed from the form, whose members are destroyed before its QWidget base deletes this
  // child, so the edit must not log while it is being destroyed.
  std::vector<std::string>* m_pLog;
};

class KeyRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    CFormKeyRouter::Install();
    form = std::make_unique<CFakeFormWindow>();
    form->m_preTranslateHook = [this](QWidget*, QKeyEvent* e) {
      form->log.push_back("form " + std::to_string(CFormKeys::VirtualKey(e)));
      return consumeInForm;
    };
    edit = new TargetEdit(form.get(), &form->log);
    edit->setGeometry(10, 10, 100, 24);
    ASSERT_TRUE(ShowActive(form.get()));
    edit->setFocus();
  }
  std::unique_ptr<CFakeFormWindow> form;
  TargetEdit* edit = nullptr;
  bool consumeInForm = false;
};

TEST_F(KeyRouter, FormFirstThenReceiverOncePerPress) {
  // The form pre-translates every press before its controls see it.
  QTest::keyClick(edit, Qt::Key_A);
  // 65 is the virtual key 'A' whatever the case typed; the text keeps the lower case.
  EXPECT_EQ(form->log, (std::vector<std::string>{"form 65", "target 65"}));
  EXPECT_EQ(edit->text(), "a");
  // F4 is ignored by the line edit and travels on to the form: still offered once.
  form->log.clear();
  QTest::keyClick(edit, Qt::Key_F4);
  EXPECT_EQ(form->log, (std::vector<std::string>{"form 115", "target 115"}));
}

TEST_F(KeyRouter, ConsumedPressGoesNoFurther) {
  edit->m_bConsume = true;
  QTest::keyClick(edit, Qt::Key_B);
  EXPECT_EQ(form->log, (std::vector<std::string>{"form 66", "target 66"}));
  EXPECT_EQ(edit->text(), "");
  edit->m_bConsume = false;
  consumeInForm = true;
  QTest::keyClick(edit, Qt::Key_C);
  // The log was not cleared, so the one new line is "form 67": once the form consumes the press,
  // the edit is not asked.
  EXPECT_EQ(form->log, (std::vector<std::string>{"form 66", "target 66", "form 67"}));
  EXPECT_EQ(edit->text(), "");
}

}  // namespace
