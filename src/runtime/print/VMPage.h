#pragma once
// A page scripts print on: text at a position or in a column box, rotated text, lines,
// boxes, check boxes, bitmaps, regions (sub-rectangles with their own origin, fill and
// title) and grid tables, on the device context the host hands in.
//
// Positions in inches are doubles and page units ints; rectangles are always top, left,
// bottom, right and positions y then x. Every drawing goes through the page's drawing
// state and its printer primitives. Operations that change the state for one drawing save
// it first and restore it afterwards; line operations change it for good.
//
// Point sizes a caller gives are divided by the page's scale exactly once, where they
// enter the drawing state; sizes read back from the state are never divided again.
//
// The operations the script built-ins call are virtual, so that a test can stand a
// recording page in for a real one.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/VMNativeObject.h"
#include "gdi/GdiObjects.h"
#include "runtime/print/PageDrawState.h"
#include "runtime/print/VMPrinter.h"

class CDC;
class VMPrintRegion;
class VMTableDefinition;
class VMPrintTable;
struct VMPageCreateParams;

// Turns an item of the caller's into the text to print for it.
using PageTextProvider = const char* (*)(void* item);

class VMPage : public VMNativeObject {
 public:
  static constexpr int32_t kTypeCode = 30;
  static constexpr int kSavedStates = 10;
  static constexpr int kFormatBufferSize = 5124;
  static constexpr int kCellBufferSize = 1000;
  // The x of a line operation that continues after the last text printed.
  static constexpr int kContinue = -1;

  enum Axis { kHorizontal = 0, kVertical = 1 };

  VMPage(int viewportX, int viewportY, int width, int height, CDC* dc, int mapMode, double scale);
  explicit VMPage(const VMPageCreateParams& params);
  ~VMPage() override;

  CDC* GetDeviceContext() const { return m_oState.pDC; }

  PageTextProvider SetTextProvider(PageTextProvider provider);

