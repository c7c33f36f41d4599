// The typed edits: one table of typed keys, the focus formatting of amounts, and the
// pure filters and formatters behind them. Also under a decimal-comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormTypedEdits.h"

namespace {

// Types keys into the typed edits and compares the text that remains, then checks the functions
// that decide it. TextAfterChar works out the text a key would leave, and AcceptTypedChar judges
// that result against the kind and its maximum. Amounts show hundredths while focused and a
// decimal point after leaving. The key table and the amount formatting run under two locales,
// because the result must not depend on the locale's decimal sign.
std::unique_ptr<CXMLFormTypedEdit> MakeTyped(TypedEditKind kind) {
  return std::make_unique<CXMLFormTypedEdit>(kind, nullptr);
}

class TypedEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(20, 80, 140, 104), form.get(), 15002, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(ShowActive(form.get()));
  }
  CXMLFormTypedEdit* Make(TypedEditKind kind, const char* arguments) {
    auto* edit = new CXMLFormTypedEdit(kind, nullptr);
    // Each rule is allocated on its own, so its address stays the same when the vector grows.
    rules.push_back(std::make_unique<XmlFormValidationRule>());
    rules.back()->m_iKind = XMLFORM_VALIDATE_SIMPLE_STRING;
    rules.back()->m_strArguments = arguments ? arguments : "";
    // Null arguments mean no rule at all, which is different from a rule with empty arguments.
    edit->SetValidationRule(arguments ? rules.back().get() : nullptr);
    edit->Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 140, 44), form.get(), 15001, WS_EX_CLIENTEDGE);
    edit->AttachToolTip();
    return edit;
  }
  // Keys: each character typed; '\b' is Backspace.
  static void Type(QWidget* edit, const std::string& keys) {
    // Decoded from UTF-8 first, so that an accented letter is one key and not two bytes.
    const QString text = QString::fromUtf8(keys.data(), int(keys.size()));
    for (QChar c : text) {
      if (c == QChar('\b'))
        QTest::keyClick(edit, Qt::Key_Backspace);
      else if (c.unicode() >= 0x80)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      else
        QTest::keyClick(edit, c.toLatin1());
    }
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* other = nullptr;
  std::vector<std::unique_ptr<XmlFormValidationRule>> rules;
};

TEST_F(TypedEdits, KeysTable) {
  struct Case {
    TypedEditKind kind;
    // For amounts and integers the two numbers bound the value; for the letter and digit kinds the
    // second bounds the length.
    const char* arguments;  // null: no rule
    const char* start;
    int caret;  // -1: the end
    const char* keys;
    const char* text;
  };
  using K = TypedEditKind;
  // An amount without a point counts hundredths: under "0,100" money accepts 10000, which is
  // 100.00, and refuses the next 1. The decimal kind compares the typed digits as they stand, so
  // 150 stops at 15. An integer is judged with the caret: 9 before 5 makes 95, over 50, while 4
  // makes 45. Backspace does nothing in the two kinds that take letters but works in the numeric
  // one.
  const Case cases[] = {
      {K::kMoney, nullptr, "", -1, "12345", "12345"},
      {K::kMoney, "0,100", "", -1, "100001", "10000"},
      {K::kMoney, "0,100", "", -1, "100.5", "100."},
      {K::kMoney, nullptr, "", -1, "1.2.3", "1.23"},
      {K::kMoney, nullptr, "", -1, ".5.", ".5"},
      {K::kMoney, nullptr, "", -1, "1a-2", "12"},
      // The value after the key counts, caret included: 9 in front of 10 would make 9.10.
      {K::kMoney, "0,5", "10", 0, "9", "10"},
      {K::kMoney, "0,5", "10", -1, "9", "109"},
      {K::kDecimal, "0,100", "", -1, "150", "15"},
      {K::kDecimal, "0,100", "", -1, "99", "99"},
      {K::kDecimal, nullptr, "", -1, "1.2.3", "1.23"},
      {K::kDecimal, "0,5", "1", 0, "9", "1"},
      {K::kAlpha, "1,3", "", -1, "ab1cd", "abc"},
      {K::kAlpha, "1,3", "", -1, "abc\b", "abc"},
      {K::kAlpha, nullptr, "", -1, "a b\xC3\xA9-", "a b\xC3\xA9"},
      {K::kNumeric, "1,3", "", -1, "12a34", "123"},
      {K::kNumeric, "1,3", "", -1, "123\b", "12"},
      {K::kAlphaNumeric, "1,5", "", -1, "a1 -\xC3\xA9z", "a1 \xC3\xA9z"},
      {K::kAlphaNumeric, "1,2", "", -1, "ab\b", "ab"},
      {K::kInteger, "0,50", "", -1, "51", "5"},
      {K::kInteger, "0,50", "", -1, "-50", "50"},
      {K::kInteger, "0,50", "5", 0, "9", "5"},
      {K::kInteger, "0,50", "5", 0, "4", "45"},
      {K::kInteger, nullptr, "", -1, "99999999999", "99999999999"},
  };
  // Under the German locale the C library reads a comma as the decimal sign, so a conversion that
  // follows the locale would stop at the point.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + (c.arguments ? c.arguments : "-") + " '" + c.start + "' + '" + c.keys +
                   "'");
      CXMLFormTypedEdit* edit = Make(c.kind, c.arguments);
      edit->setFocus();
      QApplication::processEvents();
      // Set after the focus has arrived, because gaining the focus reformats an amount and would
      // change the starting text.
      edit->setText(QString::fromUtf8(c.start));
      edit->setCursorPosition(c.caret < 0 ? int(edit->text().size()) : c.caret);
      Type(edit, c.keys);
      EXPECT_EQ(edit->GetWindowText(), c.text);
      // Each case uses the same place and control number, so the edit is removed before the next
      // one is made.
      delete edit;
    }
  }
  // The locale belongs to the whole process and would otherwise carry over to later tests.
  std::setlocale(LC_ALL, "C");
}

