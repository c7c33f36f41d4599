// Named values (AppEnvField) and the contexts that hold them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/AppEnvField.h"
#include "engine/CAppContext.h"
#include "engine/VMFacade.h"

namespace {

// Uses ValueToText in its two steps: a null buffer asks for the room, terminator included, and a
// real buffer is filled and answers the length without the terminator. For "hello" that is 6, then
// 5. Each use also checks the length against strlen.
std::string TextOf(const AppEnvField& f) {
  std::vector<char> buffer(f.ValueToText(nullptr));
  unsigned n = f.ValueToText(buffer.data());
  EXPECT_EQ(n, strlen(buffer.data()));
  return std::string(buffer.data(), n);
}

// A fixed moment whose month, day, minute and second have one digit, so that the zero padding of
// the text form shows.
SYSTEMTIME March7() {
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 7;
  st.wHour = 14;
  st.wMinute = 5;
  st.wSecond = 9;
  return st;
}

TEST(AppEnvField, TextFormsAndCapacities) {
  // The length is given as 3 because the last byte is zero; the expected text ends in 00, which
  // shows that the field does not stop at a zero byte.
  unsigned char raw[] = {0x0A, 0xFF, 0x00};
  VMByteArray bytes(raw, 3);
  // The argument's type picks the constructor and with it the kind: -42 makes an integer, 1u a
  // word.
  AppEnvField text("hello"), integer(-42), yes(true), no(false), real(3.5), word(1u), date(March7()), array(bytes);
  struct Case {
    const AppEnvField& f;
    int32_t kind;
    const char* text;
    unsigned capacity;
  } cases[] = {
      {text, AppEnvField::kText, "hello", 6},
      {integer, AppEnvField::kInteger, "-42", 16},
      {yes, AppEnvField::kBoolean, "true", 10},
      {no, AppEnvField::kBoolean, "false", 10},
      {real, AppEnvField::kReal, "        3.50", 20},
      {word, AppEnvField::kWord, "0x01000000", 20},  // the bytes in memory order
      {date, AppEnvField::kDateTime, "03/07/2024 14:05:09", 25},
      {array, AppEnvField::kBytes, "0x0AFF00", 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.f.GetKind(), c.kind);
    // The room asked for can exceed the need: "-42" takes 4 characters with its terminator, yet 16
    // are requested.
    EXPECT_EQ(c.f.ValueToText(nullptr), c.capacity) << c.text;
    EXPECT_EQ(TextOf(c.f), c.text);
  }
  char buffer[16];
  EXPECT_EQ(no.ValueToText(buffer), 5u);
  // A number whose text is longer than the kind's usual room asks for enough.
  AppEnvField huge(1e300);
  EXPECT_GE(huge.ValueToText(nullptr), TextOf(huge).size() + 1);
  // Shows that the case above is a real one: the text of 1e300 does outgrow the 20 characters that
  // 3.5 was given.
  EXPECT_GT(TextOf(huge).size(), 20u);
}

TEST(AppEnvField, GettersAnswerOnlyTheirKind) {
  AppEnvField text("abcdef");
  char buffer[8];
  // The size goes in as the buffer's room, terminator included, so 4 lets three characters of
  // "abcdef" through. With a null buffer the call answers the full need instead, 6 characters plus
  // 1.
  int size = 4;
  ASSERT_TRUE(text.GetString(buffer, &size));
  EXPECT_STREQ(buffer, "abc");
  size = 0;
  ASSERT_TRUE(text.GetString(nullptr, &size));
  EXPECT_EQ(size, 7);
  AppEnvField integer(5);
  // A marker value: a getter refused for the wrong kind must leave the caller's size as it was.
  size = 3;
  EXPECT_FALSE(integer.GetString(buffer, &size));
  EXPECT_EQ(size, 3);
  int32_t l = 0;
  EXPECT_TRUE(integer.GetLong(l));
  EXPECT_EQ(l, 5);
  bool b = false;
  EXPECT_FALSE(integer.GetBool(b));
  double d = 0;
  EXPECT_FALSE(text.GetDouble(d));
  SYSTEMTIME st{};
  AppEnvField date(March7());
  EXPECT_TRUE(date.GetSystemTime(st));
  EXPECT_EQ(st.wHour, 14);
  VMByteArray out;
  AppEnvField array(VMByteArray("xyz"));
  ASSERT_TRUE(array.GetByteArray(out));
  EXPECT_EQ(out.GetLength(), 3);
  uint32_t w = 0;
  EXPECT_TRUE(AppEnvField(7u).GetDword(w));
  EXPECT_EQ(w, 7u);
}

TEST(AppEnvField, CloneCopiesKindAndContents) {
  AppEnvField values[] = {AppEnvField("t"), AppEnvField(3), AppEnvField(true), AppEnvField(2.25), AppEnvField(9u),
                          AppEnvField(March7()), AppEnvField(VMByteArray("ab"))};
  for (const AppEnvField& v : values) {
    // The caller owns what Clone returns, hence the unique_ptr.
    std::unique_ptr<AppEnvField> copy(v.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKind(), v.GetKind());
    // Comparing the text forms lets one check serve values of every kind in the array.
    EXPECT_EQ(TextOf(*copy), TextOf(v));
  }
  // The text copy is its own.
  std::string source = "mutable";
  AppEnvField f(source.c_str());
  // Changes the source in place, so a field that had merely kept the pointer would now read
  // "Xutable".
  source[0] = 'X';
  EXPECT_STREQ(f.GetText(), "mutable");
}

TEST(AppContext, NamedValuesNeedAMapAndAreCaseSensitive) {
  VMFacade facade;
  AppEnvField* loose = new AppEnvField(1);
  EXPECT_FALSE(facade.SetValue("a", loose));  // no map: the caller keeps the value
  EXPECT_EQ(facade.GetValue("a"), nullptr);
  delete loose;

  AppEnvFieldMap map;
  facade.AttachValueMap(&map, false);
  AppEnvField* one = new AppEnvField("one");
  EXPECT_TRUE(facade.SetValue("Name", one));
  // Compares addresses: the map holds the very object passed in, not a copy.
  EXPECT_EQ(facade.GetValue("Name"), one);
  EXPECT_EQ(facade.GetValue("name"), nullptr);
  // Replacing under an existing name: the map holds the new value.
  AppEnvField* two = new AppEnvField("two");
  EXPECT_TRUE(facade.SetValue("Name", two));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map["Name"], two);
  // Replacing a value in an attached map does not delete the old one; if SetValue did, this line
  // would free it twice.
  delete one;  // the host owned it
  facade.ClearValues();
  EXPECT_TRUE(map.empty());
}

