/*
 * Opens and runs one ODBC connection on an environment handle that the whole process shares.
 * OpenByDsn turns its arguments into text and options for OpenEx, which allocates a handle,
 * connects, checks the driver's conformance and records what the data source can do. ExecuteSQL
 * and ExecuteSQLGetRowCount each work on a statement of their own and report failure by a thrown
 * VMException pointer, with the driver's message left in m_szErrorText. SQLSTATE 08S01 during
 * execution leads to DropConnection, after which ReconnectIfPending connects again from the stored
 * text. Each allocated connection handle is counted under g_environmentLock, and Free releases the
 * environment once that count is zero.
 */
#include "runtime/db/odbc/VMODBCConnection.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/VMAssert.h"
#include "engine/VMException.h"
#include "engine/VMTrace.h"
#include "runtime/db/odbc/OdbcConnectionString.h"
#include "runtime/db/odbc/VMFileVersionInfo.h"

// The ODBC headers last: they define Windows-style names (BOOL among them) as macros.
#include <sql.h>
#include <sqlext.h>

namespace {

constexpr const char* kSource = "VMODBCConnection";
// OpenByDsn and Reconnect compare and strip this prefix with a literal length of 5, so a longer or
// shorter prefix needs those numbers changed too.
constexpr const char* kPrefix = "ODBC;";
// Room for the completed connection text the driver returns.
constexpr int kConnectOutSize = 4096;

// The process-wide environment, its connection count and the lock around both.
SQLHENV g_henvAllConnections = nullptr;
int32_t g_nAllocatedConnections = 0;
// The mutex is not recursive: GetEnvironment, GetAllocatedConnections, Close and Free take it
// themselves, so calling one of them while holding it would deadlock.
std::mutex g_environmentLock;

// The exception is allocated with new and thrown as a pointer, so a handler that does not rethrow
// it has to delete it, as ReconnectIfPending does. The text is a fixed phrase; the driver's own
// message stays in m_szErrorText.
[[noreturn]] void ThrowFatal(int line, const char* text) {
  throw new VMException(kSource, line, text, VMException::KIND_FATAL);
}

// Narrower than Check: SQL_NO_DATA does not count as success here, and that is what ends the fetch
// and more-results loops in ExecuteSQL.
bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Allocates the environment when there is none; under g_environmentLock.
void EnsureEnvironment() {
  if (g_henvAllConnections) return;
  // Without an environment no connection can be counted, because Free releases it only at a count
  // of zero.
  VM_ASSERT(g_nAllocatedConnections == 0, "m_nAllocatedConnections == 0", kSource, __LINE__);
  SQLHENV henv = nullptr;
  if (!Succeeded(SQLAllocEnv(&henv)) || !henv) ThrowFatal(__LINE__, "SQLAllocEnv Failed.");
  g_henvAllConnections = henv;
}

}  // namespace

VMODBCConnection::VMODBCConnection() : VMNativeObject(DT_DB_CONNECTION) {}

// Free calls the virtual Close, but during destruction that resolves to this class's version; an
// override in a derived class is not reached from here.
VMODBCConnection::~VMODBCConnection() { Free(); }

VMODBCConnection::OdbcHandle VMODBCConnection::GetEnvironment() {
  std::lock_guard<std::mutex> guard(g_environmentLock);
  return g_henvAllConnections;
}

int32_t VMODBCConnection::GetAllocatedConnections() {
  std::lock_guard<std::mutex> guard(g_environmentLock);
  return g_nAllocatedConnections;
}

// Close is called first through the virtual call; Free then calls it again, finds no handle left,
// and goes on to the environment.
void VMODBCConnection::OnClose() {
  Close();
  Free();
}

// The null handle makes FetchDiagnostics return at once, so a failure here leaves the error text
// as it was. Callers that want the driver's message fetch it with their own handle, as
// EndTransaction does.
bool VMODBCConnection::Check(int16_t returnCode) {
  if (returnCode == SQL_SUCCESS || returnCode == SQL_SUCCESS_WITH_INFO || returnCode == SQL_NO_DATA) return true;
  FetchDiagnostics(SQL_HANDLE_STMT, nullptr);
  return false;
}

