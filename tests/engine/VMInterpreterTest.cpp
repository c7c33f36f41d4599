// The interpreter on hand-assembled bytecode: runs, frames and argument numbers, the
// run-time errors (those that go on and those that end the run), method sends along a
// class chain with their cache, NEW, the debugger hook and the trace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InterpreterTestSupport.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMFileTable.h"
#include "engine/VMTranslation.h"

namespace {

using Op = TarvelBytecode::Opcode;

class InterpreterTest : public EngineTest {
 protected:
  // How a run of "T" ended: its exception, the cells left on the stack (type, text and
  // flags), the run-time error lines and the run-error flag.
  struct Snapshot {
    std::string error;
    std::vector<std::string> cells;
    std::string errors;
    bool runError;
  };
  // Runs "T" with the fast paths (traced false) or one instruction at a time (the trace);
  // translated false keeps to the bytecode handlers.
  Snapshot RunT(bool traced, bool translated = true) {
    Snapshot snap;
    m_oInterpreter.SetTraceFlag(traced ? 1 : 0);
    m_oInterpreter.SetTranslation(translated);
    snap.error = Run("T");
    m_oInterpreter.SetTraceFlag(0);
    m_oInterpreter.SetTranslation(true);
    for (int i = 0; i < m_oMachine.GetStackDepth(); ++i) {
      const VMValueCell* c = m_oMachine.StackCell(i);
      char text[VMVirtualMachine::kFormatBufferSize];
      VMVirtualMachine::FormatValue(text, *c, sizeof text);
      snap.cells.push_back(std::string(TypeName(c->v_type)) + ":" + text + ":" + std::to_string(c->m_bConstCast) +
                           std::to_string(c->m_bConstant) + std::to_string(c->m_bSynchronized) +
                           std::to_string(c->m_bTypeLock));
    }
    std::string out = Output();
    for (size_t at = out.find("Error:["); at != std::string::npos; at = out.find("Error:[", at + 1))
      snap.errors += out.substr(at, out.find('\n', at) - at) + "|";
    snap.runError = m_oInterpreter.HasRunError();
    return snap;
  }
  // A class with a method dictionary entry "Class::name" of the given value.
  VMValueCell MakeClass(const char* name, const VMValueCell& base, int members = 0) {
    VMValueCell c;
    c.ShareBlock(DT_CLASS, m_oMachine.NewClass(name, base));
    c.v.pClass->m_iMemberCount = members;
    VMVarBlock* entry = m_oMachine.FindOrAddSymbol(m_oMachine.GetClassDictionary(), name, 1);
    entry->m_oValue = c;
    return c;
  }
  void AddMethod(const VMValueCell& cls, const std::string& fullName, const VMValueCell& value) {
    VMVarBlock* entry = m_oMachine.FindOrAddSymbol(cls.v.pClass->m_oMethods, fullName.c_str(), 4);
    entry->m_oValue = value;
  }
  VMValueCell Method(Assembler& code, const char* name) {
    VMValueCell f;
    f.ShareBlock(DT_BYTECODE, code.Build(m_oMachine, name));
    return f;
  }
  VMValueCell NewObject(const VMValueCell& cls) {
    VMValueCell o;
    o.ShareBlock(DT_OBJECT, m_oMachine.NewObject(cls));
    return o;
  }
  // A function that sends selector to the object in the global "obj" with the INTEGER
  // arguments given.
  void DefineSend(const char* name, const char* selector, std::vector<int32_t> args = {}) {
    Assembler a;
    a.Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op(Op::OP_PUSH).Lit(Text(selector));
    for (int32_t v : args) a.Op(Op::OP_PUSH).Lit(Int(v));
    a.Op1(Op::OP_SEND, static_cast<uint8_t>(args.size() + 1)).Op(Op::OP_RETURN);
    Define(name, a);
  }
};

TEST_F(InterpreterTest, AFunctionThatOnlyReturnsLeavesItsResultOnTop) {
  Assembler a;
  a.Lit(Int(7)).Op(Op::OP_RETURN);
  VMVectorBlock* f = Define("Seven", a);
  EXPECT_EQ(m_oInterpreter.ExecuteBytecode(f), 0);
  EXPECT_EQ(Result().v.iValue, 7);
  // The base frame lies below the result: the function, and three INTEGER 0 cells.
  EXPECT_EQ(m_oMachine.GetStackDepth(), 5);
  EXPECT_EQ(m_oMachine.StackCell(4)->v_type, DT_BYTECODE);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(m_oMachine.StackCell(i)->v_type, DT_INTEGER);
  EXPECT_EQ(Run("Seven"), "");
  EXPECT_EQ(m_iCalled, 1);
  EXPECT_EQ(m_oMachine.GetStackDepth(), 5);  // each run empties the stack first

  EXPECT_EQ(m_oInterpreter.CallFunctionByName("NoSuchFunction"), 0);
  Global("NotAFunction").MakeInteger(1);
  EXPECT_EQ(m_oInterpreter.CallFunctionByName("NotAFunction"), 0);
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(m_oInterpreter.HasRunError());
}

TEST_F(InterpreterTest, ABuiltInAsTheEntryGetsACellForItsResult) {
  EXPECT_EQ(Run("Answer"), "");
  EXPECT_EQ(m_iCalled, 1);
  EXPECT_EQ(m_oMachine.GetStackDepth(), 1);
  EXPECT_EQ(Result().v.iValue, 42);
  // A stack of one cell is enough: the result goes into that cell, not past the stack.
  Init(1);
  EXPECT_EQ(Run("Answer"), "");
  EXPECT_EQ(Result().v.iValue, 42);
  EXPECT_EQ(Output(), "");
}

TEST_F(InterpreterTest, CallsNumberTheirArgumentsFromTheLastPushed) {
  // f(a, b) returns a * 10 + b through AREF 1 and AREF 0.
  Assembler f;
  f.Op1(Op::OP_AREF, 1).Op(Op::OP_PUSH).Lit(Int(10)).Op(Op::OP_MUL).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0);
  f.Op(Op::OP_ADD).Op(Op::OP_RETURN);
  Define("f", f);
  Assembler main;
  main.Op4(Op::OP_REF, main.AddLiteral(Var("f"))).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_PUSH).Lit(Int(2));
  main.Op1(Op::OP_CALL, 2).Op(Op::OP_PUSH).Lit(Int(100)).Op(Op::OP_ADD).Op(Op::OP_RETURN);
  Define("Main", main);
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(Result().v.iValue, 112);
  EXPECT_STREQ(m_oInterpreter.GetCurrentName(), "f");  // the symbol loaded last
  EXPECT_EQ(m_oMachine.GetStackDepth(), 5);

  // ASET writes the argument; TSPACE makes temporaries that TSET and TREF reach.
  Assembler g;
  g.Op1(Op::OP_TSPACE, 2).Lit(Int(5)).Op1(Op::OP_ASET, 0).Lit(Int(6)).Op1(Op::OP_TSET, 1);
  g.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_SUB).Op(Op::OP_RETURN);
  Define("g", g);
  Assembler callG;
  callG.Op4(Op::OP_REF, callG.AddLiteral(Var("g"))).Op(Op::OP_PUSH).Lit(Int(0)).Op1(Op::OP_CALL, 1);
  callG.Op(Op::OP_RETURN);
  Define("CallG", callG);
  EXPECT_EQ(Run("CallG"), "");
  EXPECT_EQ(Result().v.iValue, -1);
}

TEST_F(InterpreterTest, RecursionAndStringArgumentsAreReleased) {
  // count(n) = n < 1 ? 0 : 1 + count(n - 1), with a string pushed on every level.
  Assembler c;
  c.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_LT).Branch(Op::OP_BRF, "go");
  c.Lit(Int(0)).Op(Op::OP_RETURN);
  c.Label("go").Lit(Text("level")).Op(Op::OP_PUSH).Op4(Op::OP_REF, c.AddLiteral(Var("count"))).Op(Op::OP_PUSH);
  c.Op1(Op::OP_AREF, 0).Op(Op::OP_DEC).Op1(Op::OP_CALL, 1).Op(Op::OP_INC).Op(Op::OP_RETURN);
  Define("count", c);
  Assembler main;
  main.Op4(Op::OP_REF, main.AddLiteral(Var("count"))).Op(Op::OP_PUSH).Lit(Int(500)).Op1(Op::OP_CALL, 1);
  main.Op(Op::OP_RETURN);
  Define("Main", main);
  size_t live = m_oMachine.GetHeap().GetLiveBlockCount();
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(Result().v.iValue, 500);
  EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), live);
}

TEST_F(InterpreterTest, ErrorsThatLetTheRunGoOn) {
  // CALL on an INTEGER, AREF beyond the arguments, NEW of a non-class, a send to a
  // non-object: each is reported and the next instruction runs.
  Assembler a;
  a.Lit(Int(3)).Op(Op::OP_PUSH).Lit(Int(4)).Op1(Op::OP_CALL, 1);  // the 3 stays, the 4 goes
  a.Op1(Op::OP_AREF, 0);                                           // no arguments
  a.Op(Op::OP_PUSH).Lit(Int(9)).Op(Op::OP_NEW);
  a.Op(Op::OP_PUSH).Lit(Text("m")).Op1(Op::OP_SEND, 1);            // receiver INTEGER 9
  a.Op(Op::OP_ADD).Op(Op::OP_RETURN);
  Define("T", a);
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 12);
  std::string out = Output();
  EXPECT_NE(out.find("Error:[ Call to non-procedure, Type INTEGER ]\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Error:[ Too few arguments ]\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Type INTEGER, Expected CLASS ]"), std::string::npos) << out;
  EXPECT_NE(out.find("Offset 1, Type INTEGER, Expected OBJECT ]"), std::string::npos) << out;
  EXPECT_TRUE(m_oInterpreter.HasRunError());
  // A clean run clears the flag.
  Assembler ok;
  ok.Lit(Int(1)).Op(Op::OP_RETURN);
  Define("Ok", ok);
  EXPECT_EQ(Run("Ok"), "");
  EXPECT_FALSE(m_oInterpreter.HasRunError());
}

TEST_F(InterpreterTest, ErrorsThatEndTheRun) {
  const struct {
    const char* what;
    std::vector<uint8_t> code;
    const char* message;
  } cases[] = {
      {"bad opcode", {Op::OP_PUSH, 0x2C, Op::OP_PUSH}, "Error:[ Bad opcode 2c ]\r\n"},
      {"unexecuted row", {Op::OP_FRAME, 1}, "Error:[ Bad opcode 2f ]\r\n"},
      {"byte 0", {0x00}, "Error:[ Bad opcode 00 ]\r\n"},
      {"above the table", {0x35}, "Error:[ Bad opcode 35 ]\r\n"},
      {"member outside a method", {Op::OP_MREF, 0}, "Error:[ Member access on a value that is no object, Type INTEGER ]\r\n"},
      {"branch past the code", {Op::OP_BR, 0x00, 0x10}, "Error:[ Branch outside of function: 1000 ]\r\n"},
      {"bad temporary", {Op::OP_TREF, 9}, "Error:[ Bad temporary 9 ]\r\n"},
      {"literal past the vector", {Op::OP_LIT, 40, 0, 0, 0}, "Error:[ Bad literal 40 ]\r\n"},
  };
  for (const auto& c : cases) {
    Assembler a;
    for (uint8_t b : c.code) a.Op(b);
    // What would follow must not run: a call of "Echo".
    a.Op4(Op::OP_REF, a.AddLiteral(Var("Echo"))).Op(Op::OP_PUSH).Lit(Text("ran on")).Op1(Op::OP_CALL, 1);
    a.Op(Op::OP_RETURN);
    Define("T", a);
    EXPECT_EQ(Run("T"), "") << c.what;
    EXPECT_EQ(Output(), c.message) << c.what;
    EXPECT_TRUE(m_oInterpreter.HasRunError()) << c.what;
  }
}

TEST_F(InterpreterTest, StackOverflowEndsTheRunBeforeWritingPastTheStack) {
  Init(64);
  // deep() calls itself with a string argument (a global's, loaded shared: a literal's
  // evaluation is a copy of its own) until the stack is full.
  VMValueCell arg = Text("arg");
  m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), "arg", 3)->m_oValue = arg;
  Assembler d;
  d.Op4(Op::OP_REF, d.AddLiteral(Var("deep"))).Op(Op::OP_PUSH).Op4(Op::OP_REF, d.AddLiteral(Var("arg")));
  d.Op1(Op::OP_CALL, 1);
  d.Op(Op::OP_RETURN);
  Define("deep", d);
  // TSPACE checks its room too.
  Assembler t;
  t.Op1(Op::OP_TSPACE, 200).Op(Op::OP_RETURN);
  Define("T", t);
  Assembler ok;
  ok.Lit(Int(1)).Op(Op::OP_RETURN);
  Define("Ok", ok);

  EXPECT_EQ(Run("deep"), "");
  EXPECT_EQ(Output(), "Error:[ Stack overflow ]\r\n");
  EXPECT_TRUE(m_oInterpreter.HasRunError());
  EXPECT_GT(arg.v.pString->GetRefCount(), 10u);
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Output(), "Error:[ Stack overflow ]\r\n");
  // The next run empties the stack: everything the deep run held goes.
  EXPECT_EQ(Run("deep"), "");
  Output();
  EXPECT_EQ(Run("Ok"), "");
  EXPECT_EQ(Result().v.iValue, 1);
  EXPECT_FALSE(m_oInterpreter.HasRunError());
  EXPECT_EQ(arg.v.pString->GetRefCount(), 2u);  // this cell and the global
}

