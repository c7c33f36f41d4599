#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ValueTestSupport.h"
#include "engine/VMByteArray.h"
#include "engine/VMException.h"
#include "engine/VMHeap.h"
#include "engine/VMVirtualMachine.h"

namespace {

class VirtualMachineTest : public MachineTest {};

TEST_F(VirtualMachineTest, InitRuntimeMakesStackDictionariesAndStreams) {
  VMVirtualChip* chip = m_oMachine.GetVirtualChip();
  EXPECT_EQ(chip->m_psStackTop - chip->m_psStackBase, 256);
  EXPECT_EQ(chip->m_psStackPointer, chip->m_psStackTop);
  EXPECT_EQ(chip->m_poCurrentFunction, nullptr);
  EXPECT_EQ(chip->m_oGlobalDictionary.v_type, DT_DICTIONARY);
  EXPECT_EQ(chip->m_oClassDictionary.v_type, DT_DICTIONARY);
  EXPECT_EQ(chip->m_oNilClass.v_type, DT_NIL);
  EXPECT_EQ(chip->m_oGlobalDictionary.v.pDictionary->m_oClass.v_type, DT_NIL);

  const struct {
    const char* name;
    FILE* stream;
    const VMValueCell& registerCell;
  } streams[] = {{"stdin", stdin, chip->m_oStdin}, {"stdout", stdout, chip->m_oStdout}, {"stderr", stderr, chip->m_oStderr}};
  for (const auto& s : streams) {
    VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), s.name);
    ASSERT_NE(entry, nullptr) << s.name;
    EXPECT_EQ(entry->GetKind(), 3);
    ASSERT_EQ(entry->m_oValue.v_type, DT_IO_STREAM) << s.name;
    EXPECT_EQ(entry->m_oValue.v.pStream->m_pStream, s.stream);
    EXPECT_EQ(s.registerCell.v.pStream, entry->m_oValue.v.pStream);
  }
}

TEST_F(VirtualMachineTest, SymbolsAreExactAndFirstMatchWins) {
  VMValueCell& globals = m_oMachine.GetGlobalDictionary();
  VMVarBlock* upper = m_oMachine.FindOrAddSymbol(globals, "Foo", 3);
  VMVarBlock* lower = m_oMachine.FindOrAddSymbol(globals, "foo", 5);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(m_oMachine.FindSymbol(globals, "Foo"), upper);
  EXPECT_EQ(m_oMachine.FindSymbol(globals, "fOO"), nullptr);

  upper->m_oValue.MakeInteger(11);
  VMVarBlock* again = m_oMachine.FindOrAddSymbol(globals, "Foo", 0);
  EXPECT_EQ(again, upper);
  EXPECT_EQ(again->GetKind(), 3);
  EXPECT_EQ(again->m_oValue.v.iValue, 11);

  // The chain keeps the newest entry first, and a second entry of a name made directly
  // is the one found.
  ASSERT_EQ(globals.v.pDictionary->m_oChain.v.pVar, lower);
  EXPECT_EQ(lower->m_oNext.v.pVar, upper);
  EXPECT_EQ(lower->m_oOwner.v.pDictionary, globals.v.pDictionary);
  VMVarBlock* shadow = m_oMachine.NewEntry(globals, "Foo", 4);
  EXPECT_EQ(m_oMachine.FindSymbol(globals, "Foo"), shadow);

  // Names compare cut at 255 characters: a longer name is found by its first 255.
  std::string longName(300, 'n');
  VMVarBlock* cut = m_oMachine.FindOrAddSymbol(globals, longName.c_str(), 3);
  EXPECT_STREQ(cut->GetName(), longName.c_str());
  EXPECT_EQ(m_oMachine.FindSymbol(globals, longName.substr(0, 255).c_str()), cut);
  EXPECT_EQ(m_oMachine.FindSymbol(globals, longName.c_str()), nullptr);
  EXPECT_EQ(m_oMachine.FindSymbol(VMValueCell(), "Foo"), nullptr);
}