// SQL_NO_DATA counts as success because an UPDATE or DELETE that matches no row may return it.
bool VMODBCConnection::CheckStatement(int16_t returnCode, OdbcHandle hstmt) {
  if (returnCode == SQL_SUCCESS || returnCode == SQL_SUCCESS_WITH_INFO || returnCode == SQL_NO_DATA) return true;
  FetchDiagnostics(SQL_HANDLE_STMT, hstmt);
  return false;
}

bool VMODBCConnection::CheckConnection(int16_t returnCode, const char* /*sourceFile*/, int /*line*/) {
  if (Succeeded(returnCode)) return true;
  FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
  return false;
}

// A null handle leaves the previous text in place. With a real handle the text is replaced, or
// emptied when no record can be read, so that an old message is not taken for the new failure.
void VMODBCConnection::FetchDiagnostics(int16_t handleKind, OdbcHandle handle) {
  if (!handle) return;
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLGetDiagRec(handleKind, handle, 1, state, &native, message, sizeof(message), &length);
  // The SQLSTATE goes into the text in brackets, for example "[08S01] ...". ExecuteSQL and
  // ExecuteSQLGetRowCount search for that code to detect a lost link, so changing this format
  // affects them.
  if (Succeeded(rc))
    snprintf(m_szErrorText, sizeof(m_szErrorText), "[%s] %s", reinterpret_cast<const char*>(state),
             reinterpret_cast<const char*>(message));
  else
    m_szErrorText[0] = 0;
}

VMString VMODBCConnection::GetConnectForDisplay() const { return OdbcConnectionString::ForDisplay(m_strConnect); }

// ---- opening and closing ------------------------------------------------------------------

bool VMODBCConnection::OpenByDsn(const char* dsn, bool exclusive, bool readOnly, const char* connect,
                                 bool useCursorLibrary) {
  // A null text becomes an empty one and fails the length test below. With "odbc;UID=u" and the
  // name Sales, the text passed on is "UID=u;DSN=Sales".
  VMString text(connect ? connect : "");
  if (text.GetLength() < 5 || strncasecmp(text.GetText(), kPrefix, 5) != 0) return false;
  text.Delete(0, 5);
  if (dsn && *dsn) {
    text += ";DSN=";
    text += dsn;
  }
  uint32_t options = 0;
  if (exclusive) options |= openExclusive;
  if (readOnly) options |= readOnlyAccess;
  if (useCursorLibrary) options |= odbcCursorLibrary;
  return OpenEx(text, options);
}

bool VMODBCConnection::OpenEx(const char* connect, uint32_t options) {
  VM_ASSERT(!((options & noOdbcDialog) && (options & forceOdbcDialog)),
            "!((dwOptions & noOdbcDialog) && (dwOptions & forceOdbcDialog))", kSource, __LINE__);
  VM_ASSERT(!(options & openExclusive), "!(dwOptions & openExclusive)", kSource, __LINE__);
  if (IsClosed()) return false;
  // A dropped connection has no handle but still has its reconnect flag set, so Close must run for
  // it as well to clear that state before the new open.
  if (m_hdbc || m_bReconnectTimer) Close();
  // This is what the caller asked for; GetConnectInfo can still lower it to false when the data
  // source turns out to be read-only.
  m_bUpdatable = (options & readOnlyAccess) == 0;
  m_strConnect = connect ? connect : "";
  // The order is fixed: some options must be set before connecting, and the checks and queries
  // need a live connection. A failure at any step frees the handle, and the same exception goes on
  // to the caller.
  try {
    AllocConnect(options);
    if (!Connect(options)) return false;
    VerifyConnect();
    GetConnectInfo();
  } catch (VMException*) {
    Free();
    throw;
  }
  // Set last, so IsOpen stays false until every step has passed.
  m_bOpen = true;
  return true;
}

