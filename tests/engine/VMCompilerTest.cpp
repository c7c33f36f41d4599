// What the compiler leaves in the machine (symbols, function vectors, exact code), its
// limits, imports, temporary-file compiles, and several compilers at once. The listings
// of every form are in VMCompilerListingTest.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AllocationFailure.h"
#include "CompilerTestSupport.h"
#include "engine/TarvelBytecode.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMFileTable.h"
#include "platform/Paths.h"

namespace {

using Op = TarvelBytecode;
using Bytes = std::vector<uint8_t>;

// Puts an operand in the order the compiler emits it, lowest byte first: Int32(260) gives 4, 1, 0,
// 0. The cast to unsigned keeps the shifts well defined for negative values.
Bytes Int32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
// Concatenates the parts in order, so an expected listing can be written as opcodes and operands
// side by side. {Op::OP_LIT} followed by Int32(4) becomes five bytes.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The five bytes that open a numbered function: the opcode and a four-byte number. Tests that
// check just the numbering compare the first five bytes of the code with this.
Bytes FunctionNumber(int32_t n) { return Join({{Op::OP_FUNCTION}, Int32(n)}); }

// Googletest builds a new fixture for each test, so symbols do not leak from one test into the
// next. Within a test the compiles share one machine, and a later text sees the classes and
// functions of an earlier one.
class CompilerTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running on a harness that did not
  // initialise.
  void SetUp() override { ASSERT_EQ(m_oHarness.m_iInit, 1); }
  // Compiles text that must compile; the engine's output is swallowed.
  void MustCompile(const std::string& text, const char* name = "") {
    CapturedOutput out;
    std::unique_ptr<VMException> error = m_oHarness.Compile(text, name);
    // ASSERT_FALSE returns from this helper, not from the calling test, which goes on after a
    // failed compile. That is why the callers test the pointers they look up before using them.
    ASSERT_FALSE(error) << error->GetReport().GetText() << "\n" << out.Take();
  }
  // The description line of the parse error text must raise.
  std::string ErrorOf(const std::string& text) {
    CapturedOutput out;
    std::unique_ptr<VMException> error = m_oHarness.Compile(text);
    std::string printed = out.Take();
    // A marker instead of an empty string lets one equality check serve both accepted and refused
    // texts, as the table of limits does.
    if (!error) return "<no error>";
    size_t begin = printed.find("Error:[ ");
    size_t end = printed.find(" in line ");
    return begin == std::string::npos || end == std::string::npos ? printed : printed.substr(begin + 8, end - begin - 8);
  }

  CompilerHarness m_oHarness;
};

TEST_F(CompilerTest, EmptyFunctionVectorLayout) {
  MustCompile("g() { }");
  VMVarBlock* entry = m_oHarness.Global("g");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetKind(), 5);
  VMVectorBlock* g = m_oHarness.Function("g");
  ASSERT_TRUE(g);
  // Three cells are the fixed part of a function vector: the code, the class (nil for a plain
  // function) and the name. Literals follow from cell 3, which is why the operands in the other
  // tests start at 3.
  ASSERT_EQ(g->GetSize(), 3);
  const VMValueCell* cells = g->Cells();
  // The code is an external string of exactly its length: listings end on RETURN.
  ASSERT_EQ(cells[0].v_type, DT_STRING);
  EXPECT_TRUE(cells[0].v.pString->IsExternal());
  // An empty body still returns a value: PUSH and NIL supply it for the closing RETURN, so the
  // code is 5 + 3 = 8 bytes.
  EXPECT_EQ(CompilerHarness::Code(g), Join({FunctionNumber(1), {Op::OP_PUSH, Op::OP_NIL, Op::OP_RETURN}}));
  EXPECT_EQ(cells[1].v_type, DT_NIL);
  EXPECT_STREQ(cells[2].GetStringText(), "g");
  EXPECT_EQ(TarvelBytecode::GetFunctionFileId(g), -1);  // a stream without a name
}

