// The interpreter's inline element access for maps under INTEGER keys against the generic
// path it stands in for: the same entries in the same order, the same earliest equal
// entry and bucket position, the same cell flags, references and monitors, and every case
// the generic path must handle (locks, closed maps, monitors, counted values, other key
// types, a full index) left to it untouched. Scripts run once on a plain map (inline path)
// and once on a map of a derived class (generic path) and must agree.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "HashTableTestAccess.h"
#include "InterpreterTestSupport.h"
#include "ValueTestSupport.h"
#include "engine/VMDataMonitor.h"
#include "engine/VMElementFastPath.h"

namespace {

VMValueCell IntCell(int32_t v) {
  VMValueCell c;
  c.MakeInteger(v);
  return c;
}

// One entry as a comparable text: key and value type, payload words and flags.
std::string Describe(const VMValueCell& c) {
  std::string s = std::to_string(c.v_type) + "/" + std::to_string(c.m_bConstCast) + std::to_string(c.m_bConstant) +
                  std::to_string(c.m_bSynchronized) + std::to_string(c.m_bTypeLock) + "/";
  if (c.v_type == DT_STRING) return s + (c.GetStringText() ? c.GetStringText() : "");
  for (uint32_t w : c.v.adwWords) s += std::to_string(w) + ",";
  return s;
}

std::vector<std::string> Entries(const VMHashTable& t) {
  std::vector<std::string> out;
  for (const VMHashNode* n = VMHashTableTestAccess::Head(t.GetBucket(0)); n; n = n->m_poNext)
    out.push_back(Describe(n->m_oEntry.m_oKey) + " => " + Describe(n->m_oEntry.m_oValue));
  return out;
}

// The position of the bucket's current node (-1: none).
int CurrentIndex(const VMHashTable& t) {
  int i = 0;
  for (const VMHashNode* n = VMHashTableTestAccess::Head(t.GetBucket(0)); n; n = n->m_poNext, ++i)
    if (n == VMHashTableTestAccess::Current(t.GetBucket(0))) return i;
  return -1;
}

class ElementFastPathTest : public MachineTest {
 protected:
  // Values of every kind, with and without flags (texts are counted: the generic path's).
  std::vector<VMValueCell> Values() {
    std::vector<VMValueCell> values(9);
    values[0].MakeInteger(INT32_MIN);
    values[1].MakeDword(0xFFFFFFFFu);
    values[2].MakeByte(200);
    values[3].MakeDouble(-0.5);
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wDay = 27;
    values[4].MakeDateTime(st);
    values[5].MakeHandle(DT_KERNEL_HANDLE, 77);
    values[6].MakeInteger(5);
    values[6].m_bConstant = 1;
    values[6].m_bSynchronized = 1;
    values[6].m_bTypeLock = 1;
    values[7] = Text("text value");
    // values[8] stays NIL
    return values;
  }
};

TEST_F(ElementFastPathTest, InlineWritesAndReadsGiveTheGenericEntriesOrderAndPositions) {
  const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -256, -1, 0, 1, 255, 256, 65536, INT32_MAX - 1, INT32_MAX};
  std::vector<VMValueCell> keys;
  for (int32_t e : edges) keys.push_back(IntCell(e));
  for (int i = 0; i < 3000; ++i) keys.push_back(IntCell((i * 7919) % 1500 - 700));  // repeats
  VMValueCell flaggedKey = IntCell(42);
  flaggedKey.m_bConstCast = 1;
  keys.push_back(flaggedKey);
  VMValueCell dword;
  dword.MakeDword(1);  // equal to no INTEGER key
  std::vector<VMValueCell> values = Values();

