/*
 * Puts the older set of calls on top of sqlite3. sqlite_open wraps a connection, sqlite_compile
 * wraps a prepared statement in a machine, sqlite_step fills the machine's arrays, and
 * sqlite_finalize destroys it and hands out the error a step left behind. Messages come from
 * sqlite3's allocator, which is why sqlite_freemem can release them.
 */
#include "runtime/db/sqlite2compat/Sqlite2Compat.h"

#include <sqlite3.h>

#include <new>
#include <string>
#include <vector>

struct sqlite {
  sqlite3* handle = nullptr;
};

struct sqlite_vm {
  // Held directly, not through the sqlite object, because sqlite_close deletes that object while a
  // machine may still need the connection for an error text.
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  // Both arrays point into memory owned by the statement, so their entries do not outlast the next
  // step or the finalize.
  std::vector<const char*> values;
  std::vector<const char*> names;
  // The failure of the last step, handed out by finalize.
  int errorCode = SQLITE_OK;
  std::string errorText;
};

namespace {

void SetMessage(char** errmsg, const char* text) {
  // The "%s" keeps percent signs in the text from being read as a format.
  if (errmsg) *errmsg = text ? sqlite3_mprintf("%s", text) : nullptr;
}

// The declared type of a column, or what SQLite 2 reported for an expression.
const char* TypeName(sqlite3_stmt* stmt, int column, bool haveRow) {
  // An expression has no declared type: count(*) gives "NUMERIC" on a row, but "TEXT" when there
  // is no row to inspect.
  const char* declared = sqlite3_column_decltype(stmt, column);
  if (declared) return declared;
  if (haveRow) {
    int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return "NUMERIC";
  }
  return "TEXT";
}

}  // namespace

sqlite* sqlite_open(const char* filename, int /*mode*/, char** errmsg) {
  SetMessage(errmsg, nullptr);
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(filename ? filename : "", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    // SQLite 2 read the schema at open, so a file that is no database failed here; do the
    // same (this is also where a SQLite 2.8 file is refused).
    rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    // Read before the close, because the connection owns this text. The handle is null only when
    // sqlite3 could not allocate it, and then the code alone supplies the text.
    SetMessage(errmsg, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
    // A failed open can still leave a handle, which has to be closed.
    sqlite3_close_v2(handle);
    return nullptr;
  }
  sqlite* db = new (std::nothrow) sqlite;
  if (!db) {
    SetMessage(errmsg, "out of memory");
    sqlite3_close_v2(handle);
    return nullptr;
  }
  db->handle = handle;
  return db;
}

void sqlite_close(sqlite* db) {
  if (!db) return;
  // Machines not finalized yet keep the connection alive until they are.
  sqlite3_close_v2(db->handle);
  delete db;
}

int sqlite_get_table(sqlite* db, const char* sql, char*** result, int* nrow, int* ncolumn, char** errmsg) {
  if (result) *result = nullptr;
  if (nrow) *nrow = 0;
  if (ncolumn) *ncolumn = 0;
  if (errmsg) *errmsg = nullptr;
  if (!db || !db->handle) {
    SetMessage(errmsg, "database is not open");
    return SQLITE_MISUSE;
  }
  return sqlite3_get_table(db->handle, sql ? sql : "", result, nrow, ncolumn, errmsg);
}

void sqlite_free_table(char** result) {
  if (result) sqlite3_free_table(result);
}

int sqlite_compile(sqlite* db, const char* sql, const char** tail, sqlite_vm** vm, char** errmsg) {
  if (vm) *vm = nullptr;
  if (tail) *tail = sql;
  if (errmsg) *errmsg = nullptr;
  if (!vm) return SQLITE_MISUSE;
  if (!db || !db->handle) {
    SetMessage(errmsg, "database is not open");
    return SQLITE_MISUSE;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* rest = nullptr;
  int rc = sqlite3_prepare_v2(db->handle, sql ? sql : "", -1, &stmt, &rest);
  if (tail) *tail = rest;
  if (rc != SQLITE_OK) {
    SetMessage(errmsg, sqlite3_errmsg(db->handle));
    sqlite3_finalize(stmt);
    return rc;
  }
  sqlite_vm* machine = new (std::nothrow) sqlite_vm;
  if (!machine) {
    sqlite3_finalize(stmt);
    SetMessage(errmsg, "out of memory");
    return SQLITE_NOMEM;
  }
  machine->db = db->handle;
  // Such a text, for example only a comment, still gives a machine; sqlite_step then reports done
  // with no columns.
  machine->stmt = stmt;  // null for a text without a statement
  *vm = machine;
  return SQLITE_OK;
}

int sqlite_step(sqlite_vm* vm, int* n, const char*** values, const char*** colNames) {
  if (n) *n = 0;
  if (values) *values = nullptr;
  if (colNames) *colNames = nullptr;
  if (!vm) return SQLITE_MISUSE;
  if (!vm->stmt) return SQLITE_DONE;
  // A failed machine repeats its error, because another sqlite3_step could run the statement again
  // from the start.
  if (vm->errorCode != SQLITE_OK) return vm->errorCode;

  int rc = sqlite3_step(vm->stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    vm->errorCode = rc;
    // Saved now, since later calls on the same connection may replace the message before finalize
    // hands it out.
    vm->errorText = sqlite3_errmsg(vm->db);
    return rc;
  }
  bool haveRow = rc == SQLITE_ROW;
  int count = sqlite3_column_count(vm->stmt);
  // Names fill the first half and types the second: with 2 columns the names are at 0 and 1, their
  // types at 2 and 3.
  vm->names.assign(static_cast<size_t>(2 * count), nullptr);
  for (int i = 0; i < count; ++i) {
    vm->names[static_cast<size_t>(i)] = sqlite3_column_name(vm->stmt, i);
    // The type has to be read before sqlite3_column_text below, which may convert the value and
    // leave its reported type undefined.
    vm->names[static_cast<size_t>(count + i)] = TypeName(vm->stmt, i, haveRow);
  }
  vm->values.assign(static_cast<size_t>(count), nullptr);
  if (haveRow) {
    for (int i = 0; i < count; ++i)
      vm->values[static_cast<size_t>(i)] = reinterpret_cast<const char*>(sqlite3_column_text(vm->stmt, i));
  }
  if (n) *n = count;
  if (values && haveRow) *values = vm->values.data();
  // Also set when the run is done without a row, so the caller still learns the columns of an
  // empty result. A statement without columns, such as an insert, leaves it null.
  if (colNames && count > 0) *colNames = vm->names.data();
  return rc;
}

int sqlite_finalize(sqlite_vm* vm, char** errmsg) {
  if (errmsg) *errmsg = nullptr;
  if (!vm) return SQLITE_MISUSE;
  int rc = sqlite3_finalize(vm->stmt);
  // The stored error comes first, as its text was saved at the failing step, while the
  // connection's message may have changed since.
  if (vm->errorCode != SQLITE_OK) {
    rc = vm->errorCode;
    SetMessage(errmsg, vm->errorText.c_str());
  } else if (rc != SQLITE_OK) {
    SetMessage(errmsg, sqlite3_errmsg(vm->db));
  }
  // SetMessage made its own copy, so errorText can go with the machine.
  delete vm;
  return rc;
}

int sqlite_changes(sqlite* db) { return db && db->handle ? sqlite3_changes(db->handle) : 0; }

void sqlite_freemem(void* p) { sqlite3_free(p); }
