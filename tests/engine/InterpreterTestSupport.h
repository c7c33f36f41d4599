#pragma once
// Helpers of the interpreter tests: an engine made of a machine with a few test built-ins,
// an interpreter and a compiler; a small assembler for hand-written functions; and
// catching the engine's exceptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "builtins/VMVirtualOpSys.h"
#include "engine/TarvelBytecode.h"
#include "engine/VMCompiler.h"
#include "engine/VMException.h"
#include "engine/VMHashTable.h"
#include "engine/VMInterpreter.h"
#include "engine/VMOutput.h"
#include "engine/VMQueue.h"
#include "engine/VMStack.h"
#include "engine/VMVector.h"

// Runs f and gives the VMException it threw (null when it threw none).
template <typename F>
std::unique_ptr<VMException> CatchException(F f) {
  try {
    f();
  } catch (VMException* e) {
    return std::unique_ptr<VMException>(e);
  }
  return nullptr;
}

inline std::string DescriptionOf(const VMException& e) {
  const char* text = e.GetDescription().GetText();
  return text ? text : "";
}
inline std::string LocationOf(const VMException& e) {
  const char* text = e.GetLocation().GetText();
  return text ? text : "";
}

// The machine with test built-ins: Vector, Map, Queue (new collections), Sum (adds its
// INTEGER arguments), Echo (prints its argument's text as a message) and the reference
// count a script value has.
class TestOpSys : public VMVirtualOpSys {
 public:
  int Vector(int n) { return MakeObject(n, DT_USERVECTOR, new VMVector); }
  int Map(int n) { return MakeObject(n, DT_HASHTABLE, new VMHashTable); }
  int Queue(int n) { return MakeObject(n, DT_QUEUE, new VMQueue); }
  int Sum(int n) {
    GetInterpreter()->SetCurrentName("Sum");
    int32_t total = 0;
    for (int k = 1; k <= n; ++k)
      if (StackCell(n - k)->v_type == DT_INTEGER) total += StackCell(n - k)->v.iValue;
    SetInteger(*StackCell(n), total);
    Pop(n);
    return 0;
  }
  int Echo(int n) {
    GetInterpreter()->SetCurrentName("Echo");
    CheckArgumentCount(n, 1);
    char text[VMVirtualMachine::kFormatBufferSize];
    FormatValue(text, *StackCell(0), sizeof text);
    PrintMessage("%s", text);
    Pop(n);
    return 0;
  }
  // A built-in that leaves its result as the entry's value (for CallFunctionByName).
  int Answer(int n) {
    SetInteger(*StackCell(n), 42);
    Pop(n);
    return 0;
  }

  // INTEGER 1 in a result cell flagged constant.
  int Constant(int n) {
    SetInteger(*StackCell(n), 1);
    StackCell(n)->m_bConstant = 1;
    Pop(n);
    return 0;
  }

  // INTEGER n (its one argument) in a result cell with the type-lock flag.
  int Locked(int n) {
    int32_t v = StackCell(0)->v.iValue;
    SetInteger(*StackCell(n), v);
    StackCell(n)->m_bTypeLock = 1;
    Pop(n);
    return 0;
  }

  // Runs the script function its argument names while the run goes on, and returns its
  // result.
  int Callback(int n) {
    GetInterpreter()->SetCurrentName("Callback");
    CheckArgumentCount(n, 1);
    char name[256];
    GetStringValueText(name, sizeof name, *StackCell(0));
    auto* interpreter = static_cast<VMInterpreter*>(GetInterpreter());
    interpreter->CallFunctionByName(name);
    const VMValueCell* result = interpreter->GetResult();
    VMValueCell value;
    if (result) value = *result;
    *StackCell(n) = value;
    Pop(n);
    return 0;
  }

