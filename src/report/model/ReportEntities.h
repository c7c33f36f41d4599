#pragma once
// The report designer's items: box, ellipse, line, label, field, picture and grid, the
// grid's columns, the process-wide defaults new items take, and the factory that turns a
// report definition line back into an item. Items keep rectangles and widths in designer
// pixels; their lines hold inches (see ReportUnits.h for the conversion). No Qt here.
//
// Writing a line never changes the item: the head is written from whole pixels converted
// to inches and the four doubles are put back afterwards, bypassing SetRect's limits.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/model/DiagramEntity.h"
#include "designer/model/DiagramLine.h"
#include "runtime/print/VMBitmapFile.h"

class CReportEditorColumn;

// Defaults of new items; property dialogs update them from the user's last OK.
class CReportEntitySettings {
 public:
  virtual ~CReportEntitySettings() = default;
  static CReportEntitySettings& Instance();
  // Tests share one process: back to the initial values.
  void ResetForTests() { *this = CReportEntitySettings(); }

  void SetFont(const LOGFONT& font) { m_font = font; }
  const LOGFONT& GetFont() const { return m_font; }
  void SetTextColor(COLORREF c) { m_crText = c; }
  void SetJustification(int32_t j) { m_iJustification = j; }
  void SetLineColor(COLORREF c) { m_crLine = c; }
  void SetLineStyle(int32_t s) { m_iLineStyle = s; }
  void SetLineWidth(int32_t w) { m_iLineWidth = w; }
  void SetFill(int32_t f) { m_iFill = f; }
  void SetFillColor(COLORREF c) { m_crFill = c; }
  void SetBorder(int32_t b) { m_iBorder = b; }
  void SetBorderColor(COLORREF c) { m_crBorder = c; }
  void SetBorderStyle(int32_t s) { m_iBorderStyle = s; }
  void SetBorderWidth(int32_t w) { m_iBorderWidth = w; }
  void SetColumnLine(int32_t v) { m_iColumnLine = v; }
  void SetColumnLineColor(COLORREF c) { m_crColumnLine = c; }
  void SetColumnLineStyle(int32_t s) { m_iColumnLineStyle = s; }
  void SetColumnLineWidth(int32_t w) { m_iColumnLineWidth = w; }
  void SetRowLine(int32_t v) { m_iRowLine = v; }
  void SetRowLineColor(COLORREF c) { m_crRowLine = c; }
  void SetRowLineStyle(int32_t s) { m_iRowLineStyle = s; }
  void SetRowLineWidth(int32_t w) { m_iRowLineWidth = w; }
  void SetMeasurementUnits(int32_t u) { m_iUnits = u; }
  int32_t GetMeasurementUnits() const { return m_iUnits; }

  void ApplyLabelDefaults(class CReportEntityLabel& item) const;
  void ApplyFieldDefaults(class CReportEntityField& item) const;
  void ApplyColumnDefaults(CReportEditorColumn& column) const;
  void ApplyBoxBorderDefaults(class CReportEntityBox& item) const;
  void ApplyEllipseBorderDefaults(class CReportEntityEllipse& item) const;
  void ApplyPictureBorderDefaults(class CReportEntityPicture& item) const;
  void ApplyGridBorderDefaults(class CReportEntityGrid& item) const;
  void ApplyBoxFillDefaults(CReportEntityBox& item) const;
  void ApplyEllipseFillDefaults(CReportEntityEllipse& item) const;
  void ApplyLineDefaults(class CReportEntityLine& item) const;
  void ApplyGridColumnLineDefaults(CReportEntityGrid& item) const;
  void ApplyGridRowLineDefaults(CReportEntityGrid& item) const;

 private:
  CReportEntitySettings();
  template <typename T>
  void ApplyText(T& target) const;
  template <typename T>
  void ApplyBorder(T& target) const;

