/*
 * Exercises VMFileBuilder as a sparse, ordered collection of texts under integer keys. AddTail
 * uses the current count as its key, so a deletion in the middle can make it meet a key that is
 * still taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/data/VMFileBuilder.h"

namespace {

TEST(FileBuilderTest, AddTailReportsWhetherItStored) {
  VMFileBuilder builder;
  EXPECT_TRUE(builder.AddTail("a"));
  EXPECT_TRUE(builder.AddTail("b"));
  EXPECT_TRUE(builder.AddTail("c"));
  EXPECT_TRUE(builder.DelAtIndex(1));
  EXPECT_EQ(builder.GetCount(), 2);
  // Keys 0 and 2 remain, so the count is 2 and the new text would land on "c".
  EXPECT_FALSE(builder.AddTail("d")) << "index 2 is taken: nothing is stored";
  std::string text;
  EXPECT_TRUE(builder.GetAtIndex(0, text));
  EXPECT_EQ(text, "a");
  EXPECT_TRUE(builder.GetAtIndex(2, text));
  EXPECT_EQ(text, "c");
  EXPECT_EQ(builder.GetCount(), 2);
  EXPECT_FALSE(builder.DelAtIndex(1));
}

TEST(FileBuilderTest, IndexedTexts) {
  VMFileBuilder builder;
  EXPECT_TRUE(builder.SetAtIndex(5, "five\r\n", true));
  EXPECT_EQ(builder.GetCount(), 1);
  EXPECT_TRUE(builder.SetAtIndex(-3, "minus", false));
  // The last argument allows replacing: false fails on a used key but succeeds on a free one.
  EXPECT_FALSE(builder.SetAtIndex(5, "other", false));
  std::string text = "stale";
  EXPECT_TRUE(builder.GetAtIndex(5, text));
  EXPECT_EQ(text, "five\r\n");
  EXPECT_TRUE(builder.SetAtIndex(5, "new", true));
  EXPECT_TRUE(builder.GetAtIndex(5, text));
  EXPECT_EQ(text, "new");
  // A miss also empties the caller's string.
  EXPECT_FALSE(builder.GetAtIndex(7, text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(builder.GetLines().begin()->first, -3);
  EXPECT_TRUE(builder.RemoveAll());
  EXPECT_EQ(builder.GetCount(), 0);
  EXPECT_EQ(builder.GetTypeCode(), 42);
}

}  // namespace
