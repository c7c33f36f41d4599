// The page-printing built-ins against a recording page: which page, region and table
// operation each form calls and with which values (defaults of the shortened forms,
// coordinates cut to integers, colours from components), forms that match no count, and
// the orientation built-ins over a host with a default printer.
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "EngineCallSupport.h"
#include "engine/host/HostServices.h"
#include "gdi/DC.h"
#include "gdi/RecordingDC.h"
#include "platform/Numbers.h"
#include "runtime/print/VMPage.h"
#include "runtime/print/VMPageCreateParams.h"
#include "runtime/print/VMPrintRegion.h"
#include "runtime/print/VMTableDefinition.h"

namespace {

using namespace e2e;

// The %g format drops trailing zeros, so 10.0 is recorded as "10" and 7.5 as "7.5". The expected
// texts below are written that way.
std::string F(double d) { return hx::CFormat("%g", d); }

// A page that records the operations the built-ins call instead of drawing.
class RecordingPage : public VMPage {
 public:
  explicit RecordingPage(const VMPageCreateParams& params) : VMPage(params) {}
  // One text per call, in call order, with the operation's name and its values. Tests clear it
  // when they want to see only the calls that follow.
  std::vector<std::string> calls;
  void Add(const std::string& s) { calls.push_back(s); }
  // Gives an empty text when nothing was recorded, because back() on an empty vector is undefined.
  std::string Last() const { return calls.empty() ? "" : calls.back(); }

