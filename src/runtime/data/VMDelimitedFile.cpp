/*
 * Holds a table as parallel lists: column names, the file each column came from, and the columns
 * themselves, kept as text or as doubles. The read flags decide which value list counts, and a
 * column index means the same column in every list only while all columns sit in the list those
 * flags choose. Load, Read and ReadText all end in ReadTable, which either adds complete columns
 * or puts the table back as it was. Writing goes through WriteLines, for the whole table or for a
 * selected rectangle. Failures are reported by return value, in most cases together with a text in
 * m_sError.
 */
#include "runtime/data/VMDelimitedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <new>
#include <ostream>
#include <stdexcept>

#include "platform/Numbers.h"
#include "platform/FileIo.h"

// Indexed by the ErrorCode values below, so the order of the texts and the numbers of the enum
// must change together.
const char* const VMDelimitedFile::kErrorTexts[9] = {
    "ERROR 0000: UNKNOWN ERROR",
    "ERROR 0001: An unknown error occurred in GetString()!",
    "ERROR 0002: An unknown error occurred in GetData()!",
    "ERROR 0003: GetString() was called while the dwReadFlags was not READ_AS_STRING.",
    "ERROR 0004: GetData() was called while the dwReadFlags was not RF_READ_AS_DOUBLE.",
    "ERROR 0005: Variable name not found!",
    "ERROR 0006: Filename name not found!",
    "ERROR 0007: File not found!",
    "ERROR 0008: The Number of Headers is different than the Number of Data Columns!",
};
// These four texts stand outside the numbered table and are handed to Fail or stored in m_sError
// directly, with no ErrorCode of their own.
const char* const VMDelimitedFile::kSubscriptError = "invalid vector<T> subscript";
const char* const VMDelimitedFile::kStringPositionError = "invalid string position";
const char* const VMDelimitedFile::kAllocationError = "bad allocation";
const char* const VMDelimitedFile::kClosedError = "The delimited file has been freed.";

namespace {

// Each value is an index into kErrorTexts, for example kFieldCount = 8 picks the ninth and last
// text.
enum ErrorCode { kUnknown = 0, kUnknownString = 1, kUnknownData = 2, kNotString = 3, kNotDouble = 4,
                 kNameNotFound = 5, kFileNameNotFound = 6, kFileNotFound = 7, kFieldCount = 8 };

// Output ends lines with this pair, and JoinLineEnds folds it back to a single line feed on
// reading, so no carriage return ends up in the last field of a row.
constexpr const char* kLineEnd = "\r\n";

// A list of 3 entries accepts 0 to 2. The sign is tested before the cast, so a negative index is
// refused as such. Used both for the list of columns and for the rows inside one column.
template <class T>
bool InRange(const std::vector<T>& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

// "%g" keeps six significant digits, so 1234567 is written as 1.23457e+06 and a table that is
// written and read back may hold rounded values.
std::string FormatDouble(double value) { return hx::CFormat("%g", value); }

// Reading sees "\r\n" as a plain line feed, as a text-mode stream would.
std::string JoinLineEnds(const char* data, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    // Only a carriage return directly before a line feed is dropped: "a\r\nb\rc" becomes
    // "a\nb\rc". The bound on i + 1 keeps a carriage return that is the last byte.
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    text += data[i];
  }
  return text;
}

}  // namespace

// Runs one operation of the table, turning any failure into the error text and the
// operation's failure value.
#define HX_DELIM_GUARD(unknownCode, failure, ...)         \
  try {                                                   \
    __VA_ARGS__                                           \
  } catch (const std::bad_alloc&) {                       \
    m_sError = kAllocationError;                          \
    return failure;                                       \
  } catch (const std::exception& e) {                     \
    m_sError = e.what();                                  \
    return failure;                                       \
  } catch (...) {                                         \
    SetError(unknownCode);                                \
    return failure;                                       \
  }

VMDelimitedFile::VMDelimitedFile() : VMNativeObject(kTypeCode) {}

VMDelimitedFile::VMDelimitedFile(int32_t readFlags) : VMNativeObject(kTypeCode), m_dwReadFlags(readFlags) {}

VMDelimitedFile::VMDelimitedFile(const char* path, int32_t readFlags)
    : VMNativeObject(kTypeCode), m_dwReadFlags(readFlags) {
  // A constructor cannot hand back the result of Load, so after a failure the object exists with
  // no columns and the reason is in m_sError.
  Load(path, readFlags);
}

VMDelimitedFile::VMDelimitedFile(const VMDelimitedSelection& selection) : VMNativeObject(kTypeCode) {
  try {
    // Running out of memory is caught here, so construction still completes; the table may then
    // hold only part of the selection.
    CopySelection(selection);
  } catch (const std::bad_alloc&) {
    m_sError = kAllocationError;
  }
}

