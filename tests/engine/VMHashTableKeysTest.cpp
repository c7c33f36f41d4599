// The map's index under keys of every accepted type: equal keys found whatever block form
// their text has, texts of one hash told apart, growth across sizes with removals and
// repeated keys (checked against a model of the entries in order), the element write that
// takes over a text no other cell holds, and `+` results that keep their capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HashTableTestAccess.h"
#include "InterpreterTestSupport.h"
#include "ValueTestSupport.h"

namespace {

class HashKeysTest : public MachineTest {
 protected:
  // Cells of the plain key types.
  template <typename F>
  static VMValueCell Cell(F make) {
    VMValueCell c;
    make(c);
    return c;
  }
  static VMValueCell Plain(int32_t type, uint32_t word) {
    return Cell([&](VMValueCell& c) { c.v_type = type, c.v.dwValue = word; });
  }
  static VMValueCell Int(int32_t v) { return Cell([&](VMValueCell& c) { c.MakeInteger(v); }); }
  static VMValueCell Double(double d) { return Cell([&](VMValueCell& c) { c.MakeDouble(d); }); }
  static VMValueCell Handle(int32_t type, uintptr_t h) { return Cell([&](VMValueCell& c) { c.MakeHandle(type, h); }); }
  static VMValueCell File(FILE* f) { return Cell([&](VMValueCell& c) { c.MakeFile(f); }); }
  static VMValueCell Date(uint16_t day) {
    SYSTEMTIME st{};
    st.wYear = 2025;
    st.wMonth = 3;
    st.wDay = day;
    return Cell([&](VMValueCell& c) { c.MakeDateTime(st); });
  }
  // The text in an external block of a larger capacity, with bytes that are no zero after
  // its terminator: only the text up to the terminator is the key.
  VMValueCell RoomyText(const std::string& text) {
    VMStringBlock* s = m_oMachine.NewString(static_cast<uint32_t>(text.size() + 24), true);
    memset(s->m_pszText, 'z', text.size() + 24);
    memcpy(s->m_pszText, text.data(), text.size());
    s->m_pszText[text.size()] = 0;
    VMValueCell c;
    c.MakeString(s);
    return c;
  }
  // The text in a block that remembers its length, as the appends leave it.
  VMValueCell RememberedText(const std::string& text) {
    VMValueCell c = Text(text.c_str());
    c.v.pString->RememberLength(static_cast<int32_t>(text.size()));
    return c;
  }
  static int32_t ValueOf(VMHashTable& t, const VMValueCell& key) {
    const VMValueCell* v = t.Find(key);
    return v ? v->v.iValue : -1;
  }
};

TEST_F(HashKeysTest, KeysOfEveryTypeAreFoundByEqualKeysOnly) {
  struct Row {
    const char* name;
    VMValueCell key, equal, unequal;
    bool findable;
  };
  std::vector<Row> rows;
  rows.push_back({"INTEGER", Int(7), Int(7), Plain(DT_DWORD, 7), true});
  rows.push_back({"INTEGER -1", Int(-1), Int(-1), Plain(DT_DWORD, 0xFFFFFFFFu), true});
  rows.push_back({"INTEGER edge", Int(INT32_MIN), Int(INT32_MIN), Int(INT32_MAX), true});
  rows.push_back({"DWORD", Plain(DT_DWORD, 7), Plain(DT_DWORD, 7), Plain(DT_BYTE, 7), true});
  rows.push_back({"BYTE", Plain(DT_BYTE, 255), Plain(DT_BYTE, 255), Int(255), true});
  rows.push_back({"DOUBLE 0", Double(0.0), Double(-0.0), Double(1e-300), true});
  rows.push_back({"DOUBLE", Double(2.5), Double(2.5), Int(2), true});
  rows.push_back({"DOUBLE NaN", Double(NAN), Double(NAN), Double(0.0), false});
  rows.push_back({"STRING", Text("abc"), RoomyText("abc"), Text("abd"), true});
  rows.push_back({"STRING empty", Text(""), RememberedText(""), Text(" "), true});
  rows.push_back({"STRING case", RememberedText("Key"), Text("Key"), Text("key"), true});
  rows.push_back({"DATETIME", Date(5), Date(5), Date(6), true});
  rows.push_back({"FILE", File(stdout), File(stdout), File(stderr), true});
  rows.push_back({"KERNEL_HANDLE", Handle(DT_KERNEL_HANDLE, 5), Handle(DT_KERNEL_HANDLE, 5),
                  Handle(DT_GENERIC_HANDLE, 5), true});
  rows.push_back({"NT_FILE_HANDLE", Handle(DT_NT_FILE_HANDLE, 9), Handle(DT_NT_FILE_HANDLE, 9),
                  Handle(DT_NT_FILE_HANDLE, 8), true});
  VMValueCell int64;
  int64.MakeInt64(1);
  rows.push_back({"INT64", int64, int64, Int(1), false});
  rows.push_back({"COLOR", Plain(DT_COLOR, 3), Plain(DT_COLOR, 3), Int(3), false});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VMHashTable t;
    // Other keys around it, enough to grow the index a few times.
    for (int i = 0; i < 40; ++i) t.Add(Int(1000 + i), Int(i));
    t.Add(row.key, Int(1));
    t.Add(row.equal, Int(2));  // never replaces: the earliest stays what a look-up finds
    EXPECT_EQ(ValueOf(t, row.equal), row.findable ? 1 : -1);
    EXPECT_EQ(ValueOf(t, row.key), row.findable ? 1 : -1);
    EXPECT_EQ(ValueOf(t, row.unequal), -1);
    EXPECT_EQ(t.Remove(row.equal), row.findable);
    EXPECT_EQ(ValueOf(t, row.key), row.findable ? 2 : -1);
    EXPECT_EQ(t.GetCount(), row.findable ? 41 : 42);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ValueOf(t, Int(1000 + i)), i);
  }
}