  // The comma operator records the call and then gives the neutral return value, so the built-in
  // has a result to work with although no font was changed.
  std::string SetFont(const char* face) override { return Add(std::string("SetFont(") + face + ")"), ""; }
  int SetFontSize(int pt) override { return Add(hx::CFormat("SetFontSize(%d)", pt)), 0; }
  double SetRightMargin(double x) override { return Add("SetRightMargin(" + F(x) + ")"), 0.0; }
  double SetBottomMargin(double y) override { return Add("SetBottomMargin(" + F(y) + ")"), 0.0; }
  double SetLineSpacing(double s) override { return Add("SetLineSpacing(" + F(s) + ")"), 0.0; }
  // The colour is recorded as one decimal number with red in the lowest byte and blue in the
  // third: pure red is 255 and pure blue 255 * 65536 = 16711680.
  COLORREF SetTextColor(COLORREF c) override { return Add(hx::CFormat("SetTextColor(%u)", c)), 0; }
  COLORREF SetBackColor(COLORREF c) override { return Add(hx::CFormat("SetBackColor(%u)", c)), 0; }
  void PrintTextColumn(double t, double l, double b, double r, uint32_t style, int pt, const char* text) override {
    Add("PrintTextColumn(" + F(t) + "," + F(l) + "," + F(b) + "," + F(r) + hx::CFormat(",%u,%d,", style, pt) + text + ")");
  }
  // The region pointer is left out of the record; the operation's name alone shows that the region
  // form was chosen.
  void PrintTextColumnInRegion(VMPrintRegion*, double t, double l, double b, double r, uint32_t style, int pt,
                               const char* text) override {
    Add("PrintTextColumnInRegion(" + F(t) + "," + F(l) + "," + F(b) + "," + F(r) + hx::CFormat(",%u,%d,", style, pt) +
        text + ")");
  }
  // Records the raw format and the expanded text with a bar between them. Script text must arrive
  // as the argument of "%s", so "50%s%n" is recorded as "%s|50%s%n". Passed as the format itself,
  // its percent signs would be read as conversions.
  double PrintText(double y, double x, uint32_t style, int pt, const char* format, ...) override {
    va_list args;
    va_start(args, format);
    std::string text = hx::CFormatV(format, args);
    va_end(args);
    Add("PrintText(" + F(y) + "," + F(x) + hx::CFormat(",%u,%d,", style, pt) + std::string(format) + "|" + text + ")");
    // An answer that no other operation here gives, so a test can tell that the built-in returned
    // this call's result.
    return 4.5;
  }
  double PrintTextInRegion(VMPrintRegion*, double y, double x, uint32_t style, int pt, const char* format, ...) override {
    va_list args;
    va_start(args, format);
    std::string text = hx::CFormatV(format, args);
    va_end(args);
    Add("PrintTextInRegion(" + F(y) + "," + F(x) + hx::CFormat(",%u,%d,", style, pt) + std::string(format) + "|" + text +
        ")");
    return 1.25;
  }
  int PrintBitmap(double t, double l, double b, double r, const char* file) override {
    return Add("PrintBitmap(" + F(t) + "," + F(l) + "," + F(b) + "," + F(r) + "," + file + ")"), 1;
  }
  double GetNextColumn(bool inInches, bool addWidest) const override {
    // The overridden method is const but recording changes the list. Casting const away is allowed
    // because the page itself is created as a non-const object.
    const_cast<RecordingPage*>(this)->Add(hx::CFormat("GetNextColumn(%d,%d)", inInches, addWidest));
    return 2.5;
  }
  // The coordinates arrive as integers already, so what is recorded shows how the built-in cut the
  // script's doubles.
  void DrawBoxUnits(int t, int l, int b, int r, int width, uint32_t fill, uint32_t style) override {
    Add(hx::CFormat("DrawBoxUnits(%d,%d,%d,%d,%d,%u,%u)", t, l, b, r, width, fill, style));
  }
  void DrawLine(double t, double l, double b, double r, int width, uint32_t style) override {
    Add("DrawLine(" + F(t) + "," + F(l) + "," + F(b) + "," + F(r) + hx::CFormat(",%d,%u)", width, style));
  }
  void DrawLineInRegion(VMPrintRegion*, double t, double l, double b, double r, int width, uint32_t style) override {
    Add("DrawLineInRegion(" + F(t) + "," + F(l) + "," + F(b) + "," + F(r) + hx::CFormat(",%d,%u)", width, style));
  }
  void DrawCheckBox(const char* label, bool ticked, double y, double x, int pt, int layout, int width, uint32_t fill,
                    uint32_t style) override {
    // The bool is printed with %d, so a ticked box is recorded as 1 and an unticked one as 0.
    Add(std::string("DrawCheckBox(") + label + hx::CFormat(",%d,", ticked) + F(y) + "," + F(x) +
        hx::CFormat(",%d,%d,%d,%u,%u)", pt, layout, width, fill, style));
  }
  void DrawCheckBoxInRegion(VMPrintRegion*, const char* label, bool ticked, double y, double x, int pt, int layout,
                            int width, uint32_t fill, uint32_t style) override {
    Add(std::string("DrawCheckBoxInRegion(") + label + hx::CFormat(",%d,", ticked) + F(y) + "," + F(x) +
        hx::CFormat(",%d,%d,%d,%u,%u)", pt, layout, width, fill, style));
  }
  // Unlike the drawing operations, this one records and then calls the real page, because the
  // built-in needs a real region, or null when it does not fit, to make its script value.
  VMPrintRegion* CreateRegion(double t, double l, double b, double r, uint32_t fill) override {
    Add("CreateRegion(" + F(t) + "," + F(l) + "," + F(b) + "," + F(r) + hx::CFormat(",%u)", fill));
    return VMPage::CreateRegion(t, l, b, r, fill);
  }
  void PrintTable(VMTableDefinition*) override { Add("PrintTable"); }
  // Keeps the format and the expanded text apart in the same way as PrintText, for the same
  // reason.
  void PrintTableCell(VMTableDefinition*, int row, int column, int pt, uint32_t style, const char* format, ...) override {
    va_list args;
    va_start(args, format);
    std::string text = hx::CFormatV(format, args);
    va_end(args);
    Add(hx::CFormat("PrintTableCell(%d,%d,%d,%u,", row, column, pt, style) + std::string(format) + "|" + text + ")");
  }
};

// Does for a region what RecordingPage does for a page, with a list of its own, so region calls do
// not mix with the page's.
class RecordingRegion : public VMPrintRegion {
 public:
  std::vector<std::string> calls;
  void DrawTitle(const char* text, int pt, uint32_t style, uint32_t fill) override {
    calls.push_back(hx::CFormat("DrawTitle(%s,%d,%u,%u)", text, pt, style, fill));
  }
  void DrawBorder() override { calls.push_back("DrawBorder"); }
};

class PrintingBuiltins : public BuiltinTest {
 protected:
  // The base fixture comes first. The size and the device must be in the parameters before the
  // page is constructed from them.
  void SetUp() override {
    BuiltinTest::SetUp();
    m_oParams.iWidth = 816;
    m_oParams.iHeight = 1056;
    m_oParams.pDC = &m_oDC;
    m_poPage = new RecordingPage(m_oParams);
    // The cell takes over the reference made by new. The plain pointer is kept only to read the
    // recorded calls and must not be released by a test.
    m_oPageCell.AdoptObject(DT_REPORT_PAGE, m_poPage);
    m_poRegion = new RecordingRegion;
    m_oRegionCell.AdoptObject(DT_PAGE_REGION, m_poRegion);
    m_poTable = new VMTableDefinition;
    m_oTableCell.AdoptObject(DT_PAGE_TABLE, m_poTable);
  }
  // Empties the cells before the base fixture is torn down. The plain pointers must not be used
  // from here on.
  void TearDown() override {
    m_oPageCell.Clear();
    m_oRegionCell.Clear();
    m_oTableCell.Clear();
    BuiltinTest::TearDown();
  }
  VMValueCell Colour(uint32_t rgb) {
    VMValueCell c;
    c.MakeColor(rgb);
    return c;
  }

