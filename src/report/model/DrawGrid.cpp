/*
 * Builds a table from a "report_grid" definition line and paints the slice of its rows that falls
 * on one page. The reader sets the three line styles, the lines per inch and the columns; rows
 * arrive separately through AddRow or AddRows. Draw works out one font and one pixel width per
 * column, in column order, and DrawCells relies on both lists matching m_vColumns index by index.
 * Each row then becomes either a ruled separator or a run of cells, decided by codes that the Take
 * methods strip from a copy of the text.
 */
#include "report/model/DrawGrid.h"

#include <algorithm>
#include <cmath>

#include "designer/model/DesignMath.h"
#include "report/model/ReportUnits.h"

// Draw calls this once per column and page; DrawCells then changes copies of the result, so the
// column's own style stays the base for every row.
LOGFONT CColumn::CreateFont(int32_t pixelsPerInchY) const {
  LOGFONT font{};
  CopyFaceName(font.lfFaceName, m_sFontName.c_str());
  font.lfHeight = hx::PointTenthsToPixels(m_iFontSize, pixelsPerInchY);
  font.lfItalic = m_iItalic ? 1 : 0;
  font.lfUnderline = m_iUnderline ? 1 : 0;
  font.lfStrikeOut = m_iStrikeOut ? 1 : 0;
  font.lfWeight = m_iBold ? FW_BOLD : FW_NORMAL;
  return font;
}

// The Take methods edit the text in place and return how many codes went, so a result above 0
// means the code was present. Pass a copy if the original is still needed.
int32_t CDrawGrid::TakeBoldCode(std::string& text) { return hx::RemoveAllText(text, "[%bold%]"); }
int32_t CDrawGrid::TakeItalicCode(std::string& text) { return hx::RemoveAllText(text, "[%italic%]"); }
int32_t CDrawGrid::TakeBoldSeparatorCode(std::string& text) { return hx::RemoveAllText(text, "[%bold-separator%]"); }
int32_t CDrawGrid::TakeSeparatorCode(std::string& text) { return hx::RemoveAllText(text, "[%separator%]"); }
int32_t CDrawGrid::TakeDoubleSeparatorCode(std::string& text) {
  return hx::RemoveAllText(text, "[%double-separator%]");
}

// With 6 lines per inch and a grid from 1.0 to 3.5 inches this is 6 * 2.5 = 15 rows. A bottom
// above the top gives a negative count, which Draw treats as no rows.
int32_t CDrawGrid::GetRowsPerPage() const {
  return hx::TruncateToInt(double(m_iLinesPerInch) * (GetBottom() - GetTop()));
}

std::vector<int32_t> CDrawGrid::ColumnWidths(int32_t gridWidth, int32_t pixelsPerInchX) const {
  std::vector<int32_t> widths;
  int64_t used = 0;
  int lastRest = -1;
  for (size_t i = 0; i < m_vColumns.size(); ++i) {
    int32_t w = hx::ClampDeviceCoordinate(hx::InchesToPixels(m_vColumns[i]->m_dWidth, pixelsPerInchX));
    widths.push_back(w);
    used += w;
    // The test is on pixels, not inches, so a width that converts to 0 pixels also counts as a
    // rest column.
    if (w == 0) lastRest = int(i);
  }
  if (lastRest >= 0) {
    // In a grid 600 pixels wide with columns of 100, 0 and 200, the middle one gets 300. The sum
    // is kept in 64 bits so that large widths cannot overflow it.
    int64_t rest = int64_t(gridWidth) - used;
    widths[size_t(lastRest)] = hx::ClampDeviceCoordinate(rest);
  }
  return widths;
}

