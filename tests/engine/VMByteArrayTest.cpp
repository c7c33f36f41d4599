/*
 * Exercises a growable byte array that tracks allocated size, used length and growth step
 * separately. Adding and writing raise the length and may raise the size, removal lowers only the
 * length, and resizing can cut both. The tests check all three numbers because many calls change
 * one and leave the others. Hex conversion and closing come last, including what each does with
 * input it refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VMByteArray.h"

namespace {

// Reads exactly n positions whatever the array's length, so callers can also look at bytes behind
// the length. Positions past the size read as 0.
std::vector<int> Bytes(const VMByteArray& a, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(a.GetAt(i));
  return out;
}

TEST(VMByteArray, Construction) {
  VMByteArray empty;
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_EQ(empty.GetGrowBy(), 0);
  EXPECT_EQ(empty.GetData(), nullptr);
  EXPECT_EQ(empty.GetTypeCode(), 25);

  // The length excludes the terminator, and the growth step is set to the text's length too, here
  // 5.
  VMByteArray text("hello");
  EXPECT_EQ(text.GetSize(), 5);
  EXPECT_EQ(text.GetLength(), 5);
  EXPECT_EQ(text.GetGrowBy(), 5);
  EXPECT_EQ(text.GetAt(4), 'o');

  // The zero in the middle must survive, because the count and not a terminator decides how much
  // is taken.
  const unsigned char raw[] = {1, 0, 3};
  VMByteArray bytes(raw, 3);
  EXPECT_EQ(Bytes(bytes, 3), (std::vector<int>{1, 0, 3}));

  VMByteArray roomy;
  // SetSize reserves 8 bytes but leaves the length at 0, so Add fills from position 0. The copy
  // must carry over the spare room and the step as well as the three bytes.
  roomy.SetSize(8, 2);
  roomy.Add(7);
  roomy.Add(8);
  roomy.Add(9);
  VMByteArray copy(roomy);
  EXPECT_EQ(copy.GetSize(), 8);
  EXPECT_EQ(copy.GetLength(), 3);
  EXPECT_EQ(copy.GetGrowBy(), 2);
  EXPECT_EQ(Bytes(copy, 4), (std::vector<int>{7, 8, 9, 0}));
  copy = text;
  EXPECT_EQ(copy.GetSize(), 5);
  // Assigning an array to itself must keep its contents; releasing the old buffer before copying
  // would lose them.
  copy = copy;
  EXPECT_EQ(copy.GetAt(0), 'h');
}

TEST(VMByteArray, AddAndItsTwoResults) {
  VMByteArray a;
  // No room yet, only a step of 4: the first AddAt grows the size to 4 and the next two fit into
  // it.
  a.SetSize(0, 4);
  EXPECT_EQ(a.AddAt(11), 0);
  EXPECT_EQ(a.AddAt(12), 1);
  EXPECT_EQ(a.AddAt(13), 2);
  EXPECT_EQ(a.GetLength(), 3);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(Bytes(a, 3), (std::vector<int>{11, 12, 13}));
  VMByteArray b;
  b.SetSize(0, 4);
  // Add returns the new length where AddAt returns the index written, so the two differ by one for
  // the same call.
  EXPECT_EQ(b.Add(1), 1);
  EXPECT_EQ(b.Add(2), 2);
  EXPECT_EQ(b.Add(3), 3);
}

TEST(VMByteArray, Bounds) {
  VMByteArray growing;
  growing.SetSize(4, 4);
  // One step would only reach 4 + 4 = 8, so the array grows to index + 1 = 11 instead.
  growing.SetAt(10, 0x55);
  EXPECT_EQ(growing.GetSize(), 11);
  EXPECT_EQ(growing.GetLength(), 11);
  EXPECT_EQ(growing.GetAt(10), 0x55);
  EXPECT_EQ(growing.GetAt(5), 0);  // grown bytes are zero

  VMByteArray fixed;
  // A step of -1 forbids growth here: the write at 5 is dropped. The write at 3 fits and raises
  // the length to 4, counting the untouched positions before it.
  fixed.SetSize(4, -1);
  fixed.SetAt(5, 1);
  EXPECT_EQ(fixed.GetSize(), 4);
  EXPECT_EQ(fixed.GetLength(), 0);
  EXPECT_EQ(fixed.GetAt(4), 0);
  fixed.SetAt(3, 9);
  EXPECT_EQ(fixed.GetLength(), 4);

  // Negative indexes read 0 and write nothing.
  fixed.SetAt(-1, 7);
  growing.SetAt(-3, 7);
  EXPECT_EQ(fixed.GetAt(-1), 0);
  EXPECT_EQ(growing.GetSize(), 11);
  EXPECT_EQ(growing.GetLength(), 11);
  growing.SetAt(-2, "ab", 2);
  EXPECT_EQ(growing.GetLength(), 11);

  // SetAt with a count writes the one position.
  VMByteArray c;
  c.SetSize(2, 1);
  c.SetAt(1, 4, 3);
  EXPECT_EQ(Bytes(c, 3), (std::vector<int>{0, 4, 0}));
  EXPECT_EQ(c.GetLength(), 2);
}

TEST(VMByteArray, BlockWritesAndAppends) {
  VMByteArray a("abc");
  VMByteArray b("XY");
  EXPECT_EQ(a.Append(b), 5);
  EXPECT_EQ(a.GetSize(), 5);  // 3 + the other's size
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetData()), 5), "abcXY");
  EXPECT_EQ(a.Append("12", 2), 7);
  EXPECT_EQ(a.GetSize(), 7);
  // Growing from 7 to 14 bytes may replace the very buffer being read, so the source must stay
  // valid until it is copied.
  a.Append(a);  // the source is the array itself
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetData()), 14), "abcXY12abcXY12");

  VMByteArray c;
  // The step of -1 that stops a single-byte write does not stop a block write: 4 + 2 gives size 6.
  c.SetSize(2, -1);
  c.SetAt(4, "hi", 2);  // grows to index + n
  EXPECT_EQ(c.GetSize(), 6);
  EXPECT_EQ(c.GetLength(), 6);
  EXPECT_EQ(c.GetAt(5), 'i');
  c.SetAt(1, b);
  EXPECT_EQ(Bytes(c, 3), (std::vector<int>{0, 'X', 'Y'}));
  EXPECT_EQ(c.GetLength(), 6);
}

TEST(VMByteArray, RemoveAt) {
  const unsigned char raw[] = {1, 2, 3, 4, 5};
  VMByteArray a(raw, 5);
  // The arguments are position and count: 2 and 3 go, 4 and 5 move down, and the vacated tail is
  // zeroed while the size stays 5.
  a.RemoveAt(1, 2);
  EXPECT_EQ(a.GetLength(), 3);
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(Bytes(a, 5), (std::vector<int>{1, 4, 5, 0, 0}));
  // Ranges outside the length are refused.
  a.RemoveAt(2, 5);
  a.RemoveAt(-1, 1);
  a.RemoveAt(0, -1);
  EXPECT_EQ(Bytes(a, 3), (std::vector<int>{1, 4, 5}));
  // Position plus count equals the length exactly, which is still accepted and empties the array.
  a.RemoveAt(0, 3);
  EXPECT_EQ(a.GetLength(), 0);
}

TEST(VMByteArray, SizeChanges) {
  VMByteArray a("abcdef");
  // Shrinking below the length cuts the length as well; growing again to 10 leaves it at 3, and
  // FreeExtra then trims the size back to it.
  a.SetSize(3, 9);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.GetLength(), 3);
  EXPECT_EQ(a.GetGrowBy(), 9);
  a.SetSize(10, 1);
  EXPECT_EQ(a.GetLength(), 3);
  EXPECT_EQ(a.GetAt(2), 'c');
  a.FreeExtra();
  EXPECT_EQ(a.GetSize(), 3);
  a.RemoveAll();
  EXPECT_EQ(a.GetSize() + a.GetLength() + a.GetGrowBy(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(VMByteArray, HexText) {
  const struct {
    const char* text;
    int count;
    bool with0x;
    std::vector<int> bytes;  // empty: unchanged
  } cases[] = {
      {"0x0aFF", 6, true, {0x0A, 0xFF}},
      {"0aFF", 4, false, {0x0A, 0xFF}},
      {"abc", 3, false, {}},     // odd length
      {"0X12", 4, true, {}},     // upper-case X
      {"12", 2, true, {}},       // no prefix
      {"0a0b0c", 4, false, {0x0A, 0x0B}},
  };
  for (const auto& c : cases) {
    // Starts from known contents so that a refused text can be told from one that was converted to
    // nothing.
    VMByteArray a("zz");
    a.FromHexText(c.text, c.count, c.with0x);
    if (c.bytes.empty()) {
      EXPECT_EQ(a.GetSize(), 2) << c.text;
      EXPECT_EQ(a.GetAt(0), 'z') << c.text;
      continue;
    }
    EXPECT_EQ(a.GetSize(), static_cast<int>(c.bytes.size())) << c.text;
    EXPECT_EQ(a.GetLength(), static_cast<int>(c.bytes.size())) << c.text;
    // A successful conversion also sets the step to -1.
    EXPECT_EQ(a.GetGrowBy(), -1) << c.text;
    EXPECT_EQ(Bytes(a, a.GetSize()), c.bytes) << c.text;
  }

  const unsigned char raw[] = {0x0A, 0xFF};
  VMByteArray a(raw, 2);
  // Two characters of prefix, four digits and the terminator make 7.
  char out[7];
  a.ToHexText(out, sizeof out, true);
  EXPECT_STREQ(out, "0x0AFF");
  char plain[5];
  a.ToHexText(plain, sizeof plain, false);
  EXPECT_STREQ(plain, "0AFF");
  // The whole size is written, bytes past the length included.
  VMByteArray sized;
  sized.SetSize(3, 1);
  sized.Add(0xAB);
  char three[7];
  sized.ToHexText(three, sizeof three, false);
  EXPECT_STREQ(three, "AB0000");
  // A buffer too small gets as many whole bytes as fit, never more.
  char small[6] = {'#', '#', '#', '#', '#', '#'};
  // Five characters hold the prefix, one byte as two digits and the terminator; the second byte no
  // longer fits and is left out whole.
  a.ToHexText(small, 5, true);
  EXPECT_STREQ(small, "0x0A");
  EXPECT_EQ(small[5], '#');

  // Only the low four bits count, so 0x1C gives the digit for 12.
  EXPECT_EQ(VMByteArray::HexDigit(0x1C), 'C');
  EXPECT_EQ(VMByteArray::HexValue('f'), 15);
  EXPECT_EQ(VMByteArray::HexValue('B'), 11);
  EXPECT_EQ(VMByteArray::HexValue('7'), 7);
}

TEST(VMByteArray, ClosedArrayIsEmptyAndRefusesWrites) {
  auto* a = new VMByteArray("abc");
  // Close empties the array, but the object can still be called until Release gives up the test's
  // reference.
  a->Close();
  EXPECT_EQ(a->GetSize(), 0);
  a->SetAt(0, 1);
  a->Add(2);
  a->Append("xy", 2);
  a->FromHexText("0a", 2, false);
  EXPECT_EQ(a->GetSize(), 0);
  EXPECT_EQ(a->GetAt(0), 0);
  a->Release();
}

}  // namespace