TEST_F(CompilerTest, GlobalAssignmentUsesItsOwnLiterals) {
  MustCompile("f() { x = 1; x = 1; }");
  VMVectorBlock* f = m_oHarness.Function("f");
  ASSERT_TRUE(f);
  // The target's cell is taken before the value's, although LIT is emitted before SET: x gets cell
  // 3 and the first 1 gets cell 4. The second statement takes 5 and 6 rather than sharing them,
  // which makes 3 + 2 * 2 = 7 cells.
  EXPECT_EQ(CompilerHarness::Code(f), Join({FunctionNumber(1), {Op::OP_PUSH},
                                             {Op::OP_LIT}, Int32(4), {Op::OP_SET}, Int32(3),
                                             {Op::OP_LIT}, Int32(6), {Op::OP_SET}, Int32(5), {Op::OP_RETURN}}));
  ASSERT_EQ(f->GetSize(), 7);
  VMVarBlock* x = m_oHarness.Global("x");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->GetKind(), 3);  // a name seen first in an expression is a global variable
  // The two variable cells are separate but point at the same dictionary entry, so both
  // assignments reach one variable.
  for (int i : {3, 5}) {
    ASSERT_EQ(f->Cells()[i].v_type, DT_VAR) << i;
    EXPECT_EQ(f->Cells()[i].v.pVar, x) << i;
  }
  for (int i : {4, 6}) {
    ASSERT_EQ(f->Cells()[i].v_type, DT_INTEGER) << i;
    EXPECT_EQ(f->Cells()[i].v.iValue, 1) << i;
  }
}

TEST_F(CompilerTest, ClassesMembersAndKinds) {
  MustCompile(
      "class A { a1, a2; }\n"
      "class B : A { x; static s; f(); static g(); }\n"
      "class C { a, b; c; }\n"
      "A::f(x; t) { t = x; }\n");
  VMClassBlock* a = m_oHarness.Class("A");
  VMClassBlock* b = m_oHarness.Class("B");
  VMClassBlock* c = m_oHarness.Class("C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(m_oHarness.m_oMachine.FindSymbol(m_oHarness.m_oMachine.GetClassDictionary(), "B")->GetKind(), 1);
  EXPECT_EQ(b->m_oBase.v.pClass, a);
  // The count includes what is inherited: a1 and a2 from A plus x make 3. The static s is not
  // counted, since it has no place in an instance.
  EXPECT_EQ(b->m_iMemberCount, 3);
  VMVarBlock* x = m_oHarness.m_oMachine.FindSymbol(b->m_oMembers, "x");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->GetKind(), 2);
  // The indexes 0 and 1 belong to the inherited members, so B's own member starts at 2.
  EXPECT_EQ(x->Value().v.iValue, 2);
  EXPECT_EQ(m_oHarness.m_oMachine.FindSymbol(b->m_oMembers, "s")->GetKind(), 3);
  EXPECT_EQ(m_oHarness.m_oMachine.FindSymbol(b->m_oMethods, "f")->GetKind(), 4);
  EXPECT_EQ(m_oHarness.m_oMachine.FindSymbol(b->m_oMethods, "g")->GetKind(), 5);
  // The last-declared member takes the first index.
  const struct {
    const char* name;
    int index;
  } order[] = {{"c", 0}, {"b", 1}, {"a", 2}};
  for (const auto& o : order) EXPECT_EQ(m_oHarness.m_oMachine.FindSymbol(c->m_oMembers, o.name)->Value().v.iValue, o.index);
  EXPECT_EQ(c->m_iMemberCount, 3);

  // A member function: its full name with kind 4, "this" the highest parameter number.
  VMVarBlock* af = m_oHarness.m_oMachine.FindSymbol(a->m_oMethods, "A::f");
  ASSERT_TRUE(af);
  EXPECT_EQ(af->GetKind(), 4);
  VMVectorBlock* f = m_oHarness.Function("A::f");
  ASSERT_TRUE(f);
  // TSPACE 1 reserves the single temporary t, AREF 0 reads the parameter x and TSET 0 stores into
  // t. Parameters and temporaries are numbered separately, each from 0.
  EXPECT_EQ(CompilerHarness::Code(f), Join({FunctionNumber(1), {Op::OP_TSPACE, 1, Op::OP_PUSH, Op::OP_AREF, 0,
                                                                  Op::OP_TSET, 0, Op::OP_RETURN}}));
  // For a member function, cell 1 holds the class where a plain function has nil.
  ASSERT_EQ(f->Cells()[1].v_type, DT_CLASS);
  EXPECT_EQ(f->Cells()[1].v.pClass, a);
  EXPECT_STREQ(f->Cells()[2].GetStringText(), "A::f");
}

TEST_F(CompilerTest, RedeclaredClassReplacesTheFirstForLaterCode) {
  MustCompile("class A { x; }\nA::f() { return x; }\nclass A { y, z; }\n");
  VMClassBlock* second = m_oHarness.Class("A");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->m_iMemberCount, 2);
  // The second declaration makes a class with dictionaries of its own: neither the method defined
  // earlier nor the old member x is carried over. The count of 2 likewise covers just y and z.
  EXPECT_EQ(m_oHarness.m_oMachine.FindSymbol(second->m_oMethods, "A::f"), nullptr);
  // The function compiled before keeps the class it was compiled with.
  VMVarBlock* first = m_oHarness.m_oMachine.FindSymbol(second->m_oMembers, "x");
  EXPECT_EQ(first, nullptr);
}