// The base is built anew with the type code instead of being copied from the other object; only
// the table data, settings and error text are taken over.
VMDelimitedFile::VMDelimitedFile(const VMDelimitedFile& other)
    : VMNativeObject(kTypeCode),
      m_sDelimiter(other.m_sDelimiter),
      m_dwReadFlags(other.m_dwReadFlags),
      m_iReserveCount(other.m_iReserveCount),
      m_sFileName(other.m_sFileName),
      m_sError(other.m_sError),
      m_oNames(other.m_oNames),
      m_oFileNames(other.m_oFileNames),
      m_oTextColumns(other.m_oTextColumns),
      m_oDoubleColumns(other.m_oDoubleColumns) {}

// The base part is not assigned, so whatever state it keeps for this object stays as it was.
VMDelimitedFile& VMDelimitedFile::operator=(const VMDelimitedFile& other) {
  if (this == &other) return *this;
  m_sDelimiter = other.m_sDelimiter;
  m_dwReadFlags = other.m_dwReadFlags;
  m_iReserveCount = other.m_iReserveCount;
  m_sFileName = other.m_sFileName;
  m_sError = other.m_sError;
  m_oNames = other.m_oNames;
  m_oFileNames = other.m_oFileNames;
  m_oTextColumns = other.m_oTextColumns;
  m_oDoubleColumns = other.m_oDoubleColumns;
  return *this;
}

VMDelimitedFile::~VMDelimitedFile() = default;

VMDelimitedFile operator+(const VMDelimitedFile& a, const VMDelimitedFile& b) {
  // The result takes delimiter, read flags, file name and error text from a; b contributes only
  // its columns with their names and file names, placed after those of a.
  VMDelimitedFile result(a);
  result.AppendColumns(b);
  return result;
}

// Clearing alone would keep the capacity of the lists, so shrink_to_fit asks for the memory back
// as well. With the lists empty every index is out of range, which is why methods that only
// address existing cells can do without a closed check.
void VMDelimitedFile::OnClose() {
  m_oNames.clear();
  m_oFileNames.clear();
  m_oTextColumns.clear();
  m_oDoubleColumns.clear();
  m_oNames.shrink_to_fit();
  m_oFileNames.shrink_to_fit();
  m_oTextColumns.shrink_to_fit();
  m_oDoubleColumns.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------
// Files

bool VMDelimitedFile::Load(const char* path, int32_t readFlags) {
  if (IsClosed()) return Fail(kClosedError);
  // ReadTable reads both members: the flags choose mode and keeping, and the name is recorded for
  // every new column. They must therefore be set before the call, and put back on failure so that
  // the old columns still match their flags.
  std::string previousName = m_sFileName;
  int32_t previousFlags = m_dwReadFlags;
  HX_DELIM_GUARD(kUnknown, false, {
    m_sFileName = path != nullptr ? path : "";
    m_dwReadFlags = readFlags;
    auto restore = [&]() {
      m_sFileName = previousName;
      m_dwReadFlags = previousFlags;
    };
    int fd = path != nullptr ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
      // Opening a directory read-only succeeds on POSIX systems, so it is sorted out by fstat and
      // then reported like a file that does not exist.
      close(fd);
      fd = -1;
    }
    if (fd < 0) {
      restore();
      m_sError = std::string(kErrorTexts[kFileNotFound]) + "\nDetails: " + (path != nullptr ? path : "");
      return false;
    }
    std::string content;
    bool readOk = hx::ReadToEnd(fd, &content);
    close(fd);
    if (!readOk) {
      // The descriptor is already closed here, whether the reading worked or not, so the failure
      // paths below have nothing left to release.
      restore();
      SetError(kUnknown);
      return false;
    }
    if (!ReadTable(content)) {
      restore();
      return false;
    }
    return true;
  })
}

bool VMDelimitedFile::Read(std::istream& stream) {
  // The stream is read to its end from its current position. The new columns are recorded under
  // whatever m_sFileName holds at that moment, since a stream brings no name.
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return ReadTable(content);
  })
}

bool VMDelimitedFile::ReadText(const char* data, size_t size) {
  if (IsClosed()) return Fail(kClosedError);
  // The length is passed explicitly, so the data needs no terminating zero.
  HX_DELIM_GUARD(kUnknown, false, { return ReadTable(std::string(data, size)); })
}

