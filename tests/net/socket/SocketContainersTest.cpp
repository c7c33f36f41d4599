// The socket classes' byte queue, string and pair lists, and line-cutting helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "net/socket/VMSocketFifoQueue.h"
#include "net/socket/VMSocketStringList.h"
#include "net/socket/VMSocketTagList.h"
#include "net/socket/VMSocketText.h"

namespace {

// Sizes the string from GetUsed, so a single Read empties the queue. The string is then cut to the
// count Read returned, so a short read shows up as missing text and not as trailing zero bytes.
std::string ReadAll(VMSocketFifoQueue& q) {
  std::string out(static_cast<size_t>(q.GetUsed()), '\0');
  int n = q.Read(out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST(SocketFifoQueue, FillsToItsSizeAndWrapsInOrder) {
  VMSocketFifoQueue q(10);
  EXPECT_EQ(q.GetUsed(), 0);
  EXPECT_EQ(q.GetFree(), 10);
  EXPECT_EQ(q.Write("0123456789", 10), 10);
  EXPECT_EQ(q.GetFree(), 0);
  // A full queue takes nothing and returns 0; it neither overwrites old bytes nor grows by itself.
  EXPECT_EQ(q.Write("x", 1), 0);

  char four[4];
  EXPECT_EQ(q.Read(four, 4), 4);
  EXPECT_EQ(std::string(four, 4), "0123");
  EXPECT_EQ(q.Write("abcdef", 6), 4);  // only the freed room; these wrap round the end
  EXPECT_EQ(q.GetUsed(), 10);
  EXPECT_EQ(ReadAll(q), "456789abcd");
  EXPECT_EQ(q.GetUsed(), 0);
}

TEST(SocketFifoQueue, PeekCopiesWithoutTaking) {
  VMSocketFifoQueue q(8);
  q.Write("hello", 5);
  char out[8] = {};
  EXPECT_EQ(q.Peek(out, 3), 3);
  EXPECT_EQ(std::string(out, 3), "hel");
  // Asking for 100 bytes with an 8-byte buffer works here only because the count is cut to the 5
  // bytes held.
  EXPECT_EQ(q.Peek(out, 100), 5);
  EXPECT_EQ(q.GetUsed(), 5);
  EXPECT_EQ(ReadAll(q), "hello");
}

TEST(SocketFifoQueue, GrowKeepsTheOrderOfAWrappedQueue) {
  // The second argument is the step that Grow adds to the capacity: 6 + 5 = 11.
  VMSocketFifoQueue q(6, 5);
  q.Write("abcdef", 6);
  char skip[4];
  q.Read(skip, 4);
  q.Write("ghij", 4);  // wraps: the bytes now run "ef" at the end, "ghij" at the start
  ASSERT_EQ(q.GetFree(), 0);
  ASSERT_TRUE(q.Grow());
  EXPECT_EQ(q.GetFree(), 5);
  EXPECT_EQ(q.Write("klmno", 5), 5);
  // Reading back "ef", "ghij" and "klmno" in turn shows that Grow kept the logical order. Had it
  // just added room at the end of the storage, the new space would fall between "ef" and "ghij".
  EXPECT_EQ(ReadAll(q), "efghijklmno");

  // With a step of 0 the queue has a fixed size, and Grow reports false.
  VMSocketFifoQueue fixed(4, 0);
  EXPECT_FALSE(fixed.Grow());
}

TEST(SocketFifoQueue, IgnoresNullAndNegativeCounts) {
  VMSocketFifoQueue q(4);
  // Bad arguments give 0 here, the same answer as a full or empty queue, so a caller can't tell
  // them apart by the result.
  EXPECT_EQ(q.Write(nullptr, 3), 0);
  EXPECT_EQ(q.Write("ab", -1), 0);
  char out[4];
  EXPECT_EQ(q.Read(out, -2), 0);
  EXPECT_EQ(q.Read(nullptr, 2), 0);
  // A negative size is taken as a capacity of zero.
  VMSocketFifoQueue empty(-5);
  EXPECT_EQ(empty.GetFree(), 0);
}

// Random writes, reads, peeks and growths against std::deque as the reference.
TEST(SocketFifoQueue, MatchesADequeUnderRandomOperations) {
  // The seed fixes the whole run, so the seed and op number in a failure message are enough to
  // replay it with the same standard library.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    int size = std::uniform_int_distribution<int>(1, 64)(rng);
    // A step of 0 can come up too, which brings the failing Grow into the run.
    int step = std::uniform_int_distribution<int>(0, 16)(rng);
    VMSocketFifoQueue q(size, step);
    std::deque<char> model;
    int capacity = size;
    // Must stay larger than the highest count drawn below, which is 100.
    char buffer[256];
    for (int op = 0; op < 4000; ++op) {
      int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      int count = std::uniform_int_distribution<int>(0, 100)(rng);
      // Kinds 0 to 3 write, 4 to 6 read, 7 peeks and 8 grows. Kind 9 only repeats the count checks
      // at the end of the loop.
      if (kind < 4) {
        for (int i = 0; i < count; ++i) buffer[i] = static_cast<char>(rng());
        // A write is cut to the free room: with capacity 20, 15 bytes held and a count of 8, 5 are
        // expected. Only that accepted part goes into the model.
        int expected = std::min(count, capacity - static_cast<int>(model.size()));
        ASSERT_EQ(q.Write(buffer, count), expected) << "seed " << seed << " op " << op;
        model.insert(model.end(), buffer, buffer + expected);
      } else if (kind < 8) {
        bool peek = kind == 7;
        int expected = std::min(count, static_cast<int>(model.size()));
        int got = peek ? q.Peek(buffer, count) : q.Read(buffer, count);
        ASSERT_EQ(got, expected) << "seed " << seed << " op " << op;
        // The count was checked against the model first, so this comparison can't run past the
        // deque's end.
        ASSERT_TRUE(std::equal(buffer, buffer + got, model.begin())) << "seed " << seed << " op " << op;
        if (!peek) model.erase(model.begin(), model.begin() + got);
      } else if (kind == 8 && capacity < 2000) {
        // With a step of 0 Grow must fail, and adding 0 leaves the tracked capacity right as well.
        // The limit of 2000 stops further growth, not the writes and reads.
        ASSERT_EQ(q.Grow(), step != 0);
        capacity += step;
      }
      ASSERT_EQ(q.GetUsed(), static_cast<int>(model.size()));
      ASSERT_EQ(q.GetFree(), capacity - static_cast<int>(model.size()));
    }
  }
}

TEST(SocketStringList, AddsFindsAndRemoves) {
  VMSocketStringList list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetAt(0), nullptr);
  // Add returns 1 for success and 0 for a null string, not the new count.
  EXPECT_EQ(list.Add("220 ready"), 1);
  EXPECT_EQ(list.Add("Content-Type: text/plain"), 1);
  EXPECT_EQ(list.Add("Location: /next"), 1);
  EXPECT_EQ(list.Add(nullptr), 0);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list.GetAt(2), "Location: /next");
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);

  int offset = -1;
  EXPECT_STREQ(list.FindContaining("text/", &offset), "Content-Type: text/plain");
  // The offset is the match's place within the string found: "Content-Type: " is 14 characters
  // long.
  EXPECT_EQ(offset, 14);
  EXPECT_EQ(list.FindContaining("absent"), nullptr);
  EXPECT_EQ(list.FindContaining(nullptr), nullptr);
  // Contains wants the whole string in the same case, while FindContaining accepts a part of it.
  EXPECT_EQ(list.Contains("220 ready"), 1);
  EXPECT_EQ(list.Contains("220 READY"), 0);
  EXPECT_EQ(list.Contains("220"), 0);
  EXPECT_EQ(list.Contains(nullptr), 0);

  EXPECT_EQ(list.RemoveAt(0), 1);  // the second becomes the head
  EXPECT_STREQ(list.GetAt(0), "Content-Type: text/plain");
  EXPECT_EQ(list.RemoveAt(1), 1);  // the tail
  EXPECT_EQ(list.RemoveAt(1), 0);
  // Adding right after the tail was removed shows that the list still knows its end; a stale tail
  // would lose this string.
  EXPECT_EQ(list.Add("last"), 1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAt(1), "last");
  EXPECT_EQ(list.RemoveAll(), 1);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(SocketStringList, CopiesAreDeepAndSelfAssignmentKeepsTheList) {
  VMSocketStringList list;
  char text[] = "alpha";
  list.Add(text);
  list.Add("beta");
  text[0] = 'X';  // the list holds its own copy
  VMSocketStringList copy(list);
  // Removing from the source must not touch the copy, as it would if the two shared entries.
  list.RemoveAt(0);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_STREQ(copy.GetAt(0), "alpha");

  VMSocketStringList assigned;
  assigned.Add("old");
  assigned = copy;
  EXPECT_EQ(assigned.GetCount(), 2);
  EXPECT_STREQ(assigned.GetAt(1), "beta");
  VMSocketStringList& same = assigned;
  // An assignment that cleared its own list before copying would leave nothing to copy here.
  assigned = same;
  EXPECT_EQ(assigned.GetCount(), 2);
  EXPECT_STREQ(assigned.GetAt(0), "alpha");
}