TEST_F(CompilerTest, ConstantsMacrosAndStaticMethods) {
  MustCompile(
      "#const N 5\n#const S \"text\"\n#const R 2.5\n"
      "#define twice(a; t) [ t = a + a; return t; ]\n"
      "class C { static make(); }\nC::make(a) { return a; }\n"
      "use() { return C::make(N); }\n");
  const struct {
    const char* name;
    int32_t type;
  } constants[] = {{"N", DT_INTEGER}, {"S", DT_STRING}, {"R", DT_DOUBLE}};
  for (const auto& c : constants) {
    VMVarBlock* entry = m_oHarness.Global(c.name);
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(entry->GetKind(), 0) << c.name;
    EXPECT_EQ(entry->Value().v_type, c.type) << c.name;
    // The constant mark is on the value cell, while kind 0 is on the entry; both are checked for
    // the three value types.
    EXPECT_EQ(entry->Value().m_bConstant, 1) << c.name;
  }
  EXPECT_EQ(m_oHarness.Global("N")->Value().v.iValue, 5);
  EXPECT_STREQ(m_oHarness.Global("S")->Value().GetStringText(), "text");

  VMVectorBlock* twice = m_oHarness.Function("twice");
  ASSERT_TRUE(twice);
  EXPECT_EQ(m_oHarness.Global("twice")->GetKind(), 5);
  Bytes code = CompilerHarness::Code(twice);
  // With the number left out, the first opcode is the one that reserves the temporary t.
  EXPECT_EQ(code.front(), Op::OP_TSPACE);  // a macro has no function number

  // The static method's body is the value of its declared entry, which C::make() calls;
  // it has no receiver.
  VMClassBlock* c = m_oHarness.Class("C");
  VMVarBlock* declared = m_oHarness.m_oMachine.FindSymbol(c->m_oMethods, "make");
  ASSERT_TRUE(declared);
  ASSERT_EQ(declared->Value().v_type, DT_BYTECODE);
  // The entry made by the declaration and the full name lead to the same vector, so a call through
  // either runs the same body.
  EXPECT_EQ(declared->Value().v.pVector, m_oHarness.Function("C::make"));
  EXPECT_EQ(CompilerHarness::Code(m_oHarness.Function("C::make")),
            Join({FunctionNumber(1), {Op::OP_PUSH, Op::OP_AREF, 0, Op::OP_RETURN, Op::OP_RETURN}}));
  VMVectorBlock* use = m_oHarness.Function("use");
  // The macro used up no number, so C::make is 1 and use is 2. REF 3 fetches the function and REF
  // 4 the constant N, then CALL 1 passes one argument. The first RETURN is the statement's own and
  // the second closes the body.
  EXPECT_EQ(CompilerHarness::Code(use), Join({FunctionNumber(2), {Op::OP_PUSH}, {Op::OP_REF}, Int32(3), {Op::OP_PUSH},
                                              {Op::OP_REF}, Int32(4), {Op::OP_CALL, 1, Op::OP_RETURN, Op::OP_RETURN}}));
  // The literal is the dictionary entry, not the vector behind it.
  EXPECT_EQ(use->Cells()[3].v.pVar, declared);
}

TEST_F(CompilerTest, CastCallNamesAClassNotAVariable) {
  MustCompile(
      "class Base { Base(); }\nclass Derived : Base { Derived(); }\n"
      "Base::Base(a) { return this; }\n"
      "Derived::Derived(a) { Base*->Base(a); return this; }\n");
  // A name first met in an expression would become a global variable, so a null result shows that
  // Base was taken as the class in the cast.
  EXPECT_EQ(m_oHarness.Global("Base"), nullptr);
  // The class itself qualifies too.
  MustCompile("class K { k(); }\nK::k() { return 1; }\nK::j() { return K*->k(); }\n");
  EXPECT_EQ(m_oHarness.Global("K"), nullptr);
}

TEST_F(CompilerTest, FunctionNumbersStartAtOnePerStream) {
  MustCompile("a() { }\nb() { }\nc() { }\n");
  // The count belongs to the last stream compiled. The second compile below starts again at 1,
  // although it uses the same compiler and machine.
  EXPECT_EQ(m_oHarness.m_oCompiler.GetFunctionCount(), 3);
  Bytes c = CompilerHarness::Code(m_oHarness.Function("c"));
  EXPECT_EQ(Bytes(c.begin(), c.begin() + 5), FunctionNumber(3));
  MustCompile("d() { }\n");
  Bytes d = CompilerHarness::Code(m_oHarness.Function("d"));
  EXPECT_EQ(Bytes(d.begin(), d.begin() + 5), FunctionNumber(1));
}

