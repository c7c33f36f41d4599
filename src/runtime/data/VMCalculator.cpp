/*
 * Parses arithmetic text into a tree and evaluates that tree on request. Each precedence level has
 * a parse method that calls the next tighter one, from ParseExpression down to ParseAtom, and
 * brackets, bars and the minus lead back to the top. Names are looked up in the owning calculator
 * during the parse and again at each evaluation, so they must exist before the text is set but may
 * change value later. Analyzers with the same owner share one VMCalcState, which lets nested
 * expressions count their depth together.
 */
#include "runtime/data/VMCalculator.h"

#include <cmath>
#include <cstring>

#include "platform/Numbers.h"

namespace {

// The function words, in node-code order from kCalcNodeFirstFunction.
constexpr const char* kFunctionWords[] = {
    "SIN",  "COS",  "EXP",   "SQRT",  "LN",    "TAN",   "CTG",   "ASIN",      "ACOS",    "ATAN", "SINH",
    "COSH", "TANH", "ASINH", "ACOSH", "ATANH", "LOG10", "LOG2",  "ABS",       "ROUNDDOWN", "ROUNDUP"};
constexpr int kFunctionCount = sizeof(kFunctionWords) / sizeof(kFunctionWords[0]);
// A word's position is both its offset from kCalcNodeFirstFunction and its case number in
// Evaluate, so the list, the code range and that switch must change together.
static_assert(kFunctionCount == kCalcNodeLastFunction - kCalcNodeFirstFunction + 1);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_' || c == '$'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// Letter case is ignored. ParseAtom asks here before it looks for a value, so a value named like a
// function cannot be reached from an expression.
int FindFunction(const std::string& name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (int i = 0; i < kFunctionCount; ++i) {
    if (upper == kFunctionWords[i]) return i;
  }
  return -1;
}

// Counts one level of evaluation for as long as it lives.
class EvalDepthGuard {
 public:
  // The destructor undoes the count on every way out of Evaluate. Solve relies on the depth being
  // back at 0 to recognise an outermost call.
  explicit EvalDepthGuard(VMCalcState& state) : m_oState(state) { ++m_oState.iEvalDepth; }
  ~EvalDepthGuard() { --m_oState.iEvalDepth; }
  EvalDepthGuard(const EvalDepthGuard&) = delete;
  EvalDepthGuard& operator=(const EvalDepthGuard&) = delete;

 private:
  VMCalcState& m_oState;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// VMCalcNode

VMCalcNode::~VMCalcNode() {
  // A node owns its children and its name. The recursion is bounded because Join limits the height
  // of a tree.
  delete left;
  delete right;
  delete name;
}

VMCalcNode* VMCalcNode::Copy(const VMCalcNode* node) {
  if (node == nullptr) return nullptr;
  auto* copy = new VMCalcNode;
  copy->code = node->code;
  copy->height = node->height;
  copy->number = node->number;
  if (node->name != nullptr) copy->name = new std::string(*node->name);
  copy->left = Copy(node->left);
  copy->right = Copy(node->right);
  return copy;
}

// ---------------------------------------------------------------------------------------
// VMCalcExpressionAnalyzer

VMCalcExpressionAnalyzer::VMCalcExpressionAnalyzer() = default;

VMCalcExpressionAnalyzer::VMCalcExpressionAnalyzer(VMCalculator* owner) : m_poOwner(owner) {}

// The tree is copied in depth, but the owner is shared, so both analyzers see the same named
// values.
VMCalcExpressionAnalyzer::VMCalcExpressionAnalyzer(const VMCalcExpressionAnalyzer& other)
    : m_poOwner(other.m_poOwner), m_sText(other.m_sText), m_poRoot(VMCalcNode::Copy(other.m_poRoot)) {}

VMCalcExpressionAnalyzer& VMCalcExpressionAnalyzer::operator=(const VMCalcExpressionAnalyzer& other) {
  if (this == &other) return *this;
  // The copy is made before the old tree is deleted, so a failed allocation leaves this object as
  // it was.
  VMCalcNode* root = VMCalcNode::Copy(other.m_poRoot);
  delete m_poRoot;
  m_poRoot = root;
  m_poOwner = other.m_poOwner;
  m_sText = other.m_sText;
  m_uPosition = 0;
  m_iParseError = 0;
  return *this;
}

VMCalcExpressionAnalyzer::~VMCalcExpressionAnalyzer() { delete m_poRoot; }

int VMCalcExpressionAnalyzer::SetText(const char* text) {
  m_sText.clear();
  if (text != nullptr) {
    // Blanks vanish everywhere, so "1 2" reads as 12, and the positions Parse returns count in the
    // stripped text.
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p != ' ' && *p != '\t') m_sText += *p;
    }
  }
  // The two end marks become part of m_sText; GetText cuts them off again.
  m_sText.append(2, '\0');
  return Parse();
}

