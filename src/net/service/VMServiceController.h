#pragma once
// The service controller: process-wide manager functions (one manager handle and one
// database lock for the process, guarded by one lock), VMService (one service by its key
// name, which can also hold and walk an enumeration) and VMServiceController (a list of
// services by display name, one selected, numbered operations 0 to 15 with a readable
// result text).
//
// Everything goes through the service calls of src/platform (systemd or our supervisor
// behind them). Boxes go through the host services: the confirmation of ops 2 to 5 has
// Cancel as its default button, so a run with nobody to answer does nothing unconfirmed;
// quiet runs at once. A cancelled confirmation makes Execute return false with no result
// text. A failure's system message goes to the engine's message output (the environment's
// messages pane, standard error headless), which the failure box points to.
//
// A service handle stays valid when the manager is reopened or closed. Objects are used by
// one thread at a time.
#include <cstdint>
#include <vector>

#include "engine/VMString.h"
#include "platform/ServiceManager.h"

using VMStringList = std::vector<VMString>;

// Manager functions.
bool OpenServiceManager(const char* machine, const char* database, uint32_t access);
hx::SC_HANDLE GetServiceManager();
bool EnsureServiceManager(uint32_t access);
bool CloseServiceManager();
bool LockManagerDatabase();
bool UnlockManagerDatabase();
bool QueryManagerLockStatus(VMString& text);
VMString LookupDisplayName(const char* keyName);
VMString LookupKeyName(const char* displayName);

class VMService;
bool ReportLastError(VMService* service, bool success);

class VMService {
 public:
  explicit VMService(const char* keyName = nullptr);
  VMService(const VMService& other);
  VMService& operator=(const VMService& other);
  ~VMService();

  bool Open(uint32_t access, const char* keyName = nullptr);
  bool Create(const char* binaryPath, const char* displayName, const char* keyName, uint32_t access,
              uint32_t serviceType, uint32_t startType, uint32_t errorControl, const char* loadOrderGroup,
              uint32_t* tagId, const char* dependencies, const char* account, const char* password);
  bool Close();
  bool EnsureOpen(uint32_t access);
  hx::SC_HANDLE GetHandle();

  bool Delete();
  bool Start(uint32_t argc = 0, const char** argv = nullptr);
  bool StartNoArguments() { return Start(0, nullptr); }
  bool Pause();
  bool Continue();
  bool Stop();
  bool Control(uint32_t code, hx::SERVICE_STATUS* status);
  bool QueryStatus(hx::SERVICE_STATUS* status, bool interrogate);
  uint32_t GetCurrentState(bool interrogate);

  bool ChangeConfig(const char* displayName, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
                    const char* binaryPath, const char* loadOrderGroup, uint32_t* tagId, const char* dependencies,
                    const char* account, const char* password);
  bool SetDisplayName(const char* name);
  bool SetServiceType(uint32_t type);
  bool SetStartType(uint32_t type);
  bool SetErrorControl(uint32_t control);
  bool SetBinaryPath(const char* path);
  bool SetLoadOrderGroup(const char* group);
  bool SetTagId(uint32_t tag);
  // Names separated by "|".
  bool SetDependencies(const char* names);
  bool SetAccount(const char* account, const char* password);

  bool QueryConfig(hx::QUERY_SERVICE_CONFIG* buffer, uint32_t size, uint32_t* needed);
  bool QuerySecurity(uint32_t information, void* buffer, uint32_t size, uint32_t* needed);
  bool SetSecurity(uint32_t information, const void* descriptor);

  // Configuration values: texts 1 to 5, numbers 6 to 9.
  VMString GetConfigText(int selector);
  uint32_t GetConfigNumber(int selector);
  VMString GetBinaryPath() { return GetConfigText(1); }
  VMString GetLoadOrderGroup() { return GetConfigText(2); }
  VMString GetDependencies() { return GetConfigText(3); }
  VMString GetAccount() { return GetConfigText(4); }
  VMString GetDisplayName() { return GetConfigText(5); }
  uint32_t GetServiceType() { return GetConfigNumber(6); }
  uint32_t GetStartType() { return GetConfigNumber(7); }
  uint32_t GetErrorControl() { return GetConfigNumber(8); }
  uint32_t GetTagId() { return GetConfigNumber(9); }

  // Enumerations: all services, or the dependents of key (any state).
  bool EnumerateAll();
  bool EnumerateDependents(const char* keyName);

  int GetCount() const { return static_cast<int>(m_vNames.size()); }
  bool MoveNext();
  bool MovePrevious();
  VMService Offset(int n);
  VMService operator+(int n) { return Offset(n); }
  VMService operator-(int n) { return Offset(-n); }
  void Reset();
  void Clear();
  void SetName(const char* keyName);
  bool HasName() const { return !m_sName.IsEmpty(); }
  uint32_t GetLastErrorCode() const { return m_dwLastError; }
  const VMString& GetName() const { return m_sName; }
  const VMStringList& GetNames() const { return m_vNames; }
  const VMStringList& GetDisplayNames() const { return m_vDisplayNames; }
  int GetIndex() const { return m_iIndex; }

  friend bool ReportLastError(VMService* service, bool success);

 private:
  bool Fill(bool dependents);

  hx::SC_HANDLE m_hHandle = 0;
  uint32_t m_dwLastError = 0;
  VMString m_sName;
  VMStringList m_vNames;
  VMStringList m_vDisplayNames;
  int m_iIndex = -2;
};

class VMServiceController {
 public:
  VMServiceController();
  ~VMServiceController();
  VMServiceController(const VMServiceController&) = delete;
  VMServiceController& operator=(const VMServiceController&) = delete;

  bool Init(uint32_t flags);
  bool Select(const char* displayName);
  bool Execute(int operation);

  bool StartService(const char* name) { return Run(name, 2); }
  bool StopService(const char* name) { return Run(name, 5); }
  bool PauseService(const char* name) { return Run(name, 3); }
  bool ContinueService(const char* name) { return Run(name, 4); }
  bool IsRunning(const char* name);
  uint32_t GetState(const char* name);
  uint32_t GetStartTypeOf(const char* name);
  bool AcceptsControls(const char* name, uint32_t mask);

  bool GetResultText(VMString& text) const;
  bool HasStatus() const { return m_bHasStatus; }
  bool GetValue(uint32_t& value) const;
  void GetServiceNames(VMStringList& out) const;
  VMString GetListName() const { return m_oList.GetName(); }
  const hx::SERVICE_STATUS& GetStatus() const { return m_oStatus; }
  bool IsQuiet() const { return m_bQuiet; }

  // The texts of the reports.
  static VMString TypeWords(uint32_t type, bool statusReport);
  static const char* StartTypeName(uint32_t type);
  static const char* ErrorControlName(uint32_t control);
  static const char* StateName(uint32_t state);
  static VMString StatusReport(const hx::SERVICE_STATUS& status);

 private:
  bool Run(const char* name, int operation) { return Select(name) && Execute(operation); }
  void RebuildNames();
  void SetText(const char* text);
  void SetValueOf(uint32_t value);
  // Ops 2 to 5: asks (unless quiet) and runs the action; false when cancelled.
  bool Confirmed(const char* word, VMService& service, bool (VMService::*action)());

  VMService m_oList;
  VMService m_oSavedList;
  VMStringList m_vServiceNames;
  VMString m_sCurrent;
  VMString m_sResultText;
  bool m_bHasText = false;
  hx::SERVICE_STATUS m_oStatus{};
  bool m_bHasStatus = false;
  uint32_t m_dwValue = 0;
  bool m_bHasValue = false;
  bool m_bQuiet = false;
};