bool VMDelimitedFile::ReadTable(const std::string& raw) {
  // A failed read leaves the table as it was: the old columns are set aside (or, when they
  // are kept, the new ones are cut off again) until the whole file has been read.
  const bool keep = (m_dwReadFlags & RF_KEEP_DATA) != 0;
  std::vector<std::string> savedNames, savedFileNames;
  std::vector<std::vector<std::string>> savedText;
  std::vector<std::vector<double>> savedDouble;
  // The sizes before the read are the cut marks for a rollback when RF_KEEP_DATA is set; new
  // columns are only added behind them.
  const size_t keptNames = m_oNames.size(), keptFileNames = m_oFileNames.size();
  const size_t keptText = m_oTextColumns.size(), keptDouble = m_oDoubleColumns.size();
  if (!keep) {
    // Swapping moves the old columns out without copying them and cannot fail for lack of memory.
    // When the read succeeds, they are destroyed with these locals.
    savedNames.swap(m_oNames);
    savedFileNames.swap(m_oFileNames);
    savedText.swap(m_oTextColumns);
    savedDouble.swap(m_oDoubleColumns);
    m_sError.clear();
  }
  // Every failure after this point must leave through this lambda, because it does the rollback.
  // Swapping back and shrinking the lists allocate no column data, so the rollback also works
  // after a failed allocation.
  auto fail = [&](const std::string& text) {
    if (keep) {
      m_oNames.resize(keptNames);
      m_oFileNames.resize(keptFileNames);
      m_oTextColumns.resize(keptText);
      m_oDoubleColumns.resize(keptDouble);
    } else {
      m_oNames.swap(savedNames);
      m_oFileNames.swap(savedFileNames);
      m_oTextColumns.swap(savedText);
      m_oDoubleColumns.swap(savedDouble);
    }
    m_sError = text;
    return false;
  };

  try {
    // Must come before the first character is taken. Reading splits at that one character, while
    // WriteLines puts the whole delimiter string between fields.
    if (m_sDelimiter.empty()) return fail(kStringPositionError);
    const char d = m_sDelimiter[0];
    const std::string text = JoinLineEnds(raw.data(), raw.size());
    const size_t size = text.size();
    // This counts as success: without RF_KEEP_DATA the table is then empty, with it the kept
    // columns stay unchanged.
    if (size == 0) return true;  // an empty file holds no columns

    // Field check: the header and the first data line must have as many fields.
    auto countFields = [&](size_t& pos) {
      // Counting starts at 1 because a line with k delimiters has k + 1 fields: "a,b,c" gives 3
      // and an empty line gives 1. So n is never 0, and the division for the reserve below is
      // defined.
      size_t count = 1;
      while (pos < size && text[pos] != '\n') {
        if (text[pos] == d) ++count;
        ++pos;
      }
      if (pos < size) ++pos;  // the line feed
      return count;
    };
    size_t pos = 0;
    const size_t n = countFields(pos);
    // A file with only a header line has nothing to compare and yields columns without rows.
    if (pos < size) {
      size_t second = countFields(pos);
      if (second != n) return fail(kErrorTexts[kFieldCount]);
    }

    // Reads one field: up to the delimiter for all but the last field of a line, up to the
    // line feed for the last; the terminator is consumed. Past the end a field is empty.
    pos = 0;
    // With ',' and two columns, "a,b\n1,2" gives "a" and moves pos to 2, then "b" and moves pos to
    // 4, the start of the next line. A last field runs to the line feed even across further
    // delimiters, so a later line "1,2,3" gives "1" and "2,3".
    auto readField = [&](bool last, std::string& field) {
      const char end = last ? '\n' : d;
      size_t stop = text.find(end, pos);
      if (stop == std::string::npos) stop = size;
      field.assign(text, pos, stop - pos);
      // Stopping at size instead of one past it keeps pos a valid start for the next find and
      // assign, which then deliver an empty field.
      pos = stop < size ? stop + 1 : size;
    };

    // Index of the first new column. It is 0 unless earlier columns were kept.
    const size_t b = m_oNames.size();
    // If both mode flags are set, double wins; the writing and counting code tests in the same
    // order.
    const bool asDouble = AsDouble(), asString = !asDouble && AsString();
    // Room for the reserve count of values, but never more than the file can hold rows.
    const size_t reserve = std::min<size_t>(static_cast<size_t>(m_iReserveCount), size / n + 1);
    std::string field;
    for (size_t i = 0; i < n; ++i) {
      readField(i + 1 == n, field);
      m_oNames.push_back(field);
      // One entry per column, not per file, which is what lets GetColIndexByFileName find where
      // the columns of a file begin.
      m_oFileNames.push_back(m_sFileName);
      if (asDouble) {
        m_oDoubleColumns.emplace_back();
        m_oDoubleColumns.back().reserve(reserve);
      } else if (asString) {
        m_oTextColumns.emplace_back();
        m_oTextColumns.back().reserve(reserve);
      }
    }

    // Each pass takes n fields. A line feed at the end of the file leaves pos at size, so it adds
    // no extra row; if the text ends within a row, the remaining fields are empty.
    while (pos < size) {
      for (size_t i = 0; i < n; ++i) {
        readField(i + 1 == n, field);
        if (!field.empty() && field[0] == '\n') continue;  // after a blank line
        if (asDouble) {
          // The index counts names, not value columns. If two text columns were kept and two
          // double columns are now read, b is 2 while the double list has only 2 entries, so the
          // read fails here and is rolled back.
          if (b + i >= m_oDoubleColumns.size()) return fail(kSubscriptError);
          m_oDoubleColumns[b + i].push_back(hx::CAtof(field.c_str()));
        } else if (asString) {
          if (b + i >= m_oTextColumns.size()) return fail(kSubscriptError);
          m_oTextColumns[b + i].push_back(field);
        }
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    return fail(kAllocationError);
  } catch (...) {
    return fail(kErrorTexts[kUnknown]);
  }
}

// A cell that does not exist adds nothing, so a column shorter than the others leaves empty fields
// and the row keeps its number of delimiters. Values go out as they are, without quoting, and come
// back unchanged only if they contain neither delimiter nor line feed.
void VMDelimitedFile::WriteCell(std::string& out, size_t column, size_t row) const {
  if (AsDouble()) {
    if (column < m_oDoubleColumns.size() && row < m_oDoubleColumns[column].size())
      out += FormatDouble(m_oDoubleColumns[column][row]);
  } else if (AsString()) {
    if (column < m_oTextColumns.size() && row < m_oTextColumns[column].size()) out += m_oTextColumns[column][row];
  }
}

// Rows run from firstRow up to but not including endRow. The column numbers must be valid in
// m_oNames, which is indexed unchecked; rows past the end of a column are handled by WriteCell.
void VMDelimitedFile::WriteLines(std::string& out, const std::vector<size_t>& columns, size_t firstRow,
                                 size_t endRow, const std::string& delimiter) const {
  if (columns.empty()) return;
  for (size_t i = 0; i < columns.size(); ++i) {
    out += m_oNames[columns[i]];
    // Delimiters stand only between fields: names a and b with ";" give "a;b" and the line end,
    // and a single column gets no delimiter at all.
    out += i + 1 < columns.size() ? delimiter : kLineEnd;
  }
  // With neither mode set there is no value list to read from, so the output consists of the
  // header line.
  if (!AsDouble() && !AsString()) return;
  for (size_t r = firstRow; r < endRow; ++r) {
    for (size_t i = 0; i < columns.size(); ++i) {
      WriteCell(out, columns[i], r);
      out += i + 1 < columns.size() ? delimiter : kLineEnd;
    }
  }
}

std::string VMDelimitedFile::WriteText() const {
  std::string out;
  std::vector<size_t> columns(m_oNames.size());
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = i;
  WriteLines(out, columns, 0, static_cast<size_t>(RowCount()), m_sDelimiter);
  return out;
}

void VMDelimitedFile::Write(std::ostream& stream) const {
  std::string out = WriteText();
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

void VMDelimitedFile::Write(std::ostream& stream, const VMDelimitedSelection& selection) const {
  // A selection that names a table is written from that table and with its delimiter; this object
  // only stands in when the pointer is null.
  const VMDelimitedFile& table = selection.pTable != nullptr ? *selection.pTable : *this;
  int32_t columnCount = table.ColumnCount(), rowCount = table.RowCount();
  // The two corners may come in any order and may lie outside the table. Columns 3 and 1 on a
  // table of 3 columns give c0 = 1 and c1 = min(2, 3) = 2.
  int32_t c0 = std::max(0, std::min(selection.iFirstColumn, selection.iSecondColumn));
  int32_t c1 = std::min(columnCount - 1, std::max(selection.iFirstColumn, selection.iSecondColumn));
  int32_t r0 = std::max(0, std::min(selection.iFirstRow, selection.iSecondRow));
  int32_t r1 = std::min(rowCount - 1, std::max(selection.iFirstRow, selection.iSecondRow));
  std::vector<size_t> columns;
  for (int32_t c = c0; c <= c1; ++c) columns.push_back(static_cast<size_t>(c));
  std::string out;
  // The inclusive last row becomes an exclusive end. If the selection lies below the table, say r0
  // = 5 and r1 = 2, the end equals r0 and just the header is written.
  table.WriteLines(out, columns, static_cast<size_t>(r0), r1 >= r0 ? static_cast<size_t>(r1) + 1 : r0,
                   table.m_sDelimiter);
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

bool VMDelimitedFile::WriteToFile(const char* path, const char* delimiter) {
  if (IsClosed()) return Fail(kClosedError);
  try {
    // Has to run before WriteText, which builds the text with m_sDelimiter.
    SetDelimiter(delimiter);
    if (path == nullptr) return false;
    // The text is complete before the file is opened, because O_TRUNC empties an existing file at
    // once; running out of memory here leaves the old file untouched.
    std::string out = WriteText();
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = hx::WriteAll(fd, out.data(), out.size());
    // Some write errors only show up when the file is closed, so a failing close turns the result
    // into a failure too.
    if (close(fd) != 0) ok = false;
    return ok;
  } catch (const std::bad_alloc&) {
    m_sError = kAllocationError;
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Columns

bool VMDelimitedFile::CreateColumn(const char* name, const char* initialText, int32_t count) {
  // The column goes into the text list whatever the read flags say, and it becomes visible to
  // GetString and to writing only in text mode. A count below 0 is taken as 0 and null texts as
  // empty ones.
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    std::vector<std::string> values(static_cast<size_t>(std::max(count, 0)), initialText != nullptr ? initialText : "");
    m_oTextColumns.push_back(std::move(values));
    m_oFileNames.emplace_back();
    m_oNames.emplace_back(name != nullptr ? name : "");
    return true;
  })
}

bool VMDelimitedFile::CreateColumn(const char* name, double initialValue, int32_t count) {
  // The counterpart for the double list. The file name entry stays empty, as the column comes from
  // no file, but it must be added to keep the lists parallel.
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    std::vector<double> values(static_cast<size_t>(std::max(count, 0)), initialValue);
    m_oDoubleColumns.push_back(std::move(values));
    m_oFileNames.emplace_back();
    m_oNames.emplace_back(name != nullptr ? name : "");
    return true;
  })
}

bool VMDelimitedFile::AddColumn(const char* name, const std::vector<double>& values) {
  // The values are copied, so the caller's list stays independent. Its length may differ from that
  // of the other columns; RowCount goes by the longest.
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    m_oDoubleColumns.push_back(values);
    m_oFileNames.emplace_back();
    m_oNames.emplace_back(name != nullptr ? name : "");
    return true;
  })
}

