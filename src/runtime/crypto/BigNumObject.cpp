/*
 * Wraps the fixed-length word routines in numbers that own heap storage and track their length.
 * Arithmetic first enlarges the capacity of the operands and the result, then runs the word loop
 * over the longer used length, and finally sets the result's used count. This relies on the words
 * above the used count being zero, since the loop reads them as the missing part of the shorter
 * operand.
 */
#include "runtime/crypto/BigNumObject.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "runtime/crypto/BigNum.h"
#include "runtime/crypto/SecureWipe.h"

namespace {

// Ensures capacity >= k (never shrinks).
int Reserve(BigNumObject* x, int k) {
  if (x->iCapacity >= k) return 0;
  return BigNumObjectGrow(x, k);
}

}  // namespace

int BigNumObjectAlloc(BigNumObject* x, int k) {
  if (!x) return -1;
  // Old field values are overwritten without being freed, so an object that still owns words must
  // go through BigNumObjectFree first.
  x->puWords = nullptr;
  x->iUsed = 0;
  x->iCapacity = 0;
  if (k < 0) return -1;
  if (k == 0) return 0;
  auto* words = static_cast<uint32_t*>(calloc(static_cast<size_t>(k), sizeof(uint32_t)));
  if (!words) return -1;
  x->puWords = words;
  x->iCapacity = k;
  return 0;
}

int BigNumObjectGrow(BigNumObject* x, int k) {
  if (!x) return 0;
  // Shrinking is allowed down to the used count, so no value is cut off.
  if (k < x->iUsed || k < 0) return -1;
  if (k == x->iCapacity) return 0;
  uint32_t* words = nullptr;
  if (k > 0) {
    // A fresh block rather than realloc, so the old words can be wiped before release.
    words = static_cast<uint32_t*>(calloc(static_cast<size_t>(k), sizeof(uint32_t)));
    // The old block is still in place here, so a failed allocation leaves the number intact.
    if (!words) return -1;
    for (int i = 0; i < x->iUsed; ++i) words[i] = x->puWords[i];
  }
  if (x->puWords) {
    hx::SecureWipe(x->puWords, sizeof(uint32_t) * static_cast<size_t>(x->iCapacity));
    free(x->puWords);
  }
  x->puWords = words;
  x->iCapacity = k;
  return 0;
}

void BigNumObjectFree(BigNumObject* x) {
  if (!x) return;
  if (x->puWords) {
    hx::SecureWipe(x->puWords, sizeof(uint32_t) * static_cast<size_t>(x->iCapacity));
    free(x->puWords);
  }
  x->puWords = nullptr;
  x->iUsed = 0;
  x->iCapacity = 0;
}

namespace {

// Brings a and b to a common length n and out to at least n + extra words.
int Prepare(BigNumObject* out, BigNumObject* a, BigNumObject* b, int extra, int* n) {
  *n = std::max(a->iUsed, b->iUsed);
  // Only capacities change, not values. Growing can replace puWords, so callers fetch the pointers
  // afterwards, which also covers out being a or b.
  if (Reserve(a, *n) || Reserve(b, *n) || Reserve(out, *n + extra)) return -1;
  return 0;
}

// Zeroes out's words from `used` to its former used count, keeping the invariant.
void SetUsed(BigNumObject* out, int used) {
  for (int i = used; i < out->iUsed; ++i) out->puWords[i] = 0;
  out->iUsed = used;
}

}  // namespace

int BigNumObjectAdd(BigNumObject* out, BigNumObject* a, BigNumObject* b) {
  if (!out || !a || !b) return -1;
  int n = 0;
  if (Prepare(out, a, b, 1, &n)) return -1;
  uint32_t carry = BigNumAdd(out->puWords, a->puWords, b->puWords, n);
  int used = n;
  // Prepare reserved this word. 0xFFFFFFFF + 1 stores 0, then 1 here, and two words are used.
  if (carry) out->puWords[used++] = carry;
  if (out->iUsed > used) SetUsed(out, used);
  out->iUsed = used;
  return 0;
}

int BigNumObjectSub(BigNumObject* out, BigNumObject* a, BigNumObject* b) {
  if (!out || !a || !b) return -1;
  int n = 0;
  if (Prepare(out, a, b, 0, &n)) return -1;
  uint32_t borrow = BigNumSub(out->puWords, a->puWords, b->puWords, n);
  // SetUsed clears only up to the count it finds, so that count must first cover both the old
  // value and the n words just written.
  int oldUsed = std::max(out->iUsed, n);
  out->iUsed = oldUsed;
  SetUsed(out, BigNumDigits(out->puWords, n));
  return static_cast<int>(borrow);
}

int BigNumObjectEqual(const BigNumObject* a, const BigNumObject* b) {
  if (!a || !b || a->iUsed <= 0 || b->iUsed <= 0) return -1;
  int n = std::max(a->iUsed, b->iUsed);
  // Used counts may include zero top words, as sums are not trimmed, so {5, 0} has to equal {5}.
  for (int i = 0; i < n; ++i) {
    uint32_t wa = i < a->iUsed ? a->puWords[i] : 0;
    uint32_t wb = i < b->iUsed ? b->puWords[i] : 0;
    if (wa != wb) return 0;
  }
  return 1;
}

void BigNumObjectPrint(const BigNumObject* x) {
  if (x && x->puWords) BigNumPrint(x->puWords, x->iUsed);
}
