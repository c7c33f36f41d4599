/*
 * Turns cell values into record bytes. Each record writes a header of opcode and body length, then
 * the body, so that length must match the bytes that follow. Every write ends in Put, which only
 * remembers a failure; the caller learns of it from Close.
 */
#include "runtime/data/VMExcelRecords.h"

#include <cstring>

#include "platform/Cp1252.h"

int VMExcelFileWriter::Close() {
  if (m_pFile == nullptr) return -1;
  int result = fclose(m_pFile);
  // With the pointer cleared, the destructor's own Close cannot close the file twice.
  m_pFile = nullptr;
  return result == 0 && !m_bFailed ? 0 : -1;
}

void VMExcelFileWriter::Put(const void* bytes, size_t n) {
  if (m_pFile == nullptr || fwrite(bytes, 1, n, m_pFile) != n) m_bFailed = true;
}

void VMExcelFileWriter::WriteByte(uint32_t value) {
  uint8_t b = static_cast<uint8_t>(value);
  Put(&b, 1);
}

void VMExcelFileWriter::WriteWord(uint32_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Put(b, 2);
}

void VMExcelFileWriter::WriteDWord(uint32_t value) {
  WriteWord(value & 0xFFFF);
  WriteWord(value >> 16);
}

void VMExcelFileWriter::WriteDWordRaw(const void* bytes) { Put(bytes, 4); }

void VMExcelFileWriter::WriteDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t b[8];
  // Shifting makes the byte order independent of the host: 1.0 gives six zero bytes, then F0 and
  // 3F.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  Put(b, 8);
}

void VMExcelFileWriter::WriteRecordHeader(uint32_t opcode, uint32_t length) {
  WriteWord(opcode);
  WriteWord(length);
}

void VMExcelBOF::Write(VMExcelFileWriter& writer) {
  writer.WriteRecordHeader(kOpcode, 4);
  writer.WriteWord(static_cast<uint32_t>(m_iVersion));
  writer.WriteWord(static_cast<uint32_t>(m_iSheetType));
}

void VMExcelNUMBER::Write(VMExcelFileWriter& writer) {
  // Seven bytes of position and attributes plus eight of the double.
  writer.WriteRecordHeader(kOpcode, 15);
  VMExcelValueAttributes::Write(writer);
  writer.WriteDouble(m_dValue);
}

VMExcelLABEL::VMExcelLABEL(const VMExcelValueAttributes& attributes, const char* text)
    : VMExcelValueAttributes(attributes), m_sText(hx::Utf8ToCp1252(text != nullptr ? text : "")) {
  // Cut after the conversion, so the limit counts written bytes and the length fits its single
  // byte.
  if (m_sText.size() > kMaxText) m_sText.resize(kMaxText);
}

void VMExcelLABEL::Write(VMExcelFileWriter& writer) {
  size_t n = m_sText.size();
  // The 8 is seven position and attribute bytes plus the length byte: a three-byte text gives 11.
  writer.WriteRecordHeader(kOpcode, static_cast<uint32_t>(n + 8));
  VMExcelValueAttributes::Write(writer);
  writer.WriteByte(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) writer.WriteByte(static_cast<uint8_t>(m_sText[i]));
}

void VMExcelEOF::Write(VMExcelFileWriter& writer) { writer.WriteRecordHeader(kOpcode, 0); }
