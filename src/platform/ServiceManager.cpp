/*
 * Turns Windows-style service calls into calls on one shared backend. A handle is looked up in a
 * mutex-guarded table, its record is copied out, the backend is asked by the key in that record,
 * and the Win32 code that comes back becomes the thread's last error. Manager handles come first,
 * since opening, creating and listing services need one; the service handles gained from them
 * carry the key. Calls that return records add up the size they need before they write anything,
 * then lay the texts out behind the fixed part.
 */
#include "platform/ServiceManager.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/Waitable.h"
#include "platform/Win32Error.h"

namespace hx {
namespace {

// What a handle stands for. The manager flag keeps the two kinds apart, and key stays empty for a
// manager.
struct ScObject {
  bool manager = false;
  uint32_t access = 0;
  std::string key;  // a service's key name in the backend's form
};

// The mutex guards the three other members. A lockHandle of 0 means that no database lock is
// handed out through this table.
struct ScTable {
  std::mutex lock;
  std::unordered_map<SC_HANDLE, ScObject> objects;
  std::shared_ptr<ServiceBackend> backend;
  uintptr_t lockHandle = 0;
};

// Allocated once and not freed, so calls made while static objects are being destroyed still find
// the table.
ScTable& T() {
  static ScTable* table = new ScTable;
  return *table;
}

thread_local std::string t_detail;

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

// Success is stored as well, so a stale error from an earlier call does not remain.
bool Done(uint32_t code) {
  SetLastError(code);
  return code == ERROR_SUCCESS;
}

// The environment is read only while no backend is set; a value other than the two names counts as
// unset. The returned shared_ptr keeps the backend alive through a call even if another thread
// replaces it meanwhile. It takes the table's mutex, which is not recursive, so no caller may hold
// that mutex.
std::shared_ptr<ServiceBackend> Backend() {
  ScTable& t = T();
  std::lock_guard<std::mutex> lock(t.lock);
  if (!t.backend) {
    const char* forced = std::getenv("HX_SERVICE_BACKEND");
    std::string which = forced ? forced : "";
    if (which == "supervisor") t.backend = MakeSupervisorBackend();
    else if (which == "systemd") t.backend = MakeSystemdBackend();
    else {
      t.backend = MakeSystemdBackend();
      if (!t.backend) t.backend = MakeSupervisorBackend();
    }
    // A forced systemd that cannot be reached still answers: every call fails cleanly.
    if (!t.backend) t.backend = MakeSupervisorBackend();
  }
  return t.backend;
}

// Gives a copy, so the mutex is free again before the backend is called and a concurrent close
// cannot pull the record away. A handle of the wrong kind fails just as an unknown one does.
bool Find(SC_HANDLE h, bool manager, ScObject* out) {
  ScTable& t = T();
  std::lock_guard<std::mutex> lock(t.lock);
  auto it = t.objects.find(h);
  if (it == t.objects.end() || it->second.manager != manager) return Fail(ERROR_INVALID_HANDLE);
  *out = it->second;
  return true;
}

SC_HANDLE Add(ScObject object) {
  SC_HANDLE h = NewHandleValue();
  ScTable& t = T();
  std::lock_guard<std::mutex> lock(t.lock);
  t.objects.emplace(h, std::move(object));
  return h;
}

bool IsLocalMachine(const char* machine) {
  if (!machine || !*machine) return true;
  std::string m = machine;
  while (!m.empty() && m[0] == '\\') m.erase(0, 1);
  return m == "." || m == "localhost";
}

// Lays texts out after a fixed record: Place copies one and gives its address.
class Layout {
 public:
  Layout(char* base, uint32_t fixed, uint32_t size) : m_base(base), m_at(fixed), m_size(size) {}
  char* Place(const std::string& text) { return Place(text.c_str(), text.size() + 1); }
  // The offset moves on even when the bytes do not fit and are not copied, so callers compare the
  // buffer size with the total before they use any address given here.
  char* Place(const char* bytes, size_t n) {
    char* p = m_base + m_at;
    if (m_base && m_at + n <= m_size) std::memcpy(p, bytes, n);
    m_at += static_cast<uint32_t>(n);
    return p;
  }
  uint32_t Used() const { return m_at; }