TEST_F(InterpreterTest, BranchesTestTheTopCellWithoutPopping) {
  // while (i < 5) i = i + 1 on a temporary, then DUP2 of two values.
  Assembler a;
  a.Op1(Op::OP_TSPACE, 1).Lit(Int(0)).Op1(Op::OP_TSET, 0);
  a.Label("loop").Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(5)).Op(Op::OP_LT).Branch(Op::OP_BRF, "end");
  a.Op1(Op::OP_TREF, 0).Op(Op::OP_INC).Op1(Op::OP_TSET, 0).Branch(Op::OP_BR, "loop");
  a.Label("end").Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_DUP2);
  a.Op(Op::OP_SUB).Op(Op::OP_PUSH).Op(Op::OP_NIL).Branch(Op::OP_BRT, "never").Op(Op::OP_ADD);
  a.Label("never").Op(Op::OP_RETURN);
  Define("T", a);
  EXPECT_EQ(Run("T"), "");
  // DUP2 left 5, 3, 5, 3; SUB gives 5, 3, 2; NIL is pushed and added to the 2: pairs with
  // no row only pop, so the 2 stays.
  EXPECT_EQ(Result().v.iValue, 2);
  EXPECT_EQ(m_oMachine.StackCell(1)->v.iValue, 3);
  EXPECT_EQ(m_oMachine.StackCell(2)->v.iValue, 5);
}

TEST_F(InterpreterTest, GlobalsLoadAndStore) {
  VMValueCell constant = Int(5);
  Global("k") = constant;
  Assembler a;
  int32_t k = a.AddLiteral(Var("k"));
  int32_t x = a.AddLiteral(Var("x"));
  a.Op4(Op::OP_REF, k).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op4(Op::OP_SET, x).Op(Op::OP_RETURN);
  Define("T", a);
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Global("x").v.iValue, 6);
  EXPECT_EQ(Global("k").v.iValue, 5);
  EXPECT_STREQ(m_oInterpreter.GetCurrentName(), "x");
  // A built-in puts its own name into the buffer; the next load puts the symbol's back.
  Assembler b;
  b.Op4(Op::OP_REF, b.AddLiteral(Var("Echo"))).Op(Op::OP_PUSH).Op4(Op::OP_REF, b.AddLiteral(Var("x")));
  b.Op1(Op::OP_CALL, 1).Op4(Op::OP_REF, b.AddLiteral(Var("x"))).Op(Op::OP_RETURN);
  Define("T", b);
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Output(), "[ 6 ]\r\n");
  EXPECT_STREQ(m_oInterpreter.GetCurrentName(), "x");
}

TEST_F(InterpreterTest, SendsFollowTheClassChain) {
  VMValueCell nil;
  VMValueCell base = MakeClass("Base", nil, 1);
  VMValueCell derived = MakeClass("Derived", base, 2);
  // Base::get returns member 0 of the receiver plus its argument; Derived::twice sends
  // "get" to itself twice.
  Assembler get;
  get.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_ADD).Op(Op::OP_RETURN);
  AddMethod(base, "Base::get", Method(get, "Base::get"));
  Assembler twice;
  twice.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Text("get")).Op(Op::OP_PUSH).Lit(Int(1)).Op1(Op::OP_SEND, 2);
  twice.Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Text("get")).Op(Op::OP_PUSH).Lit(Int(2));
  twice.Op1(Op::OP_SEND, 2).Op(Op::OP_ADD).Op(Op::OP_RETURN);
  AddMethod(derived, "Derived::twice", Method(twice, "Derived::twice"));
  // A built-in as a method: it sees the receiver as its first argument.
  AddMethod(derived, "Derived::sum", VMValueCell(m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "Sum")->m_oValue));

  Global("obj") = NewObject(derived);
  Global("obj").v.pObject->Members()[0].MakeInteger(10);

  DefineSend("T", "twice");
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 23);  // (10 + 1) + (10 + 2)
  EXPECT_EQ(m_oMachine.GetStackDepth(), 5);
  DefineSend("T", "Base::get", {5});  // a qualified selector found in a base class
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 15);
  EXPECT_EQ(Output(), "");

  // MSET writes into the receiver.
  Assembler set;
  set.Op1(Op::OP_AREF, 0).Op1(Op::OP_MSET, 1).Op(Op::OP_RETURN);
  AddMethod(base, "Base::set", Method(set, "Base::set"));
  DefineSend("T", "set", {77});
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Global("obj").v.pObject->Members()[1].v.iValue, 77);
  // A member index past the receiver's members ends the run.
  Assembler far;
  far.Op1(Op::OP_MREF, 2).Op(Op::OP_RETURN);
  AddMethod(base, "Base::far", Method(far, "Base::far"));
  DefineSend("T", "far");
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Output(), "Error:[ Member index out of range: 2 ]\r\n");

  // A built-in method.
  Global("obj").MakeInteger(0);
  Global("obj") = NewObject(derived);
  DefineSend("T", "sum", {4, 5});
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 9);  // the receiver is the first argument (not summed)

  // No method anywhere: reported once, no call, and the receiver is the value.
  DefineSend("T", "missing", {1});
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Output(), "Error:[ No method for selector 'missing' ]\r\n");
  EXPECT_EQ(Result().v_type, DT_OBJECT);
  EXPECT_EQ(m_oMachine.GetStackDepth(), 5);
}

TEST_F(InterpreterTest, TheSendCacheGivesTheSameResultsAsTheLookUp) {
  VMValueCell nil;
  VMValueCell base = MakeClass("Base", nil);
  VMValueCell derived = MakeClass("Derived", base);
  Assembler one, two;
  one.Lit(Int(1)).Op(Op::OP_RETURN);
  two.Lit(Int(2)).Op(Op::OP_RETURN);
  AddMethod(base, "Base::m", Method(one, "Base::m"));
  Global("obj") = NewObject(derived);
  // The same send site twice in one run, then with another receiver class.
  Assembler a;
  int32_t obj = a.AddLiteral(Var("obj"));
  int32_t other = a.AddLiteral(Var("other"));
  int32_t selector = a.AddLiteral(Text("m"));
  for (int32_t receiver : {obj, obj, other}) {
    a.Op(Op::OP_PUSH).Op4(Op::OP_REF, receiver).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op1(Op::OP_SEND, 1);
  }
  a.Op(Op::OP_ADD).Op(Op::OP_ADD).Op(Op::OP_RETURN);
  Define("T", a);
  Global("other") = NewObject(base);
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 3);

  // A method added to the derived class shadows the base's in the next run.
  AddMethod(derived, "Derived::m", Method(two, "Derived::m"));
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 5);
  // An entry that holds no function is reported on every send and the search goes on.
  Global("other") = NewObject(derived);
  AddMethod(derived, "Derived::m", Int(3));
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 3);
  EXPECT_EQ(Output(), "Error:[ Bad method, Selector 'm', Type 4 ]\r\n"
                      "Error:[ Bad method, Selector 'm', Type 4 ]\r\n"
                      "Error:[ Bad method, Selector 'm', Type 4 ]\r\n");
}

TEST_F(InterpreterTest, NewMakesAnObjectOfTheClass) {
  VMValueCell nil;
  VMValueCell cls = MakeClass("Point", nil, 2);
  Assembler a;
  a.Lit(cls).Op(Op::OP_NEW).Op(Op::OP_RETURN);
  Define("T", a);
  EXPECT_EQ(Run("T"), "");
  ASSERT_EQ(Result().v_type, DT_OBJECT);
  EXPECT_EQ(Result().v.pObject->m_iMemberCount, 2);
  EXPECT_EQ(Result().v.pObject->m_oClass.v.pClass, cls.v.pClass);
  EXPECT_EQ(Output(), "");
}

TEST_F(InterpreterTest, TheTracePrintsEveryInstruction) {
  Assembler a(false);
  a.Op(Op::OP_PUSH).Lit(Int(7)).Op(Op::OP_RETURN);
  Define("Traced", a);
  m_oInterpreter.SetTraceFlag(1);
  EXPECT_EQ(Run("Traced"), "");
  m_oInterpreter.SetTraceFlag(0);
  EXPECT_EQ(Result().v.iValue, 7);
  EXPECT_EQ(Output(),
            "[ Traced 0000 05  ]\r\n[     PUSH\n ]\r\n"
            "[ Traced 0001 1b  ]\r\n[       LIT 3      ; ]\r\n[ 7 ]\r\n"
            "[ Traced 0006 1c  ]\r\n[     RETURN\n ]\r\n");
}

// The dispatch runs common sequences (a load, PUSH, LIT and an operator, with the branch
// or store after it; a call's prologue; the PUSH or ADD after a return) as one step. With
// the trace on every instruction runs alone: each program must end the same both ways.
TEST_F(InterpreterTest, FusedSequencesEndAsTheSingleInstructions) {
  auto run = [&](bool traced) { return RunT(traced); };
  // Helpers for the programs.
  auto tempOps = [&](Assembler& a, uint8_t op, int32_t k) {
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(k)).Op(op);
  };
  std::vector<std::function<void(Assembler&)>> programs = {
      // Every operator on a temporary, stored and branched on.
      [&](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 2).Lit(Int(7)).Op1(Op::OP_TSET, 0);
        for (uint8_t op : {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_LT, Op::OP_LE, Op::OP_GT, Op::OP_GE, Op::OP_EQ,
                           Op::OP_NE}) {
          tempOps(a, op, 7);
          a.Op1(Op::OP_TSET, 1).Op(Op::OP_PUSH);
        }
        tempOps(a, Op::OP_LT, 9);
        a.Branch(Op::OP_BRT, "yes").Lit(Int(-1)).Op(Op::OP_RETURN).Label("yes");
        tempOps(a, Op::OP_GT, 9);
        a.Branch(Op::OP_BRF, "no").Lit(Int(-2)).Op(Op::OP_RETURN).Label("no");
        tempOps(a, Op::OP_EQ, 7);
        a.Branch(Op::OP_BRF, "end").Op1(Op::OP_TREF, 1).Label("end").Op(Op::OP_RETURN);
      },
      // A temporary with the type-lock flag: the flag travels with the loaded value.
      [&](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 1).Op4(Op::OP_REF, a.AddLiteral(Var("Locked"))).Op(Op::OP_PUSH).Lit(Int(4));
        a.Op1(Op::OP_CALL, 1).Op1(Op::OP_TSET, 0);
        tempOps(a, Op::OP_ADD, 1);
        a.Op1(Op::OP_TSET, 0).Op(Op::OP_PUSH);
        tempOps(a, Op::OP_LT, 9);
        a.Op(Op::OP_RETURN);
      },
      // A constant temporary refuses the store either way.
      [&](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 1).Op4(Op::OP_REF, a.AddLiteral(Var("Constant"))).Op1(Op::OP_CALL, 0);
        a.Op1(Op::OP_TSET, 0);
        tempOps(a, Op::OP_ADD, 1);
        a.Op(Op::OP_RETURN);
      },
      // Stores into a temporary that holds a string, and an accumulator holding a string.
      [&](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 2).Lit(Text("text")).Op1(Op::OP_TSET, 1).Lit(Int(3)).Op1(Op::OP_TSET, 0);
        tempOps(a, Op::OP_ADD, 1);
        a.Op1(Op::OP_TSET, 1).Lit(Text("acc"));
        tempOps(a, Op::OP_MUL, 5);
        a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      },
      // Arguments: a called function, its prologue, and the PUSH and ADD after returns.
      [&](Assembler& a) {
        a.Op4(Op::OP_REF, a.AddLiteral(Var("twice"))).Op(Op::OP_PUSH).Lit(Int(20)).Op1(Op::OP_CALL, 1);
        a.Op(Op::OP_PUSH).Op4(Op::OP_REF, a.AddLiteral(Var("twice"))).Op(Op::OP_PUSH).Lit(Int(1));
        a.Op1(Op::OP_CALL, 1).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      },
      // The non-fusable neighbours: a DOUBLE temporary, a LIT of a string.
      [&](Assembler& a) {
        VMValueCell d;
        d.MakeDouble(1.5);
        a.Op1(Op::OP_TSPACE, 1).Lit(d).Op1(Op::OP_TSET, 0);
        tempOps(a, Op::OP_ADD, 1);
        a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Text("s")).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      },
  };
  // Members: a method that counts in member 0 and compares it.
  VMValueCell nil;
  VMValueCell cls = MakeClass("Counter", nil, 2);
  Assembler bump;
  bump.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op1(Op::OP_MSET, 0);
  bump.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_GE).Branch(Op::OP_BRF, "small");
  bump.Op1(Op::OP_MREF, 1).Op(Op::OP_PUSH).Lit(Int(10)).Op(Op::OP_ADD).Op1(Op::OP_MSET, 1).Label("small");
  bump.Op1(Op::OP_MREF, 0).Op(Op::OP_RETURN);
  AddMethod(cls, "Counter::bump", Method(bump, "Counter::bump"));
  programs.push_back([&](Assembler& a) {
    a.Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op(Op::OP_PUSH).Lit(Text("bump")).Op1(Op::OP_SEND, 1);
    a.Op(Op::OP_PUSH).Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op(Op::OP_PUSH).Lit(Text("bump")).Op1(Op::OP_SEND, 1);
    a.Op(Op::OP_ADD).Op(Op::OP_RETURN);
  });
  Assembler twice(false);
  twice.Op4(Op::OP_FUNCTION, 9).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_MUL);
  twice.Op(Op::OP_RETURN);
  Define("twice", twice);
  for (size_t i = 0; i < programs.size(); ++i) {
    Assembler a;
    programs[i](a);
    Define("T", a);
    Global("obj") = NewObject(cls);
    Global("obj").v.pObject->Members()[0].MakeInteger(1);
    Global("obj").v.pObject->Members()[1].MakeInteger(0);
    Snapshot fused = run(false);
    Global("obj").v.pObject->Members()[0].MakeInteger(1);
    Global("obj").v.pObject->Members()[1].MakeInteger(0);
    Snapshot single = run(true);
    EXPECT_EQ(fused.error, single.error) << "program " << i;
    EXPECT_EQ(fused.cells, single.cells) << "program " << i;
    EXPECT_EQ(fused.errors, single.errors) << "program " << i;
    EXPECT_EQ(fused.runError, single.runError) << "program " << i;
  }
}