void VMODBCConnection::AllocConnect(uint32_t options) {
  if (m_hdbc) return;
  {
    // The block ends the lock before the options are set. If ThrowFatal leaves it, the guard is
    // released during unwinding, before OpenEx's handler calls Free, which takes the same lock.
    std::lock_guard<std::mutex> guard(g_environmentLock);
    EnsureEnvironment();
    SQLHDBC hdbc = nullptr;
    if (!Succeeded(SQLAllocConnect(g_henvAllConnections, &hdbc)) || !hdbc) {
      FetchDiagnostics(SQL_HANDLE_ENV, g_henvAllConnections);
      ThrowFatal(__LINE__, "SQLAllocConnect Failed.");
    }
    m_hdbc = hdbc;
    // Counted as soon as the handle is stored, because Close subtracts one for every non-null
    // m_hdbc.
    ++g_nAllocatedConnections;
  }
  // The login time-out affects the connect call itself, so it has to be set before Connect. A
  // value of -1 leaves the driver's default.
  if (m_dwLoginTimeout != -1) SQLSetConnectOption(m_hdbc, SQL_LOGIN_TIMEOUT, static_cast<SQLULEN>(m_dwLoginTimeout));
  if (!m_bUpdatable) SQLSetConnectOption(m_hdbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY);
  if (options & odbcCursorLibrary) {
    // The driver manager accepts this option only before the connection is made.
    SQLSetConnectOption(m_hdbc, SQL_ODBC_CURSORS, SQL_CUR_USE_ODBC);
    m_bUsingCursorLib = true;
  }
}

bool VMODBCConnection::Connect(uint32_t options) {
  // There is no desktop window to own a driver's dialog here.
  SQLUSMALLINT completion = SQL_DRIVER_COMPLETE;
  if (options & noOdbcDialog)
    completion = SQL_DRIVER_NOPROMPT;
  else if (options & forceOdbcDialog)
    completion = SQL_DRIVER_PROMPT;

  // Keeps the caller's text, since m_strConnect is overwritten below and may have to be rebuilt
  // from this copy.
  VMString input(m_strConnect);
  std::vector<SQLCHAR> output(kConnectOutSize, 0);
  SQLSMALLINT outputLength = 0;
  SQLRETURN rc = SQLDriverConnect(m_hdbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(input.GetText())),
                                  SQL_NTS, output.data(), kConnectOutSize - 1, &outputLength, completion);
  bool connected = CheckConnection(rc, __FILE__, __LINE__);
  if (rc == SQL_NO_DATA) {
    // The user cancelled the dialog.
    Free();
    return false;
  }
  if (connected) {
    // Reconnect later uses this stored text, so a truncated one must not be kept. The driver was
    // given 4,095 bytes including the terminator: a reported length of 4,094 fits and is stored,
    // while 4,095 or more falls back to the input text.
    m_strConnect = kPrefix;
    // A completed text that did not fit would be cut: keep the one we were given then.
    if (outputLength >= 0 && outputLength < kConnectOutSize - 1)
      m_strConnect += reinterpret_cast<const char*>(output.data());
    else
      m_strConnect += input;
    return true;
  }
  ThrowFatal(__LINE__, "SQLDriverConnect Failed.");
}

// Requires at least ODBC API level 1 and the minimum SQL grammar. An unanswered query counts as a
// failure too, and OpenEx then frees the connection.
void VMODBCConnection::VerifyConnect() {
  SQLUSMALLINT level = 0;
  if (!Succeeded(SQLGetInfo(m_hdbc, SQL_ODBC_API_CONFORMANCE, &level, sizeof(level), nullptr))) {
    FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
    ThrowFatal(__LINE__, "SQLGetInfo Failed.");
  }
  if (static_cast<SQLSMALLINT>(level) < SQL_OAC_LEVEL1) ThrowFatal(__LINE__, "[API]SQLConformanceLevel Failed.");
  level = 0;
  SQLRETURN rc = SQLGetInfo(m_hdbc, SQL_ODBC_SQL_CONFORMANCE, &level, sizeof(level), nullptr);
  if (!Succeeded(rc) || static_cast<SQLSMALLINT>(level) < SQL_OSC_MINIMUM) {
    if (!Succeeded(rc)) FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
    ThrowFatal(__LINE__, "[SQL]SQLConformanceLevel Failed.");
  }
}