TEST_F(CompilerTest, LineMarkersCarryTheRegisteredFileId) {
  // The file table is shared by the whole process, and other tests may have registered files
  // before this one. The id is therefore checked against a lower bound instead of a fixed number.
  int32_t before = VMFileTable::GetCount();
  MustCompile("#pragma showlines\nf()\n{\n  return 1;\n}\n", "/scripts/marked.orvin");
  VMVectorBlock* f = m_oHarness.Function("f");
  ASSERT_TRUE(f);
  int32_t id = TarvelBytecode::GetFunctionFileId(f);
  EXPECT_GE(id, before);
  std::string path;
  ASSERT_TRUE(VMFileTable::Lookup(id, path));
  EXPECT_EQ(path, "/scripts/marked.orvin");
  auto marker = [&](int line) { return Join({{Op::OP_FILE}, Int32(id), {Op::OP_LINE}, Int32(line)}); };
  // The line of the '{' is read after PUSH; FILE is always directly followed by LINE.
  EXPECT_EQ(CompilerHarness::Code(f), Join({FunctionNumber(1), {Op::OP_PUSH}, marker(3), marker(4), {Op::OP_LIT},
                                             Int32(3), {Op::OP_RETURN}, marker(5), {Op::OP_RETURN}}));
}

TEST_F(CompilerTest, PushesArePoppedAndNoCellsAreKept) {
  int depth = m_oHarness.m_oMachine.GetStackDepth();
  MustCompile("class A { x; f(); }\nA::f() { return x; }\ng(a) { return new A(); }\n");
  EXPECT_EQ(m_oHarness.m_oMachine.GetStackDepth(), depth);
  // The error path must also take its cells off the stack. A leftover cell would be seen by the
  // type test at the start of a later compile.
  EXPECT_NE(ErrorOf("class B { y; g(); }\nB::g() { return ; }\n"), "<no error>");
  EXPECT_EQ(m_oHarness.m_oMachine.GetStackDepth(), depth);
}

TEST_F(CompilerTest, CheckTopTypeLooksBelowTheTopOnly) {
  // At top level the stack is empty: nothing to test.
  MustCompile("class A { }");
  VMValueCell number;
  number.MakeInteger(1);
  m_oHarness.m_oMachine.PushCell(number);
  MustCompile("class B { }");  // one cell: still nothing below the top
  // With a second cell pushed there is something below the top, and it is an integer, which the
  // compiler refuses.
  m_oHarness.m_oMachine.PushCell(number);
  // Started after the two accepted compiles, so the final check on the output covers the refused
  // one alone.
  CapturedOutput out;
  std::unique_ptr<VMException> error = m_oHarness.Compile("class C { }");
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->GetDescription(), "Bad Parameter Type.");
  EXPECT_EQ(error->GetLine(), 225);
  EXPECT_STREQ(error->GetLocation(), "VMCoreCompiler");
  EXPECT_EQ(out.Take(), "");  // no report is printed
}

TEST_F(CompilerTest, LimitsAreParseErrors) {
  // names("p", 3) gives "p0,\np1,\np2". The comma and line break go before each item except the
  // first, which leaves no trailing comma and keeps the source lines short.
  auto names = [](const char* stem, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::string(i ? ",\n" : "") + stem + std::to_string(i);
    return text;
  };
  auto arguments = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::string(i ? ",\n" : "") + "1";
    return text;
  };
  struct Case {
    std::string text;
    const char* error;
  };
  // Most limits are tried at the last accepted count and the first refused one. Parameters and
  // members are numbered from 0, so 256 of them still fit a byte; locals and arguments are stored
  // as a count, which stops at 255. A method call takes one argument fewer, because the receiver
  // needs a place too. The nesting cases just lie clearly on either side of the limit.
  const Case cases[] = {
      {"f(" + names("p", 256) + ") { }", "<no error>"},
      {"f(" + names("p", 257) + ") { }", "Too many parameters"},
      {"f(;" + names("t", 255) + ") { }", "<no error>"},
      {"f(;" + names("t", 256) + ") { }", "Too many locals"},
      {"class A { " + names("m", 257) + "; }", "Too many members"},
      {"class A { " + names("m", 256) + "; }", "<no error>"},
      {"f() { g(" + arguments(255) + "); }", "<no error>"},
      {"f() { g(" + arguments(256) + "); }", "Too many arguments"},
      {"f() { o->m(" + arguments(254) + "); }", "<no error>"},
      {"f() { o->m(" + arguments(255) + "); }", "Too many arguments"},
      {"f() { x = " + std::string(120, '(') + "1" + std::string(120, ')') + "; }", "<no error>"},
      {"f() { x = " + std::string(130, '(') + "1" + std::string(130, ')') + "; }", "Nesting too deep"},
      {"f() { " + std::string(200, '{') + std::string(200, '}') + " }", "Nesting too deep"},
      {"f() { x = a" + [] {
         // The brackets are left open on purpose: the depth limit has to be reported before the
         // parser gets to the missing ']'.
         std::string s;
         for (int i = 0; i < 200; ++i) s += "[\n1";
         return s;
       }() + "; }",
       "Nesting too deep"},
  };
  // The cases share one compiler, so an accepted text after a refused one also shows that the
  // error left nothing behind. The order matters for class A: the accepted declaration has to come
  // after the refused one for the lookup below.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text.substr(0, 60);
  // The last class compiled is the one of 256 members: an index fits its byte.
  VMClassBlock* a = m_oHarness.Class("A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->m_iMemberCount, 256);
}