std::string VMCalcExpressionAnalyzer::GetText() const {
  return m_sText.size() >= 2 ? m_sText.substr(0, m_sText.size() - 2) : m_sText;
}

// Returns -1 for a good parse, otherwise the position where reading stopped: "2+" gives 2. An
// empty text gives 0.
int VMCalcExpressionAnalyzer::Parse() {
  m_iParseError = 0;
  m_uPosition = 0;
  if (m_sText.empty() || m_sText[0] == '\0') {
    // An empty text replaces the equation too: no tree is left to solve.
    delete m_poRoot;
    m_poRoot = nullptr;
    return 0;
  }
  delete m_poRoot;
  m_poRoot = ParseExpression(0);
  // Text left over after a complete expression makes the whole text invalid: "2)" gives position
  // 1.
  if (m_poRoot != nullptr && Peek() != '\0') {
    delete m_poRoot;
    m_poRoot = nullptr;
  }
  return m_poRoot != nullptr ? -1 : static_cast<int>(m_uPosition);
}

char VMCalcExpressionAnalyzer::Peek() const {
  return m_uPosition < m_sText.size() ? m_sText[m_uPosition] : '\0';
}

void VMCalcExpressionAnalyzer::SkipSpaces() {
  while (Peek() == ' ' || Peek() == '\t') ++m_uPosition;
}

// Brackets, bars, minus signs, negations and function calls each add a level, so this limit bounds
// the parser's own recursion.
bool VMCalcExpressionAnalyzer::DepthExceeded(int depth) {
  if (depth <= kMaxParseDepth) return false;
  m_iParseError = kCalcErrorNesting;
  return true;
}

// Takes over both operands and frees them when the tree would get too tall, so callers have
// nothing to clean up. The parse depth does not catch a long 1+1+1+..., which grows the tree by
// one level per operator; this limit does, and so bounds the recursion in Evaluate, Copy and the
// destructor.
VMCalcNode* VMCalcExpressionAnalyzer::Join(uint8_t code, VMCalcNode* left, VMCalcNode* right) {
  int height = 1 + std::max(left != nullptr ? left->height : 0, right != nullptr ? right->height : 0);
  if (height > kMaxTreeHeight) {
    delete left;
    delete right;
    m_iParseError = kCalcErrorNesting;
    return nullptr;
  }
  auto* node = new VMCalcNode;
  node->code = code;
  node->left = left;
  node->right = right;
  node->height = static_cast<uint16_t>(height);
  return node;
}

// Operators of one level group from the left: 8-3-2 becomes (8-3)-2 = 3. The operator character
// itself serves as the node code.
VMCalcNode* VMCalcExpressionAnalyzer::ParseExpression(int depth) {
  SkipSpaces();
  VMCalcNode* left = ParseTerm(depth);
  while (left != nullptr) {
    SkipSpaces();
    char c = Peek();
    if (c != '+' && c != '-') break;
    ++m_uPosition;
    VMCalcNode* right = ParseTerm(depth);
    if (right == nullptr) {
      delete left;
      return nullptr;
    }
    // A null from Join ends the loop and is returned as the failure.
    left = Join(static_cast<uint8_t>(c), left, right);
  }
  return left;
}

VMCalcNode* VMCalcExpressionAnalyzer::ParseTerm(int depth) {
  SkipSpaces();
  VMCalcNode* left = ParsePower(depth);
  while (left != nullptr) {
    SkipSpaces();
    char c = Peek();
    if (c != '*' && c != '/') break;
    ++m_uPosition;
    VMCalcNode* right = ParsePower(depth);
    if (right == nullptr) {
      delete left;
      return nullptr;
    }
    left = Join(static_cast<uint8_t>(c), left, right);
  }
  return left;
}

