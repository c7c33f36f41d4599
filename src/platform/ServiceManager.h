#pragma once
// Service control in the shape of the Windows service manager calls, over a Linux service
// backend: systemd over D-Bus where it runs (sd_booted and its bus answer), else a small
// supervisor of our own (one ini definition per service, processes started in their own
// session, pid files in the user's runtime folder). HX_SERVICE_BACKEND=systemd|supervisor
// forces either; HX_SERVICE_BUS=user puts the systemd backend on the user bus.
//
// The calls keep the Win32 contract: handles (never 0), the two-call size protocols
// (ERROR_INSUFFICIENT_BUFFER or ERROR_MORE_DATA with the size needed), records laid out as
// a fixed part followed by the texts it points to, and the codes of Win32Error.h with
// their texts, set as the thread's last error. Another machine's name gives 53, a
// database other than none or "ServicesActive" 1065.
//
// Access rights are recorded but ask nothing of the system: each call is authorised by
// the backend as it is made (no interactive authorisation, no privilege raising). Every
// call may be made from any thread; the handle table is guarded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hx {

using SC_HANDLE = uintptr_t;

enum : uint32_t {
  SC_MANAGER_CONNECT = 0x1, SC_MANAGER_CREATE_SERVICE = 0x2, SC_MANAGER_ENUMERATE_SERVICE = 0x4,
  SC_MANAGER_LOCK = 0x8, SC_MANAGER_QUERY_LOCK_STATUS = 0x10, SC_MANAGER_ALL_ACCESS = 0xF003F,
  SERVICE_QUERY_CONFIG = 0x1, SERVICE_CHANGE_CONFIG = 0x2, SERVICE_QUERY_STATUS = 0x4,
  SERVICE_ENUMERATE_DEPENDENTS = 0x8, SERVICE_START = 0x10, SERVICE_STOP = 0x20, SERVICE_PAUSE_CONTINUE = 0x40,
  SERVICE_INTERROGATE = 0x80, SERVICE_USER_DEFINED_CONTROL = 0x100, SERVICE_ALL_ACCESS = 0xF01FF,
  DELETE_RIGHT = 0x10000, READ_CONTROL = 0x20000, WRITE_DAC = 0x40000, WRITE_OWNER = 0x80000,

  SERVICE_KERNEL_DRIVER = 0x1, SERVICE_FILE_SYSTEM_DRIVER = 0x2, SERVICE_DRIVER = 0xB,
  SERVICE_WIN32_OWN_PROCESS = 0x10, SERVICE_WIN32_SHARE_PROCESS = 0x20, SERVICE_WIN32 = 0x30,
  SERVICE_INTERACTIVE_PROCESS = 0x100,
  SERVICE_ACTIVE = 0x1, SERVICE_INACTIVE = 0x2, SERVICE_STATE_ALL = 0x3,

  SERVICE_BOOT_START = 0, SERVICE_SYSTEM_START = 1, SERVICE_AUTO_START = 2, SERVICE_DEMAND_START = 3,
  SERVICE_DISABLED = 4,
  SERVICE_ERROR_IGNORE = 0, SERVICE_ERROR_NORMAL = 1, SERVICE_ERROR_SEVERE = 2, SERVICE_ERROR_CRITICAL = 3,
  SERVICE_NO_CHANGE = 0xFFFFFFFF,

  SERVICE_STOPPED = 1, SERVICE_START_PENDING = 2, SERVICE_STOP_PENDING = 3, SERVICE_RUNNING = 4,
  SERVICE_CONTINUE_PENDING = 5, SERVICE_PAUSE_PENDING = 6, SERVICE_PAUSED = 7,
  SERVICE_ACCEPT_STOP = 0x1, SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2, SERVICE_ACCEPT_SHUTDOWN = 0x4,

  SERVICE_CONTROL_STOP = 1, SERVICE_CONTROL_PAUSE = 2, SERVICE_CONTROL_CONTINUE = 3,
  SERVICE_CONTROL_INTERROGATE = 4, SERVICE_CONTROL_SHUTDOWN = 5,
};

struct SERVICE_STATUS {
  uint32_t dwServiceType;
  uint32_t dwCurrentState;
  uint32_t dwControlsAccepted;
  uint32_t dwWin32ExitCode;
  uint32_t dwServiceSpecificExitCode;
  uint32_t dwCheckPoint;
  uint32_t dwWaitHint;
};

struct ENUM_SERVICE_STATUS {
  char* lpServiceName;
  char* lpDisplayName;
  SERVICE_STATUS ServiceStatus;
};

struct QUERY_SERVICE_CONFIG {
  uint32_t dwServiceType;
  uint32_t dwStartType;
  uint32_t dwErrorControl;
  char* lpBinaryPathName;
  char* lpLoadOrderGroup;
  uint32_t dwTagId;
  char* lpDependencies;  // names each ended by NUL, the list by a further NUL
  char* lpServiceStartName;
  char* lpDisplayName;
};

struct QUERY_SERVICE_LOCK_STATUS {
  uint32_t fIsLocked;
  char* lpLockOwner;
  uint32_t dwLockDuration;
};

// ---------------------------------------------------------------------------------------
// The backend: what a Linux service system gives, in plain terms. Each call answers a
// Win32 code (0 on success); a failure may leave a detail text (FailureDetail).

struct ServiceInfo {
  std::string keyName;
  std::string displayName;
  SERVICE_STATUS status{};
};