  void RegisterTestBuiltins() {
    RegisterFunction("Callback", static_cast<VMBuiltinFunction>(&TestOpSys::Callback));
    RegisterFunction("Locked", static_cast<VMBuiltinFunction>(&TestOpSys::Locked));
    RegisterFunction("Constant", static_cast<VMBuiltinFunction>(&TestOpSys::Constant));
    RegisterFunction("Vector", static_cast<VMBuiltinFunction>(&TestOpSys::Vector));
    RegisterFunction("Map", static_cast<VMBuiltinFunction>(&TestOpSys::Map));
    RegisterFunction("Queue", static_cast<VMBuiltinFunction>(&TestOpSys::Queue));
    RegisterFunction("Sum", static_cast<VMBuiltinFunction>(&TestOpSys::Sum));
    RegisterFunction("Echo", static_cast<VMBuiltinFunction>(&TestOpSys::Echo));
    RegisterFunction("Answer", static_cast<VMBuiltinFunction>(&TestOpSys::Answer));
  }

 private:
  int MakeObject(int n, int32_t type, VMNativeObject* object) {
    CheckArgumentCount(n, 0);
    StackCell(n)->AdoptObject(type, object);
    GetObjectList().Append(type, object);
    return 0;
  }
  void Pop(int n) {
    for (int i = 0; i < n; ++i) PopValue();
  }
};

// Builds the code and literals of one function by hand. Like compiled code, the code
// starts with PUSH (the frame's accumulator cell) unless asked not to.
class Assembler {
 public:
  explicit Assembler(bool accumulator = true) {
    if (accumulator) m_vCode.push_back(TarvelBytecode::OP_PUSH);
  }
  Assembler& Op(uint8_t opcode) {
    m_vCode.push_back(opcode);
    return *this;
  }
  Assembler& Op1(uint8_t opcode, uint8_t operand) {
    m_vCode.push_back(opcode);
    m_vCode.push_back(operand);
    return *this;
  }
  Assembler& Op4(uint8_t opcode, int32_t operand) {
    m_vCode.push_back(opcode);
    for (int i = 0; i < 4; ++i) m_vCode.push_back(static_cast<uint8_t>(static_cast<uint32_t>(operand) >> (8 * i)));
    return *this;
  }
  // A branch to a label (patched by Label).
  Assembler& Branch(uint8_t opcode, const std::string& label) {
    m_vCode.push_back(opcode);
    m_vFixups.push_back({m_vCode.size(), label});
    m_vCode.push_back(0);
    m_vCode.push_back(0);
    return *this;
  }
  Assembler& BranchTo(uint8_t opcode, uint16_t target) {
    m_vCode.push_back(opcode);
    m_vCode.push_back(static_cast<uint8_t>(target & 0xFF));
    m_vCode.push_back(static_cast<uint8_t>(target >> 8));
    return *this;
  }
  Assembler& Label(const std::string& name) {
    m_vLabels.push_back({name, m_vCode.size()});
    return *this;
  }
  // LIT of a new literal cell.
  Assembler& Lit(const VMValueCell& cell) { return Op4(TarvelBytecode::OP_LIT, AddLiteral(cell)); }
  int32_t AddLiteral(const VMValueCell& cell) {
    m_vLiterals.push_back(cell);
    return static_cast<int32_t>(m_vLiterals.size()) + 2;
  }
  size_t Size() const { return m_vCode.size(); }

  // The function vector, with its code in cell 0 (an external string of exactly the
  // code's length), the NIL class in cell 1 and the name in cell 2.
  VMVectorBlock* Build(VMVirtualMachine& machine, const char* name) {
    for (const auto& fix : m_vFixups) {
      for (const auto& label : m_vLabels) {
        if (label.first == fix.second) {
          m_vCode[fix.first] = static_cast<uint8_t>(label.second & 0xFF);
          m_vCode[fix.first + 1] = static_cast<uint8_t>(label.second >> 8);
        }
      }
    }
    VMVectorBlock* v = machine.NewVector(static_cast<int32_t>(m_vLiterals.size()) + 3);
    VMValueCell* cells = v->Cells();
    VMStringBlock* code = machine.NewString(static_cast<uint32_t>(m_vCode.size()), true);
    if (!m_vCode.empty()) memcpy(code->m_pszText, m_vCode.data(), m_vCode.size());
    cells[0].MakeString(code);
    cells[1] = machine.GetNilClass();
    cells[2].MakeString(machine.NewStringFromText(name));
    for (size_t i = 0; i < m_vLiterals.size(); ++i) cells[3 + i] = m_vLiterals[i];
    return v;
  }

