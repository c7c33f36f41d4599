/*
 * Runs queries over an ODBC connection and reads their rows column by column with SQLGetData.
 * ExecuteQuery drops the earlier statement, executes a new one, lets DescribeColumns build a
 * buffer object for each result column and moves to the first row. The Move methods then shift the
 * cursor through Fetch, and FetchRow fills the buffers from the row it stands on. They share the
 * statement, the columns and the EOF, BOF and empty flags, which CloseResultSet resets together. A
 * failure inside ExecuteQuery ends there too, so no half-described result is left behind.
 */
#include "runtime/db/odbc/VMODBC.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/VMByteArray.h"
#include "engine/VMException.h"
#include "engine/VMOutput.h"

namespace {

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The bytes a chunked read delivered: all of a chunk the driver cut (or could not size),
// else what the indicator says.
int ChunkBytes(SQLRETURN rc, SQLLEN indicator, int room) {
  // For a cut chunk the indicator tells the length that was still to be read, not what the buffer
  // holds. With a room of 100, an indicator of 250 gives 100, and one of 40 with SQL_SUCCESS gives
  // 40.
  if (rc == SQL_SUCCESS_WITH_INFO || indicator == SQL_NO_TOTAL || indicator < 0 || indicator > room) return room;
  return static_cast<int>(indicator);
}

}  // namespace

VMODBCRowListener::~VMODBCRowListener() = default;

VMODBC::VMODBC() = default;

// The columns are raw owning pointers, so they have to be freed here along with the statement.
VMODBC::~VMODBC() { CloseResultSet(); }

// The statement was allocated on the connection's handle, so it is released before the base class
// does its own closing.
void VMODBC::OnClose() {
  CloseResultSet();
  VMODBCConnection::OnClose();
}

// May be called repeatedly: without a statement it only sets the flags.
void VMODBC::CloseResultSet() {
  if (m_hResultStatement) {
    SQLFreeStmt(m_hResultStatement, SQL_CLOSE);
    SQLFreeStmt(m_hResultStatement, SQL_DROP);
    m_hResultStatement = nullptr;
    FreeColumns();
  }
  m_bEOF = m_bBOF = m_bEmpty = true;
}

void VMODBC::Close() {
  CloseResultSet();
  VMODBCConnection::Close();
}

// Both containers point to the same objects, so they are deleted through the vector alone.
// Pointers obtained from GetColumn or GetColumnByName dangle afterwards.
void VMODBC::FreeColumns() {
  for (VMODBCColumn* column : m_oColumns) delete column;
  m_oColumns.clear();
  m_oColumnMap.clear();
  m_nColumnCount = 0;
}

VMODBCColumn* VMODBC::GetColumn(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(m_oColumns.size())) return nullptr;
  return m_oColumns[static_cast<size_t>(index)];
}

VMODBCColumn* VMODBC::GetColumnByName(const char* name) const {
  if (!name) return nullptr;
  auto it = m_oColumnMap.find(name);
  return it == m_oColumnMap.end() ? nullptr : it->second;
}

// Takes ownership of the column. A later column with a name already in the map can be reached by
// position only.
void VMODBC::AddColumn(VMODBCColumn* column) {
  m_oColumns.push_back(column);
  m_oColumnMap.emplace(column->m_szColumnName, column);  // the first of a name stays
  ++m_nColumnCount;
}