TEST(SocketTagList, KeepsPairsInOrder) {
  VMSocketTagList tags;
  EXPECT_EQ(tags.Add(3, 17), 1);
  EXPECT_EQ(tags.Add(9, 2), 1);
  EXPECT_EQ(tags.GetCount(), 2);
  int line = -1, offset = -1;
  EXPECT_EQ(tags.GetAt(1, &line, &offset), 1);
  EXPECT_EQ(line, 9);
  EXPECT_EQ(offset, 2);
  // An index equal to the count is already out of range and returns 0.
  EXPECT_EQ(tags.GetAt(2, &line, &offset), 0);
  EXPECT_EQ(tags.RemoveAll(), 1);
  EXPECT_EQ(tags.GetCount(), 0);
  EXPECT_EQ(tags.GetAt(0, &line, &offset), 0);
}

// One GetToken call and its result. The index counts from 0, a quote of 0 turns quoting off, and
// size must not exceed the 32-byte field used in the loop.
struct TokenCase {
  const char* text;
  const char* delimiters;
  int index;
  int size;
  char quote;
  const char* expected;
};

TEST(SocketText, GetTokenCutsFields) {
  // Delimiters form a set of characters, and a run of them separates only once, so field 1 of
  // "a,,b" is "b". A quoted part stays one field and keeps its quotes. A field needs room for its
  // terminator: "abcdef" fits in 7 bytes, but in 6 it comes back empty, not cut.
  const TokenCase cases[] = {
      {"a,,b", ",", 1, 16, 0, "b"},
      {" 220 ok", " ", 0, 16, 0, "220"},
      {" 220 ok", " ", 1, 16, 0, "ok"},
      {" 220 ok", " ", 2, 16, 0, ""},
      {"-rw-r--r--  1 user  group  1234 Jan 01 file name", " ", 4, 16, 0, "1234"},
      {"a \"b c\" d", " ", 1, 16, '"', "\"b c\""},
      {"a \"b c\" d", " ", 2, 16, '"', "d"},
      {"a \"b c\" d", " ", 2, 16, 0, "c\""},
      {"Basic realm=\"x\"", "=\"", 1, 16, 0, "x"},
      {"abcdef", ",", 0, 6, 0, ""},  // does not fit: empty
      {"abcdef", ",", 0, 7, 0, "abcdef"},
      {"", ",", 0, 8, 0, ""},
      {nullptr, ",", 0, 8, 0, ""},
      {"a;b:c", ";:", 2, 8, 0, "c"},
  };
  for (const TokenCase& c : cases) {
    char field[32];
    // The filler makes an empty result meaningful: GetToken must have written the terminator
    // itself.
    std::memset(field, 'Z', sizeof field);
    // The result is 0 even for a missing field, a null text or a field that doesn't fit, so only
    // the buffer tells them from a hit.
    EXPECT_EQ(GetToken(c.text, c.delimiters, c.index, field, c.size, c.quote), 0);
    EXPECT_STREQ(field, c.expected) << (c.text ? c.text : "(null)") << " #" << c.index;
  }
}

