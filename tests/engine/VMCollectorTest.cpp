// The cycle collector: groups of values that only hold one another go (native objects
// closed as FreeObject closes them), while every kind of outside holder keeps them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ValueTestSupport.h"
#include "engine/VMHashTable.h"
#include "engine/VMVector.h"

namespace {

// A map that counts its closes and its deletion.
class CountedMap : public VMHashTable {
 public:
  CountedMap(int* deaths, int* closes) : m_piDeaths(deaths), m_piCloses(closes) {}
  ~CountedMap() override { ++*m_piDeaths; }

 protected:
  void OnClose() override {
    ++*m_piCloses;
    VMHashTable::OnClose();
  }

 private:
  int* m_piDeaths;
  int* m_piCloses;
};

class CollectorTest : public MachineTest {
 protected:
  // A map recorded in the machine's object list, as the Map() built-in makes one.
  CountedMap* NewMap(VMValueCell& cell) {
    auto* map = new CountedMap(&m_iDeaths, &m_iCloses);
    m_oMachine.GetObjectList().Append(DT_HASHTABLE, map);
    cell.AdoptObject(DT_HASHTABLE, map);
    return map;
  }
  // Two maps that hold each other; a holds b under "next" and b holds a.
  void Pair(VMValueCell& a) {
    VMValueCell b;
    CountedMap* first = NewMap(a);
    CountedMap* second = NewMap(b);
    first->Add(Text("next"), b);
    second->Add(Text("next"), a);
  }
  int m_iDeaths = 0;
  int m_iCloses = 0;
};

TEST_F(CollectorTest, CyclesOfGarbageGoAndTheirObjectsAreClosed) {
  {
    VMValueCell self;
    NewMap(self)->Add(Text("self"), self);
    VMValueCell pair;
    Pair(pair);
  }
  EXPECT_EQ(m_iDeaths, 0);
  EXPECT_EQ(m_oMachine.GetObjectList().GetCount(), 3u);
  EXPECT_EQ(m_oMachine.CollectCycles(), 3u);
  EXPECT_EQ(m_iDeaths, 3);
  EXPECT_EQ(m_iCloses, 3);
  EXPECT_EQ(m_oMachine.GetObjectList().GetCount(), 0u);
  EXPECT_EQ(m_oMachine.CollectCycles(), 0u);
}

// Each kind of holder from outside the candidates keeps a cycle whole; once it lets go,
// the cycle goes.
TEST_F(CollectorTest, EveryOutsideHolderKeepsACycle) {
  struct Holder {
    const char* name;
    // Makes the holder of cell; the returned function lets go of it.
    std::function<std::function<void()>(VMVirtualMachine&, const VMValueCell&)> hold;
  };
  const Holder holders[] = {
      {"a cell", [](VMVirtualMachine&, const VMValueCell& cell) {
         auto held = std::make_shared<VMValueCell>(cell);
         return std::function<void()>([held] { held->Clear(); });
       }},
      {"a global", [](VMVirtualMachine& machine, const VMValueCell& cell) {
         VMVarBlock* g = machine.FindOrAddSymbol(machine.GetGlobalDictionary(), "held", 3);
         g->m_oValue = cell;
         return std::function<void()>([g] { g->m_oValue.Clear(); });
       }},
      {"a heap vector held by a cell", [](VMVirtualMachine& machine, const VMValueCell& cell) {
         auto held = std::make_shared<VMValueCell>();
         VMVectorBlock* v = machine.NewVector(1);
         v->Cells()[0] = cell;
         held->ShareBlock(DT_VECTOR, v);
         return std::function<void()>([held] { held->Clear(); });
       }},
      {"a native object that shows no cells", [](VMVirtualMachine&, const VMValueCell& cell) {
         auto held = std::make_shared<VMValueCell>();
         auto* opaque = new TestCollection(DT_QUEUE);
         opaque->Add(cell);
         held->AdoptObject(DT_QUEUE, opaque);
         return std::function<void()>([held] { held->Clear(); });
       }},
      {"an iterator", [](VMVirtualMachine&, const VMValueCell& cell) {
         auto it = std::make_shared<std::unique_ptr<VMHashTableIterator>>(
             std::make_unique<VMHashTableIterator>(static_cast<VMHashTable*>(cell.v.pNative)));
         return std::function<void()>([it] { it->reset(); });
       }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    m_iDeaths = m_iCloses = 0;
    std::function<void()> letGo;
    {
      VMValueCell a;
      Pair(a);
      letGo = holder.hold(m_oMachine, a);
    }
    EXPECT_EQ(m_oMachine.CollectCycles(), 0u);
    EXPECT_EQ(m_iDeaths, 0);
    EXPECT_EQ(m_iCloses, 0);
    letGo();
    EXPECT_EQ(m_oMachine.CollectCycles(), 2u);
    EXPECT_EQ(m_iDeaths, 2);
  }
}

// Script objects (heap blocks) in a cycle with a map go too, and the heap is back to what
// it held before.
TEST_F(CollectorTest, HeapObjectsInCyclesGo) {
  VMValueCell cls;
  cls.ShareBlock(DT_CLASS, m_oMachine.NewClass("Node", VMValueCell()));
  cls.v.pClass->m_iMemberCount = 1;
  size_t before = m_oMachine.GetHeap().GetLiveBlockCount();
  {
    VMValueCell first, second, map;
    first.ShareBlock(DT_OBJECT, m_oMachine.NewObject(cls));
    second.ShareBlock(DT_OBJECT, m_oMachine.NewObject(cls));
    NewMap(map)->Add(Text("object"), first);
    first.v.pObject->Members()[0] = second;
    second.v.pObject->Members()[0] = map;
    // A text and a plain vector hang off the cycle.
    VMVectorBlock* v = m_oMachine.NewVector(1);
    v->Cells()[0] = Text("leaf");
    static_cast<VMHashTable*>(map.v.pNative)->Add(Text("vector"), [&] {
      VMValueCell c;
      c.ShareBlock(DT_VECTOR, v);
      return c;
    }());
  }
  EXPECT_GT(m_oMachine.GetHeap().GetLiveBlockCount(), before);
  EXPECT_EQ(m_oMachine.CollectCycles(), 4u);  // two objects, the vector, the map
  EXPECT_EQ(m_iDeaths, 1);
  EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), before);
  cls.Clear();
}