  LOGFONT m_font{};
  COLORREF m_crText = 0;
  int32_t m_iJustification = 0;
  COLORREF m_crLine = 0;
  int32_t m_iLineStyle = 0, m_iLineWidth = 0;
  int32_t m_iFill = 0;
  COLORREF m_crFill = 16777215;
  int32_t m_iBorder = 1;
  COLORREF m_crBorder = 0;
  int32_t m_iBorderStyle = 0, m_iBorderWidth = 0;
  int32_t m_iColumnLine = 0;
  COLORREF m_crColumnLine = 0;
  int32_t m_iColumnLineStyle = 0, m_iColumnLineWidth = 0;
  int32_t m_iRowLine = 0;
  COLORREF m_crRowLine = 0;
  int32_t m_iRowLineStyle = 0, m_iRowLineWidth = 0;
  int32_t m_iUnits = 0;
};

namespace hx {
// Makes the property dialog of a report item kind; "Report item property dialogs" fills
// the table. With no maker registered an item has no dialog.
using ReportDialogMaker = std::function<std::unique_ptr<IDiagramPropertyDialog>()>;
void RegisterReportDialog(const std::string& typeWord, ReportDialogMaker maker);
void ClearReportDialogs();

// The application's default printer, for sizing pictures and for the report view.
struct ReportPrinterMetrics {
  int32_t iPixelsPerInchX = 0, iPixelsPerInchY = 0;
  int32_t iPaperWidth = 0, iPaperHeight = 0;        // device pixels
  int32_t iPrintableWidth = 0, iPrintableHeight = 0;
  int32_t iOffsetX = 0, iOffsetY = 0;
};
class IReportPrinterMetrics {
 public:
  virtual ~IReportPrinterMetrics() = default;
  // False when there is no default printer.
  virtual bool GetDefaultPrinter(ReportPrinterMetrics& metrics) const = 0;
};
// Not owned; null: no printer.
void SetReportPrinterMetrics(const IReportPrinterMetrics* provider);
const IReportPrinterMetrics* GetReportPrinterMetrics();
}  // namespace hx

// The text look of labels, fields and grid columns.
struct CReportTextFormat {
  const std::string& GetFontName() const { return m_sFontName; }
  void SetFontName(const std::string& v) { m_sFontName = v; }
  int32_t GetFontSize() const { return m_iFontSize; }
  void SetFontSize(int32_t v) { m_iFontSize = v; }
  int32_t GetBold() const { return m_iBold; }
  void SetBold(int32_t v) { m_iBold = v; }
  int32_t GetItalic() const { return m_iItalic; }
  void SetItalic(int32_t v) { m_iItalic = v; }
  int32_t GetUnderline() const { return m_iUnderline; }
  void SetUnderline(int32_t v) { m_iUnderline = v; }
  int32_t GetStrikeOut() const { return m_iStrikeOut; }
  void SetStrikeOut(int32_t v) { m_iStrikeOut = v; }
  COLORREF GetColor() const { return m_crColor; }
  void SetColor(COLORREF v) { m_crColor = v; }
  int32_t GetJustification() const { return m_iJustification; }
  void SetJustification(int32_t v) { m_iJustification = v; }

  std::string m_sFontName;
  int32_t m_iFontSize = 0, m_iBold = 0, m_iItalic = 0, m_iUnderline = 0, m_iStrikeOut = 0;
  COLORREF m_crColor = 0;
  int32_t m_iJustification = 0;
};

// Shared by the seven kinds: report mode, the kind's dialog from the table.
class CReportEntityCommon {
 protected:
  void BindDialog(CDiagramEntity& self, const char* typeWord, uint32_t templateId);
  std::unique_ptr<IDiagramPropertyDialog> m_pDialog;
};

// The border group of box, ellipse, picture and grid.
struct CReportBorder {
  int32_t m_iBorder = 0, m_iBorderThickness = 0, m_iBorderStyle = 0;
  COLORREF m_crBorder = 0;
};

// What every kind overrides of the item base, and its reader from a line (null when the
// line is not of the kind).
#define HX_REPORT_ITEM_OVERRIDES                                   \
  CDiagramEntity* Clone() const override;                          \
  void Copy(const CDiagramEntity* from) override;                  \
  bool ParseLine(const std::string& line) override;                \
  std::string GetLine() const override;                            \
  void Draw(CDC& dc, const CRect& rect) override;                  \
  static CDiagramEntity* CreateFromString(const std::string& line);