  // Declared before the cells, so it is destroyed after them: the page reaches this device through
  // the address in its parameters.
  CRecordingDC m_oDC;
  VMPageCreateParams m_oParams;
  RecordingPage* m_poPage = nullptr;
  RecordingRegion* m_poRegion = nullptr;
  VMTableDefinition* m_poTable = nullptr;
  VMValueCell m_oPageCell, m_oRegionCell, m_oTableCell;
};

TEST_F(PrintingBuiltins, EachFormCallsItsOperationWithItsValues) {
  const VMValueCell& p = m_oPageCell;
  const VMValueCell& r = m_oRegionCell;
  struct Case {
    const char* name;
    std::vector<VMValueCell> args;
    std::string expected;
  };
  // Channels keep their low eight bits, so 300 becomes 44. Box values are cut towards zero: 2.9
  // gives 2, -1.5 gives -1 and 1.99 gives 1. Shortened forms take defaults: a line gets width 1
  // and style 0, and a check box gets fill 0 and style 1536 with width 2 on a page but 1 in a
  // region. The two forms of PagePrintTextColumn are told apart by the region in second place.
  const std::vector<Case> cases = {
      {"PageSetFont", {p, Text("Arial")}, "SetFont(Arial)"},
      {"PageSetFontSize", {p, Int(14)}, "SetFontSize(14)"},
      {"PageSetRightMargin", {p, Dbl(7.5)}, "SetRightMargin(7.5)"},
      {"PageSetBottomMargin", {p, Dbl(10)}, "SetBottomMargin(10)"},
      {"PageSetLineSpacing", {p, Dbl(1.5)}, "SetLineSpacing(1.5)"},
      {"PageSetColor", {p, Int(255), Int(0), Int(0)}, "SetTextColor(255)"},
      {"PageSetColor", {p, Int(0), Int(0), Int(255)}, "SetTextColor(16711680)"},
      {"PageSetColor", {p, Int(300), Int(0), Int(0)}, "SetTextColor(44)"},
      {"PageSetBackColor", {p, Colour(0x00FF00)}, "SetBackColor(65280)"},
      {"PagePrintTextColumn", {p, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Int(0), Int(10), Text("col")},
       "PrintTextColumn(1,2,3,4,0,10,col)"},
      {"PagePrintTextColumn", {p, r, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Int(5), Int(9), Text("in")},
       "PrintTextColumnInRegion(1,2,3,4,5,9,in)"},
      {"PagePrintText", {p, Dbl(1), Dbl(2), Int(0), Int(12), Text("50%s%n")}, "PrintText(1,2,0,12,%s|50%s%n)"},
      {"PagePrintToRegion", {p, r, Dbl(0.5), Dbl(0.25), Int(1), Int(8), Text("%d")},
       "PrintTextInRegion(0.5,0.25,1,8,%s|%d)"},
      {"PagePrintBitMap", {p, Dbl(1), Dbl(1), Dbl(2), Dbl(2), Text("a.bmp")}, "PrintBitmap(1,1,2,2,a.bmp)"},
      {"PageGetNextLogicalColumn", {p}, "GetNextColumn(1,0)"},
      {"PageDrawBox", {p, Dbl(2.9), Dbl(-1.5), Dbl(30), Dbl(40), Dbl(1.99)}, "DrawBoxUnits(2,-1,30,40,1,0,0)"},
      {"PageDrawBox", {p, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Dbl(5), Int(6)}, "DrawBoxUnits(1,2,3,4,5,6,0)"},
      {"PageDrawBox", {p, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Dbl(5), Int(6), Int(7)}, "DrawBoxUnits(1,2,3,4,5,6,7)"},
      {"PageDrawLine", {p, Dbl(1), Dbl(2), Dbl(3), Dbl(4)}, "DrawLine(1,2,3,4,1,0)"},
      {"PageDrawLine", {p, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Int(3)}, "DrawLine(1,2,3,4,3,0)"},
      {"PageDrawLine", {p, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Int(3), Int(2)}, "DrawLine(1,2,3,4,3,2)"},
      {"PageDrawLineInRegion", {p, r, Dbl(1), Dbl(2), Dbl(3), Dbl(4)}, "DrawLineInRegion(1,2,3,4,1,0)"},
      {"PageDrawLineInRegion", {p, r, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Int(2), Int(1)}, "DrawLineInRegion(1,2,3,4,2,1)"},
      {"PageDrawCheckBox", {p, Text("L"), Byte(1), Dbl(1), Dbl(2), Int(12), Int(1)},
       "DrawCheckBox(L,1,1,2,12,1,2,0,1536)"},
      {"PageDrawCheckBox", {p, Text("L"), Byte(0), Dbl(1), Dbl(2), Int(12), Int(1), Int(3), Int(4), Int(5)},
       "DrawCheckBox(L,0,1,2,12,1,3,4,5)"},
      {"RegionDrawCheckBox", {p, r, Text("R"), Byte(1), Dbl(1), Dbl(2), Int(10), Int(0)},
       "DrawCheckBoxInRegion(R,1,1,2,10,0,1,0,1536)"},
      {"RegionDrawCheckBox", {p, r, Text("R"), Byte(1), Dbl(1), Dbl(2), Int(10), Int(0), Int(4)},
       "DrawCheckBoxInRegion(R,1,1,2,10,0,4,0,1536)"},
      {"PageCreateRegion", {p, Dbl(1), Dbl(1), Dbl(2), Dbl(3)}, "CreateRegion(1,1,2,3,0)"},
      {"PageCreateRegion", {p, Dbl(1), Dbl(1), Dbl(2), Dbl(3), Int(4)}, "CreateRegion(1,1,2,3,4)"},
      {"PageAddTable", {p, m_oTableCell}, "PrintTable"},
      {"TablePrintIntoCell", {p, m_oTableCell, Int(1), Int(0), Int(10), Int(2), Text("%s!")},
       "PrintTableCell(1,0,10,2,%s|%s!)"},
  };
  for (const Case& c : cases) {
    // Every case starts with an empty list, so the count of one below belongs to this call alone.
    m_poPage->calls.clear();
    std::unique_ptr<VMException> e;
    VMValueCell result;
    switch (c.args.size()) {
// Each use makes one switch case that passes N arguments as a braced list. There is none for 3,
// since no row has three arguments; a row with a new count ends in the default branch and fails
// until its case is added.
#define HX_ARGS_CASE(N, ...) \
  case N: result = Call(c.name, {__VA_ARGS__}, &e); break;
      HX_ARGS_CASE(1, c.args[0])
      HX_ARGS_CASE(2, c.args[0], c.args[1])
      HX_ARGS_CASE(4, c.args[0], c.args[1], c.args[2], c.args[3])
      HX_ARGS_CASE(5, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4])
      HX_ARGS_CASE(6, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5])
      HX_ARGS_CASE(7, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6])
      HX_ARGS_CASE(8, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6], c.args[7])
      HX_ARGS_CASE(9, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6], c.args[7], c.args[8])
      HX_ARGS_CASE(10, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6], c.args[7],
                   c.args[8], c.args[9])
