/*
 * Lays a table out in page units and draws it: Print settles the column widths, then draws the
 * header, border, lines and cell frames, and the PrintInto methods put text into single cells
 * afterwards. Positions come from RowHeight, HeaderBand and ColumnX, are written into the page's
 * one shared PageDrawState, and go to the page or its printer to be drawn. Print belongs before
 * the cell text, because it changes the widths that ColumnX reads and its filled frames would
 * cover text already there.
 */
#include "runtime/print/VMPrintTable.h"

#include <algorithm>

#include "gdi/DC.h"
#include "platform/Numbers.h"
#include "runtime/print/PageUnits.h"
#include "runtime/print/VMPage.h"

using hx::kPointInch;
using hx::Truncate;

VMPrintTable::VMPrintTable(VMTableDefinition* definition, VMPage* page, const VMTableLayout& layout)
    : m_poDefinition(definition), m_poPage(page), m_oLayout(layout) {}

PageDrawState& VMPrintTable::State() { return m_poPage->m_oState; }

// The clamp keeps loops and indexes inside aColumns whatever count the layout carries: 30 becomes
// 25 and -1 becomes 0.
int VMPrintTable::ColumnCount() const {
  return std::clamp(m_oLayout.iColumnCount, 0, VMTableLayout::kMaxColumns);
}

bool VMPrintTable::InTable(int row, int column) const {
  return row >= 0 && row < m_oLayout.iRowCount && column >= 0 && column < ColumnCount();
}

// Each width is truncated before it is added, so edges fall on whole units: a left of 10.6 and two
// widths of 20.7 put column 2 at 10 + 20 + 20 = 50. Passing the column count gives the right edge
// of the last column.
int VMPrintTable::ColumnX(int column) const {
  int x = Truncate(m_oLayout.dLeft);
  for (int i = 0; i < std::min(column, ColumnCount()); ++i) x += Truncate(m_oLayout.aColumns[i].dWidth);
  return x;
}

int VMPrintTable::RowHeight(int kind) const {
  const int pt = m_oLayout.iPointSize;
  const bool anisotropic = m_poPage->GetMapMode() == MM_ANISOTROPIC;
  const int vres = m_poPage->GetVertResolution();
  if (kind == 1) {
    // One line is truncated before it is multiplied: 11 points in MM_ANISOTROPIC give 16 a line,
    // so a two-line row is 32 high and not 33.
    int row = anisotropic ? Truncate(pt * 1.5) : Truncate(pt * kPointInch * vres * 1.5);
    return row * m_oLayout.iLinesPerRow;
  }
  // A single header line gets the 1.5 spacing of a data row, while several lines count the bare
  // point size each: at 10 points in MM_ANISOTROPIC one line makes a band of 15, three lines one
  // of 30.
  if (anisotropic) return m_oLayout.iHeaderLines == 1 ? Truncate(pt * 1.5) : pt;
  return m_oLayout.iHeaderLines == 1 ? Truncate(pt * kPointInch * vres * 1.5) : Truncate(pt * kPointInch * vres);
}

int VMPrintTable::HeaderBand() const { return RowHeight(0) * m_oLayout.iHeaderLines; }

void VMPrintTable::CellColours(uint32_t fill, bool apply, int& oldMode, uint32_t& oldColor) {
  CDC* dc = State().pDC;
  if (!dc) return;
  if (apply) {
    // The saved values double as markers: 0 and CLR_INVALID mean that nothing was changed, and the
    // restoring call then leaves that setting alone.
    oldMode = fill != 0 ? dc->SetBkMode(TRANSPARENT) : 0;
    oldColor = fill >= 3 ? dc->SetTextColor(RGB(255, 255, 255)) : CLR_INVALID;
  } else {
    if (oldMode) dc->SetBkMode(oldMode);
    if (oldColor != CLR_INVALID) dc->SetTextColor(oldColor);
  }
}

void VMPrintTable::DrawCellText(uint32_t fill) {
  PageDrawState& s = State();
  int oldMode = 0;
  uint32_t oldColor = CLR_INVALID;
  CellColours(fill, true, oldMode, oldColor);
  // An empty text returns from the printer before anything is measured, so iTextRight, and with it
  // the next column, stays what the state already held.
  m_poPage->m_oPrinter.DrawText(s, 2.0);
  CellColours(fill, false, oldMode, oldColor);
  m_poPage->m_iNextColumn = s.iTextRight;
}

