/*
 * Sorts the cell-holding values of one machine into reachable and garbage, then takes the garbage
 * apart. Collect fills a Graph with heap blocks and native objects, runs Subtract over the cells
 * of every node, and only then starts Mark from the nodes that still have references left. Both
 * visitors turn a cell into a node through Graph::Referent, so the node list must be complete
 * before the first pass and must not grow afterwards. What Mark did not reach is held, emptied and
 * let go, in that order.
 */
#include "engine/VMCollector.h"

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "engine/VMHeapBlocks.h"
#include "engine/VMVirtualMachine.h"

namespace {

// A type listed here needs a case in VisitBlockCells too. Without one, the references its blocks
// hold would not be subtracted, and what they refer to would look held from outside.
bool HoldsCells(int32_t type) {
  switch (type) {
    case DT_VECTOR:
    case DT_BYTECODE:
    case DT_OBJECT:
    case DT_CLASS:
    case DT_DICTIONARY:
    case DT_VAR:
      return true;
    default:
      return false;
  }
}

// Shows every cell of a heap block that holds cells.
void VisitBlockCells(VMHeapBlock* block, VMCellVisitor& visitor) {
  switch (block->m_bType) {
    case DT_VECTOR:
    case DT_BYTECODE: {
      auto* vector = static_cast<VMVectorBlock*>(block);
      for (int32_t i = 0; i < vector->m_iSize; ++i) visitor.Visit(vector->Cells()[i]);
      break;
    }
    case DT_OBJECT: {
      auto* object = static_cast<VMObjectBlock*>(block);
      visitor.Visit(object->m_oClass);
      for (int32_t i = 0; i < object->m_iMemberCount; ++i) visitor.Visit(object->Members()[i]);
      break;
    }
    case DT_CLASS: {
      auto* c = static_cast<VMClassBlock*>(block);
      for (const VMValueCell* cell : {&c->m_oName, &c->m_oBase, &c->m_oMembers, &c->m_oMethods}) visitor.Visit(*cell);
      break;
    }
    case DT_DICTIONARY: {
      auto* d = static_cast<VMDictionaryBlock*>(block);
      visitor.Visit(d->m_oClass);
      visitor.Visit(d->m_oChain);
      break;
    }
    case DT_VAR: {
      auto* v = static_cast<VMVarBlock*>(block);
      for (const VMValueCell* cell : {&v->m_oOwner, &v->m_oName, &v->m_oValue, &v->m_oNext}) visitor.Visit(*cell);
      break;
    }
    default:
      break;
  }
}

struct Candidate {
  void* m_pObject;
  int64_t m_llOutside;  // references not from another candidate
  bool m_bNative;
  bool m_bRoot;
  bool m_bReached;
};

// The index maps an address to a position, not to a pointer, because the vector may move its nodes
// while Add is still running. Pointers from Referent are good only once adding has ended.
class Graph {
 public:
  void Add(void* object, int64_t refs, bool native, bool root) {
    m_mIndex.emplace(object, m_vNodes.size());
    m_vNodes.push_back(Candidate{object, refs, native, root, false});
  }
  // The candidate a cell refers to, or null.
  Candidate* Referent(const VMValueCell& cell) {
    if (!vmtype::IsCountedType(cell.v_type)) return nullptr;
    void* target = vmtype::IsHeapType(cell.v_type) ? static_cast<void*>(cell.v.pBlock) : cell.v.pNative;
    if (!target) return nullptr;
    auto found = m_mIndex.find(target);
    return found == m_mIndex.end() ? nullptr : &m_vNodes[found->second];
  }
  void VisitCells(Candidate& c, VMCellVisitor& visitor) {
    if (c.m_bNative)
      static_cast<VMNativeObject*>(c.m_pObject)->VisitCells(visitor);
    else
      VisitBlockCells(static_cast<VMHeapBlock*>(c.m_pObject), visitor);
  }
  std::vector<Candidate>& Nodes() { return m_vNodes; }

