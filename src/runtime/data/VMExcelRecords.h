#pragma once
// Writing BIFF2 worksheet records: a little-endian writer over an open file and one record
// writer per record kind the exporter uses (BOF, NUMBER, LABEL, EOF).
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/data/VMExcelExporter.h"

// Puts little-endian values into an open file. A failed write is remembered: Close then
// reports failure even when closing itself succeeds.
class VMExcelFileWriter {
 public:
  VMExcelFileWriter() = default;
  explicit VMExcelFileWriter(FILE* file) : m_pFile(file) {}
  VMExcelFileWriter(const VMExcelFileWriter&) = delete;
  VMExcelFileWriter& operator=(const VMExcelFileWriter&) = delete;
  ~VMExcelFileWriter() { Close(); }

  void SetFile(FILE* file) { m_pFile = file; m_bFailed = false; }
  // Closes the file: 0 when every write and the close succeeded, else -1.
  int Close();
  bool HasFailed() const { return m_bFailed; }

  void WriteByte(uint32_t value);
  void WriteWord(uint32_t value);
  // 32 bits as two words, low word first.
  void WriteDWord(uint32_t value);
  // 4 bytes as they lie in memory.
  void WriteDWordRaw(const void* bytes);
  // An IEEE 754 double, little-endian.
  void WriteDouble(double value);
  void WriteRecordHeader(uint32_t opcode, uint32_t length);

 private:
  void Put(const void* bytes, size_t n);

  FILE* m_pFile = nullptr;
  bool m_bFailed = false;
};

class VMBaseBIFFRecord {
 public:
  virtual ~VMBaseBIFFRecord() = default;
  virtual void Write(VMExcelFileWriter& writer) = 0;
};

class VMExcelBOF : public VMBaseBIFFRecord {
 public:
  static constexpr uint32_t kOpcode = 0x0009;
  static constexpr int32_t kVersion = 2;
  static constexpr int32_t kWorksheet = 0x0010;
  VMExcelBOF(int32_t version = kVersion, int32_t sheetType = kWorksheet) : m_iVersion(version), m_iSheetType(sheetType) {}
  void Write(VMExcelFileWriter& writer) override;

 private:
  int32_t m_iVersion;
  int32_t m_iSheetType;
};

class VMExcelNUMBER : public VMBaseBIFFRecord, public VMExcelValueAttributes {
 public:
  static constexpr uint32_t kOpcode = 0x0003;
  VMExcelNUMBER(const VMExcelValueAttributes& attributes, double value)
      : VMExcelValueAttributes(attributes), m_dValue(value) {}
  void Write(VMExcelFileWriter& writer) override;

 private:
  double m_dValue;
};

class VMExcelLABEL : public VMBaseBIFFRecord, public VMExcelValueAttributes {
 public:
  static constexpr uint32_t kOpcode = 0x0004;
  static constexpr size_t kMaxText = 255;
  // The text is engine text (UTF-8); it is written in Windows-1252, cut to 255 bytes.
  VMExcelLABEL(const VMExcelValueAttributes& attributes, const char* text);
  void Write(VMExcelFileWriter& writer) override;

 private:
  std::string m_sText;
};

class VMExcelEOF : public VMBaseBIFFRecord {
 public:
  static constexpr uint32_t kOpcode = 0x000A;
  void Write(VMExcelFileWriter& writer) override;
};