TEST_F(HashKeysTest, TextsAreKeyedByTheirBytesWhateverTheirBlock) {
  // Every length across the whole-word steps of the hash, and a text differing in one
  // byte at each position: all distinct keys, each found in any block form.
  for (size_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    std::string base;
    for (size_t i = 0; i < n; ++i) base.push_back(static_cast<char>('a' + i % 26));
    std::vector<std::string> texts = {base};
    for (size_t i = 0; i < n; ++i) {
      std::string v = base;
      v[i] = static_cast<char>(v[i] ^ 0x20);
      texts.push_back(v);
    }
    texts.push_back(base + "a");
    VMHashTable t;
    for (size_t k = 0; k < texts.size(); ++k) t.Add(Text(texts[k].c_str()), Int(static_cast<int32_t>(k)));
    for (size_t k = 0; k < texts.size(); ++k) {
      const std::string& text = texts[k];
      EXPECT_EQ(ValueOf(t, Text(text.c_str())), static_cast<int32_t>(k)) << text;
      EXPECT_EQ(ValueOf(t, RoomyText(text)), static_cast<int32_t>(k)) << text;
      EXPECT_EQ(ValueOf(t, RememberedText(text)), static_cast<int32_t>(k)) << text;
      EXPECT_EQ(VMHashTableTestAccess::HashOf(RoomyText(text)), VMHashTableTestAccess::HashOf(Text(text.c_str())));
    }
  }
}

