// The map: key rules, order and positions (checked against a model that walks the bucket
// as the specified scan does), the iterator's lock, every collection error it raises, and
// the bucket operations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AllocationFailure.h"
#include "HashTableTestAccess.h"
#include "InterpreterTestSupport.h"
#include "ValueTestSupport.h"

namespace {

class HashTableTest : public MachineTest {
 protected:
  VMValueCell Int(int32_t v) {
    VMValueCell c;
    c.MakeInteger(v);
    return c;
  }
  VMValueCell Dword(uint32_t v) {
    VMValueCell c;
    c.MakeDword(v);
    return c;
  }
  VMValueCell Byte(uint8_t v) {
    VMValueCell c;
    c.MakeByte(v);
    return c;
  }
  VMValueCell Double(double v) {
    VMValueCell c;
    c.MakeDouble(v);
    return c;
  }
  VMValueCell Int64(int64_t v) {
    VMValueCell c;
    c.MakeInt64(v);
    return c;
  }
  VMValueCell Date(uint16_t day) {
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 5;
    st.wDay = day;
    VMValueCell c;
    c.MakeDateTime(st);
    return c;
  }
  VMValueCell Object(int32_t type, VMNativeObject* o) {
    VMValueCell c;
    c.AdoptObject(type, o);
    return c;
  }
  // The error a call raised: code, description, location, line.
  static void ExpectError(const std::unique_ptr<VMException>& e, int code, const char* location, int line) {
    ASSERT_NE(e, nullptr) << "no error " << code;
    EXPECT_EQ(e->GetErrorCode(), code);
    EXPECT_EQ(DescriptionOf(*e), VMException::CollectionErrorText(code));
    EXPECT_STREQ(e->GetErrorName().GetText(), "Collections Error");
    EXPECT_EQ(e->GetKind(), VMException::KIND_FATAL);
    EXPECT_EQ(LocationOf(*e), location);
    if (line) {
      EXPECT_EQ(e->GetLine(), line);
    }
  }
};

TEST_F(HashTableTest, AddingNeverReplacesAndRemoveTakesTheEarliest) {
  VMHashTable t;
  t.Add(Int(1), Text("a"));
  t.Add(Int(1), Text("b"));
  EXPECT_EQ(t.GetCount(), 2);
  VMValueCell out;
  ASSERT_TRUE(t.Lookup(Int(1), out));
  EXPECT_STREQ(out.GetStringText(), "a");
  EXPECT_TRUE(t.Remove(Int(1)));
  ASSERT_TRUE(t.Lookup(Int(1), out));
  EXPECT_STREQ(out.GetStringText(), "b");
  EXPECT_TRUE(t.Remove(Int(1)));
  EXPECT_EQ(t.GetCount(), 0);
  EXPECT_EQ(VMHashTable::GetBucketCount(), 43);
  // Lookup shares the stored value; the stored key and value are copies of their own.
  VMValueCell text = Text("v");
  t.Add(Text("k"), text);
  ASSERT_TRUE(t.Lookup(Text("k"), out));
  EXPECT_NE(out.v.pString, text.v.pString);
  EXPECT_EQ(out.v.pString, t.Find(Text("k"))->v.pString);
}

TEST_F(HashTableTest, KeyEquality) {
  auto* vec = new VMVector;
  VMValueCell vector = Object(DT_USERVECTOR, vec);
  const struct {
    const char* what;
    VMValueCell stored;
    VMValueCell probe;
    bool found;
  } cases[] = {
      {"same integer", Int(1), Int(1), true},
      {"INTEGER 1 is no DWORD 1", Int(1), Dword(1), false},
      {"INTEGER 1 is no BYTE 1", Int(1), Byte(1), false},
      {"DWORD", Dword(0xFFFFFFFFu), Dword(0xFFFFFFFFu), true},
      {"BYTE", Byte(200), Byte(200), true},
      {"texts are case-sensitive", Text("Key"), Text("key"), false},
      {"same text", Text("Key"), Text("Key"), true},
      {"empty text", Text(""), Text(""), true},
      {"-0.0 equals 0.0", Double(-0.0), Double(0.0), true},
      {"doubles by value", Double(2.5), Double(2.5), true},
      {"a NaN is never found", Double(NAN), Double(NAN), false},
      {"DATETIME by its bytes", Date(3), Date(3), true},
      {"other day", Date(3), Date(4), false},
      {"a USERVECTOR key is never found", vector, vector, false},
      {"an INT64 key is never found", Int64(5), Int64(5), false},
  };
  for (const auto& c : cases) {
    VMHashTable t;
    t.Add(c.stored, Int(1));
    EXPECT_EQ(t.HasKey(c.probe), c.found) << c.what;
    VMValueCell out;
    EXPECT_EQ(t.Lookup(c.probe, out), c.found) << c.what;
    EXPECT_EQ(t.Remove(c.probe), c.found) << c.what;
    EXPECT_EQ(t.GetCount(), c.found ? 0 : 1) << c.what;
  }
}

TEST_F(HashTableTest, RefusedKeyTypesRaiseError11) {
  VMValueCell queue = Object(DT_QUEUE, new VMQueue);
  VMValueCell stack = Object(DT_STACK, new VMStack);
  VMValueCell table = Object(DT_HASHTABLE, new VMHashTable);
  std::vector<VMValueCell> refused;
  for (int32_t type : {DT_NIL, DT_CLASS, DT_OBJECT, DT_VECTOR, DT_BYTECODE, DT_CODE, DT_DICTIONARY, DT_VAR,
                       DT_FILE_FIND_HANDLE, DT_IO_STREAM, DT_REMOTE_FUNCTION}) {
    VMValueCell c;
    c.v_type = type;  // a null payload: the key is refused before anything is read
    refused.push_back(c);
  }
  refused.push_back(queue);
  refused.push_back(stack);
  refused.push_back(table);
  VMHashTable empty;
  VMHashTable t;
  t.Add(Int(1), Int(1));
  for (const VMValueCell& key : refused) {
    SCOPED_TRACE(TypeName(key.v_type));
    ExpectError(CatchException([&] { t.Add(key, Int(2)); }), 11, "VMHashTable", 123);
    ExpectError(CatchException([&] { t.HasKey(key); }), 11, "VMHashTable", 123);
    ExpectError(CatchException([&] { t.Remove(key); }), 11, "VMHashTable", 123);
    // On an empty table the key is not examined.
    EXPECT_FALSE(empty.HasKey(key));
  }
  EXPECT_EQ(t.GetCount(), 1);
  // Other types are accepted (a COLOR, a handle).
  VMValueCell color;
  color.MakeColor(0x123456);
  VMValueCell handle;
  handle.MakeHandle(DT_KERNEL_HANDLE, 77);
  t.Add(color, Int(3));
  t.Add(handle, Int(4));
  EXPECT_TRUE(t.HasKey(handle));
  EXPECT_EQ(t.GetCount(), 3);
}

TEST_F(HashTableTest, EmptyTableErrors) {
  VMHashTable t;
  ExpectError(CatchException([&] { t.Remove(Int(1)); }), 2, "VMHashTable", 0);
  ExpectError(CatchException([&] { t.ForEach([](const VMValueCell&, VMValueCell&) {}); }), 2, "VMHashTable", 0);
  ExpectError(CatchException([&] { VMHashTableIterator it(&t); }), 2, "VMHashTable", 375);
  VMValueCell out;
  EXPECT_FALSE(t.Lookup(Int(1), out));
}

TEST_F(HashTableTest, IteratorLocksTheTable) {
  VMHashTable t;
  t.Add(Int(1), Int(10));
  t.Add(Int(2), Int(20));
  t.Add(Int(3), Int(30));
  {
    VMHashTableIterator it(&t);
    EXPECT_EQ(t.GetLockCount(), 1u);
    std::vector<int32_t> keys{it.GetKey()->v.iValue};
    EXPECT_TRUE(it.Next());
    keys.push_back(it.GetKey()->v.iValue);
    EXPECT_TRUE(it.Next());
    keys.push_back(it.GetKey()->v.iValue);
    EXPECT_EQ(it.GetValue()->v.iValue, 30);
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.GetBucketIndex(), 43);
    EXPECT_EQ(it.GetKey(), nullptr);
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3}));

    // Every change fails while the table is locked; reads work.
    VMHashTable other;
    other.Add(Int(9), Int(9));
    ExpectError(CatchException([&] { t.Add(Int(4), Int(40)); }), 10, "VMHashTable", 0);
    ExpectError(CatchException([&] { t.Remove(Int(1)); }), 10, "VMHashTable", 0);
    ExpectError(CatchException([&] { t.RemoveAll(); }), 10, "VMHashTable", 0);
    ExpectError(CatchException([&] { t.CopyFrom(other); }), 10, "VMHashTable", 0);
    ExpectError(CatchException([&] { t = other; }), 10, "VMHashTable", 0);
    ExpectError(CatchException([&] { t.ForEach([](const VMValueCell&, VMValueCell&) {}); }), 10, "VMHashTable", 0);
    ExpectError(CatchException([&] { t.CheckDestroy(); }), 10, "VMHashTable", 0);
    EXPECT_TRUE(t.HasKey(Int(2)));
    EXPECT_EQ(t.GetCount(), 3);

    // A copy of the iterator locks once more and shares the bucket's position.
    VMHashTableIterator copy(it);
    EXPECT_EQ(t.GetLockCount(), 2u);
    EXPECT_EQ(copy.GetBucketIndex(), 43);
  }
  EXPECT_EQ(t.GetLockCount(), 0u);
  t.CheckDestroy();
  t.Add(Int(4), Int(40));
  EXPECT_EQ(t.GetCount(), 4);
}