bool VMDelimitedFile::AddColumn(const char* name, const std::vector<std::string>& values) {
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    m_oTextColumns.push_back(values);
    m_oFileNames.emplace_back();
    m_oNames.emplace_back(name != nullptr ? name : "");
    return true;
  })
}

bool VMDelimitedFile::DeleteColumn(int32_t index) {
  // Every list must hold the column before any of them loses it.
  bool valuesHaveIt = AsDouble() ? InRange(m_oDoubleColumns, index) : InRange(m_oTextColumns, index);
  // Checking all three lists first means a refused index changes nothing. Outside double mode the
  // text list is the one that must hold the column.
  if (!InRange(m_oFileNames, index) || !InRange(m_oNames, index) || !valuesHaveIt) return Fail(kSubscriptError);
  m_oFileNames.erase(m_oFileNames.begin() + index);
  m_oNames.erase(m_oNames.begin() + index);
  if (AsDouble())
    m_oDoubleColumns.erase(m_oDoubleColumns.begin() + index);
  else
    m_oTextColumns.erase(m_oTextColumns.begin() + index);
  return true;
}

void VMDelimitedFile::AppendColumns(const VMDelimitedFile& other) {
  // A closed table ignores the call without an error text, as there is no return value to carry
  // the failure.
  if (IsClosed()) return;
  try {
    // Copies first, so that appending a table to itself reads what it held before.
    std::vector<std::string> names(other.m_oNames), fileNames(other.m_oFileNames);
    std::vector<std::vector<std::string>> text(other.m_oTextColumns);
    std::vector<std::vector<double>> doubles(other.m_oDoubleColumns);
    m_oNames.insert(m_oNames.end(), names.begin(), names.end());
    m_oFileNames.insert(m_oFileNames.end(), fileNames.begin(), fileNames.end());
    m_oTextColumns.insert(m_oTextColumns.end(), text.begin(), text.end());
    m_oDoubleColumns.insert(m_oDoubleColumns.end(), doubles.begin(), doubles.end());
  } catch (const std::bad_alloc&) {
    m_sError = kAllocationError;
  }
}