 private:
  char* m_base;
  uint32_t m_at;
  uint32_t m_size;
};

// {"a", "bc"} becomes a, NUL, b, c, NUL, NUL: 6 bytes. An empty list gives a single NUL.
std::string MultiText(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    out += n;
    out += '\0';
  }
  out += '\0';
  return out;
}

// The reverse of MultiText: it stops at the first empty text, so the input must end with the
// additional NUL. Null gives an empty list.
std::vector<std::string> FromMultiText(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  while (*text) {
    out.emplace_back(text);
    text += out.back().size() + 1;
  }
  return out;
}

// The enumeration records of list, in the two-call protocol.
bool FillEnumeration(const std::vector<ServiceInfo>& list, ENUM_SERVICE_STATUS* services, uint32_t size,
                     uint32_t* needed, uint32_t* returned) {
  uint32_t fixed = static_cast<uint32_t>(sizeof(ENUM_SERVICE_STATUS) * list.size());
  uint32_t total = fixed;
  // The 2 counts both terminators: "ssh" with "OpenSSH" adds 3 + 7 + 2 = 12 bytes to the fixed
  // records.
  for (const ServiceInfo& s : list) total += static_cast<uint32_t>(s.keyName.size() + s.displayName.size() + 2);
  if (needed) *needed = total;
  if (returned) *returned = 0;
  // Tested before the buffer, so an empty result succeeds even with a null buffer; needed is
  // already 0 then.
  if (list.empty()) return Done(ERROR_SUCCESS);
  if (!services || size < total) return Fail(ERROR_MORE_DATA);
  Layout layout(reinterpret_cast<char*>(services), fixed, size);
  for (size_t i = 0; i < list.size(); ++i) {
    services[i].lpServiceName = layout.Place(list[i].keyName);
    services[i].lpDisplayName = layout.Place(list[i].displayName);
    services[i].ServiceStatus = list[i].status;
  }
  // Everything was delivered, so nothing is still needed; the total set above is for the failing
  // call.
  if (needed) *needed = 0;
  if (returned) *returned = static_cast<uint32_t>(list.size());
  return Done(ERROR_SUCCESS);
}

bool CopyName(const std::string& name, char* buffer, uint32_t* size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  // Equality fails too, because the NUL needs a place: a name of 5 characters takes a size of 6.
  // Either way the size given back is 5, without the terminator, so a retry has to add one.
  if (!buffer || *size <= name.size()) {
    *size = static_cast<uint32_t>(name.size());
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<uint32_t>(name.size());
  return Done(ERROR_SUCCESS);
}

}  // namespace

// The table's own pointer keeps the object alive, so the reference holds only until
// SetServiceBackend puts another in.
ServiceBackend& ServiceBackendInUse() { return *Backend(); }

// Only the backend changes: open handles stay in the table with the keys they got from the former
// one.
void SetServiceBackend(std::shared_ptr<ServiceBackend> backend) {
  ScTable& t = T();
  std::lock_guard<std::mutex> lock(t.lock);
  t.backend = std::move(backend);
}

std::string ServiceFailureDetail() { return t_detail; }
void SetServiceFailureDetail(std::string detail) { t_detail = std::move(detail); }

SC_HANDLE OpenSCManager(const char* machine, const char* database, uint32_t access) {
  if (!IsLocalMachine(machine)) {
    SetLastError(ERROR_BAD_NETPATH);
    return 0;
  }
  if (database && *database && std::strcmp(database, "ServicesActive") != 0) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return 0;
  }
  // Called for its effect alone: the backend is chosen when the manager is opened.
  Backend();
  ScObject o;
  o.manager = true;
  o.access = access;
  SetLastError(ERROR_SUCCESS);
  return Add(o);
}

