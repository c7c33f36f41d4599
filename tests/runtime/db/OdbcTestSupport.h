#pragma once
// The fixture of the ODBC tests: a database file in the test's own folder, reachable as
// a data source of the process's sandbox through the SQLite 3 ODBC driver.
#include <gtest/gtest.h>

#include <string>

#include "db/DbTestSupport.h"
#include "engine/VMException.h"
#include "runtime/db/odbc/OdbcConnectionString.h"
#include "runtime/db/odbc/VMODBCConnection.h"

namespace dbtest {

// Runs body; the description of the VMException it throws ("" when none), deleted.
template <typename Body>
std::string ThrownDescription(Body body, int* kind = nullptr) {
  try {
    body();
  } catch (VMException* e) {
    std::string description = e->GetDescription().GetText();
    if (kind) *kind = e->GetKind();
    delete e;
    return description;
  }
  return "";
}

class OdbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HX_REQUIRE_ODBC_SANDBOX();
    database = dir.File("odbc.db");
    dsn = OdbcSandbox::Get().AddDataSource(database);
  }

  // DBOpen's way: the connection text of the four values, no driver dialog.
  bool Open(VMODBCConnection& connection, const char* password = "") {
    VMString text;
    if (!OdbcConnectionString::Build(dsn.c_str(), "user", password, "main", text)) return false;
    return connection.OpenEx(text, VMODBCConnection::noOdbcDialog);
  }

  std::string Sql(const std::string& sql) { return Sqlite3(database, sql); }

  TempDir dir;
  std::string database;
  std::string dsn;
};

}  // namespace dbtest