VMDelimitedFile VMDelimitedFile::FromColumn(const char* name, const std::vector<double>& values) {
  // The flag has to match the list filled below, since GetData, RowCount and writing all go by it.
  VMDelimitedFile table(RF_READ_AS_DOUBLE);
  try {
    std::vector<double> column;
    // Reserving before assign means one allocation covers both the values and the spare room.
    column.reserve(std::max<size_t>(static_cast<size_t>(table.m_iReserveCount), values.size()));
    column.assign(values.begin(), values.end());
    table.m_oDoubleColumns.push_back(std::move(column));
    table.m_oNames.emplace_back(name != nullptr ? name : "");
    table.m_oFileNames.emplace_back();
  } catch (const std::bad_alloc&) {
    table.m_sError = kAllocationError;
  }
  return table;
}

VMDelimitedFile VMDelimitedFile::FromColumn(const char* name, const std::vector<std::string>& values) {
  // Text mode makes the single column in m_oTextColumns the one that GetString and WriteCell use.
  VMDelimitedFile table(READ_AS_STRING);
  try {
    std::vector<std::string> column;
    column.reserve(std::max<size_t>(static_cast<size_t>(table.m_iReserveCount), values.size()));
    column.assign(values.begin(), values.end());
    table.m_oTextColumns.push_back(std::move(column));
    table.m_oNames.emplace_back(name != nullptr ? name : "");
    table.m_oFileNames.emplace_back();
  } catch (const std::bad_alloc&) {
    table.m_sError = kAllocationError;
  }
  return table;
}