// The integer operators, a temporary as the right operand and `k++` / `++k` on
// temporaries run fused; generated programs over the 32-bit edges and other types end the
// same with every instruction run alone.
TEST_F(InterpreterTest, FusedIntegerOperatorsAndCountersEndAsTheSingleInstructions) {
  const int32_t edges[] = {0, 1, -1, 7, -7, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  const uint8_t ops[] = {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_DIV, Op::OP_REM, Op::OP_BAND, Op::OP_BOR,
                         Op::OP_XOR, Op::OP_SHL, Op::OP_SHR, Op::OP_LT, Op::OP_GE, Op::OP_NE};
  auto other = [](int kind) {
    VMValueCell c;
    switch (kind) {
      case 0: c.MakeDword(5); break;
      case 1: c.MakeDouble(2.5); break;
      default: c.MakeByte(3); break;
    }
    return c;
  };
  std::vector<std::function<void(Assembler&)>> programs;
  for (int32_t left : edges) {
    for (int32_t right : {int32_t{0}, int32_t{-1}, int32_t{3}, INT32_MIN, INT32_MAX}) {
      // Every operator with a literal and with a temporary on the right, each result
      // kept on the stack.
      programs.push_back([=](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 2).Lit(Int(left)).Op1(Op::OP_TSET, 0).Lit(Int(right)).Op1(Op::OP_TSET, 1);
        for (uint8_t op : ops) {
          a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(right)).Op(op).Op(Op::OP_PUSH);
          a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(op).Op(Op::OP_PUSH);
          a.Lit(Int(left)).Op(Op::OP_PUSH).Lit(Int(right)).Op(op).Op(Op::OP_PUSH);
        }
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_LT).Branch(Op::OP_BRT, "less");
        a.Lit(Int(1)).Op(Op::OP_RETURN).Label("less").Lit(Int(2)).Op(Op::OP_RETURN);
      });
    }
    // Counters: k++ and ++k as statements, then the value stored and left.
    programs.push_back([=](Assembler& a) {
      a.Op1(Op::OP_TSPACE, 1).Lit(Int(left)).Op1(Op::OP_TSET, 0);
      a.Op1(Op::OP_TREF, 0).Op(Op::OP_INC).Op1(Op::OP_TSET, 0).Op(Op::OP_DEC).Op(Op::OP_PUSH);
      a.Op1(Op::OP_TREF, 0).Op(Op::OP_INC).Op1(Op::OP_TSET, 0).Op(Op::OP_PUSH);
      a.Op1(Op::OP_TREF, 0).Op(Op::OP_DEC).Op1(Op::OP_TSET, 0).Op(Op::OP_INC).Op(Op::OP_PUSH);
      a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    });
  }
  // Mixed types: a counter or an operand of another type takes the generic paths.
  for (int kind = 0; kind < 3; ++kind) {
    programs.push_back([=](Assembler& a) {
      a.Op1(Op::OP_TSPACE, 2).Lit(other(kind)).Op1(Op::OP_TSET, 0).Lit(Int(4)).Op1(Op::OP_TSET, 1);
      a.Op1(Op::OP_TREF, 0).Op(Op::OP_INC).Op1(Op::OP_TSET, 0).Op(Op::OP_DEC).Op(Op::OP_PUSH);
      for (uint8_t op : ops) {
        a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(op).Op(Op::OP_PUSH);
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(op).Op(Op::OP_PUSH);
      }
      a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    });
  }
  // A counter in a temporary other than the one the TSET names, and a string counter.
  programs.push_back([&](Assembler& a) {
    a.Op1(Op::OP_TSPACE, 2).Lit(Int(5)).Op1(Op::OP_TSET, 0).Lit(Text("s")).Op1(Op::OP_TSET, 1);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_INC).Op1(Op::OP_TSET, 1).Op(Op::OP_DEC).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 1).Op(Op::OP_INC).Op1(Op::OP_TSET, 1).Op(Op::OP_DEC).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_ADD).Op(Op::OP_RETURN);
  });
  // An argument on the right: G(a, b) applies one operator to its arguments (left from a
  // temporary and from an argument); T calls it with the edge values and keeps every
  // result, and once with too few arguments.
  for (uint8_t op : ops) {
    programs.push_back([=](Assembler& a) {
      Assembler g;
      g.Op1(Op::OP_TSPACE, 1).Op1(Op::OP_AREF, 1).Op1(Op::OP_TSET, 0);
      g.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(op).Op(Op::OP_PUSH);
      g.Op1(Op::OP_AREF, 1).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(op).Op(Op::OP_PUSH);
      g.Op1(Op::OP_AREF, 1).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 2).Op(op).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      Define("G", g);
      int32_t function = a.AddLiteral(Var("G"));
      for (int32_t left : edges) {
        for (int32_t right : {int32_t{0}, int32_t{-1}, INT32_MIN}) {
          a.Op4(Op::OP_REF, function).Op(Op::OP_PUSH).Lit(Int(left)).Op(Op::OP_PUSH).Lit(Int(right));
          a.Op1(Op::OP_CALL, 2).Op(Op::OP_PUSH);
        }
      }
      a.Op4(Op::OP_REF, function).Op(Op::OP_PUSH).Lit(other(1)).Op(Op::OP_PUSH).Lit(Int(2));
      a.Op1(Op::OP_CALL, 2).Op(Op::OP_PUSH);
      a.Op4(Op::OP_REF, function).Op(Op::OP_PUSH).Lit(Int(2)).Op1(Op::OP_CALL, 1).Op(Op::OP_RETURN);
    });
  }
  for (size_t i = 0; i < programs.size(); ++i) {
    Assembler a;
    programs[i](a);
    Define("T", a);
    Snapshot fused = RunT(false);
    Snapshot single = RunT(true);
    EXPECT_EQ(fused.error, single.error) << "program " << i;
    EXPECT_EQ(fused.cells, single.cells) << "program " << i;
    EXPECT_EQ(fused.errors, single.errors) << "program " << i;
    EXPECT_EQ(fused.runError, single.runError) << "program " << i;
  }
}

TEST_F(InterpreterTest, AFusedPushWithoutRoomReportsTheOverflow) {
  // The stack is exactly full when the PUSH after TREF comes: reported as the PUSH
  // reports it, with the trace (single instructions) and without.
  Init(40);
  Assembler deep;
  deep.Op1(Op::OP_TSPACE, 35).Lit(Int(1)).Op1(Op::OP_TSET, 0);
  deep.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op(Op::OP_RETURN);
  Define("T", deep);
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Output(), "Error:[ Stack overflow ]\r\n");
  m_oInterpreter.SetTraceFlag(1);
  EXPECT_EQ(Run("T"), "");
  m_oInterpreter.SetTraceFlag(0);
  std::string traced = Output();
  EXPECT_NE(traced.find("Error:[ Stack overflow ]\r\n"), std::string::npos);
  EXPECT_EQ(traced.find("ADD"), std::string::npos);  // the run ended at the PUSH
}

// ---------------------------------------------------------------------------------------
// The debugger hook

class FakeHook : public VMDebuggerHook {
 public:
  void OnLine(int32_t fileId, const char* fileName, int32_t line) override {
    m_vLines.push_back(std::string(fileName) + ":" + std::to_string(line) + "#" + std::to_string(fileId));
    m_vStacks.push_back(GetCallStack().size());
    if (static_cast<int>(m_vLines.size()) == m_iStopAt) SetStopFlag(1);
    SignalContinue();  // answered at once, as the owner's thread would
  }
  void OnNotify() override {}
  std::vector<std::string> m_vLines;
  std::vector<size_t> m_vStacks;
  int m_iStopAt = -1;
};

class DebuggerTest : public InterpreterTest {
 protected:
  // FILE id; LINE n; ECHO line
  static void Line(Assembler& a, int32_t fileId, int32_t line) { a.Op4(Op::OP_FILE, fileId).Op4(Op::OP_LINE, line); }
  void Echo(Assembler& a, int32_t value) {
    a.Op4(Op::OP_REF, a.AddLiteral(Var("Echo"))).Op(Op::OP_PUSH).Lit(Int(value)).Op1(Op::OP_CALL, 1);
  }
  FakeHook m_oHook;
};

TEST_F(DebuggerTest, EveryLineIsReportedAndAStopEndsTheRunForGood) {
  int32_t id = VMFileTable::Register("/scripts/stepped.orvin");
  Assembler a(false);
  a.Op4(Op::OP_FUNCTION, 1).Op(Op::OP_PUSH);
  for (int line = 1; line <= 3; ++line) {
    Line(a, id, line);
    Echo(a, line);
  }
  a.Op(Op::OP_RETURN);
  Define("Main", a);
  m_oInterpreter.SetDebuggerHook(&m_oHook);

  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(m_oHook.m_vLines, (std::vector<std::string>{"/scripts/stepped.orvin:1#" + std::to_string(id),
                                                        "/scripts/stepped.orvin:2#" + std::to_string(id),
                                                        "/scripts/stepped.orvin:3#" + std::to_string(id)}));
  EXPECT_EQ(Output(), "[ 1 ]\r\n[ 2 ]\r\n[ 3 ]\r\n");
  EXPECT_TRUE(m_oHook.GetCallStack().empty());  // RETURN took the function off again

  // Stop at the second line: the run ends before line 2's call.
  m_oHook.m_vLines.clear();
  m_oHook.m_iStopAt = 2;
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(m_oHook.m_vLines.size(), 2u);
  EXPECT_EQ(Output(), "[ 1 ]\r\n");
  EXPECT_EQ(m_oInterpreter.GetRunFlag(), 0);
  // After the stop nothing runs on this interpreter.
  m_oHook.m_vLines.clear();
  m_oHook.SetStopFlag(0);
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(m_iCalled, 1);
  EXPECT_TRUE(m_oHook.m_vLines.empty());
  EXPECT_EQ(Output(), "");
}

TEST_F(DebuggerTest, NoMoreStopsRunsWithoutReports) {
  Assembler a;
  Line(a, 0, 1);
  Echo(a, 1);
  a.Op(Op::OP_RETURN);
  Define("Main", a);
  m_oInterpreter.SetDebuggerHook(&m_oHook);
  m_oHook.SetNoMoreStops(1);
  EXPECT_EQ(Run("Main"), "");
  EXPECT_TRUE(m_oHook.m_vLines.empty());
  EXPECT_EQ(Output(), "[ 1 ]\r\n");
  // An unknown file id reports "unknown"; without a hook FILE does nothing.
  m_oHook.SetNoMoreStops(0);
  Assembler b;
  Line(b, 999999, 4);
  b.Op(Op::OP_RETURN);
  Define("Main", b);
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(m_oHook.m_vLines, (std::vector<std::string>{"unknown:4#999999"}));
  m_oInterpreter.SetDebuggerHook(nullptr);
  EXPECT_EQ(Run("Main"), "");
  EXPECT_EQ(m_oHook.m_vLines.size(), 1u);
}

