// Built-in names are bound in the global dictionary when first looked up. Whatever a run
// does meanwhile, every look-up and every walk of the chain (after BindDeferredFunctions)
// must see what registering all of them at start-up would have given: the same entries,
// kinds and routines, in the same chain order, the same entry found for each name.
#include <functional>
#include <string>
#include <vector>

#include "EngineCallSupport.h"
#include "engine/VMCore.h"

namespace {

using builtins::kBuiltinCount;

struct EntryView {
  std::string name;
  int32_t kind;
  int32_t type;
  VMBuiltinFunction code;
  int32_t integer;
  bool operator==(const EntryView& o) const {
    return name == o.name && kind == o.kind && type == o.type && (type != DT_CODE || code == o.code) &&
           (type != DT_INTEGER || integer == o.integer);
  }
};

std::ostream& operator<<(std::ostream& out, const EntryView& e) {
  return out << e.name << " kind " << e.kind << " type " << e.type;
}

EntryView View(const VMVarBlock* var) {
  EntryView e{var->GetName() ? var->GetName() : "", var->GetKind(), var->m_oValue.v_type, nullptr, 0};
  if (e.type == DT_CODE) e.code = var->m_oValue.v.pfnCode;
  if (e.type == DT_INTEGER) e.integer = var->m_oValue.v.iValue;
  return e;
}

// The chain of the global dictionary, newest first.
std::vector<EntryView> Chain(VMVirtualMachine& machine) {
  std::vector<EntryView> chain;
  const VMValueCell& globals = machine.GetGlobalDictionary();
  for (const VMValueCell* link = &globals.v.pDictionary->m_oChain; link->v_type == DT_VAR && link->v.pVar;
       link = &link->v.pVar->m_oNext)
    chain.push_back(View(link->v.pVar));
  return chain;
}

// A machine of the engine alone that registers every built-in at its start-up, one
// after the other: the behaviour the deferred registration keeps.
class EagerMachine : public VMVirtualMachine {
 public:
  int InitRuntime(int stackCells, int codeBytes) override {
    if (!VMVirtualMachine::InitRuntime(stackCells, codeBytes)) return 0;
    for (int i = 0; i < kBuiltinCount; ++i)
      RegisterFunction(builtins::GetEntry(i).m_pszName, builtins::GetRegisteredRoutine(i));
    return 1;
  }
};

int OtherRoutine(VMVirtualOpSys&, int) { return 0; }
const VMBuiltinFunction kOther = &VMVirtualOpSys::CallBound<&OtherRoutine>;

// What a run does to the global dictionary, applied to both machines alike.
using Step = std::function<void(VMVirtualMachine&)>;
Step Lookup(const char* name) {
  return [name](VMVirtualMachine& m) { m.FindSymbol(m.GetGlobalDictionary(), name); };
}
Step AddGlobal(const char* name, int value) {
  return [name, value](VMVirtualMachine& m) {
    m.FindOrAddSymbol(m.GetGlobalDictionary(), name, 3)->m_oValue.MakeInteger(value);
  };
}
// An entry made without a look-up first, as a second entry of a name is made.
Step Shadow(const char* name) {
  return [name](VMVirtualMachine& m) { m.NewEntry(m.GetGlobalDictionary(), name, 4)->m_oValue.MakeInteger(7); };
}
Step Register(const char* name) {
  return [name](VMVirtualMachine& m) { m.RegisterFunction(name, kOther); };
}

class DeferredRegistration : public e2e::BuiltinTest {
 protected:
  void SetUp() override {
    e2e::BuiltinTest::SetUp();
    ASSERT_EQ(m_oEager.InitRuntime(512, 0), 1);
    VMVirtualMachine::SetCurrentMachine(&m_oMachine);
  }

  // Both machines' look-ups of every built-in name, and of the names the steps used,
  // answer alike; then the walk after binding the rest is the eager chain.
  void ExpectSameAsEager(const std::vector<const char*>& names) {
    for (const char* name : names) {
      VMVarBlock* lazy = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), name);
      VMVarBlock* eager = m_oEager.FindSymbol(m_oEager.GetGlobalDictionary(), name);
      ASSERT_EQ(lazy != nullptr, eager != nullptr) << name;
      if (lazy) EXPECT_EQ(View(lazy), View(eager)) << name;
    }
    m_oMachine.BindDeferredFunctions();
    EXPECT_EQ(m_oMachine.CountBoundDeferred(), kBuiltinCount);
    EXPECT_EQ(Chain(m_oMachine), Chain(m_oEager));
    for (int i = 0; i < kBuiltinCount; ++i) {
      const char* name = builtins::GetEntry(i).m_pszName;
      VMVarBlock* lazy = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), name);
      VMVarBlock* eager = m_oEager.FindSymbol(m_oEager.GetGlobalDictionary(), name);
      ASSERT_NE(lazy, nullptr) << name;
      EXPECT_EQ(View(lazy), View(eager)) << name;
    }
  }

  EagerMachine m_oEager;
};

TEST_F(DeferredRegistration, StartUpMakesNoEntryAndALookUpMakesOnlyItsOwn) {
  EXPECT_EQ(m_oMachine.CountBoundDeferred(), 0);
  // Only the standard streams are in the chain.
  EXPECT_EQ(Chain(m_oMachine).size(), 3u);
  VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "StringLength");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(m_oMachine.CountBoundDeferred(), 1);
  EXPECT_EQ(m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "StringLength"), entry);
  EXPECT_EQ(m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), "StringLength", 3), entry);
  // Misses make nothing: a name of another case, a name that is no built-in.
  EXPECT_EQ(m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "stringlength"), nullptr);
  EXPECT_EQ(m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "NoSuchBuiltin"), nullptr);
  EXPECT_EQ(m_oMachine.CountBoundDeferred(), 1);
  EXPECT_EQ(entry->GetRefCount(), 1u) << "only the chain refers to it";
}