TEST_F(HashTableTest, ALookupMovesTheIterationsPosition) {
  VMHashTable t;
  for (int32_t k : {1, 2, 3}) t.Add(Int(k), Int(k * 10));
  VMHashTableIterator it(&t);
  EXPECT_TRUE(t.HasKey(Int(3)));
  EXPECT_EQ(it.GetKey()->v.iValue, 3);
  EXPECT_FALSE(t.HasKey(Int(8)));  // a miss leaves the position at the tail
  EXPECT_EQ(it.GetKey()->v.iValue, 3);
  EXPECT_TRUE(t.HasKey(Int(2)));
  EXPECT_TRUE(it.Next());
  EXPECT_EQ(it.GetKey()->v.iValue, 3);
}

TEST_F(HashTableTest, IteratorUnlockAndLockCountErrors) {
  VMHashTable t;
  t.Add(Int(1), Int(1));
  VMHashTable unlocked;
  {
    VMHashTableIterator it(&t);
    // The counts copied from an unlocked table: the iterator has no lock left to remove.
    t.CopyCounts(unlocked);
    EXPECT_EQ(t.GetCount(), 0);
    ExpectError(CatchException([&] { it.Unlock(); }), 8, "VMHashTable", 399);
  }  // and its destructor does not throw
  EXPECT_EQ(t.GetLockCount(), 0u);

  // The lock count at its maximum refuses another iterator and a copy (error 9).
  VMHashTable full;
  full.Add(Int(1), Int(1));
  VMHashTableIterator first(&full);
  VMHashTableTestAccess::SetLockCount(full, VMHashTable::kMaxLocks);
  ExpectError(CatchException([&] { VMHashTableIterator it(&full); }), 9, "VMHashTable", 372);
  ExpectError(CatchException([&] { VMHashTableIterator it(first); }), 9, "VMHashTable", 388);
  EXPECT_EQ(full.GetLockCount(), VMHashTable::kMaxLocks);
  VMHashTableTestAccess::SetLockCount(full, 1);

  // Unlock gives the lock back at once; the destructor then leaves the count alone.
  VMHashTable u;
  u.Add(Int(1), Int(1));
  {
    VMHashTableIterator a(&u);
    VMHashTableIterator b(&u);
    a.Unlock();
    EXPECT_EQ(u.GetLockCount(), 1u);
  }
  EXPECT_EQ(u.GetLockCount(), 0u);
}

TEST_F(HashTableTest, ForEachWalksInOrderAndLocks) {
  VMHashTable t;
  t.Add(Text("b"), Int(2));
  t.Add(Text("a"), Int(1));
  t.Add(Text("b"), Int(3));
  std::vector<std::string> seen;
  t.ForEach([&](const VMValueCell& key, VMValueCell& value) {
    seen.push_back(std::string(key.GetStringText()) + "=" + std::to_string(value.v.iValue));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"b=2", "a=1", "b=3"}));
  ExpectError(CatchException([&] { t.ForEach([&](const VMValueCell&, VMValueCell&) { t.Add(Int(1), Int(1)); }); }),
              10, "VMHashTable", 0);
  EXPECT_EQ(t.GetLockCount(), 0u);
  EXPECT_EQ(t.GetCount(), 3);
  // Closed by the callback: the walk stops.
  int calls = 0;
  t.ForEach([&](const VMValueCell&, VMValueCell&) {
    ++calls;
    t.Close();
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.GetCount(), 0);
}

