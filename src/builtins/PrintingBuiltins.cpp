// The page-printing built-ins: fonts, colours, margins and spacing of a Page, text,
// text columns, rotated text and bitmaps, boxes, lines and check boxes, regions, and
// tables laid out and filled.
//
// Each built-in picks its form by the argument count and checks only that form's types;
// a count that matches no form calls nothing and answers BYTE 1 (the region makers then
// store nothing). A script's text reaches the formatted page operations as the argument
// of "%s", never as the format.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "builtins/BuiltinCall.h"
#include "builtins/VMVirtualOpSys.h"
#include "engine/VMException.h"
#include "runtime/print/PrinterOrientation.h"
#include "runtime/print/VMPage.h"
#include "runtime/print/VMPrintRegion.h"
#include "runtime/print/VMTableDefinition.h"

namespace {

bool OneOf(int n, std::initializer_list<int> forms) {
  for (int f : forms)
    if (n == f) return true;
  return false;
}

VMPage& PageArg(VMBuiltinCall& call, int k = 1) { return call.Object<VMPage>(k, DT_REPORT_PAGE); }
VMPrintRegion& RegionArg(VMBuiltinCall& call, int k) { return call.Object<VMPrintRegion>(k, DT_PAGE_REGION); }
VMTableDefinition& TableArg(VMBuiltinCall& call, int k = 1) { return call.Object<VMTableDefinition>(k, DT_PAGE_TABLE); }

double DoubleArg(VMBuiltinCall& call, int k) {
  call.CheckType(k, DT_DOUBLE);
  return call.Arg(k).v.dValue;
}
int32_t IntArg(VMBuiltinCall& call, int k) {
  call.CheckType(k, DT_INTEGER);
  return call.Arg(k).v.iValue;
}
const char* TextArg(VMBuiltinCall& call, int k) {
  call.CheckType(k, DT_STRING);
  return call.Text(k);
}
bool ByteArg(VMBuiltinCall& call, int k) {
  call.CheckType(k, DT_BYTE);
  return call.Arg(k).v.bValue != 0;
}

// The INTEGER arguments from..n, then the defaults for the ones left out (the defaults
// stand for the missing arguments counted from the end).
void IntsWithDefaults(VMBuiltinCall& call, int from, int total, const int32_t* defaults, int32_t* out) {
  int given = call.Count() - from + 1;
  for (int i = 0; i < total; ++i) out[i] = i < given ? IntArg(call, from + i) : defaults[i];
}

// A double cut towards zero to an integer, kept within 32 bits.
int32_t Cut(double d) {
  if (!(d == d)) return 0;
  double t = std::trunc(d);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// A colour from three components, each its low byte.
COLORREF ColourOf(int32_t red, int32_t green, int32_t blue) {
  return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

int Answered(VMBuiltinCall& call) { return call.ReturnBool(true); }

int SetColour(VMBuiltinCall& call, COLORREF (VMPage::*set)(COLORREF)) {
  if (call.Count() == 2) {
    VMPage& page = PageArg(call);
    call.CheckType(2, DT_COLOR);
    (page.*set)(call.Arg(2).v.dwValue);
  } else if (call.Count() == 4) {
    VMPage& page = PageArg(call);
    (page.*set)(ColourOf(IntArg(call, 2), IntArg(call, 3), IntArg(call, 4)));
  }
  return Answered(call);
}

// Stores a region the page made (the page keeps its own reference), NIL when it did not
// fit the page.
int ReturnRegion(VMBuiltinCall& call, VMPrintRegion* region) {
  if (region) {
    call.Result().ShareObject(DT_PAGE_REGION, region);
  } else {
    call.Result().Clear();
  }
  return call.Done();
}

}  // namespace

// ---- orientation --------------------------------------------------------------------------

int VMVirtualOpSys::SetOrientation(int n, const char* name, int orientation, int line) {
  VMBuiltinCall call(*this, n, name);
  if (n != 1) return Answered(call);
  PageArg(call);  // checked, not used: the orientation belongs to the device
  if (!m_poPageParameters)
    throw new VMException(kSourceUnit, line, "HandlerNewPage Did Not Find Page Creation Parameters.",
                          VMException::KIND_INFO);
  // Without a default printer (a headless run) nothing changes.
  SetPrinterOrientation(m_poPageParameters->pDC, orientation);
  return Answered(call);
}

int VMVirtualOpSys::PageSetLandscapeMode(int n) { return SetOrientation(n, "PageSetLandscapeMode", 2, 10210); }
int VMVirtualOpSys::PageSetPortraitMode(int n) { return SetOrientation(n, "PageSetPortraitMode", 1, 10250); }

// ---- page settings ------------------------------------------------------------------------

int VMVirtualOpSys::PageSetFont(int n) {
  VMBuiltinCall call(*this, n, "PageSetFont");
  if (n == 2) PageArg(call).SetFont(TextArg(call, 2));
  return Answered(call);
}

int VMVirtualOpSys::PageSetFontSize(int n) {
  VMBuiltinCall call(*this, n, "PageSetFontSize");
  if (n == 2) PageArg(call).SetFontSize(IntArg(call, 2));
  return Answered(call);
}

int VMVirtualOpSys::PageSetRightMargin(int n) {
  VMBuiltinCall call(*this, n, "PageSetRightMargin");
  if (n == 2) PageArg(call).SetRightMargin(DoubleArg(call, 2));
  return Answered(call);
}

int VMVirtualOpSys::PageSetBottomMargin(int n) {
  VMBuiltinCall call(*this, n, "PageSetBottomMargin");
  if (n == 2) PageArg(call).SetBottomMargin(DoubleArg(call, 2));
  return Answered(call);
}

int VMVirtualOpSys::PageSetLineSpacing(int n) {
  VMBuiltinCall call(*this, n, "PageSetLineSpacing");
  if (n == 2) PageArg(call).SetLineSpacing(DoubleArg(call, 2));
  return Answered(call);
}

int VMVirtualOpSys::PageSetColor(int n) {
  VMBuiltinCall call(*this, n, "PageSetColor");
  return SetColour(call, &VMPage::SetTextColor);
}

int VMVirtualOpSys::PageSetBackColor(int n) {
  VMBuiltinCall call(*this, n, "PageSetBackColor");
  return SetColour(call, &VMPage::SetBackColor);
}

// ---- text -----------------------------------------------------------------------------------

int VMVirtualOpSys::PagePrintTextColumn(int n) {
  VMBuiltinCall call(*this, n, "PagePrintTextColumn");
  if (n == 8) {
    VMPage& page = PageArg(call);
    double top = DoubleArg(call, 2), left = DoubleArg(call, 3), bottom = DoubleArg(call, 4), right = DoubleArg(call, 5);
    int32_t style = IntArg(call, 6), pt = IntArg(call, 7);
    page.PrintTextColumn(top, left, bottom, right, static_cast<uint32_t>(style), pt, TextArg(call, 8));
  } else if (n == 9) {
    VMPage& page = PageArg(call);
    VMPrintRegion& region = RegionArg(call, 2);
    double top = DoubleArg(call, 3), left = DoubleArg(call, 4), bottom = DoubleArg(call, 5), right = DoubleArg(call, 6);
    int32_t style = IntArg(call, 7), pt = IntArg(call, 8);
    page.PrintTextColumnInRegion(&region, top, left, bottom, right, static_cast<uint32_t>(style), pt, TextArg(call, 9));
  }
  return Answered(call);
}

int VMVirtualOpSys::PagePrintText(int n) {
  VMBuiltinCall call(*this, n, "PagePrintText");
  if (n != 6) return Answered(call);
  VMPage& page = PageArg(call);
  double a = DoubleArg(call, 2), b = DoubleArg(call, 3);
  int32_t style = IntArg(call, 4), pt = IntArg(call, 5);
  double next = page.PrintText(a, b, static_cast<uint32_t>(style), pt, "%s", TextArg(call, 6));
  SetDouble(call.Result(), next);
  return call.Done();
}

int VMVirtualOpSys::PagePrintToRegion(int n) {
  VMBuiltinCall call(*this, n, "PagePrintToRegion");
  if (n != 7) return Answered(call);
  VMPage& page = PageArg(call);
  VMPrintRegion& region = RegionArg(call, 2);
  double a = DoubleArg(call, 3), b = DoubleArg(call, 4);
  int32_t style = IntArg(call, 5), pt = IntArg(call, 6);
  double next = page.PrintTextInRegion(&region, a, b, static_cast<uint32_t>(style), pt, "%s", TextArg(call, 7));
  SetDouble(call.Result(), next);
  return call.Done();
}

int VMVirtualOpSys::PagePrintRotatedText(int n) {
  VMBuiltinCall call(*this, n, "PagePrintRotatedText");
  if (n == 9) {
    VMPage& page = PageArg(call);
    double top = DoubleArg(call, 2), left = DoubleArg(call, 3), bottom = DoubleArg(call, 4), right = DoubleArg(call, 5);
    int32_t style = IntArg(call, 6), pt = IntArg(call, 7);
    const char* text = TextArg(call, 8);
    page.PrintRotatedText(top, left, bottom, right, static_cast<uint32_t>(style), pt, text, IntArg(call, 9));
  }
  return Answered(call);
}

int VMVirtualOpSys::PagePrintBitMap(int n) {
  VMBuiltinCall call(*this, n, "PagePrintBitmap");
  if (n == 6) {
    VMPage& page = PageArg(call);
    double top = DoubleArg(call, 2), left = DoubleArg(call, 3), bottom = DoubleArg(call, 4), right = DoubleArg(call, 5);
    page.PrintBitmap(top, left, bottom, right, TextArg(call, 6));
  }
  return Answered(call);
}

int VMVirtualOpSys::PageGetNextLogicalColumn(int n) {
  VMBuiltinCall call(*this, n, "PageGetNextLogicalColumn");
  if (n != 1) return Answered(call);
  // In inches, without the widest character.
  SetDouble(call.Result(), PageArg(call).GetNextColumn(true, false));
  return call.Done();
}

// ---- boxes, lines, check boxes ------------------------------------------------------------

int VMVirtualOpSys::PageDrawBox(int n) {
  VMBuiltinCall call(*this, n, "PageDrawBox");
  if (OneOf(n, {6, 7, 8})) {
    VMPage& page = PageArg(call);
    int32_t d[5];
    for (int i = 0; i < 5; ++i) d[i] = Cut(DoubleArg(call, 2 + i));
    const int32_t defaults[2] = {0, 0};
    int32_t rest[2];
    IntsWithDefaults(call, 7, 2, defaults, rest);
    page.DrawBoxUnits(d[0], d[1], d[2], d[3], d[4], static_cast<uint32_t>(rest[0]), static_cast<uint32_t>(rest[1]));
  }
  return Answered(call);
}

int VMVirtualOpSys::PageDrawLine(int n) {
  VMBuiltinCall call(*this, n, "PageDrawLine");
  if (OneOf(n, {5, 6, 7})) {
    VMPage& page = PageArg(call);
    double d[4];
    for (int i = 0; i < 4; ++i) d[i] = DoubleArg(call, 2 + i);
    const int32_t defaults[2] = {1, 0};
    int32_t rest[2];
    IntsWithDefaults(call, 6, 2, defaults, rest);
    page.DrawLine(d[0], d[1], d[2], d[3], rest[0], static_cast<uint32_t>(rest[1]));
  }
  return Answered(call);
}

int VMVirtualOpSys::PageDrawLineInRegion(int n) {
  VMBuiltinCall call(*this, n, "PageDrawLineInRegion");
  if (OneOf(n, {6, 7, 8})) {
    VMPage& page = PageArg(call);
    VMPrintRegion& region = RegionArg(call, 2);
    double d[4];
    for (int i = 0; i < 4; ++i) d[i] = DoubleArg(call, 3 + i);
    const int32_t defaults[2] = {1, 0};
    int32_t rest[2];
    IntsWithDefaults(call, 7, 2, defaults, rest);
    page.DrawLineInRegion(&region, d[0], d[1], d[2], d[3], rest[0], static_cast<uint32_t>(rest[1]));
  }
  return Answered(call);
}

int VMVirtualOpSys::PageDrawCheckBox(int n) {
  VMBuiltinCall call(*this, n, "PageDrawCheckBox");
  if (OneOf(n, {7, 8, 9, 10})) {
    VMPage& page = PageArg(call);
    const char* label = TextArg(call, 2);
    bool ticked = ByteArg(call, 3);
    double y = DoubleArg(call, 4), x = DoubleArg(call, 5);
    const int32_t defaults[5] = {0, 0, 2, 0, 1536};
    int32_t i[5];
    IntsWithDefaults(call, 6, 5, defaults, i);
    page.DrawCheckBox(label, ticked, y, x, i[0], i[1], i[2], static_cast<uint32_t>(i[3]), static_cast<uint32_t>(i[4]));
  }
  return Answered(call);
}

int VMVirtualOpSys::RegionDrawCheckBox(int n) {
  VMBuiltinCall call(*this, n, "PageRegionDrawCheckBox");
  if (OneOf(n, {8, 9, 10, 11})) {
    VMPage& page = PageArg(call);
    VMPrintRegion& region = RegionArg(call, 2);
    const char* label = TextArg(call, 3);
    bool ticked = ByteArg(call, 4);
    double y = DoubleArg(call, 5), x = DoubleArg(call, 6);
    const int32_t defaults[5] = {0, 0, 1, 0, 1536};
    int32_t i[5];
    IntsWithDefaults(call, 7, 5, defaults, i);
    page.DrawCheckBoxInRegion(&region, label, ticked, y, x, i[0], i[1], i[2], static_cast<uint32_t>(i[3]),
                              static_cast<uint32_t>(i[4]));
  }
  return Answered(call);
}

// ---- regions --------------------------------------------------------------------------------

int VMVirtualOpSys::PageCreateRegion(int n) {
  VMBuiltinCall call(*this, n, "PageCreateRegion");
  if (!OneOf(n, {5, 6})) return call.Done();  // nothing stored: the call's value stays
  VMPage& page = PageArg(call);
  double d[4];
  for (int i = 0; i < 4; ++i) d[i] = DoubleArg(call, 2 + i);
  uint32_t fill = n == 6 ? static_cast<uint32_t>(IntArg(call, 6)) : 0;
  return ReturnRegion(call, page.CreateRegion(d[0], d[1], d[2], d[3], fill));
}

int VMVirtualOpSys::PageCreateSubRegion(int n) {
  VMBuiltinCall call(*this, n, "PageCreateSubRegion");
  if (!OneOf(n, {6, 7})) return call.Done();
  VMPage& page = PageArg(call);
  VMPrintRegion& parent = RegionArg(call, 2);
  double d[4];
  for (int i = 0; i < 4; ++i) d[i] = DoubleArg(call, 3 + i);
  uint32_t fill = n == 7 ? static_cast<uint32_t>(IntArg(call, 7)) : 0;
  return ReturnRegion(call, page.CreateSubRegion(&parent, d[0], d[1], d[2], d[3], fill));
}

int VMVirtualOpSys::RegionDrawBorder(int n) {
  VMBuiltinCall call(*this, n, "RegionDrawBorder");
  if (n == 1) RegionArg(call, 1).DrawBorder();
  return Answered(call);
}

int VMVirtualOpSys::RegionDrawTitle(int n) {
  VMBuiltinCall call(*this, n, "RegionDrawTitle");
  if (OneOf(n, {2, 3, 4, 5})) {
    VMPrintRegion& region = RegionArg(call, 1);
    const char* title = TextArg(call, 2);
    const int32_t defaults[3] = {8, 145, 0};
    int32_t i[3];
    IntsWithDefaults(call, 3, 3, defaults, i);
    region.DrawTitle(title, i[0], static_cast<uint32_t>(i[1]), static_cast<uint32_t>(i[2]));
  }
  return Answered(call);
}

// ---- tables ---------------------------------------------------------------------------------

namespace {

// A table setter of one argument of the given type.
template <typename F>
int SetTable(VMVirtualOpSys& m, int n, const char* name, int32_t type, F set) {
  VMBuiltinCall call(m, n, name);
  if (n == 2) {
    VMTableDefinition& table = TableArg(call);
    call.CheckType(2, type);
    set(table, call.Arg(2));
  }
  return Answered(call);
}

}  // namespace

int VMVirtualOpSys::TableSetPointSize(int n) {
  return SetTable(*this, n, "TableSetPointSize", DT_INTEGER, [](VMTableDefinition& t, const VMValueCell& v) { t.SetPointSize(v.v.iValue); });
}
int VMVirtualOpSys::TableSetLineSize(int n) {
  return SetTable(*this, n, "TableSetLineSize", DT_INTEGER, [](VMTableDefinition& t, const VMValueCell& v) { t.SetLineSize(v.v.iValue); });
}
int VMVirtualOpSys::TableSetUsesInches(int n) {
  return SetTable(*this, n, "TableSetUsesInches", DT_BYTE, [](VMTableDefinition& t, const VMValueCell& v) { t.SetUsesInches(v.v.bValue != 0); });
}
int VMVirtualOpSys::TableSetAutoSize(int n) {
  // Its messages have always named it PageSetAutoSize.
  return SetTable(*this, n, "PageSetAutoSize", DT_BYTE, [](VMTableDefinition& t, const VMValueCell& v) { t.SetAutoSize(v.v.bValue != 0); });
}
int VMVirtualOpSys::TableSetHasBorder(int n) {
  return SetTable(*this, n, "TableSetHasBorder", DT_BYTE, [](VMTableDefinition& t, const VMValueCell& v) { t.SetHasBorder(v.v.bValue != 0); });
}
int VMVirtualOpSys::TableSetFillFlag(int n) {
  return SetTable(*this, n, "TableSetFillFlag", DT_INTEGER,
                  [](VMTableDefinition& t, const VMValueCell& v) { t.SetFillFlag(static_cast<uint32_t>(v.v.iValue)); });
}
int VMVirtualOpSys::TableSetColumnCount(int n) {
  // A count outside 0 to 25 is refused by the table: nothing stored.
  return SetTable(*this, n, "TableSetColumnCount", DT_INTEGER, [](VMTableDefinition& t, const VMValueCell& v) { t.SetColumnCount(v.v.iValue); });
}
int VMVirtualOpSys::TableSetRowCount(int n) {
  return SetTable(*this, n, "TableSetRowCount", DT_INTEGER, [](VMTableDefinition& t, const VMValueCell& v) { t.SetRowCount(v.v.iValue); });
}
int VMVirtualOpSys::TableSetRightMargin(int n) {
  return SetTable(*this, n, "TableSetRightMargin", DT_DOUBLE, [](VMTableDefinition& t, const VMValueCell& v) { t.SetRightMargin(v.v.dValue); });
}

int VMVirtualOpSys::TableSetOrigin(int n) {
  VMBuiltinCall call(*this, n, "TableSetOrigin");
  if (n == 3) {
    VMTableDefinition& table = TableArg(call);
    double x = DoubleArg(call, 2);
    table.SetOrigin(x, DoubleArg(call, 3));
  }
  return Answered(call);
}

int VMVirtualOpSys::TableAddColumn(int n) {
  VMBuiltinCall call(*this, n, "TableAddColumn");
  if (OneOf(n, {4, 5})) {
    VMTableDefinition& table = TableArg(call);
    int32_t column = IntArg(call, 2);
    double width = DoubleArg(call, 3);
    const char* title = TextArg(call, 4);
    uint32_t setting = n == 5 ? static_cast<uint32_t>(IntArg(call, 5)) : 0;
    // A column outside the 25 slots is refused by the table: nothing is written.
    table.AddColumn(column, width, title, setting);
  }
  return Answered(call);
}

int VMVirtualOpSys::PageAddTable(int n) {
  VMBuiltinCall call(*this, n, "PageAddTable");
  if (n == 2) {
    VMPage& page = PageArg(call);
    page.PrintTable(&TableArg(call, 2));
  }
  return Answered(call);
}

int VMVirtualOpSys::TableGetBottom(int n) {
  VMBuiltinCall call(*this, n, "TableGetBottom");
  if (n != 1) return Answered(call);
  SetDouble(call.Result(), TableArg(call).GetBottom());
  return call.Done();
}

int VMVirtualOpSys::TablePrintIntoCell(int n) {
  VMBuiltinCall call(*this, n, "TablePrintIntoCell");
  if (n == 7) {
    VMPage& page = PageArg(call);
    VMTableDefinition& table = TableArg(call, 2);
    int32_t row = IntArg(call, 3), column = IntArg(call, 4), pt = IntArg(call, 5), style = IntArg(call, 6);
    page.PrintTableCell(&table, row, column, pt, static_cast<uint32_t>(style), "%s", TextArg(call, 7));
  }
  return Answered(call);
}