TEST_F(HashKeysTest, KeysOfOneHashAreToldApartByValue) {
  VMHashTable t;
  t.Add(Text("alpha"), Int(1));
  t.Add(Double(1.5), Int(2));
  t.Add(Date(1), Int(3));
  uint64_t alpha = VMHashTableTestAccess::HashOf(Text("alpha"));
  EXPECT_NE(VMHashTableTestAccess::FindWithHash(t, Text("alpha"), alpha), nullptr);
  EXPECT_EQ(VMHashTableTestAccess::FindWithHash(t, Text("alphb"), alpha), nullptr);
  EXPECT_EQ(VMHashTableTestAccess::FindWithHash(t, Text("alph"), alpha), nullptr);
  EXPECT_NE(VMHashTableTestAccess::FindTextWithHash(t, "alpha", alpha), nullptr);
  EXPECT_EQ(VMHashTableTestAccess::FindTextWithHash(t, "alphb", alpha), nullptr);
  EXPECT_EQ(VMHashTableTestAccess::FindTextWithHash(t, "alpha1", alpha), nullptr);
  uint64_t d = VMHashTableTestAccess::HashOf(Double(1.5));
  EXPECT_NE(VMHashTableTestAccess::FindWithHash(t, Double(1.5), d), nullptr);
  EXPECT_EQ(VMHashTableTestAccess::FindWithHash(t, Double(2.5), d), nullptr);
  uint64_t day = VMHashTableTestAccess::HashOf(Date(1));
  EXPECT_EQ(VMHashTableTestAccess::FindWithHash(t, Date(2), day), nullptr);

  // Integers are told apart by the hash alone: no key of another type may share the hash
  // of an integer, DWORD or BYTE, and those three never share one among themselves.
  std::vector<VMValueCell> exact = {Int(0), Int(1), Int(-1), Plain(DT_DWORD, 1), Plain(DT_BYTE, 1)};
  std::vector<VMValueCell> others = {Text(""), Text("1"), Double(1.0), Date(1), File(stdout),
                                     Handle(DT_KERNEL_HANDLE, 1), Handle(DT_GENERIC_HANDLE, 1)};
  for (size_t i = 0; i < exact.size(); ++i) {
    for (size_t j = 0; j < exact.size(); ++j) {
      if (i != j) {
        EXPECT_NE(VMHashTableTestAccess::HashOf(exact[i]), VMHashTableTestAccess::HashOf(exact[j]));
      }
    }
    for (const VMValueCell& o : others) {
      EXPECT_NE(VMHashTableTestAccess::HashOf(exact[i]) >> 63, VMHashTableTestAccess::HashOf(o) >> 63);
    }
  }
}

TEST_F(HashKeysTest, GrowthRemovalAndRepeatsKeepOrderAndEarliestEntries) {
  // Key i: INTEGER i when odd, the text "k<i>" when even; keys of different i never equal.
  auto keyOf = [&](int i) { return i % 2 ? Int(i) : Text(("k" + std::to_string(i)).c_str()); };
  for (int n : {1, 5, 6, 7, 12, 50, 700, 5000}) {
    SCOPED_TRACE(n);
    struct Entry {
      int key;
      int32_t value;
    };
    std::vector<Entry> model;  // the entries in order
    VMHashTable t;
    int32_t next = 0;
    auto add = [&](int i) {
      t.Add(keyOf(i), Int(next));
      model.push_back({i, next++});
    };
    for (int i = 0; i < n; ++i) {
      add(i);
      if (i % 7 == 3) add(i / 2);  // a later entry with an equal key
    }
    for (int i = 0; i < n; i += 3) {
      ASSERT_TRUE(t.Remove(keyOf(i)));
      for (size_t k = 0; k < model.size(); ++k) {
        if (model[k].key == i) {
          model.erase(model.begin() + static_cast<long>(k));
          break;
        }
      }
    }
    for (int i = 0; i < n; i += 5) add(i);  // back again, after the removed markers
    ASSERT_EQ(t.GetCount(), static_cast<int>(model.size()));
    std::vector<int32_t> earliest(static_cast<size_t>(n) + 3, -1);
    for (auto e = model.rbegin(); e != model.rend(); ++e) earliest[static_cast<size_t>(e->key)] = e->value;
    for (int i = 0; i < n + 3; ++i) ASSERT_EQ(ValueOf(t, keyOf(i)), earliest[static_cast<size_t>(i)]) << i;
    std::vector<int32_t> order, expected;
    t.ForEach([&](const VMValueCell&, VMValueCell& v) { order.push_back(v.v.iValue); });
    for (const Entry& e : model) expected.push_back(e.value);
    EXPECT_EQ(order, expected);
  }
}