void VMPrintTable::Print() {
  m_poPage->PushState();
  const int count = ColumnCount();
  if (m_oLayout.bAutoSize && count > 0) {
    // Equal whole widths can fall short of the right edge: 100 units over 3 columns give 33 each,
    // and PrintHeader adds the spare unit to the last one.
    int width = Truncate(m_oLayout.dRight - m_oLayout.dLeft) / count;
    for (int i = 0; i < count; ++i) m_oLayout.aColumns[i].dWidth = width;
  }
  // The header comes first because it corrects the last column's width, which FrameCell uses
  // below.
  PrintHeader();
  DrawBorder();
  DrawRowLines();
  DrawColumnLines();
  for (int column = 0; column < count; ++column)
    for (int row = 0; row < m_oLayout.iRowCount; ++row) FrameCell(row, column);
  m_poPage->PopState();
}

void VMPrintTable::PrintHeader() {
  if (m_oLayout.bNoHeader) return;
  m_poPage->SetFontSize(m_oLayout.iPointSize);
  const int top = Truncate(m_oLayout.dTop), left = Truncate(m_oLayout.dLeft), right = Truncate(m_oLayout.dRight);
  const int band = HeaderBand();
  m_poPage->DrawBoxUnits(top, left, top + band, right, m_oLayout.iLineSize, 0, 0);

  const int count = ColumnCount();
  if (count > 0) {
    // The last column takes up (or gives back) what the widths miss the right edge by.
    int sum = left;
    for (int i = 0; i < count; ++i) sum += Truncate(m_oLayout.aColumns[i].dWidth);
    double& last = m_oLayout.aColumns[count - 1].dWidth;
    if (sum < m_oLayout.dRight) last += m_oLayout.dRight - sum;
    else if (sum > m_oLayout.dRight) last -= sum - m_oLayout.dRight;
  }

  PageDrawState& s = State();
  int cellLeft = left;
  for (int i = 0; i < count; ++i) {
    const VMTableColumn& column = m_oLayout.aColumns[i];
    s.sText = column.sTitle.empty() ? hx::CFormat("Col %d", i + 1) : column.sTitle;
    s.iLeft = cellLeft;
    // The cell's right edge is carried over as the next cell's left, so neighbouring titles share
    // an edge without a gap.
    s.iRight = Truncate(cellLeft + column.dWidth);
    s.iTop = top;
    s.iBottom = top + band;
    s.uStyle = 0x890;
    s.uFill = m_oLayout.uHeaderFill;
    DrawCellText(m_oLayout.uHeaderFill);
    cellLeft = s.iRight;
  }
}

void VMPrintTable::DrawBorder() {
  if (!m_oLayout.bHasBorder || m_oLayout.bFreeForm) return;
  const int top = Truncate(m_oLayout.dTop);
  const int bottom = top + HeaderBand() + m_oLayout.iRowCount * RowHeight(1);
  // The bottom is recorded only when a border is drawn. Top 100, a band of 15 and 4 rows of 15
  // give 175.
  m_oLayout.dBottom = bottom;
  m_poPage->DrawBoxUnits(top, Truncate(m_oLayout.dLeft), bottom, Truncate(m_oLayout.dRight), m_oLayout.iLineSize, 0,
                         0);
}

void VMPrintTable::DrawRowLines() {
  if (!m_oLayout.bRowLines || m_oLayout.bFreeForm) return;
  const int row = RowHeight(1);
  // With a header, line i runs along the top of row i, starting under the band; without one it
  // runs along the bottom of row i.
  int y = Truncate(m_oLayout.dTop) + (m_oLayout.bNoHeader ? row : HeaderBand());
  const int left = Truncate(m_oLayout.dLeft), right = Truncate(m_oLayout.dRight);
  for (int i = 0; i < m_oLayout.iRowCount; ++i) {
    // Interval 0 means a line for each row and is tested first, since a remainder by zero is
    // undefined. Interval 3 over 7 rows draws at i = 0, 3 and 6.
    if (m_oLayout.iRowLineInterval == 0 || i % m_oLayout.iRowLineInterval == 0)
      m_poPage->DrawLineUnits(y, left, y, right, m_oLayout.iLineSize, 0);
    y += row;
  }
}