TEST_F(HashTableTest, CopiesAndAssignment) {
  VMValueCell a, b;
  a.AdoptObject(DT_HASHTABLE, new VMHashTable);
  b.AdoptObject(DT_HASHTABLE, new VMHashTable);
  auto* ta = static_cast<VMHashTable*>(a.v.pNative);
  auto* tb = static_cast<VMHashTable*>(b.v.pNative);
  ta->Add(Text("k"), Text("v1"));
  ta->Add(Int(2), Int(20));
  tb->Add(Int(9), Int(90));
  AssignValue(b, a);
  EXPECT_EQ(b.v.pNative, tb);  // refilled in place
  EXPECT_EQ(tb->GetCount(), 2);
  EXPECT_FALSE(tb->HasKey(Int(9)));
  EXPECT_NE(tb->Find(Text("k"))->v.pString, ta->Find(Text("k"))->v.pString);
  EXPECT_EQ(tb->Find(Int(2))->v.iValue, 20);
  VMHashTable copy(*ta);
  EXPECT_EQ(copy.GetCount(), 2);
  copy = copy;
  EXPECT_EQ(copy.GetCount(), 2);
  // The copy's positions stand at the head of each bucket.
  VMHashEntry current;
  ASSERT_TRUE(copy.GetBucket(0).GetCurrent(current));
  EXPECT_STREQ(current.m_oKey.GetStringText(), "k");
}

TEST_F(HashTableTest, HashHelpers) {
  EXPECT_EQ(VMHashTable::HashSigned(44), 1);
  EXPECT_EQ(VMHashTable::HashSigned(-44), -1);
  EXPECT_EQ(VMHashTable::HashUnsigned(0xFFFFFFFFu), 0xFFFFFFFFu % 43);
  // h = c + 2h over the signed characters: "ab" = 98 + 2 * 97 = 292, 292 % 43 = 34.
  EXPECT_EQ(VMHashTable::HashText("ab"), 34u);
  EXPECT_EQ(VMHashTable::HashText("\xff"), static_cast<uint32_t>(-1) % 43);
  EXPECT_EQ(VMHashTable::BucketIndex(Text("anything")), 0);
}

// The table against a model: a list in insertion order walked as the specified scan
// walks bucket 0, for a random mix of adds, look-ups and removals over keys that are
// equal, unequal and never equal.
TEST_F(HashTableTest, MatchesTheScanOfTheBucket) {
  std::vector<VMValueCell> keys = {Int(1), Dword(1), Byte(1), Text("a"), Text("A"), Double(0.0), Double(-0.0),
                                   Double(NAN), Int64(1), Int(2), Text("")};
  VMValueCell never;
  never.AdoptObject(DT_USERVECTOR, new VMVector);
  keys.push_back(never);

  struct Entry {
    size_t key;
    int32_t value;
  };
  std::vector<Entry> model;
  VMHashTable t;
  std::mt19937 random(5);
  int32_t nextValue = 0;
  auto expectPosition = [&](int index) {
    VMHashEntry current;
    bool has = t.GetBucket(0).GetCurrent(current);
    if (index < 0) {
      EXPECT_FALSE(has);
      return;
    }
    ASSERT_TRUE(has);
    EXPECT_EQ(current.m_oValue.v.iValue, model[static_cast<size_t>(index)].value);
  };
  for (int step = 0; step < 3000; ++step) {
    size_t k = random() % keys.size();
    const VMValueCell& key = keys[k];
    int first = -1;
    for (size_t i = 0; i < model.size(); ++i) {
      if (VMHashTable::KeysEqual(keys[model[i].key], key)) {
        first = static_cast<int>(i);
        break;
      }
    }
    switch (random() % 3) {
      case 0: {
        int before = model.empty() ? -1 : 0;
        t.Add(key, Int(nextValue));
        model.push_back({k, nextValue++});
        if (before < 0) expectPosition(0);
        break;
      }
      case 1: {
        if (model.empty()) {
          EXPECT_FALSE(t.HasKey(key));
          break;
        }
        VMValueCell out;
        ASSERT_EQ(t.Lookup(key, out), first >= 0);
        if (first >= 0) {
          EXPECT_EQ(out.v.iValue, model[static_cast<size_t>(first)].value);
        }
        expectPosition(first >= 0 ? first : static_cast<int>(model.size()) - 1);
        break;
      }
      default: {
        if (model.empty()) {
          EXPECT_NE(CatchException([&] { t.Remove(key); }), nullptr);
          break;
        }
        ASSERT_EQ(t.Remove(key), first >= 0);
        if (first < 0) {
          expectPosition(static_cast<int>(model.size()) - 1);
          break;
        }
        size_t n = model.size();
        model.erase(model.begin() + first);
        int now = n == 1 ? -1 : first == 0 ? 0 : static_cast<size_t>(first) == n - 1 ? first - 1 : first;
        expectPosition(now);
        break;
      }
    }
    ASSERT_EQ(t.GetCount(), static_cast<int>(model.size()));
  }
  // The order of the entries is the model's.
  std::vector<int32_t> order;
  if (t.GetCount() > 0) t.ForEach([&](const VMValueCell&, VMValueCell& v) { order.push_back(v.v.iValue); });
  std::vector<int32_t> expected;
  for (const Entry& e : model) expected.push_back(e.value);
  EXPECT_EQ(order, expected);
}

TEST_F(HashTableTest, ClosingEmptiesEvenWhileIterated) {
  auto* t = new VMHashTable;
  VMValueCell cell;
  cell.AdoptObject(DT_HASHTABLE, t);
  t->Add(Int(1), Text("x"));
  {
    VMHashTableIterator it(t);
    t->Close();
    EXPECT_EQ(t->GetCount(), 0);
    EXPECT_EQ(it.GetKey(), nullptr);
    EXPECT_FALSE(it.Next());
    // The iterator holds the table: clearing the last cell does not free it under the
    // iterator (which frees it when it goes).
    cell.Clear();
    EXPECT_EQ(t->GetRefCount(), 1);
  }
  VMHashTable closed;
  closed.Close();
  closed.Add(Int(2), Int(2));  // refused quietly once closed
  EXPECT_EQ(closed.GetCount(), 0);
}

