#pragma once
// The engine's connection to an ODBC data source (unixODBC's driver manager): one
// connection handle on the process-wide ODBC environment. It opens a connection text,
// learns what the data source can do, applies log-in and query time-outs, runs
// transactions and executes statements that return no record set.
//
// The script's Database object is a VMODBC (a record set) that derives from this class.
//
// The process-wide environment and its connection count are shared by every connection
// object of the process and guarded, so engines on several threads may connect at once.
//
// The connection text holds the password: it is never printed, logged or put into an
// error text (GetConnectForDisplay gives a copy without it). The error text holds the
// driver's first diagnostic record of the last failed call, "[SQLSTATE] message".
#include <cstdint>

#include "engine/VMNativeObject.h"
#include "engine/VMString.h"
#include "engine/VMValueType.h"

class VMODBCConnection : public VMNativeObject {
 public:
  // ODBC handles (SQLHENV, SQLHDBC, SQLHSTMT are all pointers).
  using OdbcHandle = void*;

  // Open options (dwOptions).
  enum : uint32_t {
    openExclusive = 1,      // not supported; callers never pass it
    readOnlyAccess = 2,     // open read-only
    odbcCursorLibrary = 4,  // use the ODBC cursor library
    noOdbcDialog = 8,       // never show the driver's log-in dialog
    forceOdbcDialog = 0x10  // always show it; not together with noOdbcDialog
  };
  // Update options (a bit set learnt from the data source).
  enum : uint32_t {
    kUpdateBySetPosition = 1,   // update, delete and add by position
    kPositionedStatements = 2,  // positioned delete and update
    kGetDataBound = 4           // column data can be read from bound columns
  };
  static constexpr int kErrorTextSize = 1024;
  static constexpr int32_t kDefaultTimeout = 5;

  VMODBCConnection();
  ~VMODBCConnection() override;

  // "ODBC;" followed by the connection text (letter case of the prefix free), plus
  // ";DSN=<name>" when a data-source name is given. False without touching the driver
  // when the prefix is missing.
  virtual bool OpenByDsn(const char* dsn, bool exclusive, bool readOnly, const char* connect, bool useCursorLibrary);
  // Connects with the text. False when the user cancelled the driver's dialog; a failed
  // allocation, connection or conformance check throws a VMException (kind 3) after the
  // connection has been freed again. A connection already open is closed first.
  virtual bool OpenEx(const char* connect, uint32_t options);
  // Disconnects and frees the connection handle; afterwards IsOpen is false.
  virtual void Close();
  // Sets the statement's query time-out; -1 when time-outs are disabled.
  virtual int ApplyQueryTimeout(OdbcHandle hstmt);
  // The one success rule: 0, 1 and 100 succeed.
  virtual bool Check(int16_t returnCode);
  // A hook for derived classes, called on every statement ExecuteSQL and
  // ExecuteSQLGetRowCount allocate.
  virtual void OnSetOptions(OdbcHandle hstmt);

  // Close, then free the environment when no connection of the process is left.
  void Free();

  bool IsOpen() const { return m_bOpen && m_hdbc != nullptr; }
  bool CanTransact() const { return m_bTransactions; }
  bool CanUpdate() const { return m_bUpdatable; }

  void SetLoginTimeout(int32_t seconds, OdbcHandle hstmt = nullptr);
  void SetQueryTimeout(int32_t seconds, OdbcHandle hstmt = nullptr);
  int32_t GetLoginTimeout() const { return m_dwLoginTimeout; }
  int32_t GetQueryTimeout() const { return m_dwQueryTimeout; }

  // The driver's server name into buffer; true when it gave one.
  bool GetServerName(char* buffer, int bufferSize);
  // The current database (at most 63 characters); empty when the driver fails.
  VMString GetDatabaseName();
  // "Company Product ProductVersion FileVersion Description OriginalName InternalName"
  // of the driver's library.
  bool GetDriverDescription(VMString& out);

  // A transaction the script opens: the statements up to CommitTrans or Rollback are one.
  bool BeginTrans();
  // End the script's transaction; auto-commit is turned back on whatever the result.
  bool CommitTrans();
  bool Rollback();
  bool InTransaction() const { return m_bScriptTransaction; }

