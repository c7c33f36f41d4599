/*
 * Exercises value cells from their empty state up to their printed form. Cells are filled with
 * plain values through the Make methods, with counted heap blocks through ShareBlock, or with
 * native objects through AdoptObject; copying, AssignValue and Clear then move those references
 * around. The checks follow the effects from outside, through reference counts, the heap's live
 * block count and a deaths counter handed to test collections. The fixture's m_oMachine supplies
 * the blocks, and AssignValue also depends on which machine is current. Two small helpers, Format
 * and Printed, turn a cell into text for the last group of tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "ValueTestSupport.h"
#include "engine/VMByteArray.h"
#include "engine/VMValueCell.h"
#include "engine/VMVirtualMachine.h"
#include "platform/Numbers.h"

namespace {

TEST(VMValueType, NamesByCode) {
  // Codes with a name and codes without one are mixed on purpose: 29 and 50 lie next to named
  // codes and -1 lies below the range, and these give the number in parentheses. The comparison is
  // exact, so the spelling and spacing in this table are part of what callers get.
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "NIL"},           {1, "CLASS"},         {5, "STRING"},           {7, "CODE"},
      {9, "VAR"},           {11, "KERNEL_HANDLE"}, {16, "FILE_FIND_HANDLE"}, {18, "REMOTE_FUNCTION"},
      {25, "BYTEARRRAY"},   {26, "USERVECTOR"},   {28, "DB CONNECTION"},    {29, "(29)"},
      {30, "REPORT PAGE"},  {36, "SQL LITE2 DB"}, {41, "SQL LITE2 ROWSET"}, {45, "THREAD POOL"},
      {48, "SQL LITE3 ROWSET"}, {49, "INT64"},    {50, "(50)"},             {-1, "(-1)"},
  };
  for (const auto& c : cases) EXPECT_STREQ(TypeName(c.code), c.name) << c.code;
}

// The two codes give texts of different lengths, "(29)" and "(1234567)", so a buffer shared
// between the threads would show up as a mismatch in one of them.
TEST(VMValueType, UnnamedCodesAreThreadSafe) {
  // Each thread sees its own "(%d)" text, whatever the other thread formats meanwhile.
  auto worker = [](int code, bool* ok) {
    std::string expected = "(" + std::to_string(code) + ")";
    *ok = true;
    for (int i = 0; i < 20000; ++i) {
      const char* name = TypeName(code);
      // Compares the characters, not the pointer. One mismatch leaves the result false for good,
      // since nothing in the loop sets it back to true.
      if (expected != name) *ok = false;
    }
  };
  bool ok1 = false, ok2 = false;
  std::thread a(worker, 29, &ok1), b(worker, 1234567, &ok2);
  // The joins must come before the results are read: ok1 and ok2 are plain bools written by the
  // threads, and joining is what makes those writes visible here.
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

TEST(VMValueCell, LayoutAndNewCell) {
  // Checked at compile time, so a new or widened member that changes the 32 bytes stops the build
  // instead of failing a run.
  static_assert(sizeof(VMValueCell) == 32);
  VMValueCell cell;
  EXPECT_EQ(cell.v_type, DT_NIL);
  EXPECT_EQ(cell.m_bConstCast + cell.m_bConstant + cell.m_bSynchronized + cell.m_bTypeLock, 0);
  EXPECT_EQ(cell.m_poMonitor, nullptr);
  EXPECT_EQ(cell.v.adwWords[0], 0u);
  EXPECT_TRUE(cell.IsAssignable());
  // Each flag is tried alone: m_bConstCast goes back to 0 before m_bConstant is set, so the second
  // refusal can't come from the first flag.
  cell.m_bConstCast = 1;
  EXPECT_FALSE(cell.IsAssignable());
  cell.m_bConstCast = 0;
  cell.m_bConstant = 1;
  EXPECT_FALSE(cell.IsAssignable());
}

class ValueCellTest : public MachineTest {};

// Zero is false for the numbers and for three handle types, but a FILE_FIND_HANDLE, a COLOR and a
// STRING are true even when zero or empty. The -0.0 row matters because its bits differ from those
// of 0.0 although the two compare equal.
TEST_F(ValueCellTest, TruthTable) {
  auto handle = [](int type, uintptr_t h) {
    VMValueCell c;
    c.MakeHandle(type, h);
    return c;
  };
  VMValueCell nil, i0, i5, d0, dNeg0, dHalf, b0, b1, dw0, c0, s;
  i0.MakeInteger(0);
  i5.MakeInteger(-5);
  d0.MakeDouble(0.0);
  dNeg0.MakeDouble(-0.0);
  dHalf.MakeDouble(0.5);
  b0.MakeByte(0);
  b1.MakeByte(1);
  dw0.MakeDword(0);
  c0.MakeColor(0);
  s = Text("");
  const struct {
    VMValueCell cell;
    bool truth;
    const char* what;
  } cases[] = {
      {nil, false, "NIL"},
      {i0, false, "INTEGER 0"},
      {i5, true, "INTEGER -5"},
      {d0, false, "DOUBLE 0.0"},
      {dNeg0, false, "DOUBLE -0.0"},
      {dHalf, true, "DOUBLE 0.5"},
      {b0, false, "BYTE 0"},
      {b1, true, "BYTE 1"},
      {dw0, false, "DWORD 0"},
      {handle(DT_KERNEL_HANDLE, 0), false, "KERNEL_HANDLE 0"},
      {handle(DT_GENERIC_HANDLE, 0), false, "GENERIC_HANDLE 0"},
      {handle(DT_NT_FILE_HANDLE, 0), false, "NT_FILE_HANDLE 0"},
      {handle(DT_FILE_FIND_HANDLE, 0), true, "FILE_FIND_HANDLE 0"},
      {handle(DT_KERNEL_HANDLE, 7), true, "KERNEL_HANDLE 7"},
      {c0, true, "COLOR 0"},
      {s, true, "empty STRING"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.cell.IsTrue(), c.truth) << c.what;
  // A vector of no elements is true as well, so truth does not follow from the element count.
  VMValueCell vector;
  vector.ShareBlock(DT_VECTOR, m_oMachine.NewVector(0));
  EXPECT_TRUE(vector.IsTrue());
}

TEST_F(ValueCellTest, CopiesShareAndCountReferences) {
  VMValueCell a = Text("shared");
  // A raw pointer adds no reference, so the counts below are those of the cells alone. It may be
  // followed as long as a still holds the block.
  VMStringBlock* block = a.v.pString;
  EXPECT_EQ(block->GetRefCount(), 1u);
  {
    VMValueCell b(a);
    VMValueCell c;
    c = a;
    VMValueCell d;
    d.CopyValue(a);
    // One reference each for a, b, c and d: the copy constructor, the assignment operator and
    // CopyValue all share the block instead of duplicating it. Leaving the scope drops three of
    // them.
    EXPECT_EQ(block->GetRefCount(), 4u);
    // Aliases see an in-place change of the text.
    b.v.pString->m_pszText[0] = 'S';
    EXPECT_STREQ(a.GetStringText(), "Shared");
    EXPECT_STREQ(d.GetStringText(), "Shared");
  }
  EXPECT_EQ(block->GetRefCount(), 1u);
  // Taken just before the release, so the check is a difference of one and does not depend on how
  // many blocks the machine made for itself.
  size_t live = m_oMachine.GetHeap().GetLiveBlockCount();
  a.Clear();
  EXPECT_EQ(a.v_type, DT_NIL);
  EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), live - 1);
  // The freed block is reused by the next block of its size.
  VMValueCell again = Text("shared");
  // Here block is used as an address only; the text it pointed to was freed by a.Clear(). Asking
  // for the same length again is what makes the sizes match.
  EXPECT_EQ(again.v.pString, block);
}

// The depth is the point: a release that called itself for each level would need about 100000
// nested calls and could exhaust the thread's stack.
TEST_F(ValueCellTest, VectorReleasesItsCellsWithoutRecursion) {
  // A chain of 100000 vectors, each holding the next: freeing the head frees them all.
  size_t before = m_oMachine.GetHeap().GetLiveBlockCount();
  VMValueCell head;
  head.ShareBlock(DT_VECTOR, m_oMachine.NewVector(1));
  // Points into the newest vector's single cell. It stays usable because head keeps the whole
  // chain alive while the loop hangs the next vector there.
  VMValueCell* tail = &head.v.pVector->Cells()[0];
  for (int i = 0; i < 100000; ++i) {
    tail->ShareBlock(DT_VECTOR, m_oMachine.NewVector(1));
    tail = &tail->v.pVector->Cells()[0];
  }
  *tail = Text("end");
  // The head vector, 100000 chained vectors and the closing string make 1 + 100000 + 1 = 100002
  // blocks.
  EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), before + 100002);
  head.Clear();
  EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), before);
}

TEST_F(ValueCellTest, NativeObjectLivesWhileACellHoldsIt) {
  int deaths = 0;
  VMValueCell a;
  a.AdoptObject(DT_QUEUE, new TestCollection(DT_QUEUE, &deaths));
  VMValueCell b = a;
  // Two cells, two references: AdoptObject took over the reference the new object came with and
  // did not add one. An extra count here would keep deaths at 0 to the end.
  EXPECT_EQ(a.v.pNative->GetRefCount(), 2);
  a.Clear();
  EXPECT_EQ(deaths, 0);
  // Storing a plain value also has to let go of what the cell held; b has the last reference, so
  // the object dies here.
  b.MakeInteger(3);
  EXPECT_EQ(deaths, 1);
}

TEST_F(ValueCellTest, AssignValueCopiesTextsWithTheSourceCapacity) {
  VMValueCell source;
  // An inline string of length 10 has capacity 11 and starts zeroed, so copying three letters
  // without a terminator still leaves "abc" properly ended. The unused room is what the capacity
  // check below looks at.
  VMStringBlock* roomy = m_oMachine.NewString(10, false);
  memcpy(roomy->m_pszText, "abc", 3);
  source.MakeString(roomy);
  VMValueCell target;
  AssignValue(target, source);
  ASSERT_EQ(target.v_type, DT_STRING);
  EXPECT_NE(target.v.pString, source.v.pString);
  // The source text is inline, yet its copy uses an external buffer of the same capacity, so the
  // form is not carried over with the text.
  EXPECT_TRUE(target.v.pString->IsExternal());
  EXPECT_EQ(target.GetStringCapacity(), source.GetStringCapacity());
  EXPECT_STREQ(target.GetStringText(), "abc");
  target.v.pString->m_pszText[0] = 'X';
  EXPECT_STREQ(source.GetStringText(), "abc");

  // Without a current machine the text is shared.
  VMVirtualMachine* current = VMVirtualMachine::SetCurrentMachine(nullptr);
  VMValueCell shared;
  AssignValue(shared, source);
  EXPECT_EQ(shared.v.pString, source.v.pString);
  // Restores the fixture's current machine. The check above is an EXPECT, which continues on
  // failure, so this line is reached either way; an ASSERT there would return with no current
  // machine set.
  VMVirtualMachine::SetCurrentMachine(current);
}

TEST_F(ValueCellTest, AssignValueOverTheSameTextAndFromInsideTheTarget) {
  // Two cells sharing one text: the target lets go of it and still copies it.
  VMValueCell a = Text("same");
  VMValueCell b = a;
  AssignValue(b, a);
  EXPECT_STREQ(b.GetStringText(), "same");
  EXPECT_STREQ(a.GetStringText(), "same");
  EXPECT_NE(a.v.pString, b.v.pString);

  // The source is an element of the vector the target releases.
  VMValueCell target;
  target.ShareBlock(DT_VECTOR, m_oMachine.NewVector(1));
  target.v.pVector->Cells()[0] = Text("inner");
  // This reference points into a vector that target alone holds. AssignValue must secure the text
  // before it releases the vector, and inner must not be read after the call because its cell is
  // gone.
  const VMValueCell& inner = target.v.pVector->Cells()[0];
  AssignValue(target, inner);
  ASSERT_EQ(target.v_type, DT_STRING);
  EXPECT_STREQ(target.GetStringText(), "inner");
}

TEST_F(ValueCellTest, AssignValueBetweenCollections) {
  int deaths = 0;
  auto* q1 = new TestCollection(DT_QUEUE, &deaths);
  auto* q2 = new TestCollection(DT_QUEUE, &deaths);
  q2->Add(Text("x"));
  VMValueCell one, two;
  // Has to run before one adopts q1; afterwards the same call would put a queue into q2 instead of
  // a NIL.
  q2->Add(one);  // a NIL
  one.AdoptObject(DT_QUEUE, q1);
  two.AdoptObject(DT_QUEUE, q2);
  VMValueCell alias = one;

  // Same type: the target keeps its own queue, refilled with copies.
  AssignValue(one, two);
  EXPECT_EQ(one.v.pNative, q1);
  ASSERT_EQ(q1->GetElementCount(), 2);
  // The elements are copied like single values: the string in q1 is a block of its own, not a
  // second reference to the one in q2.
  EXPECT_NE(q1->m_vElements[0].v.pString, q2->m_vElements[0].v.pString);
  EXPECT_STREQ(q1->m_vElements[0].GetStringText(), "x");
  EXPECT_EQ(alias.v.pNative->GetElementCount(), 2);  // an alias sees its own queue refilled

  // Both cells already share one queue: nothing is lost.
  VMValueCell same = two;
  // Source and target are the same queue here. Emptying the target before reading the source would
  // leave 0 elements, while the expected count stays 2.
  AssignValue(same, two);
  EXPECT_EQ(q2->GetElementCount(), 2);

  // Another type: the target lets go of its queue and shares the source's stack.
  VMValueCell stack;
  stack.AdoptObject(DT_STACK, new TestCollection(DT_STACK, &deaths));
  alias.Clear();
  AssignValue(one, stack);
  EXPECT_EQ(deaths, 1);  // q1 had no other holder
  EXPECT_EQ(one.v_type, DT_STACK);
  EXPECT_EQ(one.v.pNative, stack.v.pNative);
  EXPECT_EQ(stack.v.pNative->GetRefCount(), 2);
}

// The target keeps its own array object, which grows from 3 to 4 bytes. Changing b afterwards
// shows that the bytes were copied, as a still starts with 'w'.
TEST_F(ValueCellTest, AssignValueByteArraysRefillTheTarget) {
  auto* a = new VMByteArray("abc");
  auto* b = new VMByteArray("wxyz");
  VMValueCell ca, cb;
  ca.AdoptObject(DT_BYTEARRAY, a);
  cb.AdoptObject(DT_BYTEARRAY, b);
  AssignValue(ca, cb);
  EXPECT_EQ(ca.v.pNative, a);
  EXPECT_EQ(a->GetLength(), 4);
  EXPECT_EQ(a->GetAt(3), 'z');
  b->SetAt(0, 'Q');
  EXPECT_EQ(a->GetAt(0), 'w');
}

TEST_F(ValueCellTest, AssignValueFlagsMonitorAndTypeLock) {
  VMValueCell constant;
  constant.MakeInteger(5);
  constant.m_bConstant = 1;
  constant.m_bConstCast = 1;
  constant.m_bSynchronized = 1;
  constant.m_bTypeLock = 1;
  auto* monitor = new VMDataMonitor();
  // The cell takes over the monitor's first reference. The assignment to target adds the second,
  // which gives the count of 2 checked below.
  constant.SetMonitor(monitor);

  VMValueCell target;
  AssignValue(target, constant);
  EXPECT_EQ(target.v.iValue, 5);
  EXPECT_EQ(target.m_bConstant, 1);
  EXPECT_EQ(target.m_bConstCast, 1);
  EXPECT_EQ(target.m_bSynchronized, 1);
  EXPECT_EQ(target.m_bTypeLock, 0);  // not copied
  EXPECT_EQ(target.m_poMonitor, monitor);
  EXPECT_EQ(monitor->GetRefCount(), 2);

  // Clearing one holder leaves the monitor to the other.
  constant.Clear(true);
  EXPECT_EQ(monitor->GetRefCount(), 1);
  EXPECT_EQ(target.m_poMonitor, monitor);
  // With false, Clear keeps the monitor and the synchronized flag but still resets the constant
  // flag, so the cell becomes assignable while its locking stays in place. With true, as above,
  // the monitor is let go.
  target.Clear(false);
  EXPECT_EQ(target.m_poMonitor, monitor);
  EXPECT_EQ(target.m_bSynchronized, 1);
  EXPECT_EQ(target.m_bConstant, 0);

  // A type-locked target refuses another type and takes its own.
  VMValueCell locked;
  locked.MakeInteger(1);
  locked.m_bTypeLock = 1;
  VMValueCell text = Text("t");
  AssignValue(locked, text);
  // The refusal is silent: the call returns normally and the cell keeps its type, so a caller
  // learns of it only by looking at the target.
  EXPECT_EQ(locked.v_type, DT_INTEGER);
  VMValueCell seven;
  seven.MakeInteger(7);
  AssignValue(locked, seven);
  EXPECT_EQ(locked.v.iValue, 7);
  EXPECT_EQ(locked.m_bTypeLock, 1);

  // Self-assignment changes nothing.
  VMValueCell self = Text("me");
  VMStringBlock* block = self.v.pString;
  AssignValue(self, self);
  // Without a check for the same cell, the text would be copied into a new block, as it is between
  // two different cells.
  EXPECT_EQ(self.v.pString, block);
}

TEST_F(ValueCellTest, ClosedObjectStaysValidForItsHolders) {
  int deaths = 0;
  auto* q = new TestCollection(DT_QUEUE, &deaths);
  q->Add(Text("element"));
  VMValueCell a, b;
  a.AdoptObject(DT_QUEUE, q);
  b = a;
  m_oMachine.GetObjectList().Append(DT_QUEUE, q);
  // True means the record was found and removed. The list holds no reference of its own, so this
  // closes the object and drops its elements but leaves its memory to a and b.
  EXPECT_TRUE(m_oMachine.GetObjectList().FreeObject(DT_QUEUE, q));
  a.Clear();
  EXPECT_EQ(deaths, 0);
  EXPECT_TRUE(b.v.pNative->IsClosed());
  EXPECT_EQ(b.v.pNative->GetElementCount(), 0);
  EXPECT_EQ(m_oMachine.GetObjectList().GetCount(), 0u);
  b.Clear();
  EXPECT_EQ(deaths, 1);
}

TEST_F(ValueCellTest, StringValueText) {
  VMValueCell s;
  VMStringBlock* block = m_oMachine.NewString(8, true);
  memcpy(block->m_pszText, "abcdefgh", 8);
  s.MakeString(block);
  char buffer[16];
  EXPECT_STREQ(GetStringValueText(buffer, sizeof buffer, s), "abcdefgh");
  // A size of 4 counts the terminator, which leaves room for three letters.
  EXPECT_STREQ(GetStringValueText(buffer, 4, s), "abc");
  block->m_iCapacity = 5;  // at most the capacity
  EXPECT_STREQ(GetStringValueText(buffer, sizeof buffer, s), "abcde");
  VMValueCell number;
  number.MakeInteger(3);
  // A cell that is not a STRING gives an empty text, not the digits of its number and not "abcde"
  // from the call before.
  EXPECT_STREQ(GetStringValueText(buffer, sizeof buffer, number), "");
}

// ---------------------------------------------------------------------------------------
// Text forms

std::string Format(const VMValueCell& cell) {
  char buffer[VMVirtualMachine::kFormatBufferSize];
  VMVirtualMachine::FormatValue(buffer, cell);
  return buffer;
}

// The capture has to be in place before the value is printed, since PrintValue writes to the real
// stdout.
std::string Printed(const VMValueCell& cell) {
  CapturedOutput out;
  VMVirtualMachine::PrintValue(stdout, 0, cell);
  return out.Take();
}

// Gives bare digits without prefix or padding, whereas Hex08 adds 0x and pads to at least eight
// digits: 0x1234 becomes "1234" here and "0x00001234" there. Longer addresses are not shortened to
// eight digits.
std::string Hex(const void* p) { return hx::CFormat("%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p))); }
std::string Hex08(const void* p) {
  return hx::CFormat("0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
}

TEST_F(ValueCellTest, TextFormsOfPlainValues) {
  auto make = [](auto fill) {
    VMValueCell c;
    fill(c);
    return c;
  };
  // The fields run year, month, weekday, day, hour, minute, second, millisecond, so this is 9
  // March 2024, 12:30:05.
  SYSTEMTIME noon{2024, 3, 0, 9, 12, 30, 5, 0};
  SYSTEMTIME early{2024, 3, 0, 9, 0, 5, 0, 0};
  SYSTEMTIME late{987, 12, 0, 31, 13, 0, 59, 0};
  // Doubles take ten characters with two decimals, so 3.14 gets six leading spaces. A COLOR has
  // red in its lowest byte: 0x00030201 reads as 1,2,3. Dates keep the 24-hour clock beside AM or
  // PM, and the two forms differ in the year, which is padded to four digits when formatted and to
  // five when printed: 987 gives 0987 and 00987.
  const struct {
    VMValueCell cell;
    const char* format;
    const char* print;
  } cases[] = {
      {VMValueCell(), "nil", "nil"},
      {make([](VMValueCell& c) { c.MakeInteger(-42); }), "-42", "-42"},
      {make([](VMValueCell& c) { c.MakeDword(7); }), "<DWORD-7>", "<DWORD-7>"},
      {make([](VMValueCell& c) { c.MakeDouble(3.14159); }), "      3.14", "      3.14"},
      {make([](VMValueCell& c) { c.MakeDouble(-0.5); }), "     -0.50", "     -0.50"},
      {make([](VMValueCell& c) { c.MakeByte(1); }), "true", "true"},
      {make([](VMValueCell& c) { c.MakeByte(0); }), "false", "false"},
      {make([](VMValueCell& c) { c.MakeColor(0x00030201); }), "RGB(1,2,3)", "RGB(1,2,3)"},
      {make([](VMValueCell& c) { c.MakeInt64(-9000000000LL); }), "-9000000000", "-9000000000"},
      {make([](VMValueCell& c) { c.MakeHandle(DT_KERNEL_HANDLE, 0x1234); }), "<Kernel Handle-0x00001234>",
       "<Kernel Handle-0x00001234>"},
      {make([](VMValueCell& c) { c.MakeHandle(DT_GENERIC_HANDLE, 0xABCDEF012345); }),
       "<Generic Handle-0xabcdef012345>", "<Generic Handle-0xabcdef012345>"},
      {make([](VMValueCell& c) { c.MakeHandle(DT_NT_FILE_HANDLE, 3); }), "<NT File Handle-0x00000003>",
       "<NT File Handle-0x00000003>"},
      {make([](VMValueCell& c) { c.MakeHandle(DT_FILE_FIND_HANDLE, 0); }), "<File Find Handle-0x00000000>",
       "<File Find Handle-0x00000000>"},
      {make([&](VMValueCell& c) { c.MakeDateTime(noon); }), "03/09/2024 12:30:05 PM", "03/09/02024 12:30:05 PM"},
      {make([&](VMValueCell& c) { c.MakeDateTime(early); }), "03/09/2024 00:05:00 AM", "03/09/02024 00:05:00 AM"},
      {make([&](VMValueCell& c) { c.MakeDateTime(late); }), "12/31/0987 13:00:59 PM", "12/31/00987 13:00:59 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.cell), c.format);
    EXPECT_EQ(Printed(c.cell), std::string("[ ") + c.print + " ]\r\n");
  }
}

TEST_F(ValueCellTest, TextFormsOfStringsAndHeapValues) {
  // The percent sign checks that a text is never taken as a format string, where "% o" would count
  // as a conversion.
  VMValueCell s = Text("50% off");
  EXPECT_EQ(Format(s), "50% off");
  EXPECT_EQ(Printed(s), "[ \"50% off\" ]\r\n");

  // A text longer than the buffer is cut at 499 characters.
  std::string longText(600, 'x');
  EXPECT_EQ(Format(Text(longText.c_str())).size(), 499u);

  VMValueCell base;
  VMValueCell point;
  point.ShareBlock(DT_CLASS, m_oMachine.NewClass("Point", base));
  EXPECT_EQ(Format(point), "#<Class-Point>");

  VMValueCell object;
  object.ShareBlock(DT_OBJECT, m_oMachine.NewObject(point));
  EXPECT_EQ(Format(object), "#<Object-" + Hex(object.v.pObject) + ">");
  VMValueCell vector;
  vector.ShareBlock(DT_VECTOR, m_oMachine.NewVector(2));
  EXPECT_EQ(Format(vector), "#<Vector-" + Hex(vector.v.pVector) + ">");
  VMValueCell function = vector;
  // Changes the type tag alone. The cell still refers to the vector's block, which is why the
  // expected address is that of vector.
  function.v_type = DT_BYTECODE;
  EXPECT_EQ(Printed(function), "[ #<Bytecode-" + Hex(vector.v.pVector) + "> ]\r\n");
  VMValueCell file;
  file.MakeFile(stderr);
  EXPECT_EQ(Format(file), "#<File-" + Hex(stderr) + ">");

  // Symbols: a global one by name, a class member as "Class::name" (printed as two lines).
  VMVarBlock* global = m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), "counter", 3);
  VMValueCell var;
  var.ShareBlock(DT_VAR, global);
  EXPECT_EQ(Format(var), "counter");
  // This symbol is made in Point's member dictionary, so its text carries the class name; the
  // global dictionary belongs to no class, and "counter" stands alone.
  VMVarBlock* member = m_oMachine.FindOrAddSymbol(point.v.pClass->m_oMembers, "y", 2);
  var.ShareBlock(DT_VAR, member);
  EXPECT_EQ(Format(var), "Point::y");
  EXPECT_EQ(Printed(var), "[ Point:: ]\r\n[ y ]\r\n");
}

TEST_F(ValueCellTest, TextFormsOfObjects) {
  auto object = [](int type, TestCollection* o) {
    VMValueCell c;
    c.AdoptObject(type, o);
    return c;
  };
  VMValueCell queue = object(DT_QUEUE, new TestCollection(DT_QUEUE));
  // The cast is valid because the helper above stored a TestCollection; the cell itself knows the
  // object only by its base type. NIL elements count too, hence count:2.
  static_cast<TestCollection*>(queue.v.pNative)->Add(VMValueCell());
  static_cast<TestCollection*>(queue.v.pNative)->Add(VMValueCell());
  VMValueCell stack = object(DT_STACK, new TestCollection(DT_STACK));
  VMValueCell map = object(DT_HASHTABLE, new TestCollection(DT_HASHTABLE));
  VMValueCell vector = object(DT_USERVECTOR, new TestCollection(DT_USERVECTOR));
  EXPECT_EQ(Format(queue), "#<Queue-" + Hex08(queue.v.pNative) + ">-count:2");
  EXPECT_EQ(Format(stack), "#<Stack-" + Hex08(stack.v.pNative) + ">-count:0");
  EXPECT_EQ(Format(map), "#<Map-" + Hex08(map.v.pNative) + ">-count:0");
  // A USERVECTOR has the same form as a heap vector, with an unpadded address and no count, unlike
  // the queue, stack and map above.
  EXPECT_EQ(Format(vector), "#<Vector-" + Hex(vector.v.pNative) + ">");
  EXPECT_EQ(Printed(vector), "[ #<Vector-" + Hex(vector.v.pNative) + "> ]\r\n");

  const struct {
    int type;
    const char* kind;
  } named[] = {{DT_CALCULATOR, "Calculator"}, {DT_TOKENIZER, "Tokenizer"},   {DT_DB_CONNECTION, "Database"},
               {DT_REPORT_PAGE, "PageObject"}, {DT_PAGE_REGION, "PageRegion"}, {DT_PAGE_TABLE, "PageTable"}};
  for (const auto& n : named) {
    VMValueCell c = object(n.type, new TestCollection(n.type));
    EXPECT_EQ(Format(c), std::string("#<") + n.kind + "-" + Hex08(c.v.pNative) + ">");
  }

  // A byte array prints its bytes up to the first zero byte, and never past its size.
  auto* bytes = new VMByteArray(reinterpret_cast<const unsigned char*>("abc\0def"), 7);
  VMValueCell array;
  array.AdoptObject(DT_BYTEARRAY, bytes);
  EXPECT_EQ(Format(array), "abc");
  auto* full = new VMByteArray("xyz");
  VMValueCell fullArray;
  fullArray.AdoptObject(DT_BYTEARRAY, full);
  // All three bytes are in use and none is zero, so here it is the array's size that ends the
  // text.
  EXPECT_EQ(Format(fullArray), "xyz");
}

TEST_F(ValueCellTest, UndefinedTypesPrintAnError) {
  VMValueCell dictionary = m_oMachine.GetGlobalDictionary();
  EXPECT_EQ(Format(dictionary), "Undefined type: 8");
  EXPECT_EQ(Printed(dictionary), "Error:[ Undefined type: 8 ]\r\n");
  VMValueCell odd;
  // Writes the tag directly, since no setter makes such a cell: 29 is a gap among the named types
  // and 60 lies beyond them.
  odd.v_type = 29;
  EXPECT_EQ(Format(odd), "Undefined type: 29");
  odd.v_type = 60;
  EXPECT_EQ(Printed(odd), "Error:[ Undefined type: 60 ]\r\n");
  // Puts back a known type before the cell is destroyed, so its cleanup does not have to deal with
  // type 60.
  odd.v_type = DT_NIL;
  VMValueCell stream = m_oMachine.GetVirtualChip()->m_oStdout;
  EXPECT_EQ(Format(stream), "Undefined type: 17");
}

}  // namespace
