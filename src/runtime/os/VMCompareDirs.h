#pragma once
// Totals the bytes of two directory trees and tells whether they are equal. Every entry
// counts, dot-files too; a link counts as itself and is never followed into.
#include <cstdint>
#include <string>

#include "engine/VMString.h"

class VMCompareDirs {
 public:
  VMCompareDirs() = default;
  virtual ~VMCompareDirs();

  // False unless both are folders; else whether their totals are equal.
  bool CompareTreeSizes(const char* first, const char* second);
  // The total of tree 0 or 1; 0 for any other index.
  uint64_t GetTotal(int index) const;
  // Tree 0 or 1: the total with thousands separators, result -1. Any other index:
  // "unknown", result its length + 1.
  int GetTotalText(int index, VMString& out) const;
  uint64_t TreeSize(const char* directory);

 private:
  uint64_t TreeSizeOf(const std::string& directory, bool followRoot);

  uint64_t m_iFirstSize = 0;
  uint64_t m_iSecondSize = 0;
};
