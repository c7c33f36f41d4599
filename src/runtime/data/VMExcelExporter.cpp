/*
 * Holds a grid of cells and writes it out as a worksheet. GetCell grows the grid on demand,
 * callers fill the returned cell, and WriteToFile walks the grid, letting each filled cell build a
 * temporary record that puts its bytes through one shared file writer. Positions come from the
 * grid indices at write time, so a row or column a caller stored in the cell is overwritten.
 */
#include "runtime/data/VMExcelExporter.h"

#include "runtime/data/VMExcelRecords.h"

void VMExcelValueAttributes::Write(VMExcelFileWriter& writer) const {
  writer.WriteWord(static_cast<uint32_t>(m_iRow));
  writer.WriteWord(static_cast<uint32_t>(m_iColumn));
  writer.WriteByte(m_byAttr0);
  writer.WriteByte(m_byAttr1);
  writer.WriteByte(m_byAttr2);
}

void VMExcelCell::SetNumber(double value) {
  m_dValue = value;
  m_iKind = kNumber;
  // A cell that becomes a number keeps no text.
  std::string().swap(m_sText);
}

void VMExcelCell::SetText(const char* text) {
  m_sText = text != nullptr ? text : "";
  m_iKind = kText;
}

void VMExcelCell::ClearValue() {
  std::string().swap(m_sText);
  m_iKind = kEmpty;
}

void VMExcelCell::Write(VMExcelFileWriter& writer) const {
  if (m_iKind == kNumber) {
    VMExcelNUMBER(*this, m_dValue).Write(writer);
  } else if (m_iKind == kText) {
    VMExcelLABEL(*this, m_sText.c_str()).Write(writer);
  }
}

VMExcelExporter::VMExcelExporter() : VMNativeObject(kTypeCode) {}

VMExcelExporter::~VMExcelExporter() = default;

void VMExcelExporter::OnClose() { std::vector<std::vector<VMExcelCell>>().swap(m_oRows); }

VMExcelCell* VMExcelExporter::GetCell(int32_t row, int32_t column) {
  if (IsClosed() || row < 0 || row > kMaxIndex || column < 0 || column > kMaxIndex) return nullptr;
  if (m_oRows.size() <= static_cast<size_t>(row)) m_oRows.resize(static_cast<size_t>(row) + 1);
  std::vector<VMExcelCell>& cells = m_oRows[static_cast<size_t>(row)];
  // Lengthening a row can move its cells, so a returned pointer must not be kept across a later
  // call for the same row.
  if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
  return &cells[static_cast<size_t>(column)];
}

int VMExcelExporter::WriteToFile(FILE* file) {
  if (file == nullptr) return -1;
  if (IsClosed()) {
    // The file belongs to this call, so it is closed even though nothing is written.
    fclose(file);
    return -1;
  }
  VMExcelFileWriter writer(file);
  VMExcelBOF().Write(writer);
  // Every number first, then every text, each in row order and within a row in column order.
  for (VMExcelCell::Kind kind : {VMExcelCell::kNumber, VMExcelCell::kText}) {
    for (size_t r = 0; r < m_oRows.size(); ++r) {
      std::vector<VMExcelCell>& cells = m_oRows[r];
      for (size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].GetKind() != kind) continue;
        cells[c].SetRow(static_cast<int32_t>(r));
        cells[c].SetColumn(static_cast<int32_t>(c));
        cells[c].Write(writer);
      }
    }
  }
  VMExcelEOF().Write(writer);
  return writer.Close();
}

int VMExcelExporter::WriteToFile(const char* path) {
  if (path == nullptr) return -1;
  // A failed open passes null on, which the other overload turns into -1.
  return WriteToFile(fopen(path, "wbe"));
}
