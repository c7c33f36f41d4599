#pragma once
// Probabilistic prime tests (Miller-Rabin after trial division by the small primes) and the
// random digits they draw.
//
// The random digits come from a generator of their own, one per thread, seeded from the
// system's entropy source on first use; BigNumRandomSeed pins the calling thread's
// generator so a test can repeat a run.
#include <cstdint>

// A random word, uniform in [a, b] (the bounds may come in either order).
uint32_t BigNumRandomDigit(uint32_t a, uint32_t b);
void BigNumRandomSeed(uint64_t seed);

// 1 for a probable prime, 0 for a composite (0 and 1 included). The primes up to 19 are
// prime; a number divisible by one of them is composite; otherwise each of the trials is
// one Miller-Rabin round with a random base in [2, p - 2].
int DigitIsProbablePrime(uint32_t p, int trials);
// The same for an n-word number: the primes up to 107 are prime, their multiples composite,
// then the trials; bases are single words (below p). -1 when n is out of range.
int BigNumIsProbablePrime(const uint32_t* p, int n, int trials);
