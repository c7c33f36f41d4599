#pragma once
// A table of named columns read from and written to delimited text files (a header line of
// column names, then one line per row), behind the script's DelimitedFile object.
//
// Values are held as text or as doubles, chosen by the read flags in force. No operation
// throws: each records a text in the error text (GetLastError) and returns its failure
// value. Files are written with "\r\n" line ends; reading accepts "\n" and "\r\n".
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"

class VMDelimitedFile;

// Read flags (a bit set).
enum VMDelimitedReadFlags : int32_t {
  RF_READ_AS_DOUBLE = 1,
  READ_AS_STRING = 2,
  RF_KEEP_DATA = 4,
};

// A rectangle of a table: both ends of each pair included, each pair in either order.
struct VMDelimitedSelection {
  int32_t iFirstColumn = 0;
  int32_t iSecondColumn = 0;
  int32_t iFirstRow = 0;
  int32_t iSecondRow = 0;
  const VMDelimitedFile* pTable = nullptr;
};

class VMDelimitedFile : public VMNativeObject {
 public:
  // The script value type of a delimited file.
  static constexpr int32_t kTypeCode = DT_DELIMITED_FILE;
  static constexpr int32_t kDefaultReserveCount = 65535;
  // What GetData returns on any failure.
  static constexpr double kDataSentinel = 1.2345678909876544e18;

  // The error texts (the object stores the text, not the code).
  static const char* const kErrorTexts[9];
  // The texts of the failures the table's own checks report.
  static const char* const kSubscriptError;       // a column or row index out of range
  static const char* const kStringPositionError;  // loading with an empty delimiter
  static const char* const kAllocationError;      // memory ran out
  static const char* const kClosedError;          // the object was freed (Close)

  VMDelimitedFile();
  explicit VMDelimitedFile(int32_t readFlags);
  VMDelimitedFile(const char* path, int32_t readFlags);
  explicit VMDelimitedFile(const VMDelimitedSelection& selection);
  VMDelimitedFile(const VMDelimitedFile& other);
  VMDelimitedFile& operator=(const VMDelimitedFile& other);
  ~VMDelimitedFile() override;

  // Files.
  bool Load(const char* path, int32_t readFlags);
  bool WriteToFile(const char* path, const char* delimiter);
  // Reads a table from the stream (the reader behind Load); false with the error text set.
  bool Read(std::istream& stream);
  // Reads a table from text in memory.
  bool ReadText(const char* data, size_t size);
  void Write(std::ostream& stream) const;
  void Write(std::ostream& stream, const VMDelimitedSelection& selection) const;
  std::string WriteText() const;

  // Columns.
  bool CreateColumn(const char* name, const char* initialText, int32_t count);
  bool CreateColumn(const char* name, double initialValue, int32_t count);
  bool AddColumn(const char* name, const std::vector<double>& values);
  bool AddColumn(const char* name, const std::vector<std::string>& values);
  bool DeleteColumn(int32_t index);
  void AppendColumns(const VMDelimitedFile& other);
  static VMDelimitedFile FromColumn(const char* name, const std::vector<double>& values);
  static VMDelimitedFile FromColumn(const char* name, const std::vector<std::string>& values);
  void ClearData();
  int32_t RowCount() const;
  int32_t ColumnCount() const { return static_cast<int32_t>(m_oNames.size()); }
  VMDelimitedSelection Select(int32_t firstColumn, int32_t firstRow, int32_t secondColumn, int32_t secondRow) const;

  // Names.
  int32_t GetColNameByIndex(int32_t index, std::string& name);
  int32_t GetColNameByIndex(int32_t index, char* buffer, size_t size);
  int32_t FindColumn(const char* name, int32_t start = 0) const;
  int32_t GetColIndexByName(const char* name, int32_t start = 0) const { return FindColumn(name, start); }
  // As GetColIndexByName from the first column; a name no column has also sets the error
  // text "ERROR 0005: Variable name not found!".
  int32_t LookUpColumn(const char* name);
  int32_t GetColIndexByFileName(const char* name, const char* fileName, int32_t start = 0);

  // Cells.
  bool SetValueAt(int32_t column, int32_t row, const char* text);
  bool SetData(int32_t column, int32_t row, double value);
  bool AppendValue(int32_t column, const char* text);
  bool AppendValue(int32_t column, double value);
  bool AppendValues(int32_t column, const std::vector<std::string>& values);
  bool AppendValues(int32_t column, const std::vector<double>& values);
  int32_t GetString(int32_t column, int32_t row, std::string& text);
  int32_t GetString(int32_t column, int32_t row, char* buffer, size_t size);
  int32_t GetString(const char* name, int32_t row, std::string& text);
  double GetData(int32_t column, int32_t row);
  double GetData(const char* name, int32_t row);
  int32_t GetColumn(int32_t column, std::vector<double>& values);
  int32_t GetColumn(int32_t column, std::vector<std::string>& values);
  int32_t GetColumn(const char* name, std::vector<double>& values);
  int32_t GetColumn(const char* name, std::vector<std::string>& values);

  // Settings.
  void SetDelimiter(const char* delimiter) { m_sDelimiter = delimiter != nullptr ? delimiter : ""; }
  const std::string& GetDelimiter() const { return m_sDelimiter; }
  void SetReadFlags(int32_t flags) { m_dwReadFlags = flags; }
  int32_t GetReadFlags() const { return m_dwReadFlags; }
  void SetReserveCount(int32_t count) { m_iReserveCount = count < 0 ? 0 : count; }
  int32_t GetReserveCount() const { return m_iReserveCount; }
  const std::string& GetFileName() const { return m_sFileName; }
  const std::string& GetLastError() const { return m_sError; }

 protected:
  void OnClose() override;

 private:
  bool AsDouble() const { return (m_dwReadFlags & RF_READ_AS_DOUBLE) != 0; }
  bool AsString() const { return (m_dwReadFlags & READ_AS_STRING) != 0; }
  void SetError(int code) { m_sError = kErrorTexts[code]; }
  bool Fail(const char* text) {
    m_sError = text;
    return false;
  }
  bool ReadTable(const std::string& text);
  void WriteCell(std::string& out, size_t column, size_t row) const;
  void WriteLines(std::string& out, const std::vector<size_t>& columns, size_t firstRow, size_t endRow,
                  const std::string& delimiter) const;
  void CopySelection(const VMDelimitedSelection& selection);

  std::string m_sDelimiter = ",";
  int32_t m_dwReadFlags = RF_READ_AS_DOUBLE;
  int32_t m_iReserveCount = kDefaultReserveCount;
  std::string m_sFileName;
  std::string m_sError;
  std::vector<std::string> m_oNames;
  std::vector<std::string> m_oFileNames;
  std::vector<std::vector<std::string>> m_oTextColumns;
  std::vector<std::vector<double>> m_oDoubleColumns;
};

// A copy of a with the columns of b appended.
VMDelimitedFile operator+(const VMDelimitedFile& a, const VMDelimitedFile& b);