#undef HX_ARGS_CASE
      default: FAIL() << "no case for " << c.args.size() << " arguments";
    }
    ASSERT_EQ(e, nullptr) << c.name;
    // Exactly one operation may be called, so a built-in that called both the page form and the
    // region form would fail even if the last one matched.
    ASSERT_EQ(m_poPage->calls.size(), 1u) << c.name;
    EXPECT_EQ(m_poPage->Last(), c.expected) << c.name << " with " << c.args.size() << " arguments";
  }
}

TEST_F(PrintingBuiltins, AnswersAndCountsThatMatchNoForm) {
  const VMValueCell& p = m_oPageCell;
  VMValueCell next = Call("PagePrintText", {p, Dbl(1), Dbl(2), Int(0), Int(12), Text("x")});
  ASSERT_EQ(next.v_type, DT_DOUBLE);
  // 4.5 is what the recording PrintText returns, so the built-in hands the page's answer on
  // unchanged.
  EXPECT_DOUBLE_EQ(next.v.dValue, 4.5);
  EXPECT_DOUBLE_EQ(Call("PageGetNextLogicalColumn", {p}).v.dValue, 2.5);
  VMValueCell region = Call("PageCreateRegion", {p, Dbl(1), Dbl(1), Dbl(2), Dbl(3)});
  EXPECT_EQ(region.v_type, DT_PAGE_REGION);
  // The three calls above were recorded too; they are dropped so that the check for no calls
  // covers only the counts that follow.
  m_poPage->calls.clear();
  // Counts of no form: nothing is called; BYTE 1, and the region makers store nothing.
  VMValueCell r = Call("PagePrintTextColumn", {p, Dbl(1), Dbl(2), Dbl(3), Dbl(4), Int(0), Int(10)});
  EXPECT_EQ(r.v_type, DT_BYTE);
  EXPECT_EQ(r.v.bValue, 1);
  EXPECT_EQ(Call("PageDrawLine", {p, Dbl(1), Dbl(2), Dbl(3)}).v.bValue, 1);
  EXPECT_EQ(Call("PageSetColor", {p, Int(1), Int(2)}).v.bValue, 1);
  EXPECT_EQ(Call("PageCreateRegion", {p, Dbl(1)}).v_type, DT_CODE);
  EXPECT_EQ(Call("PageCreateSubRegion", {p, m_oRegionCell, Dbl(1)}).v_type, DT_CODE);
  // Has to come before the next call, which does reach the page and is recorded.
  EXPECT_TRUE(m_poPage->calls.empty());
  // A region that does not fit the page is NIL.
  EXPECT_EQ(Call("PageCreateRegion", {p, Dbl(1), Dbl(1), Dbl(99), Dbl(99)}).v_type, DT_NIL);
  // The messages name what they have always named.
  StderrCapture capture;
  std::unique_ptr<VMException> e;
  // The file name is a number here, which gives the right count but the wrong type.
  Call("PagePrintBitMap", {p, Dbl(1), Dbl(1), Dbl(2), Dbl(2), Int(3)}, &e);
  ASSERT_NE(e, nullptr);
  // The message spells the name "PagePrintBitmap", while the script calls "PagePrintBitMap". The
  // other two messages below also differ from the name called, so none can be built from the
  // called name.
  EXPECT_EQ(Str(e->GetDescription()), "Function: PagePrintBitmap Bad Arguments.");
  Call("RegionDrawCheckBox", {p, m_oRegionCell, Int(1), Byte(1), Dbl(1), Dbl(2), Int(1), Int(1)}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), "Function: PageRegionDrawCheckBox Bad Arguments.");
  // The flag must be a BYTE: an integer 1 is refused, not converted.
  Call("TableSetAutoSize", {m_oTableCell, Int(1)}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), "Function: PageSetAutoSize Bad Arguments.");
}

