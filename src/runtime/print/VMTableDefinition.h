#pragma once
// A grid table as a script describes it: origin, right edge, up to 25 columns with widths,
// titles and fills, row and column counts, point size, line size and border. Printing it
// on a page (VMPage::PrintTable) lays it out in a VMPrintTable, which then takes the text
// of its cells. The definition itself is never rewritten by printing (apart from the
// bottom it records), so a table printed twice comes out the same both times.
#include <cstdint>
#include <string>

#include "engine/VMNativeObject.h"

class VMPrintTable;

struct VMTableColumn {
  double dWidth = 0.0;
  std::string sTitle;
  uint32_t uFill = 0;
};

// The fields of a table; the print table keeps its own copy in page units.
struct VMTableLayout {
  static constexpr int kMaxColumns = 25;

  int iRowLineInterval = 0;
  int bUsesInches = 0;
  int bAutoSize = 1;
  uint32_t uHeaderFill = 0;
  int iPointSize = 10;
  int iLineSize = 1;
  int iColumnCount = 2;
  int iRowCount = 2;
  int bHasBorder = 1;
  int bColumnLines = 1;
  int bRowLines = 1;
  int bFreeForm = 0;
  int bNoHeader = 0;
  int iHeaderLines = 1;
  int iLinesPerRow = 1;
  double dTop = 0.0;
  double dLeft = 0.0;
  double dRight = 0.0;
  double dBottom = 0.0;
  VMTableColumn aColumns[kMaxColumns];
};

class VMTableDefinition : public VMNativeObject {
 public:
  static constexpr int32_t kTypeCode = 32;
  static constexpr int kMaxColumns = VMTableLayout::kMaxColumns;

  VMTableDefinition();
  ~VMTableDefinition() override;

  // What the Table constructor sets after construction: auto size off, border on, header
  // fill 0, inches, line size 1, 10 points.
  void ApplyScriptDefaults();

  void SetUsesInches(bool on) { m_oLayout.bUsesInches = on ? 1 : 0; }
  void SetAutoSize(bool on) { m_oLayout.bAutoSize = on ? 1 : 0; }
  void SetFillFlag(uint32_t fill) { m_oLayout.uHeaderFill = fill; }
  void SetPointSize(int pt) { m_oLayout.iPointSize = pt; }
  void SetLineSize(int size) { m_oLayout.iLineSize = size; }
  void SetRowCount(int rows) { m_oLayout.iRowCount = rows; }
  void SetHasBorder(bool on) { m_oLayout.bHasBorder = on ? 1 : 0; }
  // x is the left edge, y the top.
  void SetOrigin(double x, double y) {
    m_oLayout.dLeft = x;
    m_oLayout.dTop = y;
  }
  void SetRightMargin(double right) { m_oLayout.dRight = right; }
  // 0 to 25 columns; any other count is refused (false) and the count stays.
  bool SetColumnCount(int count);
  // Column 0 to 24; any other index is refused (false).
  bool AddColumn(int index, double width, const char* title, uint32_t fill);
  // The bottom the last print recorded (inches for a table in inches), 0.0 before.
  double GetBottom() const { return m_oLayout.dBottom; }
  void SetBottom(double bottom) { m_oLayout.dBottom = bottom; }

  const VMTableLayout& GetLayout() const { return m_oLayout; }
  VMTableLayout& GetLayout() { return m_oLayout; }
  VMPrintTable* GetPrintTable() const { return m_poPrintTable; }
  // Takes ownership; the print table held before is deleted.
  void SetPrintTable(VMPrintTable* table);

 protected:
  // Freeing the definition lets go of its laid-out table and its columns.
  void OnClose() override;

 private:
  VMTableLayout m_oLayout;
  VMPrintTable* m_poPrintTable = nullptr;
};