TEST_F(VirtualMachineTest, ClassesAndObjects) {
  VMValueCell nil;
  VMValueCell base;
  base.ShareBlock(DT_CLASS, m_oMachine.NewClass("Base", nil));
  base.v.pClass->m_iMemberCount = 2;
  VMValueCell derived;
  derived.ShareBlock(DT_CLASS, m_oMachine.NewClass("Derived", base));
  EXPECT_EQ(m_oMachine.GetStackDepth(), 0);  // kept on the stack only while it was built
  VMClassBlock* c = derived.v.pClass;
  EXPECT_STREQ(c->m_oName.GetStringText(), "Derived");
  EXPECT_EQ(c->m_oBase.v.pClass, base.v.pClass);
  EXPECT_EQ(c->m_oMembers.v.pDictionary->m_oClass.v.pClass, c);
  EXPECT_EQ(c->m_oMethods.v.pDictionary->m_oClass.v.pClass, c);
  EXPECT_EQ(c->m_iMemberCount, 0);

  VMValueCell object;
  object.ShareBlock(DT_OBJECT, m_oMachine.NewObject(base));
  EXPECT_EQ(object.v.pObject->GetMemberCount(), 2);
  EXPECT_EQ(object.v.pObject->m_oClass.v.pClass, base.v.pClass);
  EXPECT_EQ(object.v.pObject->Members()[1].v_type, DT_NIL);
  object.v.pObject->Members()[0] = object;  // an object that refers to itself: freed at teardown
}

TEST_F(VirtualMachineTest, Strings) {
  VMStringBlock* inlined = m_oMachine.NewString(4, false);
  EXPECT_EQ(inlined->GetCapacity(), 5);
  EXPECT_FALSE(inlined->IsExternal());
  EXPECT_EQ(inlined->GetText(), inlined->InlineText());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(inlined->GetText()[i], 0);
  VMStringBlock* external = m_oMachine.NewString(4, true);
  EXPECT_EQ(external->GetCapacity(), 4);
  EXPECT_TRUE(external->IsExternal());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(external->GetText()[i], 0);
  VMStringBlock* text = m_oMachine.NewStringFromText("hey");
  EXPECT_EQ(text->GetCapacity(), 4);
  EXPECT_STREQ(text->GetText(), "hey");
  // Untaken blocks stay until the teardown, which frees them (the leak check sees it).
}

TEST_F(VirtualMachineTest, SegmentsGrowAsTheHeapRules) {
  VMHeap& heap = m_oMachine.GetHeap();
  ASSERT_EQ(heap.GetSegmentCount(), 1u);
  EXPECT_EQ(heap.GetSegmentWords(0), 10000u);
  // A request larger than a segment gets one of exactly its size.
  VMValueCell big;
  big.ShareBlock(DT_VECTOR, static_cast<VMVectorBlock*>(heap.AllocateBlock(DT_VECTOR, 12000 * 4)));
  EXPECT_EQ(heap.GetSegmentCount(), 2u);
  EXPECT_EQ(heap.GetSegmentWords(0), 12000u);
  // Fill the first segment, then a small request makes a segment of 10000 words.
  while (heap.GetSegmentCount() == 2u) m_oMachine.NewStringFromText("0123456789");
  EXPECT_EQ(heap.GetSegmentCount(), 3u);
  EXPECT_EQ(heap.GetSegmentWords(0), 10000u);
  // The large block's segment goes with it.
  size_t reserved = heap.GetReservedBytes();
  big.Clear();
  EXPECT_EQ(heap.GetSegmentCount(), 2u);
  EXPECT_EQ(heap.GetReservedBytes(), reserved - 48000);
}

TEST_F(VirtualMachineTest, AllocationFailureThrowsAndWritesNothing) {
  VMHeap& heap = m_oMachine.GetHeap();
  heap.SetLimit(heap.GetReservedBytes());
  CapturedOutput out;
  VMException* caught = nullptr;
  try {
    heap.AllocateBlock(DT_VECTOR, 100000);
  } catch (VMException* e) {
    caught = e;
  }
  ASSERT_NE(caught, nullptr);
  EXPECT_STREQ(caught->GetDescription(), "Insufficient memory");
  EXPECT_EQ(caught->GetKind(), VMException::KIND_FATAL);
  delete caught;
  EXPECT_EQ(out.Take(), "Error:[ Insufficient memory ]\r\n");
  heap.SetLimit(0);
}

