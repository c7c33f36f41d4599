#pragma once
// Helpers of the database tests: a temporary folder per test, the sqlite3 command-line
// tool as an independent reader of database files, and the process's ODBC sandbox.
//
// unixODBC reads the folder of its configuration files ($ODBCSYSINI) once per process,
// so the sandbox (odbcinst.ini naming the SQLite 3 ODBC driver, also as "SQL Server",
// and an odbc.ini of data sources) is one folder per test process; each test adds its
// own data source for a database in its own folder. Nothing under /etc or $HOME is read
// for data sources or written.
#include <glob.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dbtest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hx-db-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_oPath = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_oPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_oPath; }
  std::string File(const std::string& name) const { return (m_oPath / name).string(); }

 private:
  std::filesystem::path m_oPath;
};

inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs sql with the sqlite3 tool on the database file; its standard output (rows one per
// line, columns separated by '|'), with the trailing line end removed.
inline std::string Sqlite3(const std::string& database, const std::string& sql) {
  std::string command = "sqlite3 -batch -bail " + ShellQuote(database) + " " + ShellQuote(sql) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run sqlite3";
    return {};
  }
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The SQLite 3 ODBC driver of the system, or empty.
inline std::string FindSqliteOdbcDriver() {
  const char* patterns[] = {"/usr/lib/*/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
                            "/usr/lib64/odbc/libsqlite3odbc.so", "/usr/lib*/libsqlite3odbc.so"};
  for (const char* pattern : patterns) {
    glob_t found{};
    if (glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
      std::string path = found.gl_pathv[0];
      globfree(&found);
      return path;
    }
    globfree(&found);
  }
  return {};
}

class OdbcSandbox {
 public:
  static OdbcSandbox& Get() {
    static OdbcSandbox sandbox;
    return sandbox;
  }

  bool IsReady() const { return !m_sDriver.empty(); }
  const std::string& Folder() const { return m_sFolder; }
  const std::string& Driver() const { return m_sDriver; }
  std::string OdbcIni() const { return m_sFolder + "/odbc.ini"; }
  std::string OdbcInstIni() const { return m_sFolder + "/odbcinst.ini"; }

  // Adds a data source for the database file; its name, unique in the process.
  std::string AddDataSource(const std::string& database) {
    static std::atomic<int> counter{0};
    std::string name = "hxdb" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    std::ofstream out(OdbcIni(), std::ios::app);
    out << "\n[" << name << "]\nDriver=SQLite3\nDatabase=" << database << "\n";
    return name;
  }

  // The driver list: SQLite3, and "SQL Server" only when withSqlServer.
  void WriteDrivers(bool withSqlServer) {
    std::ofstream out(OdbcInstIni(), std::ios::trunc);
    out << "[SQLite3]\nDescription=SQLite 3 ODBC driver\nDriver=" << m_sDriver << "\n";
    if (withSqlServer)
      out << "\n[SQL Server]\nDescription=stands in for the server driver\nDriver=" << m_sDriver << "\n";
  }

 private:
  OdbcSandbox() {
    m_sDriver = FindSqliteOdbcDriver();
    std::string pattern = (std::filesystem::temp_directory_path() / "hx-odbc-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_sFolder = pattern;
    WriteDrivers(true);
    std::ofstream(OdbcIni()).flush();
    std::ofstream(m_sFolder + "/user-odbc.ini").flush();
    setenv("ODBCSYSINI", m_sFolder.c_str(), 1);
    // The user's data sources: a file of the sandbox as well, so that nothing in $HOME is
    // read or created.
    setenv("ODBCINI", (m_sFolder + "/user-odbc.ini").c_str(), 1);
  }
  ~OdbcSandbox() {
    std::error_code ec;
    if (!m_sFolder.empty()) std::filesystem::remove_all(m_sFolder, ec);
  }

  std::string m_sFolder;
  std::string m_sDriver;
};

// Skips nothing: the driver is part of the installed packages, so its absence fails.
#define HX_REQUIRE_ODBC_SANDBOX()                                                               \
  do {                                                                                          \
    ASSERT_TRUE(dbtest::OdbcSandbox::Get().IsReady()) << "the SQLite 3 ODBC driver is missing"; \
  } while (0)

// Captures what is written to the standard error stream (where engine output goes
// without a console or host window) while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    fflush(stderr);
    char name[] = "/tmp/hx-db-stderr-XXXXXX";
    m_iFile = mkstemp(name);
    m_sPath = name;
    m_iSaved = dup(2);
    dup2(m_iFile, 2);
  }
  ~StderrCapture() {
    Stop();
    unlink(m_sPath.c_str());
  }
  std::string Stop() {
    if (m_iSaved >= 0) {
      fflush(stderr);
      dup2(m_iSaved, 2);
      close(m_iSaved);
      close(m_iFile);
      m_iSaved = -1;
      m_sText = ReadFile(m_sPath);
    }
    return m_sText;
  }

 private:
  int m_iFile = -1;
  int m_iSaved = -1;
  std::string m_sPath;
  std::string m_sText;
};

}  // namespace dbtest