 private:
  std::vector<Candidate> m_vNodes;
  std::unordered_map<const void*, size_t> m_mIndex;
};

// Takes one outside reference off each candidate a cell refers to.
class Subtract : public VMCellVisitor {
 public:
  // Two objects that hold only each other start at 1 and both drop to 0. If a stack cell also
  // holds the first, it starts at 2 and keeps 1, which makes it a starting point for Mark.
  explicit Subtract(Graph& graph) : m_rGraph(graph) {}
  void Visit(const VMValueCell& cell) override {
    if (Candidate* c = m_rGraph.Referent(cell)) --c->m_llOutside;
  }

 private:
  Graph& m_rGraph;
};

// Marks what the cells reach, with a work list (deep structures need no deep stack).
class Mark : public VMCellVisitor {
 public:
  explicit Mark(Graph& graph) : m_rGraph(graph) {}
  void Visit(const VMValueCell& cell) override {
    Candidate* c = m_rGraph.Referent(cell);
    if (c && !c->m_bReached) Reach(*c);
  }
  void Reach(Candidate& c) {
    // Set before the node is queued, so a cycle leading back here does not queue it again.
    c.m_bReached = true;
    m_vWork.push_back(&c - m_rGraph.Nodes().data());
  }
  void Run() {
    while (!m_vWork.empty()) {
      Candidate& c = m_rGraph.Nodes()[m_vWork.back()];
      m_vWork.pop_back();
      m_rGraph.VisitCells(c, *this);
    }
  }

 private:
  Graph& m_rGraph;
  std::vector<size_t> m_vWork;
};

}  // namespace

size_t VMCollector::Collect(VMVirtualMachine& machine) {
  VMHeap& heap = machine.GetHeap();
  Graph graph;
  heap.ForEachLiveBlock([&](VMHeapBlock* block) {
    // A block with count 0 would end with no outside references and look like garbage, so it is
    // entered as a root.
    if (HoldsCells(block->m_bType)) graph.Add(block, block->GetRefCount(), false, block->GetRefCount() == 0);
  });
  // Each object comes with a reference of ours, which is no outside holder.
  std::vector<VMNativeObject*> objects = machine.GetObjectList().TakeObjects();
  struct NoCells : VMCellVisitor {
    void Visit(const VMValueCell&) override {}
  } probe;
  // The probe visitor ignores the cells; only the result of VisitCells matters here, which tells
  // whether the object takes part at all.
  for (VMNativeObject* object : objects)
    if (object->VisitCells(probe)) graph.Add(object, int64_t{object->GetRefCount()} - 1, true, false);

  Subtract subtract(graph);
  for (Candidate& c : graph.Nodes()) graph.VisitCells(c, subtract);
  Mark mark(graph);
  for (Candidate& c : graph.Nodes())
    if ((c.m_bRoot || c.m_llOutside > 0) && !c.m_bReached) mark.Reach(c);
  mark.Run();

  // The garbage: each held by one more reference while the cycles are broken, so that
  // nothing goes before every one of them has let go of the others.
  std::vector<VMHeapBlock*> blocks;
  std::vector<VMNativeObject*> natives;
  for (Candidate& c : graph.Nodes()) {
    if (c.m_bReached) continue;
    if (c.m_bNative) {
      // No extra reference is needed for a native object: the one that came with the object list
      // lasts until the final loop.
      natives.push_back(static_cast<VMNativeObject*>(c.m_pObject));
    } else {
      auto* block = static_cast<VMHeapBlock*>(c.m_pObject);
      block->AddRef();
      blocks.push_back(block);
    }
  }
  // Natives are closed and blocks emptied while all of them are still held, so a cell dropped here
  // cannot destroy a block or object that a later step still uses.
  for (VMNativeObject* object : natives) machine.GetObjectList().FreeObject(object->GetTypeCode(), object);
  for (VMHeapBlock* block : blocks) heap.ClearContents(block);
  for (VMHeapBlock* block : blocks) block->Release();
  for (VMNativeObject* object : objects) object->Release();
  return blocks.size() + natives.size();
}