void VMODBCConnection::GetConnectInfo() {
  m_dwUpdateOptions = 0;
  SQLUINTEGER bits = 0;
  // All three operations must be offered: a driver that can update and delete by position but not
  // add does not get the flag.
  if (Succeeded(SQLGetInfo(m_hdbc, SQL_POS_OPERATIONS, &bits, sizeof(bits), nullptr)) &&
      (bits & (SQL_POS_UPDATE | SQL_POS_DELETE | SQL_POS_ADD)) == (SQL_POS_UPDATE | SQL_POS_DELETE | SQL_POS_ADD))
    m_dwUpdateOptions |= kUpdateBySetPosition;
  bits = 0;
  if (Succeeded(SQLGetInfo(m_hdbc, SQL_POSITIONED_STATEMENTS, &bits, sizeof(bits), nullptr)) &&
      (bits & (SQL_PS_POSITIONED_DELETE | SQL_PS_POSITIONED_UPDATE)) ==
          (SQL_PS_POSITIONED_DELETE | SQL_PS_POSITIONED_UPDATE))
    m_dwUpdateOptions |= kPositionedStatements;

  SQLUSMALLINT value = 0;
  // Zero means that transactions are not supported. A failed query is treated the same, and then
  // BeginTrans, CommitTrans and Rollback return false.
  m_bTransactions = Succeeded(SQLGetInfo(m_hdbc, SQL_TXN_CAPABLE, &value, sizeof(value), nullptr)) && value != 0;

  value = 0;
  m_nCursorCommitBehavior = Succeeded(SQLGetInfo(m_hdbc, SQL_CURSOR_COMMIT_BEHAVIOR, &value, sizeof(value), nullptr))
                                ? static_cast<int16_t>(value)
                                : -1;
  value = 0;
  m_nCursorRollbackBehavior =
      Succeeded(SQLGetInfo(m_hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, &value, sizeof(value), nullptr))
          ? static_cast<int16_t>(value)
          : -1;
  bits = 0;
  if (Succeeded(SQLGetInfo(m_hdbc, SQL_BOOKMARK_PERSISTENCE, &bits, sizeof(bits), nullptr)))
    m_dwBookmarkAttributes = bits;

  bits = 0;
  if (!Succeeded(SQLGetInfo(m_hdbc, SQL_GETDATA_EXTENSIONS, &bits, sizeof(bits), nullptr))) bits = 0;
  if (bits & SQL_GD_BOUND) m_dwUpdateOptions |= kGetDataBound;

  if (m_bUpdatable) {
    char readOnly[11] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfo(m_hdbc, SQL_DATA_SOURCE_READ_ONLY, readOnly, 10, &length);
    // Only a one-character answer other than Y keeps the connection updatable; a failed query or
    // an odd length makes it read-only.
    m_bUpdatable = Succeeded(rc) && length == 1 && readOnly[0] != 'Y';
  }
  // AllocConnect has already set this mode when the caller asked for read-only; here it also
  // covers a data source that reported itself read-only.
  if (!m_bUpdatable) SQLSetConnectOption(m_hdbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY);

  char quote[11] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLGetInfo(m_hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, 10, &length);
  // A failed query or a quote of more than one character gives a blank, and ReplaceBrackets then
  // turns single brackets into spaces.
  m_chIDQuoteChar = Succeeded(rc) && length == 1 ? quote[0] : ' ';
}

void VMODBCConnection::Close() {
  if (m_hdbc) {
    // Handles are released from the inside out: the statement, then the link, then the connection
    // handle. Each pointer is cleared, so a second Close does not free or count anything twice.
    if (m_hstmt) {
      SQLFreeStmt(m_hstmt, SQL_DROP);
      m_hstmt = nullptr;
    }
    SQLDisconnect(m_hdbc);
    SQLFreeConnect(m_hdbc);
    m_hdbc = nullptr;
    std::lock_guard<std::mutex> guard(g_environmentLock);
    --g_nAllocatedConnections;
  }
  // Closed means closed: no reconnect, no open transaction, and DBIsOpen answers 0.
  m_bOpen = false;
  m_bReconnectTimer = false;
  m_bScriptTransaction = false;
}

void VMODBCConnection::Free() {
  Close();
  // Taken only after Close has returned, because Close locks the same mutex to lower the count.
  std::lock_guard<std::mutex> guard(g_environmentLock);
  VM_ASSERT(g_nAllocatedConnections >= 0, "m_nAllocatedConnections >= 0", kSource, __LINE__);
  if (g_henvAllConnections && g_nAllocatedConnections == 0) {
    SQLFreeEnv(g_henvAllConnections);
    g_henvAllConnections = nullptr;
  }
}

// ---- time-outs ----------------------------------------------------------------------------

