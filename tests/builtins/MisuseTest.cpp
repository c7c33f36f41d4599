// The misuse table: a sample of built-ins called with too few arguments, too many, and a
// wrong type at each offset. Each prints its exact lines, throws its exact text, and
// leaves the stack as it was (BuiltinTest::Call checks the depth).
#include <string>
#include <vector>

#include "EngineCallSupport.h"

namespace {

using namespace e2e;

// Must differ from every type code used in the table, as the type loop skips an argument by
// comparing with it.
constexpr int32_t kAny = -1;  // an argument the built-in does not type-check

// One row of the table. The types stand in call order, first argument first, and their number is
// the expected argument count.
struct MisuseCase {
  const char* name;      // the registered name
  const char* reported;  // the name the messages quote
  std::vector<int32_t> types;
  // False would skip both the too-few and the too-many call for a built-in that accepts varying
  // counts.
  bool countChecked = true;
};

// A row with n types gives one call too short, one too long and one for each checked type.
// SubString makes 1 + 1 + 3 = 5 calls and StringGetAt 1 + 1 + 1 = 3, as its index is unchecked.
// Vector and Map make just the too-long call.
const MisuseCase kCases[] = {
    {"StringLength", "StringLength", {DT_STRING}},
    {"IntToString", "IntToString", {DT_INTEGER}},
    {"DoubleToString", "DoubleToString", {DT_DOUBLE, DT_INTEGER}},
    {"SubString", "SubString", {DT_STRING, DT_INTEGER, DT_INTEGER}},
    {"FillString", "FillString", {DT_STRING, DT_INTEGER, DT_INTEGER, DT_STRING}},
    {"StringConcat", "StringConcat", {DT_STRING, DT_STRING}},
    {"PadLeft", "PadLeft", {DT_STRING, DT_INTEGER}},
    {"StringReplace", "StringReplace", {DT_STRING, DT_INTEGER, DT_STRING}},
    {"BoundedStringReplace", "BoundedStringReplace", {DT_STRING, DT_INTEGER, DT_INTEGER, DT_STRING}},
    {"StringBoundedBy", "StringBoundedBy", {DT_STRING, DT_STRING, DT_STRING}},
    {"StringGetAt", "StringGetAt", {DT_STRING, kAny}},
    {"IsStringNumeric", "IsStringNumeric", {DT_STRING}},
    {"Sleep", "Sleep", {kAny}},
    {"Vector", "Vector", {}},
    {"Map", "Map", {}},
};

// Adds the argument values and the full check of one failing call to the machine that the base
// class provides.
class Misuse : public BuiltinTest {
 protected:
  // Anything but INTEGER and DOUBLE becomes a text, unchecked arguments included. A row with
  // another checked type needs a case here first, or its good arguments would be wrong.
  VMValueCell Good(int32_t type) {
    switch (type) {
      case DT_INTEGER: return Int(1);
      case DT_DOUBLE: return Dbl(1.0);
      default: return Text("s");
    }
  }
  // A value of another type than the one expected.
  VMValueCell Wrong(int32_t type) { return type == DT_STRING ? Int(7) : Text("w"); }

  // Calls with the arguments; expects the exception text and the printed lines.
  void Expect(const MisuseCase& c, const std::vector<VMValueCell>& args, const std::string& description, int line,
              const std::string& output, const std::string& what) {
    // Starts before the call, so the error lines are caught here and can be compared as a whole.
    StderrCapture capture;
    std::unique_ptr<VMException> e;
    VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), c.name);
    ASSERT_NE(entry, nullptr);
    // Built like Call, with a vector of arguments.
    int depth = m_oMachine.GetStackDepth();
    // The function cell goes below the arguments. With n arguments on top it is found at offset n.
    m_oMachine.PushCell(entry->m_oValue);
    for (const VMValueCell& a : args) m_oMachine.PushCell(a);
    // The types are noted from the top down, function cell included, to compare with the stack
    // after the throw.
    std::vector<int32_t> before;
    for (int i = 0; i <= static_cast<int>(args.size()); ++i) before.push_back(m_oMachine.StackCell(i)->v_type);
    VMBuiltinFunction f = entry->m_oValue.v.pfnCode;
    e = CatchException([&] { (m_oMachine.*f)(static_cast<int>(args.size())); });
    ASSERT_NE(e, nullptr) << c.name << " " << what;
    EXPECT_EQ(Str(e->GetDescription()), description) << c.name << " " << what;
    EXPECT_EQ(e->GetLine(), line) << c.name << " " << what;
    EXPECT_EQ(e->GetKind(), VMException::KIND_INFO);
    EXPECT_EQ(capture.Take(), output) << c.name << " " << what;
    // The stack is untouched: same depth, same cells.
    ASSERT_EQ(m_oMachine.GetStackDepth(), depth + 1 + static_cast<int>(args.size())) << c.name << " " << what;
    for (int i = 0; i <= static_cast<int>(args.size()); ++i)
      EXPECT_EQ(m_oMachine.StackCell(i)->v_type, before[static_cast<size_t>(i)]) << c.name << " " << what;
    // The function cell still holds the code, so no result was written before the error.
    EXPECT_EQ(m_oMachine.StackCell(static_cast<int>(args.size()))->v_type, DT_CODE);
    while (m_oMachine.GetStackDepth() > depth) m_oMachine.PopValue();
  }
};