TEST(AppContext, CopyValuesClonesIntoValuesTheFacadeOwns) {
  AppEnvFieldMap host;
  host["x"] = new AppEnvField(5);
  host["y"] = new AppEnvField("why");
  {
    // The inner block ends the facade before the host's values are deleted below. Had CopyValues
    // taken over the originals instead of cloning them, they would be freed twice.
    VMFacade facade;
    facade.CopyValues(&host, false);
    AppEnvField* x = facade.GetValue("x");
    ASSERT_NE(x, nullptr);
    EXPECT_NE(x, host["x"]);
    int32_t v = 0;
    EXPECT_TRUE(x->GetLong(v));
    EXPECT_EQ(v, 5);
    // A value replaced in a map the facade owns goes with the facade.
    EXPECT_TRUE(facade.SetValue("x", new AppEnvField(6)));
    facade.CopyValues(&host, true);  // refills its own map
    EXPECT_NE(facade.GetValue("y"), nullptr);
  }
  for (auto& e : host) delete e.second;
}

TEST(AppContext, SharedLockGuardsOneMapForSeveralEngines) {
  AppEnvFieldMap shared;
  VMFacade host;
  host.AttachValueMap(&shared, true);
  VMFacade other;
  // The lock is shared before the map is attached, so the second facade reaches the map under the
  // common lock from the start.
  other.ShareLock(host);
  other.AttachValueMap(&shared, false);
  EXPECT_FALSE(other.OwnsLock());
  EXPECT_EQ(&other.GetLock(), &host.GetLock());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Odd threads work through host and even ones through other, so both facades write to the
      // one map at the same time. With a lock each, these insertions would race.
      CThreadSafeAppContext& c = t % 2 ? static_cast<CThreadSafeAppContext&>(host) : other;
      for (int i = 0; i < 200; ++i) {
        // Thread number and counter make each name unique, such as k2_17, so no value replaces
        // another and 4 threads of 200 names must leave 800 entries.
        std::string name = "k" + std::to_string(t) + "_" + std::to_string(i);
        c.SetValue(name.c_str(), new AppEnvField(i));
        EXPECT_NE(c.GetValue(name.c_str()), nullptr);
      }
    });
  }
  // All threads have to end first, since the size is then read straight from the map without the
  // lock.
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared.size(), 800u);
}

}  // namespace