void CDrawGrid::DrawCells(CDC& dc, std::string row, const CRect& cells, const std::vector<int32_t>& widths,
                          const std::vector<LOGFONT>& fonts) {
  const int32_t ppiY = dc.GetDeviceCaps(LOGPIXELSY);
  CDesignLineTokenizer parts(row, '|');
  int64_t x = cells.left;
  for (size_t i = 0; i < m_vColumns.size(); ++i) {
    const CColumn& column = *m_vColumns[i];
    std::string text = parts.String(int(i));
    int32_t w = widths[i];
    // A copy per cell, so a bold or italic code affects only the cell that holds it. The codes can
    // switch a style on but not off.
    LOGFONT font = fonts[i];
    bool bold = TakeBoldCode(text) > 0;
    bool italic = TakeItalicCode(text) > 0;
    if (bold) font.lfWeight = FW_BOLD;
    if (italic) font.lfItalic = 1;
    dc.SelectObject(CFont(font));
    auto clamp = [](int64_t v) { return hx::ClampDeviceCoordinate(v); };
    CRect cell(clamp(x), cells.top, clamp(x + w), cells.bottom);
    // The running position stays unclamped in 64 bits; only the cell's edges are clamped, so one
    // huge width does not distort the sum.
    x += w;
    // Padding is a fortieth of the font size. The line at the cell's left edge, the border for the
    // first column or a divider for later ones, adds its width, at least 1 pixel, and the total is
    // taken off both sides.
    int64_t inset = hx::PointTenthsToPixels(column.m_iFontSize * 0.025, ppiY);
    if (i == 0 && GetBorder()->m_iVisible)
      inset += std::max(1, hx::InchesToPixels(GetBorder()->m_dWidth, ppiY));
    if (i > 0 && GetColumnLine()->m_iVisible)
      inset += std::max(1, hx::InchesToPixels(GetColumnLine()->m_dWidth, ppiY));
    cell.left = clamp(cell.left + inset);
    cell.right = clamp(cell.right - inset);
    dc.SetTextColor(column.m_crText);
    dc.DrawText(text, &cell, column.m_uFormat | DT_WORDBREAK | DT_NOPREFIX | DT_VCENTER);
  }
}