void VMODBCConnection::SetTimeout(int32_t& field, uint16_t option, int32_t seconds, OdbcHandle hstmt) {
  // Without a statement the value is simply stored, even over -1, so such a call turns a refused
  // time-out on again. With a statement, -1 means the driver has refused before and is not asked.
  if (!hstmt) {
    field = seconds;
    return;
  }
  if (field == -1) return;
  if (Succeeded(SQLSetStmtOption(hstmt, option, static_cast<SQLULEN>(seconds)))) {
    field = seconds;
  } else {
    FetchDiagnostics(SQL_HANDLE_STMT, hstmt);
    field = -1;
  }
}

void VMODBCConnection::SetLoginTimeout(int32_t seconds, OdbcHandle hstmt) {
  SetTimeout(m_dwLoginTimeout, SQL_LOGIN_TIMEOUT, seconds, hstmt);
}

void VMODBCConnection::SetQueryTimeout(int32_t seconds, OdbcHandle hstmt) {
  SetTimeout(m_dwQueryTimeout, SQL_QUERY_TIMEOUT, seconds, hstmt);
}

// Returns 1 when the time-out was set, 0 when the driver refused it just now, and -1 on later
// calls, as the refusal is remembered in m_dwQueryTimeout.
int VMODBCConnection::ApplyQueryTimeout(OdbcHandle hstmt) {
  if (m_dwQueryTimeout == -1) return -1;
  SQLRETURN rc = SQLSetStmtOption(hstmt, SQL_QUERY_TIMEOUT, static_cast<SQLULEN>(m_dwQueryTimeout));
  if (!Succeeded(rc)) {
    // Drivers that refuse time-outs are not asked again.
    FetchDiagnostics(SQL_HANDLE_STMT, hstmt);
    m_dwQueryTimeout = -1;
  }
  return Check(rc) ? 1 : 0;
}

void VMODBCConnection::OnSetOptions(OdbcHandle /*hstmt*/) {}

// ---- what the data source tells ------------------------------------------------------------

bool VMODBCConnection::GetServerName(char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return false;
  buffer[0] = 0;
  if (!m_hdbc) return false;
  SQLSMALLINT length = 0;
  // The length argument is a signed 16-bit number, so larger buffers are reported as 32,767 bytes.
  SQLRETURN rc = SQLGetInfo(m_hdbc, SQL_SERVER_NAME, buffer,
                            static_cast<SQLSMALLINT>(bufferSize > 32767 ? 32767 : bufferSize), &length);
  if (!Succeeded(rc)) {
    FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
    buffer[0] = 0;
    return false;
  }
  return length > 0;
}

VMString VMODBCConnection::GetDatabaseName() {
  char name[64] = {};
  SQLSMALLINT length = 0;
  if (!m_hdbc || !Succeeded(SQLGetInfo(m_hdbc, SQL_DATABASE_NAME, name, sizeof(name), &length))) {
    FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
    return VMString();
  }
  name[sizeof(name) - 1] = 0;
  return VMString(name);
}

bool VMODBCConnection::GetDriverDescription(VMString& out) {
  out.Empty();
  if (!m_hdbc) return false;
  SQLLEN module = 0;
  if (!Succeeded(SQLGetInfo(m_hdbc, SQL_DRIVER_HLIB, &module, sizeof(module), nullptr)) || module == 0) return false;
  // The driver manager's module handle is its own record, not a load address: find the
  // driver's library among the loaded ones by the file name the driver reports.
  char driverName[256] = {};
  SQLSMALLINT length = 0;
  if (!Succeeded(SQLGetInfo(m_hdbc, SQL_DRIVER_NAME, driverName, sizeof(driverName) - 1, &length))) return false;
  VMFileVersionInfo info = VMFileVersionInfo::FromLoadedLibrary(driverName);
  const VMString* values[] = {&info.CompanyName,     &info.ProductName,      &info.ProductVersion, &info.FileVersion,
                              &info.FileDescription, &info.OriginalFilename, &info.InternalName};
  // Six blanks separate the seven values, and an empty value still gets its blank, so missing
  // fields show up as consecutive spaces.
  for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
    out += *values[i];
    if (i + 1 < sizeof(values) / sizeof(values[0])) out += ' ';
  }
  return true;
}

// ---- transactions -------------------------------------------------------------------------

bool VMODBCConnection::SetAutoCommit(bool on) {
  // Switching auto-commit off makes the following statements one transaction, which lasts until
  // EndTransaction.
  return Check(SQLSetConnectOption(m_hdbc, SQL_AUTOCOMMIT, on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF));
}