TEST_F(Misuse, CountsAndTypesOfASampleOfBuiltins) {
  for (const MisuseCase& c : kCases) {
    std::vector<VMValueCell> good;
    for (int32_t t : c.types) good.push_back(Good(t));
    const std::string count = std::string("Function: ") + c.reported + " Invalid Parameter Count.";
    // A row without arguments cannot be called with fewer.
    if (c.countChecked && !good.empty()) {
      std::vector<VMValueCell> fewer(good.begin(), good.end() - 1);
      Expect(c, fewer, count, 861, "Error:[ Too few arguments\r\n ]\r\n", "too few");
    }
    if (c.countChecked) {
      std::vector<VMValueCell> more = good;
      // The value does not matter: the count error is expected before any type is looked at.
      more.push_back(Int(0));
      Expect(c, more, count, 861, "Error:[ Too many arguments\r\n ]\r\n", "too many");
    }
    const int n = static_cast<int>(c.types.size());
    // One wrong argument at a time, the others good, so the message must name exactly this one.
    for (int k = 1; k <= n; ++k) {
      int32_t expected = c.types[static_cast<size_t>(k - 1)];
      if (expected == kAny) continue;
      std::vector<VMValueCell> args = good;
      args[static_cast<size_t>(k - 1)] = Wrong(expected);
      // Messages count from the top of the stack, where the last argument lies: for three
      // arguments the first is at offset 2 and the last at 0.
      int offset = n - k;
      std::string output = "Error:[ PC: 0000, Offset " + std::to_string(offset) + ", Type " +
                           TypeName(args[static_cast<size_t>(k - 1)].v_type) + ", Expected " + TypeName(expected) +
                           " ]\r\nError:[ Bad argument type ]\r\n";
      Expect(c, args, std::string("Function: ") + c.reported + " Bad Arguments.", 955, output,
             "wrong type at argument " + std::to_string(k));
    }
  }
}

TEST_F(Misuse, UncheckedArgumentsAndCountsPass) {
  // StringGetAt reads its index whatever its type; StringFormat and Echo take any count.
  VMValueCell index;
  index.MakeDword(1);
  // A DWORD is accepted where an index is expected, and indexes start at 0, so 1 picks the b.
  EXPECT_EQ(CallText("StringGetAt", {Text("abc"), index}), "b");
  StderrCapture capture;
  EXPECT_EQ(CallInt("Echo", {Int(1), Int(2), Int(3), Int(4), Int(5), Int(6), Int(7)}), 7);
  // Discards what Echo printed, so that the comparison at the end sees the lines of StringFormat
  // alone.
  capture.Take();
  std::unique_ptr<VMException> e;
  Call("StringFormat", {Int(1)}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), "Function: StringFormat Bad Arguments.");
  EXPECT_EQ(capture.Take(), "Error:[ PC: 0000, Offset 0, Type INTEGER, Expected STRING ]\r\nError:[ Bad argument type ]\r\n");
}

TEST_F(Misuse, AConstantResultCellRefusesASetterButNotADirectStore) {
  // Runs a built-in on a function cell marked constant. It returns how many cells the call left
  // above the starting depth and a copy of the top one, and sets e to the exception or to null.
  auto callOnConstant = [&](const char* name, std::vector<VMValueCell> args, std::unique_ptr<VMException>* e) {
    VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), name);
    VMValueCell fn = entry->m_oValue;
    // Set on a local copy, so the entry in the global dictionary is not made constant for later
    // calls.
    fn.m_bConstant = 1;
    int depth = m_oMachine.GetStackDepth();
    m_oMachine.PushCell(fn);
    for (const VMValueCell& a : args) m_oMachine.PushCell(a);
    *e = CatchException([&] { (m_oMachine.*(fn.v.pfnCode))(static_cast<int>(args.size())); });
    // Copied before the stack is cleared below, since the pointer refers to a cell about to be
    // popped.
    VMValueCell top = *m_oMachine.StackCell(0);
    int left = m_oMachine.GetStackDepth() - depth;
    while (m_oMachine.GetStackDepth() > depth) m_oMachine.PopValue();
    return std::make_pair(left, top);
  };
  std::unique_ptr<VMException> e;
  // StringLength stores its number through a setter that respects the constant flag, so the call
  // throws. The two cells left are the function cell and the argument.
  auto [left, top] = callOnConstant("StringLength", {Text("abc")}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), "Function: StringLength Attempt to Assign Value to Constant.");
  EXPECT_EQ(e->GetLine(), 820);
  EXPECT_EQ(left, 2);  // nothing popped
  // A NIL result and a new object are stored straight into the function cell.
  auto nilResult = callOnConstant("StringBoundedBy", {Text("x"), Text("["), Text("]")}, &e);
  EXPECT_EQ(e, nullptr);
  // One cell left means the three arguments were popped and the result took the function cell's
  // place, despite the constant flag.
  EXPECT_EQ(nilResult.first, 1);
  EXPECT_EQ(nilResult.second.v_type, DT_NIL);
  auto vector = callOnConstant("Vector", {}, &e);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(vector.second.v_type, DT_USERVECTOR);
}

}  // namespace
