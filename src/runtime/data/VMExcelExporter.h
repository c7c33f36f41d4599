#pragma once
// The Excel exporter behind the script's ExcelExporter object: a grid of number and text
// cells with simple styles, written as a one-sheet BIFF2 worksheet (BOF, NUMBER records,
// LABEL records, EOF; every value little-endian).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"

class VMExcelFileWriter;

// The position and style of one cell.
class VMExcelValueAttributes {
 public:
  // Border bits of SetBorderFlags (attribute byte 2).
  static constexpr uint8_t kBorderLeft = 8, kBorderRight = 16, kBorderTop = 32, kBorderBottom = 64;

  void SetRow(int32_t row) { m_iRow = row; }
  int32_t GetRow() const { return m_iRow; }
  void SetColumn(int32_t column) { m_iColumn = column; }
  int32_t GetColumn() const { return m_iColumn; }

  void SetHidden(bool hidden) { SetBit(m_byAttr0, 0x80, hidden); }
  bool IsHidden() const { return (m_byAttr0 & 0x80) != 0; }
  void SetLocked(bool locked) { SetBit(m_byAttr0, 0x40, locked); }
  bool IsLocked() const { return (m_byAttr0 & 0x40) != 0; }
  void SetFormatIndex(int32_t index) { m_byAttr1 = static_cast<uint8_t>((m_byAttr1 & 0xC0) | (index & 0x3F)); }
  int32_t GetFormatIndex() const { return m_byAttr1 & 0x3F; }
  void SetFontIndex(int32_t index) { m_byAttr1 = static_cast<uint8_t>((m_byAttr1 & 0x3F) | ((index & 0x03) << 6)); }
  int32_t GetFontIndex() const { return m_byAttr1 >> 6; }
  void SetAlignment(int32_t alignment) { m_byAttr2 = static_cast<uint8_t>((m_byAttr2 & ~0x07) | (alignment & 0x07)); }
  int32_t GetAlignment() const { return m_byAttr2 & 0x07; }
  void SetBorderFlags(int32_t flags) { m_byAttr2 = static_cast<uint8_t>((m_byAttr2 & ~0x78) | (flags & 0x78)); }
  int32_t GetBorderFlags() const { return m_byAttr2 & 0x78; }
  void SetShaded(bool shaded) { SetBit(m_byAttr2, 0x80, shaded); }
  bool IsShaded() const { return (m_byAttr2 & 0x80) != 0; }

  void Clear() { m_iRow = m_iColumn = 0; m_byAttr0 = m_byAttr1 = m_byAttr2 = 0; }
  uint8_t GetAttributeByte(int index) const { return index == 0 ? m_byAttr0 : index == 1 ? m_byAttr1 : m_byAttr2; }
  // Row (word), column (word), attribute bytes 0, 1, 2.
  void Write(VMExcelFileWriter& writer) const;

 private:
  static void SetBit(uint8_t& byte, uint8_t bit, bool on) { byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit); }

  int32_t m_iRow = 0;
  int32_t m_iColumn = 0;
  uint8_t m_byAttr0 = 0;
  uint8_t m_byAttr1 = 0;
  uint8_t m_byAttr2 = 0;
};

// One grid cell: empty, a number or a text.
class VMExcelCell : public VMExcelValueAttributes {
 public:
  enum Kind : int32_t { kEmpty = 0, kNumber = 1, kText = 2 };

  void SetNumber(double value);
  double GetNumber() const { return m_dValue; }
  void SetText(const char* text);
  // The text of a text cell; null for a number or an empty cell.
  const char* GetText() const { return m_iKind == kText ? m_sText.c_str() : nullptr; }
  void ClearValue();
  Kind GetKind() const { return m_iKind; }
  // A NUMBER record for a number, a LABEL record for a text, nothing for an empty cell.
  void Write(VMExcelFileWriter& writer) const;

 private:
  std::string m_sText;
  double m_dValue = 0;
  Kind m_iKind = kEmpty;
};

class VMExcelExporter : public VMNativeObject {
 public:
  // The script value type of an Excel exporter.
  static constexpr int32_t kTypeCode = DT_EXCEL_EXPORTER;
  // Rows and columns are 16-bit words in the file.
  static constexpr int32_t kMaxIndex = 65535;

  VMExcelExporter();
  ~VMExcelExporter() override;

  // Grows the grid until the cell exists and returns it; null (and nothing grown) for a
  // negative index or one past kMaxIndex.
  VMExcelCell* GetCell(int32_t row, int32_t column);
  // Writes the grid to the open file and closes it (the file belongs to this call): 0 on
  // success, -1 when there is no file or a write or the close failed.
  int WriteToFile(FILE* file);
  // The same for a path, created or truncated.
  int WriteToFile(const char* path);

  size_t GetRowCount() const { return m_oRows.size(); }
  size_t GetRowLength(size_t row) const { return row < m_oRows.size() ? m_oRows[row].size() : 0; }

 protected:
  void OnClose() override;

 private:
  std::vector<std::vector<VMExcelCell>> m_oRows;
};