struct ServiceDefinition {
  std::string displayName;
  std::string command;  // the binary path (command line)
  uint32_t serviceType = SERVICE_WIN32_OWN_PROCESS;
  uint32_t startType = SERVICE_DEMAND_START;
  uint32_t errorControl = SERVICE_ERROR_NORMAL;
  std::string loadOrderGroup;
  uint32_t tagId = 0;
  std::vector<std::string> dependencies;
  std::string account;
};

class ServiceBackend {
 public:
  virtual ~ServiceBackend() = default;
  virtual const char* Name() const = 0;
  virtual uint32_t List(std::vector<ServiceInfo>* out) = 0;
  // The services that depend on key (any state).
  virtual uint32_t Dependents(const std::string& key, std::vector<ServiceInfo>* out) = 0;
  // key as given or with ".service": the key name in this backend's form, or 1060.
  virtual uint32_t Resolve(const std::string& key, std::string* keyName) = 0;
  virtual uint32_t Status(const std::string& key, SERVICE_STATUS* status) = 0;
  virtual uint32_t Config(const std::string& key, ServiceDefinition* out) = 0;
  virtual uint32_t Start(const std::string& key) = 0;
  // SERVICE_CONTROL_STOP, _PAUSE, _CONTINUE (interrogate is Status).
  virtual uint32_t Control(const std::string& key, uint32_t control) = 0;
  // Fields at SERVICE_NO_CHANGE (numbers) or not given (texts) stay.
  virtual uint32_t Change(const std::string& key, const ServiceDefinition& change, uint32_t fields) = 0;
  virtual uint32_t Create(const std::string& key, const ServiceDefinition& definition) = 0;
  virtual uint32_t Delete(const std::string& key) = 0;
  virtual uint32_t Lock() = 0;
  virtual uint32_t Unlock() = 0;
  // Whether another process holds the lock.
  virtual uint32_t LockStatus(bool* locked, std::string* owner, uint32_t* seconds) = 0;
};

// Which fields a change carries.
enum : uint32_t {
  kChangeType = 1, kChangeStart = 2, kChangeError = 4, kChangeCommand = 8, kChangeGroup = 16, kChangeTag = 32,
  kChangeDependencies = 64, kChangeAccount = 128, kChangeDisplayName = 256,
};

// The backend in force: chosen on first use (or set by a test; null restores the choice).
ServiceBackend& ServiceBackendInUse();
void SetServiceBackend(std::shared_ptr<ServiceBackend> backend);
std::shared_ptr<ServiceBackend> MakeSupervisorBackend();
// Null when systemd cannot be reached (bus named by HX_SERVICE_BUS).
std::shared_ptr<ServiceBackend> MakeSystemdBackend();
// The detail of the calling thread's last backend failure (empty when none).
std::string ServiceFailureDetail();
void SetServiceFailureDetail(std::string detail);

// ---------------------------------------------------------------------------------------
// The manager calls.

SC_HANDLE OpenSCManager(const char* machine, const char* database, uint32_t access);
SC_HANDLE OpenService(SC_HANDLE manager, const char* name, uint32_t access);
SC_HANDLE CreateService(SC_HANDLE manager, const char* name, const char* displayName, uint32_t access,
                        uint32_t serviceType, uint32_t startType, uint32_t errorControl, const char* binaryPath,
                        const char* loadOrderGroup, uint32_t* tagId, const char* dependencies,
                        const char* account, const char* password);
bool CloseServiceHandle(SC_HANDLE handle);
bool DeleteService(SC_HANDLE service);
bool StartService(SC_HANDLE service, uint32_t argc, const char** argv);
bool ControlService(SC_HANDLE service, uint32_t control, SERVICE_STATUS* status);
bool QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
bool QueryServiceConfig(SC_HANDLE service, QUERY_SERVICE_CONFIG* config, uint32_t size, uint32_t* needed);
bool ChangeServiceConfig(SC_HANDLE service, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
                         const char* binaryPath, const char* loadOrderGroup, uint32_t* tagId,
                         const char* dependencies, const char* account, const char* password,
                         const char* displayName);
bool EnumServicesStatus(SC_HANDLE manager, uint32_t serviceType, uint32_t state, ENUM_SERVICE_STATUS* services,
                        uint32_t size, uint32_t* needed, uint32_t* returned, uint32_t* resume);
bool EnumDependentServices(SC_HANDLE service, uint32_t state, ENUM_SERVICE_STATUS* services, uint32_t size,
                           uint32_t* needed, uint32_t* returned);
bool GetServiceDisplayName(SC_HANDLE manager, const char* keyName, char* buffer, uint32_t* size);
bool GetServiceKeyName(SC_HANDLE manager, const char* displayName, char* buffer, uint32_t* size);
// Returns the lock handle (0 on failure).
uintptr_t LockServiceDatabase(SC_HANDLE manager);
bool UnlockServiceDatabase(uintptr_t lock);
bool QueryServiceLockStatus(SC_HANDLE manager, QUERY_SERVICE_LOCK_STATUS* status, uint32_t size, uint32_t* needed);
// Security descriptors are the administrator's here: 120.
bool QueryServiceObjectSecurity(SC_HANDLE service, uint32_t information, void* descriptor, uint32_t size,
                                uint32_t* needed);
bool SetServiceObjectSecurity(SC_HANDLE service, uint32_t information, const void* descriptor);

}  // namespace hx