// Nodes freed by one table are reused by the next, also when another thread built the
// table that frees them: every entry keeps its own key and value across the reuse.
TEST_F(HashTableTest, NodesFreedAndReusedKeepTheirEntries) {
  constexpr int kKeys = 3000;  // several chunks of nodes
  auto fill = [&](VMHashTable& t, int offset) {
    for (int i = 0; i < kKeys; ++i) t.Add(Int(i), Int(i + offset));
  };
  auto check = [&](VMHashTable& t, int offset) {
    ASSERT_EQ(t.GetCount(), kKeys);
    for (int i = 0; i < kKeys; ++i) {
      const VMValueCell* v = t.Find(Int(i));
      ASSERT_NE(v, nullptr) << i;
      ASSERT_EQ(v->v.iValue, i + offset) << i;
    }
  };
  auto* built = new VMHashTable;
  std::thread([&] { fill(*built, 7); }).join();
  check(*built, 7);
  VMHashTable second;
  fill(second, 11);
  // Half of the first table's nodes go back on this thread while the second table's stay.
  for (int i = 0; i < kKeys; i += 2) ASSERT_TRUE(built->Remove(Int(i)));
  VMHashTable third;
  fill(third, 13);
  delete built;
  check(second, 11);
  check(third, 13);
  third.RemoveAll();
  fill(third, 17);
  check(third, 17);
  check(second, 11);
}

// Each script run is a thread of its own: the nodes a finished run freed serve the next run
// instead of staying with the ended thread.
TEST_F(HashTableTest, NodesOfEndedThreadsServeLaterThreads) {
  auto run = [&] {
    std::thread([&] {
      VMHashTable t;
      for (int i = 0; i < 3000; ++i) t.Add(Int(i), Int(i));
      ASSERT_EQ(t.GetCount(), 3000);
    }).join();
  };
  run();
  const size_t afterFirst = VMHashNode::PooledChunks();
  for (int i = 0; i < 20; ++i) run();
  EXPECT_EQ(VMHashNode::PooledChunks(), afterFirst);
}

// Emptying a map hands its plain nodes back to the free list at once, beside the entries
// that must release what they hold: the next fill takes them again, no new chunks.
TEST_F(HashTableTest, EmptiedNodesServeTheNextFill) {
  VMHashTable t;
  auto fill = [&] {
    for (int i = 0; i < 3000; ++i) t.Add(Int(i), i % 10 == 3 ? Text("counted") : Int(i));
    ASSERT_EQ(t.GetCount(), 3000);
  };
  fill();
  t.RemoveAll();
  fill();
  const size_t before = VMHashNode::PooledChunks();
  for (int round = 0; round < 20; ++round) {
    t.RemoveAll();
    EXPECT_EQ(t.GetCount(), 0);
    fill();
  }
  EXPECT_EQ(VMHashNode::PooledChunks(), before);
  VMValueCell found;
  ASSERT_TRUE(t.Lookup(Int(13), found));
  EXPECT_STREQ(found.GetStringText(), "counted");
}