// Powers group from the left too: 2^3^2 is (2^3)^2 = 64.
VMCalcNode* VMCalcExpressionAnalyzer::ParsePower(int depth) {
  SkipSpaces();
  VMCalcNode* left = ParseComparison(depth);
  while (left != nullptr) {
    SkipSpaces();
    if (Peek() != '^') break;
    ++m_uPosition;
    VMCalcNode* right = ParseComparison(depth);
    if (right == nullptr) {
      delete left;
      return nullptr;
    }
    left = Join('^', left, right);
  }
  return left;
}

// Comparison binds tighter than any arithmetic operator: 1+2<3 is 1+(2<3) = 2. Comparing sums
// needs brackets.
VMCalcNode* VMCalcExpressionAnalyzer::ParseComparison(int depth) {
  SkipSpaces();
  VMCalcNode* left = ParseNegation(depth);
  while (left != nullptr) {
    SkipSpaces();
    char c = Peek();
    if (c != '<' && c != '>') break;
    ++m_uPosition;
    VMCalcNode* right = ParseNegation(depth);
    if (right == nullptr) {
      delete left;
      return nullptr;
    }
    left = Join(static_cast<uint8_t>(c), left, right);
  }
  return left;
}

// Negation covers only the next factor, so !0+1 is (!0)+1 = 2. Its operand goes into the right
// child, where Evaluate looks for it.
VMCalcNode* VMCalcExpressionAnalyzer::ParseNegation(int depth) {
  SkipSpaces();
  if (Peek() != '!') return ParseFactor(depth);
  if (DepthExceeded(depth + 1)) return nullptr;
  ++m_uPosition;
  VMCalcNode* operand = ParseNegation(depth + 1);
  if (operand == nullptr) return nullptr;
  return Join('!', nullptr, operand);
}

VMCalcNode* VMCalcExpressionAnalyzer::ParseFactor(int depth) {
  SkipSpaces();
  char c = Peek();
  if (c != '-' && c != '(' && c != '|') return ParseAtom(depth);
  if (DepthExceeded(depth + 1)) return nullptr;
  ++m_uPosition;
  // After a minus this reads on past sums as well: -2+3 becomes -1 * (2+3) = -5.
  VMCalcNode* inner = ParseExpression(depth + 1);
  if (inner == nullptr) return nullptr;
  if (c == '-') {
    // The minus covers everything up to the next closing bracket or bar, or the end.
    auto* minusOne = new VMCalcNode;
    minusOne->code = kCalcNodeNumber;
    minusOne->number = -1;
    return Join('*', minusOne, inner);
  }
  SkipSpaces();
  // A bar where an operand is due opens a new pair, and one after an operand closes the current
  // pair, so |3-|2-5|| nests properly and gives 0.
  char close = c == '(' ? ')' : '|';
  if (Peek() != close) {
    delete inner;
    return nullptr;
  }
  ++m_uPosition;
  if (c == '(') return inner;
  return Join(kCalcNodeAbs, inner, nullptr);
}

VMCalcNode* VMCalcExpressionAnalyzer::ParseAtom(int depth) {
  SkipSpaces();
  uint32_t start = m_uPosition;
  bool number = false;
  // A number must start with a digit and has no exponent form: .5 is refused, and 1e5 is read as a
  // name.
  if (IsDigit(Peek())) {
    number = true;
    while (IsDigit(Peek())) ++m_uPosition;
    if (Peek() == '.') ++m_uPosition;
    while (IsDigit(Peek())) ++m_uPosition;
  }
  VMCalcNode* node = nullptr;
  if (IsNameStart(Peek())) {
    // Digits before a name character belong to the name: 2x is the name 2x.
    while (IsNameChar(Peek())) ++m_uPosition;
    std::string name = m_sText.substr(start, m_uPosition - start);
    int function = FindFunction(name);
    if (function >= 0) {
      if (DepthExceeded(depth + 1)) return nullptr;
      // The argument is a single factor, so SQRT(4)+5 is 2 + 5 = 7. In practice it starts with a
      // bracket, a bar or a minus, since a letter or digit would have joined the word.
      VMCalcNode* argument = ParseFactor(depth + 1);
      if (argument == nullptr) return nullptr;
      node = Join(static_cast<uint8_t>(kCalcNodeFirstFunction + function), argument, nullptr);
      if (node == nullptr) return nullptr;
    } else {
      if (m_poOwner == nullptr || m_poOwner->FindValue(name) == nullptr) {
        m_uPosition = start;  // parsing stops at the unknown name
        return nullptr;
      }
      node = new VMCalcNode;
      node->code = kCalcNodeName;
      node->name = new std::string(std::move(name));
    }
  } else if (number) {
    node = new VMCalcNode;
    node->code = kCalcNodeNumber;
    node->number = hx::CAtof(m_sText.substr(start, m_uPosition - start).c_str());
  } else {
    return nullptr;
  }
  SkipSpaces();
  return node;
}