// INTEGER keys in order from the first one have a direct part of the index; keys that
// come ahead of their turn, keys outside the run, equal keys and keys of the other types
// with the same number must find, remove and order exactly as one walk of the entries
// would. Each pattern is run against a model of the entries in order, with the inline
// add and the generic one mixed, and a copy of the map checked the same way.
TEST_F(HashKeysTest, IntegerKeysInAnyOrderAgreeWithAModelOfTheWalk) {
  struct Pattern {
    const char* what;
    int32_t (*key)(int i);  // the i-th key added
  };
  const Pattern patterns[] = {
      {"in order from 0", [](int i) { return i; }},
      {"in order from 1", [](int i) { return i + 1; }},
      {"from a negative first key across 0", [](int i) { return i - 40; }},
      {"across INT32_MAX into INT32_MIN",
       [](int i) { return static_cast<int32_t>(static_cast<uint32_t>(INT32_MAX) - 20u + static_cast<uint32_t>(i)); }},
      {"some ahead of their turn", [](int i) { return i < 6 ? 30 + 5 * i : i - 6; }},
      {"descending", [](int i) { return 500 - i; }},
      {"scattered", [](int i) { return static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435761u) % 300; }},
  };
  // A key of the model: its type and number; equal only when both are (a BYTE's number
  // is its low byte).
  struct Key {
    int32_t type;
    int32_t number;
    bool operator==(const Key& other) const {
      uint32_t mask = type == DT_BYTE ? 0xFFu : 0xFFFFFFFFu;
      return type == other.type && ((static_cast<uint32_t>(number) ^ static_cast<uint32_t>(other.number)) & mask) == 0;
    }
  };
  auto cellOf = [&](const Key& k) {
    switch (k.type) {
      case DT_INTEGER: return Int(k.number);
      case DT_DWORD: return Plain(DT_DWORD, static_cast<uint32_t>(k.number));
      case DT_BYTE: return Plain(DT_BYTE, static_cast<uint32_t>(k.number) & 0xFFu);
      case DT_DOUBLE: return Double(k.number);
      default: return Text(std::to_string(k.number).c_str());
    }
  };
  const int32_t others[] = {DT_DWORD, DT_BYTE, DT_DOUBLE, DT_STRING};
  for (const Pattern& pattern : patterns) {
    SCOPED_TRACE(pattern.what);
    struct Entry {
      Key key;
      int32_t value;
    };
    std::vector<Entry> model;
    VMHashTable t;
    uint32_t random = 12345;
    auto next = [&random](uint32_t n) {
      random = random * 1103515245u + 12345u;
      return (random >> 8) % n;
    };
    int32_t serial = 0;
    auto add = [&](const Key& k) {
      VMValueCell key = cellOf(k), value = Int(serial);
      if (k.type != DT_INTEGER || next(2) == 0 || !t.TryAddInteger(key, value)) t.Add(key, value);
      model.push_back({k, serial++});
    };
    // What a walk from the head finds, and where it leaves the bucket's position.
    auto check = [&](VMHashTable& table, const Key& k) {
      int found = -1;
      for (size_t e = 0; e < model.size() && found < 0; ++e)
        if (model[e].key == k) found = static_cast<int>(e);
      const VMValueCell* value = k.type == DT_INTEGER && next(2) ? table.FindInteger(k.number) : table.Find(cellOf(k));
      ASSERT_EQ(value ? value->v.iValue : -1, found < 0 ? -1 : model[static_cast<size_t>(found)].value)
          << k.type << ":" << k.number;
      int position = 0, current = -1;
      for (const VMHashNode* n = VMHashTableTestAccess::Head(table.GetBucket(0)); n; n = n->m_poNext, ++position)
        if (n == VMHashTableTestAccess::Current(table.GetBucket(0))) current = position;
      EXPECT_EQ(current, model.empty() ? -1 : found < 0 ? static_cast<int>(model.size()) - 1 : found);
    };
    int added = 0;
    for (int step = 0; step < 3000; ++step) {
      uint32_t what = next(20);
      if (what < 12) {
        add({DT_INTEGER, pattern.key(added++)});
      } else if (what < 14 && added > 0) {
        add({DT_INTEGER, pattern.key(static_cast<int>(next(static_cast<uint32_t>(added))))});  // an equal key
      } else if (what < 15 && added > 0) {
        add({others[next(4)], pattern.key(static_cast<int>(next(static_cast<uint32_t>(added))))});
      } else if (what < 17 && !model.empty()) {
        Key k = model[next(static_cast<uint32_t>(model.size()))].key;
        bool removed = t.Remove(cellOf(k));
        ASSERT_TRUE(removed);
        for (size_t e = 0; e < model.size(); ++e)
          if (model[e].key == k) {
            model.erase(model.begin() + static_cast<long>(e));
            break;
          }
      } else {
        Key k{next(3) ? DT_INTEGER : others[next(4)], pattern.key(static_cast<int>(next(static_cast<uint32_t>(added) + 20)))};
        check(t, k);
      }
      ASSERT_EQ(t.GetCount(), static_cast<int>(model.size()));
    }
    VMHashTable copy(t);
    for (int i = -3; i < added + 3; ++i) {
      check(t, {DT_INTEGER, pattern.key(i)});
      check(copy, {DT_INTEGER, pattern.key(i)});
    }
    std::vector<int32_t> order, expected;
    copy.ForEach([&](const VMValueCell&, VMValueCell& v) { order.push_back(v.v.iValue); });
    for (const Entry& e : model) expected.push_back(e.value);
    EXPECT_EQ(order, expected);
    // Emptied, the map starts its direct part again at its next first key.
    t.RemoveAll();
    model.clear();
    for (int i = 0; i < 40; ++i) add({DT_INTEGER, 7 - i % 20});
    for (int i = -15; i < 10; ++i) check(t, {DT_INTEGER, i});
  }
}