TEST_F(VirtualMachineTest, StackPushAndPop) {
  VMValueCell nil;
  VMClassBlock* c = m_oMachine.NewClass("C", nil);
  m_oMachine.PushValue(c, DT_CLASS);
  m_oMachine.PushValue(reinterpret_cast<void*>(intptr_t{77}), DT_INTEGER);
  m_oMachine.PushValue(c, DT_STRING);  // other types carry no payload
  EXPECT_EQ(m_oMachine.GetStackDepth(), 3);
  EXPECT_EQ(m_oMachine.StackCell(0)->v_type, DT_STRING);
  EXPECT_EQ(m_oMachine.StackCell(0)->v.pString, nullptr);
  EXPECT_EQ(m_oMachine.StackCell(1)->v.iValue, 77);
  EXPECT_EQ(m_oMachine.StackCell(2)->v.pClass, c);
  EXPECT_EQ(m_oMachine.StackCell(3), nullptr);
  EXPECT_EQ(m_oMachine.StackCell(-1), nullptr);
  m_oMachine.StackCell(0)->Forget();
  m_oMachine.PopValue();
  m_oMachine.PopValue();
  m_oMachine.PopValue();
  EXPECT_EQ(m_oMachine.GetStackDepth(), 0);
  m_oMachine.PopValue();  // an empty stack stays empty
  EXPECT_EQ(m_oMachine.GetStackDepth(), 0);
}

// The built-in checks: their reports and exceptions.
class CheckTest : public MachineTest {
 protected:
  struct Outcome {
    std::string output;
    std::string description;
    std::string location;
    int line = -1;
    int kind = -1;
    bool thrown = false;
  };
  template <typename F>
  Outcome Run(F check) {
    Outcome outcome;
    CapturedOutput out;
    try {
      check();
    } catch (VMException* e) {
      outcome.thrown = true;
      outcome.description = e->GetDescription().GetText();
      outcome.location = e->GetLocation().GetText();
      outcome.line = e->GetLine();
      outcome.kind = e->GetKind();
      delete e;
    }
    outcome.output = out.Take();
    return outcome;
  }
  void SetUp() override {
    MachineTest::SetUp();
    m_oState.SetCurrentName("StringLength");
  }
};

TEST_F(CheckTest, ArgumentCount) {
  Outcome ok = Run([&] { EXPECT_EQ(m_oMachine.CheckArgumentCount(3, 3), 3); });
  EXPECT_FALSE(ok.thrown);
  EXPECT_EQ(ok.output, "");

  Outcome few = Run([&] { m_oMachine.CheckArgumentCount(2, 3); });
  EXPECT_TRUE(few.thrown);
  EXPECT_EQ(few.output, "Error:[ Too few arguments\r\n ]\r\n");
  EXPECT_EQ(few.description, "Function: StringLength Invalid Parameter Count.");
  EXPECT_EQ(few.location, "VMCoreVirtualMachine");
  EXPECT_EQ(few.line, 861);
  EXPECT_EQ(few.kind, 0);

  Outcome many = Run([&] { m_oMachine.CheckArgumentCount(4, 1); });
  EXPECT_EQ(many.output, "Error:[ Too many arguments\r\n ]\r\n");
  EXPECT_EQ(many.description, "Function: StringLength Invalid Parameter Count.");
}