 private:
  std::vector<uint8_t> m_vCode;
  std::vector<VMValueCell> m_vLiterals;
  std::vector<std::pair<size_t, std::string>> m_vFixups;
  std::vector<std::pair<std::string, size_t>> m_vLabels;
};

// An engine for one test: machine, interpreter and compiler linked as the engine core
// links them. Engine output (standard error) is captured while the test runs.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oMachine.SetInterpreter(&m_oInterpreter);
    m_oMachine.SetCompiler(&m_oCompiler);
    m_oInterpreter.SetMachine(&m_oMachine);
    m_oInterpreter.SetCompiler(&m_oCompiler);
    m_oCompiler.SetMachine(&m_oMachine);
    m_oCompiler.SetInterpreter(&m_oInterpreter);
    m_poPrevious = VMVirtualMachine::GetCurrentMachine();
    Init();
  }
  void TearDown() override { VMVirtualMachine::SetCurrentMachine(m_poPrevious); }

  void Init(int stackCells = 4096) {
    ASSERT_EQ(m_oMachine.InitRuntime(stackCells, VMCompiler::kCodeBufferSize), 1);
    m_oMachine.RegisterTestBuiltins();
  }

  // Makes name a global function with the assembled code.
  VMVectorBlock* Define(const char* name, Assembler& code) {
    VMVectorBlock* f = code.Build(m_oMachine, name);
    VMVarBlock* entry = m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), name, 5);
    entry->m_oValue.ShareBlock(DT_BYTECODE, f);
    return f;
  }
  VMValueCell& Global(const char* name) {
    return m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), name, 3)->m_oValue;
  }
  // A VAR literal of a global symbol.
  VMValueCell Var(const char* name, int32_t kind = 3) {
    VMValueCell cell;
    cell.ShareBlock(DT_VAR, m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), name, kind));
    return cell;
  }

  // Compiles script text; the exception's description when it failed. The compiler's
  // announcements are dropped from the output.
  std::string Compile(const std::string& text) {
    std::unique_ptr<VMException> e = CatchException([&] { m_oCompiler.CompileText(text.c_str()); });
    m_sCompileOutput = Output();
    return e ? DescriptionOf(*e) : "";
  }
  // Runs a global function; the run's exception is kept (and its description returned).
  std::string Run(const char* name) {
    std::unique_ptr<VMException> e = CatchException([&] { m_iCalled = m_oInterpreter.CallFunctionByName(name); });
    return e ? DescriptionOf(*e) : "";
  }
  const VMValueCell& Result() {
    static const VMValueCell nil;
    const VMValueCell* r = m_oInterpreter.GetResult();
    return r ? *r : nil;
  }
  std::string ResultText() {
    char text[VMVirtualMachine::kFormatBufferSize];
    VMVirtualMachine::FormatValue(text, Result(), sizeof text);
    return text;
  }
  // The engine's output since the last call.
  std::string Output() { return m_oCapture.Take(); }

  VMValueCell Int(int32_t v) {
    VMValueCell c;
    c.MakeInteger(v);
    return c;
  }
  VMValueCell Text(const char* text) {
    VMValueCell c;
    c.MakeString(m_oMachine.NewStringFromText(text));
    return c;
  }

  VMInterpreter m_oInterpreter;
  VMCompiler m_oCompiler;
  TestOpSys m_oMachine;
  VMVirtualMachine* m_poPrevious = nullptr;
  int m_iCalled = -1;
  std::string m_sCompileOutput;

 private:
  class Capture {
   public:
    Capture() { testing::internal::CaptureStderr(); }
    ~Capture() { testing::internal::GetCapturedStderr(); }
    std::string Take() {
      std::string out = testing::internal::GetCapturedStderr();
      testing::internal::CaptureStderr();
      return out;
    }
  };
  Capture m_oCapture;
};