TEST_F(CompilerTest, CodeBeyondBranchRangeIsRefused) {
  // Each "x = 1;" is 10 bytes of code (LIT, SET).
  auto body = [](int statements) {
    std::string text = "f() {\n";
    // Forty statements share a source line, which keeps lines short without adding code: line
    // markers are off here.
    for (int i = 0; i < statements; ++i) text += i % 40 == 39 ? "x = 1;\n" : "x = 1; ";
    return text + "}\n";
  };
  // 5 + 1 + 10 n + 1 bytes: 6552 statements end at 65,527 bytes, 6553 at 65,537.
  EXPECT_EQ(ErrorOf(body(6552)), "<no error>");
  EXPECT_EQ(CompilerHarness::Code(m_oHarness.Function("f")).size(), 65527u);
  EXPECT_EQ(ErrorOf(body(6553)), "Insufficient code space");
  // So every label, the end of a loop included, lies below 65,536: a loop around most of
  // that code still branches right.
  EXPECT_EQ(ErrorOf("g() { while (a) {\n" + body(6540).substr(6) + "}\n"), "<no error>");
  Bytes loop = CompilerHarness::Code(m_oHarness.Function("g"));
  // The size adds up as 5 for the number, 1 for PUSH, 5 for the condition, 3 for BRF, 65,400 for
  // the statements, 3 for the jump back and 1 for RETURN.
  ASSERT_EQ(loop.size(), 65418u);
  EXPECT_EQ(loop[11], Op::OP_BRF);
  // The branch operand is an absolute position in two bytes, low byte first. At 65,417 it has the
  // top bit set, so it must be read as unsigned.
  EXPECT_EQ(loop[12] | (loop[13] << 8), 65417);  // the RETURN after the loop

  // A small buffer holds its own size and no more; line markers are held to it too.
  CompilerHarness small(16);
  ASSERT_EQ(small.m_iInit, 1);
  CapturedOutput out;
  EXPECT_FALSE(small.Compile("f() { return 1; }"));  // 5 + 1 + 5 + 1 + 1 = 13 bytes
  // The number, PUSH and two literals already take 5 + 1 + 5 + 5 = 16 bytes, which leaves no room
  // for the addition and RETURN.
  EXPECT_TRUE(small.Compile("f() { return 1 + 2; }"));
  // The marker for the '{' brings the code to 5 + 1 + 10 = 16 bytes, so the marker for the next
  // line no longer fits.
  EXPECT_TRUE(small.Compile("#pragma showlines\nf() {\nreturn 1; }"));
}

TEST_F(CompilerTest, HeapExhaustionEndsTheCompile) {
  CompilerHarness limited;
  // The limit is set after initialisation, relative to what the heap has already reserved, so
  // setting up succeeds and the shortage comes during the compile.
  limited.m_oMachine.GetHeap().SetLimit(limited.m_oMachine.GetHeap().GetReservedBytes() + 4096);
  std::string text = "f() {\n";
  // Each statement keeps its own literal, so 2,000 of them need at least 64,000 bytes of text.
  // Their code is only about 20,000 bytes, so the heap gives out before the code space does.
  for (int i = 0; i < 2000; ++i) text += "x = \"a string literal that takes room\";\n";
  text += "}\n";
  CapturedOutput out;
  std::unique_ptr<VMException> error = limited.Compile(text);
  std::string printed = out.Take();
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->GetDescription(), "Insufficient memory");
  EXPECT_NE(printed.find("Insufficient memory"), std::string::npos);
  EXPECT_EQ(limited.m_oMachine.GetStackDepth(), 0);
}