SC_HANDLE OpenService(SC_HANDLE manager, const char* name, uint32_t access) {
  ScObject m;
  if (!Find(manager, true, &m)) return 0;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string key;
  // The handle keeps the resolved key, so later calls on it go to the backend without resolving
  // the name again.
  uint32_t code = Backend()->Resolve(name, &key);
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return 0;
  }
  ScObject o;
  o.access = access;
  o.key = key;
  SetLastError(ERROR_SUCCESS);
  return Add(o);
}

SC_HANDLE CreateService(SC_HANDLE manager, const char* name, const char* displayName, uint32_t access,
                        uint32_t serviceType, uint32_t startType, uint32_t errorControl, const char* binaryPath,
                        const char* loadOrderGroup, uint32_t* tagId, const char* dependencies,
                        const char* account, const char*) {
  ScObject m;
  if (!Find(manager, true, &m)) return 0;
  if (!name || !*name || !binaryPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ServiceDefinition d;
  d.displayName = displayName && *displayName ? displayName : name;
  d.command = binaryPath;
  d.serviceType = serviceType;
  d.startType = startType;
  d.errorControl = errorControl;
  d.loadOrderGroup = loadOrderGroup ? loadOrderGroup : "";
  d.dependencies = FromMultiText(dependencies);
  d.account = account ? account : "";
  // The password is never stored: the supervisor runs services as the current user.
  uint32_t code = Backend()->Create(name, d);
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return 0;
  }
  if (tagId) *tagId = 0;
  ScObject o;
  o.access = access;
  o.key = name;
  SetLastError(ERROR_SUCCESS);
  return Add(o);
}

// Takes both kinds of handle and drops just the record; the service itself is not touched. A call
// that has already copied the record runs on to its end.
bool CloseServiceHandle(SC_HANDLE handle) {
  ScTable& t = T();
  std::lock_guard<std::mutex> lock(t.lock);
  if (t.objects.erase(handle) == 0) return Fail(ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool DeleteService(SC_HANDLE service) {
  ScObject o;
  // When Find fails, the right side is skipped and the error Find set stays in place.
  return Find(service, false, &o) && Done(Backend()->Delete(o.key));
}

bool StartService(SC_HANDLE service, uint32_t, const char**) {
  ScObject o;
  return Find(service, false, &o) && Done(Backend()->Start(o.key));
}

// Interrogate sends nothing and only reads the status; controls other than stop, pause and
// continue are refused without reaching the backend.
bool ControlService(SC_HANDLE service, uint32_t control, SERVICE_STATUS* status) {
  ScObject o;
  if (!Find(service, false, &o)) return false;
  uint32_t code = ERROR_SUCCESS;
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE)
    code = Backend()->Control(o.key, control);
  else if (control != SERVICE_CONTROL_INTERROGATE)
    code = ERROR_INVALID_SERVICE_CONTROL;
  // Read after the control, so it shows the state that followed. If this read fails the call
  // fails, although the control was already accepted.
  if (code == ERROR_SUCCESS && status) code = Backend()->Status(o.key, status);
  return Done(code);
}

bool QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
  ScObject o;
  if (!Find(service, false, &o)) return false;
  if (!status) return Fail(ERROR_INVALID_PARAMETER);
  return Done(Backend()->Status(o.key, status));
}

bool QueryServiceConfig(SC_HANDLE service, QUERY_SERVICE_CONFIG* config, uint32_t size, uint32_t* needed) {
  ScObject o;
  if (!Find(service, false, &o)) return false;
  ServiceDefinition d;
  uint32_t code = Backend()->Config(o.key, &d);
  if (code != ERROR_SUCCESS) return Fail(code);
  std::string deps = MultiText(d.dependencies);
  // The 4 counts the terminators of command, group, account and display name; deps brings its own.
  // With all texts and the dependency list empty, the total is the fixed part + 1 + 4. A text
  // added to the record has to be added here too.
  uint32_t total = static_cast<uint32_t>(sizeof(QUERY_SERVICE_CONFIG) + d.command.size() + d.loadOrderGroup.size() +
                                         deps.size() + d.account.size() + d.displayName.size() + 4);
  if (needed) *needed = total;
  if (!config || size < total) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Layout layout(reinterpret_cast<char*>(config), sizeof(QUERY_SERVICE_CONFIG), size);
  config->dwServiceType = d.serviceType;
  config->dwStartType = d.startType;
  config->dwErrorControl = d.errorControl;
  config->lpBinaryPathName = layout.Place(d.command);
  config->lpLoadOrderGroup = layout.Place(d.loadOrderGroup);
  config->dwTagId = d.tagId;
  // Placed by length, because the text overload would write one more NUL than the total counts.
  config->lpDependencies = layout.Place(deps.data(), deps.size());
  config->lpServiceStartName = layout.Place(d.account);
  config->lpDisplayName = layout.Place(d.displayName);
  return Done(ERROR_SUCCESS);
}