bool VMODBC::ExecuteQuery(const char* sql) {
  m_bEOF = m_bBOF = m_bEmpty = false;
  if (m_hResultStatement) {
    SQLFreeStmt(m_hResultStatement, SQL_CLOSE);
    SQLFreeStmt(m_hResultStatement, SQL_DROP);
    m_hResultStatement = nullptr;
    FreeColumns();
  }
  SQLHSTMT hstmt = nullptr;
  if (!IsClosed() && GetConnectionHandle() && Succeeded(SQLAllocStmt(GetConnectionHandle(), &hstmt)) && hstmt) {
    m_hResultStatement = hstmt;
    // The cursor attributes have to be set before execution. MovePrev, MoveToEnd and the absolute
    // moves need a scrollable cursor; the results of both calls are ignored, so execution goes on
    // even if the driver declines them.
    SQLSetStmtAttr(hstmt, SQL_ATTR_CURSOR_SCROLLABLE, reinterpret_cast<SQLPOINTER>(SQL_SCROLLABLE), SQL_IS_INTEGER);
    SQLSetStmtAttr(hstmt, SQL_ATTR_CURSOR_SENSITIVITY, reinterpret_cast<SQLPOINTER>(SQL_INSENSITIVE), SQL_IS_INTEGER);
  } else {
    FetchDiagnostics(SQL_HANDLE_DBC, GetConnectionHandle());
  }
  SQLRETURN rc = m_hResultStatement
                     ? SQLExecDirect(m_hResultStatement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql ? sql : "")),
                                     static_cast<SQLINTEGER>(strlen(sql ? sql : "")))
                     : SQL_INVALID_HANDLE;
  if (!Succeeded(rc)) {
    // SQL_NO_DATA, which an update or delete that touched no row can give, is not reported as an
    // error, yet the method still returns false.
    if (rc != SQL_NO_DATA) FetchDiagnostics(SQL_HANDLE_STMT, m_hResultStatement);
    // No result: the state a record set has before its first query.
    CloseResultSet();
    return false;
  }
  bool described;
  // Exceptions are thrown as pointers here, hence the catch by pointer; the statement and any
  // columns are released before the same exception travels on.
  try {
    described = DescribeColumns();
  } catch (VMException*) {
    CloseResultSet();
    throw;
  }
  if (!described) {
    CloseResultSet();
    return false;
  }
  // Columns are read by FetchRow, never bound.
  m_bAllBound = false;
  // The result of this move is not passed on: a query that finds no rows still returns true, with
  // EOF and empty set and BOF clear.
  MoveToStart();
  return true;
}

// Builds the columns in order, numbered from 1 as ODBC counts them. On failure only the column in
// hand is deleted here; those already added are left for the caller's CloseResultSet.
bool VMODBC::DescribeColumns() {
  if (!m_hResultStatement) {
    SendToApiTracer("%s", "ERROR!!!!! >>>NO STATEMENT HANDLE<<<");
    throw new VMException("VMODBC", __LINE__, "Invalid Connection or SQL State", VMException::KIND_INFO);
  }
  if (!IsOpen()) {
    SendToApiTracer("%s", "ERROR!!!!! >>>DB CONNECTION CLOSED<<<");
    throw new VMException("VMODBC", __LINE__, "Invalid Connection or SQL State", VMException::KIND_INFO);
  }
  SQLSMALLINT count = 0;
  SQLRETURN rc = SQLNumResultCols(m_hResultStatement, &count);
  if (!Succeeded(rc)) {
    ReportError(rc);
    return false;
  }
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    auto* column = new VMODBCColumn(i);
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLSMALLINT length = 0;
    SQLLEN number = 0;
    // Each further call runs only if the one before it succeeded, so rc holds the first failure
    // when it is checked below.
    rc = SQLDescribeCol(m_hResultStatement, i, nullptr, 0, nullptr, &sqlType, &size, &digits, &nullable);
    if (Succeeded(rc))
      rc = SQLColAttribute(m_hResultStatement, i, SQL_COLUMN_TYPE_NAME, column->m_szTypeName, VMODBCColumn::kNameSize,
                           &length, nullptr);
    if (Succeeded(rc)) {
      rc = SQLColAttribute(m_hResultStatement, i, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &number);
      column->m_lDisplaySize = static_cast<int32_t>(number);
    }
    if (Succeeded(rc))
      rc = SQLColAttribute(m_hResultStatement, i, SQL_COLUMN_NAME, column->m_szColumnName, VMODBCColumn::kNameSize,
                           &length, nullptr);
    if (Succeeded(rc))
      rc = SQLColAttribute(m_hResultStatement, i, SQL_COLUMN_TABLE_NAME, column->m_szTableName, VMODBCColumn::kNameSize,
                           &length, nullptr);
    if (!Succeeded(rc)) {
      ReportError(rc);
      delete column;
      return false;
    }
    // Forcing a zero into the last byte keeps the strlen below inside the array, even for a name
    // that filled it.
    column->m_szTypeName[VMODBCColumn::kNameSize - 1] = 0;
    column->m_szColumnName[VMODBCColumn::kNameSize - 1] = 0;
    column->m_szTableName[VMODBCColumn::kNameSize - 1] = 0;
    // A name cut at the buffer's end may stop inside a character. If it ends with two bytes of a
    // three-byte character, both are dropped. This comes before AddColumn, which uses the name as
    // the map key.
    column->m_szColumnName[VMODBCColumn::WholeUtf8Length(column->m_szColumnName,
                                                         static_cast<int>(strlen(column->m_szColumnName)))] = 0;
    column->m_dwColumnSize = static_cast<uint32_t>(size);
    column->m_nDecimalDigits = digits;
    column->m_nNullable = nullable;
    // One column of a type AllocateBuffer does not know makes the whole query fail.
    if (!column->AllocateBuffer(sqlType)) {
      delete column;
      return false;
    }
    if (column->GetBufferKind() == VMODBCColumn::kBinary) m_bBindColumns = false;
    AddColumn(column);
  }
  return true;
}