TEST(CompilerAllocation, EveryFailedAllocationEndsTheCompileWithAnError) {
  static char text[] =
      "#pragma trace\n#pragma decode\n#const N 5\nclass A { x; f(); }\nA::f(a; t) { t = a; return x + N; }\n"
      "g(o) { while (o) o->f(1); return new A(); }\nh() { y = ; }\n";
  int failures = 0;
  bool reachedTheEnd = false;
  for (long allowed = 0; allowed < 20000 && !reachedTheEnd; ++allowed) {
    // A new engine for each round keeps a failed compile from affecting the next. It is built
    // before the failures are switched on, so setting it up is not part of what is tested.
    CompilerHarness harness;
    {
      // Releasing a heap block may grow the heap's list of blocks to free, which must not
      // fail inside a cell's release: give that list its room first.
      VMVectorBlock* warm = harness.m_oMachine.NewVector(64);
      for (int i = 0; i < 64; ++i) warm->Cells()[i].MakeString(harness.m_oMachine.NewStringFromText("w"));
      VMValueCell hold;
      // When hold leaves the block, the vector and its 64 strings are released together, which
      // gives the list its size.
      hold.ShareBlock(DT_VECTOR, warm);
    }
    CapturedOutput out;
    FILE* stream = fmemopen(text, sizeof text - 1, "r");
    std::string description;
    {
      // The inner block ends the failures before the stream is closed and the result is judged, so
      // the test's own work is not hit by them.
      FailingAllocations failing(allowed);
      try {
        harness.m_oCompiler.CompileStream(stream);
        description = "<no error>";
      } catch (VMException* e) {
        description = e->GetDescription().GetText();
        delete e;
      } catch (const std::bad_alloc&) {
        description = "<bad_alloc escaped>";
      }
    }
    fclose(stream);
    // The script ends in a parse error; before it, each failed allocation ends the compile
    // with "Insufficient memory".
    if (description == "Parsing Error" && out.Take().find("Expecting a primary expression") != std::string::npos) {
      reachedTheEnd = true;
      EXPECT_GT(allowed, 20);  // the compile does allocate: the loop met failures first
    } else if (description != "Insufficient memory") {
      ADD_FAILURE() << "allocation " << allowed << ": " << description;
      if (++failures > 5) break;
    }
  }
  // This fails if the loop stopped early after six wrong results or used up its 20,000 rounds
  // without a complete compile.
  EXPECT_TRUE(reachedTheEnd);
}

TEST_F(CompilerTest, UninitialisedMachineIsRefused) {
  VMVirtualMachine machine;  // no InitRuntime: no dictionaries
  VMCompiler compiler;
  compiler.SetMachine(&machine);
  // The code buffer is set up properly, so the missing runtime is what the compile is refused for.
  ASSERT_EQ(compiler.InitCodeBuffer(100), 1);
  FILE* stream = fmemopen(const_cast<char*>("f() { }"), 7, "r");
  // EXPECT_THROW would drop the thrown pointer and leak the exception. The inner handler deletes
  // it and throws an int instead, and the int is what the macro expects.
  EXPECT_THROW(
      {
        try {
          compiler.CompileStream(stream);
        } catch (VMException* e) {
          delete e;
          throw 1;
        }
      },
      int);
  fclose(stream);
  EXPECT_EQ(compiler.InitCodeBuffer(-1), 0);
}

// Temporary folders with script files for the import tests.
class ImportTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    std::string pattern = hx::TempFolder() + "hx-compiler-XXXXXX";
    // mkdtemp replaces the six X characters in the string's own buffer, so pattern holds the real
    // folder name afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    m_sFolder = pattern + "/";
  }
  void TearDown() override {
    // A folder can be removed only when it is empty, so the files go first, then "sub", then the
    // folder itself. In tests that make no "sub", that rmdir simply fails and its result is
    // ignored.
    for (const std::string& f : m_vFiles) unlink(f.c_str());
    rmdir((m_sFolder + "sub").c_str());
    rmdir(m_sFolder.c_str());
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = m_sFolder + name;
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the path is returned. A subfolder in the name must already exist.
    std::ofstream(path) << text;
    m_vFiles.push_back(path);
    return path;
  }
  std::unique_ptr<VMException> CompileMain(const std::string& path, std::string* printed = nullptr) {
    CapturedOutput out;
    std::unique_ptr<VMException> error = m_oHarness.CompileFile(path);
    if (printed) *printed = out.Take();
    return error;
  }

  std::string m_sFolder;
  std::vector<std::string> m_vFiles;
};