TEST_F(DebuggerTest, TheCallStackHoldsTheActiveFunctionsInnermostFirst) {
  int32_t id = VMFileTable::Register("/scripts/nested.orvin");
  // f (1) calls g (2) calls h (3); h reports a line.
  const char* names[] = {"f", "g", "h"};
  for (int i = 2; i >= 0; --i) {
    Assembler a(false);
    a.Op4(Op::OP_FUNCTION, i + 1).Op(Op::OP_PUSH);
    if (i < 2) {
      a.Op4(Op::OP_REF, a.AddLiteral(Var(names[i + 1]))).Op1(Op::OP_CALL, 0);
    } else {
      Line(a, id, 10);
    }
    a.Op(Op::OP_RETURN);
    VMVectorBlock* v = Define(names[i], a);
    TarvelBytecode::SetFunctionFileId(v, id);
  }
  struct Recorder : FakeHook {
    void OnLine(int32_t fileId, const char* fileName, int32_t line) override {
      for (const FunctionKey& key : GetCallStack()) m_vNumbers.push_back(key.m_iNumber);
      m_iFile = GetCallStack().empty() ? -2 : GetCallStack().front().m_iFileId;
      FakeHook::OnLine(fileId, fileName, line);
    }
    std::vector<int32_t> m_vNumbers;
    int32_t m_iFile = -1;
  } recorder;
  m_oInterpreter.SetDebuggerHook(&recorder);
  EXPECT_EQ(Run("f"), "");
  EXPECT_EQ(recorder.m_vNumbers, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(recorder.m_iFile, id);
  EXPECT_TRUE(recorder.GetCallStack().empty());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The translated form: every program ends the same translated, on the bytecode handlers
// alone, and with every instruction run alone (the trace).

class TranslationTest : public InterpreterTest {
 protected:
  // Runs "T" the three ways (reset before each run) and compares how each ended, with the
  // members of the global "obj" when there is one.
  void ExpectTheSameEveryWay(const std::string& what, const std::function<void()>& reset = [] {}) {
    Snapshot ways[3];
    std::string members[3];
    for (int way = 0; way < 3; ++way) {
      reset();
      ways[way] = RunT(way == 2, way == 0);
      ExpectFreeCellsHoldNothing(what + " way " + std::to_string(way));
      // Objects made anew for each run differ in their addresses only.
      for (std::string& cell : ways[way].cells)
        if (cell.rfind("OBJECT:", 0) == 0) cell = "OBJECT";
      VMVarBlock* obj = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "obj");
      if (obj && obj->m_oValue.v_type == DT_OBJECT)
        for (int k = 0; k < obj->m_oValue.v.pObject->m_iMemberCount; ++k) {
          char text[VMVirtualMachine::kFormatBufferSize];
          VMVirtualMachine::FormatValue(text, obj->m_oValue.v.pObject->Members()[k], sizeof text);
          members[way] += std::string(text) + ",";
        }
    }
    for (int way = 1; way < 3; ++way) {
      EXPECT_EQ(ways[0].error, ways[way].error) << what << " way " << way;
      EXPECT_EQ(ways[0].cells, ways[way].cells) << what << " way " << way;
      EXPECT_EQ(ways[0].errors, ways[way].errors) << what << " way " << way;
      EXPECT_EQ(ways[0].runError, ways[way].runError) << what << " way " << way;
      EXPECT_EQ(members[0], members[way]) << what << " way " << way;
    }
  }
  // The cells below the stack pointer hold no reference after a run: the next outermost
  // run releases only the cells above it.
  void ExpectFreeCellsHoldNothing(const std::string& what) {
    VMVirtualChip* chip = m_oMachine.GetVirtualChip();
    for (VMValueCell* c = chip->m_psStackBase; c < chip->m_psStackPointer; ++c) {
      bool holds = (vmtype::IsCountedType(c->v_type) && c->v.pBlock) || c->m_poMonitor;
      EXPECT_FALSE(holds) << what << ": free cell " << (chip->m_psStackPointer - c) << " below the stack pointer, type "
                          << TypeName(c->v_type);
    }
  }
  // A loop of n rounds on temporary 1 (from 0): body runs with the counter in temporary 1.
  // (The code's first PUSH and TSPACE n make temporaries 0 to n; the last one is the
  // accumulator.)
  static void Loop(Assembler& a, int32_t rounds, const std::string& label, const std::function<void()>& body) {
    a.Lit(ValueOf(0)).Op1(Op::OP_TSET, 1).Label(label);
    a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(ValueOf(rounds)).Op(Op::OP_LT).Branch(Op::OP_BRF, label + "_end");
    body();
    a.Op1(Op::OP_TREF, 1).Op(Op::OP_INC).Op1(Op::OP_TSET, 1).Op(Op::OP_DEC).Branch(Op::OP_BR, label);
    a.Label(label + "_end");
  }
  static VMValueCell ValueOf(int32_t v) {
    VMValueCell c;
    c.MakeInteger(v);
    return c;
  }
};

TEST_F(TranslationTest, LoopsOverIntegersAtTheEdgesEndAsTheSingleInstructions) {
  const int32_t edges[] = {0, 1, -1, 7, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  const uint8_t ops[] = {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_DIV, Op::OP_REM, Op::OP_BAND,
                         Op::OP_BOR, Op::OP_XOR, Op::OP_LT, Op::OP_LE, Op::OP_GT, Op::OP_GE,
                         Op::OP_EQ, Op::OP_NE};
  for (int32_t edge : edges) {
    for (uint8_t op : ops) {
      Assembler a;
      a.Op1(Op::OP_TSPACE, 4).Lit(Int(edge)).Op1(Op::OP_TSET, 0).Lit(Int(static_cast<int32_t>(0u - static_cast<uint32_t>(edge)))).Op1(Op::OP_TSET, 2);
      Loop(a, 4, "loop", [&] {
        // temporary op literal into a temporary; temporary op temporary, stored;
        // the two top cells under the operator, stored; a compare that branches both ways
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(edge)).Op(op).Op1(Op::OP_TSET, 3);
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
        a.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 3).Op(op).Op(Op::OP_PUSH);
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_REM).Op(op).Op1(Op::OP_TSET, 2);
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(op).Branch(Op::OP_BRT, "skip");
        a.Op1(Op::OP_TREF, 3).Op(Op::OP_INC).Op1(Op::OP_TSET, 3).Label("skip");
        // a + (b op x), with a literal and with a temporary as x
        a.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(edge)).Op(op);
        a.Op(Op::OP_ADD).Op1(Op::OP_TSET, 3);
        a.Op1(Op::OP_TREF, 3).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(op);
        a.Op(Op::OP_ADD).Op1(Op::OP_TSET, 2);
      });
      a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      Define("T", a);
      ExpectTheSameEveryWay("edge " + std::to_string(edge) + " op " + std::to_string(op));
      // A while loop whose body ends with `i = i + 1` and the way back.
      Assembler w;
      w.Op1(Op::OP_TSPACE, 2).Lit(Int(edge)).Op1(Op::OP_TSET, 0).Lit(Int(0)).Op1(Op::OP_TSET, 1).Label("test");
      w.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(5)).Op(Op::OP_LT).Branch(Op::OP_BRF, "end");
      w.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(edge)).Op(op).Op1(Op::OP_TSET, 0);
      w.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op1(Op::OP_TSET, 1).Branch(Op::OP_BR, "test");
      w.Label("end").Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
      Define("T", w);
      ExpectTheSameEveryWay("while edge " + std::to_string(edge) + " op " + std::to_string(op));
    }
  }
}

// A for loop whose body ends in a sum stored into its own left temporary and the way back
// into the loop step: `for (i = 0; i < 4; i++) { s = s + m op x; s = s + i op x; }`, with
// x a literal and a temporary, m INT32_MIN.
TEST_F(TranslationTest, ForLoopBodiesIntoTheLoopStepEndAsTheSingleInstructions) {
  const int32_t edges[] = {0, 1, -1, 7, -7, INT32_MAX, INT32_MIN, INT32_MAX - 1};
  const uint8_t ops[] = {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_DIV,
                         Op::OP_REM, Op::OP_BAND, Op::OP_BOR, Op::OP_XOR};
  for (int32_t edge : edges)
    for (uint8_t op : ops)
      for (bool literal : {true, false}) {
        Assembler a;
        auto x = [&] {
          if (literal)
            a.Lit(Int(edge));
          else
            a.Op1(Op::OP_TREF, 3);
        };
        a.Op1(Op::OP_TSPACE, 4).Lit(Int(edge)).Op1(Op::OP_TSET, 3).Lit(Int(INT32_MIN)).Op1(Op::OP_TSET, 2);
        a.Lit(Int(edge)).Op1(Op::OP_TSET, 0).Lit(Int(0)).Op1(Op::OP_TSET, 1).Label("test");
        a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(4)).Op(Op::OP_LT).Branch(Op::OP_BRT, "body");
        a.Branch(Op::OP_BR, "end").Label("step");
        a.Op1(Op::OP_TREF, 1).Op(Op::OP_INC).Op1(Op::OP_TSET, 1).Op(Op::OP_DEC).Branch(Op::OP_BR, "test");
        a.Label("body").Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH);
        x();
        a.Op(op).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
        // the last sum's middle operand is the counter
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH);
        x();
        a.Op(op).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0).Branch(Op::OP_BR, "step");
        a.Label("end").Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_ADD).Op(Op::OP_RETURN);
        VMVectorBlock* f = Define("T", a);
        if (edge == 7 && op == Op::OP_REM) {
          // The shape these programs are about: both sums store into their left temporary,
          // the body's way back enters the loop step.
          VMTranslation* t = VMTranslation::Build(f);
          ASSERT_NE(t, nullptr);
          int sums = 0, last = 0, into = 0, loops = 0;
          for (size_t k = 0; k < t->StepCount(); ++k) {
            const VMTranslatedStep& step = t->Steps()[k];
            int32_t kind = step.m_iHandler;
            bool sum = kind == VMTranslation::kSumTempLit || kind == VMTranslation::kSumTempTemp;
            sums += sum && step.m_bTail == VMTranslation::kTailTsetLeft;
            last += sum && step.m_bTail == VMTranslation::kTailTsetLeftLoop;
            into += kind == VMTranslation::kBranchLoop;
            loops += kind == VMTranslation::kLoopLit;
          }
          VMTranslation::Free(t);
          EXPECT_EQ(sums, 1) << literal;
          EXPECT_EQ(last, 1) << literal;
          EXPECT_EQ(into, 1) << literal;
          EXPECT_EQ(loops, 1) << literal;
        }
        ExpectTheSameEveryWay("edge " + std::to_string(edge) + " op " + std::to_string(op) + " literal " +
                              std::to_string(literal));
      }
}

TEST_F(TranslationTest, OtherTypesInTheSameSlotsTakeTheGenericPaths) {
  // Round k puts a value of another type into temporary 0 (and the accumulator), and the
  // fused steps meet it: DOUBLE, text, NIL, DWORD, BYTE, an object, then INTEGER again.
  VMValueCell nil;
  VMValueCell cls = MakeClass("Thing", nil, 1);
  Global("thing") = NewObject(cls);
  std::vector<VMValueCell> values;
  VMValueCell v;
  v.MakeDouble(2.5);
  values.push_back(v);
  values.push_back(Text("text"));
  values.push_back(nil);
  v.MakeDword(0xFFFFFFFFu);
  values.push_back(v);
  v.MakeByte(200);
  values.push_back(v);
  values.push_back(Int(INT32_MAX));
  Assembler a;
  int32_t thing = a.AddLiteral(Var("thing"));
  a.Op1(Op::OP_TSPACE, 3).Lit(Int(1)).Op1(Op::OP_TSET, 0).Lit(Int(5)).Op1(Op::OP_TSET, 2);
  Loop(a, static_cast<int32_t>(values.size()) + 2, "loop", [&] {
    for (size_t k = 0; k < values.size(); ++k) {
      std::string skip = "not" + std::to_string(k);
      a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(static_cast<int32_t>(k))).Op(Op::OP_EQ).Branch(Op::OP_BRF, skip);
      a.Lit(values[k]).Op1(Op::OP_TSET, 0).Label(skip);
    }
    a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(static_cast<int32_t>(values.size()))).Op(Op::OP_EQ);
    a.Branch(Op::OP_BRF, "noobj").Op4(Op::OP_REF, thing).Op1(Op::OP_TSET, 0).Label("noobj");
    // The fused steps over whatever temporary 0 holds now, each result kept.
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_SUB).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_LT).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_EQ).Branch(Op::OP_BRT, "eq");
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_MUL).Op1(Op::OP_TSET, 2).Label("eq");
    a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_ADD).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_INC).Op1(Op::OP_TSET, 0).Op(Op::OP_DEC).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(7)).Op(Op::OP_REM);
    a.Op(Op::OP_ADD).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_SUB);
    a.Op(Op::OP_ADD).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
  });
  a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
  Define("T", a);
  ExpectTheSameEveryWay("mixed types");
}

TEST_F(TranslationTest, CallsRecursionAndBuiltInsInLoopsEndAsTheSingleInstructions) {
  // The assemblers hold cells of this machine's heap: they go before it is made anew.
  {
    // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), as the compiler lays it out.
    Assembler fib(false);
    int32_t self = fib.AddLiteral(Var("fib"));
    fib.Op4(Op::OP_FUNCTION, 1).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_LT);
    fib.Branch(Op::OP_BRF, "more").Op1(Op::OP_AREF, 0).Op(Op::OP_RETURN).Label("more");
    fib.Op4(Op::OP_REF, self).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_SUB);
    fib.Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH).Op4(Op::OP_REF, self).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0);
    fib.Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_SUB).Op1(Op::OP_CALL, 1).Op(Op::OP_ADD).Op(Op::OP_RETURN);
    Define("fib", fib);
    Global("notAFunction").MakeInteger(3);
    Assembler a;
    int32_t f = a.AddLiteral(Var("fib"));
    int32_t sum = a.AddLiteral(Var("Sum"));
    int32_t bad = a.AddLiteral(Var("notAFunction"));
    a.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 0);
    Loop(a, 12, "loop", [&] {
      a.Op4(Op::OP_REF, f).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH);
      a.Op4(Op::OP_REF, sum).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(1 << 20));
      a.Op1(Op::OP_CALL, 2).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
    });
    // A call of a value that is no function, and fib with too few arguments (its AREF 0
    // reports and goes on).
    a.Op4(Op::OP_REF, bad).Op(Op::OP_PUSH).Lit(Int(1)).Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH);
    a.Op4(Op::OP_REF, f).Op1(Op::OP_CALL, 0).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    Define("T", a);
    ExpectTheSameEveryWay("calls");
  }
  // Deep recursion runs out of stack the same way.
  Init(300);
  Assembler deep;
  deep.Op4(Op::OP_REF, deep.AddLiteral(Var("down"))).Op(Op::OP_PUSH).Lit(Int(1000)).Op1(Op::OP_CALL, 1);
  deep.Op(Op::OP_RETURN);
  Define("T", deep);
  Assembler down;
  down.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_LT).Branch(Op::OP_BRF, "go");
  down.Lit(Int(0)).Op(Op::OP_RETURN).Label("go");
  down.Op4(Op::OP_REF, down.AddLiteral(Var("down"))).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH);
  down.Lit(Int(1)).Op(Op::OP_SUB).Op1(Op::OP_CALL, 1).Op(Op::OP_RETURN);
  Define("down", down);
  ExpectTheSameEveryWay("overflow");
  EXPECT_NE(RunT(false).errors.find("Stack overflow"), std::string::npos);
}

