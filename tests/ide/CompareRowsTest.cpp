// The order of the Variables pane's rows, and the row data that keeps columns apart.
#include <gtest/gtest.h>

#include "ide/TreeListRows.h"

namespace {

struct OrderCase {
  const char* a;
  const char* b;
  int nSign;  // of CompareRows(a, b) ascending
};

class CompareRowsCases : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CompareRowsCases, Ascending) {
  const int n = CompareRows(GetParam().a, GetParam().b, true);
  EXPECT_EQ((n > 0) - (n < 0), GetParam().nSign) << GetParam().a << " vs " << GetParam().b;
  const int nDown = CompareRows(GetParam().a, GetParam().b, false);
  EXPECT_EQ((nDown > 0) - (nDown < 0), -GetParam().nSign);
}

INSTANTIATE_TEST_SUITE_P(Table, CompareRowsCases,
                         ::testing::Values(OrderCase{"x2", "x10", -1}, OrderCase{"x10", "x2", 1},
                                           OrderCase{"Alpha", "beta", -1}, OrderCase{"BETA", "beta", 0},
                                           OrderCase{"item007", "item7", -1},
                                           // Digit runs longer than any machine integer.
                                           OrderCase{"n123456789012345678901234567890", "n123456789012345678901234567891", -1},
                                           OrderCase{"n999999999999999999999999999999", "n1000000000000000000000000000000", -1},
                                           // Different texts before the digits: whole texts.
                                           OrderCase{"a10", "b2", -1}, OrderCase{"x", "x1", -1},
                                           OrderCase{"", "", 0}));

TEST(TreeListRows, ColumnsKeptApartWhateverTheirBytes) {
  CTLItem item("name");
  item.SetSubstring(2, "\xC2\xB6value");  // a text holding the old separator byte
  EXPECT_EQ(item.GetSubstring(0), "name");
  EXPECT_EQ(item.GetSubstring(1), "");
  EXPECT_EQ(item.GetSubstring(2), "\xC2\xB6value");
  EXPECT_EQ(item.GetSubstring(7), "");
}

}  // namespace