TEST_F(HashTableTest, AllocationFailures) {
  VMHashTable t;
  ExpectError(CatchException([&] {
                FailingAllocations fail(0);
                t.Add(Int(1), Int(1));
              }),
              1, "VMHashTable", 0);
  EXPECT_EQ(t.GetCount(), 0);
  VMHashBucket b;
  VMHashEntry e;
  e.m_oKey = Int(1);
  ExpectError(CatchException([&] {
                FailingAllocations fail(0);
                b.Add(e);
              }),
              1, "VMHashBucket", 182);
  b.Add(e);
  ExpectError(CatchException([&] {
                FailingAllocations fail(0);
                b.ToArray();
              }),
              3, "VMHashBucket", 160);
  ExpectError(CatchException([&] {
                FailingAllocations fail(0);
                b.InsertBeforeCurrent(e);
              }),
              1, "VMHashBucket", 299);
  ExpectError(CatchException([&] {
                FailingAllocations fail(0);
                b.InsertAfterCurrent(e);
              }),
              1, "VMHashBucket", 351);
  EXPECT_EQ(b.GetCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Buckets

class HashBucketTest : public HashTableTest {
 protected:
  VMHashEntry Entry(int32_t k) {
    VMHashEntry e;
    e.m_oKey = Int(k);
    e.m_oValue = Int(k * 10);
    return e;
  }
  std::vector<int32_t> Keys(const VMHashBucket& b) {
    std::vector<int32_t> out;
    std::unique_ptr<VMHashEntry[]> a = b.ToArray();
    for (int i = 0; i < b.GetCount(); ++i) out.push_back(a[static_cast<size_t>(i)].m_oKey.v.iValue);
    return out;
  }
  int32_t Current(VMHashBucket& b) { return b.CurrentEntry()->m_oKey.v.iValue; }
};

TEST_F(HashBucketTest, MovingAndWrapping) {
  VMHashBucket wraps(true);
  for (int k : {1, 2, 3}) wraps.Add(Entry(k));
  EXPECT_EQ(Current(wraps), 1);  // the first node is the current one
  wraps.MoveLast();
  EXPECT_TRUE(wraps.IsLast());
  EXPECT_TRUE(wraps.MoveNext());
  EXPECT_EQ(Current(wraps), 1);
  EXPECT_TRUE(wraps.MovePrev());
  EXPECT_EQ(Current(wraps), 3);

  VMHashBucket plain;
  for (int k : {1, 2}) plain.Add(Entry(k));
  EXPECT_TRUE(plain.IsFirst());
  EXPECT_FALSE(plain.MovePrev());
  EXPECT_TRUE(plain.MoveNext());
  EXPECT_FALSE(plain.MoveNext());
  EXPECT_EQ(Current(plain), 2);
}

TEST_F(HashBucketTest, InsertAndRemoveAroundTheCurrentNode) {
  VMHashBucket b;
  for (int k : {1, 2, 3}) b.Add(Entry(k));
  b.MoveNext();  // on 2
  b.InsertBeforeCurrent(Entry(7));
  b.InsertAfterCurrent(Entry(8));
  EXPECT_EQ(Keys(b), (std::vector<int32_t>{1, 7, 2, 8, 3}));
  VMHashEntry pair[2] = {Entry(20), Entry(21)};
  b.InsertAfterCurrent(pair, 2);  // in array order after the current node
  EXPECT_EQ(Keys(b), (std::vector<int32_t>{1, 7, 2, 20, 21, 8, 3}));
  b.MoveFirst();
  b.InsertBeforeCurrent(Entry(0));  // a new head
  EXPECT_EQ(Keys(b), (std::vector<int32_t>{0, 1, 7, 2, 20, 21, 8, 3}));

  b.MoveFirst();
  b.RemoveCurrent();  // the head: the next node is head and current
  EXPECT_EQ(Current(b), 1);
  b.MoveLast();
  b.RemoveCurrent();  // the tail: the previous node is tail and current
  EXPECT_EQ(Current(b), 8);
  EXPECT_TRUE(b.IsLast());
  b.MovePrev();
  b.RemoveCurrent();  // a middle node: the next one is current
  EXPECT_EQ(Current(b), 8);
  EXPECT_EQ(Keys(b), (std::vector<int32_t>{1, 7, 2, 20, 8}));

  VMHashBucket one;
  one.Add(Entry(5));
  one.RemoveCurrent();
  EXPECT_EQ(one.GetCount(), 0);
  EXPECT_EQ(one.ToArray(), nullptr);
}

TEST_F(HashBucketTest, ErrorsOfAnEmptyBucketAndOfNullArrays) {
  VMHashBucket b;
  ExpectError(CatchException([&] { b.RemoveCurrent(); }), 2, "VMHashBucket", 238);
  ExpectError(CatchException([&] { b.InsertBeforeCurrent(Entry(1)); }), 2, "VMHashBucket", 291);
  ExpectError(CatchException([&] { b.InsertAfterCurrent(Entry(1)); }), 2, "VMHashBucket", 343);
  ExpectError(CatchException([&] { b.CurrentEntry(); }), 2, "VMHashBucket", 429);
  ExpectError(CatchException([&] { b.MoveNext(); }), 2, "VMHashBucket", 472);
  ExpectError(CatchException([&] { b.MovePrev(); }), 2, "VMHashBucket", 494);
  ExpectError(CatchException([&] { VMHashBucket fromNull(nullptr, 3); }), 4, "VMHashBucket", 127);
  VMHashEntry one = Entry(1);
  ExpectError(CatchException([&] { VMHashBucket fromNone(&one, 0); }), 4, "VMHashBucket", 127);
  ExpectError(CatchException([&] { b.Add(nullptr, 2); }), 4, "VMHashBucket", 210);
  VMHashEntry out;
  EXPECT_FALSE(b.GetCurrent(out));
}

TEST_F(HashBucketTest, ErrorsWithoutACurrentNode) {
  VMHashBucket b;
  b.Add(Entry(1));
  VMHashTableTestAccess::ForgetCurrent(b);
  ExpectError(CatchException([&] { b.RemoveCurrent(); }), 5, "VMHashBucket", 241);
  ExpectError(CatchException([&] { b.InsertBeforeCurrent(Entry(2)); }), 5, "VMHashBucket", 294);
  ExpectError(CatchException([&] { b.InsertAfterCurrent(Entry(2)); }), 5, "VMHashBucket", 346);
  ExpectError(CatchException([&] { b.CurrentEntry(); }), 5, "VMHashBucket", 432);
  ExpectError(CatchException([&] { b.MoveNext(); }), 5, "VMHashBucket", 475);
  ExpectError(CatchException([&] { b.MovePrev(); }), 5, "VMHashBucket", 497);
  VMHashEntry out;
  EXPECT_FALSE(b.GetCurrent(out));
  EXPECT_EQ(b.GetCount(), 1);
}

TEST_F(HashBucketTest, CopiesDeepAndShallow) {
  VMHashBucket b(true);
  VMHashEntry e;
  e.m_oKey = Text("key");
  e.m_oValue = Int(1);
  b.Add(e);
  EXPECT_NE(b.CurrentEntry()->m_oKey.v.pString, e.m_oKey.v.pString);  // Add copies the text
  b.Add(Entry(2));
  b.MoveLast();

  VMHashBucket deep(b, false);
  EXPECT_TRUE(deep.Wraps());
  EXPECT_FALSE(deep.SharesNodes());
  EXPECT_EQ(deep.GetCount(), 2);
  EXPECT_TRUE(deep.IsFirst());  // current at the head
  EXPECT_NE(deep.CurrentEntry()->m_oKey.v.pString, b.ToArray()[0].m_oKey.v.pString);

  {
    VMHashBucket view(b, true);
    EXPECT_TRUE(view.SharesNodes());
    EXPECT_EQ(view.GetCount(), 2);
    EXPECT_TRUE(view.IsLast());
    EXPECT_EQ(view.CurrentEntry(), b.CurrentEntry());
  }  // never frees the nodes it shows
  EXPECT_EQ(b.GetCount(), 2);
  EXPECT_EQ(b.CurrentEntry()->m_oKey.v.iValue, 2);

  VMHashEntry array[2] = {Entry(4), Entry(5)};
  VMHashBucket fromArray(array, 2);
  EXPECT_EQ(Keys(fromArray), (std::vector<int32_t>{4, 5}));
  deep = fromArray;
  EXPECT_EQ(Keys(deep), (std::vector<int32_t>{4, 5}));
  deep.Add(deep);
  EXPECT_EQ(Keys(deep), (std::vector<int32_t>{4, 5, 4, 5}));
}


// ---------------------------------------------------------------------------------------
// The packed form: a map of INTEGER keys in order keeps its values in one array. Whatever
// is done to it, it answers as the same map kept in nodes throughout: every look-up, the
// bucket's position, the count, the errors, and the order a walk shows.

class PackedMapTest : public HashTableTest {
 protected:
  // Where the bucket of t stands, as a place from the head (-1: nowhere); a packed table
  // is not turned into nodes for it.
  static int Position(const VMHashTable& t) {
    if (VMHashTableTestAccess::IsPacked(t)) return static_cast<int>(VMHashTableTestAccess::PackedCurrent(t));
    const VMHashBucket& b = t.GetBucket(0);
    int i = 0;
    for (const VMHashNode* n = VMHashTableTestAccess::Head(b); n; n = n->m_poNext, ++i)
      if (n == VMHashTableTestAccess::Current(b)) return i;
    return -1;
  }
  static std::string Show(const VMValueCell* c) {
    if (!c) return "none";
    std::string s = std::to_string(c->v_type) + ":";
    if (c->v_type == DT_STRING) return s + (c->GetStringText() ? c->GetStringText() : "");
    if (c->v_type == DT_DOUBLE) return s + std::to_string(c->v.dValue);
    return s + std::to_string(c->v.iValue) + (c->m_bConstant ? "c" : "");
  }
  // The entries in order, walked on a copy (which leaves t as it is).
  static std::vector<std::string> Walk(const VMHashTable& t) {
    std::vector<std::string> out;
    VMHashTable copy(t);
    if (copy.GetCount() == 0) return out;
    copy.ForEach([&](const VMValueCell& k, VMValueCell& v) { out.push_back(Show(&k) + "=" + Show(&v)); });
    return out;
  }
  static std::string ErrorOf(const std::unique_ptr<VMException>& e) {
    return e ? std::to_string(e->GetErrorCode()) + "@" + std::to_string(e->GetLine()) : "-";
  }
};

TEST_F(PackedMapTest, APackedMapAnswersAsTheSameMapInNodes) {
  for (int32_t base : {0, 1, -3, INT32_MAX - 5}) {
    SCOPED_TRACE(base);
    VMHashTable packed, nodes;
    auto toNodes = [&] { (void)nodes.GetBucket(0); };  // nodes never stays packed
    std::mt19937 random(static_cast<uint32_t>(base) * 7919u + 11u);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t appended = 0;  // keys base, base + 1, ... added so far
    int32_t serial = 0, packedSteps = 0;
    auto key = [&](uint32_t i) { return Int(static_cast<int32_t>(static_cast<uint32_t>(base) + i)); };
    // Both tables get the same add through one of the ways the interpreter and the
    // built-ins add; the errors must agree too.
    auto add = [&](const VMValueCell& k, const VMValueCell& v) {
      uint32_t way = pick(4);
      std::string errors[2];
      int i = 0;
      for (VMHashTable* t : {&packed, &nodes}) {
        errors[i++] = ErrorOf(CatchException([&] {
          if (way == 0) return t->Add(k, v);
          if (way == 1 && t->TryAddInteger(k, v)) return;
          if (way == 2 && k.v_type == DT_INTEGER && !k.m_poMonitor && !vmtype::IsCountedType(v.v_type) &&
              !v.m_poMonitor && !t->IsClosed() && t->TryAddPlainInteger(k, v))
            return;
          t->AddExpiring(k, v);
        }));
      }
      EXPECT_EQ(errors[0], errors[1]);
      toNodes();
    };
    auto probe = [&]() {
      uint32_t span = appended + 6;
      return static_cast<int32_t>(static_cast<uint32_t>(base) + pick(span) - 3u);
    };
    for (int step = 0; step < 6000; ++step) {
      uint32_t what = pick(1000);
      if (what < 450) {
        add(key(appended++), pick(9) ? Int(serial++) : Double(serial++ + 0.5));
      } else if (what < 455) {
        VMValueCell text = Text("a text");
        add(key(appended++), text);
      } else if (what < 460) {
        VMValueCell k = key(appended++);
        k.m_bConstant = 1;  // a key cell with a flag the entry keeps
        add(k, Int(serial++));
      } else if (what < 465 && appended > 0) {
        add(key(pick(appended)), Int(serial++));  // an equal key again
      } else if (what < 470) {
        add(key(appended + 1 + pick(3)), Int(serial++));  // ahead of its turn
      } else if (what < 473) {
        VMValueCell k = Text("k");
        add(k, Int(serial++));
      } else if (what < 478) {
        add(Dword(static_cast<uint32_t>(probe())), Int(serial++));
      } else if (what < 830) {
        int32_t k = probe();
        uint32_t way = pick(5);
        std::string found[2];
        int i = 0;
        for (VMHashTable* t : {&packed, &nodes}) {
          VMValueCell cell = way == 4 ? Dword(static_cast<uint32_t>(k)) : Int(k);
          if (way == 0) {
            found[i++] = Show(t->FindInteger(k));
          } else if (way == 1) {
            VMValueCell out;
            found[i++] = t->Lookup(cell, out) ? Show(&out) : "none";
          } else if (way == 2) {
            found[i++] = t->HasKey(cell) ? "has" : "none";
          } else {
            found[i++] = Show(t->Find(cell));
          }
        }
        EXPECT_EQ(found[0], found[1]) << k;
      } else if (what < 840) {
        VMValueCell nil;  // a refused key: error 11 from both (a look-up of an empty map examines nothing)
        EXPECT_EQ(ErrorOf(CatchException([&] { packed.HasKey(nil); })),
                  ErrorOf(CatchException([&] { nodes.HasKey(nil); })));
      } else if (what < 855) {
        VMValueCell k = Int(probe());
        bool removed[2] = {false, false};
        std::string errors[2];
        int i = 0;
        for (VMHashTable* t : {&packed, &nodes}) {
          errors[i] = ErrorOf(CatchException([&] { removed[i] = t->Remove(k); }));
          ++i;
        }
        EXPECT_EQ(errors[0], errors[1]);
        EXPECT_EQ(removed[0], removed[1]);
        toNodes();
      } else if (what < 870) {
        packed.RemoveAll();
        nodes.RemoveAll();
        appended = 0;
      } else if (what < 885 && packed.GetCount() > 0) {
        // An iterator walks the same entries and locks both alike.
        std::vector<std::string> seen[2];
        std::string locked[2];
        int i = 0;
        for (VMHashTable* t : {&packed, &nodes}) {
          VMHashTableIterator it(t);
          do seen[i].push_back(Show(it.GetKey()) + "=" + Show(it.GetValue()));
          while (it.Next());
          locked[i] = ErrorOf(CatchException([&] { t->Add(Int(0), Int(0)); }));
          ++i;
        }
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(locked[0], "10@139");
        EXPECT_EQ(locked[1], "10@139");
      } else if (what < 895) {
        ASSERT_EQ(Walk(packed), Walk(nodes));
      } else {
        add(key(appended++), Int(serial++));
      }
      ASSERT_EQ(packed.GetCount(), nodes.GetCount()) << step;
      ASSERT_EQ(Position(packed), Position(nodes)) << step;
      ASSERT_FALSE(VMHashTableTestAccess::IsPacked(nodes));
      if (VMHashTableTestAccess::IsPacked(packed)) ++packedSteps;
    }
    EXPECT_EQ(Walk(packed), Walk(nodes));
    EXPECT_GT(packedSteps, 1000);  // the packed form was there for much of the run
  }
}

// Large packed maps outgrow their first arrays into mappings of their own; turned into
// nodes, they still hold every entry where it was.
TEST_F(PackedMapTest, LargePackedMapsGrowAndTurnIntoNodes) {
  VMHashTable t;
  const int n = 140000;
  for (int i = 0; i < n; ++i) {
    VMValueCell k = Int(i - 7), v = Int(i * 3);
    if (i % 2 || !t.TryAddPlainInteger(k, v)) t.AddExpiring(k, v);
  }
  ASSERT_TRUE(VMHashTableTestAccess::IsPacked(t));
  ASSERT_EQ(t.GetCount(), n);
  for (int i = 0; i < n; i += 997) ASSERT_EQ(Show(t.FindInteger(i - 7)), Show(&static_cast<const VMValueCell&>(Int(i * 3))));
  EXPECT_EQ(t.FindInteger(n - 7), nullptr);
  EXPECT_EQ(Position(t), n - 1);
  ASSERT_NE(t.FindInteger(5), nullptr);
  t.Add(Text("x"), Text("y"));  // leaves the packed form
  EXPECT_FALSE(VMHashTableTestAccess::IsPacked(t));
  EXPECT_EQ(Position(t), 12);   // still on the entry the look-up found
  EXPECT_EQ(t.GetCount(), n + 1);
  for (int i = 0; i < n; i += 991) ASSERT_EQ(t.FindInteger(i - 7)->v.iValue, i * 3);
  VMValueCell found;
  ASSERT_TRUE(t.Lookup(Text("x"), found));
  EXPECT_STREQ(found.GetStringText(), "y");
  std::vector<std::string> walk = Walk(t);
  ASSERT_EQ(walk.size(), static_cast<size_t>(n + 1));
  EXPECT_EQ(walk[0], "4:-7=4:0");
  EXPECT_EQ(walk[n - 1], "4:" + std::to_string(n - 8) + "=4:" + std::to_string((n - 1) * 3));
  t.RemoveAll();
  EXPECT_EQ(t.GetCount(), 0);
  t.Add(Int(40), Int(1));  // emptied, the map packs again from its new first key
  EXPECT_TRUE(VMHashTableTestAccess::IsPacked(t));
}

// Without memory the packed form stays as it was: its array's growth and its turn into
// nodes fail with error 1 and change nothing.
TEST_F(PackedMapTest, FailedAllocationsLeaveThePackedMapAsItWas) {
  VMHashTable t;
  for (int i = 0; i < 8; ++i) t.Add(Int(i), Int(i));  // the first array, full
  ExpectError(CatchException([&] {
                FailingAllocations fail(0);
                t.Add(Int(8), Int(8));
              }),
              1, "VMHashTable", 146);
  EXPECT_EQ(t.GetCount(), 8);
  for (int i = 8; i < 50; ++i) t.Add(Int(i), Int(i));
  ASSERT_TRUE(VMHashTableTestAccess::IsPacked(t));
  const std::vector<std::string> before = Walk(t);
  ASSERT_NE(t.FindInteger(20), nullptr);
  int failures = 0;
  for (long allowed = 0; allowed < 100; ++allowed) {
    std::unique_ptr<VMException> e;
    {
      VMValueCell k = Text("k");
      FailingAllocations fail(allowed);
      e = CatchException([&] { t.Add(k, Int(-1)); });
    }
    if (!e) break;
    ++failures;
    EXPECT_EQ(e->GetErrorCode(), 1);
    EXPECT_EQ(t.GetCount(), 50);
    EXPECT_EQ(Walk(t), before);
    EXPECT_EQ(Position(t), 20);
  }
  EXPECT_GT(failures, 40);  // every node of the turn could fail
  EXPECT_FALSE(VMHashTableTestAccess::IsPacked(t));
  EXPECT_EQ(t.GetCount(), 51);
  EXPECT_EQ(Position(t), 20);
}

// A cell the map gave out in place (Find) handed back to the same map as the key or the
// value of a change: the map in nodes keeps such a cell where it is while it changes, so
// the packed map must too, also when the change turns its entries into nodes or moves its
// array. Each case runs on a packed map and on the same map in nodes.
TEST_F(PackedMapTest, CellsOfTheMapHandedBackToItChangeItAsInNodes) {
  // {what, entries (key i has value 10 * i + 7, so that some values are keys too), the
  // change, given the map and the cell Find gives for a key}
  struct Case {
    const char* what;
    int entries;
    std::function<void(VMHashTable&, const VMValueCell& (*)(VMHashTable&, int32_t))> change;
  };
  static auto cell = [](VMHashTable& t, int32_t k) -> const VMValueCell& {
    VMValueCell key;
    key.MakeInteger(k);
    const VMValueCell* found = t.Find(key);
    EXPECT_NE(found, nullptr) << k;
    return *found;
  };
  const Case cases[] = {
      {"a value as the value under another key", 3, [&](VMHashTable& t, auto at) { t.Add(Int(100), at(t, 0)); }},
      {"a value as the value under a text key", 3,
       [&](VMHashTable& t, auto at) { t.AddExpiring(Text("k"), at(t, 1)); }},
      {"a value as a key out of turn", 5, [&](VMHashTable& t, auto at) { t.Add(at(t, 1), Int(-1)); }},
      {"a value as a key out of turn, expiring", 5,
       [&](VMHashTable& t, auto at) { t.AddExpiring(at(t, 0), at(t, 2)); }},
      {"a value as the key of a removal", 3, [&](VMHashTable& t, auto at) { EXPECT_FALSE(t.Remove(at(t, 0))); }},
      {"a value that is a key, removed", 2, [&](VMHashTable& t, auto at) {
         t.Add(Int(2), Int(0));
         EXPECT_TRUE(t.Remove(at(t, 2)));
       }},
      {"a value as the next key's value, the array full", 8, [&](VMHashTable& t, auto at) { t.Add(Int(8), at(t, 0)); }},
      {"a value as the next key's value, expiring, the array full", 16,
       [&](VMHashTable& t, auto at) { t.AddExpiring(Int(16), at(t, 3)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VMHashTable packed, nodes;
    for (VMHashTable* t : {&packed, &nodes})
      for (int i = 0; i < c.entries; ++i) t->Add(Int(i), Int(10 * i + 7));
    (void)nodes.GetBucket(0);
    ASSERT_TRUE(VMHashTableTestAccess::IsPacked(packed));
    for (VMHashTable* t : {&packed, &nodes}) c.change(*t, +cell);
    EXPECT_EQ(Walk(packed), Walk(nodes));
    EXPECT_EQ(packed.GetCount(), nodes.GetCount());
    EXPECT_EQ(Position(packed), Position(nodes));
  }
}

// An iterator that gave its lock back early lets the map change under it: emptied and
// filled again, the map packs anew, and the iterator must still see the entries and the
// bucket position the map in nodes shows it.
TEST_F(PackedMapTest, AnIteratorWithoutItsLockSeesAMapFilledAgainAsInNodes) {
  std::vector<std::string> seen[2];
  int i = 0;
  for (bool keepNodes : {false, true}) {
    VMHashTable t;
    t.Add(Text("a"), Int(1));
    VMHashTableIterator it(&t);
    it.Unlock();
    t.RemoveAll();
    if (keepNodes) {
      t.Add(Text("x"), Int(0));  // a first key that is no integer: the map stays in nodes
      t.Remove(Text("x"));
    }
    for (int k = 0; k < 3; ++k) t.Add(Int(k), Int(10 + k));
    do seen[i].push_back(Show(it.GetKey()) + "=" + Show(it.GetValue()));
    while (it.Next());
    VMHashTableIterator copy(it);  // a copy stands where the iterator ended
    seen[i].push_back(Show(copy.GetKey()));
    ++i;
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[1], (std::vector<std::string>{"4:0=4:10", "4:1=4:11", "4:2=4:12", "none"}));
}

// The node pool across threads, with maps whose integer keys in order would otherwise be
// packed and make no nodes at all: made to leave the packed form before their first
// entry, they take their nodes from the pool, on whichever thread adds them.
TEST_F(PackedMapTest, MapsInNodesTakeAndGiveBackPooledNodesAcrossThreads) {
  auto inNodes = [&](VMHashTable& t) {
    t.Add(Text("x"), Int(0));
    t.Remove(Text("x"));
  };
  auto fill = [&](VMHashTable& t, int offset) {
    for (int i = 0; i < 3000; ++i) t.Add(Int(i), Int(i + offset));
    ASSERT_FALSE(VMHashTableTestAccess::IsPacked(t));
  };
  auto check = [&](VMHashTable& t, int offset) {
    ASSERT_EQ(t.GetCount(), 3000);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(Show(t.FindInteger(i)), "4:" + std::to_string(i + offset)) << i;
  };
  // Nodes made on another thread, half of them freed here, the rest with the map.
  const size_t before = VMHashNode::PooledChunks();
  auto* built = new VMHashTable;
  std::thread([&] {
    inNodes(*built);
    fill(*built, 7);
  }).join();
  if (HX_NODE_POOL) {
    EXPECT_GT(VMHashNode::PooledChunks(), before);  // the fill made nodes
  }
  check(*built, 7);
  VMHashTable second;
  inNodes(second);
  fill(second, 11);
  for (int i = 0; i < 3000; i += 2) ASSERT_TRUE(built->Remove(Int(i)));
  VMHashTable third;
  inNodes(third);
  fill(third, 13);
  delete built;
  check(second, 11);
  check(third, 13);
  // The nodes of ended threads serve the threads after them: no new chunks.
  auto run = [&] {
    std::thread([&] {
      VMHashTable t;
      inNodes(t);
      fill(t, 0);
    }).join();
  };
  run();
  const size_t afterFirst = VMHashNode::PooledChunks();
  for (int i = 0; i < 20; ++i) run();
  EXPECT_EQ(VMHashNode::PooledChunks(), afterFirst);
}

// Copies between maps of either form: the copy holds the source's entries in order, stands
// on its first entry, finds what the source finds, and changing either leaves the other
// as it was. A copy onto itself changes nothing; a locked target refuses (error 10).
TEST_F(PackedMapTest, CopiesBetweenPackedMapsAndMapsInNodes) {
  // How a map is made: empty, packed, the same in nodes, or packed after an emptying.
  enum Form { kEmpty, kPacked, kNodes, kRepacked };
  auto make = [&](VMHashTable& t, Form form, int base) {
    if (form == kEmpty) return;
    if (form == kRepacked) {
      t.Add(Text("gone"), Int(0));
      t.RemoveAll();
    }
    for (int i = 0; i < 12; ++i) t.Add(Int(base + i), Int(100 * base + i));
    if (form == kNodes) (void)t.GetBucket(0);
    ASSERT_EQ(VMHashTableTestAccess::IsPacked(t), form != kNodes);
    ASSERT_NE(t.FindInteger(base + 5), nullptr);  // the source's position off its head
  };
  const Form forms[] = {kEmpty, kPacked, kNodes, kRepacked};
  std::vector<std::string> expected;  // what a copy of a source of each form shows
  for (Form from : forms) {
    for (Form to : forms) {
      for (bool assign : {false, true}) {
        SCOPED_TRACE(std::to_string(from) + " onto " + std::to_string(to) + (assign ? " by =" : " by CopyFrom"));
        VMHashTable source, target;
        make(source, from, 3);
        make(target, to, -7);
        const std::vector<std::string> before = Walk(source);
        const int sourcePosition = Position(source);
        if (assign)
          target = source;
        else
          target.CopyFrom(source);
        EXPECT_EQ(Walk(target), before);
        EXPECT_EQ(Walk(source), before);
        EXPECT_EQ(Position(source), sourcePosition);
        EXPECT_EQ(target.GetCount(), source.GetCount());
        if (source.GetCount() == 0) continue;
        EXPECT_EQ(Position(target), 0);
        EXPECT_EQ(Show(target.FindInteger(10)), Show(source.FindInteger(10)));
        EXPECT_EQ(target.FindInteger(-7), nullptr);
        target.Add(Int(15), Int(1));  // the next key of both
        target.Add(Text("t"), Int(2));
        EXPECT_EQ(Walk(source), before);
        EXPECT_EQ(target.GetCount(), source.GetCount() + 2);
      }
    }
    // Onto itself, and onto a locked map.
    VMHashTable t;
    make(t, from, 3);
    const std::vector<std::string> before = Walk(t);
    t.CopyFrom(t);
    t = t;
    EXPECT_EQ(Walk(t), before);
    VMHashTable locked;
    locked.Add(Int(0), Int(0));
    VMHashTableIterator it(&locked);
    EXPECT_EQ(ErrorOf(CatchException([&] { locked.CopyFrom(t); })), "10@81");
    EXPECT_EQ(ErrorOf(CatchException([&] { locked = t; })), "10@97");
    EXPECT_EQ(locked.GetCount(), 1);
  }
}

// A packed map large enough that its turn into nodes grows the direct part into a mapping
// of its own (past 2 MB of slots) and its array through several mappings: every entry is
// found where it was, before and after a removal from the middle turns it into nodes.
TEST_F(PackedMapTest, AVeryLargePackedMapTurnsIntoNodesWhole) {
  VMHashTable t;
  const int n = 300000;
  const int32_t base = INT32_MAX - 1000;  // the keys wrap past the 32-bit edge
  auto key = [&](int i) { return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(i)); };
  for (int i = 0; i < n; ++i) t.Add(Int(key(i)), Int(i));
  ASSERT_TRUE(VMHashTableTestAccess::IsPacked(t));
  ASSERT_NE(t.FindInteger(key(n / 3)), nullptr);
  EXPECT_TRUE(t.Remove(Int(key(n / 2))));
  EXPECT_FALSE(VMHashTableTestAccess::IsPacked(t));
  EXPECT_EQ(t.GetCount(), n - 1);
  for (int i = 0; i < n; ++i) {
    const VMValueCell* v = t.FindInteger(key(i));
    if (i == n / 2) {
      ASSERT_EQ(v, nullptr);
    } else {
      ASSERT_NE(v, nullptr) << i;
      ASSERT_EQ(v->v.iValue, i);
    }
  }
  EXPECT_EQ(t.FindInteger(key(n)), nullptr);
  EXPECT_EQ(t.FindInteger(key(-1)), nullptr);
  t.Add(Int(key(n)), Int(n));  // the next key joins the direct part
  EXPECT_EQ(Show(t.FindInteger(key(n))), "4:" + std::to_string(n));
  EXPECT_EQ(Position(t), n - 1);
}

}  // namespace