TEST_F(PrintingBuiltins, RegionsDrawTheirBorderAndTitleWithDefaults) {
  const VMValueCell& r = m_oRegionCell;
  Call("RegionDrawBorder", {r});
  Call("RegionDrawTitle", {r, Text("T")});
  Call("RegionDrawTitle", {r, Text("T"), Int(10)});
  Call("RegionDrawTitle", {r, Text("T"), Int(10), Int(1), Int(2)});
  // The short form uses size 8, style 145 and fill 0. Giving a size replaces only the 8; the long
  // form replaces all three.
  EXPECT_EQ(m_poRegion->calls, (std::vector<std::string>{"DrawBorder", "DrawTitle(T,8,145,0)", "DrawTitle(T,10,145,0)",
                                                          "DrawTitle(T,10,1,2)"}));
}

TEST_F(PrintingBuiltins, TableSettersWriteTheDefinition) {
  const VMValueCell& t = m_oTableCell;
  Call("TableSetPointSize", {t, Int(12)});
  Call("TableSetLineSize", {t, Int(3)});
  // 5 is stored as 1: any value but zero is expected to count as true, which the check of
  // bUsesInches below pins down with this one sample.
  Call("TableSetUsesInches", {t, Byte(5)});
  Call("TableSetAutoSize", {t, Byte(1)});
  Call("TableSetHasBorder", {t, Byte(0)});
  Call("TableSetFillFlag", {t, Int(7)});
  Call("TableSetColumnCount", {t, Int(3)});
  Call("TableSetColumnCount", {t, Int(26)});  // refused: the count stays
  Call("TableSetRowCount", {t, Int(4)});
  Call("TableSetOrigin", {t, Dbl(1.5), Dbl(2.5)});
  Call("TableSetRightMargin", {t, Dbl(6.0)});
  // The first number is the column's place, not an order of adding: column 2 is set before column
  // 0, and column 1 is never set.
  Call("TableAddColumn", {t, Int(2), Dbl(1.25), Text("Third"), Int(9)});
  // Without a fill argument the column's fill is 0, as checked below.
  Call("TableAddColumn", {t, Int(0), Dbl(2.0), Text("First")});
  // Index 25 lies outside the columns and is ignored; the column count checked below is still 3.
  Call("TableAddColumn", {t, Int(25), Dbl(2.0), Text("outside")});
  const VMTableLayout& l = m_poTable->GetLayout();
  EXPECT_EQ(l.iPointSize, 12);
  EXPECT_EQ(l.iLineSize, 3);
  EXPECT_EQ(l.bUsesInches, 1);
  EXPECT_EQ(l.bAutoSize, 1);
  EXPECT_EQ(l.bHasBorder, 0);
  EXPECT_EQ(l.uHeaderFill, 7u);
  EXPECT_EQ(l.iColumnCount, 3);
  EXPECT_EQ(l.iRowCount, 4);
  // The origin is given left first and then top, the other way round from the drawing built-ins,
  // which take the vertical value first.
  EXPECT_DOUBLE_EQ(l.dLeft, 1.5);
  EXPECT_DOUBLE_EQ(l.dTop, 2.5);
  EXPECT_DOUBLE_EQ(l.dRight, 6.0);
  EXPECT_DOUBLE_EQ(l.aColumns[2].dWidth, 1.25);
  EXPECT_EQ(l.aColumns[2].sTitle, "Third");
  EXPECT_EQ(l.aColumns[2].uFill, 9u);
  EXPECT_EQ(l.aColumns[0].sTitle, "First");
  EXPECT_EQ(l.aColumns[0].uFill, 0u);
  // Set directly on the definition, because no table was printed here that could have given it a
  // bottom.
  m_poTable->SetBottom(3.75);
  EXPECT_DOUBLE_EQ(Call("TableGetBottom", {t}).v.dValue, 3.75);
}

