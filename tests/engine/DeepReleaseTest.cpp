// Releasing deep structures: chains of collections (native and heap) that each hold the
// next are released in flat stack use, whatever their depth. Each chain is built and
// dropped on a thread with a small stack, where nested destructors would overflow.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "engine/VMHashTable.h"
#include "engine/VMQueue.h"
#include "engine/VMStack.h"
#include "engine/VMVector.h"
#include "engine/VMVirtualMachine.h"

namespace {

constexpr int kDepth = 200000;
constexpr size_t kSmallStack = 256 * 1024;

// Runs body on a thread of its own with a stack of kSmallStack bytes.
void OnSmallStack(const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kSmallStack);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A new native collection of the kind that holds `inner` as its one element.
using Wrap = std::function<VMNativeObject*(const VMValueCell& inner)>;

struct Kind {
  const char* name;
  int32_t type;
  Wrap wrap;
};

VMValueCell Key() {
  VMValueCell key;
  key.MakeInteger(1);
  return key;
}

// A new collection of class C holding inner through its one-argument add.
template <class C, int (C::*Add)(const VMValueCell&)>
VMNativeObject* Holding(const VMValueCell& inner) {
  auto* c = new C;
  (c->*Add)(inner);
  return c;
}

VMNativeObject* MapHolding(const VMValueCell& inner) {
  auto* m = new VMHashTable;
  m->Add(Key(), inner);
  return m;
}

const Kind kKinds[] = {
    {"vector", DT_USERVECTOR, Holding<VMVector, &VMVector::AddItem>},
    {"map", DT_HASHTABLE, MapHolding},
    {"queue", DT_QUEUE, Holding<VMQueue, &VMQueue::EnQueue>},
    {"stack", DT_STACK, Holding<VMStack, &VMStack::Push>},
};

TEST(DeepRelease, ChainsOfEachNativeKindGoInFlatStack) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    bool done = false;
    OnSmallStack([&] {
      VMValueCell chain;
      for (int i = 0; i < kDepth; ++i) {
        VMValueCell outer;
        outer.AdoptObject(kind.type, kind.wrap(chain));
        chain = std::move(outer);
      }
      chain.Clear();
      done = true;
    });
    EXPECT_TRUE(done);
  }
}

TEST(DeepRelease, MixedChainsThroughHeapBlocksGoInFlatStack) {
  bool done = false;
  size_t liveAfter = 1;
  OnSmallStack([&] {
    VMVirtualMachine machine;
    if (machine.InitRuntime(256, 0) != 1) return;
    VMVirtualMachine* previous = VMVirtualMachine::SetCurrentMachine(&machine);
    size_t liveBefore = machine.GetHeap().GetLiveBlockCount();
    VMValueCell chain;
    for (int i = 0; i < kDepth; ++i) {
      // A heap vector holding the chain, then a native collection of the next kind
      // holding that vector.
      VMVectorBlock* block = machine.NewVector(1);
      block->Cells()[0] = chain;
      VMValueCell heapCell;
      heapCell.ShareBlock(DT_VECTOR, block);
      const Kind& kind = kKinds[i % 4];
      VMValueCell outer;
      outer.AdoptObject(kind.type, kind.wrap(heapCell));
      chain = std::move(outer);
    }
    chain.Clear();
    liveAfter = machine.GetHeap().GetLiveBlockCount() - liveBefore;
    VMVirtualMachine::SetCurrentMachine(previous);
    done = true;
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(liveAfter, 0u);
}

// Released objects are gone when the outermost release returns, in the order their
// holders let go of them.
TEST(DeepRelease, EveryObjectIsDeletedBeforeTheReleaseReturns) {
  struct Counted : VMVector {
    explicit Counted(int* deaths) : m_piDeaths(deaths) {}
    ~Counted() override { ++*m_piDeaths; }
    int* m_piDeaths;
  };
  int deaths = 0;
  VMValueCell chain;
  for (int i = 0; i < 1000; ++i) {
    auto* v = new Counted(&deaths);
    v->AddItem(chain);
    VMValueCell outer;
    outer.AdoptObject(DT_USERVECTOR, v);
    chain = std::move(outer);
  }
  EXPECT_EQ(deaths, 0);
  chain.Clear();
  EXPECT_EQ(deaths, 1000);
}

}  // namespace