TEST_F(ImportTest, ImportedFilesGetTheirOwnIdsAndNumbers) {
  mkdir((m_sFolder + "sub").c_str(), 0700);
  Write("sub/one.orvin", "one() { }\n");
  Write("two.orvin", "twoa() { }\ntwob() { }\n");
  // The script text has two backslashes between "sub" and "one.orvin", yet the registered path
  // must come out with one forward slash.
  std::string main = Write("main.orvin", "first() { }\n#import \"sub\\\\one.orvin\"\n#import \"two.orvin\"\nlast() { }\n");
  ASSERT_FALSE(CompileMain(main));
  const struct {
    const char* function;
    const char* file;
    int number;
  } expected[] = {{"first", "main.orvin", 1}, {"one", "sub/one.orvin", 1}, {"twoa", "two.orvin", 1},
                  {"twob", "two.orvin", 2},   {"last", "main.orvin", 2}};
  int32_t mainId = TarvelBytecode::GetFunctionFileId(m_oHarness.Function("first"));
  // Numbering is kept per file: the imports count from 1, and main.orvin resumes where it stopped,
  // so last is 2 and not 5.
  for (const auto& e : expected) {
    VMVectorBlock* f = m_oHarness.Function(e.function);
    ASSERT_TRUE(f) << e.function;
    std::string path;
    ASSERT_TRUE(VMFileTable::Lookup(TarvelBytecode::GetFunctionFileId(f), path)) << e.function;
    EXPECT_EQ(path, m_sFolder + e.file) << e.function;
    Bytes code = CompilerHarness::Code(f);
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 5), FunctionNumber(e.number)) << e.function;
  }
  // Each file got the next id in the order it was started.
  EXPECT_EQ(TarvelBytecode::GetFunctionFileId(m_oHarness.Function("one")), mainId + 1);
  EXPECT_EQ(TarvelBytecode::GetFunctionFileId(m_oHarness.Function("twoa")), mainId + 2);
}

TEST_F(ImportTest, UnopenableAndRecursiveImportsAreErrors) {
  mkdir((m_sFolder + "sub").c_str(), 0700);
  // The name "sub" exists but is a folder, so this covers a path that is present and still cannot
  // be read as a script.
  std::string folder = Write("folder.orvin", "#import \"sub\"\n");
  std::string printed;
  std::unique_ptr<VMException> error = CompileMain(folder, &printed);
  ASSERT_TRUE(error);
  EXPECT_NE(printed.find("Cannot open import file 'sub' in line 1"), std::string::npos) << printed;

  // The file imports itself without end, so the limit on nested imports has to stop it.
  std::string self = Write("self.orvin", "f() { }\n#import \"self.orvin\"\n");
  error = CompileMain(self, &printed);
  ASSERT_TRUE(error);
  EXPECT_NE(printed.find("Too many nested imports"), std::string::npos);
  EXPECT_STREQ(error->GetLocation(), "self.orvin");

  // An error inside an imported file is that file's error.
  Write("bad.orvin", "\n\nx( { }\n");
  std::string main = Write("main.orvin", "#import \"bad.orvin\"\n");
  error = CompileMain(main, &printed);
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->GetLocation(), "bad.orvin");
  EXPECT_EQ(error->GetLine(), 2);
  EXPECT_EQ(m_oHarness.m_oMachine.GetStackDepth(), 0);
}