// A host that keeps a default printer, as the GUI's does.
class PrinterHost : public hx::HostServices {
 public:
  // Reads back what the setter stored, so a change made by a built-in can be seen in
  // m_iOrientation, where 1 is portrait and 2 landscape.
  int GetDefaultPrinterOrientation() override { return m_iOrientation; }
  bool SetDefaultPrinterOrientation(int orientation) override {
    m_iOrientation = orientation;
    return true;
  }
  std::string GetDefaultPrinterName() override { return "Test Printer"; }
  int m_iOrientation = 1;
};

TEST_F(PrintingBuiltins, OrientationGoesThroughTheParametersDevice) {
  const VMValueCell& p = m_oPageCell;
  // A page made while parameters were set, then cleared: the constructor's exception.
  m_oMachine.m_poPageParameters = nullptr;
  // Both built-ins give the same text, so the line number in the exception is what tells them
  // apart.
  for (auto [name, line] : {std::pair<const char*, int>{"PageSetLandscapeMode", 10210}, {"PageSetPortraitMode", 10250}}) {
    std::unique_ptr<VMException> e;
    Call(name, {p}, &e);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(Str(e->GetDescription()), "HandlerNewPage Did Not Find Page Creation Parameters.");
    EXPECT_EQ(e->GetLine(), line);
  }
  // Headless: no default printer, nothing changes, the answer is 1.
  m_oMachine.m_poPageParameters = &m_oParams;
  EXPECT_EQ(Call("PageSetLandscapeMode", {p}).v.bValue, 1);
  // No reset was recorded: without a default printer the device must be left alone, even though
  // the answer is the same 1 as on success.
  EXPECT_EQ(m_oDC.LastReset(), nullptr);

  PrinterHost host;
  // The host is a local object and SetHost is given its address, so it must be taken out again
  // before the test ends.
  hx::SetHost(&host);
  EXPECT_EQ(Call("PageSetLandscapeMode", {p}).v.bValue, 1);
  EXPECT_EQ(host.m_iOrientation, 2);
  // Stops the test here if the device was never reset, as the next line reads through this
  // pointer.
  ASSERT_NE(m_oDC.LastReset(), nullptr);
  EXPECT_EQ(m_oDC.LastReset()->dmOrientation, 2);
  // Switching back shows that the orientation is really set by each call and that the value 2 did
  // not simply stay.
  EXPECT_EQ(Call("PageSetPortraitMode", {p}).v.bValue, 1);
  EXPECT_EQ(host.m_iOrientation, 1);
  EXPECT_EQ(m_oDC.LastReset()->dmOrientation, 1);
  hx::SetHost(nullptr);
  // The parameters belong to the fixture, so the machine must not keep a pointer to them after the
  // test.
  m_oMachine.m_poPageParameters = nullptr;
}

}  // namespace

