#pragma once
// Unsigned multi-precision integers on caller-owned arrays of 32-bit words, least
// significant word first, each passed with its word count n.
//
// Results go to the first argument, which may be the same array as an input. Routines
// that need temporaries keep them in fixed arrays of kBigNumMaxDigits words (products:
// twice that) and wipe them before they return; they refuse larger operands with -1 and
// leave their outputs untouched.
#include <cstdint>

constexpr int kBigNumMaxDigits = 51;

// ---- assignment and comparison -----------------------------------------------------------

void BigNumAssign(uint32_t* a, const uint32_t* b, int n);
// a = the single word d, the other n - 1 words zero.
void BigNumAssignDigit(uint32_t* a, uint32_t d, int n);
void BigNumZeroize(uint32_t* a, int n);
// The word count without the zero words at the top (0 for zero).
int BigNumDigits(const uint32_t* a, int n);
// 1 when every word is 0, else 0; -1 when n is 0.
int BigNumIsZero(const uint32_t* a, int n);
// -1, 0 or 1, comparing from the top word.
int BigNumCmp(const uint32_t* a, const uint32_t* b, int n);
// 1 when equal, else 0; -1 when n is 0.
int BigNumEqual(const uint32_t* a, const uint32_t* b, int n);
// Compares a with the single word d: 1 when a has a non-zero word above the lowest, else
// -1, 0 or 1 by the lowest word; 0 when n is 0.
int BigNumCmpDigit(const uint32_t* a, uint32_t d, int n);

// ---- addition, subtraction, shifts ------------------------------------------------------

// Each returns the carry or borrow (0 or 1).
uint32_t BigNumAdd(uint32_t* out, const uint32_t* a, const uint32_t* b, int n);
uint32_t BigNumSub(uint32_t* out, const uint32_t* a, const uint32_t* b, int n);
uint32_t BigNumAddDigit(uint32_t* out, const uint32_t* a, uint32_t d, int n);
uint32_t BigNumSubDigit(uint32_t* out, const uint32_t* a, uint32_t d, int n);
// Shift by k < 32 bits; the bits shifted out come back as the low bits of the overflow word
// (left) or as its high bits (right). k >= 32 does nothing and gives 0.
uint32_t BigNumLShift(uint32_t* out, const uint32_t* a, int k, int n);
uint32_t BigNumRShift(uint32_t* out, const uint32_t* a, int k, int n);

// ---- multiplication ----------------------------------------------------------------------

// out = a * d; returns the word that overflows (out is zero when d is).
uint32_t BigNumMultDigit(uint32_t* out, const uint32_t* a, uint32_t d, int n);
// out (2n words) = a * b, schoolbook, skipping zero words of b. 0, or -1 when n is out of range.
int BigNumMult(uint32_t* out, const uint32_t* a, const uint32_t* b, int n);

// ---- division ----------------------------------------------------------------------------

// q = a div d; returns a mod d. 0 (q untouched) when n or d is 0.
uint32_t BigNumDivDigit(uint32_t* q, const uint32_t* a, uint32_t d, int n);
uint32_t BigNumModDigit(const uint32_t* a, uint32_t d, int n);
// The same for a small divisor, 16 bits at a time (exact for any non-zero divisor).
uint32_t BigNumDivSmall(uint32_t* q, const uint32_t* a, uint32_t d, int n);
// The same computed bit by bit (every word of q is written); returns the remainder.
uint32_t BigNumDivSmallBits(uint32_t* q, const uint32_t* a, uint32_t d, int n);
uint32_t BigNumModSmall(const uint32_t* a, uint32_t d, int n);
// q (an words, may be null) = a div m, r (mn words, may be null) = a mod m, by Knuth's
// algorithm D. a < m gives q = 0, r = a. -1 when m is zero, when an exceeds twice the
// maximum or mn the maximum; 0 otherwise.
int BigNumDiv(uint32_t* q, uint32_t* r, const uint32_t* a, int an, const uint32_t* m, int mn);
// out (mn words) = a mod m. 0, or -1 as BigNumDiv.
int BigNumMod(uint32_t* out, const uint32_t* a, int an, const uint32_t* m, int mn);

// ---- modular arithmetic (n words each; 0, or -1 for a zero modulus or n out of range) ------

int BigNumModMult(uint32_t* out, const uint32_t* a, const uint32_t* b, const uint32_t* m, int n);
// out = base^e mod m, left to right over the bits of e; a zero exponent gives 1 mod m.
int BigNumModExp(uint32_t* out, const uint32_t* base, const uint32_t* e, const uint32_t* m, int n);
// out = a^-1 mod m by the extended Euclidean algorithm. When no inverse exists (gcd(a, m)
// is not 1) out is zero and the result is -1. A zero m gives out = 1, result 0.
int BigNumModInv(uint32_t* out, const uint32_t* a, const uint32_t* m, int n);
// out = gcd(a, b) by Euclid's algorithm (gcd(0, 0) = 0). 0, or -1 when n is out of range.
int BigNumGcd(uint32_t* out, const uint32_t* a, const uint32_t* b, int n);

// ---- single-word helpers -----------------------------------------------------------------

// out[0] low, out[1] high word of a * b.
void DigitMult(uint32_t out[2], uint32_t a, uint32_t b);
// The modular ones give 0, or -1 (out = 0) for a zero modulus.
int DigitModMult(uint32_t* out, uint32_t a, uint32_t b, uint32_t m);
// base^e mod m, right to left over the bits of e; e = 0 gives 1 mod m.
int DigitModExp(uint32_t* out, uint32_t base, uint32_t e, uint32_t m);
// The same, left to right from the top bit.
int DigitModExpLeft(uint32_t* out, uint32_t base, uint32_t e, uint32_t m);
// a^-1 mod m; m = 0 gives 1. -1 (out = 0) when no inverse exists.
int DigitModInv(uint32_t* out, uint32_t a, uint32_t m);
uint32_t DigitGcd(uint32_t a, uint32_t b);
// Divides the two-word value v (low word first) by d, which must have its top bit set (the
// caller normalises): *quotient and *remainder get the low quotient word and the
// remainder, the result is the high part of the quotient (0 or 1). -1, with both outputs
// 0, when the top bit of d is clear.
int DigitDivPair(uint32_t* quotient, uint32_t* remainder, const uint32_t v[2], uint32_t d);

// ---- output ------------------------------------------------------------------------------

// Every word with "%08x " from the top word down, on standard output.
void BigNumPrint(const uint32_t* a, int n);
// The same with a "\n" before every eighth word after the first and one at the end.
void BigNumPrintLines(const uint32_t* a, int n);
// The same two forms over the significant words only.
void BigNumPrintSignificant(const uint32_t* a, int n);
void BigNumPrintSignificantLines(const uint32_t* a, int n);
// The number as lower-case hex text: the top significant word without leading zeros,
// every further word with all eight digits; zero is "0". size counts the terminator.
// Returns the text length, or -1 (text empty when size > 0) when it does not fit.
int BigNumToHexText(const uint32_t* a, int n, char* text, int size);