TEST(SocketText, CountsAndNumbersFields) {
  EXPECT_EQ(CountTokens("   two   words   ", " "), 2);
  EXPECT_EQ(CountTokens("", " "), 0);
  EXPECT_EQ(CountTokens("   ", " "), 0);
  EXPECT_EQ(CountTokens("a,b;;c", ",;"), 3);
  EXPECT_EQ(CountTokens(nullptr, " "), 0);

  long value = -1;
  EXPECT_EQ(GetTokenNumber("227 Entering Passive Mode", " ", 0, &value), 227);
  EXPECT_EQ(value, 227);
  // This is 2 to the power 32, so the check relies on a long of 64 bits.
  EXPECT_EQ(GetTokenNumber("size 4294967296", " ", 1, &value), 4294967296L);
  // A missing field returns 0 and also overwrites the value left by the call before.
  EXPECT_EQ(GetTokenNumber("only", " ", 3, &value), 0);
  EXPECT_EQ(value, 0);
}

TEST(SocketText, StripsLineEndsAndSpaces) {
  // The cut falls at the first line break, not just at the end: "ab\nc" becomes "ab". Inputs must
  // fit the 16-byte array below, terminator included.
  struct {
    const char* in;
    const char* out;
  } strips[] = {{"line\r\n", "line"}, {"line\n", "line"}, {"ab\nc", "ab"}, {"x", "x"}, {"\n", ""}, {"", ""}};
  for (const auto& s : strips) {
    char text[16];
    std::strcpy(text, s.in);
    StripLineEnd(text);
    EXPECT_STREQ(text, s.out) << s.in;
  }
  StripLineEnd(nullptr);

  EXPECT_EQ(EndsWithLineBreak("a\r"), 1);
  // Only the last character counts, and either CR or LF alone is enough.
  EXPECT_EQ(EndsWithLineBreak("a\n"), 1);
  EXPECT_EQ(EndsWithLineBreak("a\nb"), 0);
  EXPECT_EQ(EndsWithLineBreak(""), 0);
  EXPECT_EQ(EndsWithLineBreak(nullptr), 0);

  // Trimming works in place, so it needs a writable array. Blanks inside the text stay.
  char padded[] = "   name with  spaces   ";
  TrimSpaces(padded);
  EXPECT_STREQ(padded, "name with  spaces");
  char blanks[] = "    ";
  TrimSpaces(blanks);
  EXPECT_STREQ(blanks, "");
  TrimSpaces(nullptr);
}

}  // namespace
