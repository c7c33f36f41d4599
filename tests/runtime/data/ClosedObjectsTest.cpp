/*
 * Closes four kinds of data objects while they still exist and then calls them again. The calls
 * must neither crash nor touch files, but answer with a failure value such as -1, false, null or
 * an empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/TempDir.h"
#include "runtime/data/VMCalculator.h"
#include "runtime/data/VMDelimitedFile.h"
#include "runtime/data/VMExcelExporter.h"
#include "runtime/data/VMFileBuilder.h"

namespace {

// A freed object stays valid for the cells that still hold it, and every operation answers
// with its failure value.
TEST(ClosedObjectsTest, DataObjectsFailCleanlyAfterClose) {
  hxtest::TempDir dir;
  std::string path = dir.File("kept.txt");
  hxtest::WriteFile(path, "a\n1\n");

  VMCalculator calc;
  calc.AddVariable("x", "1");
  ASSERT_EQ(calc.SetEquation("x+1"), -1);
  calc.Close();
  double value = 9;
  EXPECT_EQ(calc.Solve(&value), -1);
  calc.AddVariable("y", "1");
  // This text would parse on an open calculator, so the 0 comes from the closed state.
  EXPECT_EQ(calc.SetEquation("1"), 0);
  EXPECT_TRUE(calc.GetValueMap().empty());
  EXPECT_EQ(value, 9);

  VMDelimitedFile table(2);
  ASSERT_TRUE(table.Load(path.c_str(), 2));
  table.Close();
  EXPECT_EQ(table.ColumnCount(), 0);
  EXPECT_FALSE(table.Load(path.c_str(), 2));
  EXPECT_EQ(table.GetLastError(), VMDelimitedFile::kClosedError);
  // The refusal has to come before the file is opened for writing, or its content would be lost.
  EXPECT_FALSE(table.WriteToFile(path.c_str(), ","));
  EXPECT_EQ(hxtest::ReadFile(path), "a\n1\n") << "a freed table never truncates a file";
  EXPECT_FALSE(table.CreateColumn("c", "v", 1));

  VMExcelExporter exporter;
  exporter.GetCell(0, 0)->SetNumber(1);
  exporter.Close();
  // Callers that chain on the returned cell must test for null after a close.
  EXPECT_EQ(exporter.GetCell(0, 0), nullptr);
  EXPECT_EQ(exporter.WriteToFile(dir.File("x.xls").c_str()), -1);

  VMFileBuilder builder;
  builder.AddTail("a");
  builder.Close();
  EXPECT_EQ(builder.GetCount(), 0);
  EXPECT_FALSE(builder.AddTail("b"));
  EXPECT_FALSE(builder.SetAtIndex(0, "c", true));
}

}  // namespace
