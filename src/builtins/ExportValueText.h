#pragma once
// The text under which DelimFileSetValueAt and ExcelExporterSetValueAt store a value:
// "nil", the integer ("%ld", a DWORD signed), the text, the date "mm/dd/yyyy hh:mm:ss AM"
// (PM from 12:00 on), the double with ten decimals ("% 10.10f"), "true" or "false", and
// for any other type the text StringFormat gives it. Texts of any length are kept whole.
#include <string>

#include "builtins/VMVirtualOpSys.h"
#include "platform/Numbers.h"

namespace builtins {

inline std::string ExportValueText(const VMValueCell& value) {
  if (value.v_type == DT_DOUBLE) return hx::CFormat("% 10.10f", value.v.dValue);
  std::string text;
  VMVirtualOpSys::AppendFormattedValue(text, value);
  return text;
}

}  // namespace builtins