TEST_F(TranslationTest, SendsAlongClassChainsAndCacheMissesEndAsTheSingleInstructions) {
  // Base::m(k) adds k to member 0 and returns this; Mid inherits it; Leaf overrides it to
  // return member 0 minus k; Other has no m; a receiver that is no object.
  VMValueCell nil;
  VMValueCell base = MakeClass("Base", nil, 1);
  VMValueCell mid = MakeClass("Mid", base, 1);
  VMValueCell leaf = MakeClass("Leaf", mid, 1);
  VMValueCell other = MakeClass("Other", nil, 1);
  Assembler bm;
  bm.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_ADD).Op1(Op::OP_MSET, 0);
  bm.Op1(Op::OP_AREF, 1).Op(Op::OP_RETURN);
  AddMethod(base, "Base::m", Method(bm, "Base::m"));
  Assembler lm;
  lm.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_SUB).Op(Op::OP_RETURN);
  AddMethod(leaf, "Leaf::m", Method(lm, "Leaf::m"));
  const char* names[] = {"o0", "o1", "o2", "o3", "o4"};
  auto reset = [&] {
    const VMValueCell* classes[] = {&base, &mid, &leaf, &other};
    for (int k = 0; k < 4; ++k) {
      Global(names[k]) = NewObject(*classes[k]);
      Global(names[k]).v.pObject->Members()[0].MakeInteger(INT32_MAX - 2);
    }
    Global("o4").MakeInteger(9);
    Global("obj") = Global("o0");
  };
  Assembler a;
  int32_t selector = a.AddLiteral(Text("m"));
  selector = a.AddLiteral([&] {
    VMValueCell s = Text("m");
    s.m_bTypeLock = 1;  // as the compiler marks a selector
    return s;
  }());
  a.Op1(Op::OP_TSPACE, 2);
  Loop(a, 15, "loop", [&] {
    // Round i sends to o(i % 5) (and o0 each round): the same site sees every class.
    for (int k = 0; k < 5; ++k) {
      std::string skip = "r" + std::to_string(k);
      a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(5)).Op(Op::OP_REM).Op(Op::OP_PUSH).Lit(Int(k)).Op(Op::OP_EQ);
      a.Branch(Op::OP_BRF, skip).Op4(Op::OP_REF, a.AddLiteral(Var(names[k]))).Op1(Op::OP_TSET, 0).Label(skip);
    }
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1);
    a.Op1(Op::OP_SEND, 2).Op(Op::OP_PUSH);
    a.Op4(Op::OP_REF, a.AddLiteral(Var("o0"))).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op(Op::OP_PUSH);
    a.Lit(Int(1)).Op1(Op::OP_SEND, 2).Op1(Op::OP_TSET, 0);
  });
  a.Op1(Op::OP_TREF, 1).Op(Op::OP_RETURN);
  Define("T", a);
  ExpectTheSameEveryWay("sends", reset);
}

TEST_F(TranslationTest, RunsInsideBuiltInsEndAsTheSingleInstructions) {
  // Inner loops and calls fib; T calls it through the Callback built-in in a loop, so each
  // round is a run inside the run.
  Assembler inner;
  inner.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 0);
  Loop(inner, 6, "in", [&] {
    inner.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
    inner.Op4(Op::OP_REF, inner.AddLiteral(Var("twice"))).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op1(Op::OP_CALL, 1);
    inner.Op1(Op::OP_TSET, 0);
  });
  inner.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
  Define("Inner", inner);
  Assembler twice;
  twice.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_MUL).Op(Op::OP_RETURN);
  Define("twice", twice);
  Assembler a;
  int32_t callback = a.AddLiteral(Var("Callback"));
  int32_t name = a.AddLiteral(Text("Inner"));
  a.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 0);
  Loop(a, 5, "loop", [&] {
    a.Op4(Op::OP_REF, callback).Op(Op::OP_PUSH).Op4(Op::OP_LIT, name).Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH);
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
    a.Op4(Op::OP_REF, a.AddLiteral(Var("twice"))).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op1(Op::OP_CALL, 1);
    a.Op(Op::OP_PUSH);
  });
  a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
  Define("T", a);
  ExpectTheSameEveryWay("callback");
  RunT(false);
}

TEST_F(TranslationTest, ErrorsInTheMiddleOfFusedStepsEndAsTheSingleInstructions) {
  std::vector<std::function<void(Assembler&)>> programs = {
      // Member access in a function that is no method, inside a fused step.
      [&](Assembler& a) { a.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op(Op::OP_RETURN); },
      // A store into a member past the receiver's, after the operator.
      [&](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 1).Lit(Int(1)).Op1(Op::OP_TSET, 0);
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op1(Op::OP_MSET, 3).Op(Op::OP_RETURN);
      },
      // A temporary the frame does not have, on the left, on the right and as the store.
      [&](Assembler& a) { a.Op1(Op::OP_TREF, 9).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op(Op::OP_RETURN); },
      [&](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 1).Lit(Int(4)).Op1(Op::OP_TSET, 0);
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 9).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      },
      [&](Assembler& a) {
        a.Op1(Op::OP_TSPACE, 1).Lit(Int(4)).Op1(Op::OP_TSET, 0);
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op1(Op::OP_TSET, 12).Op(Op::OP_RETURN);
      },
      // Too few arguments: an argument on either side of a fused step (the run goes on).
      [&](Assembler& a) {
        a.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op(Op::OP_PUSH);
        a.Lit(Int(2)).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 1).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      },
      // A branch outside the function after a fused compare.
      [&](Assembler& a) {
        a.Lit(Int(1)).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_LT).BranchTo(Op::OP_BRT, 0x4000).Op(Op::OP_RETURN);
      },
      // A send to a receiver that is no object, and to a selector that is no text.
      [&](Assembler& a) {
        a.Lit(Int(1)).Op(Op::OP_PUSH).Lit(Text("m")).Op1(Op::OP_SEND, 1).Op(Op::OP_PUSH);
        a.Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op(Op::OP_PUSH).Lit(Int(5)).Op1(Op::OP_SEND, 1).Op(Op::OP_RETURN);
      },
  };
  VMValueCell nil;
  VMValueCell cls = MakeClass("Small", nil, 1);
  for (size_t i = 0; i < programs.size(); ++i) {
    Assembler a;
    programs[i](a);
    Define("T", a);
    Global("obj") = NewObject(cls);
    ExpectTheSameEveryWay("program " + std::to_string(i));
  }
}

TEST_F(TranslationTest, FramesThatCalleesChangeReturnAsTheSingleInstructions) {
  // A callee without the accumulator's PUSH has its frame cells under the stack pointer:
  // what it loads or adds there changes the return offset, the caller's frame or the
  // argument count RETURN reads, and RETURN must go by the cells, not by the call.
  VMValueCell three;
  three.MakeDouble(3.0);
  const struct {
    const char* what;
    std::function<void(Assembler&, int32_t)> callee;  // with the offset of an instruction of T
  } cases[] = {
      {"return offset moved on", [&](Assembler& g, int32_t later) { g.Lit(Int(later)).Op(Op::OP_RETURN); }},
      {"return offset past the caller", [&](Assembler& g, int32_t) { g.Lit(Int(9999)).Op(Op::OP_RETURN); }},
      {"return offset no integer", [&](Assembler& g, int32_t) { g.Op(Op::OP_NIL).Op(Op::OP_RETURN); }},
      {"return offset a double", [&](Assembler& g, int32_t) { g.Lit(three).Op(Op::OP_RETURN); }},
      {"caller's frame moved", [&](Assembler& g, int32_t) { g.Op(Op::OP_ADD).Op(Op::OP_RETURN); }},
      {"argument count moved", [&](Assembler& g, int32_t) { g.Op(Op::OP_ADD).Op(Op::OP_ADD).Op(Op::OP_RETURN); }},
      {"cells changed and put back",
       [&](Assembler& g, int32_t) { g.Op(Op::OP_PUSH).Lit(Int(0)).Op(Op::OP_ADD).Op(Op::OP_RETURN); }},
  };
  for (const auto& c : cases) {
    // T calls g three times (a site that has seen it before) and adds 10 and 100 to what
    // each call left.
    Assembler a;
    int32_t callee = a.AddLiteral(Var("g"));
    int32_t later = 0;
    a.Op1(Op::OP_TSPACE, 2);
    Loop(a, 3, "loop", [&] {
      a.Op4(Op::OP_REF, callee).Op(Op::OP_PUSH).Lit(Int(1)).Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH).Lit(Int(10));
      a.Op(Op::OP_ADD);
      later = static_cast<int32_t>(a.Size());  // the PUSH after the first ADD
      a.Op(Op::OP_PUSH).Lit(Int(100)).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
    });
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    Assembler g(false);
    c.callee(g, later);
    Define("g", g);
    Define("T", a);
    ExpectTheSameEveryWay(c.what);
  }
  // A run inside the run whose base frame lies where a translated call laid a frame
  // before, its entry (no accumulator) writing the base frame's cells to what that call
  // wrote: its RETURN still ends the inner run.
  {
    Assembler a;
    int32_t g = a.AddLiteral(Var("g"));
    a.Op4(Op::OP_REF, g).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_PUSH).Lit(Int(2)).Op1(Op::OP_CALL, 2);
    const int32_t after = static_cast<int32_t>(a.Size());
    // Callback's inner run starts two cells lower than g's frame was laid; its base frame
    // takes the same cells.
    a.Op4(Op::OP_REF, a.AddLiteral(Var("Callback"))).Op(Op::OP_PUSH).Lit(Text("H")).Op1(Op::OP_CALL, 1);
    a.Op(Op::OP_RETURN);
    Define("T", a);
    Assembler seven;
    seven.Lit(Int(7)).Op(Op::OP_RETURN);
    Define("g", seven);
    // The return offset after g's call, the caller's frame 4 cells below the top, 2
    // arguments.
    Assembler h(false);
    h.Lit(Int(2)).Op(Op::OP_ADD).Op(Op::OP_ADD).Op(Op::OP_PUSH).Lit(Int(4)).Op(Op::OP_PUSH).Lit(Int(after));
    h.Op(Op::OP_RETURN);
    Define("H", h);
    ExpectTheSameEveryWay("base frame with a call's cells");
    RunT(false);
    EXPECT_EQ(Result().v.iValue, after);
  }
  // A call whose function cell lies in the caller's own frame cells (the caller has no
  // accumulator): the callee's RETURN refuses that frame.
  Assembler g;
  g.Lit(Int(4)).Op(Op::OP_RETURN);
  Define("g", g);
  Assembler t(false);
  t.Op4(Op::OP_REF, t.AddLiteral(Var("g"))).Op1(Op::OP_CALL, 0).Op(Op::OP_RETURN);
  Define("T", t);
  ExpectTheSameEveryWay("function cell in the frame");
  EXPECT_NE(RunT(false).errors.find("Bad frame"), std::string::npos);
}

TEST_F(TranslationTest, CallsAtTheEndOfTheStackOverflowAsTheSingleInstructions) {
  // A recursion as the compiler lays it (function number, accumulator) on stacks of every
  // size around where it runs out: the last call finds no room for its frame, or for the
  // accumulator the call pushes with it, or for the callee's first operand. (Also
  // `return one(n - 1) + down(n - 1)`, whose PUSH after the first call's return runs with
  // the second call as one step, and may find no room itself.)
  for (int cells = 200; cells < 216; ++cells) {
    const bool sum = cells >= 208;
    Init(cells);
    Assembler one;
    one.Op1(Op::OP_AREF, 0).Op(Op::OP_RETURN);
    Define("one", one);
    Assembler down(false);
    down.Op4(Op::OP_FUNCTION, 1).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_LT);
    down.Branch(Op::OP_BRF, "go").Lit(Int(0)).Op(Op::OP_RETURN).Label("go");
    if (sum) {
      down.Op4(Op::OP_REF, down.AddLiteral(Var("one"))).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH);
      down.Lit(Int(1)).Op(Op::OP_SUB).Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH);
    }
    down.Op4(Op::OP_REF, down.AddLiteral(Var("down"))).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH);
    down.Lit(Int(1)).Op(Op::OP_SUB).Op1(Op::OP_CALL, 1);
    if (sum)
      down.Op(Op::OP_ADD);
    else
      down.Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD);
    down.Op(Op::OP_RETURN);
    Define("down", down);
    Assembler a;
    a.Op4(Op::OP_REF, a.AddLiteral(Var("down"))).Op(Op::OP_PUSH).Lit(Int(100)).Op1(Op::OP_CALL, 1);
    a.Op(Op::OP_RETURN);
    Define("T", a);
    ExpectTheSameEveryWay("stack of " + std::to_string(cells));
    EXPECT_NE(RunT(false).errors.find("Stack overflow"), std::string::npos) << cells;
  }
}

