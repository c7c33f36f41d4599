/*
 * Drives VMCalculator from equation text to value: names are registered, SetEquation parses and
 * returns -1 or the position of the failure, and Solve writes a value and returns an error code.
 * The expected results pin down the grammar, including its unusual precedence, the codes for bad
 * arithmetic, and the limits on nesting and recursion. Names must exist before the text that uses
 * them is parsed, but their values are looked up again at each Solve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "runtime/data/VMCalculator.h"

namespace {

// Serves both as a table row and as the result of Solve below; code is 0 when the evaluation met
// no error.
struct SolveCase {
  const char* text;
  double value;
  int code;
};

// Solves one equation on a fresh calculator with the variable x = 2.
SolveCase Solve(const char* text) {
  VMCalculator calc;
  calc.AddVariable("x", "2");
  EXPECT_EQ(calc.SetEquation(text), -1) << text;
  // No expected value equals this start value, so a Solve that writes nothing is noticed.
  double value = 12345;
  int code = calc.Solve(&value);
  return {text, value, code};
}

TEST(CalculatorTest, EvaluatesPrecedenceUnaryMinusFunctionsAndErrors) {
  // Unary minus covers the sum that follows it: -2+3 is -(2+3) = -5, and 2*-3+4 is 2*-(3+4) = -14.
  // Powers group from the left, so 2^3^2 is 8^2 = 64. Comparison binds tighter than addition:
  // 1+2<3 is 1+(2<3) = 2. Division by zero does not stop the evaluation but yields -1000 times the
  // dividend with code 1. Roots and logarithms outside their domain yield 0 with code 4.
  const SolveCase cases[] = {
      {"2+3*4", 14, 0},      {"(2+3)*4", 20, 0},     {"2^3^2", 64, 0},       {"10-4-3", 3, 0},
      {"8/4/2", 1, 0},       {"-2+3", -5, 0},        {"2*-3+4", -14, 0},     {"-(2)+3", -5, 0},
      {"3<5", 1, 0},         {"5<3", 0, 0},          {"1+2<3", 2, 0},        {"1<2^3", 1, 0},
      {"5>3", 1, 0},         {"!0", 1, 0},           {"!!5", 1, 0},          {"!3", 0, 0},
      {"|2-5|", 3, 0},       {"ABS(2-5)", 3, 0},     {"abs(2-5)", 3, 0},     {"SIN(0)", 0, 0},
      {"sin|0|", 0, 0},      {"Sin-0", 0, 0},        {"COS(0)", 1, 0},       {"EXP(0)", 1, 0},
      {"LOG10(1000)", 3, 0}, {"LOG2(8)", 3, 0},      {"ROUNDUP(2.5)", 3, 0}, {"ROUNDUP(2.2)", 2, 0},
      {"ROUNDDOWN(-2.5)", -3, 0},                    {"ROUNDUP(-2.5)", -2, 0},
      {"6/0", -6000, 1},     {"SQRT(-4)", 0, 4},     {"LN(0)", 0, 4},        {"SQRT(0)", 0, 0},
      {"SQRT(16)", 4, 0},    {"LN(1)", 0, 0},        {"2 + 3", 5, 0},        {"SI N(0)", 0, 0},
      {"\t2\t*\t3 ", 6, 0},  {"5.", 5, 0},           {"1.25*4", 5, 0},       {"x*x", 4, 0},
      {"ASINH(0)+ACOSH(1)+ATANH(0)", 0, 0},          {"TANH(0)+SINH(0)+COSH(0)", 1, 0},
      {"CTG(1)*TAN(1)", 1, 0},                       {"ASIN(1)*2-ACOS(-1)", 0, 0},
      {"ATAN(1)*4", M_PI, 0},
  };
  for (const SolveCase& expected : cases) {
    SolveCase got = Solve(expected.text);
    EXPECT_NEAR(got.value, expected.value, 1e-12) << expected.text;
    EXPECT_EQ(got.code, expected.code) << expected.text;
  }
}

TEST(CalculatorTest, ParseFailuresReportThePosition) {
  // The position is a zero-based index into the text: in 2*(3+) the missing operand is noticed at
  // the closing bracket, index 5. Names are case-sensitive, so X fails where x is known, and a
  // newline is refused although blanks and tabs are dropped.
  struct FailCase {
    const char* text;
    int position;
  } cases[] = {
      {"", 0},     {"2+", 2},  {"(2", 2},   {"2)", 1},   {".5", 0},      {"X*X", 0},  {"1e5", 0},
      {"SINx", 0}, {"|2", 2},  {"2\n+3", 1}, {"SIN", 3}, {"2*(3+)", 5},  {"x*y", 2}, {"\xc3\xa9", 0},
  };
  for (const FailCase& c : cases) {
    VMCalculator calc;
    calc.AddVariable("x", "2");
    EXPECT_EQ(calc.SetEquation(c.text), c.position) << c.text;
    double value = 7;
    EXPECT_EQ(calc.Solve(&value), -1) << c.text;
    EXPECT_EQ(value, 7) << "no tree, no output: " << c.text;
    // An ordinary parse failure is reported by position alone and leaves the error code at 0.
    EXPECT_EQ(calc.GetErrorCode(), 0) << c.text;
  }
}

TEST(CalculatorTest, NamesFollowingDigitsAndFunctionWordsAreNames) {
  VMCalculator calc;
  calc.AddVariable("2x", "3");
  calc.AddVariable("SINx", "7");
  calc.AddVariable("1e5", "-1.5e1");  // the value text is read with a sign and an exponent
  double value = 0;
  // 2x and 1e5 must be read as whole names, not as numbers followed by letters. The sum is 3*2 + 7
  // - 15 = -2.
  ASSERT_EQ(calc.SetEquation("2x*2+SINx+1e5"), -1);
  EXPECT_EQ(calc.Solve(&value), 0);
  EXPECT_EQ(value, 6 + 7 - 15);
  EXPECT_EQ(calc.GetEquation(), "2x*2+SINx+1e5");
}

TEST(CalculatorTest, NamesResolveAtParseTimeAndAgainAtEveryEvaluation) {
  VMCalculator calc;
  EXPECT_EQ(calc.SetEquation("y+1"), 0);
  calc.AddVariable("y", "4");
  double value = -1;
  EXPECT_EQ(calc.Solve(&value), -1) << "the equation must be set again";
  ASSERT_EQ(calc.SetEquation(" y + 1 "), -1);
  EXPECT_EQ(calc.GetEquation(), "y+1");
  EXPECT_EQ(calc.Solve(&value), 0);
  EXPECT_EQ(value, 5);
  // The equation is not set again: the existing tree must pick up the new value.
  calc.AddVariable("y", "10");
  EXPECT_EQ(calc.Solve(&value), 0);
  EXPECT_EQ(value, 11);
  calc.AddExpression("y", "2*3");  // a variable replaced by a sub-expression
  EXPECT_EQ(calc.Solve(&value), 0);
  EXPECT_EQ(value, 7);
  calc.RemoveValue("y");
  EXPECT_EQ(calc.Solve(&value), 3) << "a name that no value answers";
  // The missing name counts as 0, so y+1 gives 1.
  EXPECT_EQ(value, 1);
}

TEST(CalculatorTest, SubExpressionErrorCodes) {
  VMCalculator calc;
  calc.AddExpression("s", "1/0");
  calc.AddExpression("t", "2");
  calc.AddExpression("bad", "2+");  // does not parse: a value without tree, worth 0
  struct {
    const char* text;
    double value;
    int code;
  } cases[] = {
      {"s+1", -999, 1}, {"t+1/0", -998, 0}, {"1/0+t", -998, 1}, {"bad+1", 1, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(calc.SetEquation(c.text), -1) << c.text;
    double value = 0;
    EXPECT_EQ(calc.Solve(&value), c.code) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // The expression that failed to parse still has its entry.
  EXPECT_EQ(calc.GetValueMap().size(), 3u);
  EXPECT_EQ(calc.GetValueMap().at("t")->GetValue(), 2);
}

TEST(CalculatorTest, DeepNestingIsRefusedWithTheNestingCode) {
  auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  // Builds a flat sum without brackets: chain(3) is 1+1+1. Length alone must also meet a limit.
  auto chain = [](int terms) {
    std::string text = "1";
    for (int i = 1; i < terms; ++i) text += "+1";
    return text;
  };
  struct {
    std::string text;
    bool parses;
  } cases[] = {
      {nested(150), true},
      {nested(100000), false},
      {std::string(100000, '-') + "1", false},
      {std::string(100000, '!') + "0", false},
      {std::string(100000, '|'), false},
      {"SIN(" + nested(300) + ")", false},
      {chain(900), true},
      {chain(100000), false},
  };
  for (const auto& c : cases) {
    VMCalculator calc;
    int result = calc.SetEquation(c.text.c_str());
    double value = 0;
    if (c.parses) {
      EXPECT_EQ(result, -1) << c.text.size();
      EXPECT_EQ(calc.Solve(&value), 0);
    } else {
      // The exact position is left open; what tells this refusal from a syntax error is the error
      // code.
      EXPECT_GE(result, 0) << c.text.size();
      EXPECT_EQ(calc.GetErrorCode(), kCalcErrorNesting) << c.text.size();
      EXPECT_EQ(calc.Solve(&value), -1);
    }
  }
}

TEST(CalculatorTest, SelfReferencingSubExpressionsAreBounded) {
  VMCalculator calc;
  // A name must resolve when an expression is parsed, so a plain variable is put in first and then
  // replaced. Without it, s+1 would fail to parse and no recursion would arise.
  calc.AddVariable("s", "1");
  calc.AddExpression("s", "s+1");  // s now names itself
  calc.AddVariable("a", "1");
  calc.AddExpression("b", "a*2");
  calc.AddExpression("a", "b+1");  // a and b name each other
  calc.AddExpression("t", "2");
  calc.AddVariable("u", "0");
  calc.AddExpression("u", "t+u");  // the recursion runs first; t clears the code afterwards
  calc.AddVariable("w", "0");
  // The work doubles with each level, so a limit on depth alone would still allow an enormous
  // number of evaluations.
  calc.AddExpression("w", "w*w");  // two recursions per level
  for (const char* text : {"s", "a", "u", "w+1"}) {
    ASSERT_EQ(calc.SetEquation(text), -1) << text;
    // Starts at 1 to show that a recursion that was cut off writes 0.
    double value = 1;
    EXPECT_EQ(calc.Solve(&value), kCalcErrorNesting) << text;
    EXPECT_EQ(value, 0) << text;
  }
  ASSERT_EQ(calc.SetEquation("t*3"), -1);
  double value = 0;
  EXPECT_EQ(calc.Solve(&value), 0) << "the calculator recovers";
  EXPECT_EQ(value, 6);
}

TEST(CalculatorTest, ErrorCodeBelongsToEachCalculator) {
  VMCalculator a, b;
  ASSERT_EQ(a.SetEquation("6/0"), -1);
  ASSERT_EQ(b.SetEquation("SQRT(-1)"), -1);
  // Each thread works on its own calculator, and their codes differ (1 and 4), so a code shared
  // between objects could show up as a mismatch.
  std::thread ta([&] {
    for (int i = 0; i < 2000; ++i) {
      double v;
      if (a.Solve(&v) != 1 || v != -6000) ADD_FAILURE() << "a disturbed";
    }
  });
  std::thread tb([&] {
    for (int i = 0; i < 2000; ++i) {
      double v;
      if (b.Solve(&v) != 4) ADD_FAILURE() << "b disturbed";
    }
  });
  // Both threads must end before the codes are read here.
  ta.join();
  tb.join();
  EXPECT_EQ(a.GetErrorCode(), 1);
  EXPECT_EQ(b.GetErrorCode(), 4);
}

TEST(CalculatorTest, AnalyzerCopiesOwnTheirTree) {
  VMCalculator calc;
  calc.AddVariable("x", "3");
  auto* original = new VMCalcExpressionAnalyzer(&calc);
  ASSERT_EQ(original->SetText("x*(1+|x-5|)"), -1);
  VMCalcExpressionAnalyzer copy(*original);
  VMCalcExpressionAnalyzer assigned;
  assigned = *original;
  // Deleting the source first means copies that shared its tree would now use freed memory. The
  // calculator itself stays alive, since x is still looked up through it: 3 * (1 + |3 - 5|) = 9.
  delete original;
  double value = 0;
  EXPECT_EQ(copy.Solve(&value), 0);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(assigned.Solve(&value), 0);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(assigned.GetText(), "x*(1+|x-5|)");

  VMCalcExpressionAnalyzer lone;  // no owner: numbers only
  EXPECT_EQ(lone.SetText("x"), 0);
  EXPECT_EQ(lone.SetText("1/0"), -1);
  EXPECT_EQ(lone.Solve(&value), 1);
  EXPECT_EQ(value, -1000);
}

TEST(CalculatorTest, EmptyEquationLeavesNothingToSolve) {
  VMCalculator calc;
  ASSERT_EQ(calc.SetEquation("1+1"), -1);
  // Blanks are dropped, which leaves an empty text. It fails at position 0 and also discards the
  // tree of 1+1, so Solve must leave value alone.
  EXPECT_EQ(calc.SetEquation("  "), 0);
  double value = 3;
  EXPECT_EQ(calc.Solve(&value), -1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(calc.GetTypeCode(), 23);
}

}  // namespace