TEST_F(CheckTest, ArgumentTypes) {
  VMValueCell text = Text("abc");
  VMValueCell number;
  number.MakeInteger(5);
  m_oMachine.PushCell(text);    // s1
  m_oMachine.PushCell(number);  // s0
  Outcome ok = Run([&] {
    m_oMachine.CheckArgumentTypes(0, DT_INTEGER);
    m_oMachine.CheckArgumentTypes(1, DT_STRING);
  });
  EXPECT_FALSE(ok.thrown);
  EXPECT_EQ(ok.output, "");

  // The program counter's offset in the current function's code.
  uint8_t code[16] = {};
  VMVirtualChip* chip = m_oMachine.GetVirtualChip();
  chip->m_pbCodeBase = code;
  chip->m_pbProgramCounter = code + 0x0C;
  Outcome bad = Run([&] { m_oMachine.CheckArgumentTypes(1, DT_DOUBLE); });
  EXPECT_TRUE(bad.thrown);
  EXPECT_EQ(bad.output,
            "Error:[ PC: 000c, Offset 1, Type STRING, Expected DOUBLE ]\r\n"
            "Error:[ Bad argument type ]\r\n");
  EXPECT_EQ(bad.description, "Function: StringLength Bad Arguments.");
  EXPECT_EQ(bad.line, 955);

  // A type code outside 0..49 never passes, whatever is expected.
  m_oMachine.StackCell(0)->v_type = 60;
  Outcome odd = Run([&] { m_oMachine.CheckArgumentTypes(0, 60); });
  EXPECT_TRUE(odd.thrown);
  EXPECT_EQ(odd.output,
            "Error:[ PC: 000c, Offset 0, Type (60), Expected (60) ]\r\n"
            "Error:[ Bad argument type ]\r\n");
  m_oMachine.StackCell(0)->v_type = DT_INTEGER;

  // An offset beyond the stack reads no cell.
  Outcome outside = Run([&] { m_oMachine.CheckArgumentTypes(5, DT_INTEGER); });
  EXPECT_TRUE(outside.thrown);
  EXPECT_EQ(outside.output,
            "Error:[ PC: 000c, Offset 5, Type (-1), Expected INTEGER ]\r\n"
            "Error:[ Bad argument type ]\r\n");
  chip->m_pbCodeBase = chip->m_pbProgramCounter = nullptr;
  m_oMachine.PopValue();
  m_oMachine.PopValue();
}

TEST_F(CheckTest, TypePairConstantAndStackRoom) {
  Outcome pair = Run([&] { m_oMachine.CheckTypePair(DT_STRING, DT_STRING); });
  EXPECT_FALSE(pair.thrown);
  Outcome badPair = Run([&] { m_oMachine.CheckTypePair(DT_BYTE, DT_DWORD); });
  EXPECT_TRUE(badPair.thrown);
  EXPECT_EQ(badPair.output,
            "Error:[ PC: 0000, Offset 27, Type BYTE, Expected DWORD ]\r\n"
            "Error:[ Bad argument type ]\r\n");
  EXPECT_EQ(badPair.description, "Function: StringLength Bad Arguments.");
  EXPECT_EQ(badPair.line, 992);

  Outcome constant = Run([&] { m_oMachine.ThrowConstantAssignment(); });
  EXPECT_TRUE(constant.thrown);
  EXPECT_EQ(constant.output, "");
  EXPECT_EQ(constant.description, "Function: StringLength Attempt to Assign Value to Constant.");
  EXPECT_EQ(constant.line, 820);

  Outcome room = Run([&] { m_oMachine.CheckStackRoom(256); });
  EXPECT_FALSE(room.thrown);
  Outcome overflow = Run([&] { m_oMachine.CheckStackRoom(257); });
  EXPECT_TRUE(overflow.thrown);
  EXPECT_EQ(overflow.output, "Error:[ Stack overflow ]\r\n");
  EXPECT_EQ(overflow.description, "Function: StringLength Invalid Parameter Count.");
  EXPECT_EQ(overflow.line, 1022);

  // A push into a full stack is refused the same way, before any write.
  VMVirtualChip* chip = m_oMachine.GetVirtualChip();
  VMValueCell* saved = chip->m_psStackPointer;
  chip->m_psStackPointer = chip->m_psStackBase;
  Outcome push = Run([&] { m_oMachine.PushCell(VMValueCell()); });
  EXPECT_TRUE(push.thrown);
  EXPECT_EQ(chip->m_psStackPointer, chip->m_psStackBase);
  chip->m_psStackPointer = saved;
}

