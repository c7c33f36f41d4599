#pragma once
// Dynamically sized multi-precision numbers: an owned word array (least significant word
// first) with its count of used words and its capacity. Words from the used count up to
// the capacity are always zero, and words are wiped before their memory is given back.
#include <cstdint>

struct BigNumObject {
  uint32_t* puWords = nullptr;
  int iUsed = 0;
  int iCapacity = 0;
};

// k zero words, used 0, capacity k. 0, or -1 (x left empty) when k is negative or the
// words cannot be allocated.
int BigNumObjectAlloc(BigNumObject* x, int k);
// Makes the capacity k, keeping the used words and zeroing the rest. A null object is left
// as it is; a k below the used count is refused. 0, or -1.
int BigNumObjectGrow(BigNumObject* x, int k);
// Wipes and frees the words; used and capacity become 0.
void BigNumObjectFree(BigNumObject* x);
// out = a + b: the shorter operand is grown to the longer's length, out as needed, and a
// final carry becomes one more word. 0, or -1 when memory runs out.
int BigNumObjectAdd(BigNumObject* out, BigNumObject* a, BigNumObject* b);
// out = a - b with the same preparation; out's used count becomes its significant words.
// Returns the borrow (0 or 1), or -1 when memory runs out.
int BigNumObjectSub(BigNumObject* out, BigNumObject* a, BigNumObject* b);
// -1 when either has no used words; else 1 when the words agree up to the longer used
// length (missing words count as 0), 0 otherwise.
int BigNumObjectEqual(const BigNumObject* a, const BigNumObject* b);
// Prints the used words as BigNumPrint does.
void BigNumObjectPrint(const BigNumObject* x);