  VMHashTable generic, inlined;
  int fastAdds = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    const VMValueCell& key = keys[i];
    const VMValueCell& value = values[i % values.size()];
    generic.AddExpiring(key, value);
    if (inlined.TryAddInteger(key, value))
      ++fastAdds;
    else
      inlined.AddExpiring(key, value);
    if (i % 97 == 0) {
      generic.AddExpiring(dword, value);
      inlined.AddExpiring(dword, value);
    }
    if (i % 13 == 5) {  // removals leave markers the inline probe must pass and reuse
      EXPECT_EQ(generic.Remove(keys[i / 2]), inlined.Remove(keys[i / 2]));
    }
  }
  EXPECT_GT(fastAdds, 2000);
  ASSERT_EQ(generic.GetCount(), inlined.GetCount());
  EXPECT_EQ(Entries(generic), Entries(inlined));

  for (int32_t k : {INT32_MIN, INT32_MAX, -1, 0, 1, 42, 799, 800, -701, 123456}) {
    const VMValueCell* a = generic.Find(IntCell(k));
    const VMValueCell* b = inlined.FindInteger(k);
    ASSERT_EQ(a == nullptr, b == nullptr) << k;
    if (a) {
      EXPECT_EQ(Describe(*a), Describe(*b)) << k;
    }
    EXPECT_EQ(CurrentIndex(generic), CurrentIndex(inlined)) << k;
  }
  // An empty map answers without moving anything.
  VMHashTable empty;
  EXPECT_EQ(empty.FindInteger(0), nullptr);
  EXPECT_EQ(VMHashTableTestAccess::Current(empty.GetBucket(0)), nullptr);
}

// Text keys held by nothing but their cell (as `m["k" + i] = v` leaves them) take the
// inline add; a text another cell holds too, a monitored key, a counted value or a
// locked map is left to the generic path unchanged. Reads find what the generic read
// finds, at the same bucket position.
TEST_F(ElementFastPathTest, TextKeysTakeTheInlinePathOnlyWhenTheirTextCanBeTakenOver) {
  std::vector<VMValueCell> values = Values();
  VMHashTable generic, inlined;
  int fastAdds = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string text = "k" + std::to_string((i * 7919) % 1200);  // repeats
    const VMValueCell& value = values[static_cast<size_t>(i) % values.size()];
    VMValueCell a = Text(text.c_str()), b = Text(text.c_str());
    generic.AddExpiring(a, value);
    if (inlined.TryAddText(b, value))
      ++fastAdds;
    else
      inlined.AddExpiring(b, value);
    if (i % 11 == 3) {
      VMValueCell gone = Text(("k" + std::to_string(i / 2)).c_str());
      EXPECT_EQ(generic.Remove(gone), inlined.Remove(gone));
    }
  }
  EXPECT_GT(fastAdds, 1500);
  ASSERT_EQ(generic.GetCount(), inlined.GetCount());
  EXPECT_EQ(Entries(generic), Entries(inlined));
  for (const char* k : {"k0", "k1", "k599", "k1199", "k1200", "", "K1"}) {
    VMValueCell stack[2];
    stack[1].ShareObject(DT_HASHTABLE, &inlined);
    stack[0] = Text(k);
    const VMValueCell* expected = generic.Find(Text(k));
    ASSERT_TRUE(vmelement::ReadText(stack)) << k;
    EXPECT_EQ(Describe(stack[1]), expected ? Describe(*expected) : Describe(VMValueCell())) << k;
    EXPECT_EQ(CurrentIndex(generic), CurrentIndex(inlined)) << k;
    stack[1].Clear();
  }

  VMValueCell shared = Text("shared"), alias = shared;
  VMValueCell monitored = Text("monitored");
  monitored.SetMonitor(new VMDataMonitor);
  VMValueCell plain = IntCell(1);
  struct Case {
    const char* what;
    const VMValueCell& key;
    const VMValueCell& value;
  };
  const Case cases[] = {{"a text another cell holds", shared, plain},
                        {"monitored key", monitored, plain},
                        {"counted value", Text("fresh"), values[7]},
                        {"INTEGER key", plain, plain}};
  for (const Case& c : cases) {
    std::vector<std::string> before = Entries(inlined);
    EXPECT_FALSE(inlined.TryAddText(c.key, c.value)) << c.what;
    EXPECT_EQ(Entries(inlined), before) << c.what;
  }
  EXPECT_EQ(shared.v.pString->GetRefCount(), 2);
  {
    VMHashTableIterator it(&inlined);
    EXPECT_FALSE(inlined.TryAddText(Text("locked"), plain));
  }
  VMHashTable fresh;
  EXPECT_FALSE(fresh.TryAddText(Text("first"), plain));  // no index yet
}

