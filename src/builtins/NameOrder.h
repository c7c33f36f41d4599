#pragma once
// Finding a registered name in a table of entries that each carry m_pszName, without a
// run-time index: the order of the table by name is computed by the compiler, and a
// look-up is a binary search over it. Nothing is built or allocated at start-up, which
// every short run would pay for.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace builtins {

// The indexes of table, sorted by name (byte order).
template <class Entry, size_t N>
constexpr std::array<uint16_t, N> SortByName(const Entry (&table)[N]) {
  static_assert(N <= UINT16_MAX, "indexes fit 16 bits");
  std::array<uint16_t, N> order{};
  for (size_t i = 0; i < N; ++i) order[i] = static_cast<uint16_t>(i);
  std::sort(order.begin(), order.end(), [&table](uint16_t a, uint16_t b) {
    return std::string_view(table[a].m_pszName) < std::string_view(table[b].m_pszName);
  });
  return order;
}

// True when no name appears twice.
template <class Entry, size_t N>
constexpr bool NamesAreDistinct(const Entry (&table)[N], const std::array<uint16_t, N>& order) {
  for (size_t i = 1; i < N; ++i)
    if (std::string_view(table[order[i - 1]].m_pszName) == std::string_view(table[order[i]].m_pszName)) return false;
  return true;
}

// The index of name in table (exact, case-sensitive), or -1.
template <class Entry, size_t N>
int FindByName(const Entry (&table)[N], const std::array<uint16_t, N>& order, const char* name) {
  if (!name) return -1;
  const std::string_view key(name);
  auto it = std::lower_bound(order.begin(), order.end(), key,
                             [&table](uint16_t i, std::string_view k) { return std::string_view(table[i].m_pszName) < k; });
  if (it == order.end() || std::string_view(table[*it].m_pszName) != key) return -1;
  return *it;
}

}  // namespace builtins