  // Runs a statement and discards its results; a failure throws a VMException.
  void ExecuteSQL(const char* sql);
  // Runs a statement (in a transaction of its own when the data source has them and the
  // script has not opened one) and returns the affected-row count. A failure rolls that
  // transaction back and throws a VMException.
  int32_t ExecuteSQLGetRowCount(const char* sql);

  // Cancels processing on the connection's own statement; the ODBC return code.
  int16_t Cancel();
  // After a connection dropped by a communication-link failure, connects again.
  bool ReconnectIfPending();
  bool IsReconnectPending() const { return m_bReconnectTimer; }

  // Turns bracket quoting of names into the data source's identifier quote character:
  // "[[" and "]]" become "[" and "]", a single bracket the quote; '...' literals stay.
  void ReplaceBrackets(VMString& sql) const;

  // The text the connection was opened with: "ODBC;" and the driver's completed text.
  // It holds the password: never print or log it.
  const VMString& GetConnect() const { return m_strConnect; }
  VMString GetConnectForDisplay() const;
  const char* GetErrorText() const { return m_szErrorText; }
  char GetIdentifierQuoteChar() const { return m_chIDQuoteChar; }
  int16_t GetCursorCommitBehavior() const { return m_nCursorCommitBehavior; }
  int16_t GetCursorRollbackBehavior() const { return m_nCursorRollbackBehavior; }
  uint32_t GetUpdateOptions() const { return m_dwUpdateOptions; }
  uint32_t GetBookmarkPersistence() const { return m_dwBookmarkAttributes; }
  bool UsesCursorLibrary() const { return m_bUsingCursorLib; }
  OdbcHandle GetConnectionHandle() const { return m_hdbc; }

  // The process-wide environment (null when no connection exists) and its count.
  static OdbcHandle GetEnvironment();
  static int32_t GetAllocatedConnections();

 protected:
  // Reads the first diagnostic record of handle (kind 2 connection, 3 statement) into
  // the error text; nothing for a null handle.
  void FetchDiagnostics(int16_t handleKind, OdbcHandle handle);
  // Success for 0 and 1; otherwise the connection's diagnostics are fetched.
  bool CheckConnection(int16_t returnCode, const char* sourceFile, int line);
  // The dropped state after a communication-link failure: no handles, reconnect pending.
  void DropConnection();
  bool Reconnect();

  void OnClose() override;

 private:
  // Stores a login or query time-out: kept for later without a statement, else set on it
  // (a refusal records the diagnostics and -1, after which the time-out is never set).
  void SetTimeout(int32_t& field, uint16_t option, int32_t seconds, OdbcHandle hstmt);
  void AllocConnect(uint32_t options);
  bool Connect(uint32_t options);
  void VerifyConnect();
  void GetConnectInfo();
  bool SetAutoCommit(bool on);
  bool EndTransaction(bool commit);
  bool CheckStatement(int16_t returnCode, OdbcHandle hstmt);
  OdbcHandle AllocStatement();
  void ReleaseStatement(OdbcHandle hstmt, bool cancel);

  OdbcHandle m_hdbc = nullptr;
  bool m_bUsingCursorLib = false;
  char m_chIDQuoteChar = ' ';
  VMString m_strConnect;
  bool m_bUpdatable = true;
  bool m_bTransactions = false;
  int16_t m_nCursorCommitBehavior = -1;
  int16_t m_nCursorRollbackBehavior = -1;
  uint32_t m_dwUpdateOptions = 0;
  uint32_t m_dwBookmarkAttributes = 0;
  int32_t m_dwLoginTimeout = kDefaultTimeout;
  OdbcHandle m_hstmt = nullptr;
  int32_t m_dwQueryTimeout = kDefaultTimeout;
  bool m_bReconnectTimer = false;
  char m_szErrorText[kErrorTextSize] = {};
  bool m_bOpen = false;
  // The script opened a transaction (BeginTrans) that is not ended yet.
  bool m_bScriptTransaction = false;
};