TEST_F(CheckTest, LongNamesAreCutToKeepTheMessageWhole) {
  std::string name(255, 'N');
  m_oState.SetCurrentName(name.c_str());
  Outcome few = Run([&] { m_oMachine.CheckArgumentCount(0, 1); });
  ASSERT_EQ(few.description.size(), 255u);
  EXPECT_EQ(few.description.substr(0, 12), "Function: NN");
  EXPECT_EQ(few.description.substr(few.description.size() - 26), "N Invalid Parameter Count.");
}

TEST(VirtualMachine, BuiltinRegistrationAndStreamsOfAFreshMachine) {
  VMVirtualMachine machine;
  ASSERT_EQ(machine.InitRuntime(16, 0), 1);
  VMVarBlock* out = machine.FindSymbol(machine.GetGlobalDictionary(), "stdout");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->m_oValue.v_type, DT_IO_STREAM);
  // A stream value writes through its routines, a quoted STRING between double quotes.
  char buffer[64] = {};
  FILE* memory = fmemopen(buffer, sizeof buffer, "w");
  ASSERT_NE(memory, nullptr);
  VMValueCell stream;
  stream.ShareBlock(DT_IO_STREAM, machine.NewIoStream(&VMStreamRoutines::Standard(), memory));
  VMValueCell text;
  text.MakeString(machine.NewStringFromText("hi"));
  VMValueCell number;
  number.MakeInteger(12);
  machine.PrintToStream(stream, true, text);
  machine.PrintToStream(stream, true, number);
  machine.PrintToStream(stream, false, text);
  machine.PrintToStream(number, true, text);  // not a stream: nothing
  stream.Clear();  // an unreferenced stream of its own is closed with its block
  EXPECT_STREQ(buffer, "\"hi\"12hi");
}

class RecordingCompiler : public VMCompilerServices {
 public:
  int InitCodeBuffer(int size) override {
    m_iSize = size;
    return size >= 0;
  }
  void ReleaseCompilerRoots() override {
    ++m_iReleases;
    m_oLiteral.Clear();
  }
  int m_iSize = -1;
  int m_iReleases = 0;
  VMValueCell m_oLiteral;
};