TEST_F(TranslationTest, CallsWithTheirArgumentEndAsTheSingleInstructions) {
  // f(x op k), the function, its argument and the call run as one step: x a temporary or
  // an argument at the 32-bit edges, of another type, missing, or the accumulator the
  // function is loaded into; f a script function, a built-in or no function.
  Assembler echo;
  echo.Op1(Op::OP_AREF, 0).Op(Op::OP_RETURN);
  Define("echo", echo);
  Global("notAFunction").MakeInteger(3);
  VMValueCell half;
  half.MakeDouble(0.5);
  const uint8_t ops[] = {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_LT, Op::OP_DIV};
  for (const char* callee : {"echo", "Sum", "notAFunction"}) {
    for (uint8_t op : ops) {
      // g(x) calls the callee with x op 1, and with a missing second argument.
      Assembler g;
      int32_t f = g.AddLiteral(Var(callee));
      g.Op4(Op::OP_REF, f).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(op).Op1(Op::OP_CALL, 1);
      g.Op(Op::OP_PUSH).Op4(Op::OP_REF, f).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 1).Op(Op::OP_PUSH).Lit(Int(1)).Op(op);
      g.Op1(Op::OP_CALL, 1).Op(Op::OP_ADD).Op(Op::OP_RETURN);
      Define("g", g);
      Assembler a;
      int32_t fn = a.AddLiteral(Var(callee));
      int32_t gn = a.AddLiteral(Var("g"));
      a.Op1(Op::OP_TSPACE, 3).Lit(Int(INT32_MAX - 2)).Op1(Op::OP_TSET, 0).Lit(Int(0)).Op1(Op::OP_TSET, 2);
      Loop(a, 6, "loop", [&] {
        // temporary 0 op an edge; temporary 3 is the accumulator itself
        a.Op4(Op::OP_REF, fn).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(INT32_MIN)).Op(op);
        a.Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_ADD).Op1(Op::OP_TSET, 2);
        a.Op4(Op::OP_REF, fn).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 3).Op(Op::OP_PUSH).Lit(Int(7)).Op(op);
        a.Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_ADD).Op1(Op::OP_TSET, 2);
        a.Op4(Op::OP_REF, gn).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH);
        a.Op1(Op::OP_TREF, 2).Op(Op::OP_ADD).Op1(Op::OP_TSET, 2);
        // temporary 0 counts across INT32_MAX and turns into a double in round 4
        a.Op1(Op::OP_TREF, 0).Op(Op::OP_INC).Op1(Op::OP_TSET, 0);
        a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(4)).Op(Op::OP_EQ).Branch(Op::OP_BRF, "same");
        a.Lit(half).Op1(Op::OP_TSET, 0).Label("same");
      });
      // The last call's result (its type too) is the run's.
      a.Op4(Op::OP_REF, fn).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Lit(Int(5)).Op(op);
      a.Op1(Op::OP_CALL, 1).Op(Op::OP_RETURN);
      Define("T", a);
      ExpectTheSameEveryWay(std::string(callee) + " op " + std::to_string(op));
    }
  }
}

TEST_F(TranslationTest, ReturnsOfAnArgumentEndAsTheSingleInstructions) {
  // AREF k and RETURN: the argument an integer, a text only the argument holds, an
  // object; the accumulator holding a text before the load; a missing argument; the
  // entry function's own argument-less return (its base frame).
  const struct {
    const char* what;
    std::function<void(Assembler&)> callee;  // id(x, y) returns one of them
  } cases[] = {
      {"integer", [&](Assembler& g) { g.Op1(Op::OP_AREF, 1).Op(Op::OP_RETURN); }},
      {"text", [&](Assembler& g) { g.Op1(Op::OP_AREF, 0).Op(Op::OP_RETURN); }},
      {"accumulator held a text",
       [&](Assembler& g) { g.Lit(Text("before")).Op1(Op::OP_AREF, 0).Op(Op::OP_RETURN); }},
      {"missing", [&](Assembler& g) { g.Op1(Op::OP_AREF, 2).Op(Op::OP_RETURN); }},
  };
  for (const auto& c : cases) {
    Assembler g;
    c.callee(g);
    Define("id", g);
    // T calls id(k, "t" + k) (a text of its own each round) and id(obj, k), keeping what
    // each returns.
    Assembler a;
    int32_t id = a.AddLiteral(Var("id"));
    a.Op1(Op::OP_TSPACE, 3);
    Loop(a, 3, "loop", [&] {
      a.Op4(Op::OP_REF, id).Op(Op::OP_PUSH).Lit(Text("t")).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_ADD);
      a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op1(Op::OP_CALL, 2).Op1(Op::OP_TSET, 0);
      a.Op4(Op::OP_REF, id).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH);
      a.Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op1(Op::OP_CALL, 2).Op1(Op::OP_TSET, 2);
    });
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_RETURN);
    Define("T", a);
    VMValueCell nil;
    VMValueCell cls = MakeClass("Small", nil, 1);
    size_t live = 0;
    auto reset = [&] {
      Global("obj") = NewObject(cls);
      live = m_oMachine.GetHeap().GetLiveBlockCount();
    };
    ExpectTheSameEveryWay(c.what, reset);
    // Translated, nothing is left behind but what the run returns (a text at most).
    reset();
    RunT(false);
    EXPECT_LE(m_oMachine.GetHeap().GetLiveBlockCount(), live + 1) << c.what;
  }
  // The entry returns its own (missing) argument: the base frame's return.
  Assembler t;
  t.Op1(Op::OP_AREF, 0).Op(Op::OP_RETURN);
  Define("T", t);
  ExpectTheSameEveryWay("entry");
}

TEST_F(TranslationTest, SelectorsWrittenInPlaceSendAsTheSingleInstructions) {
  // A send site keeps its method while the send cache does not change; a selector text
  // that ToUpper rewrites in place (hand-made code hands the selector literal to it) then
  // names another method, of every length the site's check tells apart.
  for (const char* name : {"ab", "abcdef", "abcdefg", "abcdefghijkl"}) {
    std::string lower = name, upper = name;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    VMValueCell nil;
    VMValueCell cls = MakeClass("C", nil, 1);
    Assembler one, two;
    one.Lit(Int(1)).Op(Op::OP_RETURN);
    two.Lit(Int(2)).Op(Op::OP_RETURN);
    AddMethod(cls, "C::" + lower, Method(one, "C::lower"));
    AddMethod(cls, "C::" + upper, Method(two, "C::upper"));
    Assembler a;
    VMValueCell kept = Text(name);
    kept.m_bTypeLock = 1;  // as the compiler marks a selector: loaded shared
    int32_t selector = a.AddLiteral(kept);
    a.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 0);
    Loop(a, 6, "loop", [&] {
      // Each round adds what the method returns; after round 2 the literal's own text
      // becomes upper case.
      a.Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector);
      a.Op1(Op::OP_SEND, 1).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
      a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_EQ).Branch(Op::OP_BRF, "keep");
      a.Op4(Op::OP_REF, a.AddLiteral(Var("ToUpper"))).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector);
      a.Op1(Op::OP_CALL, 1).Label("keep");
    });
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    Define("T", a);
    VMStringBlock* text = kept.v.pString;
    ExpectTheSameEveryWay(lower, [&] {
      memcpy(text->m_pszText, lower.data(), lower.size());
      Global("obj") = NewObject(cls);
    });
    EXPECT_EQ(std::string(text->m_pszText), upper);
    EXPECT_EQ(Result().v.iValue, 3 + 2 * 3) << name;  // rounds 0-2 the lower method, 3-5 the upper
  }
}

TEST_F(TranslationTest, MemberArithmeticStoredIntoItsMemberEndsAsTheSingleInstructions) {
  // Acc::m(k): n0 = n0 op right; n1 = n0 op right; n0 = "t" when k is 3 (the member changes
  // type for the rounds after); return this. With `drop` set the method first sets the
  // global to 0 and overwrites its receiver's cell, which frees the object.
  enum Right { kLit, kTemp, kArg };
  const int32_t literals[] = {1, INT32_MIN};
  const int32_t ks[] = {1, INT32_MAX, -1, 3, INT32_MIN, 2};
  // How member 0 starts: its value, type and flags.
  struct Start {
    const char* name;
    std::function<void(VMValueCell&)> make;
  };
  const Start starts[] = {
      {"zero", [](VMValueCell& c) { c.MakeInteger(0); }},
      {"max", [](VMValueCell& c) { c.MakeInteger(INT32_MAX); }},
      {"min", [](VMValueCell& c) { c.MakeInteger(INT32_MIN); }},
      {"double", [](VMValueCell& c) { c.MakeDouble(1.5); }},
      {"text", [&](VMValueCell& c) { c = Text("x"); }},
      {"nil", [](VMValueCell& c) { c = VMValueCell(); }},
      {"constant", [](VMValueCell& c) {
         c.MakeInteger(5);
         c.m_bConstant = 1;
       }},
      {"monitored", [](VMValueCell& c) {
         c.MakeInteger(5);
         c.SetMonitor(new VMDataMonitor);
       }},
  };
  VMValueCell nil;
  VMValueCell cls = MakeClass("Acc", nil, 2);
  // (ADD and SUB have handlers of their own for this store; MUL and LT take the shared one.)
  for (int op : {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_LT})
    for (Right right : {kLit, kTemp, kArg})
      for (int32_t literal : literals) {
        if (right != kLit && literal != literals[0]) continue;
        Assembler m;
        auto operand = [&] {
          if (right == kLit) m.Lit(Int(literal));
          if (right == kTemp) m.Op1(Op::OP_TREF, 0);
          if (right == kArg) m.Op1(Op::OP_AREF, 0);
        };
        m.Op1(Op::OP_TSPACE, 1).Op1(Op::OP_AREF, 0).Op1(Op::OP_TSET, 0);
        m.Op4(Op::OP_REF, m.AddLiteral(Var("drop"))).Branch(Op::OP_BRF, "keep");
        m.Lit(Int(0)).Op4(Op::OP_SET, m.AddLiteral(Var("obj"))).Lit(Int(7)).Op1(Op::OP_ASET, 1).Label("keep");
        m.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH);
        operand();
        m.Op(op).Op1(Op::OP_MSET, 0);
        m.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH);
        operand();
        m.Op(op).Op1(Op::OP_MSET, 1);
        m.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_EQ).Branch(Op::OP_BRF, "same");
        m.Lit(Text("t")).Op1(Op::OP_MSET, 0).Label("same");
        m.Op1(Op::OP_AREF, 1).Op(Op::OP_RETURN);
        VMValueCell method = Method(m, "Acc::m");
        AddMethod(cls, "Acc::m", method);
        {
          // The shape this test is about: the first store goes into the step's own member.
          VMTranslation* t = VMTranslation::Build(method.v.pVector);
          ASSERT_NE(t, nullptr);
          int left = 0, other = 0;
          for (size_t k = 0; k < t->StepCount(); ++k) {
            left += t->Steps()[k].m_bTail == VMTranslation::kTailMsetLeft;
            other += t->Steps()[k].m_bTail == VMTranslation::kTailMset;
          }
          VMTranslation::Free(t);
          EXPECT_EQ(left, 1);
          EXPECT_GE(other, 1);
        }
        Assembler a;
        int32_t selector = a.AddLiteral([&] {
          VMValueCell s = Text("m");
          s.m_bTypeLock = 1;  // as the compiler marks a selector
          return s;
        }());
        for (int round = 0; round < 3; ++round)
          for (int32_t k : ks) {
            a.Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op(Op::OP_PUSH);
            a.Lit(Int(k)).Op1(Op::OP_SEND, 2);
          }
        a.Op(Op::OP_RETURN);
        Define("T", a);
        for (const Start& start : starts)
          for (int drop = 0; drop < 2; ++drop) {
            std::string what = std::string(start.name) + " op " + std::to_string(op) + " right " +
                               std::to_string(right) + " literal " + std::to_string(literal) + " drop " +
                               std::to_string(drop);
            // Whether member 0 still has its monitor after each way.
            std::vector<bool> monitors;
            VMValueCell last;
            auto reset = [&] {
              if (last.v_type == DT_OBJECT) monitors.push_back(last.v.pObject->Members()[0].m_poMonitor != nullptr);
              Global("obj") = NewObject(cls);
              start.make(Global("obj").v.pObject->Members()[0]);
              Global("obj").v.pObject->Members()[1].MakeInteger(-4);
              if (!drop) last = Global("obj");
              Global("drop").MakeInteger(drop);
            };
            ExpectTheSameEveryWay(what, reset);
            if (!drop) monitors.push_back(last.v.pObject->Members()[0].m_poMonitor != nullptr);
            last = nil;
            for (size_t way = 1; way < monitors.size(); ++way) EXPECT_EQ(monitors[0], monitors[way]) << what;
          }
      }
}