// Unlike OnClose this keeps the capacity of the outer lists, and flags, delimiter and file name
// stay set for the next read.
void VMDelimitedFile::ClearData() {
  m_sError.clear();
  m_oNames.clear();
  m_oFileNames.clear();
  m_oTextColumns.clear();
  m_oDoubleColumns.clear();
}

// Columns may differ in length, and the longest one counts: lengths 2 and 5 give 5 rows. Without a
// mode the result is 0, even if a list holds values.
int32_t VMDelimitedFile::RowCount() const {
  size_t rows = 0;
  if (AsDouble()) {
    for (const auto& column : m_oDoubleColumns) rows = std::max(rows, column.size());
  } else if (AsString()) {
    for (const auto& column : m_oTextColumns) rows = std::max(rows, column.size());
  }
  // Limited before the cast, so a huge size cannot turn into a negative row count.
  return static_cast<int32_t>(std::min<size_t>(rows, INT32_MAX));
}

VMDelimitedSelection VMDelimitedFile::Select(int32_t firstColumn, int32_t firstRow, int32_t secondColumn,
                                             int32_t secondRow) const {
  VMDelimitedSelection selection;
  selection.iFirstColumn = firstColumn;
  selection.iFirstRow = firstRow;
  selection.iSecondColumn = secondColumn;
  selection.iSecondRow = secondRow;
  // Only a pointer is kept, so this table must outlive the selection. The corners are stored
  // unchecked; Write and CopySelection order and limit them when they use them.
  selection.pTable = this;
  return selection;
}