TEST(VirtualMachine, RepeatedInitRuntimeReleasesTheEarlierRun) {
  RecordingCompiler compiler;
  int deaths = 0;
  {
    VMVirtualMachine machine;
    machine.SetCompiler(&compiler);
    ASSERT_EQ(machine.InitRuntime(32, 1000), 1);
    EXPECT_EQ(compiler.m_iSize, 1000);
    size_t baseline = machine.GetHeap().GetReservedBytes();

    // A recorded object holding a string of the heap, a global holding the object, a
    // compiler literal in the heap, and a large block.
    auto* q = new TestCollection(DT_QUEUE, &deaths);
    VMValueCell text;
    text.MakeString(machine.NewStringFromText("element"));
    q->Add(text);
    VMVarBlock* global = machine.FindOrAddSymbol(machine.GetGlobalDictionary(), "queue", 3);
    global->m_oValue.AdoptObject(DT_QUEUE, q);
    machine.GetObjectList().Append(DT_QUEUE, q);
    compiler.m_oLiteral = text;
    text.Clear();
    machine.GetHeap().AllocateBlock(DT_VECTOR, 200000);

    ASSERT_EQ(machine.InitRuntime(32, 1000), 1);
    EXPECT_EQ(compiler.m_iReleases, 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(machine.GetObjectList().GetCount(), 0u);
    EXPECT_EQ(machine.GetHeap().GetReservedBytes(), baseline);
    EXPECT_EQ(machine.FindSymbol(machine.GetGlobalDictionary(), "queue"), nullptr);
    EXPECT_NE(machine.FindSymbol(machine.GetGlobalDictionary(), "stderr"), nullptr);
  }
  EXPECT_EQ(compiler.m_iReleases, 2);
}

TEST(VirtualMachine, CompilerWithoutCodeBufferFailsTheStart) {
  RecordingCompiler compiler;
  VMVirtualMachine machine;
  machine.SetCompiler(&compiler);
  EXPECT_EQ(machine.InitRuntime(8, -1), 0);
  EXPECT_EQ(machine.InitRuntime(-1, 10), 0);
}

TEST(VirtualMachine, TeardownClosesRecordedObjectsAndFreesCycles) {
  int deaths = 0;
  auto* held = new TestCollection(DT_USERVECTOR, &deaths);  // its creator's reference stays outside
  {
    VMVirtualMachine machine;
    VMVirtualMachine* previous = VMVirtualMachine::SetCurrentMachine(&machine);
    ASSERT_EQ(machine.InitRuntime(32, 0), 1);
    // A vector that holds itself and a string: only the teardown can free it.
    auto* loop = new TestCollection(DT_USERVECTOR, &deaths);
    VMValueCell self;
    self.AdoptObject(DT_USERVECTOR, loop);
    loop->Add(self);
    VMValueCell text;
    text.MakeString(machine.NewStringFromText("inside"));
    loop->Add(text);
    machine.GetObjectList().Append(DT_USERVECTOR, loop);
    self.Clear();
    text.Clear();
    // An object held outside keeps its memory but is closed.
    machine.GetObjectList().Append(DT_USERVECTOR, held);
    VMValueCell inHeld;
    inHeld.MakeString(machine.NewStringFromText("gone"));
    held->Add(inHeld);
    inHeld.Clear();
    // A class and its dictionaries refer to each other.
    VMValueCell nil;
    VMValueCell c;
    c.ShareBlock(DT_CLASS, machine.NewClass("Cyclic", nil));
    machine.FindOrAddSymbol(machine.GetClassDictionary(), "Cyclic", 1)->m_oValue = c;
    EXPECT_EQ(deaths, 0);
    c.Clear();
    VMVirtualMachine::SetCurrentMachine(previous);
  }
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(held->IsClosed());
  EXPECT_EQ(held->GetElementCount(), 0);
  held->Release();
  EXPECT_EQ(deaths, 2);
}

TEST(VirtualMachine, ObjectListRecordsWeakly) {
  VMVirtualMachine machine;
  ASSERT_EQ(machine.InitRuntime(16, 0), 1);
  VMObjectList& list = machine.GetObjectList();
  int deaths = 0;
  {
    VMValueCell a, b;
    auto* first = new TestCollection(DT_HASHTABLE, &deaths);
    auto* second = new TestCollection(DT_QUEUE, &deaths);
    a.AdoptObject(DT_HASHTABLE, first);
    b.AdoptObject(DT_QUEUE, second);
    list.Append(DT_HASHTABLE, first);
    list.Append(DT_QUEUE, second);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.CountOf(DT_HASHTABLE, first), 1u);
    // FreeObject of a map removes exactly its record, then closes it.
    EXPECT_FALSE(list.FreeObject(DT_QUEUE, first));
    EXPECT_TRUE(first->IsClosed());
    EXPECT_TRUE(list.FreeObject(DT_HASHTABLE, first));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).m_poObject, second);
    // Garbage does not wait for the teardown: the last cell lets go, the record goes.
    b.Clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.GetCount(), 0u);
  }
  EXPECT_EQ(deaths, 2);

  // The record's release closes the objects of the types it handles.
  auto* array = new VMByteArray("abc");
  VMObjectRecord record{DT_BYTEARRAY, array};
  record.Release();
  EXPECT_EQ(record.m_iType, 0);
  EXPECT_EQ(record.m_poObject, nullptr);
  EXPECT_TRUE(array->IsClosed());
  auto* region = new TestCollection(DT_PAGE_REGION);
  VMObjectRecord other{DT_PAGE_REGION, region};
  other.Release();
  EXPECT_EQ(other.m_iType, 0);
  EXPECT_FALSE(region->IsClosed());
  array->Release();
  region->Release();
}