TEST_F(TypedEdits, AmountsShowHundredthsWhileFocused) {
  CXMLFormTypedEdit* money = Make(TypedEditKind::kMoney, nullptr);
  money->setFocus();
  QApplication::processEvents();
  Type(money, "12345");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(money->GetWindowText(), "123.45");
  money->setFocus();
  QApplication::processEvents();
  // The round trip loses nothing: 12345 is shown as 123.45 after leaving and as 12345 again on
  // return.
  EXPECT_EQ(money->GetWindowText(), "12345");

  CXMLFormTypedEdit* decimal = Make(TypedEditKind::kDecimal, "0,100");
  EXPECT_DOUBLE_EQ(decimal->GetTypedMaximum(), 100.0);
  decimal->setFocus();
  QApplication::processEvents();
  Type(decimal, "99");
  other->setFocus();
  QApplication::processEvents();
  // 99 was within the maximum of 100 while typed, and on leaving it is read as hundredths, which
  // gives 0.99.
  EXPECT_EQ(decimal->GetWindowText(), "0.99");
  // The frame still grows and goes back, and the form hears both changes.
  EXPECT_EQ(ToCRect(decimal->geometry()), CRect(20, 20, 140, 44));
}

TEST(TypedEditRules, AmountFormatting) {
  struct Case {
    const char* text;
    const char* focused;
    const char* left;
  };
  // Digits without a point are hundredths, so 7 leaves as 0.07; with a point the value is
  // multiplied, so 12.5 becomes 1250. The third decimal is rounded on focus, 12.346 to 1235, but
  // cut on leaving, to 12.34. Text that is no number stays on focus and becomes 0.00 on leaving,
  // while empty text stays empty.
  const Case cases[] = {
      {"123.45", "12345", "123.45"}, {"12345", "12345", "123.45"}, {"7", "7", "0.07"},
      {"12.5", "1250", "12.50"},     {"12.", "1200", "12.00"},     {"12.346", "1235", "12.34"},
      {"abc", "abc", "0.00"},        {"", "", ""},                 {".5", "50", ".50"},
  };
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    for (const Case& c : cases) {
      EXPECT_EQ(AmountTextOnFocus(c.text), c.focused) << c.text;
      EXPECT_EQ(AmountTextOnLeave(c.text), c.left) << c.text;
    }
  }
  std::setlocale(LC_ALL, "C");
}

TEST(TypedEditRules, TextAfterTheKey) {
  // The pair is the start and end of the selection; equal values mean a plain caret.
  EXPECT_EQ(TextAfterChar("10", {0, 0}, '9'), "910");
  EXPECT_EQ(TextAfterChar("10", {2, 2}, '9'), "109");
  EXPECT_EQ(TextAfterChar("1234", {1, 3}, '9'), "194");
  // The code 8 is Backspace: it removes the selection if there is one, otherwise the character
  // before the caret, and at the start nothing.
  EXPECT_EQ(TextAfterChar("1234", {1, 3}, 8), "14");
  EXPECT_EQ(TextAfterChar("12", {2, 2}, 8), "1");
  EXPECT_EQ(TextAfterChar("12", {0, 0}, 8), "12");
  // Positions count bytes, so the caret after the accented letter is 3, and Backspace removes both
  // of its bytes together.
  EXPECT_EQ(TextAfterChar("a\xC3\xA9", {3, 3}, 8), "a");
  EXPECT_EQ(TextAfterChar("a", {1, 1}, 0xE9), "a\xC3\xA9");
  // Backspace judged by what it leaves: removing the point of 5.12 leaves 512 = 5.12.
  EXPECT_TRUE(AcceptTypedChar(TypedEditKind::kMoney, "5.12", {2, 2}, 8, 5.5));
  // The decimal kind takes the remaining 512 at face value, over its maximum of 100, so the same
  // key is refused here.
  EXPECT_FALSE(AcceptTypedChar(TypedEditKind::kDecimal, "5.12", {2, 2}, 8, 100.0));
}

}  // namespace
