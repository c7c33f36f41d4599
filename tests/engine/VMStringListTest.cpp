/*
 * Checks a list that keeps a text, a value and a flag per entry and is walked through one cursor
 * of its own, which is why Texts needs a non-const list and moves the position of any walk already
 * under way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VMStringList.h"

namespace {
std::vector<std::string> Texts(VMStringList& l) {
  std::vector<std::string> out;
  for (const char* t = l.GetFirst(); t; t = l.GetNext()) out.emplace_back(t);
  return out;
}
}  // namespace

TEST(VMStringList, SortedInsertion) {
  VMStringList l;
  l.AddSorted("b", 1);
  l.AddSorted("a", 2);
  l.AddSorted("c", 3);
  EXPECT_EQ(Texts(l), (std::vector<std::string>{"a", "b", "c"}));
  l.AddSorted("b", 4);
  ASSERT_NE(l.GetNodeAt(2), nullptr);
  EXPECT_EQ(l.GetNodeAt(2)->value, 4);  // after the existing "b"
  VMStringList one;
  one.AddSorted("b", 1);
  one.AddSorted("b", 2);
  EXPECT_EQ(one.GetNodeAt(0)->value, 2);  // a one-node list puts an equal text first
}

TEST(VMStringList, WalkingAndRemoving) {
  VMStringList l;
  EXPECT_EQ(l.GetFirst(), nullptr);
  EXPECT_EQ(l.GetNext(), nullptr);
  l.AddTail("x", 1);
  l.AddTail("y", 2);
  l.AddTail("x", 3);
  EXPECT_STREQ(l.GetLast(), "x");
  // Stepping past the end returns null but leaves the cursor on the last entry, index 2.
  EXPECT_EQ(l.GetNext(), nullptr);
  EXPECT_EQ(l.GetCurrent(), l.GetNodeAt(2));
  int index = -1;
  // Find and RemoveAt return 0 for success and 1 for failure. Of the two equal texts at 0 and 2,
  // Find reports the first.
  EXPECT_EQ(l.Find("x", &index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(l.Find("z", &index), 1);
  EXPECT_EQ(l.GetAt(3), nullptr);
  EXPECT_EQ(l.GetFlag(1), 0);
  l.SetFlag(1, 1);
  EXPECT_EQ(l.GetFlag(1), 1);
  EXPECT_EQ(l.RemoveAt(5), 1);
  EXPECT_EQ(l.RemoveAt(1), 0);
  EXPECT_EQ(Texts(l), (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(l.RemoveAt(0), 0);
  EXPECT_EQ(l.RemoveAt(0), 0);
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.GetLast(), nullptr);
}