void VMDelimitedFile::CopySelection(const VMDelimitedSelection& selection) {
  // The lists are emptied before the source is read, so the source must be another table. A
  // selection without a table simply leaves this one empty.
  m_oNames.clear();
  m_oFileNames.clear();
  m_oTextColumns.clear();
  m_oDoubleColumns.clear();
  if (selection.pTable == nullptr) return;
  const VMDelimitedFile& source = *selection.pTable;
  // Must precede the mode test in the next line, which reads this object's flags. The delimiter is
  // not taken over.
  m_dwReadFlags = source.m_dwReadFlags;
  const bool asDouble = AsDouble(), asString = !asDouble && AsString();
  // Only what the source holds can be copied: the rectangle is cut to its columns and rows.
  int32_t c0 = std::max(0, std::min(selection.iFirstColumn, selection.iSecondColumn));
  int32_t c1 = std::min(source.ColumnCount() - 1, std::max(selection.iFirstColumn, selection.iSecondColumn));
  int32_t r0 = std::max(0, std::min(selection.iFirstRow, selection.iSecondRow));
  int32_t r1 = std::min(source.RowCount() - 1, std::max(selection.iFirstRow, selection.iSecondRow));
  for (int32_t c = c0; c <= c1; ++c) {
    m_oNames.push_back(source.m_oNames[c]);
    m_oFileNames.push_back(InRange(source.m_oFileNames, c) ? source.m_oFileNames[c] : std::string());
    if (asDouble) m_oDoubleColumns.emplace_back();
    if (asString) m_oTextColumns.emplace_back();
  }
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      // Rows the source column lacks are skipped: with rows 1 to 3 selected and a column of 2
      // values, only row 1 is copied. Values are missing only at the end of a column, so the
      // copied ones stay in line with their rows.
      if (asDouble && InRange(source.m_oDoubleColumns, c) && InRange(source.m_oDoubleColumns[c], r))
        m_oDoubleColumns[c - c0].push_back(source.m_oDoubleColumns[c][r]);
      if (asString && InRange(source.m_oTextColumns, c) && InRange(source.m_oTextColumns[c], r))
        m_oTextColumns[c - c0].push_back(source.m_oTextColumns[c][r]);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Names

int32_t VMDelimitedFile::GetColNameByIndex(int32_t index, std::string& name) {
  HX_DELIM_GUARD(kUnknownString, -1, {
    if (!InRange(m_oNames, index)) return Fail(kSubscriptError), -1;
    name = m_oNames[index];
    return static_cast<int32_t>(name.size());
  })
}

int32_t VMDelimitedFile::GetColNameByIndex(int32_t index, char* buffer, size_t size) {
  if (!InRange(m_oNames, index)) return Fail(kSubscriptError), -1;
  const std::string& name = m_oNames[index];
  // The buffer needs room for the terminating zero: a name of 3 characters takes a size of at
  // least 4. A buffer that is too small is left untouched, not filled with a shortened name.
  if (buffer == nullptr || size <= name.size()) return SetError(kUnknownString), -1;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  // The length excludes the terminating zero. An empty name gives 0, so only -1 means failure.
  return static_cast<int32_t>(name.size());
}

int32_t VMDelimitedFile::FindColumn(const char* name, int32_t start) const {
  if (name == nullptr) return -1;
  // Names need not be unique; the first exact match at or after start wins, and passing the last
  // hit plus 1 finds the next one. A negative start searches from 0.
  for (size_t i = static_cast<size_t>(std::max(start, 0)); i < m_oNames.size(); ++i) {
    if (m_oNames[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t VMDelimitedFile::LookUpColumn(const char* name) {
  int32_t column = FindColumn(name, 0);
  // FindColumn is const and reports a miss only by -1; this wrapper adds the error text.
  if (column < 0) SetError(kNameNotFound);
  return column;
}

int32_t VMDelimitedFile::GetColIndexByFileName(const char* name, const char* fileName, int32_t start) {
  for (size_t i = 0; fileName != nullptr && i < m_oFileNames.size(); ++i) {
    if (m_oFileNames[i] == fileName) {
      // The start is relative to the first column of that file: a file beginning at column 4 with
      // start 2 searches from column 6. The 64-bit sum cannot overflow, and a result below 0 is
      // raised to 0.
      int64_t from = static_cast<int64_t>(i) + start;
      if (from > INT32_MAX) return -1;
      return FindColumn(name, static_cast<int32_t>(std::max<int64_t>(from, 0)));
    }
  }
  // Also reached for a null file name, for which the loop does not run at all.
  SetError(kFileNameNotFound);
  return -1;
}

// ---------------------------------------------------------------------------------------
// Cells

bool VMDelimitedFile::SetValueAt(int32_t column, int32_t row, const char* text) {
  // Overwrites existing cells only, a row at the end of the column is refused; AppendValue is the
  // way to grow one. The list is chosen by the overload, not by the read flags.
  HX_DELIM_GUARD(kUnknown, false, {
    if (!InRange(m_oTextColumns, column) || !InRange(m_oTextColumns[column], row)) return Fail(kSubscriptError);
    m_oTextColumns[column][row] = text != nullptr ? text : "";
    return true;
  })
}

bool VMDelimitedFile::SetData(int32_t column, int32_t row, double value) {
  if (!InRange(m_oDoubleColumns, column) || !InRange(m_oDoubleColumns[column], row)) return Fail(kSubscriptError);
  m_oDoubleColumns[column][row] = value;
  return true;
}

bool VMDelimitedFile::AppendValue(int32_t column, const char* text) {
  // Grows this one column by a row and leaves the others as they are, so a full new row takes one
  // call per column.
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    if (!InRange(m_oTextColumns, column)) return Fail(kSubscriptError);
    m_oTextColumns[column].emplace_back(text != nullptr ? text : "");
    return true;
  })
}

bool VMDelimitedFile::AppendValue(int32_t column, double value) {
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    if (!InRange(m_oDoubleColumns, column)) return Fail(kSubscriptError);
    m_oDoubleColumns[column].push_back(value);
    return true;
  })
}

bool VMDelimitedFile::AppendValues(int32_t column, const std::vector<std::string>& values) {
  // The values are copied first because the argument may be the target column itself, and
  // inserting a vector's own range into it is not allowed.
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    if (!InRange(m_oTextColumns, column)) return Fail(kSubscriptError);
    std::vector<std::string> copy(values);
    auto& target = m_oTextColumns[column];
    target.insert(target.end(), copy.begin(), copy.end());
    return true;
  })
}