// The transaction is ended before auto-commit goes back on, because switching it on commits open
// work and a rollback would come too late. The result is that of the commit or rollback, not of
// the switch.
bool VMODBCConnection::EndTransaction(bool commit) {
  SQLRETURN rc = SQLTransact(GetEnvironment(), m_hdbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
  bool result = Check(rc);
  if (!result) FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
  SetAutoCommit(true);
  return result;
}

bool VMODBCConnection::BeginTrans() {
  if (!m_bTransactions || !m_hdbc) return false;
  bool result = SetAutoCommit(false);
  // Set only when auto-commit really went off; ExecuteSQLGetRowCount reads this flag to decide
  // whether it may open and end a transaction itself.
  if (result) m_bScriptTransaction = true;
  return result;
}

bool VMODBCConnection::CommitTrans() {
  if (!m_bTransactions || !m_hdbc) return false;
  m_bScriptTransaction = false;
  return EndTransaction(true);
}

bool VMODBCConnection::Rollback() {
  if (!m_bTransactions || !m_hdbc) return false;
  m_bScriptTransaction = false;
  return EndTransaction(false);
}

// ---- statements ---------------------------------------------------------------------------

VMODBCConnection::OdbcHandle VMODBCConnection::AllocStatement() {
  SQLHSTMT hstmt = nullptr;
  // Without a connection the driver is not called; the invalid-handle code leads to the same
  // exception as a failed allocation.
  SQLRETURN rc = m_hdbc ? SQLAllocStmt(m_hdbc, &hstmt) : SQL_INVALID_HANDLE;
  if (!Succeeded(rc) || !hstmt) {
    // A statement that was never made has no diagnostics: the connection holds them.
    FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
    ThrowFatal(__LINE__, "SQLAllocStatement Failed.");
  }
  return hstmt;
}

// Accepting null lets the exception handlers call this even after the link-failure path has
// already released the statement.
void VMODBCConnection::ReleaseStatement(OdbcHandle hstmt, bool cancel) {
  if (!hstmt) return;
  if (cancel) SQLCancel(hstmt);
  SQLFreeStmt(hstmt, SQL_DROP);
}

void VMODBCConnection::ExecuteSQL(const char* sql) {
  VMPerformanceTimer timer("ExecuteSQL", true);
  OdbcHandle hstmt = AllocStatement();
  try {
    ApplyQueryTimeout(hstmt);
    OnSetOptions(hstmt);
    VMPerformanceTimer execTimer("SQLExecDirect", false);
    execTimer.Start();
    SQLRETURN rc;
    // In asynchronous mode the driver returns SQL_STILL_EXECUTING until it is done, and the call
    // is repeated with the same arguments to poll it.
    do {
      rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql ? sql : "")), SQL_NTS);
    } while (rc == SQL_STILL_EXECUTING);
    execTimer.Stop();
    if (!CheckStatement(rc, hstmt)) {
      // The statement must go before DropConnection frees the connection it belongs to. The
      // pointer is cleared so that the handler below does not release it a second time.
      if (strstr(m_szErrorText, "08S01")) {
        ReleaseStatement(hstmt, false);
        hstmt = nullptr;
        DropConnection();
      }
      ThrowFatal(__LINE__, "SQLExecDirect Failed.");
    }
    // Drain every result, so that the statement has run completely.
    for (;;) {
      // For a batch of an INSERT and a SELECT, the first pass sees 0 columns and fetches nothing,
      // SQLMoreResults moves to the SELECT, its rows are fetched and dropped, and the next
      // SQLMoreResults returns SQL_NO_DATA, which ends the loop.
      SQLSMALLINT columns = 0;
      do {
        rc = SQLNumResultCols(hstmt, &columns);
      } while (rc == SQL_STILL_EXECUTING);
      if (Succeeded(rc) && columns > 0) {
        for (;;) {
          do {
            rc = SQLFetch(hstmt);
          } while (rc == SQL_STILL_EXECUTING);
          if (!Succeeded(rc)) break;
        }
      }
      do {
        rc = SQLMoreResults(hstmt);
      } while (rc == SQL_STILL_EXECUTING);
      if (!Succeeded(rc)) break;
    }
    ReleaseStatement(hstmt, false);
  } catch (VMException*) {
    ReleaseStatement(hstmt, true);
    throw;
  }
}