  // ---- lines of text; each returns the y below what it printed (plus extra leading)
  int PrintLine(const char* text, int x, uint32_t style, int pt);
  double PrintItemInRegion(VMPrintRegion* region, double y, double x, uint32_t style, int pt, void* item);
  int PrintItemInRegionUnits(VMPrintRegion* region, int y, int x, uint32_t style, int pt, void* item);
  virtual double PrintTextInRegion(VMPrintRegion* region, double y, double x, uint32_t style, int pt, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  int PrintTextInRegionUnits(VMPrintRegion* region, int y, int x, uint32_t style, int pt, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  double PrintItemPlain(double y, double x, void* item);
  int PrintItemPlainUnits(int y, int x, void* item);
  double PrintPlain(double y, double x, const char* format, ...) __attribute__((format(printf, 4, 5)));
  int PrintPlainUnits(int y, int x, const char* format, ...) __attribute__((format(printf, 4, 5)));
  double PrintItem(double y, double x, uint32_t style, int pt, void* item);
  double PrintTextNextColumn(double y, double& x, uint32_t style, int pt, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  virtual double PrintText(double y, double x, uint32_t style, int pt, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  int PrintItemUnits(int y, int x, uint32_t style, int pt, void* item);
  int PrintTextNextColumnUnits(int y, int& x, uint32_t style, int pt, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  int PrintTextUnits(int y, int x, uint32_t style, int pt, const char* format, ...)
      __attribute__((format(printf, 6, 7)));

  // ---- text in a column box
  void PrintItemColumnInRegion(VMPrintRegion* region, double top, double left, double bottom, double right,
                               uint32_t style, int pt, void* item);
  void PrintItemColumnInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right, uint32_t style,
                                    int pt, void* item);
  virtual void PrintTextColumnInRegion(VMPrintRegion* region, double top, double left, double bottom, double right,
                               uint32_t style, int pt, const char* text);
  void PrintTextColumnInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right, uint32_t style,
                                    int pt, const char* text);
  void PrintItemColumn(double top, double left, double bottom, double right, uint32_t style, int pt, void* item);
  void PrintItemColumnUnits(int top, int left, int bottom, int right, uint32_t style, int pt, void* item);
  virtual void PrintTextColumn(double top, double left, double bottom, double right, uint32_t style, int pt, const char* text);
  void PrintTextColumnUnits(int top, int left, int bottom, int right, uint32_t style, int pt, const char* text);
  // Text turned by angle tenths of a degree, counter-clockwise.
  void PrintRotatedText(double top, double left, double bottom, double right, uint32_t style, int pt,
                        const char* text, int angle);
  void PrintRotatedTextUnits(int top, int left, int bottom, int right, uint32_t style, int pt, const char* text,
                             int angle);

  // ---- settings
  virtual double SetLineSpacing(double spacing);
  // Returns the face in use before; a face (cut to 31 bytes) replaces it, null keeps it.
  virtual std::string SetFont(const char* face);
  virtual double GetNextColumn(bool inInches, bool addWidest) const;
  virtual COLORREF SetTextColor(COLORREF color);
  virtual COLORREF SetBackColor(COLORREF color);
  virtual int SetFontSize(int pt);
  // x > 0 sets the margin, -1 restores the page's edge, anything else only reads it.
  virtual double SetRightMargin(double x);
  int SetRightMarginUnits(int n);
  virtual double SetBottomMargin(double y);
  int SetBottomMarginUnits(int n);

  // ---- lines, boxes, check boxes
  virtual void DrawLineInRegion(VMPrintRegion* region, double top, double left, double bottom, double right, int width,
                        uint32_t lineStyle);
  void DrawLineInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right, int width,
                             uint32_t lineStyle);
  virtual void DrawLine(double top, double left, double bottom, double right, int width, uint32_t lineStyle);
  void DrawLineUnits(int top, int left, int bottom, int right, int width, uint32_t lineStyle);
  void DrawBoxInRegion(VMPrintRegion* region, double top, double left, double bottom, double right, int width,
                       uint32_t fill, uint32_t lineStyle);
  void DrawBoxInRegionUnits(VMPrintRegion* region, int top, int left, int bottom, int right, int width, uint32_t fill,
                            uint32_t lineStyle);
  void DrawBox(double top, double left, double bottom, double right, int width, uint32_t fill, uint32_t lineStyle);
  virtual void DrawBoxUnits(int top, int left, int bottom, int right, int width, uint32_t fill, uint32_t lineStyle);
  // layout 1: label first, the box one widest character right of it; otherwise the box
  // first and the label two box sides right of its left edge.
  virtual void DrawCheckBoxInRegion(VMPrintRegion* region, const char* label, bool ticked, double y, double x, int pt,
                            int layout, int width, uint32_t tickFill, uint32_t style);
  void DrawCheckBoxInRegionUnits(VMPrintRegion* region, const char* label, bool ticked, int y, int x, int pt,
                                 int layout, int width, uint32_t tickFill, uint32_t style);
  virtual void DrawCheckBox(const char* label, bool ticked, double y, double x, int pt, int layout, int width,
                    uint32_t tickFill, uint32_t style);
  void DrawCheckBoxUnits(const char* label, bool ticked, int y, int x, int pt, int layout, int width,
                         uint32_t tickFill, uint32_t style);

  // ---- tables
  virtual void PrintTable(VMTableDefinition* definition);
  virtual void PrintTableCell(VMTableDefinition* definition, int row, int column, int pt, uint32_t style, const char* format,
                      ...) __attribute__((format(printf, 7, 8)));

  // ---- regions (owned by the page; null when the rectangle does not fit the page)
  VMPrintRegion* CreateRegionUnits(int top, int left, int bottom, int right, uint32_t fill);
  virtual VMPrintRegion* CreateRegion(double top, double left, double bottom, double right, uint32_t fill);
  VMPrintRegion* CreateSubRegion(VMPrintRegion* parent, double top, double left, double bottom, double right,
                                 uint32_t fill);
  VMPrintRegion* CreateSubRegionUnits(VMPrintRegion* parent, int top, int left, int bottom, int right, uint32_t fill);
  const std::vector<VMPrintRegion*>& GetRegions() const { return m_vRegions; }

  // ---- bitmaps; 1 when drawn, 0 when the file could not be loaded
  virtual int PrintBitmap(double top, double left, double bottom, double right, const char* fileName);
  int PrintBitmapUnits(int top, int left, int bottom, int right, const char* fileName);

  // ---- state and units
  // Saves the state; a save beyond the ten slots is refused (false), and the restore that
  // matches it then restores nothing.
  bool PushState();
  void PopState();
  int GetSaveIndex() const { return m_iSaveIndex; }
  int ToUnits(double x, Axis axis) const;
  double ToInches(int n, Axis axis) const;
  void PointToUnits(double& y, double& x) const;
  void RectToUnits(double& top, double& left, double& bottom, double& right) const;

  const PageDrawState& GetState() const { return m_oState; }
  PageDrawState& GetState() { return m_oState; }
  VMPrinter& GetPrinter() { return m_oPrinter; }
  const TEXTMETRIC& GetTextMetrics() const { return m_tm; }
  int GetMapMode() const { return m_iMapMode; }
  int GetHorzResolution() const { return m_iHorzResolution; }
  int GetVertResolution() const { return m_iVertResolution; }
  double GetScale() const { return m_dScale; }
  double GetWidthInInches() const { return m_dWidthInches; }
  double GetHeightInInches() const { return m_dHeightInches; }
  int GetPrinterOrientation() const { return m_iPrinterOrientation; }
  double GetLineSpacing() const { return m_dLineSpacing; }
  // A point size as it enters the drawing state: truncate(pt / scale).
  int ScalePointSize(int pt) const;
  // Whether a region belongs to this page (regions of a freed page belong to none).
  bool Owns(const VMPrintRegion* region) const;

 protected:
  // Freeing the page lets go of its regions: a value that still holds one sees a region
  // without a page, whose uses do nothing.
  void OnClose() override { ReleaseRegions(); }

 private:
  friend class VMPrintTable;
  friend class VMPrintRegion;

  void ReleaseRegions();

  int ExtraLeading() const;
  const char* FormatText(const char* format, va_list args);
  const char* ItemText(void* item) const;
  int LineCore(int y, int x, uint32_t style, int pt, const char* text);
  int RegionLineCore(VMPrintRegion* region, int y, int x, uint32_t style, int pt, const char* text);
  void ColumnCore(int top, int left, int bottom, int right, uint32_t style, int pt, const char* text,
                  bool recordNextColumn);
  void RegionColumnCore(VMPrintRegion* region, int top, int left, int bottom, int right, uint32_t style, int pt,
                        const char* text, bool recordNextColumn);
  bool ColumnFitsInches(double top, double left);
  int InchX(double x) const;  // an inch x in page units, keeping the continue value

  VMPrinter m_oPrinter;
  PageDrawState m_oState;
  PageDrawState m_aSaved[kSavedStates];
  int m_iSaveIndex = -1;
  int m_iRefusedSaves = 0;
  int m_iHorzResolution = 1;
  int m_iVertResolution = 1;
  int m_iNextColumn = 0;
  TEXTMETRIC m_tm{};
  int m_iPrinterOrientation = 0;
  double m_dScale = 1.0;
  PageTextProvider m_pTextProvider = nullptr;
  double m_dLineSpacing = 1.0;
  double m_dWidthInches = 0.0;
  double m_dHeightInches = 0.0;
  int m_iMapMode = 1;
  std::vector<VMPrintRegion*> m_vRegions;
  char m_achFormat[kFormatBufferSize];
};