// Collects only the given values and sets a bit for each, so the backend can tell a field to
// change from one that merely holds its default in d.
bool ChangeServiceConfig(SC_HANDLE service, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
                         const char* binaryPath, const char* loadOrderGroup, uint32_t* tagId,
                         const char* dependencies, const char* account, const char*, const char* displayName) {
  ScObject o;
  if (!Find(service, false, &o)) return false;
  ServiceDefinition d;
  uint32_t fields = 0;
  auto number = [&](uint32_t value, uint32_t* field, uint32_t bit) {
    if (value != SERVICE_NO_CHANGE) {
      *field = value;
      fields |= bit;
    }
  };
  // Null leaves the field alone, whereas an empty text sets its bit and is passed on as a new,
  // empty value.
  auto text = [&](const char* value, std::string* field, uint32_t bit) {
    if (value) {
      *field = value;
      fields |= bit;
    }
  };
  number(serviceType, &d.serviceType, kChangeType);
  number(startType, &d.startType, kChangeStart);
  number(errorControl, &d.errorControl, kChangeError);
  text(binaryPath, &d.command, kChangeCommand);
  text(loadOrderGroup, &d.loadOrderGroup, kChangeGroup);
  text(account, &d.account, kChangeAccount);
  text(displayName, &d.displayName, kChangeDisplayName);
  if (dependencies) {
    // A lone NUL gives an empty list with its bit set, which differs from passing null.
    d.dependencies = FromMultiText(dependencies);
    fields |= kChangeDependencies;
  }
  if (tagId) *tagId = 0;
  return Done(Backend()->Change(o.key, d, fields));
}

bool EnumServicesStatus(SC_HANDLE manager, uint32_t serviceType, uint32_t state, ENUM_SERVICE_STATUS* services,
                        uint32_t size, uint32_t* needed, uint32_t* returned, uint32_t* resume) {
  ScObject m;
  if (!Find(manager, true, &m)) return false;
  std::vector<ServiceInfo> all;
  uint32_t code = Backend()->List(&all);
  if (code != ERROR_SUCCESS) return Fail(code);
  std::vector<ServiceInfo> list;
  for (ServiceInfo& s : all) {
    // Any state but stopped counts as active, so pending and paused services do too.
    bool active = s.status.dwCurrentState != SERVICE_STOPPED;
    // One shared bit is enough: SERVICE_WIN32 (0x30) takes in a service of type 0x10.
    if ((s.status.dwServiceType & serviceType) == 0) continue;
    if (!((state & SERVICE_ACTIVE) && active) && !((state & SERVICE_INACTIVE) && !active)) continue;
    list.push_back(std::move(s));
  }
  // The list is delivered whole or not at all, so there is never a place to resume from.
  if (resume) *resume = 0;
  return FillEnumeration(list, services, size, needed, returned);
}

// Filters by state as EnumServicesStatus does, but takes every service type.
bool EnumDependentServices(SC_HANDLE service, uint32_t state, ENUM_SERVICE_STATUS* services, uint32_t size,
                           uint32_t* needed, uint32_t* returned) {
  ScObject o;
  if (!Find(service, false, &o)) return false;
  std::vector<ServiceInfo> all;
  uint32_t code = Backend()->Dependents(o.key, &all);
  if (code != ERROR_SUCCESS) return Fail(code);
  std::vector<ServiceInfo> list;
  for (ServiceInfo& s : all) {
    bool active = s.status.dwCurrentState != SERVICE_STOPPED;
    if (((state & SERVICE_ACTIVE) && active) || ((state & SERVICE_INACTIVE) && !active)) list.push_back(std::move(s));
  }
  return FillEnumeration(list, services, size, needed, returned);
}

