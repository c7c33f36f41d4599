#pragma once
// Adds system data sources for the "SQL Server" driver (built-in SysCreateOdbcDsn).
//
// Only when a driver of that name is installed (odbcinst.ini of the ODBC system folder,
// $ODBCSYSINI) is the data source written, through unixODBC's installer interface into
// the odbc.ini of the same folder, with the six attributes DSN, DESCRIPTION, SERVER,
// DATABASE, NETWORK=dbmssocn and Trusted_Connection=no. A value that could change the
// file's layout (a line break, or a bracket or '=' in the data-source name) or that is
// longer than an attribute may be is refused, and the answer is 0.
#include "engine/VMString.h"

class VMOdbcDsnCreator {
 public:
  static constexpr int kDriverListSize = 2048;
  static constexpr int kAttributeListSize = 1024;
  static constexpr int kAttributeSize = 255;

  VMOdbcDsnCreator();
  ~VMOdbcDsnCreator();

  // 1 when the data source was written, else 0.
  int CreateSqlServerDsn(const char* dsn, const char* description, const char* server, const char* database);
  // Compared without regard to letter case.
  bool IsDriverInstalled(const char* driver) const;

  const char* GetSystemDirectory() const { return m_szSystemDirectory; }

  // The attribute list: "KEY=value" texts each ended by a NUL, the list by a second NUL.
  // False when a value is refused or the list does not fit.
  static bool BuildSqlServerAttributes(const char* dsn, const char* description, const char* server,
                                       const char* database, char* list, int listSize);

 private:
  int ConfigureSystemDsn(const char* driver, const char* attributes);

  char m_szDriverList[kDriverListSize] = {};
  char m_szSystemDirectory[260] = {};
};
