#pragma once
// VMCollector: frees the cycles of garbage of one machine during its run.
//
// Reference counting frees everything else at once; what it cannot free is a group of
// values that only hold one another (a map that holds itself, two objects that refer to
// each other). The collector finds such groups by trial deletion: every candidate (each
// heap block that holds cells, each native object of the machine's object list that shows
// its cells) starts with its reference count, and each reference from one candidate to
// another is taken off. A candidate with references left is held from outside the
// candidates: the value stack, the register record, the globals and class dictionaries,
// the compiler's cells, an iterator, a cell of a built-in, another engine or thread, or a
// native object that does not show its cells. Those are the roots; whatever they reach
// lives, and the rest is garbage. Heap blocks no cell refers to at all are kept (their
// holder has a plain pointer). Garbage native objects are closed as FreeObject closes them
// (their record goes, files are flushed and closed, collections emptied); garbage heap
// blocks drop their cells; then everything goes as its count reaches zero.
//
// It runs only where nothing holds a plain pointer into the heap: between instructions of
// an outermost run (the interpreter decides when, see VMVirtualMachine::CollectionDue).
// One machine's thread.
#include <cstddef>

class VMVirtualMachine;

class VMCollector {
 public:
  // Collects the machine's cycles of garbage; the number of blocks and objects freed.
  static size_t Collect(VMVirtualMachine& machine);
};
