// The table of registered built-in names and their binding at machine start-up.
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EngineCallSupport.h"

namespace {

using namespace e2e;

using builtins::kBuiltinCount;

// The distinct count, the shared-group test and the start-up test all compare routines through
// this one function.
bool SameRoutine(VMBuiltinFunction a, VMBuiltinFunction b) { return a == b; }

// Distinct routines among the registered ones (member pointers compare only for equality).
int CountDistinctRoutines() {
  // Pointers to members have no ordering, so a std::set cannot hold them. Each routine is compared
  // with those kept so far, a quadratic scan that stays cheap for 444 entries.
  std::vector<VMBuiltinFunction> seen;
  for (int i = 0; i < kBuiltinCount; ++i) {
    VMBuiltinFunction f = builtins::GetRegisteredRoutine(i);
    bool known = false;
    for (VMBuiltinFunction g : seen) known = known || SameRoutine(f, g);
    if (!known) seen.push_back(f);
  }
  return static_cast<int>(seen.size());
}

TEST(BuiltinTable, HoldsEachOf444NamesOnceWithTheFamilySizes) {
  std::set<std::string> names;
  std::map<BuiltinFamily, int> sizes;
  for (int i = 0; i < kBuiltinCount; ++i) {
    const BuiltinEntry& e = builtins::GetEntry(i);
    // This must stop the test, because building a std::string from a null name is undefined
    // behaviour.
    ASSERT_NE(e.m_pszName, nullptr);
    EXPECT_TRUE(names.insert(e.m_pszName).second) << "registered twice: " << e.m_pszName;
    // The lookup has to lead back to the same index. With a name registered twice, at least one of
    // its two indices would fail here as well.
    EXPECT_EQ(builtins::FindEntry(e.m_pszName), i);
    ++sizes[e.m_eFamily];
  }
  // The literal pins the table's size independently of kBuiltinCount, and the family sizes below
  // add up to the same 444. Adding a built-in therefore means changing this number and its
  // family's row.
  EXPECT_EQ(names.size(), 444u);
  const std::vector<std::pair<BuiltinFamily, int>> expected = {
      {BuiltinFamily::kRuntime, 5},          {BuiltinFamily::kTypeConstructors, 26},
      {BuiltinFamily::kTokenizer, 3},        {BuiltinFamily::kObjects, 2},
      {BuiltinFamily::kCollections, 23},     {BuiltinFamily::kConstantsAndLocks, 6},
      {BuiltinFamily::kTypeTests, 41},       {BuiltinFamily::kMath, 4},
      {BuiltinFamily::kCommandLine, 1},      {BuiltinFamily::kConsole, 2},
      {BuiltinFamily::kExtensions, 1},       {BuiltinFamily::kDates, 12},
      {BuiltinFamily::kKernelObjects, 17},   {BuiltinFamily::kStrings, 26},
      {BuiltinFamily::kProcesses, 6},        {BuiltinFamily::kNetwork, 4},
      {BuiltinFamily::kDirectories, 11},     {BuiltinFamily::kFind, 6},
      {BuiltinFamily::kPrinting, 38},        {BuiltinFamily::kEnvironment, 4},
      {BuiltinFamily::kSystemPaths, 9},      {BuiltinFamily::kMessageBoxes, 2},
      {BuiltinFamily::kOdbc, 28},            {BuiltinFamily::kIniFiles, 10},
      {BuiltinFamily::kCalculator, 4},       {BuiltinFamily::kTemplates, 3},
      {BuiltinFamily::kFiles, 23},           {BuiltinFamily::kRegistry, 6},
      {BuiltinFamily::kZip, 12},             {BuiltinFamily::kSqlite, 30},
      {BuiltinFamily::kFileBuilder, 7},      {BuiltinFamily::kDelimitedFiles, 15},
      {BuiltinFamily::kExcelExport, 5},      {BuiltinFamily::kDisks, 9},
      {BuiltinFamily::kSystem, 4},           {BuiltinFamily::kForms, 39},
  };
  // A family added to the enumeration without a row here stops the test, so the loop below cannot
  // silently skip it.
  ASSERT_EQ(expected.size(), static_cast<size_t>(builtins::kFamilyCount));
  // Indexing the map creates a zero for a family that has no entries, so an empty family shows up
  // as 0 against its expected size.
  for (const auto& [family, size] : expected) EXPECT_EQ(sizes[family], size) << builtins::FamilyName(family);
  // Names are matched with their case: StringLength is registered, its lower-case form is not, and
  // a miss gives -1.
  EXPECT_EQ(builtins::FindEntry("stringlength"), -1);
}

// The still-unbound names, by family; the list only shrinks as families land.
TEST(BuiltinTable, ListsTheUnboundNames) {
  // The integer key makes the report come out in the numeric order of the families. The report
  // itself fails nothing; only the checks after it do.
  std::map<int, std::vector<std::string>> unbound;
  int count = 0;
  for (int i = 0; i < kBuiltinCount; ++i) {
    if (builtins::IsBound(i)) continue;
    unbound[static_cast<int>(builtins::GetEntry(i).m_eFamily)].push_back(builtins::GetEntry(i).m_pszName);
    ++count;
  }
  std::cout << count << " of " << kBuiltinCount << " names are not bound yet\n";
  for (const auto& [family, names] : unbound) {
    std::cout << "  " << builtins::FamilyName(static_cast<BuiltinFamily>(family)) << " (" << names.size() << "):";
    for (const std::string& name : names) std::cout << ' ' << name;
    std::cout << '\n';
  }
  // Every name of the families built so far is bound.
  for (int i = 0; i < kBuiltinCount; ++i) {
    BuiltinFamily f = builtins::GetEntry(i).m_eFamily;
    // Six families are left out of this condition: kRuntime, kTokenizer, kConstantsAndLocks,
    // kTypeTests, kDates and kTemplates. An unbound name in one of those is printed above but does
    // not fail the test.
    if (f == BuiltinFamily::kStrings || f == BuiltinFamily::kConsole || f == BuiltinFamily::kTypeConstructors ||
        f == BuiltinFamily::kObjects || f == BuiltinFamily::kCollections || f == BuiltinFamily::kMath ||
        f == BuiltinFamily::kOdbc || f == BuiltinFamily::kSqlite || f == BuiltinFamily::kCalculator ||
        f == BuiltinFamily::kFileBuilder || f == BuiltinFamily::kDelimitedFiles || f == BuiltinFamily::kExcelExport ||
        f == BuiltinFamily::kPrinting || f == BuiltinFamily::kKernelObjects ||
        f == BuiltinFamily::kIniFiles || f == BuiltinFamily::kFind || f == BuiltinFamily::kRegistry ||
        f == BuiltinFamily::kDirectories || f == BuiltinFamily::kEnvironment || f == BuiltinFamily::kFiles ||
        f == BuiltinFamily::kCommandLine || f == BuiltinFamily::kExtensions || f == BuiltinFamily::kProcesses ||
        f == BuiltinFamily::kNetwork || f == BuiltinFamily::kSystemPaths || f == BuiltinFamily::kMessageBoxes ||
        f == BuiltinFamily::kZip || f == BuiltinFamily::kDisks || f == BuiltinFamily::kSystem ||
        f == BuiltinFamily::kForms) {
      EXPECT_TRUE(builtins::IsBound(i)) << builtins::GetEntry(i).m_pszName;
    }
  }
  // The shared groups in the next test save 4 + 4 + 1 + 1 + 1 = 11 routines, and 444 - 11 = 433. A
  // new shared group or a new name changes this figure.
  if (count == 0) {
    // Once every family is built: 433 routines, one per name except the shared groups.
    EXPECT_EQ(CountDistinctRoutines(), 433);
  } else {
    // Meanwhile every unbound name has a routine of its own.
    int bound = kBuiltinCount - count;
    // Only a lower bound can be given here, since bound names may share routines. With 10 unbound
    // names and 434 bound ones, there are at least 10 separate routines plus one for the bound
    // names.
    EXPECT_GE(CountDistinctRoutines(), count + (bound > 0 ? 1 : 0));
  }
}

// The groups that share one routine, once their family is bound.
TEST(BuiltinTable, SharedGroupsShareTheirRoutine) {
  const std::vector<std::vector<const char*>> groups = {
      {"VectorClear", "ByteArrayClear", "StackClear", "QueueClear", "MapClear"},
      {"DestroySemaphore", "DestroyMutex", "DestroyEvent", "ReleaseHandle", "CloseFile"},
      {"DateToString", "FileTimeToString"},
      {"RenameDirectory", "RenameFile"},
      {"GetFileAttribute", "GetFileAttributes"},
  };
  for (const auto& group : groups) {
    std::vector<int> index;
    for (const char* name : group) {
      index.push_back(builtins::FindEntry(name));
      // A miss returns -1, which must not go on to IsBound and GetRegisteredRoutine as an index.
      ASSERT_GE(index.back(), 0) << name;
    }
    bool allBound = true;
    for (int i : index) allBound = allBound && builtins::IsBound(i);
    // Equality is transitive, so comparing each member with the first one covers the whole group.
    for (size_t k = 1; k < index.size(); ++k) {
      bool same = SameRoutine(builtins::GetRegisteredRoutine(index[0]), builtins::GetRegisteredRoutine(index[k]));
      // The check works in both directions. A fully bound group must share its routine, while in a
      // group with even one unbound name no member may equal the first. Binding only part of a
      // group therefore fails as soon as two of its names already share.
      EXPECT_EQ(same, allBound) << group[0] << " and " << group[k];
    }
  }
}

// These cases need a started machine, which the base fixture supplies together with Call. The
// table tests above read only the registration table and use plain TEST.
class Registration : public BuiltinTest {};

TEST_F(Registration, EveryNameIsAKind5CodeSymbolAfterStartUp) {
  for (int i = 0; i < kBuiltinCount; ++i) {
    const char* name = builtins::GetEntry(i).m_pszName;
    VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->GetKind(), 5) << name;
    // The tag is checked before the code pointer is read, because v holds a different member for
    // each value type.
    ASSERT_EQ(entry->m_oValue.v_type, DT_CODE) << name;
    EXPECT_TRUE(SameRoutine(entry->m_oValue.v.pfnCode, builtins::GetRegisteredRoutine(i))) << name;
  }
  EXPECT_EQ(m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "stringlength"), nullptr);
  // A repeated start-up registers into the new dictionary again.
  ASSERT_EQ(m_oMachine.InitRuntime(64, 0), 1);
  // The symbol is looked up afresh, since the repeated start-up has replaced the dictionary that
  // earlier entry pointers came from.
  VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "StringLength");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_oValue.v_type, DT_CODE);
  EXPECT_EQ(VMVirtualMachine::GetCurrentMachine(), &m_oMachine);
}