bool GetServiceDisplayName(SC_HANDLE manager, const char* keyName, char* buffer, uint32_t* size) {
  ScObject m;
  if (!Find(manager, true, &m)) return false;
  std::string key;
  // A null name is looked up as an empty one. Config is asked only after Resolve succeeds, so the
  // first failure is the one reported.
  uint32_t code = Backend()->Resolve(keyName ? keyName : "", &key);
  ServiceDefinition d;
  if (code == ERROR_SUCCESS) code = Backend()->Config(key, &d);
  if (code != ERROR_SUCCESS) return Fail(code);
  return CopyName(d.displayName, buffer, size);
}

bool GetServiceKeyName(SC_HANDLE manager, const char* displayName, char* buffer, uint32_t* size) {
  ScObject m;
  if (!Find(manager, true, &m)) return false;
  std::vector<ServiceInfo> all;
  uint32_t code = Backend()->List(&all);
  if (code != ERROR_SUCCESS) return Fail(code);
  for (const ServiceInfo& s : all)
    if (displayName && s.displayName == displayName) return CopyName(s.keyName, buffer, size);
  return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
}

uintptr_t LockServiceDatabase(SC_HANDLE manager) {
  ScObject m;
  if (!Find(manager, true, &m)) return 0;
  // Taken before the table's mutex, since Backend() locks that mutex itself.
  uint32_t code = Backend()->Lock();
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return 0;
  }
  ScTable& t = T();
  std::lock_guard<std::mutex> lock(t.lock);
  t.lockHandle = NewHandleValue();
  SetLastError(ERROR_SUCCESS);
  return t.lockHandle;
}

bool UnlockServiceDatabase(uintptr_t lockHandle) {
  {
    ScTable& t = T();
    std::lock_guard<std::mutex> lock(t.lock);
    if (lockHandle == 0 || lockHandle != t.lockHandle) return Fail(ERROR_INVALID_HANDLE);
    t.lockHandle = 0;
  }
  return Done(Backend()->Unlock());
}

bool QueryServiceLockStatus(SC_HANDLE manager, QUERY_SERVICE_LOCK_STATUS* status, uint32_t size, uint32_t* needed) {
  ScObject m;
  if (!Find(manager, true, &m)) return false;
  bool locked = false;
  std::string owner;
  uint32_t seconds = 0;
  uint32_t code = Backend()->LockStatus(&locked, &owner, &seconds);
  if (code != ERROR_SUCCESS) return Fail(code);
  // One byte beyond the owner's length for its NUL; an empty owner still gets a valid, empty text.
  uint32_t total = static_cast<uint32_t>(sizeof(QUERY_SERVICE_LOCK_STATUS) + owner.size() + 1);
  if (needed) *needed = total;
  if (!status || size < total) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Layout layout(reinterpret_cast<char*>(status), sizeof(QUERY_SERVICE_LOCK_STATUS), size);
  status->fIsLocked = locked ? 1 : 0;
  status->lpLockOwner = layout.Place(owner);
  status->dwLockDuration = seconds;
  return Done(ERROR_SUCCESS);
}

// The handle is checked first, so a bad one gives ERROR_INVALID_HANDLE; the result is false in
// either case.
bool QueryServiceObjectSecurity(SC_HANDLE service, uint32_t, void*, uint32_t, uint32_t*) {
  ScObject o;
  return Find(service, false, &o) && Fail(ERROR_CALL_NOT_IMPLEMENTED);
}

bool SetServiceObjectSecurity(SC_HANDLE service, uint32_t, const void*) {
  ScObject o;
  return Find(service, false, &o) && Fail(ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace hx
