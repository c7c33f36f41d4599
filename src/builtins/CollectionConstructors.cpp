// The type constructors of the four linked collections: Vector, Queue, Stack and Map.
// Each takes no argument, makes an empty collection, records it in the machine's object
// list and returns a value of its type holding it.
#include "builtins/VMVirtualOpSys.h"
#include "engine/VMHashTable.h"
#include "engine/VMQueue.h"
#include "engine/VMStack.h"
#include "engine/VMVector.h"

namespace {

template <typename T>
int MakeCollection(VMVirtualOpSys& machine, VMValueCell& result, int32_t type) {
  machine.AdoptRecordedObject(result, type, new T);
  return 0;
}

}  // namespace

int VMVirtualOpSys::Vector(int n) {
  NameBuiltin("Vector");
  CheckArgumentCount(n, 0);
  return MakeCollection<VMVector>(*this, ResultCell(n), DT_USERVECTOR);
}

int VMVirtualOpSys::Queue(int n) {
  NameBuiltin("Queue");
  CheckArgumentCount(n, 0);
  return MakeCollection<VMQueue>(*this, ResultCell(n), DT_QUEUE);
}

int VMVirtualOpSys::Stack(int n) {
  NameBuiltin("Stack");
  CheckArgumentCount(n, 0);
  return MakeCollection<VMStack>(*this, ResultCell(n), DT_STACK);
}

int VMVirtualOpSys::Map(int n) {
  NameBuiltin("Map");
  CheckArgumentCount(n, 0);
  return MakeCollection<VMHashTable>(*this, ResultCell(n), DT_HASHTABLE);
}
