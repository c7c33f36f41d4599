// The calculator built-ins: named variables and sub-expressions on a Calculator, its
// equation, and the equation's value. The first three always answer INTEGER 1; what the
// calculator cannot parse is not reported to the script.
#include <cmath>
#include <string>

#include "builtins/BuiltinCall.h"
#include "builtins/VMVirtualOpSys.h"
#include "platform/Numbers.h"
#include "runtime/data/VMCalculator.h"

int VMVirtualOpSys::CalcAddVariable(int n) {
  VMBuiltinCall call(*this, n, "CalcAddVariable");
  call.CheckCount(3);
  VMCalculator& calculator = call.Object<VMCalculator>(1, DT_CALCULATOR);
  call.CheckType(2, DT_STRING);
  const VMValueCell& value = call.Arg(3);
  std::string text;
  switch (value.v_type) {
    case DT_INTEGER: text = hx::CFormat("%d", value.v.iValue); break;
    case DT_STRING: text = call.Text(3); break;
    case DT_DOUBLE: {
      // The whole part only: the fraction of a DOUBLE is lost, as it always was.
      double whole = std::isfinite(value.v.dValue) ? std::trunc(value.v.dValue) : 0.0;
      text = hx::CFormat("%.0f", whole == 0.0 ? 0.0 : whole);
      break;
    }
    default:
      call.CheckType(3, DT_INTEGER);  // the bad-arguments report, naming the first type
  }
  calculator.AddVariable(call.Text(2), text.c_str());
  return call.ReturnInteger(1);
}

int VMVirtualOpSys::CalcAddExpression(int n) {
  VMBuiltinCall call(*this, n, "CalcAddExpression");
  call.CheckCount(3);
  VMCalculator& calculator = call.Object<VMCalculator>(1, DT_CALCULATOR);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_STRING);
  calculator.AddExpression(call.Text(2), call.Text(3));
  return call.ReturnInteger(1);
}

int VMVirtualOpSys::CalcSetEquation(int n) {
  VMBuiltinCall call(*this, n, "CalcSetEquation");
  call.CheckCount(2);
  VMCalculator& calculator = call.Object<VMCalculator>(1, DT_CALCULATOR);
  call.CheckType(2, DT_STRING);
  calculator.SetEquation(call.Text(2));
  return call.ReturnInteger(1);
}

int VMVirtualOpSys::CalcSolve(int n) {
  VMBuiltinCall call(*this, n, "CalcSolve");
  call.CheckCount(1);
  VMCalculator& calculator = call.Object<VMCalculator>(1, DT_CALCULATOR);
  double result = 0.0;
  // No equation, or one that cannot be evaluated, gives 0.0.
  if (calculator.Solve(&result) != 0 || !std::isfinite(result)) result = 0.0;
  SetDouble(call.Result(), result);
  return call.Done();
}
