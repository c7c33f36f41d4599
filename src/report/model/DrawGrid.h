#pragma once
// The renderer's table: a rectangle cut into rows of a fixed height (lines per inch) and
// columns of given widths, filled with row texts from the generator's caller. A row text
// is a separator command or cells divided by "|". Each page shows the slice of rows that
// belongs to it, counted from the start page the generator sets.
//
// Degenerate grids draw nothing wrong: rows per page below 1 show no rows, lines per inch
// below 1 give rows of height 0, and of several zero-width columns the last takes the
// rest of the width and the others none, as the designer draws them. Cells are drawn in
// their column's colour. Column dividers at or past the right edge are not drawn.
#include <memory>
#include <string>
#include <vector>

#include "report/model/DrawObject.h"

class CColumn {
 public:
  virtual ~CColumn() = default;
  // A font of the column's fields at a device resolution (height from the size).
  LOGFONT CreateFont(int32_t pixelsPerInchY) const;

  double m_dWidth = 0;  // inches; 0: the rest of the grid's width
  std::string m_sFontName;
  int32_t m_iFontSize = 0;
  int32_t m_iItalic = 0;
  int32_t m_iUnderline = 0;
  int32_t m_iBold = 0;
  int32_t m_iStrikeOut = 0;
  COLORREF m_crText = 0;
  uint32_t m_uFormat = 0;
  std::string m_sTitle;
};

class CDrawGrid : public CDrawObject {
 public:
  CDrawGrid() : CDrawObject(kDrawGrid) {}

  void Draw(int32_t page, CDC* dc) override;
  void ResetData() override { m_vRows.clear(); }
  virtual int32_t TakeBoldCode(std::string& text);
  virtual int32_t TakeItalicCode(std::string& text);
  virtual int32_t TakeBoldSeparatorCode(std::string& text);
  virtual int32_t TakeSeparatorCode(std::string& text);
  virtual int32_t TakeDoubleSeparatorCode(std::string& text);

  void AddRow(const std::string& row) { m_vRows.push_back(row); }
  void AddRows(const std::vector<std::string>& rows) { m_vRows.insert(m_vRows.end(), rows.begin(), rows.end()); }
  const std::vector<std::string>& GetRows() const { return m_vRows; }
  int32_t GetRowCount() const { return static_cast<int32_t>(m_vRows.size()); }
  void AddColumn(std::unique_ptr<CColumn> column) { m_vColumns.push_back(std::move(column)); }
  int32_t GetColumnCount() const { return static_cast<int32_t>(m_vColumns.size()); }
  const CColumn* GetColumn(int32_t index) const { return m_vColumns[size_t(index)].get(); }
  void SetLinesPerInch(int32_t lines) { m_iLinesPerInch = lines; }
  int32_t GetLinesPerInch() const { return m_iLinesPerInch; }
  void SetStartPage(int32_t page) { m_iStartPage = page; }
  int32_t GetStartPage() const { return m_iStartPage; }
  // Lines per inch times the height in inches, truncated (saturating).
  int32_t GetRowsPerPage() const;
  // Each column's width in pixels at a horizontal resolution, for a grid this wide.
  std::vector<int32_t> ColumnWidths(int32_t gridWidth, int32_t pixelsPerInchX) const;

 private:
  void DrawCells(CDC& dc, std::string row, const CRect& cells, const std::vector<int32_t>& widths,
                 const std::vector<LOGFONT>& fonts);

  std::vector<std::string> m_vRows;
  int32_t m_iLinesPerInch = 0;
  int32_t m_iStartPage = 0;
  std::vector<std::unique_ptr<CColumn>> m_vColumns;
};

std::unique_ptr<CDrawObject> CreateDrawGridFromLine(const std::string& line);
