#pragma once
// The registered built-in names: the project's coverage list. Every name a script can
// call without defining it appears here once, with the family it belongs to and the
// routine bound to it; a family that is not built yet has no routine, and its names are
// registered with a routine of their own that throws "Function: %s Not Available.".
//
// 444 names; once every family is built they are bound to 433 routines (one routine
// serves several names: the five collection clears, the five handle closers, the two
// date formatters, the two renamers and the two attribute readers).
#include <cstdint>

#include "engine/VMValueCell.h"

enum class BuiltinFamily : int32_t {
  kRuntime,
  kTypeConstructors,
  kTokenizer,
  kObjects,
  kCollections,
  kConstantsAndLocks,
  kTypeTests,
  kMath,
  kCommandLine,
  kConsole,
  kExtensions,
  kDates,
  kKernelObjects,
  kStrings,
  kProcesses,
  kNetwork,
  kDirectories,
  kFind,
  kPrinting,
  kEnvironment,
  kSystemPaths,
  kMessageBoxes,
  kOdbc,
  kIniFiles,
  kCalculator,
  kTemplates,
  kFiles,
  kRegistry,
  kZip,
  kSqlite,
  kFileBuilder,
  kDelimitedFiles,
  kExcelExport,
  kDisks,
  kSystem,
  kForms,
  kCount
};

struct BuiltinEntry {
  const char* m_pszName;
  BuiltinFamily m_eFamily;
  // The member of VMVirtualOpSys; null for a family written as free routines
  // (BoundBuiltins.h, bound by name) and for a family not built yet.
  VMBuiltinFunction m_pfnRoutine;
};

namespace builtins {

constexpr int kBuiltinCount = 444;
constexpr int kFamilyCount = static_cast<int>(BuiltinFamily::kCount);

// Entry index of the table, in registration order (name and routine null
// for an index out of range).
// The table is compiled into constants, not stored as entries: each call makes one.
BuiltinEntry GetEntry(int index);
// The routine registered under entry index: its own routine, or its Not-Available one
// (null for an index out of range).
VMBuiltinFunction GetRegisteredRoutine(int index);
bool IsBound(int index);
// The index of name (exact, case-sensitive), or -1.
int FindEntry(const char* name);
// The family's name ("strings", "type constructors", ...).
const char* FamilyName(BuiltinFamily family);

}  // namespace builtins