TEST_F(TranslationTest, TranslationsLiveForOneRunAndHoldTheirFunctions) {
  // A new function at the address of an old one (freed between runs) runs its own code.
  for (int32_t k = 0; k < 20; ++k) {
    Assembler a;
    a.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 0);
    Loop(a, 3, "loop", [&] { a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Lit(Int(k)).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0); });
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    VMVectorBlock* f = Define("T", a);
    m_oInterpreter.SetTranslation(false);
    EXPECT_EQ(Run("T"), "");
    m_oInterpreter.SetTranslation(true);
    uint32_t refs = f->GetRefCount();  // the global and the base frame of the last run
    EXPECT_EQ(Run("T"), "");
    EXPECT_EQ(Result().v.iValue, 3 * k);
    // The translation's reference went with the run.
    EXPECT_EQ(f->GetRefCount(), refs);
  }
  EXPECT_GE(m_oInterpreter.GetTranslationFigures().m_szFunctions, 20u);
  // A function whose last holder goes during the run (its global replaced after calls)
  // stays whole while its translation holds it, and goes when the run ends.
  Assembler victim;
  victim.Op1(Op::OP_TSPACE, 1).Lit(Text("held")).Op1(Op::OP_TSET, 0).Lit(Int(5)).Op(Op::OP_RETURN);
  Define("victim", victim);
  Assembler a;
  int32_t v = a.AddLiteral(Var("victim"));
  a.Op1(Op::OP_TSPACE, 2);
  Loop(a, 3, "loop", [&] { a.Op4(Op::OP_REF, v).Op1(Op::OP_CALL, 0).Op1(Op::OP_TSET, 0); });
  a.Lit(Int(0)).Op4(Op::OP_SET, v).Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
  Define("T", a);
  size_t live = m_oMachine.GetHeap().GetLiveBlockCount();
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Result().v.iValue, 5);
  EXPECT_EQ(Output(), "");
  EXPECT_LT(m_oMachine.GetHeap().GetLiveBlockCount(), live);  // the function and its texts went
}

namespace {

TEST_F(TranslationTest, EachOutermostRunReleasesWhatTheRunBeforeItLeft) {
  VMValueCell& keep = Global("keep");
  keep = Text("kept");
  VMStringBlock* kept = keep.v.pString;
  Assembler u;
  u.Lit(Int(1)).Op(Op::OP_RETURN);
  Define("U", u);
  // A run whose result holds the text: the next run lets go of it.
  Assembler a;
  a.Op4(Op::OP_REF, a.AddLiteral(Var("keep"))).Op(Op::OP_RETURN);
  Define("T", a);
  for (bool translated : {true, false}) {
    m_oInterpreter.SetTranslation(translated);
    EXPECT_EQ(Run("T"), "");
    EXPECT_GT(kept->GetRefCount(), 1u);
    ExpectFreeCellsHoldNothing("result");
    EXPECT_EQ(Run("U"), "");
    EXPECT_EQ(kept->GetRefCount(), 1u) << translated;
  }
  m_oInterpreter.SetTranslation(true);
  // A run that an exception ends (Callback without its argument) with the text in live
  // cells; a cell below the stack pointer that still holds a reference (what a pop that
  // the exception skipped leaves) goes with the next run as well.
  Assembler b;
  int32_t k = b.AddLiteral(Var("keep"));
  b.Op4(Op::OP_REF, k).Op(Op::OP_PUSH).Op4(Op::OP_REF, k).Op(Op::OP_PUSH);
  b.Op4(Op::OP_REF, b.AddLiteral(Var("Callback"))).Op1(Op::OP_CALL, 0).Op(Op::OP_RETURN);
  Define("T", b);
  EXPECT_NE(Run("T"), "");
  Output();
  VMVirtualChip* chip = m_oMachine.GetVirtualChip();
  ASSERT_GT(chip->m_psStackPointer - chip->m_psStackBase, 8);
  VMValueCell* skipped = chip->m_psStackPointer - 5;
  skipped->ShareBlock(DT_STRING, kept);
  EXPECT_GT(kept->GetRefCount(), 2u);
  EXPECT_EQ(Run("U"), "");
  EXPECT_EQ(kept->GetRefCount(), 1u);
  ExpectFreeCellsHoldNothing("after the exception");
}

}  // namespace

// A loop's counter, its way back and its test run as one step; the way back stays the
// safe point where a due collection runs, in the loop step as on the bytecode.
TEST_F(TranslationTest, ALoopStepCollectsAtItsWayBack) {
  // Three rounds, the counter step with its DEC and the way back the only back edge.
  Assembler a;
  a.Op1(Op::OP_TSPACE, 2);
  Loop(a, 3, "loop", [] {});
  a.Op1(Op::OP_TREF, 1).Op(Op::OP_RETURN);
  Define("T", a);
  // `k = k + 1` as the step, against a temporary bound.
  Assembler w;
  w.Op1(Op::OP_TSPACE, 3).Lit(Int(3)).Op1(Op::OP_TSET, 2).Lit(Int(0)).Op1(Op::OP_TSET, 1).Label("test");
  w.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 2).Op(Op::OP_LT).Branch(Op::OP_BRF, "end");
  w.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op1(Op::OP_TSET, 1).Branch(Op::OP_BR, "test");
  w.Label("end").Op1(Op::OP_TREF, 1).Op(Op::OP_RETURN);
  Define("W", w);
  // A for loop: the body ends in a sum into its left temporary and a BR back into the loop
  // step, the only other back edge.
  Assembler f;
  f.Op1(Op::OP_TSPACE, 3).Lit(Int(0)).Op1(Op::OP_TSET, 2).Lit(Int(0)).Op1(Op::OP_TSET, 1).Label("test");
  f.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_LT).Branch(Op::OP_BRT, "body");
  f.Branch(Op::OP_BR, "end").Label("step");
  f.Op1(Op::OP_TREF, 1).Op(Op::OP_INC).Op1(Op::OP_TSET, 1).Op(Op::OP_DEC).Branch(Op::OP_BR, "test");
  f.Label("body").Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(7));
  f.Op(Op::OP_REM).Op(Op::OP_ADD).Op1(Op::OP_TSET, 2).Branch(Op::OP_BR, "step");
  f.Label("end").Op1(Op::OP_TREF, 1).Op(Op::OP_RETURN);
  Define("F", f);
  // A BR forward into the loop step: the loop step's way back is the only back edge.
  Assembler g;
  g.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 1).Label("test");
  g.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_LT).Branch(Op::OP_BRF, "end");
  g.Branch(Op::OP_BR, "step").Label("step");
  g.Op1(Op::OP_TREF, 1).Op(Op::OP_INC).Op1(Op::OP_TSET, 1).Op(Op::OP_DEC).Branch(Op::OP_BR, "test");
  g.Label("end").Op1(Op::OP_TREF, 1).Op(Op::OP_RETURN);
  Define("G", g);
  // While loops whose body ends in a store into the left temporary with the loop step
  // next: a sum (S) and an operand step (B).
  for (bool sum : {true, false}) {
    Assembler l;
    l.Op1(Op::OP_TSPACE, 3).Lit(Int(0)).Op1(Op::OP_TSET, 2).Lit(Int(0)).Op1(Op::OP_TSET, 1).Label("test");
    l.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_LT).Branch(Op::OP_BRF, "end");
    if (sum)
      l.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(7)).Op(Op::OP_REM).Op(Op::OP_ADD);
    else
      l.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_ADD);
    l.Op1(Op::OP_TSET, 2);
    l.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op1(Op::OP_TSET, 1).Branch(Op::OP_BR, "test");
    l.Label("end").Op1(Op::OP_TREF, 1).Op(Op::OP_RETURN);
    Define(sum ? "S" : "B", l);
  }
  // Counting down (`k--`, a `>` test): from 6 to 3.
  Assembler d;
  d.Op1(Op::OP_TSPACE, 2).Lit(Int(6)).Op1(Op::OP_TSET, 1).Label("test");
  d.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_GT).Branch(Op::OP_BRF, "end");
  d.Op1(Op::OP_TREF, 1).Op(Op::OP_DEC).Op1(Op::OP_TSET, 1).Op(Op::OP_INC).Branch(Op::OP_BR, "test");
  d.Label("end").Op1(Op::OP_TREF, 1).Op(Op::OP_RETURN);
  Define("D", d);
  for (const char* name : {"T", "W", "F", "G", "S", "B", "D"})
    for (bool translated : {true, false}) {
      m_oInterpreter.SetTranslation(translated);
      size_t before = m_oMachine.GetHeap().GetLiveBlockCount();
      // Vectors that hold only themselves: enough of them to make a collection due.
      for (int k = 0; k < 3 * static_cast<int>(VMVirtualMachine::kCollectGrowth); ++k) {
        VMValueCell self;
        self.ShareBlock(DT_VECTOR, m_oMachine.NewVector(1));
        self.v.pVector->Cells()[0] = self;
      }
      ASSERT_TRUE(m_oMachine.CollectionDue());
      EXPECT_EQ(Run(name), "") << name;
      EXPECT_EQ(ResultText(), "3") << name;
      EXPECT_FALSE(m_oMachine.CollectionDue()) << name << " translated " << translated;
      EXPECT_LE(m_oMachine.GetHeap().GetLiveBlockCount(), before + 8) << name << " translated " << translated;
    }
  m_oInterpreter.SetTranslation(true);
}

// ---- Sends with their receiver, selector and argument as one step -------------------------

TEST_F(TranslationTest, SendsWithTheirArgumentEndAsTheSingleInstructions) {
  // T: temporary 0 the receiver (the global "obj"), temporary 1 an INTEGER argument;
  // rounds of `obj->m(x op k)`, first with what the accumulator holds before the receiver's
  // load: a BYTE, the previous send's result (`this`, others hold it too) or a text only
  // it holds; after each, `obj->g()`. Acc::m(k) adds k to member 0 and returns this;
  // Acc::p(k) returns k; Acc::g() returns this.
  const int32_t values[] = {0, 1, -1, INT32_MAX, INT32_MIN};
  const uint8_t ops[] = {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_DIV, Op::OP_BAND, Op::OP_LT, Op::OP_EQ};
  VMValueCell nil;
  VMValueCell cls = MakeClass("Acc", nil, 1);
  for (const char* name : {"Acc::m", "Acc::p", "Acc::g"}) {
    bool self = name[5] == 'm';
    Assembler m;
    if (self) m.Op1(Op::OP_MREF, 0).Op(Op::OP_PUSH).Op1(Op::OP_AREF, 0).Op(Op::OP_ADD).Op1(Op::OP_MSET, 0);
    m.Op1(Op::OP_AREF, self ? 1 : 0).Op(Op::OP_RETURN);
    AddMethod(cls, name, Method(m, name));
  }
  enum Before { kByte, kResult, kOwnText };
  enum Argument { kTemp, kArg };
  for (uint8_t op : ops)
    for (Argument argument : {kTemp, kArg})
      for (const char* selectorName : {"m", "p"}) {
        Assembler a;
        int32_t selector = a.AddLiteral([&] {
          VMValueCell s = Text(selectorName);
          s.m_bTypeLock = 1;  // as the compiler marks a selector
          return s;
        }());
        int32_t obj = a.AddLiteral(Var("obj"));
        int32_t x = a.AddLiteral(Var("x"));
        int32_t text = a.AddLiteral(Text("own"));  // LIT loads a copy of its own
        int32_t g = a.AddLiteral([&] {
          VMValueCell s = Text("g");
          s.m_bTypeLock = 1;
          return s;
        }());
        // An entry frame with one argument (the global x) when the argument is an argument.
        a.Op1(Op::OP_TSPACE, 3).Op4(Op::OP_REF, obj).Op1(Op::OP_TSET, 0).Op4(Op::OP_REF, x).Op1(Op::OP_TSET, 1);
        for (int32_t k : values)
          for (Before before : {kByte, kResult, kOwnText}) {
            if (before == kByte) a.Lit(Int(1)).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_LT);
            if (before == kOwnText) a.Op4(Op::OP_LIT, text);
            // (kResult: the send before this one left its result)
            a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op(Op::OP_PUSH);
            a.Op1(argument == kTemp ? Op::OP_TREF : Op::OP_AREF, argument == kTemp ? 1 : 0).Op(Op::OP_PUSH);
            a.Lit(Int(k)).Op(op).Op1(Op::OP_SEND, 2);
            // and `obj->g()`, which returns this, over what that send left
            a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op4(Op::OP_LIT, g).Op1(Op::OP_SEND, 1);
          }
        a.Op(Op::OP_RETURN);
        VMVectorBlock* f = Define("T", a);
        {
          VMTranslation* t = VMTranslation::Build(f);
          ASSERT_NE(t, nullptr);
          int fused = 0, bare = 0;
          for (size_t q = 0; q < t->StepCount(); ++q) {
            fused += t->Steps()[q].m_iHandler == (argument == kTemp ? VMTranslation::kSendTempLit : VMTranslation::kSendArgLit);
            bare += t->Steps()[q].m_iHandler == VMTranslation::kSendTemp;
          }
          VMTranslation::Free(t);
          EXPECT_EQ(fused, 15);
          EXPECT_EQ(bare, 15);
        }
        // The receiver and the argument: plain, flagged, monitored, of other types.
        struct Start {
          const char* name;
          std::function<void(VMValueCell& receiver, VMValueCell& x)> make;
        };
        const Start starts[] = {
            {"plain", [](VMValueCell&, VMValueCell&) {}},
            {"x max", [](VMValueCell&, VMValueCell& c) { c.MakeInteger(INT32_MAX); }},
            {"x min", [](VMValueCell&, VMValueCell& c) { c.MakeInteger(INT32_MIN); }},
            {"x constant", [](VMValueCell&, VMValueCell& c) { c.m_bConstant = 1; }},
            {"x type-locked", [](VMValueCell&, VMValueCell& c) { c.m_bTypeLock = 1; }},
            {"x double", [](VMValueCell&, VMValueCell& c) { c.MakeDouble(2.5); }},
            {"x text", [&](VMValueCell&, VMValueCell& c) { c = Text("x"); }},
            {"receiver constant", [](VMValueCell& o, VMValueCell&) { o.m_bConstant = 1; }},
            {"receiver nil", [](VMValueCell& o, VMValueCell&) { o = VMValueCell(); }},
            {"receiver integer", [](VMValueCell& o, VMValueCell&) { o.MakeInteger(3); }},
        };
        for (const Start& start : starts) {
          std::string what = std::string(start.name) + " op " + std::to_string(op) + " argument " +
                             std::to_string(argument) + " selector " + selectorName;
          // The object's references after each way: the steps take and drop the same.
          std::vector<uint32_t> refs;
          VMValueCell last;
          auto reset = [&] {
            if (last.v_type == DT_OBJECT) refs.push_back(last.v.pObject->GetRefCount());
            Global("obj") = NewObject(cls);
            Global("obj").v.pObject->Members()[0].MakeInteger(5);
            last = Global("obj");
            Global("x").MakeInteger(7);
            start.make(Global("obj"), Global("x"));
          };
          if (argument == kArg) {
            // The argument comes from the entry's frame: T runs through a caller.
            Assembler c;
            c.Op4(Op::OP_REF, c.AddLiteral(Var("T2"))).Op(Op::OP_PUSH).Op4(Op::OP_REF, c.AddLiteral(Var("x")));
            c.Op1(Op::OP_CALL, 1).Op(Op::OP_RETURN);
            Global("T2") = Global("T");
            Define("T", c);
            ExpectTheSameEveryWay(what, reset);
            Global("T") = Global("T2");
          } else {
            ExpectTheSameEveryWay(what, reset);
          }
          if (last.v_type == DT_OBJECT) refs.push_back(last.v.pObject->GetRefCount());
          last = nil;
          for (size_t way = 1; way < refs.size(); ++way) EXPECT_EQ(refs[0], refs[way]) << what;
        }
      }
}

