// The routines of the families written as free routines, by registered name, and
// their member form for the registration (see BoundBuiltins.h).
#include "builtins/BoundBuiltins.h"

#include <vector>

#include "builtins/BoundTable.h"

namespace builtins {
namespace {

VMBoundBuiltin At(int index) {
  return builtins::SelectConstant<0, static_cast<int>(bound::kCount)>(index, [](auto i) {
    constexpr VMBoundRoutine routine = bound::kTable[i].m_pfnRoutine;
    constexpr VMBuiltinFunction member = bound::kTable[i].m_pfnMember;
    return VMBoundBuiltin{bound::kNames.Name(i), routine, member};
  });
}

}  // namespace

const VMBoundBuiltin* GetBoundBuiltins(size_t* count) {
  // Made at the first call (listings and tests ask for it), not stored, so that no table
  // of addresses is written by the loader.
  static const std::vector<VMBoundBuiltin> all = [] {
    std::vector<VMBoundBuiltin> entries;
    entries.reserve(bound::kCount);
    for (size_t i = 0; i < bound::kCount; ++i) entries.push_back(At(static_cast<int>(i)));
    return entries;
  }();
  if (count) *count = all.size();
  return all.data();
}

VMBoundRoutine FindBoundRoutine(const char* name) {
  int index = bound::kNames.Find(name);
  return index < 0 ? nullptr : At(index).m_pfnRoutine;
}

VMBuiltinFunction FindBoundMember(const char* name) {
  int index = bound::kNames.Find(name);
  return index < 0 ? nullptr : At(index).m_pfnMember;
}

}  // namespace builtins