int32_t VMODBCConnection::ExecuteSQLGetRowCount(const char* sql) {
  VMPerformanceTimer timer("ExecuteSQLGetRowCount", true);
  OdbcHandle hstmt = AllocStatement();
  bool ownTransaction = false;
  try {
    ApplyQueryTimeout(hstmt);
    OnSetOptions(hstmt);
    // The statement runs in a transaction of its own, unless the script has opened one:
    // that one is the script's to commit or roll back.
    if (m_bTransactions && !m_bScriptTransaction) ownTransaction = SetAutoCommit(false);
    VMPerformanceTimer execTimer("SQLExecDirect", false);
    execTimer.Start();
    SQLRETURN rc;
    do {
      rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql ? sql : "")), SQL_NTS);
    } while (rc == SQL_STILL_EXECUTING);
    execTimer.Stop();
    bool executed = CheckStatement(rc, hstmt);
    // After a lost link there is no transaction left to end, so the commit or rollback is skipped
    // and the connection is dropped instead.
    bool linkFailure = !executed && strstr(m_szErrorText, "08S01") != nullptr;
    if (ownTransaction && !linkFailure) {
      // Commit what ran; a failed statement is rolled back, never committed. The
      // statement's own error text is kept over any of the transaction's end.
      char statementError[kErrorTextSize];
      memcpy(statementError, m_szErrorText, sizeof(statementError));
      EndTransaction(executed);
      if (!executed) memcpy(m_szErrorText, statementError, sizeof(statementError));
    }
    // The transaction is over by now; clearing the flag keeps the handler below from rolling back
    // again when ThrowFatal is called.
    ownTransaction = false;
    if (!executed) {
      if (linkFailure) {
        ReleaseStatement(hstmt, false);
        hstmt = nullptr;
        DropConnection();
      }
      ThrowFatal(__LINE__, "SQLExecDirect Failed.");
    }
    // The statement has already run, so a driver that cannot give a count yields 0 rather than an
    // exception.
    SQLLEN rows = 0;
    if (!Succeeded(SQLRowCount(hstmt, &rows))) {
      FetchDiagnostics(SQL_HANDLE_STMT, hstmt);
      rows = 0;
    }
    ReleaseStatement(hstmt, false);
    return static_cast<int32_t>(rows);
  } catch (VMException*) {
    // Applies when an exception arrives while this method's own transaction is still open; a
    // script's transaction is left alone.
    if (ownTransaction && m_hdbc) {
      SQLTransact(GetEnvironment(), m_hdbc, SQL_ROLLBACK);
      SetAutoCommit(true);
    }
    ReleaseStatement(hstmt, true);
    throw;
  }
}

// Works on m_hstmt, which Reconnect allocates, and not on the local statements that ExecuteSQL and
// ExecuteSQLGetRowCount use.
int16_t VMODBCConnection::Cancel() { return m_hstmt ? SQLCancel(m_hstmt) : SQL_INVALID_HANDLE; }

// ---- a dropped connection -----------------------------------------------------------------

void VMODBCConnection::DropConnection() {
  // Releases the same handles as Close but leaves m_bOpen and the stored text. IsOpen is false
  // while the handle is null and true again once Reconnect has succeeded.
  if (m_hstmt) {
    SQLFreeStmt(m_hstmt, SQL_DROP);
    m_hstmt = nullptr;
  }
  if (m_hdbc) {
    SQLDisconnect(m_hdbc);
    SQLFreeConnect(m_hdbc);
    m_hdbc = nullptr;
    std::lock_guard<std::mutex> guard(g_environmentLock);
    --g_nAllocatedConnections;
  }
  m_bScriptTransaction = false;
  m_bReconnectTimer = true;
}