TEST_F(TranslationTest, SendsWithoutAnArgumentRecurseToTheStackOverflowAsTheSingleInstructions) {
  // Acc::r(; t): t = this; return t->r() (the receiver in a temporary, the send one step),
  // down to the end of the stack; the overflow's cells hold the object, which the
  // comparison takes by type.
  VMValueCell nil;
  VMValueCell cls = MakeClass("Acc", nil, 1);
  Assembler r;
  int32_t selector = r.AddLiteral([&] {
    VMValueCell s = Text("r");
    s.m_bTypeLock = 1;
    return s;
  }());
  r.Op1(Op::OP_TSPACE, 1).Op1(Op::OP_AREF, 0).Op1(Op::OP_TSET, 0);
  r.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op1(Op::OP_SEND, 1).Op(Op::OP_RETURN);
  AddMethod(cls, "Acc::r", Method(r, "Acc::r"));
  Assembler a;
  int32_t s = a.AddLiteral(Text("r"));
  a.Op4(Op::OP_LIT, s).Op(Op::OP_PUSH);  // a text the accumulator alone holds under the first send
  a.Op1(Op::OP_TSPACE, 1).Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op1(Op::OP_TSET, 0);
  a.Op1(Op::OP_TREF, 0).Op(Op::OP_PUSH).Op4(Op::OP_LIT, a.AddLiteral([&] {
    VMValueCell t = Text("r");
    t.m_bTypeLock = 1;
    return t;
  }())).Op1(Op::OP_SEND, 1).Op(Op::OP_RETURN);
  Define("T", a);
  uint32_t refs[3] = {};
  int way = 0;
  auto reset = [&] {
    if (way > 0) refs[way - 1] = Global("obj").v.pObject->GetRefCount();
    ++way;
    Global("obj") = NewObject(cls);
  };
  ExpectTheSameEveryWay("recursion", reset);
  refs[2] = Global("obj").v.pObject->GetRefCount();
  EXPECT_EQ(refs[0], refs[1]);
  EXPECT_EQ(refs[0], refs[2]);
  EXPECT_GT(refs[0], 100u);  // the frames down the stack hold it
}

TEST_F(TranslationTest, SelectorsWrittenInPlaceSendFromATemporaryAsTheSingleInstructions) {
  // The same for the steps that load the receiver from a temporary: `o->m()` and
  // `o->m(i + 3)`, the selector text rewritten in place by ToUpper after round 2.
  for (const char* name : {"ab", "abcdefg", "abcdefghijkl"}) {
    std::string lower = name, upper = name;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    VMValueCell nil;
    VMValueCell cls = MakeClass("C", nil, 1);
    for (int32_t k : {1, 2}) {
      Assembler m;
      m.Lit(Int(k)).Op(Op::OP_RETURN);
      AddMethod(cls, "C::" + (k == 1 ? lower : upper), Method(m, k == 1 ? "C::lower" : "C::upper"));
    }
    Assembler a;
    VMValueCell kept = Text(name);
    kept.m_bTypeLock = 1;
    int32_t selector = a.AddLiteral(kept);
    a.Op1(Op::OP_TSPACE, 3).Lit(Int(0)).Op1(Op::OP_TSET, 0);
    a.Op4(Op::OP_REF, a.AddLiteral(Var("obj"))).Op1(Op::OP_TSET, 2);
    Loop(a, 6, "loop", [&] {
      a.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op1(Op::OP_SEND, 1);
      a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
      a.Op1(Op::OP_TREF, 2).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector).Op(Op::OP_PUSH);
      a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_ADD).Op1(Op::OP_SEND, 2);
      a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
      a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_EQ).Branch(Op::OP_BRF, "keep");
      a.Op4(Op::OP_REF, a.AddLiteral(Var("ToUpper"))).Op(Op::OP_PUSH).Op4(Op::OP_LIT, selector);
      a.Op1(Op::OP_CALL, 1).Label("keep");
    });
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    VMVectorBlock* f = Define("T", a);
    {
      VMTranslation* t = VMTranslation::Build(f);
      ASSERT_NE(t, nullptr);
      int fused = 0;
      for (size_t q = 0; q < t->StepCount(); ++q)
        fused += t->Steps()[q].m_iHandler == VMTranslation::kSendTemp ||
                 t->Steps()[q].m_iHandler == VMTranslation::kSendTempLit;
      VMTranslation::Free(t);
      EXPECT_EQ(fused, 2);
    }
    VMStringBlock* text = kept.v.pString;
    ExpectTheSameEveryWay(lower, [&] {
      memcpy(text->m_pszText, lower.data(), lower.size());
      Global("obj") = NewObject(cls);
    });
    EXPECT_EQ(std::string(text->m_pszText), upper);
    EXPECT_EQ(Result().v.iValue, 2 * (3 + 2 * 3)) << name;  // rounds 0-2 the lower method, 3-5 the upper
  }
}

TEST_F(TranslationTest, ComparesThatReturnTheirArgumentInHandMadeFramesEndAsTheSingleInstructions) {
  // `AREF k, PUSH, LIT 2, LT, BRF, AREF k, RETURN` in callees the compiler would not lay
  // out: without the accumulator (the test's BYTE and the load go into the return offset's
  // cell), with a temporary, called with one argument more or none; the caller calls
  // each one in a loop with arguments on both sides of the test.
  const struct {
    const char* what;
    bool accumulator;
    int temporaries;
    int args;
    int32_t k;
  } cases[] = {
      {"compiled shape", true, 0, 1, 0},
      {"no accumulator", false, 0, 1, 0},
      {"a temporary", true, 1, 1, 0},
      {"two arguments, the first", true, 0, 2, 0},
      {"two arguments, the second", true, 0, 2, 1},
      {"a missing argument", true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Assembler g(c.accumulator);
    if (c.temporaries) g.Op1(Op::OP_TSPACE, c.temporaries);
    g.Op1(Op::OP_AREF, c.k).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_LT).Branch(Op::OP_BRF, "big");
    g.Op1(Op::OP_AREF, c.k).Op(Op::OP_RETURN).Label("big").Lit(Int(70)).Op(Op::OP_RETURN);
    Define("g", g);
    Assembler a;
    int32_t callee = a.AddLiteral(Var("g"));
    a.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 0).Lit(Int(-1)).Op1(Op::OP_TSET, 1);
    Loop(a, 4, "loop", [&] {
      // g(), g(i) or g(50, i): i from -1 up, below the test's 2 and past it.
      a.Op4(Op::OP_REF, callee);
      if (c.args == 2) a.Op(Op::OP_PUSH).Lit(Int(50));
      if (c.args >= 1) a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 1);
      a.Op1(Op::OP_CALL, static_cast<uint8_t>(c.args));
      a.Op(Op::OP_PUSH).Op1(Op::OP_TREF, 0).Op(Op::OP_ADD).Op1(Op::OP_TSET, 0);
      a.Op1(Op::OP_TREF, 1).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op1(Op::OP_TSET, 1);
    });
    a.Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
    Define("T", a);
    ExpectTheSameEveryWay(c.what);
  }
}

TEST_F(TranslationTest, OnlyCodeThatKeepsItsStackBelowItsFrameIsProvedToKeepIt) {
  // A translation says its code keeps the stack pointer below the frame (so that the
  // RETURNs of frames laid by translated calls need not compare their cells) only when
  // every path does: the compiled shapes do; code that loads into, pops into or branches
  // into the frame's cells, or that the walk cannot follow, does not.
  const struct {
    const char* what;
    bool keeps;
    std::function<void(Assembler&)> code;  // after the accumulator's PUSH, or without it
    bool accumulator;
  } cases[] = {
      {"a recursion as compiled", true,
       [&](Assembler& g) {
         int32_t f = g.AddLiteral(Var("g"));
         g.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_LT).Branch(Op::OP_BRF, "big");
         g.Op1(Op::OP_AREF, 0).Op(Op::OP_RETURN).Label("big").Op4(Op::OP_REF, f).Op(Op::OP_PUSH);
         g.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_SUB).Op1(Op::OP_CALL, 1).Op(Op::OP_PUSH);
         g.Op4(Op::OP_REF, f).Op1(Op::OP_CALL, 0).Op(Op::OP_ADD).Op(Op::OP_RETURN);
       },
       true},
      {"a loop over temporaries", true,
       [&](Assembler& g) {
         g.Op1(Op::OP_TSPACE, 2).Lit(Int(0)).Op1(Op::OP_TSET, 0).Label("test").Op1(Op::OP_TREF, 0);
         g.Op(Op::OP_PUSH).Lit(Int(9)).Op(Op::OP_LT).Branch(Op::OP_BRF, "end").Op1(Op::OP_TREF, 0).Op(Op::OP_INC);
         g.Op1(Op::OP_TSET, 0).Branch(Op::OP_BR, "test").Label("end").Op1(Op::OP_TREF, 0).Op(Op::OP_RETURN);
       },
       true},
      {"temporaries before the accumulator", true,
       [&](Assembler& g) { g.Op1(Op::OP_TSPACE, 1).Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_RETURN); }, false},
      {"no accumulator: a load into the return offset", false,
       [&](Assembler& g) { g.Lit(Int(1)).Op(Op::OP_RETURN); }, false},
      {"an operator past the accumulator", false, [&](Assembler& g) { g.Op(Op::OP_ADD).Op(Op::OP_RETURN); }, true},
      {"a call with more arguments than cells", false,
       [&](Assembler& g) { g.Op(Op::OP_PUSH).Op1(Op::OP_CALL, 2).Op(Op::OP_RETURN); }, true},
      {"branches that meet with other counts", false,
       [&](Assembler& g) {
         g.Lit(Int(1)).Branch(Op::OP_BRF, "join").Op(Op::OP_PUSH).Label("join").Op(Op::OP_RETURN);
       },
       true},
      {"a branch outside the code", false, [&](Assembler& g) { g.BranchTo(Op::OP_BR, 999); }, true},
      {"code that runs off its end", false, [&](Assembler& g) { g.Lit(Int(1)); }, true},
      {"an instruction the walk does not follow", false,
       [&](Assembler& g) { g.Op(Op::OP_PUSH).Op(Op::OP_BREAK).Op(Op::OP_RETURN); }, true},
      {"a send, an element write and read, a copy of two cells", true,
       [&](Assembler& g) {
         g.Op1(Op::OP_AREF, 0).Op(Op::OP_PUSH).Lit(Text("m")).Op(Op::OP_PUSH).Lit(Int(1)).Op1(Op::OP_SEND, 2);
         g.Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_VSET).Op(Op::OP_PUSH).Lit(Int(1));
         g.Op(Op::OP_VREF).Op(Op::OP_PUSH).Lit(Int(3)).Op(Op::OP_DUP2).Op(Op::OP_VSET).Op(Op::OP_RETURN);
       },
       true},
      {"a send whose receiver would be the frame's cell", false,
       [&](Assembler& g) { g.Op(Op::OP_PUSH).Lit(Text("m")).Op1(Op::OP_SEND, 2).Op(Op::OP_RETURN); }, true},
      {"an element write past the accumulator", false,
       [&](Assembler& g) { g.Op(Op::OP_PUSH).Op(Op::OP_VSET).Op(Op::OP_RETURN); }, true},
  };
  for (const auto& c : cases) {
    Assembler g(c.accumulator);
    c.code(g);
    VMTranslation* t = VMTranslation::Build(Define("g", g));
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(t->m_bKeepsFrame, c.keeps) << c.what;
    VMTranslation::Free(t);
  }
  // A function the compiler made, with the statements fib-like recursion and loops use.
  ASSERT_EQ(Compile("rec(n; t) { t = 0; while (t < n) t++; if (n < 2) return n; return rec(n - 1) + rec(n - 2); }"), "");
  VMTranslation* t = VMTranslation::Build(Global("rec").v.pVector);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->m_bKeepsFrame);
  VMTranslation::Free(t);
}