TEST_F(HashKeysTest, LargeMapsLiveInMappedStorage) {
  // Mappings of any size come zeroed, aligned to a huge page and writable to their end.
  for (size_t bytes : {size_t{1}, (size_t{2} << 20) - 1, size_t{2} << 20, (size_t{2} << 20) + 1, size_t{5} << 20}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<unsigned char*>(vmhash::MapZeroed(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t{2} << 20), 0u);
    EXPECT_EQ(p[0] | p[bytes / 2] | p[bytes - 1], 0);
    p[0] = p[bytes - 1] = 1;
    vmhash::Unmap(p, bytes);
  }
  // A map whose index outgrows the small allocations and whose nodes fill many chunks,
  // emptied and filled again.
  VMHashTable t;
  for (int round = 0; round < 2; ++round) {
    const int n = 120000;
    for (int i = 0; i < n; ++i) t.Add(i % 4 ? Int(i) : Text(("k" + std::to_string(i)).c_str()), Int(i));
    for (int i = 0; i < n; i += 7) ASSERT_TRUE(t.Remove(i % 4 ? Int(i) : Text(("k" + std::to_string(i)).c_str())));
    ASSERT_EQ(t.GetCount(), n - (n + 6) / 7);
    for (int i = 0; i < n; i += 3) {
      VMValueCell key = i % 4 ? Int(i) : Text(("k" + std::to_string(i)).c_str());
      ASSERT_EQ(ValueOf(t, key), i % 7 ? i : -1) << i;
    }
    int32_t last = -1;
    bool ordered = true;
    t.ForEach([&](const VMValueCell&, VMValueCell& v) {
      ordered = ordered && v.v.iValue > last;
      last = v.v.iValue;
    });
    EXPECT_TRUE(ordered);
    t.RemoveAll();
  }
}

TEST_F(HashKeysTest, EmptyingAMapReleasesWhatItsEntriesHold) {
  // Entries of plain cells, of monitored plain cells and of texts side by side: emptying
  // the map (or closing or destroying it) gives every monitor and text reference back.
  auto* monitor = new VMDataMonitor;
  VMValueCell text = Text("held");
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    auto* t = new VMHashTable;
    for (int i = 0; i < 20; ++i) {
      VMValueCell key = Int(i), value = Int(i);
      if (i % 5 == 1) {
        monitor->AddRef();
        key.SetMonitor(monitor);
      }
      if (i % 5 == 2) {
        monitor->AddRef();
        value.SetMonitor(monitor);
      }
      t->Add(key, i % 5 == 3 ? text : value);
    }
    EXPECT_EQ(monitor->GetRefCount(), 9);
    EXPECT_EQ(text.v.pString->GetRefCount(), 1u);  // the entries hold copies of their own
    if (way == 0) t->RemoveAll();
    if (way == 1) t->Close();
    if (way < 2) {
      EXPECT_EQ(monitor->GetRefCount(), 1);
    }
    delete t;
    EXPECT_EQ(monitor->GetRefCount(), 1);
  }
  monitor->Release();
}

