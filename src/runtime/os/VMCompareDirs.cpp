/*
 * Both trees are summed depth-first, and the totals are kept so that GetTotal and GetTotalText can
 * report them after CompareTreeSizes; equal means equal byte totals, not equal names or contents.
 */
#include "runtime/os/VMCompareDirs.h"

#include <string>
#include <vector>

#include "platform/LongPaths.h"
#include "runtime/os/DirTreePaths.h"

VMCompareDirs::~VMCompareDirs() = default;

bool VMCompareDirs::CompareTreeSizes(const char* first, const char* second) {
  if (!IsDirectory(first) || !IsDirectory(second)) return false;
  m_iFirstSize = TreeSize(first);
  m_iSecondSize = TreeSize(second);
  return m_iFirstSize == m_iSecondSize;
}

uint64_t VMCompareDirs::GetTotal(int index) const {
  if (index == 0) return m_iFirstSize;
  if (index == 1) return m_iSecondSize;
  return 0;
}

int VMCompareDirs::GetTotalText(int index, VMString& out) const {
  if (index == 0 || index == 1) {
    FormatThousands(out, GetTotal(index));
    return -1;
  }
  out = "unknown";
  // For index 2 the result is 8: the seven letters of the text plus one.
  return out.GetLength() + 1;
}

uint64_t VMCompareDirs::TreeSize(const char* directory) {
  if (directory == nullptr) return 0;
  return TreeSizeOf(directory, true);
}

uint64_t VMCompareDirs::TreeSizeOf(const std::string& directory, bool followRoot) {
  std::vector<hx::TreeEntry> entries;
  // Only the root may be reached through a link, so followRoot is false on every recursive call. A
  // folder that cannot be listed adds 0.
  if (!hx::ListDirectory(directory, !followRoot, &entries)) return 0;
  uint64_t total = 0;
  for (const hx::TreeEntry& e : entries) {
    if (e.isDirectory)
      total += TreeSizeOf(JoinTreePath(directory, e.name), false);
    else
      total += e.size;
  }
  return total;
}