TEST_F(ElementFastPathTest, WhatTheGenericPathMustHandleIsLeftToItUnchanged) {
  VMValueCell key = IntCell(3), value = IntCell(4);
  VMHashTable fresh;
  EXPECT_FALSE(fresh.TryAddInteger(key, value));  // no index yet: the generic path makes it

  auto prepared = [&](VMHashTable& t) {
    t.Add(IntCell(1), IntCell(1));
    t.Add(IntCell(2), IntCell(2));
  };
  VMValueCell monitored = IntCell(3);
  monitored.SetMonitor(new VMDataMonitor);
  monitored.m_bSynchronized = 1;
  VMValueCell dword;
  dword.MakeDword(3);
  VMValueCell text = Text("t");
  struct Case {
    const char* what;
    const VMValueCell& key;
    const VMValueCell& value;
  };
  const Case cases[] = {{"monitored key", monitored, value}, {"monitored value", key, monitored},
                        {"counted value", key, text},         {"DWORD key", dword, value},
                        {"text key", text, value}};
  for (const Case& c : cases) {
    VMHashTable t;
    prepared(t);
    std::vector<std::string> before = Entries(t);
    EXPECT_FALSE(t.TryAddInteger(c.key, c.value)) << c.what;
    EXPECT_EQ(Entries(t), before) << c.what;
    t.AddExpiring(c.key, c.value);  // the generic path: the entry gets its own monitor reference
    EXPECT_EQ(t.GetCount(), 3) << c.what;
  }

  // Locked by an iterator: the generic path raises error 10, nothing is added.
  VMHashTable locked;
  prepared(locked);
  {
    VMHashTableIterator it(&locked);
    EXPECT_FALSE(locked.TryAddInteger(key, value));
    std::unique_ptr<VMException> e = CatchException([&] { locked.AddExpiring(key, value); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetErrorCode(), 10);
  }
  EXPECT_EQ(locked.GetCount(), 2);
  EXPECT_TRUE(locked.TryAddInteger(key, value));

  // A closed map keeps no entries.
  VMHashTable closed;
  prepared(closed);
  closed.Close();
  EXPECT_FALSE(closed.TryAddInteger(key, value));

  // The index full to its bound: the generic path grows it first.
  VMHashTable growing;
  prepared(growing);
  int fast = 0;
  for (int i = 10; i < 200; ++i) {
    if (growing.TryAddInteger(IntCell(i), value))
      ++fast;
    else
      growing.AddExpiring(IntCell(i), value);
  }
  EXPECT_GT(fast, 150);
  EXPECT_LT(fast, 190);
  EXPECT_EQ(growing.GetCount(), 192);
}

// The inline adds build each node's cells in one pass over memory that may hold a freed
// node: nothing of what stood there (monitors, the type lock, equal-key links) may be left
// in the new entry, and a text key's node shares its text.
TEST_F(ElementFastPathTest, InlineAddsOnReusedNodesCarryNothingOfTheOldOnes) {
  VMDataMonitor* monitor = new VMDataMonitor;
  monitor->AddRef();  // kept alive past the entries to compare against
  VMValueCell dirty = IntCell(9);
  dirty.SetMonitor(monitor);
  dirty.m_bTypeLock = 1;
  dirty.m_bSynchronized = 1;
  VMValueCell flagged = IntCell(5);
  flagged.m_bConstant = flagged.m_bConstCast = flagged.m_bTypeLock = 1;
  for (int round = 0; round < 2; ++round) {
    {
      VMHashTable old;  // monitored entries under repeated keys: freed nodes full of links
      for (int i = 0; i < 600; ++i) old.AddExpiring(IntCell(i % 40), dirty);
      for (int i = 0; i < 600; ++i) old.AddExpiring(Text(("x" + std::to_string(i % 40)).c_str()), dirty);
    }
    VMHashTable t;
    t.Add(IntCell(0), IntCell(0));
    t.Add(Text("seed"), IntCell(0));
    int fast = 0;
    for (int i = 1; i < 500; ++i) {
      VMValueCell text = Text(("k" + std::to_string(i % 60)).c_str());
      // Refused adds take the generic path, as the interpreter's fallback does.
      auto addInteger = [&] {
        if (t.TryAddInteger(IntCell(i % 250), flagged))
          ++fast;
        else
          t.AddExpiring(IntCell(i % 250), flagged);
      };
      if (round == 1) addInteger();
      bool textAdded = t.TryAddText(text, flagged);
      EXPECT_EQ(text.v.pString->GetRefCount(), textAdded ? 2 : 1);  // the node shares the text
      if (textAdded)
        ++fast;
      else
        t.AddExpiring(text, flagged);
      if (round == 0) addInteger();
    }
    EXPECT_GT(fast, 800) << round;
    std::map<std::string, const VMHashNode*> earliest;
    int n = 0;
    for (const VMHashNode* node = VMHashTableTestAccess::Head(t.GetBucket(0)); node; node = node->m_poNext, ++n) {
      for (const VMValueCell* c : {&node->m_oEntry.m_oKey, &node->m_oEntry.m_oValue}) {
        EXPECT_EQ(c->m_poMonitor, nullptr) << round << " " << n;
        EXPECT_EQ(c->m_bTypeLock, 0) << round << " " << n;
      }
      earliest.emplace(Describe(node->m_oEntry.m_oKey), node);
      if (n >= 2) {
        EXPECT_EQ(Describe(node->m_oEntry.m_oValue), "4/1100/5,0,0,0,") << round << " " << n;
      }
    }
    EXPECT_EQ(n, t.GetCount());
    // Each key's earliest entry is what a look-up gives; its equal-key chain holds every
    // later entry of the key and ends.
    for (const auto& [what, first] : earliest) {
      const VMValueCell& key = first->m_oEntry.m_oKey;
      if (key.v_type == DT_INTEGER)
        EXPECT_EQ(t.FindInteger(key.v.iValue), &first->m_oEntry.m_oValue) << what;
      else
        EXPECT_EQ(VMHashTableTestAccess::FindTextWithHash(t, key.GetStringText(), VMHashTableTestAccess::HashOf(key)),
                  first)
            << what;
      int equal = 0;
      for (const VMHashNode* e = first; e && equal < 100; e = e->m_poNextEqual) ++equal;
      int expected = 0;
      for (const VMHashNode* e = VMHashTableTestAccess::Head(t.GetBucket(0)); e; e = e->m_poNext)
        expected += Describe(e->m_oEntry.m_oKey) == what;
      EXPECT_EQ(equal, expected) << what;
    }
  }
  dirty.Clear();
  EXPECT_EQ(monitor->GetRefCount(), 1);
  monitor->Release();
}

TEST_F(ElementFastPathTest, ReadKeepsTheStackCellsFlagsAndMonitorAndGivesTheTableBack) {
  auto* t = new VMHashTable;
  t->Add(IntCell(INT32_MAX), Text("found"));
  VMValueCell holder;
  holder.AdoptObject(DT_HASHTABLE, t);
  VMValueCell stack[2];
  stack[1] = holder;
  stack[1].SetMonitor(new VMDataMonitor);
  stack[1].m_bSynchronized = 1;
  stack[1].m_bConstant = 1;
  VMDataMonitor* monitor = stack[1].m_poMonitor;
  stack[0].MakeInteger(INT32_MAX);
  ASSERT_EQ(t->GetRefCount(), 2);
  ASSERT_TRUE(vmelement::ReadInteger(stack));
  EXPECT_EQ(t->GetRefCount(), 1);
  ASSERT_EQ(stack[1].v_type, DT_STRING);
  EXPECT_STREQ(stack[1].GetStringText(), "found");
  EXPECT_EQ(stack[1].v.pString->GetRefCount(), 2);  // shared with the entry, as CopyValue does
  EXPECT_EQ(stack[1].m_poMonitor, monitor);
  EXPECT_EQ(stack[1].m_bSynchronized, 1);
  EXPECT_EQ(stack[1].m_bConstant, 1);

  // A missing key gives NIL; other collections and key types are the generic path's.
  stack[1] = holder;
  stack[0].MakeInteger(INT32_MIN);
  ASSERT_TRUE(vmelement::ReadInteger(stack));
  EXPECT_EQ(stack[1].v_type, DT_NIL);
  stack[1] = holder;
  stack[0].MakeDword(INT32_MAX);
  EXPECT_FALSE(vmelement::ReadInteger(stack));
  stack[1] = IntCell(1);
  stack[0].MakeInteger(0);
  EXPECT_FALSE(vmelement::ReadInteger(stack));
  VMValueCell write[3];
  write[2] = IntCell(1);
  write[1].MakeInteger(0);
  write[0].MakeInteger(0);
  EXPECT_FALSE(vmelement::WriteInteger(write));  // no map: the generic path's error
  // The last holder going: the read still gives the value it found.
  auto* last = new VMHashTable;
  last->Add(IntCell(1), IntCell(2));
  last->Add(IntCell(2), Text("kept"));
  stack[1].Clear();
  stack[1].AdoptObject(DT_HASHTABLE, last);
  stack[0].MakeInteger(2);
  holder.Clear();
  ASSERT_TRUE(vmelement::ReadInteger(stack));
  EXPECT_STREQ(stack[1].GetStringText(), "kept");
  EXPECT_EQ(stack[1].v.pString->GetRefCount(), 1);
}

// The read of a map its holder keeps (a temporary): the top cell gets the holder's flags
// with the entry's type and payload, the entry's reference, no monitor; the map's own count
// is not touched. A monitored holder, or anything but an open plain map, is refused with
// nothing changed.
TEST_F(ElementFastPathTest, ReadIntoTheTopCellTakesTheHoldersFlagsAndLeavesTheMapAlone) {
  auto* t = new VMHashTable;
  t->Add(IntCell(-7), Text("found"));
  t->Add(IntCell(3), IntCell(30));
  VMValueCell holder;
  holder.AdoptObject(DT_HASHTABLE, t);
  holder.m_bConstant = 1;
  holder.m_bTypeLock = 1;
  VMValueCell top;
  ASSERT_TRUE(vmelement::ReadIntegerInto(holder, -7, &top));
  EXPECT_EQ(t->GetRefCount(), 1);
  ASSERT_EQ(top.v_type, DT_STRING);
  EXPECT_STREQ(top.GetStringText(), "found");
  EXPECT_EQ(top.v.pString->GetRefCount(), 2);  // shared with the entry
  EXPECT_EQ(Describe(top), std::to_string(DT_STRING) + "/0101/found");
  EXPECT_EQ(top.m_poMonitor, nullptr);
  EXPECT_EQ(CurrentIndex(*t), 0);
  top.Clear();
  ASSERT_TRUE(vmelement::ReadIntegerInto(holder, 4, &top));  // missing: NIL, the walk's end
  EXPECT_EQ(Describe(top), Describe([] {
              VMValueCell nil;
              nil.m_bConstant = nil.m_bTypeLock = 1;
              return nil;
            }()));
  EXPECT_EQ(CurrentIndex(*t), 1);

  VMValueCell untouched = IntCell(99);
  VMValueCell monitored = holder;
  monitored.SetMonitor(new VMDataMonitor);
  EXPECT_FALSE(vmelement::ReadIntegerInto(monitored, 3, &untouched));
  VMValueCell closed;
  closed.AdoptObject(DT_HASHTABLE, new VMHashTable);
  closed.v.pNative->Close();
  EXPECT_FALSE(vmelement::ReadIntegerInto(closed, 3, &untouched));
  EXPECT_FALSE(vmelement::ReadIntegerInto(IntCell(1), 3, &untouched));
  EXPECT_EQ(Describe(untouched), Describe(IntCell(99)));
}

// A map of a derived class: the interpreter takes the generic element access for it.
class DerivedMap : public VMHashTable {};

class ElementScriptOpSys : public TestOpSys {
 public:
  int GenericMap(int n) {
    CheckArgumentCount(n, 0);
    auto* t = new DerivedMap;
    StackCell(n)->AdoptObject(DT_HASHTABLE, t);
    GetObjectList().Append(DT_HASHTABLE, t);
    return 0;
  }
};

class ElementScriptTest : public EngineTest {
 protected:
  std::string RunMain(const std::string& text) {
    Init();
    m_oMachine.RegisterFunction("GenericMap", static_cast<VMBuiltinFunction>(&ElementScriptOpSys::GenericMap));
    std::string error = Compile(text);
    if (error.empty()) error = Run("Main");
    return (error.empty() ? ResultText() : "error: " + error) + "|" + Output();
  }
};

TEST_F(ElementScriptTest, ScriptsGiveTheSameOnTheInlineAndTheGenericPath) {
  struct Case {
    const char* script;  // MAP stands for the map's constructor
    const char* result;
  };
  const Case cases[] = {
      {"Main(; m, i, s) { m = MAP(); for (i = 0; i < 5000; i = i + 1) m[i] = i & 255;\n"
       "  s = 0; for (i = 0; i < 5000; i = i + 1) s = s + m[i]; return s; }",
       "629340"},
      // Keys at the 32-bit edges, repeated keys (the earliest entry is found), a missing key.
      {"Main(; m) { m = MAP(); m[1] = 0; m[2147483647] = 1; m[-2147483647 - 1] = 2; m[-1] = 3; m[0] = 4;\n"
       "  m[2147483647] = 9; m[-1] = 9;\n"
       "  return \"\" + m[2147483647] + m[-2147483647 - 1] + m[-1] + m[0] + \":\" + m[5] + \":\" + m[1]; }",
       "1234::0"},
      // Values of several kinds, texts and maps among them.
      {"Main(; m, n) { m = MAP(); n = MAP(); n[7] = \"in\"; m[0] = 1; m[1] = \"text\"; m[2] = 2.5; m[3] = n;\n"
       "  m[4] = \"a\" + 1; return m[1] + m[4] + m[3][7] + m[0] + m[2]; }",
       "texta1in12.5"},
      // An INTEGER key does not find a text key of the same digits, and the other way.
      {"Main(; m) { m = MAP(); m[\"1\"] = \"t\"; m[1] = \"i\"; return m[1] + m[\"1\"]; }", "it"},
  };
  for (const Case& c : cases) {
    std::string script = c.script;
    std::string generic = script;
    for (size_t at; (at = script.find("MAP")) != std::string::npos;) script.replace(at, 3, "Map");
    for (size_t at; (at = generic.find("MAP")) != std::string::npos;) generic.replace(at, 3, "GenericMap");
    std::string inlined = RunMain(script);
    EXPECT_EQ(inlined, std::string(c.result) + "|") << script;
    EXPECT_EQ(RunMain(generic), inlined) << generic;
  }
}

// A read finds a key's earliest entry without a look at the bucket's head, so it must still
// answer as the generic read does where the index and the bucket could part: a map emptied
// by removals (nothing moves), a removed key (the position goes to the tail), a key in the
// hashed index, and a later equal entry that became the earliest.
TEST_F(ElementFastPathTest, ReadsAfterRemovalsStopWhereTheGenericReadStops) {
  VMHashTable generic, inlined;
  auto both = [&](auto&& change) {
    change(generic);
    change(inlined);
  };
  both([](VMHashTable& t) {
    for (int32_t k : {0, 1, 2, 3, 1, 900, INT32_MIN}) t.AddExpiring(IntCell(k), IntCell(k ^ 0x5A5A));
  });
  auto expectSameRead = [&](int32_t k, const char* when) {
    const VMValueCell* a = generic.Find(IntCell(k));
    const VMValueCell* b = inlined.FindInteger(k);
    ASSERT_EQ(a == nullptr, b == nullptr) << when << " " << k;
    if (a) EXPECT_EQ(Describe(*a), Describe(*b)) << when << " " << k;
    EXPECT_EQ(CurrentIndex(generic), CurrentIndex(inlined)) << when << " " << k;
  };
  const int32_t probes[] = {0, 1, 2, 3, 4, 900, INT32_MIN, INT32_MAX};
  for (int32_t k : probes) expectSameRead(k, "full");
  both([](VMHashTable& t) {
    t.Remove(IntCell(1));
    t.Remove(IntCell(900));
  });
  for (int32_t k : probes) expectSameRead(k, "two removed");
  both([](VMHashTable& t) {
    for (int32_t k : {0, 1, 2, 3, INT32_MIN}) t.Remove(IntCell(k));
  });
  ASSERT_EQ(inlined.GetCount(), 0);
  VMHashTableTestAccess::ForgetCurrent(const_cast<VMHashBucket&>(inlined.GetBucket(0)));
  for (int32_t k : probes) {
    EXPECT_EQ(inlined.FindInteger(k), nullptr) << k;
    EXPECT_EQ(VMHashTableTestAccess::Current(inlined.GetBucket(0)), nullptr) << k;
  }
}

// Emptying a map frees its plain nodes as one chain without their destructors: every entry
// that holds a reference (an object, a monitor; a text of its own) must still let go of
// it, whether the map is emptied, closed or destroyed.
TEST_F(ElementFastPathTest, EmptyingAMapLetsGoOfEveryReferenceItsEntriesHold) {
  VMValueCell object;
  auto* inner = new VMHashTable;
  object.AdoptObject(DT_HASHTABLE, inner);
  VMValueCell text = Text("held");
  auto* monitor = new VMDataMonitor;
  VMValueCell monitored = IntCell(3);
  monitored.SetMonitor(monitor);
  const int32_t monitorRefs = monitor->GetRefCount();
  const size_t blocks = m_oMachine.GetHeap().GetLiveBlockCount();
  const VMValueCell* values[] = {&object, &text, &monitored};
  for (const char* how : {"RemoveAll", "Close", "destructor"}) {
    {
      VMHashTable t;
      for (int i = 0; i < 60; ++i) {
        t.Add(IntCell(i), i % 4 < 3 ? *values[i % 4] : IntCell(i));  // plain and counted nodes mixed
        if (i % 5 == 0) t.Add(i % 2 ? text : monitored, IntCell(i));
      }
      EXPECT_GT(inner->GetRefCount(), 1) << how;
      EXPECT_GT(m_oMachine.GetHeap().GetLiveBlockCount(), blocks) << how;  // the entries' texts
      EXPECT_GT(monitor->GetRefCount(), monitorRefs) << how;
      if (std::strcmp(how, "RemoveAll") == 0) t.RemoveAll();
      if (std::strcmp(how, "Close") == 0) t.Close();
      if (std::strcmp(how, "destructor") != 0) EXPECT_EQ(t.GetCount(), 0) << how;
    }
    EXPECT_EQ(inner->GetRefCount(), 1) << how;
    EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), blocks) << how;
    EXPECT_EQ(monitor->GetRefCount(), monitorRefs) << how;
  }
}

}  // namespace