void VMPrintTable::DrawColumnLines() {
  if (!m_oLayout.bColumnLines || m_oLayout.bFreeForm) return;
  PageDrawState& s = State();
  const int y1 = Truncate(m_oLayout.dTop) + HeaderBand();
  const int y2 = y1 + m_oLayout.iRowCount * RowHeight(1);
  // Inner edges only: 3 columns get 2 lines, and the outer edges are left to the border.
  for (int i = 0; i + 1 < ColumnCount(); ++i) {
    const int x = ColumnX(i + 1);
    s.iLeft = s.iRight = x;
    s.iTop = y1;
    s.iBottom = y2;
    m_poPage->m_oPrinter.DrawLine(s, m_oLayout.iLineSize);
  }
}

void VMPrintTable::FrameCell(int row, int column) {
  if (m_oLayout.iRowLineInterval != 0 || !InTable(row, column)) return;
  m_poPage->PushState();
  PageDrawState& s = State();
  const int x = ColumnX(column);
  const int rowHeight = RowHeight(1);
  s.iLeft = x;
  s.iRight = Truncate(x + m_oLayout.aColumns[column].dWidth);
  s.iTop = Truncate(HeaderBand() + row * rowHeight + m_oLayout.dTop);
  s.iBottom = s.iTop + rowHeight;
  s.uFill = m_oLayout.aColumns[column].uFill;
  m_poPage->m_oPrinter.DrawBox(s, 1);
  m_poPage->PopState();
}

void VMPrintTable::PrintIntoCell(const char* text, int row, int column, int pt, uint32_t style) {
  if (!InTable(row, column)) return;
  const int tablePt = m_poPage->ScalePointSize(m_oLayout.iPointSize);
  int size = pt < 1 ? tablePt : m_poPage->ScalePointSize(pt);
  // Row height follows the table's point size, so between row lines a larger cell size is cut back
  // to it, or the text would not fit its row.
  if (m_oLayout.bRowLines && !m_oLayout.bFreeForm && size > tablePt) size = tablePt;
  const int rowHeight = RowHeight(1);
  double y = double(row) * rowHeight + (m_oLayout.bNoHeader ? 0 : HeaderBand());
  const int cellTop = Truncate(y + m_oLayout.dTop);
  const int x = ColumnX(column);
  const VMTableColumn& col = m_oLayout.aColumns[column];
  PageDrawState& s = State();
  s.iLeft = x + 2;
  s.iRight = Truncate(col.dWidth + x) - 2;
  s.iTop = cellTop + 2;
  s.iBottom = cellTop + rowHeight - 2;
  s.sText = text ? text : "";
  s.uFill = col.uFill;
  // One-line rows force a single, vertically centred line; taller rows keep the caller's style, so
  // their text can wrap.
  s.uStyle = m_oLayout.iLinesPerRow == 1 ? (style | kPageStyleSingleLine | kPageStyleVCentred) : style;
  s.iPointSize = size;
  DrawCellText(col.uFill);
}

// Unlike PrintIntoCell, this serves free-form tables only, insets the text by one unit instead of
// two and uses the style exactly as given.
void VMPrintTable::PrintIntoFreeCell(const char* text, int row, int column, int pt, uint32_t style) {
  if (!m_oLayout.bFreeForm || !InTable(row, column)) return;
  const int size = pt < 1 ? m_poPage->ScalePointSize(m_oLayout.iPointSize) : pt;
  const int rowHeight = RowHeight(1);
  const int cellTop = Truncate(HeaderBand() + double(row) * rowHeight + m_oLayout.dTop);
  const int x = ColumnX(column);
  const VMTableColumn& col = m_oLayout.aColumns[column];
  PageDrawState& s = State();
  s.iLeft = x + 1;
  s.iRight = Truncate(x + col.dWidth) - 1;
  s.iTop = cellTop + 1;
  s.iBottom = cellTop + rowHeight - 1;
  s.sText = text ? text : "";
  s.uStyle = style;
  s.iPointSize = size;
  s.uFill = col.uFill;
  DrawCellText(col.uFill);
}