// Texts go the moment their last reference does, in every form (inline, with an external
// buffer, in a segment of their own) and from inside blocks that are being drained; their
// blocks come back for reuse, and the heap gives small blocks at hand without growing.
TEST_F(VirtualMachineTest, TextsGoAtOnceInEveryFormAndTheirBlocksComeBackWhole) {
  VMHeap& heap = m_oMachine.GetHeap();
  size_t liveBefore = heap.GetLiveBlockCount();
  size_t reservedBefore = heap.GetReservedBytes();
  const struct {
    const char* what;
    uint32_t length;
    bool external;
  } forms[] = {{"inline", 5, false}, {"external", 5, true}, {"own segment", 400, false}, {"empty", 0, false}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    VMStringBlock* s = m_oMachine.NewString(form.length, form.external);
    if (form.length) memset(s->m_pszText, 'x', form.length);
    VMValueCell alone, nested;
    alone.MakeString(s);
    // The same text held from a vector inside a vector: it goes while the outer one drains.
    VMVectorBlock* inner = m_oMachine.NewVector(2);
    inner->Cells()[0] = alone;
    inner->Cells()[1] = Text("second");
    VMStringBlock* second = inner->Cells()[1].v.pString;
    VMValueCell innerCell;
    innerCell.ShareBlock(DT_VECTOR, inner);
    nested.ShareBlock(DT_VECTOR, m_oMachine.NewVector(1));
    nested.v.pVector->Cells()[0] = innerCell;
    innerCell.Clear();
    alone.Clear();
    EXPECT_EQ(heap.GetLiveBlockCount(), liveBefore + 4);
    EXPECT_STREQ(nested.v.pVector->Cells()[0].v.pVector->Cells()[1].GetStringText(), "second");
    nested.Clear();
    EXPECT_EQ(heap.GetLiveBlockCount(), liveBefore);
    EXPECT_EQ(heap.GetReservedBytes(), reservedBefore);
    if (form.length == 5 && !form.external) {
      // A freed block of the size is the next one, whole and zeroed again, with the
      // header AllocateBlock gives.
      memset(s->InlineText(), 'y', 6);
      VMHeapBlock* again = heap.TakeSmallBlock(DT_STRING, sizeof(VMStringBlock) + 7);
      ASSERT_TRUE(again == s || again == second);
      VMHeapBlock* other = heap.AllocateBlock(DT_STRING, sizeof(VMStringBlock) + 7);
      for (VMHeapBlock* b : {again, other}) {
        EXPECT_EQ(b->m_bType, DT_STRING);
        EXPECT_EQ(b->m_bFlags, 0);
        EXPECT_EQ(b->m_wUnits, 5);
        EXPECT_EQ(b->GetRefCount(), 0u);
        EXPECT_EQ(b->m_poHeap, &heap);
        for (size_t k = sizeof(VMHeapBlock); k < 40; ++k) EXPECT_EQ(reinterpret_cast<char*>(b)[k], 0) << k;
      }
      for (VMHeapBlock* b : {again, other}) {
        auto* text = static_cast<VMStringBlock*>(b);
        text->m_iCapacity = 6;
        text->m_pszText = text->InlineText();
        VMValueCell c;
        c.MakeString(text);
      }
      EXPECT_EQ(heap.GetLiveBlockCount(), liveBefore);
    }
  }
  EXPECT_EQ(heap.TakeSmallBlock(DT_STRING, VMHeap::kSmallBlockLimit + 1), nullptr);
  // Filled up, the current segment has no room and no block of the size is free: the fast
  // way gives nothing and changes nothing, and the next block needs a new segment.
  size_t segments = heap.GetSegmentCount();
  size_t live = heap.GetLiveBlockCount();
  while (heap.TakeSmallBlock(DT_STRING, sizeof(VMStringBlock) + 12)) ++live;
  EXPECT_EQ(heap.GetSegmentCount(), segments);
  EXPECT_EQ(heap.GetLiveBlockCount(), live);
  m_oMachine.NewString(10, false);
  EXPECT_EQ(heap.GetSegmentCount(), segments + 1);
}

}  // namespace