bool VMDelimitedFile::AppendValues(int32_t column, const std::vector<double>& values) {
  // Works on the double list with the same copy beforehand, so a column can be doubled by
  // appending it to itself.
  if (IsClosed()) return Fail(kClosedError);
  HX_DELIM_GUARD(kUnknown, false, {
    if (!InRange(m_oDoubleColumns, column)) return Fail(kSubscriptError);
    std::vector<double> copy(values);
    auto& target = m_oDoubleColumns[column];
    target.insert(target.end(), copy.begin(), copy.end());
    return true;
  })
}

int32_t VMDelimitedFile::GetString(int32_t column, int32_t row, std::string& text) {
  HX_DELIM_GUARD(kUnknownString, -1, {
    if (!AsString()) return SetError(kNotString), -1;
    if (!InRange(m_oTextColumns, column) || !InRange(m_oTextColumns[column], row)) return Fail(kSubscriptError), -1;
    text = m_oTextColumns[column][row];
    return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  })
}

int32_t VMDelimitedFile::GetString(int32_t column, int32_t row, char* buffer, size_t size) {
  if (!AsString()) return SetError(kNotString), -1;
  if (!InRange(m_oTextColumns, column) || !InRange(m_oTextColumns[column], row)) return Fail(kSubscriptError), -1;
  const std::string& text = m_oTextColumns[column][row];
  // Fails when the text and its terminating zero do not fit: 5 characters need a size of at least
  // 6.
  if (buffer == nullptr || size <= text.size()) return SetError(kUnknownString), -1;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int32_t>(text.size());
}

int32_t VMDelimitedFile::GetString(const char* name, int32_t row, std::string& text) {
  // The mode is checked before the name, so a call in the wrong mode reports that instead of a
  // missing column.
  if (!AsString()) return SetError(kNotString), -1;
  int32_t column = FindColumn(name, 0);
  if (column < 0) return SetError(kNameNotFound), -1;
  return GetString(column, row, text);
}

double VMDelimitedFile::GetData(int32_t column, int32_t row) {
  // Failure is signalled by the sentinel value instead of a return code, so it must be compared
  // with kDataSentinel.
  if (!AsDouble()) return SetError(kNotDouble), kDataSentinel;
  if (!InRange(m_oDoubleColumns, column) || !InRange(m_oDoubleColumns[column], row))
    return Fail(kSubscriptError), kDataSentinel;
  return m_oDoubleColumns[column][row];
}

double VMDelimitedFile::GetData(const char* name, int32_t row) {
  if (!AsDouble()) return SetError(kNotDouble), kDataSentinel;
  int32_t column = FindColumn(name, 0);
  if (column < 0) return SetError(kNameNotFound), kDataSentinel;
  return GetData(column, row);
}

int32_t VMDelimitedFile::GetColumn(int32_t column, std::vector<double>& values) {
  // Reads the double list without asking for the mode, unlike GetData. The caller gets a copy, and
  // its previous contents are replaced only after the index check.
  HX_DELIM_GUARD(kUnknownData, -1, {
    if (!InRange(m_oDoubleColumns, column)) return Fail(kSubscriptError), -1;
    values = m_oDoubleColumns[column];
    return static_cast<int32_t>(std::min<size_t>(values.size(), INT32_MAX));
  })
}

int32_t VMDelimitedFile::GetColumn(int32_t column, std::vector<std::string>& values) {
  HX_DELIM_GUARD(kUnknownData, -1, {
    if (!InRange(m_oTextColumns, column)) return Fail(kSubscriptError), -1;
    values = m_oTextColumns[column];
    return static_cast<int32_t>(std::min<size_t>(values.size(), INT32_MAX));
  })
}

int32_t VMDelimitedFile::GetColumn(const char* name, std::vector<double>& values) {
  // The error for an unknown name is set here, because FindColumn sets none; the index it returns
  // is checked again against the value list, which can be shorter than the list of names.
  int32_t column = FindColumn(name, 0);
  if (column < 0) return SetError(kNameNotFound), -1;
  return GetColumn(column, values);
}

int32_t VMDelimitedFile::GetColumn(const char* name, std::vector<std::string>& values) {
  int32_t column = FindColumn(name, 0);
  if (column < 0) return SetError(kNameNotFound), -1;
  return GetColumn(column, values);
}