void CDrawGrid::Draw(int32_t page, CDC* dcp) {
  if (dcp == nullptr) return;
  CDC& dc = *dcp;
  const int32_t ppiX = dc.GetDeviceCaps(LOGPIXELSX);
  const int32_t ppiY = dc.GetDeviceCaps(LOGPIXELSY);
  CRect rect = DeviceRect(dc);

  std::vector<LOGFONT> fonts;
  for (const auto& column : m_vColumns) fonts.push_back(column->CreateFont(ppiY));
  std::vector<int32_t> widths = ColumnWidths(rect.Width(), ppiX);

  // Rounded to the nearest pixel: 300 pixels per inch at 8 lines is 37.5, so 38. The quarter q
  // places the separator rules.
  int32_t rowHeight = m_iLinesPerInch >= 1 ? hx::TruncateToInt(double(ppiY) / m_iLinesPerInch + 0.5) : 0;
  int32_t q = rowHeight / 4;
  int64_t rowsPerPage = GetRowsPerPage();
  int64_t first = 0;
  int64_t end = 0;
  if (rowsPerPage >= 1) {
    first = (int64_t(page) - m_iStartPage) * rowsPerPage;
    // The end is taken before first is raised to 0. With 15 rows per page and start page 2, page 3
    // shows rows 15 to 29, while page 1 gives first -15 and end 0, hence nothing. Raising first
    // earlier would show the opening rows on pages before the start.
    end = std::min<int64_t>(GetRowCount(), first + rowsPerPage);
    first = std::max<int64_t>(first, 0);
  }

  int32_t oldMode = dc.SetBkMode(TRANSPARENT);
  COLORREF oldColor = dc.GetTextColor();

  if (GetBorder()->m_iVisible) {
    dc.SelectObject(MakePen(*GetBorder(), dc));
    // The empty brush keeps the border rectangle from painting over what lies behind the grid.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(rect);
  }
  dc.SelectStockObject(NULL_PEN);

  if (GetColumnLine()->m_iVisible) {
    dc.SelectObject(MakePen(*GetColumnLine(), dc));
    int64_t x = rect.left;
    // The last column gets no divider, as its right side belongs to the border. Writing i + 1 also
    // keeps the unsigned comparison right when there are no columns.
    for (size_t i = 0; i + 1 < m_vColumns.size(); ++i) {
      x += widths[i];
      if (x >= rect.right) break;  // a divider on or past the edge would draw outside the grid
      dc.MoveTo(hx::ClampDeviceCoordinate(x), rect.top);
      dc.LineTo(hx::ClampDeviceCoordinate(x), rect.bottom);
    }
    dc.SelectStockObject(NULL_PEN);
  }

  int64_t y = rect.top;
  for (int64_t r = first; r < end; ++r, y += rowHeight) {
    // The codes are removed from a copy, so the stored row still has them when the page is drawn
    // again.
    std::string row = m_vRows[size_t(r)];
    int32_t yi = hx::ClampDeviceCoordinate(y);
    // The first code found decides the whole row, and other text in a separator row is not drawn.
    // In a 16-pixel row q is 4: a single rule lies 4 pixels down, a double one at 4 and 8, and a
    // bold one is 2 pixels thick.
    if (TakeSeparatorCode(row) > 0) {
      dc.SelectStockObject(BLACK_PEN);
      dc.MoveTo(rect.left, yi + q);
      dc.LineTo(rect.right, yi + q);
    } else if (TakeDoubleSeparatorCode(row) > 0) {
      dc.SelectStockObject(BLACK_PEN);
      dc.MoveTo(rect.left, yi + q);
      dc.LineTo(rect.right, yi + q);
      dc.MoveTo(rect.left, yi + 2 * q);
      dc.LineTo(rect.right, yi + 2 * q);
    } else if (TakeBoldSeparatorCode(row) > 0) {
      dc.SelectObject(CPen(PS_SOLID, q / 2, RGB(0, 0, 0)));
      dc.MoveTo(rect.left, yi + q);
      dc.LineTo(rect.right, yi + q);
      dc.SelectStockObject(BLACK_PEN);
    } else {
      DrawCells(dc, row, CRect(rect.left, yi, rect.right, yi + rowHeight), widths, fonts);
      if (GetRowLine()->m_iVisible) {
        dc.SelectObject(MakePen(*GetRowLine(), dc));
        dc.MoveTo(rect.left, yi + rowHeight);
        dc.LineTo(rect.right, yi + rowHeight);
      }
    }
  }

  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColor);
  dc.SelectStockObject(ANSI_VAR_FONT);
  dc.SelectStockObject(NULL_PEN);
}

std::unique_ptr<CDrawObject> CreateDrawGridFromLine(const std::string& line) {
  CDesignLineTokenizer body;
  auto grid = ReadHeadedObject<CDrawGrid>(line, "report_grid", body);
  if (!grid) return nullptr;
  const int32_t at = 7;
  grid->SetBorder(ReadBorderLine(body, at));
  grid->SetColumnLine(ReadBorderLine(body, at + 4));
  grid->SetRowLine(ReadBorderLine(body, at + 8));
  grid->SetLinesPerInch(body.Int(at + 12));
  // The closing ";" stays on the last column's title, which is never drawn; an empty list
  // is therefore one column of zeros.
  CDesignLineTokenizer columns(body.String(at + 13), '|');
  for (const std::string& text : columns.GetFields()) {
    CDesignLineTokenizer f(text, '#');
    auto column = std::make_unique<CColumn>();
    column->m_dWidth = f.Double(0);
    column->m_sFontName = f.String(1);
    // Unescaping comes after both splits, so a separator restored in a name cannot cut the list
    // again.
    hx::UnescapeReportText(column->m_sFontName);
    column->m_iFontSize = f.Int(2);
    // The style flags come as italic, underline, bold, strikeout here, unlike the bold-first order
    // of field and label lines.
    column->m_iItalic = f.Int(3);
    column->m_iUnderline = f.Int(4);
    column->m_iBold = f.Int(5);
    column->m_iStrikeOut = f.Int(6);
    column->m_crText = f.DWord(7);
    column->m_uFormat = f.DWord(8);
    column->m_sTitle = f.String(9);
    hx::UnescapeReportText(column->m_sTitle);
    grid->AddColumn(std::move(column));
  }
  return grid;
}