#define HX_REPORT_BORDER_ACCESSORS                                            \
  int32_t GetBorder() const { return m_border.m_iBorder; }                    \
  void SetBorder(int32_t v) { m_border.m_iBorder = v; }                       \
  int32_t GetBorderThickness() const { return m_border.m_iBorderThickness; }  \
  void SetBorderThickness(int32_t v) { m_border.m_iBorderThickness = v; }     \
  int32_t GetBorderStyle() const { return m_border.m_iBorderStyle; }          \
  void SetBorderStyle(int32_t v) { m_border.m_iBorderStyle = v; }             \
  COLORREF GetBorderColor() const { return m_border.m_crBorder; }             \
  void SetBorderColor(COLORREF v) { m_border.m_crBorder = v; }

class CReportEntityBox : public CDiagramEntity, protected CReportEntityCommon {
 public:
  CReportEntityBox();
  ~CReportEntityBox() override;
  HX_REPORT_ITEM_OVERRIDES

  HX_REPORT_BORDER_ACCESSORS
  int32_t GetFill() const { return m_iFill; }
  void SetFill(int32_t v) { m_iFill = v; }
  COLORREF GetFillColor() const { return m_crFill; }
  void SetFillColor(COLORREF v) { m_crFill = v; }

 protected:
  CReportEntityBox(const char* typeWord, uint32_t templateId);
  CReportBorder m_border;
  int32_t m_iFill = 0;
  COLORREF m_crFill = 0;
};

class CReportEntityEllipse : public CReportEntityBox {
 public:
  CReportEntityEllipse();
  CDiagramEntity* Clone() const override;
  void Draw(CDC& dc, const CRect& rect) override;
  static CDiagramEntity* CreateFromString(const std::string& line);
};

class CReportEntityLine : public CDiagramLine, protected CReportEntityCommon {
 public:
  CReportEntityLine();
  ~CReportEntityLine() override;
  HX_REPORT_ITEM_OVERRIDES

  int32_t GetThickness() const { return m_iThickness; }
  void SetThickness(int32_t v) { m_iThickness = v; }
  int32_t GetStyle() const { return m_iStyle; }
  void SetStyle(int32_t v) { m_iStyle = v; }
  COLORREF GetColor() const { return m_crColor; }
  void SetColor(COLORREF v) { m_crColor = v; }

 private:
  int32_t m_iThickness = 0, m_iStyle = 0;
  COLORREF m_crColor = 0;
};

// Label and field: one text in one font; a label shows its title, a field its name.
class CReportEntityText : public CDiagramEntity, public CReportTextFormat, protected CReportEntityCommon {
 public:
  ~CReportEntityText() override;
  void Copy(const CDiagramEntity* from) override;
  bool ParseLine(const std::string& line) override;
  std::string GetLine() const override;
  void Draw(CDC& dc, const CRect& rect) override;


 protected:
  CReportEntityText(const char* typeWord, uint32_t templateId);
  virtual std::string ShownText() const = 0;
};

class CReportEntityLabel : public CReportEntityText {
 public:
  CReportEntityLabel();
  CDiagramEntity* Clone() const override;
  static CDiagramEntity* CreateFromString(const std::string& line);

 protected:
  std::string ShownText() const override { return GetTitle(); }
};

class CReportEntityField : public CReportEntityText {
 public:
  CReportEntityField();
  CDiagramEntity* Clone() const override;
  static CDiagramEntity* CreateFromString(const std::string& line);

 protected:
  std::string ShownText() const override { return GetName(); }
};

class CReportEntityPicture : public CDiagramEntity, protected CReportEntityCommon {
 public:
  CReportEntityPicture();
  ~CReportEntityPicture() override;
  HX_REPORT_ITEM_OVERRIDES

  HX_REPORT_BORDER_ACCESSORS
  const std::string& GetPicturePath() const { return m_sPath; }
  // Stores the path, loads the bitmap (none when it cannot be read) and sets the title to
  // the file name: the part after the last "/" or "\".
  void SetPicturePath(const std::string& path);
  bool HasBitmap() const { return m_bitmap.bLoaded; }
  const LoadedBitmap& GetBitmap() const { return m_bitmap; }
  // With a bitmap: one bitmap pixel per printer dot (the bitmap's own size without a printer).
  void SizeToPicture();

 private:
  CReportBorder m_border;
  std::string m_sPath;
  LoadedBitmap m_bitmap;
};

