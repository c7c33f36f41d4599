/*
 * Registers a system data source through the ODBC installer interface. The constructor takes a
 * snapshot of the installed drivers, and later driver checks read that snapshot.
 * CreateSqlServerDsn builds a checked attribute list in a local buffer and passes it to
 * ConfigureSystemDsn, which checks the driver before it writes the section key by key. Calls into
 * the installer run under one process-wide lock, because the configuration mode they depend on is
 * shared.
 */
#include "runtime/db/odbc/VMOdbcDsnCreator.h"

#include <odbcinst.h>
#include <sql.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The installer's configuration mode is process-wide state.
std::mutex g_installerLock;

bool HasLineBreak(const char* value) { return strpbrk(value, "\r\n") != nullptr; }

}  // namespace

VMOdbcDsnCreator::VMOdbcDsnCreator() {
  // The folder of the ODBC system files stands in for the system directory.
  const char* folder = getenv("ODBCSYSINI");
  // An unset or empty variable gives /etc; a path longer than 259 characters is cut.
  snprintf(m_szSystemDirectory, sizeof(m_szSystemDirectory), "%s", folder && *folder ? folder : "/etc");
  WORD length = 0;
  std::lock_guard<std::mutex> guard(g_installerLock);
  // When the call fails, the list is zeroed, so that IsDriverInstalled finds no driver and nothing
  // gets written.
  if (!SQLGetInstalledDrivers(m_szDriverList, kDriverListSize - 1, &length))
    memset(m_szDriverList, 0, sizeof(m_szDriverList));
  // Two forced NULs bound the scan in IsDriverInstalled even when the list filled the buffer: a
  // name that runs up to index 2046 is followed by the NUL at 2047, which ends the loop.
  m_szDriverList[kDriverListSize - 1] = 0;
  m_szDriverList[kDriverListSize - 2] = 0;
}

VMOdbcDsnCreator::~VMOdbcDsnCreator() = default;

bool VMOdbcDsnCreator::IsDriverInstalled(const char* driver) const {
  if (!driver) return false;
  for (const char* name = m_szDriverList; *name && name < m_szDriverList + kDriverListSize; name += strlen(name) + 1) {
    if (strcasecmp(name, driver) == 0) return true;
  }
  return false;
}

bool VMOdbcDsnCreator::BuildSqlServerAttributes(const char* dsn, const char* description, const char* server,
                                                const char* database, char* list, int listSize) {
  if (!list || listSize < 2) return false;
  memset(list, 0, static_cast<size_t>(listSize));
  const char* values[] = {dsn ? dsn : "", description ? description : "", server ? server : "",
                          database ? database : ""};
  // Only the data-source name must not be empty, since it becomes the section name; the other
  // three values may be.
  if (!*values[0] || strpbrk(values[0], "[]=")) return false;
  for (const char* value : values)
    if (HasLineBreak(value)) return false;
  std::string attributes[6] = {std::string("DSN=") + values[0],
                               std::string("DESCRIPTION=") + values[1],
                               std::string("SERVER=") + values[2],
                               std::string("DATABASE=") + values[3],
                               "NETWORK=dbmssocn",
                               "Trusted_Connection=no"};
  size_t position = 0;
  for (const std::string& attribute : attributes) {
    // The limit covers key and value together: "DSN=" uses 4 of the 255 characters, so 251 remain
    // for the name.
    if (attribute.size() > static_cast<size_t>(kAttributeSize)) return false;
    // The attribute, its NUL, and room for the list's closing NUL.
    if (position + attribute.size() + 2 > static_cast<size_t>(listSize)) return false;
    // Copies the NUL as well. "DSN=a" has 5 characters, so the next attribute starts at position
    // 6.
    memcpy(list + position, attribute.c_str(), attribute.size() + 1);
    position += attribute.size() + 1;
  }
  list[position] = 0;
  return true;
}

int VMOdbcDsnCreator::CreateSqlServerDsn(const char* dsn, const char* description, const char* server,
                                         const char* database) {
  char list[kAttributeListSize];
  if (!BuildSqlServerAttributes(dsn, description, server, database, list, sizeof(list))) return 0;
  return ConfigureSystemDsn("SQL Server", list);
}

int VMOdbcDsnCreator::ConfigureSystemDsn(const char* driver, const char* attributes) {
  if (!IsDriverInstalled(driver)) return 0;
  std::string section;
  for (const char* p = attributes; *p; p += strlen(p) + 1)
    if (strncasecmp(p, "DSN=", 4) == 0) section = p + 4;
  if (section.empty()) return 0;

  std::lock_guard<std::mutex> guard(g_installerLock);
  // This preset value is what gets restored if the query below does not fill it in.
  UWORD previousMode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&previousMode);
  // The section is written only once system mode is set; otherwise the entry could land in a
  // user's file.
  bool written = SQLSetConfigMode(ODBC_SYSTEM_DSN) && SQLWriteDSNToIni(section.c_str(), driver);
  for (const char* p = attributes; written && *p; p += strlen(p) + 1) {
    const char* equals = strchr(p, '=');
    // The DSN attribute is the section name itself, not a key within the section.
    if (!equals || strncasecmp(p, "DSN=", 4) == 0) continue;
    std::string key(p, static_cast<size_t>(equals - p));
    written = SQLWritePrivateProfileString(section.c_str(), key.c_str(), equals + 1, "ODBC.INI");
  }
  // The mode is put back after success and failure alike, because other code in the process shares
  // it.
  SQLSetConfigMode(previousMode);
  if (written) return 1;
  // Read the installer's error records, so that they do not linger.
  for (WORD record = 1; record <= 8; ++record) {
    DWORD code = 0;
    char message[1024];
    WORD length = 0;
    if (SQLInstallerError(record, &code, message, 1023, &length) != SQL_SUCCESS) break;
  }
  return 0;
}