TEST_F(HashKeysTest, AnExpiringTextIsTakenOnlyWhenNoOtherCellHoldsIt) {
  VMHashTable t;
  // Held by the key cell alone: the entry takes the text itself.
  {
    VMValueCell key = Text("alone");
    VMValueCell value = Text("value");
    VMStringBlock* keyBlock = key.v.pString;
    VMStringBlock* valueBlock = value.v.pString;
    t.AddExpiring(key, value);
    VMHashTableIterator it(&t);
    EXPECT_EQ(it.GetKey()->v.pString, keyBlock);
    EXPECT_EQ(it.GetValue()->v.pString, valueBlock);
  }  // the cells go as the popped stack cells would
  const VMValueCell* found = t.Find(Text("alone"));
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->GetStringText(), "value");

  // Seen by another cell: the entry gets its own copy, which a later change of that
  // text in place never reaches.
  VMValueCell variable = Text("shared");
  VMValueCell stackCopy = variable;
  t.AddExpiring(stackCopy, variable);
  stackCopy.Clear();
  variable.v.pString->m_pszText[0] = 'S';
  variable.v.pString->ForgetLength();
  ASSERT_NE(t.Find(Text("shared")), nullptr);
  EXPECT_STREQ(t.Find(Text("shared"))->GetStringText(), "shared");
  EXPECT_EQ(t.Find(Text("Shared")), nullptr);

  // A plain Add copies even a text no one else holds.
  VMValueCell own = Text("own");
  t.Add(own, Int(1));
  own.v.pString->m_pszText[0] = 'O';
  EXPECT_EQ(ValueOf(t, Text("own")), 1);
  EXPECT_EQ(ValueOf(t, Text("Own")), -1);

  // The flags come with the key as value assignment gives them, taken or copied.
  for (bool expiring : {false, true}) {
    VMValueCell key = Text(expiring ? "flagged1" : "flagged0");
    key.m_bConstant = 1;
    key.m_bTypeLock = 1;
    VMValueCell value = Int(5);
    value.m_bConstCast = 1;
    if (expiring)
      t.AddExpiring(key, value);
    else
      t.Add(key, value);
  }
  VMHashTableIterator it(&t);
  std::vector<std::string> flags;
  do {
    const VMValueCell* k = it.GetKey();
    if (k->v_type != DT_STRING || strncmp(k->GetStringText(), "flagged", 7) != 0) continue;
    flags.push_back(std::to_string(k->m_bConstant) + std::to_string(k->m_bTypeLock) +
                    std::to_string(it.GetValue()->m_bConstCast));
  } while (it.Next());
  EXPECT_EQ(flags, (std::vector<std::string>{"101", "101"}));
}

TEST_F(HashKeysTest, CyclesThroughAnyEntryAreCollected) {
  // The map holds itself under keys and values of several kinds among plain entries;
  // whichever entry closes the cycle, the collector finds it once nothing else holds it.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    {
      VMValueCell map;
      auto* t = new VMHashTable;
      m_oMachine.GetObjectList().Append(DT_HASHTABLE, t);
      map.AdoptObject(DT_HASHTABLE, t);
      for (int i = 0; i < 50; ++i) t->Add(Int(i), Int(i));
      if (which == 0) t->Add(Int(99), map);
      if (which == 1) t->Add(Text("self"), map);
      if (which == 2) t->Add(Double(0.5), map);
      t->Add(Text("text"), Text("kept"));
      EXPECT_EQ(m_oMachine.CollectCycles(), 0u);  // the cell still holds it
    }
    EXPECT_EQ(m_oMachine.CollectCycles(), 1u);
    EXPECT_EQ(m_oMachine.GetObjectList().GetCount(), 0u);
  }
}