TEST_F(DeferredRegistration, EveryOrderOfLookUpsAndNewEntriesEndsAsTheEagerChain) {
  const char* last = builtins::GetEntry(kBuiltinCount - 1).m_pszName;
  const char* first = builtins::GetEntry(0).m_pszName;
  const struct {
    const char* label;
    std::vector<Step> steps;
    std::vector<const char*> names;
  } cases[] = {
      {"nothing looked up", {}, {}},
      {"look-ups out of order",
       {Lookup("StringLength"), Lookup(last), Lookup("Vector"), Lookup(first), Lookup("TrimString"), Lookup("Vector")},
       {"StringLength", "Vector", "TrimString"}},
      {"globals between look-ups",
       {AddGlobal("alpha", 1), Lookup("Queue"), AddGlobal("beta", 2), Lookup("Map"), Lookup("Stack"), AddGlobal("gamma", 3)},
       {"alpha", "beta", "gamma", "Queue"}},
      {"a global before any look-up, then the first and the last name",
       {AddGlobal("alpha", 1), Lookup(first), Lookup(last)},
       {"alpha"}},
      {"a built-in's name given a new value", {AddGlobal("TrimString", 5), AddGlobal("delta", 4)}, {"TrimString", "delta"}},
      {"a built-in's name registered again", {Register("Vector"), Lookup("Map")}, {"Vector", "Map"}},
      {"a second entry of a built-in's name never looked up",
       {Shadow("StringLength"), AddGlobal("alpha", 1), Shadow("Queue"), Lookup("Queue")},
       {"StringLength", "Queue", "alpha"}},
      {"a second entry after the look-up", {Lookup("Map"), Shadow("Map")}, {"Map"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(m_oMachine.InitRuntime(512, 0), 1);
    ASSERT_EQ(m_oEager.InitRuntime(512, 0), 1);
    for (const Step& step : c.steps) {
      step(m_oMachine);
      step(m_oEager);
    }
    ExpectSameAsEager(c.names);
    // Binding again changes nothing.
    m_oMachine.BindDeferredFunctions();
    EXPECT_EQ(Chain(m_oMachine), Chain(m_oEager));
  }
}

TEST_F(DeferredRegistration, CompilingAScriptBindsOnlyTheNamesItUses) {
  VMCore core(0, nullptr);
  ASSERT_EQ(core.InitMachine(VMCore::kStackCells, VMCore::kCodeBytes), 1);
  VMVirtualOpSys& machine = core.GetMachine();
  EXPECT_EQ(machine.CountBoundDeferred(), 0);
  ASSERT_TRUE(core.CompileScriptText("Main(; s) {\n  s = ToUpper(\"ab\");\n  return StringLength(s);\n}\n"));
  EXPECT_EQ(machine.CountBoundDeferred(), 2);
  ASSERT_TRUE(core.RunFunctionByName("Main"));
  // A name the script never used is still found by name, as a run by name finds it.
  EXPECT_NE(machine.FindSymbol(machine.GetGlobalDictionary(), "Vector"), nullptr);
  EXPECT_EQ(machine.CountBoundDeferred(), 3);
}

TEST_F(DeferredRegistration, ALookUpWithoutMemoryThrowsAndLinksNothing) {
  VMHeap& heap = m_oMachine.GetHeap();
  heap.SetLimit(heap.GetReservedBytes());
  {
    // Every segment filled: the next small block needs a segment the limit refuses.
    e2e::StderrCapture capture;
    while (!e2e::CatchException([&] { heap.AllocateBlock(DT_VECTOR, 200); })) {
    }
    std::unique_ptr<VMException> e =
        e2e::CatchException([&] { m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "StringLength"); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e2e::Str(e->GetDescription()), "Insufficient memory");
  }
  EXPECT_EQ(m_oMachine.CountBoundDeferred(), 0);
  EXPECT_EQ(Chain(m_oMachine).size(), 3u);
  heap.SetLimit(0);
  EXPECT_NE(m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "StringLength"), nullptr);
  m_oMachine.BindDeferredFunctions();
  EXPECT_EQ(Chain(m_oMachine), Chain(m_oEager));
}

TEST_F(DeferredRegistration, TheCycleCollectorKeepsTheBoundEntriesAndTheirPlace) {
  // The dictionary, its chain and the entries refer to one another: only the machine's
  // roots keep them, and a collection between look-ups must not take any of it.
  m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "Vector");
  m_oEager.FindSymbol(m_oEager.GetGlobalDictionary(), "Vector");
  AddGlobal("alpha", 1)(m_oMachine);
  AddGlobal("alpha", 1)(m_oEager);
  m_oMachine.CollectCycles();
  m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "Queue");
  m_oMachine.CollectCycles();
  ExpectSameAsEager({"Vector", "Queue", "alpha"});
}

TEST_F(DeferredRegistration, ANewStartUpForgetsTheEntriesOfTheLastOne) {
  VMVarBlock* before = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "TrimString");
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(m_oMachine.InitRuntime(512, 0), 1);
  EXPECT_EQ(m_oMachine.CountBoundDeferred(), 0);
  VMVarBlock* after = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "TrimString");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->m_oOwner.v.pDictionary, m_oMachine.GetGlobalDictionary().v.pDictionary);
  m_oMachine.BindDeferredFunctions();
  EXPECT_EQ(Chain(m_oMachine), Chain(m_oEager));
}

}  // namespace
