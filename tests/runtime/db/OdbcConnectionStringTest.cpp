// The connection text DBOpen builds from script values.
#include <gtest/gtest.h>

#include "runtime/db/odbc/OdbcConnectionString.h"

namespace {

// A value is put in braces when it holds ';', '=', '{' or '}', or has a blank or tab at either
// end; an inner blank alone does not need them. Inside the braces a '}' is doubled and a '{' is
// not, so "}};{" becomes '{', four '}', ";{" and the final '}'.
TEST(OdbcConnectionString, QuotesValuesThatCouldEndOrStartAnAttribute) {
  struct Case {
    const char* value;
    const char* quoted;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"with inner blank", "with inner blank"},
      {"a;b", "{a;b}"},
      {"a=b", "{a=b}"},
      {"{x", "{{x}"},
      {"x}", "{x}}}"},
      {"}};{", "{}}}};{}"},
      {" lead", "{ lead}"},
      {"trail ", "{trail }"},
      {"\ttab", "{\ttab}"},
  };
  for (const Case& c : cases) EXPECT_STREQ(OdbcConnectionString::QuoteValue(c.value).GetText(), c.quoted) << c.value;
}

TEST(OdbcConnectionString, BuildsTheFourAttributes) {
  VMString text;
  ASSERT_TRUE(OdbcConnectionString::Build("Sales", "ann", "pa;ss{}", "north", text));
  // The password holds a ';' and a '}', so it is braced and its '}' doubled: "pa;ss{}" is written
  // as "{pa;ss{}}}".
  EXPECT_STREQ(text.GetText(), "DSN=Sales;UID=ann;PWD={pa;ss{}}};DB=north;");
  // Null counts as empty, and the reused text shows that Build replaces what its output held
  // instead of appending.
  ASSERT_TRUE(OdbcConnectionString::Build(nullptr, nullptr, nullptr, nullptr, text));
  EXPECT_STREQ(text.GetText(), "DSN=;UID=;PWD=;DB=;");
}

TEST(OdbcConnectionString, RefusesValuesThatReadAsFurtherAttributes) {
  // Drivers without the braces form split at the ';' inside the braces, so a ';' with a
  // '=' after it would still add an attribute there.
  const char* refused[] = {"x;LoadExt=/tmp/evil.so", "x;DRIVER=/tmp/evil.so;y", ";=", "a};b=c"};
  for (const char* value : refused) {
    EXPECT_FALSE(OdbcConnectionString::IsAcceptedValue(value)) << value;
    // Starting from "old" shows that a refused Build clears its output, so no earlier connection
    // text can be used by mistake.
    VMString text("old");
    for (int position = 0; position < 4; ++position) {
      const char* values[4] = {"d", "u", "p", "b"};
      values[position] = value;
      EXPECT_FALSE(OdbcConnectionString::Build(values[0], values[1], values[2], values[3], text)) << value;
      EXPECT_TRUE(text.IsEmpty());
    }
  }
  // The order decides: "a=b;c" and "=;" have their '=' before the ';', so nothing after the ';'
  // reads as an attribute.
  for (const char* value : {"a=b;c", "a;b", "=;", "plain"}) EXPECT_TRUE(OdbcConnectionString::IsAcceptedValue(value));
}

// The key is recognised in either letter case, with blanks around it, and as "Password" too. A
// braced value ends at its single '}', so the ';' and the "}}" in "{se;cr}}et}" are hidden with
// the rest. Even an empty password gives four stars.
TEST(OdbcConnectionString, DisplayFormHidesEveryPassword) {
  struct Case {
    const char* connect;
    const char* display;
  } cases[] = {
      {"DSN=a;UID=u;PWD=secret;DB=d;", "DSN=a;UID=u;PWD=****;DB=d;"},
      {"ODBC;DSN=a;pwd={se;cr}}et};X=1", "ODBC;DSN=a;pwd=****;X=1"},
      {"DSN=a;Password=secret", "DSN=a;Password=****"},
      {"DSN=a; PWD =secret;", "DSN=a; PWD =****;"},
      {"DSN=a;PWD=", "DSN=a;PWD=****"},
      {"DSN=a", "DSN=a"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(OdbcConnectionString::ForDisplay(c.connect).GetText(), c.display);
}

}  // namespace