class MapScriptTest : public EngineTest {
 protected:
  // On a new machine: the result's text of Main, or the compile or run error.
  std::string RunMain(const std::string& text) {
    Init();
    std::string error = Compile(text);
    if (error.empty()) error = Run("Main");
    return error.empty() ? ResultText() : "error: " + error;
  }
};

TEST_F(MapScriptTest, ComputedTextKeysStayTheirOwn) {
  struct Case {
    const char* script;
    const char* result;
  };
  const Case cases[] = {
      // Keys made by `+` and stored by the element write, read back by equal texts.
      {"Main(; m, i, s) { m = Map(); for (i = 0; i < 300; i++) m[\"k\" + i] = i * 2;\n"
       "  s = 0; for (i = 0; i < 300; i++) s = s + m[\"k\" + i]; return s; }",
       "89700"},
      // A repeated key adds an entry; reads find the earliest.
      {"Main(; m) { m = Map(); m[\"k\" + 1] = 1; m[\"k\" + 1] = 2; return m[\"k1\"]; }", "1"},
      // The variable's text changed after it became a key: the key stays as it was.
      {"Main(; m, s) { m = Map(); s = \"ab\"; m[s] = 1; s[0] = 120;\n"
       "  return \"\" + m[\"ab\"] + \":\" + m[\"xb\"] + \":\" + s; }",
       "1::xb"},
      // The same with a computed text held by a variable while it is stored.
      {"Main(; m, s) { m = Map(); s = \"k\" + 7; m[s] = 1; s[1] = 56;\n"
       "  return \"\" + m[\"k7\"] + \":\" + m[\"k8\"] + \":\" + s; }",
       "1::k8"},
      // A text shortened in place is keyed by what is left of it.
      {"Main(; m, s) { m = Map(); s = \"k\" + 12; s[2] = 0; m[s] = 5; return m[\"k1\"]; }", "5"},
      // A computed value text is the entry's own too.
      {"Main(; m, v) { m = Map(); v = \"v\" + 1; m[1] = v; v[0] = 119; return m[1] + \":\" + v; }", "v1:w1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunMain(c.script), c.result) << c.script;
    EXPECT_EQ(Output(), "") << c.script;
  }
}

TEST_F(MapScriptTest, AppendsKeepTheirCapacityHoweverTheTextIsHeld) {
  // The same appends on a text held by one cell (a fresh literal copy) and on one that a
  // variable also holds: the capacity, which bounds the element access, is the same.
  struct Case {
    const char* alone;
    const char* shared;
    int32_t capacity;
  };
  const Case cases[] = {
      {"Main() { return \"k\" + 12345; }", "Main(; a) { a = \"k\"; return a + 12345; }", 8},
      {"Main() { return \"\" + 7; }", "Main(; a) { a = \"\"; return a + 7; }", 3},
      {"Main() { return \"ab\" + \"cd\"; }", "Main(; a) { a = \"ab\"; return a + \"cd\"; }", 7},
      {"Main() { return \"x\" + 2.5; }", "Main(; a) { a = \"x\"; return a + 2.5; }", 6},
      {"Main() { return \"n\" + -2147483648; }", "Main(; a) { a = \"n\"; return a + -2147483648; }", 14},
  };
  for (const Case& c : cases) {
    for (const char* script : {c.alone, c.shared}) {
      SCOPED_TRACE(script);
      RunMain(script);
      ASSERT_EQ(Result().v_type, DT_STRING);
      EXPECT_EQ(Result().GetStringCapacity(), c.capacity);
    }
  }
  EXPECT_EQ(RunMain("Main(; s) { s = \"k\" + 1 + 2 + 3; return s; }"), "k123");
  // Every length of either side up to past the word-sized copies.
  const std::string letters = "abcdefghijklmnopqrstu";
  for (size_t l = 0; l <= 20; l += 1) {
    for (size_t r : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{8}, size_t{9}, size_t{16},
                     size_t{17}, size_t{20}}) {
      std::string left = letters.substr(0, l), right = letters.substr(21 - r, r);
      EXPECT_EQ(RunMain("Main() { return \"" + left + "\" + \"" + right + "\"; }"), left + right);
      EXPECT_EQ(RunMain("Main() { return \"" + left + "\" + " + std::to_string(r * 111111) + "; }"),
                left + std::to_string(r * 111111));
    }
  }
  // "k" + 12345 has room for 8 characters: the last one is writable, the next is not.
  EXPECT_EQ(RunMain("Main(; s) { s = \"k\" + 12345; s[7] = 65; s[6] = 66; return s; }"), "k12345BA");
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(RunMain("Main(; s) { s = \"k\" + 12345; s[8] = 65; return s; }"), "k12345");
  EXPECT_EQ(Output(), "Error:[ subscript out of bounds: 8 ]\r\n");
}