namespace {

// The two operations that stay non-virtual, checked on what a real page draws.
TEST_F(PrintingBuiltins, RotatedTextAndSubRegionsOnARealPage) {
  // A device of its own, declared before the page's cell so that it outlives the page. Only what
  // this page draws is recorded in it.
  CRecordingDC dc;
  // Copies the fixture's page size and changes only the device, leaving the parameters of the
  // recording page as they are.
  VMPageCreateParams params = m_oParams;
  params.pDC = &dc;
  VMValueCell page;
  page.AdoptObject(DT_REPORT_PAGE, new VMPage(params));
  Call("PagePrintRotatedText", {page, Dbl(1), Dbl(1), Dbl(3), Dbl(3), Int(0), Int(10), Text("Turned %s"), Int(900)});
  // The text is looked up with its "%s" intact, which shows that the built-in did not treat script
  // text as a format.
  const CRecordedOp* text = dc.FindText("Turned %s");
  ASSERT_NE(text, nullptr);
  // The angle is in tenths of a degree, so 900 is a quarter turn.
  EXPECT_EQ(text->font.lfEscapement, 900);
  VMValueCell region = Call("PageCreateRegion", {page, Dbl(1), Dbl(1), Dbl(5), Dbl(5)});
  ASSERT_EQ(region.v_type, DT_PAGE_REGION);
  VMValueCell sub = Call("PageCreateSubRegion", {page, region, Dbl(0.5), Dbl(0.5), Dbl(1.5), Dbl(1.5), Int(3)});
  ASSERT_EQ(sub.v_type, DT_PAGE_REGION);
  auto* subRegion = dynamic_cast<VMPrintRegion*>(sub.v.pNative);
  ASSERT_NE(subRegion, nullptr);
  // The last argument of the call is the sub-region's fill and must reach the region itself.
  EXPECT_EQ(subRegion->m_uFill, 3u);
  // A freed page lets go of its regions: they draw nothing, and the built-ins still answer.
  Call("FreeObject", {page});
  // Removes what was drawn before the free, so the empty list below speaks only for the border
  // call.
  dc.Clear();
  // The cell still holds the region after its page is freed, so the call finds an object and
  // answers 1 without drawing.
  EXPECT_EQ(Call("RegionDrawBorder", {sub}).v.bValue, 1);
  EXPECT_TRUE(dc.Ops().empty());
}

}  // namespace