// Running out of rows is an ordinary end and sets all three flags; the Move methods then overwrite
// EOF and BOF to suit their direction. The empty flag stays set until the next query, even if the
// result did have rows.
void VMODBC::ReportError(int16_t returnCode) {
  if (returnCode == SQL_NO_DATA) {
    m_bEOF = m_bBOF = m_bEmpty = true;
    return;
  }
  FetchDiagnostics(SQL_HANDLE_STMT, m_hResultStatement);
}

bool VMODBC::Fetch(int16_t orientation, int32_t offset, int16_t& returnCode) {
  if (!m_hResultStatement) {
    returnCode = SQL_INVALID_HANDLE;
    return false;
  }
  returnCode = SQLFetchScroll(m_hResultStatement, orientation, offset);
  // SQL_SUCCESS_WITH_INFO still counts as success, but its diagnostics are collected too.
  if (returnCode != SQL_SUCCESS) ReportError(returnCode);
  return Succeeded(returnCode);
}

bool VMODBC::MoveNext() {
  int16_t rc;
  bool ok = Fetch(SQL_FETCH_NEXT, 0, rc);
  // The flags are written after Fetch because ReportError sets them all when there is no data;
  // stepping past the last row thus ends with EOF set and BOF clear.
  m_bBOF = false;
  m_bEOF = rc == SQL_NO_DATA;
  return ok;
}

bool VMODBC::MovePrev() {
  int16_t rc;
  bool ok = Fetch(SQL_FETCH_PRIOR, 0, rc);
  m_bEOF = false;
  m_bBOF = rc == SQL_NO_DATA;
  return ok;
}

bool VMODBC::MoveToStart() {
  int16_t rc;
  bool ok = Fetch(SQL_FETCH_FIRST, 0, rc);
  // BOF is set while the cursor stands on the first row itself, which FetchRow can read.
  m_bBOF = ok;
  if (ok) m_bEOF = false;
  return ok;
}

bool VMODBC::MoveToEnd() {
  int16_t rc;
  bool ok = Fetch(SQL_FETCH_LAST, 0, rc);
  // EOF is set here with the cursor on the last row, so that row can still be fetched.
  m_bEOF = ok;
  if (ok) m_bBOF = false;
  return ok;
}

bool VMODBC::MoveFromStartBy(int32_t n) {
  int16_t rc;
  // ODBC takes 3 as the third row; 0 lies before the first row, gives no data and so sets BOF.
  bool ok = Fetch(SQL_FETCH_ABSOLUTE, n, rc);
  m_bEOF = false;
  m_bBOF = rc == SQL_NO_DATA;
  return ok;
}

bool VMODBC::MoveFromEndBy(int32_t n) {
  int16_t rc;
  // Both 3 and -3 become -3, the third row from the end in ODBC. INT32_MIN has no positive
  // counterpart in 32 bits and would overflow std::abs, so it is replaced by -INT32_MAX.
  int32_t offset = n == INT32_MIN ? -INT32_MAX : -std::abs(n);
  bool ok = Fetch(SQL_FETCH_ABSOLUTE, offset, rc);
  m_bBOF = false;
  m_bEOF = rc == SQL_NO_DATA;
  return ok;
}