// A long chain held from outside is marked without a deep stack, and stays.
TEST_F(CollectorTest, LongReachableChainsStay) {
  VMValueCell head;
  NewMap(head);
  VMValueCell at = head;
  for (int i = 0; i < 50000; ++i) {
    VMValueCell next;
    NewMap(next)->Add(Text("back"), at);  // a cycle along every link
    static_cast<VMHashTable*>(at.v.pNative)->Add(Text("next"), next);
    at = next;
  }
  at.Clear();
  EXPECT_EQ(m_oMachine.CollectCycles(), 0u);
  EXPECT_EQ(m_iDeaths, 0);
  head.Clear();
  EXPECT_EQ(m_oMachine.CollectCycles(), 50001u);
  EXPECT_EQ(m_iDeaths, 50001);
}

// A map of text keys and text values, closed into a cycle by each kind of value that
// holds cells (the map itself, a script vector, a native vector): while held from outside
// it keeps every entry, and once let go the texts go with it.
TEST_F(CollectorTest, TextEntriesOfMapsInCyclesStayWhileHeldAndGoWithThem) {
  struct Closer {
    const char* name;
    std::function<VMValueCell(VMVirtualMachine&, const VMValueCell&)> make;
  };
  const Closer closers[] = {
      {"the map", [](VMVirtualMachine&, const VMValueCell& map) { return map; }},
      {"a vector block", [](VMVirtualMachine& m, const VMValueCell& map) {
         VMValueCell c;
         c.ShareBlock(DT_VECTOR, m.NewVector(1));
         c.v.pVector->Cells()[0] = map;
         return c;
       }},
      {"a native vector", [](VMVirtualMachine& m, const VMValueCell& map) {
         auto* v = new VMVector;
         m.GetObjectList().Append(DT_USERVECTOR, v);
         VMValueCell c;
         c.AdoptObject(DT_USERVECTOR, v);
         v->AddItem(map);
         return c;
       }},
  };
  for (const Closer& closer : closers) {
    SCOPED_TRACE(closer.name);
    m_iDeaths = 0;
    size_t before = m_oMachine.GetHeap().GetLiveBlockCount();
    VMValueCell map;
    VMHashTable* table = NewMap(map);
    for (int i = 0; i < 40; ++i) {
      std::string k = "k" + std::to_string(i);
      table->Add(Text(k.c_str()), Text(("v" + k).c_str()));
    }
    table->Add(Text("closer"), closer.make(m_oMachine, map));
    EXPECT_EQ(m_oMachine.CollectCycles(), 0u);
    ASSERT_EQ(m_iDeaths, 0);
    for (int i = 0; i < 40; ++i) {
      std::string k = "k" + std::to_string(i);
      const VMValueCell* found = table->Find(Text(k.c_str()));
      ASSERT_NE(found, nullptr) << k;
      EXPECT_STREQ(found->GetStringText(), ("v" + k).c_str());
    }
    map.Clear();
    EXPECT_GE(m_oMachine.CollectCycles(), 1u);
    EXPECT_EQ(m_iDeaths, 1);
    EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), before);
  }
}

}  // namespace
