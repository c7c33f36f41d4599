#pragma once
// The formula calculator behind the script's Calculator object: named numbers, named
// sub-expressions and one equation, all evaluated in doubles.
//
// VMCalcExpressionAnalyzer parses one expression text by recursive descent into a tree of
// VMCalcNode records and evaluates it; names resolve through the value map of the owning
// VMCalculator, both when parsing and again at every evaluation. Nothing here throws on bad
// input: parsing reports the position where it stopped, evaluation a numeric error code.
//
// Recursion is bounded: brackets, prefix operators and the height of a tree are limited
// when parsing, and evaluation (sub-expressions that name each other or themselves) is
// limited in depth, so no expression text can exhaust the stack. Running into either bound
// gives the error code kCalcErrorNesting.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"

class VMCalculator;

// Error codes of a calculator (per calculator, kept by its last parse or solve).
enum VMCalcError : int32_t {
  kCalcErrorNone = 0,
  kCalcErrorDivisionByZero = 1,
  kCalcErrorUnknownName = 3,
  kCalcErrorDomain = 4,    // SQRT of a negative number, LN of a number <= 0
  kCalcErrorNesting = 5,   // brackets or sub-expressions nested beyond the supported depth
};

// Node kinds besides the operator characters (+ - * / ^ < > !), which are their own codes.
enum VMCalcNodeCode : uint8_t {
  kCalcNodeNumber = 64,
  kCalcNodeName = 96,
  kCalcNodeAbs = 124,
  kCalcNodeFirstFunction = 150,  // SIN; the 21 functions follow in table order
  kCalcNodeLastFunction = 170,   // ROUNDUP
};

// One node of an expression tree. Owns its children and, for a name node, its name.
struct VMCalcNode {
  VMCalcNode* left = nullptr;
  VMCalcNode* right = nullptr;
  uint8_t code = 0;
  uint16_t height = 1;  // levels of the subtree rooted here (bounds every recursion over it)
  double number = 0;             // number node
  std::string* name = nullptr;   // name node

  VMCalcNode() = default;
  VMCalcNode(const VMCalcNode&) = delete;
  VMCalcNode& operator=(const VMCalcNode&) = delete;
  ~VMCalcNode();

  static VMCalcNode* Copy(const VMCalcNode* node);
};

// What one evaluation needs besides the tree: where the error code goes, how deep the
// evaluation has gone and whether a depth bound was hit anywhere below the outermost solve.
struct VMCalcState {
  int32_t iErrorCode = kCalcErrorNone;
  int32_t iEvalDepth = 0;
  bool bNestingFault = false;
};

class VMCalcExpressionAnalyzer {
 public:
  // Bracket, prefix-operator and function nesting accepted by the parser.
  static constexpr int kMaxParseDepth = 200;
  // Height of a parsed tree (long operator chains such as 1+1+...+1).
  static constexpr int kMaxTreeHeight = 1000;
  // Nested evaluation steps of one solve, across sub-expressions.
  static constexpr int kMaxEvalDepth = 2000;

  VMCalcExpressionAnalyzer();
  explicit VMCalcExpressionAnalyzer(VMCalculator* owner);
  VMCalcExpressionAnalyzer(const VMCalcExpressionAnalyzer& other);
  VMCalcExpressionAnalyzer& operator=(const VMCalcExpressionAnalyzer& other);
  virtual ~VMCalcExpressionAnalyzer();

  void SetOwner(VMCalculator* owner) { m_poOwner = owner; }
  VMCalculator* GetOwner() const { return m_poOwner; }

  // Stores the text without its spaces and tabs and parses it (the result of Parse).
  int SetText(const char* text);
  // -1 when a tree was built from the whole text, else the position (an index into the
  // text without blanks) at which parsing stopped; an empty text gives 0 and no tree.
  int Parse();
  // -1 without writing *result when there is no tree; else the value goes to *result and
  // the error code of the evaluation is returned.
  int Solve(double* result);

  const VMCalcNode* GetRoot() const { return m_poRoot; }
  // The stored text without blanks (and without the two terminating zeros).
  std::string GetText() const;
  // kCalcErrorNesting when the last parse stopped at a depth bound, else 0.
  int GetParseError() const { return m_iParseError; }

 private:
  VMCalcNode* ParseExpression(int depth);
  VMCalcNode* ParseTerm(int depth);
  VMCalcNode* ParsePower(int depth);
  VMCalcNode* ParseComparison(int depth);
  VMCalcNode* ParseNegation(int depth);
  VMCalcNode* ParseFactor(int depth);
  VMCalcNode* ParseAtom(int depth);
  VMCalcNode* Join(uint8_t code, VMCalcNode* left, VMCalcNode* right);
  char Peek() const;
  void SkipSpaces();
  bool DepthExceeded(int depth);

  double Evaluate(const VMCalcNode* node, VMCalcState& state);
  VMCalcState& State();

  VMCalculator* m_poOwner = nullptr;
  std::string m_sText;
  uint32_t m_uPosition = 0;
  VMCalcNode* m_poRoot = nullptr;
  int32_t m_iParseError = 0;
  VMCalcState m_oOwnState;  // used only by an analyzer without owner
};

// A named value of a calculator.
class VMCalcValueBase {
 public:
  VMCalcValueBase() = default;
  VMCalcValueBase(const VMCalcValueBase&) = delete;
  VMCalcValueBase& operator=(const VMCalcValueBase&) = delete;
  virtual ~VMCalcValueBase() = default;

  virtual double GetValue() { return 0; }
  // Parses a sub-expression's text again against the calculator's current names.
  virtual void Reparse() {}
};

// A named constant number.
class VMCalcVariable : public VMCalcValueBase {
 public:
  explicit VMCalcVariable(double value) : m_dValue(value) {}
  double GetValue() override { return m_dValue; }
  void SetValue(double value) { m_dValue = value; }

 private:
  double m_dValue;
};

// A named expression, evaluated each time its value is asked for.
class VMCalcSubExpression : public VMCalcValueBase {
 public:
  VMCalcSubExpression() = default;
  // Takes the analyzer (destroying the one held before).
  void SetAnalyzer(VMCalcExpressionAnalyzer* analyzer) { m_poAnalyzer.reset(analyzer); }
  VMCalcExpressionAnalyzer* GetAnalyzer() const { return m_poAnalyzer.get(); }
  double GetValue() override;
  void Reparse() override;

 private:
  std::unique_ptr<VMCalcExpressionAnalyzer> m_poAnalyzer;
};

class VMCalculator : public VMNativeObject {
 public:
  // The script value type of a calculator.
  static constexpr int32_t kTypeCode = DT_CALCULATOR;

  using ValueMap = std::map<std::string, std::unique_ptr<VMCalcValueBase>>;

  VMCalculator();
  ~VMCalculator() override;

  int SetEquation(const char* text);
  int Solve(double* result);
  void AddExpression(const char* name, const char* expression);
  void AddVariable(const char* name, const char* value);
  void RemoveValue(const char* name);

  const ValueMap& GetValueMap() const { return m_oValues; }
  std::string GetEquation() const { return m_oEquation.GetText(); }
  // The error code of the last SetEquation that failed at a depth bound, or of the last
  // Solve (0 when it found nothing wrong).
  int GetErrorCode() const { return m_oState.iErrorCode; }

 protected:
  void OnClose() override;

 private:
  friend class VMCalcExpressionAnalyzer;
  VMCalcValueBase* FindValue(const std::string& name) const;

  ValueMap m_oValues;
  VMCalcExpressionAnalyzer m_oEquation;
  VMCalcState m_oState;
};
