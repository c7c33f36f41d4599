#pragma once
// A table laid out on a page: the header band with the column titles, the outer border,
// row and column lines and a frame for every cell, then the text of cells. It works on
// its own copy of the definition's fields in page units.
#include <cstdint>

#include "runtime/print/VMTableDefinition.h"

class VMPage;
struct PageDrawState;

class VMPrintTable {
 public:
  // layout: the definition's fields, converted to page units.
  VMPrintTable(VMTableDefinition* definition, VMPage* page, const VMTableLayout& layout);

  void Print();
  // Text into a cell (rows and columns outside the table print nothing).
  void PrintIntoCell(const char* text, int row, int column, int pt, uint32_t style);
  void PrintIntoFreeCell(const char* text, int row, int column, int pt, uint32_t style);
  void PrintHeader();
  void DrawBorder();
  void DrawRowLines();
  void DrawColumnLines();
  // kind 1: a data row; any other: a header line.
  int RowHeight(int kind) const;
  void FrameCell(int row, int column);

  VMPage* GetPage() const { return m_poPage; }
  VMTableDefinition* GetDefinition() const { return m_poDefinition; }
  const VMTableLayout& GetLayout() const { return m_oLayout; }
  // The left edge of a column, page units.
  int ColumnX(int column) const;
  // The height of the header band (0 without a header).
  int HeaderBand() const;

 private:
  PageDrawState& State();
  int ColumnCount() const;
  bool InTable(int row, int column) const;
  void CellColours(uint32_t fill, bool apply, int& oldMode, uint32_t& oldColor);
  // Draws the state's text in the colours of a cell fill; the text's right edge becomes the
  // page's next column.
  void DrawCellText(uint32_t fill);

  VMTableDefinition* m_poDefinition;
  VMPage* m_poPage;
  VMTableLayout m_oLayout;
};
