#pragma once
// The script's Database object: an ODBC connection that also holds one scrollable
// result set. A script executes a query, moves a cursor over its rows, fetches the
// current row into the columns' buffers (FetchRow) and reads the fields from them;
// moving never fetches.
//
// Flags: EOF (past the last row), BOF (at or before the first row) and empty (a fetch
// found no data; a new query clears it). Close ends the result set and the connection.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/db/odbc/VMODBCColumn.h"
#include "runtime/db/odbc/VMODBCConnection.h"

class VMODBC;

// Told of every row FetchRow read without a failing column.
class VMODBCRowListener {
 public:
  virtual ~VMODBCRowListener();
  virtual void OnRowFetched(VMODBC& recordSet) = 0;
};

class VMODBC : public VMODBCConnection {
 public:
  static constexpr int32_t kTypeCode = DT_DB_CONNECTION;

  VMODBC();
  ~VMODBC() override;

  // Ends the result set, then the connection (DBIsOpen answers 0 afterwards).
  void Close() override;
  // Ends the result set only: closes its cursor, frees the statement and the columns,
  // and sets EOF, BOF and empty.
  void CloseResultSet();

  // Executes sql (unchanged) and stands on its first row. False when it fails or gives
  // no result set (the record set is then without result: EOF, BOF and empty set).
  bool ExecuteQuery(const char* sql);

  bool MoveNext();
  bool MovePrev();
  bool MoveToStart();
  bool MoveToEnd();
  // The row n counted from the start (1 is the first) or from the end (either sign).
  bool MoveFromStartBy(int32_t n);
  bool MoveFromEndBy(int32_t n);
  // n single moves, stopping at the first failure; true when all n moved (n below 1
  // moves nothing and is false).
  bool MoveAheadBy(int32_t n);
  bool MoveBackBy(int32_t n);

  // Reads the current row into the columns' buffers. A failing column keeps what it
  // had and the next one is still read; the listener hears of rows read completely.
  void FetchRow(VMODBCRowListener* listener = nullptr);
  void FreeColumns();

  bool IsEOF() const { return m_bEOF; }
  bool IsBOF() const { return m_bBOF; }
  bool IsEmptySet() const { return m_bEmpty; }
  bool IsAllBound() const { return m_bAllBound; }
  bool HasResultSet() const { return m_hResultStatement != nullptr; }

  int32_t GetColumnCount() const { return m_nColumnCount; }
  // The column at a 0-based position; null outside 0 .. count - 1.
  VMODBCColumn* GetColumn(int32_t index) const;
  // The first column of exactly that name (letter case counts); null when none.
  VMODBCColumn* GetColumnByName(const char* name) const;

 protected:
  bool DescribeColumns();
  void OnClose() override;

 private:
  bool Fetch(int16_t orientation, int32_t offset, int16_t& returnCode);
  void ReportError(int16_t returnCode);
  void AddColumn(VMODBCColumn* column);
  bool ReadColumn(VMODBCColumn& column);

  bool m_bEOF = true;
  bool m_bBOF = true;
  bool m_bEmpty = true;
  bool m_bAllBound = true;
  // Columns are never bound (a binary column switches it off; nothing switches it on).
  bool m_bBindColumns = false;
  OdbcHandle m_hResultStatement = nullptr;
  std::vector<VMODBCColumn*> m_oColumns;
  std::map<std::string, VMODBCColumn*> m_oColumnMap;
  int32_t m_nColumnCount = 0;
};
