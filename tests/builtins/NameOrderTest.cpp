// Packed name tables and constants chosen by index (builtins/NameOrder.h), and the edges
// of the built-in table that is built on them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinTable.h"
#include "builtins/NameOrder.h"

namespace {

// The table helpers read m_pszName. m_iValue is the constant that SelectConstant must deliver for
// the row's index, and no two rows share one, so a wrong index shows as a wrong value.
struct Row {
  const char* m_pszName;
  int m_iValue;
};

// Names that share prefixes and differ only in case, out of order, so that a wrong
// length, offset or sort shows.
constexpr Row kRows[] = {
    {"MapAddKey", 10}, {"Map", 11}, {"Ma", 12}, {"map", 13}, {"Vector", 14},
    {"MapAddKeys", 15}, {"A", 16}, {"VectorClear", 17}, {"Z", 18},
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
// The number of characters is worked out first and passed as a template argument, because the size
// of the packed storage must be known at compile time. The constexpr result also lets Distinct be
// checked by static_assert.
constexpr auto kNames = builtins::IndexNames<builtins::NameChars(kRows)>(kRows);

TEST(NameIndex, KeepsEveryNameAndFindsItExactly) {
  static_assert(kNames.Distinct());
  for (size_t i = 0; i < kRowCount; ++i) {
    EXPECT_STREQ(kNames.Name(i), kRows[i].m_pszName);
    EXPECT_EQ(kNames.View(i), std::string_view(kRows[i].m_pszName));
    // Find answers the row's place in kRows, not its rank in the sort: "Ma" gives 2 though it
    // sorts second, right after "A".
    EXPECT_EQ(kNames.Find(kRows[i].m_pszName), static_cast<int>(i)) << kRows[i].m_pszName;
  }
  // m_order holds row indexes in ascending name order, here 6, 2, 1, 0, 5, 4, 7, 8, 3, since
  // capitals sort before "map". The strict comparison also rules out an index listed twice.
  for (size_t i = 1; i < kRowCount; ++i) EXPECT_LT(kNames.View(kNames.m_order[i - 1]), kNames.View(kNames.m_order[i]));
  // These are near misses: a prefix of a name, a last letter changed, another case, a trailing
  // space, and texts that sort before the first name or after the last.
  for (const char* absent : {"", "M", "MapAdd", "MapAddKeyz", "MAP", "VectorClear ", "ZZ", "0", "~"})
    EXPECT_EQ(kNames.Find(absent), -1) << '"' << absent << '"';
  EXPECT_EQ(kNames.Find(nullptr), -1);
}

TEST(NameIndex, ToldApartFromATableWithANameTwice) {
  // The equal names stand apart in the rows, so comparing neighbouring rows in their given order
  // would miss them.
  constexpr Row twice[] = {{"Map", 1}, {"Vector", 2}, {"Map", 3}};
  constexpr auto names = builtins::IndexNames<builtins::NameChars(twice)>(twice);
  static_assert(!names.Distinct());
  constexpr Row one[] = {{"Map", 1}};
  // A single name has no neighbour to compare with and must still count as distinct.
  static_assert(builtins::IndexNames<builtins::NameChars(one)>(one).Distinct());
}

template <int N>
void ExpectEverySelected() {
  for (int i = 0; i < N; ++i) {
    // The index i is known only at run time, yet the lambda needs k as a constant expression to
    // initialise v. SelectConstant has to bridge the two by calling it with the constant equal to
    // i.
    int got = builtins::SelectConstant<0, N>(i, [](auto k) {
      constexpr int v = kRows[k].m_iValue;
      return v;
    });
    EXPECT_EQ(got, kRows[i].m_iValue) << "index " << i << " of " << N;
  }
}

TEST(SelectConstant, GivesTheConstantOfEachIndexForEveryRangeSize) {
  ExpectEverySelected<1>();
  ExpectEverySelected<2>();
  ExpectEverySelected<3>();
  ExpectEverySelected<4>();
  ExpectEverySelected<static_cast<int>(kRowCount)>();
}

TEST(BuiltinTable, AnIndexOutOfRangeHasNoEntryAndNoRoutine) {
  // One index below the table, the first one past its end, and one far past it.
  for (int index : {-1, builtins::kBuiltinCount, builtins::kBuiltinCount + 1000}) {
    EXPECT_EQ(builtins::GetEntry(index).m_pszName, nullptr) << index;
    EXPECT_TRUE(builtins::GetEntry(index).m_pfnRoutine == nullptr) << index;
    EXPECT_TRUE(builtins::GetRegisteredRoutine(index) == nullptr) << index;
    EXPECT_FALSE(builtins::IsBound(index)) << index;
  }
  // A value that names no family gives an empty text, not a null pointer, which EXPECT_STREQ would
  // tell apart.
  EXPECT_STREQ(builtins::FamilyName(BuiltinFamily::kCount), "");
  EXPECT_STREQ(builtins::FamilyName(static_cast<BuiltinFamily>(-1)), "");
  EXPECT_EQ(builtins::FindBoundRoutine(nullptr), nullptr);
  EXPECT_TRUE(builtins::FindBoundMember("") == nullptr);
}

// Names from both ends and the middle of the bound list find their own routine (a
// selection one place off would find a neighbour's), and the list made at first use
// holds the same.
TEST(BoundBuiltins, EachNameFindsItsOwnRoutine) {
  // The script name need not match the routine's own name: FileTimeToString is bound to
  // DateToString.
  const struct {
    const char* name;
    VMBoundRoutine routine;
  } kCases[] = {
      {"GetAppEnvField", &builtins::language::GetAppEnvField},
      {"SetAppEnvField", &builtins::language::SetAppEnvField},
      {"StackPush", &builtins::collections::StackPush},
      {"StackPop", &builtins::collections::StackPop},
      {"FileTimeToString", &builtins::dates::DateToString},
      {"FindNextDir", &builtins::find::FindNextDir},
      {"FindNextFile", &builtins::find::FindNextFile},
  };
  size_t count = 0;
  const VMBoundBuiltin* bound = builtins::GetBoundBuiltins(&count);
  for (const auto& c : kCases) {
    EXPECT_EQ(builtins::FindBoundRoutine(c.name), c.routine) << c.name;
    // Counting the matches shows both a name missing from the list (0) and one entered twice (2).
    int found = 0;
    for (size_t i = 0; i < count; ++i)
      if (std::string_view(bound[i].m_pszName) == c.name) {
        ++found;
        EXPECT_EQ(bound[i].m_pfnRoutine, c.routine) << c.name;
        EXPECT_TRUE(bound[i].m_pfnMember == builtins::FindBoundMember(c.name)) << c.name;
      }
    EXPECT_EQ(found, 1) << c.name;
  }
  // The count pointer may be null, and a second call gives the same list, not a new one.
  EXPECT_EQ(builtins::GetBoundBuiltins(nullptr), bound);
}

}  // namespace
