#pragma once
// Tables of registered names that the loader never has to touch, and look-ups in them
// without a run-time index.
//
// A table written in the source as entries of {name, ..., address} would be stored as
// pointers, each one written by the loader at every start of the program (the addresses
// move with the load address), so every page of such a table becomes a private copy in
// every process. Here the written table is read by the compiler only:
//  - IndexNames packs its names into one block of characters, with 16-bit offsets and
//    the order of the names (byte order), computed at compile time;
//  - SelectConstant turns "the address of entry i" into code: a binary search over the
//    index that ends in the constant itself, so no table of addresses exists.
// Nothing is built or allocated at start-up, which every short run would pay for. The
// written table must stay out of run-time code (read it only in constant expressions),
// or the compiler emits it with its addresses after all.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace builtins {

// The characters of every name in table, each with its terminating NUL.
template <class Entry, size_t N>
constexpr size_t NameChars(const Entry (&table)[N]) {
  size_t chars = 0;
  for (const Entry& e : table) chars += std::string_view(e.m_pszName).size() + 1;
  return chars;
}

// Count names in one block of Chars characters, found by index or by name.
template <size_t N, size_t Chars>
struct NameIndex {
  static_assert(N <= UINT16_MAX && Chars <= UINT16_MAX, "indexes and offsets fit 16 bits");
  std::array<char, Chars> m_chars{};
  // Name i starts at m_chars[m_offsets[i]] and ends with its NUL before m_offsets[i + 1].
  std::array<uint16_t, N + 1> m_offsets{};
  // The indexes, sorted by name.
  std::array<uint16_t, N> m_order{};

  constexpr const char* Name(size_t index) const { return m_chars.data() + m_offsets[index]; }
  constexpr std::string_view View(size_t index) const {
    return {Name(index), static_cast<size_t>(m_offsets[index + 1] - m_offsets[index] - 1)};
  }

  // True when no name appears twice.
  constexpr bool Distinct() const {
    for (size_t i = 1; i < N; ++i)
      if (View(m_order[i - 1]) == View(m_order[i])) return false;
    return true;
  }

  // The index of name (exact, case-sensitive), or -1.
  constexpr int Find(const char* name) const {
    if (!name) return -1;
    const std::string_view key(name);
    auto it = std::lower_bound(m_order.begin(), m_order.end(), key,
                               [this](uint16_t i, std::string_view k) { return View(i) < k; });
    if (it == m_order.end() || View(*it) != key) return -1;
    return *it;
  }
};

// The names of table packed; Chars is NameChars(table).
template <size_t Chars, class Entry, size_t N>
constexpr NameIndex<N, Chars> IndexNames(const Entry (&table)[N]) {
  NameIndex<N, Chars> index;
  size_t at = 0;
  for (size_t i = 0; i < N; ++i) {
    index.m_offsets[i] = static_cast<uint16_t>(at);
    for (char c : std::string_view(table[i].m_pszName)) index.m_chars[at++] = c;
    index.m_chars[at++] = '\0';
    index.m_order[i] = static_cast<uint16_t>(i);
  }
  index.m_offsets[N] = static_cast<uint16_t>(at);
  std::sort(index.m_order.begin(), index.m_order.end(),
            [&index](uint16_t a, uint16_t b) { return index.View(a) < index.View(b); });
  return index;
}

// f(std::integral_constant<int, index>) for a run-time index in [Lo, Hi). f gives a
// constant for each index (declare it constexpr inside f, so that the table it reads
// stays a compile-time one); the result is a branch per halving, never a table.
template <int Lo, int Hi, class F>
auto SelectConstant(int index, F f) {
  static_assert(Lo < Hi, "a non-empty range");
  if constexpr (Hi - Lo == 1) {
    return f(std::integral_constant<int, Lo>{});
  } else {
    constexpr int kMid = Lo + (Hi - Lo) / 2;
    return index < kMid ? SelectConstant<Lo, kMid>(index, f) : SelectConstant<kMid, Hi>(index, f);
  }
}

}  // namespace builtins
