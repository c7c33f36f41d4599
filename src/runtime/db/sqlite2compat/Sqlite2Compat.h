#pragma once
// The SQLite 2 C functions the SQLite 2 wrapper calls, offered on the SQLite 3 library.
//
// SQLite 2.8 itself is not available on this system; this layer gives the wrapper the
// calling conventions it was written against (texts for every value, error messages the
// caller releases with sqlite_freemem, a step call that hands out arrays of value and
// column texts). The databases are SQLite 3 files: a SQLite 2.8 file is refused at open.
//
// Only what the wrapper needs is here. Result codes are SQLite's (0 success, 1 error,
// 100 a row, 101 done). Messages returned through an errmsg argument are owned by the
// caller and released with sqlite_freemem.

struct sqlite;
struct sqlite_vm;

// Opens (creating when absent) the database file. mode is accepted and ignored, as it
// was by SQLite 2. Null on failure, with *errmsg (when errmsg is given) set to the reason.
sqlite* sqlite_open(const char* filename, int mode, char** errmsg);
void sqlite_close(sqlite* db);

// Runs sql and returns its rows as one array of texts: the column names first, then the
// rows one after another; a NULL value is a null entry. Release with sqlite_free_table.
int sqlite_get_table(sqlite* db, const char* sql, char*** result, int* nrow, int* ncolumn, char** errmsg);
void sqlite_free_table(char** result);

// Compiles the first statement of sql; *tail receives the text after it. An empty text
// gives a machine that is done at its first step.
int sqlite_compile(sqlite* db, const char* sql, const char** tail, sqlite_vm** vm, char** errmsg);
// Runs the machine to its next row. *n receives the column count, *values the row's
// texts (null when no row), *colNames 2n entries: the n column names, then their n
// declared types. The arrays stay valid until the next step or finalize.
// Returns 100 (a row), 101 (done) or an error code (the message comes from finalize).
int sqlite_step(sqlite_vm* vm, int* n, const char*** values, const char*** colNames);
// Destroys the machine; returns the error of its run (0 when none), with the message.
int sqlite_finalize(sqlite_vm* vm, char** errmsg);

// Rows changed by the last insert, update or delete.
int sqlite_changes(sqlite* db);
void sqlite_freemem(void* p);