bool VMODBCConnection::Reconnect() {
  // Runs only in the state DropConnection leaves behind: reconnect pending and both handles null.
  // Otherwise the assignments below would overwrite live handles.
  if (!m_bReconnectTimer || m_hdbc || m_hstmt) return false;
  {
    std::lock_guard<std::mutex> guard(g_environmentLock);
    // The environment may be gone by now, since another connection's Free releases it when the
    // count is zero, so it is made again if needed.
    EnsureEnvironment();
    SQLHDBC hdbc = nullptr;
    if (!Succeeded(SQLAllocConnect(g_henvAllConnections, &hdbc)) || !hdbc) {
      FetchDiagnostics(SQL_HANDLE_ENV, g_henvAllConnections);
      ThrowFatal(__LINE__, "SQLAllocConnect Failed.");
    }
    m_hdbc = hdbc;
    ++g_nAllocatedConnections;
  }
  try {
    // The stored text is "ODBC;" and the driver's completed text; the driver gets the latter.
    const char* text = m_strConnect.GetText();
    if (strncasecmp(text, kPrefix, 5) == 0) text += 5;
    // The completed text is not used this time; m_strConnect keeps the one from the first connect.
    // No dialog is allowed, so the stored text has to be enough by itself.
    std::vector<SQLCHAR> output(640, 0);
    SQLSMALLINT outputLength = 0;
    SQLRETURN rc = SQLDriverConnect(m_hdbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)),
                                    static_cast<SQLSMALLINT>(strlen(text)), output.data(), 639, &outputLength,
                                    SQL_DRIVER_NOPROMPT);
    // A refused connection is an ordinary false, not an exception, and the pending flag stays set
    // for another try.
    if (!CheckConnection(rc, __FILE__, __LINE__)) {
      // Free the handle again, so that a later attempt can start over.
      SQLFreeConnect(m_hdbc);
      m_hdbc = nullptr;
      std::lock_guard<std::mutex> guard(g_environmentLock);
      --g_nAllocatedConnections;
      return false;
    }
    // This becomes the connection's own statement, the one Cancel acts on and Close or
    // DropConnection frees.
    SQLHSTMT hstmt = nullptr;
    if (!Succeeded(SQLAllocStmt(m_hdbc, &hstmt)) || !hstmt) {
      FetchDiagnostics(SQL_HANDLE_DBC, m_hdbc);
      ThrowFatal(__LINE__, "SQLAllocStatement Failed.");
    }
    m_hstmt = hstmt;
    return true;
  } catch (VMException*) {
    // Reached after the link was made but the statement was not, so the link is taken down and the
    // count lowered before the exception goes on.
    SQLDisconnect(m_hdbc);
    SQLFreeConnect(m_hdbc);
    m_hdbc = nullptr;
    {
      std::lock_guard<std::mutex> guard(g_environmentLock);
      --g_nAllocatedConnections;
    }
    throw;
  }
}

// No failure leaves this method as an exception: every one becomes false.
bool VMODBCConnection::ReconnectIfPending() {
  if (!m_bReconnectTimer) return false;
  try {
    if (!Reconnect()) return false;
  } catch (VMException* e) {
    delete e;
    return false;
  } catch (...) {
    return false;
  }
  // Cleared only after success, so after a failed attempt the next call tries again.
  m_bReconnectTimer = false;
  return true;
}

// ---- SQL text -----------------------------------------------------------------------------

void VMODBCConnection::ReplaceBrackets(VMString& sql) const {
  // With a double quote as the quote character, [my col] = 'a[1]' becomes "my col" = 'a[1]', and
  // [[x]] becomes [x].
  const char* in = sql.GetText();
  int length = sql.GetLength();
  std::vector<char> out;
  out.reserve(static_cast<size_t>(length) + 1);
  bool inLiteral = false;
  for (int i = 0; i < length; ++i) {
    char c = in[i];
    if (c == '\'') {
      // A doubled quote is an escaped quote inside a literal, or an empty literal outside one.
      // Either way the literal state is the same afterwards, so both characters are copied and
      // skipped together.
      if (i + 1 < length && in[i + 1] == '\'') {
        out.push_back(c);
        out.push_back(c);
        ++i;
        continue;
      }
      inLiteral = !inLiteral;
      out.push_back(c);
      continue;
    }
    if (inLiteral) {
      out.push_back(c);
    } else if ((c == '[' || c == ']') && i + 1 < length && in[i + 1] == c) {
      // Only the same bracket twice is an escape; the index moves past the second one so that it
      // is not read again as a quote.
      out.push_back(c);
      ++i;
    } else if (c == '[' || c == ']') {
      out.push_back(m_chIDQuoteChar);
    } else {
      out.push_back(c);
    }
  }
  // The result is built separately because in points into sql's own buffer, which must stay
  // unchanged until the loop is done.
  sql.Empty();
  sql.Append(out.data(), static_cast<int>(out.size()));
}
