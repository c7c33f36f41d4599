// The Excel-export built-ins: a grid of number and text cells with borders and
// alignment, written as a BIFF2 worksheet. Every access by row and column grows the grid
// up to that cell (reads too) within rows and columns 0 to 65,535; a position outside
// that stores nothing and grows nothing, reads there give the empty text (0.0 as a
// double), and the built-ins still answer 1.
#include <cstring>
#include <string>

#include "builtins/BuiltinCall.h"
#include "builtins/ExportValueText.h"
#include "builtins/VMVirtualOpSys.h"
#include "runtime/data/VMExcelExporter.h"

namespace {

// The common start of the cell built-ins: the count, the grid, row and column.
struct CellCall {
  VMExcelExporter& grid;
  int32_t row;
  int32_t column;
  VMExcelCell* Cell() const { return grid.GetCell(row, column); }
};

CellCall GridCell(VMBuiltinCall& call, int count) {
  call.CheckCount(count);
  VMExcelExporter& grid = call.Object<VMExcelExporter>(1, DT_EXCEL_EXPORTER);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  return {grid, call.Arg(2).v.iValue, call.Arg(3).v.iValue};
}

}  // namespace

int VMVirtualOpSys::ExcelExporterSetValueAt(int n) {
  VMBuiltinCall call(*this, n, "ExcelExporterSetValueAt");
  CellCall at = GridCell(call, 4);
  const VMValueCell& value = call.Arg(4);
  // A DWORD is stored nowhere, and no cell is made for it.
  if (value.v_type == DT_DWORD) return call.ReturnBool(true);
  if (VMExcelCell* cell = at.Cell()) {
    switch (value.v_type) {
      case DT_INTEGER: cell->SetNumber(value.v.iValue); break;
      case DT_DOUBLE: cell->SetNumber(value.v.dValue); break;
      default: cell->SetText(builtins::ExportValueText(value).c_str()); break;
    }
  }
  return call.ReturnBool(true);
}

int VMVirtualOpSys::ExcelExporterGetValueAt(int n) {
  VMBuiltinCall call(*this, n, "ExcelExporterGetValueAt");
  CellCall at = GridCell(call, 4);
  call.CheckType(4, DT_STRING);
  const VMExcelCell* cell = at.Cell();
  if (strcmp(call.Text(4), "AsDouble") == 0) {
    SetDouble(call.Result(), cell && cell->GetKind() == VMExcelCell::kNumber ? cell->GetNumber() : 0.0);
    return call.Done();
  }
  const char* text = cell ? cell->GetText() : nullptr;
  return call.ReturnText(text ? text : "");
}

int VMVirtualOpSys::ExcelExporterWriteToFile(int n) {
  VMBuiltinCall call(*this, n, "ExcelExporterWriteToFile");
  call.CheckCount(2);
  VMExcelExporter& grid = call.Object<VMExcelExporter>(1, DT_EXCEL_EXPORTER);
  call.CheckType(2, DT_STRING);
  // 0 when the file cannot be created or written, rather than a success for nothing.
  return call.ReturnBool(grid.WriteToFile(call.Text(2)) == 0);
}

int VMVirtualOpSys::ExcelExporterSetCellStyle(int n) {
  VMBuiltinCall call(*this, n, "ExcelExporterSetCellStyle");
  CellCall at = GridCell(call, 4);
  call.CheckType(4, DT_INTEGER);
  if (VMExcelCell* cell = at.Cell()) cell->SetBorderFlags(call.Arg(4).v.iValue);  // bits 3 to 6
  return call.ReturnBool(true);
}

int VMVirtualOpSys::ExcelExporterSetCellAlign(int n) {
  VMBuiltinCall call(*this, n, "ExcelExporterSetCellAlign");
  CellCall at = GridCell(call, 4);
  call.CheckType(4, DT_INTEGER);
  if (VMExcelCell* cell = at.Cell()) cell->SetAlignment(call.Arg(4).v.iValue);  // bits 0 to 2
  return call.ReturnBool(true);
}
