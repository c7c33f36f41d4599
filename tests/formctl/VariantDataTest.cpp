// Form values of report-list cells and the row record, also under a decimal-comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "formctl/XMLVariantData.h"

namespace {

// The whole set runs under a decimal-point and a decimal-comma locale, because form values must
// read and write '.' in both. 2.5 gives "2.500000" under de_DE too, never "2,500000".
TEST(VariantData, TextOfEachKind) {
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    std::string out;
    EXPECT_TRUE(CXMLVariantData(2.5).GetText(out));
    EXPECT_EQ(out, "2.500000");
    EXPECT_TRUE(CXMLVariantData(int32_t(-7)).GetText(out));
    EXPECT_EQ(out, "-7");
    EXPECT_TRUE(CXMLVariantData(true).GetText(out));
    EXPECT_EQ(out, "1");
    EXPECT_TRUE(CXMLVariantData(false).GetText(out));
    EXPECT_EQ(out, "0");
    // The third field is the day of the week, so the 2 does not show up in the text; the day is
    // the 5 after it.
    SYSTEMTIME st{2024, 3, 2, 5, 7, 8, 9, 0};
    EXPECT_TRUE(CXMLVariantData(st).GetText(out));
    EXPECT_EQ(out, "03/05/2024 07:08:09");
    EXPECT_TRUE(CXMLVariantData('x').GetText(out));
    EXPECT_EQ(out, "x");
    // A refused conversion must leave the caller's string alone, so it is filled first to make a
    // stray write visible.
    out = "kept";
    EXPECT_FALSE(CXMLVariantData().GetText(out));
    EXPECT_EQ(out, "kept");
    double d = 0;
    EXPECT_TRUE(CXMLVariantData("12.5").GetDouble(d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    // Reading stops at the second point and keeps what came before it, so the call still succeeds
    // with 1.2.
    EXPECT_TRUE(CXMLVariantData("1.2.3").GetDouble(d));
    EXPECT_DOUBLE_EQ(d, 1.2);
  }
  std::setlocale(LC_ALL, "C");
}

TEST(VariantData, Conversions) {
  int32_t i = 99;
  double d = 9;
  bool b = true;
  // Texts with a point or a sign are refused for integers, and a sign is refused for doubles as
  // well.
  EXPECT_FALSE(CXMLVariantData("12.5").GetInteger(i));
  EXPECT_FALSE(CXMLVariantData("-3").GetInteger(i));
  EXPECT_FALSE(CXMLVariantData("-3").GetDouble(d));
  EXPECT_TRUE(CXMLVariantData(2.5).GetInteger(i));
  EXPECT_EQ(i, 2);
  // Doubles are cut toward zero, not rounded down: -2.5 becomes -2, not -3.
  EXPECT_TRUE(CXMLVariantData(-2.5).GetInteger(i));
  EXPECT_EQ(i, -2);
  // A double beyond the 32-bit range still reports success and yields INT32_MIN, so the return
  // value does not tell a caller about overflow.
  EXPECT_TRUE(CXMLVariantData(1e20).GetInteger(i));
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_TRUE(CXMLVariantData(true).GetDouble(d));
  EXPECT_DOUBLE_EQ(d, 1.0);
  // A null pointer makes an empty text value. Unlike the default-constructed value above, it
  // converts successfully to every kind asked for here.
  CXMLVariantData null(static_cast<const char*>(nullptr));
  std::string text = "x";
  EXPECT_TRUE(null.GetText(text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(null.GetBoolean(b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(null.GetDouble(d));
  EXPECT_DOUBLE_EQ(d, 0.0);
  EXPECT_TRUE(null.GetInteger(i));
  EXPECT_EQ(i, 0);
  SYSTEMTIME st{};
  EXPECT_FALSE(CXMLVariantData(int32_t(3)).GetDateTime(st));
  EXPECT_FALSE(CXMLVariantData(st).GetDouble(d));
  // Still the 0.0 read from the null text, so the refused date conversion wrote nothing.
  EXPECT_DOUBLE_EQ(d, 0.0);
}

TEST(RowData, CellsAndColours) {
  CXMLFormRowDataInfo row;
  EXPECT_EQ(row.m_iRowValue, -1);
  row.m_mapCells[0] = "plain";
  row.m_mapTypedCells[0] = std::make_unique<CXMLVariantData>(3.25);
  row.m_mapCellColors[1] = {RGB(255, 0, 0), RGB(0, 0, 255)};
  EXPECT_EQ(row.GetCellText(0), "plain");
  // The flag alone picks the map: column 0 holds both a plain and a typed cell, and the same call
  // now answers from the typed one.
  row.m_bTypedCells = true;
  EXPECT_EQ(row.GetCellText(0), "3.250000");
  EXPECT_EQ(row.GetCellText(5), "");
  EXPECT_EQ(row.GetCellColors(1), CXMLFormRowDataInfo::ColorPair(RGB(255, 0, 0), RGB(0, 0, 255)));
  // Column 0 has no colours stored, so the fallback pair comes back.
  EXPECT_EQ(row.GetCellColors(0), CXMLFormRowDataInfo::ColorPair(0, 0xFFFFFF));
}

}  // namespace