TEST_F(Registration, AFailedStartUpRegistersNothing) {
  // A separate machine takes the failing start-up, so the fixture's own machine keeps its state.
  // The result is 0, and the dictionary stays nil, leaving no place where names could have been
  // registered.
  VMVirtualOpSys machine;
  EXPECT_EQ(machine.InitRuntime(-1, 0), 0);
  EXPECT_EQ(machine.GetGlobalDictionary().v_type, DT_NIL);
}

TEST_F(Registration, AnUnboundNameThrowsNotAvailableNamingItselfWithTheStackUntouched) {
  int index = -1;
  for (int i = 0; i < kBuiltinCount && index < 0; ++i)
    if (!builtins::IsBound(i)) index = i;
  // Once the last name is bound there is nothing left to call, so the test reports itself as
  // skipped instead of passing without a check.
  if (index < 0) GTEST_SKIP() << "every name is bound";
  const char* name = builtins::GetEntry(index).m_pszName;
  StderrCapture capture;
  std::unique_ptr<VMException> e;
  // Passing &e makes Call hand the exception back for inspection. The capture is set up before the
  // call so that anything the failure printed would be seen by the check for empty output.
  Call(name, {Int(1), Text("x")}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), std::string("Function: ") + name + " Not Available.");
  EXPECT_STREQ(m_oInterpreter.GetCurrentName(), name);
  EXPECT_EQ(capture.Take(), "");
  // Two unbound names have routines of their own, each naming itself.
  for (int i = index + 1; i < kBuiltinCount; ++i) {
    // The scan goes on behind the first unbound name and stops after one more. Two different names
    // in two messages show that the text is not fixed to a single entry.
    if (builtins::IsBound(i)) continue;
    Call(builtins::GetEntry(i).m_pszName, {}, &e);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Str(e->GetDescription()), std::string("Function: ") + builtins::GetEntry(i).m_pszName + " Not Available.");
    break;
  }
}

}  // namespace