// Sharing the owner's state is what lets a named value's own Solve count as nested in the one that
// asked for it.
VMCalcState& VMCalcExpressionAnalyzer::State() {
  return m_poOwner != nullptr ? m_poOwner->m_oState : m_oOwnState;
}

int VMCalcExpressionAnalyzer::Solve(double* result) {
  VMCalcState& state = State();
  bool outermost = state.iEvalDepth == 0;
  state.iErrorCode = kCalcErrorNone;
  // Only the outermost call clears the fault, so one raised deep inside a named value is still set
  // when control returns here.
  if (outermost) state.bNestingFault = false;
  // Without a tree *result is left untouched, so callers must give it a starting value.
  if (m_poRoot == nullptr) return -1;
  double value = Evaluate(m_poRoot, state);
  if (outermost && state.bNestingFault) {
    state.iErrorCode = kCalcErrorNesting;
    value = 0;
  }
  if (result != nullptr) *result = value;
  return state.iErrorCode;
}

double VMCalcExpressionAnalyzer::Evaluate(const VMCalcNode* node, VMCalcState& state) {
  if (node == nullptr) return 0;
  EvalDepthGuard guard(state);
  // Named values that refer to each other in a circle end here. Once the fault is set, every
  // remaining node returns 0 at once instead of descending again.
  if (state.iEvalDepth > kMaxEvalDepth || state.bNestingFault) {
    state.bNestingFault = true;
    return 0;
  }
  switch (node->code) {
    case kCalcNodeNumber:
      return node->number;
    case kCalcNodeName: {
      // The name was known at parse time but may have been removed since.
      VMCalcValueBase* value = m_poOwner != nullptr ? m_poOwner->FindValue(*node->name) : nullptr;
      if (value == nullptr) {
        state.iErrorCode = kCalcErrorUnknownName;
        return 0;
      }
      return value->GetValue();
    }
    case '+': {
      // The right side runs first here, while '-' runs the left first. When both sides fail, the
      // one evaluated last decides which error code remains.
      double right = Evaluate(node->right, state);
      return Evaluate(node->left, state) + right;
    }
    case '*': {
      double right = Evaluate(node->right, state);
      return Evaluate(node->left, state) * right;
    }
    case '-': {
      double left = Evaluate(node->left, state);
      return left - Evaluate(node->right, state);
    }
    case '/': {
      double divisor = Evaluate(node->right, state);
      // Evaluation goes on after the error is noted, with the left side times -1000 as the value:
      // 3/0 gives -3000.
      if (divisor == 0) {
        state.iErrorCode = kCalcErrorDivisionByZero;
        return Evaluate(node->left, state) * -1000.0;
      }
      return Evaluate(node->left, state) / divisor;
    }
    case '^': {
      double left = Evaluate(node->left, state);
      return std::pow(left, Evaluate(node->right, state));
    }
    case '<': {
      double left = Evaluate(node->left, state);
      return left < Evaluate(node->right, state) ? 1 : 0;
    }
    case '>': {
      double left = Evaluate(node->left, state);
      return left > Evaluate(node->right, state) ? 1 : 0;
    }
    case '!':
      return Evaluate(node->right, state) == 0 ? 1 : 0;
    case kCalcNodeAbs:
      return std::fabs(Evaluate(node->left, state));
    default:
      break;
  }
  if (node->code < kCalcNodeFirstFunction || node->code > kCalcNodeLastFunction) return 0;
  double x = Evaluate(node->left, state);
  switch (node->code - kCalcNodeFirstFunction) {
    case 0: return std::sin(x);
    case 1: return std::cos(x);
    case 2: return std::exp(x);
    // Only SQRT and LN test their argument and report a domain error. The others pass on what the
    // maths library gives, so ASIN of 2 is a NaN with no error code.
    case 3:
      if (x < 0) {
        state.iErrorCode = kCalcErrorDomain;
        return 0;
      }
      return std::sqrt(x);
    case 4:
      if (x <= 0) {
        state.iErrorCode = kCalcErrorDomain;
        return 0;
      }
      return std::log(x);
    case 5: return std::tan(x);
    case 6: return 1.0 / std::tan(x);
    case 7: return std::asin(x);
    case 8: return std::acos(x);
    case 9: return std::atan(x);
    case 10: return std::sinh(x);
    case 11: return std::cosh(x);
    case 12: return std::tanh(x);
    case 13: return std::log(x + std::sqrt(x * x + 1));
    case 14: return std::log(x + std::sqrt(x * x - 1));
    case 15: return 0.5 * std::log((1 + x) / (1 - x));
    case 16: return std::log10(x);
    case 17: return std::log(x) / std::log(2.0);
    case 18: return std::fabs(x);
    // Rounds towards minus infinity: -1.5 gives -2.
    case 19: return std::floor(x);
    // Rounds to the nearest whole number with halves going up: 2.4 gives 2, 2.5 gives 3 and -2.5
    // gives -2.
    case 20: return std::floor(x + 0.5);
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------
// Named values

double VMCalcSubExpression::GetValue() {
  // The 0 stands when there is no analyzer or when its text did not parse and Solve returns early.
  double value = 0;
  if (m_poAnalyzer != nullptr) m_poAnalyzer->Solve(&value);
  return value;
}

// Reads the stored text again, so names added or removed since the last parse are taken into
// account.
void VMCalcSubExpression::Reparse() {
  if (m_poAnalyzer != nullptr) m_poAnalyzer->Parse();
}

// ---------------------------------------------------------------------------------------
// VMCalculator

VMCalculator::VMCalculator() : VMNativeObject(kTypeCode), m_oEquation(this) {}

VMCalculator::~VMCalculator() = default;

void VMCalculator::OnClose() {
  // Dropping the tree makes a later Solve return -1.
  m_oEquation.SetText("");
  m_oValues.clear();
}

int VMCalculator::SetEquation(const char* text) {
  if (IsClosed()) return 0;
  int result = m_oEquation.SetText(text);
  // Copies the parse outcome into the shared state, replacing the code of an earlier Solve.
  m_oState.iErrorCode = m_oEquation.GetParseError();
  return result;
}

int VMCalculator::Solve(double* result) { return m_oEquation.Solve(result); }

void VMCalculator::AddExpression(const char* name, const char* expression) {
  if (name == nullptr || IsClosed()) return;
  // The text is parsed before the name is stored, so a new expression cannot mention itself. One
  // that replaces an existing value can, and then Evaluate's depth limit stops the circle.
  auto* analyzer = new VMCalcExpressionAnalyzer(this);
  analyzer->SetText(expression);  // a text that does not parse still becomes a value
  auto value = std::make_unique<VMCalcSubExpression>();
  value->SetAnalyzer(analyzer);
  // Replacing a value is harmless to parsed trees, because they hold names and not pointers to
  // values.
  m_oValues[name] = std::move(value);
}

void VMCalculator::AddVariable(const char* name, const char* value) {
  if (name == nullptr || IsClosed()) return;
  RemoveValue(name);
  m_oValues[name] = std::make_unique<VMCalcVariable>(value != nullptr ? hx::CAtof(value) : 0.0);
}

void VMCalculator::RemoveValue(const char* name) {
  if (name == nullptr) return;
  // Erasing an absent name does nothing. An equation that still uses a removed name reports it as
  // unknown when solved.
  m_oValues.erase(name);
}

// The calculator keeps ownership; the pointer holds only until that value is replaced or removed.
VMCalcValueBase* VMCalculator::FindValue(const std::string& name) const {
  auto it = m_oValues.find(name);
  return it != m_oValues.end() ? it->second.get() : nullptr;
}