// Texts of one hash are told apart by every byte: each length across the word-sized
// compares, a change at each position (ASCII and a UTF-8 lead byte), through the text
// look-up and the generic one, and the equal text made apart is still found.
TEST_F(HashKeysTest, TextsOfOneHashDifferingInAnyByteAreToldApart) {
  for (size_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    std::string base;
    for (size_t i = 0; i < n; ++i) base.push_back(static_cast<char>('a' + i % 26));
    VMHashTable t;
    t.Add(Text(base.c_str()), Int(1));
    uint64_t hash = VMHashTableTestAccess::HashOf(Text(base.c_str()));
    EXPECT_NE(VMHashTableTestAccess::FindTextWithHash(t, base.c_str(), hash), nullptr);
    EXPECT_NE(VMHashTableTestAccess::FindWithHash(t, RoomyText(base), hash), nullptr);
    std::vector<std::string> others = {base + "a"};
    if (n) others.push_back(base.substr(0, n - 1));
    for (size_t i = 0; i < n; ++i)
      for (char c : {static_cast<char>(base[i] ^ 0x20), static_cast<char>(0xC3)}) {
        std::string v = base;
        v[i] = c;
        others.push_back(v);
      }
    for (const std::string& o : others) {
      EXPECT_EQ(VMHashTableTestAccess::FindTextWithHash(t, o.c_str(), hash), nullptr) << o;
      EXPECT_EQ(VMHashTableTestAccess::FindWithHash(t, RememberedText(o), hash), nullptr) << o;
    }
  }
}

// The element read's look-up of a text key finds what Find finds and leaves the bucket's
// position where Find leaves it: on the earliest equal entry, else at the tail (nothing
// in an empty map), with equal keys, removals and keys of other types about.
TEST_F(HashKeysTest, TextKeyLookUpsFindAndPositionAsFindDoes) {
  VMHashTable t;
  const char* const probes[] = {"a", "b", "", "\xC3\xA9t\xC3\xA9", "missing", "a longer text than sixteen bytes"};
  auto expectAsFind = [&](const char* step) {
    for (const char* probe : probes) {
      SCOPED_TRACE(std::string(step) + ": " + probe);
      VMHashBucket& bucket = const_cast<VMHashBucket&>(t.GetBucket(0));
      VMHashTableTestAccess::ForgetCurrent(bucket);
      const VMValueCell* byFind = t.Find(RoomyText(probe));
      const VMHashNode* at = VMHashTableTestAccess::Current(bucket);
      VMHashTableTestAccess::ForgetCurrent(bucket);
      EXPECT_EQ(t.FindTextKey(RememberedText(probe)), byFind);
      EXPECT_EQ(VMHashTableTestAccess::Current(bucket), at);
    }
  };
  expectAsFind("empty");
  t.Add(Int(1), Int(10));
  expectAsFind("no text key");
  for (const char* key : {"a", "b", "a", "", "\xC3\xA9t\xC3\xA9", "b", "a longer text than sixteen bytes"})
    t.Add(Text(key), Int(static_cast<int32_t>(t.GetCount())));
  expectAsFind("equal keys");
  ASSERT_TRUE(t.Remove(Text("a")));
  ASSERT_TRUE(t.Remove(Text("")));
  t.Add(Int(2), Int(20));
  expectAsFind("after removals");
}

}  // namespace