bool VMODBC::MoveAheadBy(int32_t n) {
  if (n < 1) return false;
  // Going through MoveNext keeps the flags current at every step. After a failure partway the
  // steps already made are not undone.
  for (int32_t i = 0; i < n; ++i)
    if (!MoveNext()) return false;
  return true;
}

bool VMODBC::MoveBackBy(int32_t n) {
  if (n < 1) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!MovePrev()) return false;
  return true;
}

// ---- reading the current row ---------------------------------------------------------------

bool VMODBC::ReadColumn(VMODBCColumn& column) {
  SQLHSTMT hstmt = m_hResultStatement;
  SQLUSMALLINT number = static_cast<SQLUSMALLINT>(column.m_nColumnNumber);
  SQLLEN indicator = 0;
  SQLRETURN rc = SQL_SUCCESS;
  // A case that fails breaks out with rc set, and the check after the switch reports it. The long
  // text and binary kinds clear their buffers before the first read; the others write to the
  // column only after a successful one.
  switch (column.GetBufferKind()) {
    case VMODBCColumn::kText: {
      // The array is one byte longer than the size told to the driver and starts as zeros, so the
      // text in it is terminated.
      char buffer[VMODBCColumn::kTextBufferSize + 1] = {};
      rc = SQLGetData(hstmt, number, SQL_C_CHAR, buffer, VMODBCColumn::kTextBufferSize, &indicator);
      if (!Succeeded(rc)) break;
      if (indicator == SQL_NULL_DATA) {
        column.SetNull(true);
        break;
      }
      column.SetNull(false);
      int length = static_cast<int>(strnlen(buffer, VMODBCColumn::kTextBufferSize - 1));
      // A text cut at the buffer's end must not end in half a character.
      if (indicator == SQL_NO_TOTAL || indicator > length) length = VMODBCColumn::WholeUtf8Length(buffer, length);
      column.TextBuffer().Empty();
      column.TextBuffer().Append(buffer, length);
      break;
    }
    case VMODBCColumn::kWideText: {
      uint16_t buffer[VMODBCColumn::kTextBufferSize / 2] = {};
      rc = SQLGetData(hstmt, number, SQL_C_WCHAR, buffer, VMODBCColumn::kTextBufferSize, &indicator);
      if (!Succeeded(rc)) break;
      if (indicator == SQL_NULL_DATA) {
        column.SetNull(true);
        break;
      }
      column.SetNull(false);
      // Two bytes of the buffer are left for the terminator, and halving turns bytes into UTF-16
      // units.
      int units = ChunkBytes(rc, indicator, VMODBCColumn::kTextBufferSize - 2) / 2;
      int end = 0;
      while (end < units && buffer[end]) ++end;
      // A high surrogate left here at the end of a cut text is dropped, since this kind reads no
      // further chunk.
      uint16_t pending = 0;
      column.TextBuffer().Empty();
      VMODBCColumn::AppendUtf16(column.TextBuffer(), buffer, end, pending);
      break;
    }
    case VMODBCColumn::kLongText:
    case VMODBCColumn::kLongWideText: {
      bool wide = column.GetBufferKind() == VMODBCColumn::kLongWideText;
      std::vector<char> buffer(VMODBCColumn::kChunkSize);
      uint16_t pending = 0;
      VMString& text = column.TextBuffer();
      text.Empty();
      column.SetNull(false);
      // Repeated SQLGetData calls on one column deliver a long value piece by piece:
      // SQL_SUCCESS_WITH_INFO means more may follow, SQL_SUCCESS marks the last piece.
      for (;;) {
        memset(buffer.data(), 0, buffer.size());
        rc = SQLGetData(hstmt, number, wide ? SQL_C_WCHAR : SQL_C_CHAR, buffer.data(), VMODBCColumn::kChunkSize,
                        &indicator);
        if (rc == SQL_NO_DATA) {
          rc = SQL_SUCCESS;
          break;
        }
        if (!Succeeded(rc)) break;
        if (indicator == SQL_NULL_DATA) {
          column.SetNull(true);
          break;
        }
        // The driver ends each piece with a terminator, one byte for narrow text and two for wide,
        // which must not be counted as data.
        int bytes = ChunkBytes(rc, indicator, VMODBCColumn::kChunkSize - (wide ? 2 : 1));
        if (wide) {
          // Because pending lives outside the loop, a surrogate pair split between two chunks
          // still becomes one character.
          VMODBCColumn::AppendUtf16(text, reinterpret_cast<const uint16_t*>(buffer.data()), bytes / 2, pending);
        } else {
          text.Append(buffer.data(), bytes);
        }
        // All the rest arrived with this chunk.
        if (rc == SQL_SUCCESS) break;
      }
      // A high surrogate with nothing after it.
      if (pending) text.Append("\xEF\xBF\xBD", 3);
      break;
    }
    case VMODBCColumn::kInt64: {
      // The number is fetched as decimal text and parsed; a 64-bit value needs at most 19 digits
      // and a sign, so 50 bytes are ample.
      char buffer[50] = {};
      rc = SQLGetData(hstmt, number, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
      if (!Succeeded(rc)) break;
      if (indicator == SQL_NULL_DATA) {
        column.SetNull(true);
        break;
      }
      column.SetNull(false);
      buffer[sizeof(buffer) - 1] = 0;
      int64_t value = strtoll(buffer, nullptr, 10);
      memcpy(column.GetRawBuffer(), &value, sizeof(value));
      break;
    }
    case VMODBCColumn::kBinary: {
      VMByteArray* bytes = column.BytesBuffer();
      int chunk = column.GetBinaryChunk();
      bytes->RemoveAll();
      // One chunk's worth is kept; bytes offered beyond it are dropped.
      bytes->SetSize(chunk, -1);
      column.SetNull(false);
      std::vector<char> buffer(static_cast<size_t>(chunk));
      for (;;) {
        memset(buffer.data(), 0, buffer.size());
        rc = SQLGetData(hstmt, number, SQL_C_BINARY, buffer.data(), chunk, &indicator);
        if (rc == SQL_NO_DATA) {
          rc = SQL_SUCCESS;
          break;
        }
        if (!Succeeded(rc)) break;
        if (indicator == SQL_NULL_DATA) {
          column.SetNull(true);
          break;
        }
        // Binary data has no terminator, so the full chunk counts as room, unlike in the text
        // cases.
        int count = ChunkBytes(rc, indicator, chunk);
        for (int i = 0; i < count; ++i) bytes->Add(static_cast<unsigned char>(buffer[static_cast<size_t>(i)]));
        if (rc == SQL_SUCCESS) break;
      }
      // The value is the bytes read, not the whole chunk's room.
      bytes->FreeExtra();
      break;
    }
    case VMODBCColumn::kDirect: {
      // Sixteen bytes is the largest size AllocateBuffer gives a direct kind. The whole buffer is
      // copied below, so a 4-byte value is followed by 12 zero bytes.
      unsigned char buffer[16] = {};
      rc = SQLGetData(hstmt, number, column.m_nCType, buffer, column.GetRawSize(), &indicator);
      if (!Succeeded(rc)) break;
      if (indicator == SQL_NULL_DATA) {
        column.SetNull(true);
        break;
      }
      column.SetNull(false);
      memcpy(column.GetRawBuffer(), buffer, sizeof(buffer));
      break;
    }
    case VMODBCColumn::kNone:
      return true;
  }
  // SQL_NO_DATA is let through as read; passing it to ReportError would set the cursor flags
  // although the cursor has not moved.
  if (!Succeeded(rc) && rc != SQL_NO_DATA) {
    ReportError(rc);
    return false;
  }
  return true;
}

void VMODBC::FetchRow(VMODBCRowListener* listener) {
  // m_bAllBound starts as true and is cleared by the first successful query.
  if (m_bAllBound || !m_hResultStatement) return;
  bool failed = false;
  // Columns are read in rising order, since many drivers let SQLGetData move only towards higher
  // column numbers.
  for (VMODBCColumn* column : m_oColumns)
    if (!ReadColumn(*column)) failed = true;
  if (!failed && listener) listener->OnRowFetched(*this);
}