class CReportEditorColumn : public CReportTextFormat {
 public:
  CReportEditorColumn();
  virtual ~CReportEditorColumn() = default;
  CReportEditorColumn* Clone() const { return new CReportEditorColumn(*this); }
  // The ten "#"-separated fields; face and title escaped (see the .cpp).
  std::string ToString() const;
  void FromString(const std::string& text);

  const std::string& GetTitle() const { return m_sTitle; }
  void SetTitle(const std::string& v) { m_sTitle = v; }
  int32_t GetWidth() const { return m_iWidth; }
  void SetWidth(int32_t v) { m_iWidth = v; }

 private:
  std::string m_sTitle;
  int32_t m_iWidth = 0;
};

// The grid's owned columns.
class CColumnContainer {
 public:
  CColumnContainer() = default;
  CColumnContainer(const CColumnContainer&) = delete;
  CColumnContainer& operator=(const CColumnContainer&) = delete;

  int32_t GetSize() const { return static_cast<int32_t>(m_vColumns.size()); }
  CReportEditorColumn* GetAt(int32_t index) const;
  void Add(CReportEditorColumn* column);  // takes ownership
  void RemoveAt(int32_t index);
  void RemoveAll() { m_vColumns.clear(); }
  // Copies of the other container's columns replace these.
  void Copy(const CColumnContainer& other);
  // Column texts joined by "|"; empty without columns.
  std::string ToString() const;
  // Replaces the columns by one per "|"-separated piece; empty text: none.
  void FromString(const std::string& text);

 private:
  std::vector<std::unique_ptr<CReportEditorColumn>> m_vColumns;
};

class CReportEntityGrid : public CDiagramEntity, protected CReportEntityCommon {
 public:
  CReportEntityGrid();
  ~CReportEntityGrid() override;
  HX_REPORT_ITEM_OVERRIDES

  HX_REPORT_BORDER_ACCESSORS
  int32_t GetColumnLine() const { return m_iColumnLine; }
  void SetColumnLine(int32_t v) { m_iColumnLine = v; }
  int32_t GetColumnLineThickness() const { return m_iColumnLineThickness; }
  void SetColumnLineThickness(int32_t v) { m_iColumnLineThickness = v; }
  int32_t GetColumnLineStyle() const { return m_iColumnLineStyle; }
  void SetColumnLineStyle(int32_t v) { m_iColumnLineStyle = v; }
  COLORREF GetColumnLineColor() const { return m_crColumnLine; }
  void SetColumnLineColor(COLORREF v) { m_crColumnLine = v; }
  int32_t GetRowLine() const { return m_iRowLine; }
  void SetRowLine(int32_t v) { m_iRowLine = v; }
  int32_t GetRowLineThickness() const { return m_iRowLineThickness; }
  void SetRowLineThickness(int32_t v) { m_iRowLineThickness = v; }
  int32_t GetRowLineStyle() const { return m_iRowLineStyle; }
  void SetRowLineStyle(int32_t v) { m_iRowLineStyle = v; }
  COLORREF GetRowLineColor() const { return m_crRowLine; }
  void SetRowLineColor(COLORREF v) { m_crRowLine = v; }
  int32_t GetLinesPerInch() const { return m_iLinesPerInch; }
  void SetLinesPerInch(int32_t v) { m_iLinesPerInch = v; }
  CColumnContainer& GetColumns() { return m_columns; }
  const CColumnContainer& GetColumns() const { return m_columns; }
  // The column's font at the last drawing zoom.
  CFont CreateColumnFont(const CReportEditorColumn& column) const;

 private:
  CReportBorder m_border;
  int32_t m_iColumnLine = 0, m_iColumnLineThickness = 0, m_iColumnLineStyle = 0;
  COLORREF m_crColumnLine = 0;
  int32_t m_iRowLine = 0, m_iRowLineThickness = 0, m_iRowLineStyle = 0;
  COLORREF m_crRowLine = 0;
  int32_t m_iLinesPerInch = 6;
  CColumnContainer m_columns;
};

// Offers the line to box, ellipse, line, label, field, picture and grid in turn; the
// caller owns the result, null when no kind takes the line.
CDiagramEntity* CreateReportEntityFromString(const std::string& line);
