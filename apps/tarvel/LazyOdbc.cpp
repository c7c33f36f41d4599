// The ODBC driver manager and installer entry points the database built-ins call, each
// forwarding to the system's driver manager, which is loaded the first time one is called.
//
// Only a script that uses an ODBC data source reaches them, so every other run no longer
// maps, binds and relocates the driver manager (nor the module loader it brings) at
// start-up. The libraries go into the global scope with lazy binding, as start-up
// dependencies would, so the drivers they load share them. The host exports no symbols,
// so these forwarders are seen by the database code linked into it and by nothing else.
//
// Where a library cannot be loaded, every call fails as the driver manager fails a call
// it cannot carry out (SQL_ERROR, FALSE, no handle), and the reason is written to standard
// error once.
//
// Thread rule: the first call may come from any thread; the loading happens once.
#include <dlfcn.h>

#include <cstdio>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace {

void* Load(const char* name) {
  void* handle = dlopen(name, RTLD_LAZY | RTLD_GLOBAL);
  if (!handle) {
    const char* reason = dlerror();
    fprintf(stderr, "tarvel: ODBC is not available: cannot load %s: %s\n", name, reason ? reason : "unknown error");
  }
  return handle;
}

void* DriverManager() {
  static void* const handle = Load("libodbc.so.2");
  return handle;
}

void* Installer() {
  static void* const handle = Load("libodbcinst.so.2");
  return handle;
}

template <typename F>
F Find(void* library, const char* name) {
  return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace

// One forwarder per entry point: the entry is looked up once, and a missing library or
// entry gives the failure value.
#define HX_FORWARD(library, failure, result, name, parameters, arguments)                          \
  result INSTAPI name parameters {                                                                \
    static const auto real = Find<result(INSTAPI*) parameters>(library(), #name);                  \
    return real ? real arguments : failure;                                                       \
  }

extern "C" {

HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLAllocConnect, (SQLHENV env, SQLHDBC* dbc), (env, dbc))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLAllocStmt, (SQLHDBC dbc, SQLHSTMT* stmt), (dbc, stmt))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLCancel, (SQLHSTMT stmt), (stmt))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLColAttribute,
           (SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text, SQLSMALLINT size,
            SQLSMALLINT* length, SQLLEN* number),
           (stmt, column, field, text, size, length, number))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLDescribeCol,
           (SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT size, SQLSMALLINT* length,
            SQLSMALLINT* type, SQLULEN* columnSize, SQLSMALLINT* digits, SQLSMALLINT* nullable),
           (stmt, column, name, size, length, type, columnSize, digits, nullable))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLDisconnect, (SQLHDBC dbc), (dbc))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLDriverConnect,
           (SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outSize,
            SQLSMALLINT* outLength, SQLUSMALLINT completion),
           (dbc, window, in, inLength, out, outSize, outLength, completion))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLExecDirect, (SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length),
           (stmt, text, length))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLFetch, (SQLHSTMT stmt), (stmt))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLFetchScroll,
           (SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset), (stmt, orientation, offset))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLFreeConnect, (SQLHDBC dbc), (dbc))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLFreeEnv, (SQLHENV env), (env))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLFreeStmt, (SQLHSTMT stmt, SQLUSMALLINT option), (stmt, option))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLGetData,
           (SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value, SQLLEN size, SQLLEN* length),
           (stmt, column, type, value, size, length))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLGetDiagRec,
           (SQLSMALLINT kind, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state, SQLINTEGER* native,
            SQLCHAR* text, SQLSMALLINT size, SQLSMALLINT* length),
           (kind, handle, record, state, native, text, size, length))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLGetInfo,
           (SQLHDBC dbc, SQLUSMALLINT kind, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length),
           (dbc, kind, value, size, length))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLMoreResults, (SQLHSTMT stmt), (stmt))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLNumResultCols, (SQLHSTMT stmt, SQLSMALLINT* count), (stmt, count))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLRowCount, (SQLHSTMT stmt, SQLLEN* count), (stmt, count))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLSetConnectOption,
           (SQLHDBC dbc, SQLUSMALLINT option, SQLULEN value), (dbc, option, value))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLSetStmtAttr,
           (SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length),
           (stmt, attribute, value, length))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLSetStmtOption,
           (SQLHSTMT stmt, SQLUSMALLINT option, SQLULEN value), (stmt, option, value))
HX_FORWARD(DriverManager, SQL_ERROR, SQLRETURN, SQLTransact,
           (SQLHENV env, SQLHDBC dbc, SQLUSMALLINT completion), (env, dbc, completion))

HX_FORWARD(Installer, 0, BOOL, SQLGetConfigMode, (UWORD* mode), (mode))
HX_FORWARD(Installer, 0, BOOL, SQLSetConfigMode, (UWORD mode), (mode))
HX_FORWARD(Installer, 0, BOOL, SQLGetInstalledDrivers, (LPSTR buffer, WORD size, WORD* length),
           (buffer, size, length))
HX_FORWARD(Installer, SQL_NO_DATA, SQLRETURN, SQLInstallerError,
           (WORD record, DWORD* code, LPSTR text, WORD size, WORD* length), (record, code, text, size, length))
HX_FORWARD(Installer, 0, BOOL, SQLWriteDSNToIni, (LPCSTR dsn, LPCSTR driver), (dsn, driver))
HX_FORWARD(Installer, 0, BOOL, SQLWritePrivateProfileString,
           (LPCSTR section, LPCSTR entry, LPCSTR text, LPCSTR file), (section, entry, text, file))

}  // extern "C"

// No handle where the driver manager cannot make one: callers test the handle as well as
// the result.
extern "C" SQLRETURN SQL_API SQLAllocEnv(SQLHENV* env) {
  static const auto entry = Find<SQLRETURN(SQL_API*)(SQLHENV*)>(DriverManager(), "SQLAllocEnv");
  if (entry) return entry(env);
  if (env) *env = SQL_NULL_HENV;
  return SQL_ERROR;
}