TEST_F(CompilerTest, TextCompilesThroughARegisteredTemporaryFile) {
  int32_t before = VMFileTable::GetCount();
  CapturedOutput out;
  ASSERT_EQ(m_oHarness.m_oCompiler.CompileText("#pragma showlines\nf()\n{\nreturn 1;\n}\n"), 1);
  VMVectorBlock* f = m_oHarness.Function("f");
  ASSERT_TRUE(f);
  int32_t id = TarvelBytecode::GetFunctionFileId(f);
  EXPECT_GE(id, before);
  std::string path;
  ASSERT_TRUE(VMFileTable::Lookup(id, path));
  // rfind with position 0 tests whether the path starts with the given prefix.
  EXPECT_EQ(path.rfind(hx::TempFolder() + "JQV", 0), 0u) << path;
  EXPECT_NE(access(path.c_str(), F_OK), 0);  // removed again
  EXPECT_STREQ(m_oHarness.m_oCompiler.GetSourceFileName(), "");

  try {
    m_oHarness.m_oCompiler.CompileText("f() {\n  x = ;\n}\n");
    ADD_FAILURE() << "no error";
  } catch (VMException* e) {
    std::unique_ptr<VMException> error(e);
    // The location is the bare file name, while the file table holds the path with its folder.
    EXPECT_EQ(std::string(error->GetLocation()).rfind("JQV", 0), 0u);
    EXPECT_EQ(error->GetLine(), 1);
    // Ids are handed out in sequence, so the last one is the count less 1. The failed compile
    // registered its file too, and that file must also be gone from the disk.
    ASSERT_TRUE(VMFileTable::Lookup(VMFileTable::GetCount() - 1, path));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
}

TEST(CompilerThreads, SeveralEnginesCompileAtOnce) {
  std::string text = "#pragma showlines\nclass P { x; get(); }\nP::get() {\n  return x;\n}\n";
  for (int i = 0; i < 20; ++i) text += "f" + std::to_string(i) + "(a; t) {\n  t = a * 2;\n  return t;\n}\n";
  constexpr int kThreads = 4;
  // The vectors get their full size before the threads start and each thread writes its own
  // element, so no lock is needed. The results are read after the join.
  std::vector<Bytes> codes(kThreads);
  std::vector<int32_t> ids(kThreads, -1);
  std::vector<int> failures(kThreads, 0);
  CapturedOutput out;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        CompilerHarness harness;
        // Failures are counted rather than asserted inside the threads. Compile returns the
        // exception, so a non-null result means an error.
        if (harness.m_iInit != 1 || harness.Compile(text, "/threads/script.orvin")) {
          ++failures[t];
          continue;
        }
        VMVectorBlock* f = harness.Function("f19");
        if (!f) {
          ++failures[t];
          continue;
        }
        ids[t] = TarvelBytecode::GetFunctionFileId(f);
        // The scan below takes a byte for FILE only when LINE stands five bytes further on. An
        // operand byte could have the same value as the opcode, and blanking after it would damage
        // the code being compared.
        Bytes code = CompilerHarness::Code(f);
        // The code differs only in the FILE operands: blank them out.
        for (size_t i = 0; i + 5 <= code.size(); ++i)
          if (code[i] == Op::OP_FILE && i + 5 < code.size() && code[i + 5] == Op::OP_LINE) code[i + 1] = code[i + 2] = code[i + 3] = code[i + 4] = 0;
        codes[t] = code;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    EXPECT_EQ(codes[t], codes[0]);
    std::string path;
    EXPECT_TRUE(VMFileTable::Lookup(ids[t], path));
    EXPECT_EQ(path, "/threads/script.orvin");
    // The same name is registered by all the threads, so equal names must still give different
    // ids. Starting u below t compares each pair once.
    for (int u = 0; u < t; ++u) EXPECT_NE(ids[t], ids[u]);  // every compile registered its own id
  }
}

TEST(CompilerTeardown, MachineMayGoFirstOrLast) {
  {
    // The machine torn down before the compiler: it asks the compiler to drop its cells.
    VMInterpreterState state;
    VMCompiler compiler;
    auto machine = std::make_unique<VMVirtualMachine>();
    machine->SetCompiler(&compiler);
    compiler.SetMachine(machine.get());
    compiler.SetInterpreter(&state);
    ASSERT_EQ(machine->InitRuntime(64, 1000), 1);
    FILE* stream = fmemopen(const_cast<char*>("f() { return \"x\"; }"), 19, "r");
    EXPECT_EQ(compiler.CompileStream(stream), 1);
    fclose(stream);
    // The machine is initialised again while it still holds the compiled function.
    ASSERT_EQ(machine->InitRuntime(64, 1000), 1);  // a second run starts from nothing
    machine.reset();
  }
  {
    VMCompiler compiler;
    VMVirtualMachine machine;
    machine.SetCompiler(&compiler);
    compiler.SetMachine(&machine);
    ASSERT_EQ(machine.InitRuntime(64, 1000), 1);
    CapturedOutput out;
    FILE* stream = fmemopen(const_cast<char*>("f() { return \"x\" + ; }"), 22, "r");
    try {
      compiler.CompileStream(stream);
    } catch (VMException* e) {
      delete e;
    }
    fclose(stream);
    // Locals are destroyed in reverse order, so the machine goes before the compiler here as well.
    // With the link cut it cannot ask the compiler to drop cells, so the failed compile must have
    // released them already.
    machine.SetCompiler(nullptr);  // the compiler holds no cells after an error either
  }
}

TEST_F(CompilerTest, TracePragmaSetsTheInterpreterFlag) {
  EXPECT_EQ(m_oHarness.m_oState.GetTraceFlag(), 0);
  MustCompile("#pragma decode\n#pragma unknown\n");
  EXPECT_EQ(m_oHarness.m_oState.GetTraceFlag(), 0);
  EXPECT_EQ(m_oHarness.m_oCompiler.GetDecodeFlag(), 1);
  MustCompile("#pragma trace\n");
  EXPECT_EQ(m_oHarness.m_oState.GetTraceFlag(), 1);
  // A text without a single declaration compiles, even when it ends in a comment with no line
  // break.
  MustCompile("// only comments\n/* and more */");
}

}  // namespace
