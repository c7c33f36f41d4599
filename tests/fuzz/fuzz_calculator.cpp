// Fuzzes the calculator's expression text: the input holds up to three texts separated by
// zero bytes, the equation and two sub-expressions s and t that may name each other (and
// themselves), solved against the variables x and y.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/data/VMCalculator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && texts.size() < 3) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  texts.resize(3);

  auto* calc = new VMCalculator;
  calc->AddVariable("x", "2");
  calc->AddVariable("y", "-0.5");
  calc->AddExpression("s", texts[1].c_str());
  calc->AddExpression("t", texts[2].c_str());
  calc->AddExpression("s", texts[1].c_str());  // now s may name t and itself
  int parsed = calc->SetEquation(texts[0].c_str());
  double value = 0;
  int code = calc->Solve(&value);
  if (parsed != -1 && code != -1) __builtin_trap();  // no tree, nothing to solve
  if (code > 5) __builtin_trap();

  // A copied tree solves like its original.
  VMCalcExpressionAnalyzer analyzer(calc);
  analyzer.SetText(texts[0].c_str());
  VMCalcExpressionAnalyzer copy(analyzer);
  double copied = 0;
  if (copy.Solve(&copied) != code) __builtin_trap();
  calc->Release();
  return 0;
}
