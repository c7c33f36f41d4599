/*
 * Drives Windows services through one service control manager handle shared by the whole process.
 * VMService holds a service name, a handle opened on first need and an enumerated list with a
 * cursor. Its operations go through EnsureOpen and mostly end in ReportLastError, which keeps the
 * error code and prints the message. VMServiceController maps a chosen display name to its key
 * name, runs a numbered operation on a short-lived VMService, and keeps the outcome as text,
 * number or status for the getters. Results therefore belong to the latest operation, and names
 * must be rebuilt after each list change.
 */
#include "net/service/VMServiceController.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/VMOutput.h"
#include "engine/host/HostServices.h"
#include "platform/Win32Error.h"

namespace {

// The process-wide manager state.
struct Manager {
  // Recursive because the manager functions call each other while holding it: LockManagerDatabase
  // calls EnsureServiceManager, which calls OpenServiceManager. A plain mutex would deadlock
  // there.
  std::recursive_mutex lock;
  // 0 means that no manager is open; the other fields are judged only together with this one.
  hx::SC_HANDLE handle = 0;
  uint32_t access = 0;
  // The token that LockServiceDatabase returned, 0 while the database isn't locked. Unlocking
  // needs it back.
  uintptr_t dbLock = 0;
};

// The state is allocated once and never deleted, so it still exists when static objects that use
// it are destroyed at exit.
Manager& M() {
  static Manager* m = new Manager;
  return *m;
}

// The separator goes in only once there is text, so {"a", "b"} with "|" gives "a|b" and an empty
// list gives "".
std::string Joined(const std::vector<std::string>& names, const char* sep) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += sep;
    out += n;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Manager functions

bool OpenServiceManager(const char* machine, const char* database, uint32_t access) {
  // An open handle is reused when the access is the same. For another access the old handle is
  // closed first, and if that fails it stays in place and the call returns false.
  Manager& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.lock);
  if (m.handle && m.access == access) return true;
  if (m.handle) {
    if (!hx::CloseServiceHandle(m.handle)) return false;
    m.handle = 0;
  }
  // Stored before the outcome is known; after a failed open the handle is 0, so the reuse test
  // above ignores this value.
  m.access = access;
  m.handle = hx::OpenSCManager(machine, database, access);
  return m.handle != 0;
}

// Opens the local manager with full access if none is open. The result is 0 when that fails.
hx::SC_HANDLE GetServiceManager() {
  Manager& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.lock);
  if (!m.handle) OpenServiceManager(nullptr, nullptr, hx::SC_MANAGER_ALL_ACCESS);
  return m.handle;
}

// Any handle already open is accepted, whatever its access. Otherwise full access is tried first,
// then just the access asked for, so a caller with few rights can still get a handle. The second
// try is skipped when it would repeat the first.
bool EnsureServiceManager(uint32_t access) {
  Manager& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.lock);
  if (m.handle) return true;
  if (OpenServiceManager(nullptr, nullptr, hx::SC_MANAGER_ALL_ACCESS)) return true;
  return access != hx::SC_MANAGER_ALL_ACCESS && OpenServiceManager(nullptr, nullptr, access);
}

bool CloseServiceManager() {
  Manager& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.lock);
  // The lock is released before the handle is closed, since UnlockManagerDatabase refuses to work
  // without a handle. If unlocking fails, the manager stays open.
  if (m.dbLock && !UnlockManagerDatabase()) return false;
  if (!m.handle) return true;
  if (!hx::CloseServiceHandle(m.handle)) return false;
  m.handle = 0;
  return true;
}

// A second call while locked returns true without locking again, so there is no nesting: one
// unlock releases the database however many times it was locked.
bool LockManagerDatabase() {
  Manager& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.lock);
  if (m.dbLock) return true;
  if (!EnsureServiceManager(hx::SC_MANAGER_LOCK)) return false;
  m.dbLock = hx::LockServiceDatabase(m.handle);
  return m.dbLock != 0;
}

bool UnlockManagerDatabase() {
  Manager& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.lock);
  if (!m.handle) return false;
  if (!m.dbLock) return true;
  if (!hx::UnlockServiceDatabase(m.dbLock)) return false;
  m.dbLock = 0;
  return true;
}

// On success the text's buffer holds a raw QUERY_SERVICE_LOCK_STATUS record, not readable
// characters; the caller has to cast it back.
bool QueryManagerLockStatus(VMString& text) {
  Manager& m = M();
  std::lock_guard<std::recursive_mutex> lock(m.lock);
  if (!EnsureServiceManager(hx::SC_MANAGER_QUERY_LOCK_STATUS)) return false;
  uint32_t size = 256, needed = 0;
  auto* record = reinterpret_cast<hx::QUERY_SERVICE_LOCK_STATUS*>(text.GetBuffer(static_cast<int>(size)));
  bool ok = hx::QueryServiceLockStatus(m.handle, record, size, &needed);
  if (!ok && hx::GetLastError() == hx::ERROR_INSUFFICIENT_BUFFER) {
    size = needed;
    // The record pointer is fetched again because growing the buffer can move it.
    record = reinterpret_cast<hx::QUERY_SERVICE_LOCK_STATUS*>(text.GetBuffer(static_cast<int>(size)));
    ok = hx::QueryServiceLockStatus(m.handle, record, size, &needed);
  }
  return ok;
}

// Failures give an empty string and aren't reported through ReportLastError, so nothing is
// printed.
VMString LookupDisplayName(const char* keyName) {
  if (!EnsureServiceManager(hx::SC_MANAGER_ALL_ACCESS)) return VMString("");
  char buffer[256];
  uint32_t size = sizeof buffer;
  if (!hx::GetServiceDisplayName(GetServiceManager(), keyName, buffer, &size)) return VMString("");
  return VMString(buffer);
}

// The reverse of LookupDisplayName, with the same silent empty result on failure. Execute relies
// on it to turn the selected display name into the key name that services are opened by.
VMString LookupKeyName(const char* displayName) {
  if (!EnsureServiceManager(hx::SC_MANAGER_ALL_ACCESS)) return VMString("");
  char buffer[256];
  uint32_t size = sizeof buffer;
  if (!hx::GetServiceKeyName(GetServiceManager(), displayName, buffer, &size)) return VMString("");
  return VMString(buffer);
}

// Returns success unchanged, so callers can wrap a system call in it and return the result.
// Success resets the service's stored code to 0; failure also prints the system message, with the
// failure detail appended when there is one.
bool ReportLastError(VMService* service, bool success) {
  // Read before anything else, because later system calls can overwrite the last error.
  uint32_t code = success ? 0 : hx::GetLastError();
  if (service) service->m_dwLastError = code;
  if (!success) {
    std::string message = hx::FormatSystemMessage(code);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    std::string detail = hx::ServiceFailureDetail();
    if (!detail.empty()) {
      if (!message.empty()) message += ' ';
      message += detail;
    }
    // Cleared after use so that this detail isn't attached to the next, unrelated failure.
    hx::SetServiceFailureDetail("");
    if (!message.empty()) PrintMessage("%s", message.c_str());
  }
  return success;
}

// ---------------------------------------------------------------------------------------
// VMService

VMService::VMService(const char* keyName) : m_sName(keyName ? keyName : "") {}

// The handle is left out on purpose of ownership: each object closes its own, and a shared one
// would be closed twice. A copy opens its own when it needs one.
VMService::VMService(const VMService& other)
    : m_sName(other.m_sName), m_vNames(other.m_vNames), m_vDisplayNames(other.m_vDisplayNames), m_iIndex(other.m_iIndex) {}

VMService& VMService::operator=(const VMService& other) {
  // Without this test, assigning an object to itself would close its handle.
  if (this == &other) return *this;
  // The handle belongs to the old name, so it has to go before the name changes.
  Close();
  m_sName = other.m_sName;
  m_vNames = other.m_vNames;
  m_vDisplayNames = other.m_vDisplayNames;
  m_iIndex = other.m_iIndex;
  return *this;
}

VMService::~VMService() { Close(); }

// A null keyName keeps the current name. If the old handle can't be closed, neither the name nor
// the handle changes.
bool VMService::Open(uint32_t access, const char* keyName) {
  if (m_hHandle && !Close()) return false;
  if (keyName) m_sName = keyName;
  if (!EnsureServiceManager(hx::SC_MANAGER_ALL_ACCESS)) return ReportLastError(this, false);
  m_hHandle = hx::OpenService(GetServiceManager(), m_sName, access);
  return ReportLastError(this, m_hHandle != 0);
}

bool VMService::Create(const char* binaryPath, const char* displayName, const char* keyName, uint32_t access,
                       uint32_t serviceType, uint32_t startType, uint32_t errorControl, const char* loadOrderGroup,
                       uint32_t* tagId, const char* dependencies, const char* account, const char* password) {
  // As in Open, the old handle must be closed first, and a null keyName keeps the current name. On
  // success the new service's handle stays open in this object for further calls.
  if (m_hHandle && !Close()) return false;
  if (keyName) m_sName = keyName;
  if (!EnsureServiceManager(hx::SC_MANAGER_ALL_ACCESS)) return ReportLastError(this, false);
  m_hHandle = hx::CreateService(GetServiceManager(), m_sName, displayName, access, serviceType, startType,
                                errorControl, binaryPath, loadOrderGroup, tagId, dependencies, account, password);
  return ReportLastError(this, m_hHandle != 0);
}

// Closing twice is harmless, as a closed object has handle 0. After a failed close the handle is
// kept, so the call can be repeated.
bool VMService::Close() {
  if (!m_hHandle) return true;
  if (!hx::CloseServiceHandle(m_hHandle)) return false;
  m_hHandle = 0;
  return true;
}

// Works like EnsureServiceManager: an open handle is taken as it is, otherwise full access is
// tried and then only the given right. Open has already reported a failure, so callers simply
// return false.
bool VMService::EnsureOpen(uint32_t access) {
  if (m_hHandle) return true;
  if (Open(hx::SERVICE_ALL_ACCESS)) return true;
  return access != hx::SERVICE_ALL_ACCESS && Open(access);
}

hx::SC_HANDLE VMService::GetHandle() {
  if (!m_hHandle) Open(hx::SERVICE_ALL_ACCESS);
  return m_hHandle;
}

// The && matters here and in the calls below: without a handle the system call isn't made, and the
// error stored by Open isn't overwritten.
bool VMService::Delete() {
  return EnsureOpen(hx::DELETE_RIGHT) && ReportLastError(this, hx::DeleteService(m_hHandle));
}

bool VMService::Start(uint32_t argc, const char** argv) {
  return EnsureOpen(hx::SERVICE_START) && ReportLastError(this, hx::StartService(m_hHandle, argc, argv));
}

bool VMService::Pause() { return Control(hx::SERVICE_CONTROL_PAUSE, nullptr); }
bool VMService::Continue() { return Control(hx::SERVICE_CONTROL_CONTINUE, nullptr); }
bool VMService::Stop() { return Control(hx::SERVICE_CONTROL_STOP, nullptr); }

// Picks the right that the control code needs, which EnsureOpen falls back to when full access is
// refused. Code 128 asks for the user-defined right, while an unlisted code such as 127 has no
// narrower right and asks for full access.
bool VMService::Control(uint32_t code, hx::SERVICE_STATUS* status) {
  uint32_t right;
  switch (code) {
    case hx::SERVICE_CONTROL_STOP: right = hx::SERVICE_STOP; break;
    case hx::SERVICE_CONTROL_PAUSE:
    case hx::SERVICE_CONTROL_CONTINUE: right = hx::SERVICE_PAUSE_CONTINUE; break;
    case hx::SERVICE_CONTROL_INTERROGATE: right = hx::SERVICE_INTERROGATE; break;
    case hx::SERVICE_CONTROL_SHUTDOWN: return false;  // only the system sends it
    default: right = code >= 128 && code <= 255 ? hx::SERVICE_USER_DEFINED_CONTROL : hx::SERVICE_ALL_ACCESS;
  }
  // The system call wants a status record to fill even when the caller passed null, as Pause,
  // Continue and Stop do.
  hx::SERVICE_STATUS ignored{};
  return EnsureOpen(right) && ReportLastError(this, hx::ControlService(m_hHandle, code, status ? status : &ignored));
}

// With interrogate the service itself is asked to report its status now; without it, the manager's
// last recorded status is returned.
bool VMService::QueryStatus(hx::SERVICE_STATUS* status, bool interrogate) {
  if (interrogate) return Control(hx::SERVICE_CONTROL_INTERROGATE, status);
  return EnsureOpen(hx::SERVICE_QUERY_STATUS) && ReportLastError(this, hx::QueryServiceStatus(m_hHandle, status));
}

// 0 means that the query failed; real states start at 1.
uint32_t VMService::GetCurrentState(bool interrogate) {
  hx::SERVICE_STATUS status{};
  return QueryStatus(&status, interrogate) ? status.dwCurrentState : 0;
}

// Null strings and SERVICE_NO_CHANGE numbers leave a setting as it is. The setters below use this
// to change one field each. The display name comes first here but last in the system call.
bool VMService::ChangeConfig(const char* displayName, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
                             const char* binaryPath, const char* loadOrderGroup, uint32_t* tagId,
                             const char* dependencies, const char* account, const char* password) {
  return EnsureOpen(hx::SERVICE_CHANGE_CONFIG) &&
         ReportLastError(this, hx::ChangeServiceConfig(m_hHandle, serviceType, startType, errorControl, binaryPath,
                                                       loadOrderGroup, tagId, dependencies, account, password,
                                                       displayName));
}

namespace {
constexpr uint32_t kNo = hx::SERVICE_NO_CHANGE;
}

bool VMService::SetDisplayName(const char* name) {
  return ChangeConfig(name, kNo, kNo, kNo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
bool VMService::SetServiceType(uint32_t type) {
  return ChangeConfig(nullptr, type, kNo, kNo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
bool VMService::SetStartType(uint32_t type) {
  return ChangeConfig(nullptr, kNo, type, kNo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
bool VMService::SetErrorControl(uint32_t control) {
  return ChangeConfig(nullptr, kNo, kNo, control, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
bool VMService::SetBinaryPath(const char* path) {
  return ChangeConfig(nullptr, kNo, kNo, kNo, path, nullptr, nullptr, nullptr, nullptr, nullptr);
}
bool VMService::SetLoadOrderGroup(const char* group) {
  return ChangeConfig(nullptr, kNo, kNo, kNo, nullptr, group, nullptr, nullptr, nullptr, nullptr);
}
bool VMService::SetTagId(uint32_t tag) {
  uint32_t value = tag;
  return ChangeConfig(nullptr, kNo, kNo, kNo, nullptr, nullptr, &value, nullptr, nullptr, nullptr);
}
// Turns "a|b" into the form the system expects: each name ended by a null character, then one more
// null to end the list, so a\0b\0\0.
bool VMService::SetDependencies(const char* names) {
  std::string list;
  std::string text = names ? names : "";
  size_t start = 0;
  // The test includes the end itself: for "a|" the start becomes 2, equal to the size, which
  // substr allows; it yields an empty piece and the loop ends.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    std::string one = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Empty pieces, as in "a||b", are dropped, since an empty name would end the list early.
    if (!one.empty()) {
      list += one;
      list += '\0';
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // For null or "" this leaves an empty list, which removes all dependencies. A null pointer would
  // leave them unchanged instead.
  list += '\0';
  return ChangeConfig(nullptr, kNo, kNo, kNo, nullptr, nullptr, nullptr, list.c_str(), nullptr, nullptr);
}
bool VMService::SetAccount(const char* account, const char* password) {
  return ChangeConfig(nullptr, kNo, kNo, kNo, nullptr, nullptr, nullptr, nullptr, account, password);
}

bool VMService::QueryConfig(hx::QUERY_SERVICE_CONFIG* buffer, uint32_t size, uint32_t* needed) {
  return EnsureOpen(hx::SERVICE_QUERY_CONFIG) &&
         ReportLastError(this, hx::QueryServiceConfig(m_hHandle, buffer, size, needed));
}

bool VMService::QuerySecurity(uint32_t information, void* buffer, uint32_t size, uint32_t* needed) {
  return EnsureOpen(hx::READ_CONTROL) &&
         ReportLastError(this, hx::QueryServiceObjectSecurity(m_hHandle, information, buffer, size, needed));
}

bool VMService::SetSecurity(uint32_t information, const void* descriptor) {
  // The needed rights add up: information 0x5, owner and access list, asks for WRITE_OWNER and
  // WRITE_DAC together.
  uint32_t right = 0;
  if (information & 0x3) right |= hx::WRITE_OWNER;  // owner or group
  if (information & 0x4) right |= hx::WRITE_DAC;
  return EnsureOpen(right ? right : hx::WRITE_DAC) &&
         ReportLastError(this, hx::SetServiceObjectSecurity(m_hHandle, information, descriptor));
}

namespace {

// Reads the configuration the two-call way; false (last error cleared) when there is none.
bool ReadConfig(VMService& service, std::vector<char>& buffer) {
  uint32_t needed = 0;
  if (!service.EnsureOpen(hx::SERVICE_QUERY_CONFIG)) return false;
  // Calls the system directly instead of QueryConfig, because this call is meant to fail with the
  // needed size, and QueryConfig would print that as an error.
  bool first = hx::QueryServiceConfig(service.GetHandle(), nullptr, 0, &needed);
  if (first || hx::GetLastError() != hx::ERROR_INSUFFICIENT_BUFFER || needed == 0) {
    hx::SetLastError(0);
    return false;
  }
  buffer.assign(needed, 0);
  return service.QueryConfig(reinterpret_cast<hx::QUERY_SERVICE_CONFIG*>(buffer.data()), needed, &needed);
}

}  // namespace

// Selectors 1 to 5 are texts; others give "". The pointers in the record point into the local
// buffer, so each text is copied into a VMString before returning.
VMString VMService::GetConfigText(int selector) {
  std::vector<char> buffer;
  if (!ReadConfig(*this, buffer)) return VMString("");
  const auto* c = reinterpret_cast<const hx::QUERY_SERVICE_CONFIG*>(buffer.data());
  switch (selector) {
    case 1: return VMString(c->lpBinaryPathName ? c->lpBinaryPathName : "");
    case 2: return VMString(c->lpLoadOrderGroup ? c->lpLoadOrderGroup : "");
    case 3: {
      std::vector<std::string> names;
      // Each step skips a name and its null; the empty name at the end stops the loop. So a\0b\0\0
      // becomes "a|b", the form that SetDependencies takes.
      for (const char* p = c->lpDependencies; p && *p; p += names.back().size() + 1) names.emplace_back(p);
      return VMString(Joined(names, "|").c_str());
    }
    case 4: return VMString(c->lpServiceStartName ? c->lpServiceStartName : "");
    case 5: return VMString(c->lpDisplayName ? c->lpDisplayName : "");
    default: return VMString("");
  }
}

// Selectors 6 to 9 are numbers. A failed read and any other selector both give 0.
uint32_t VMService::GetConfigNumber(int selector) {
  std::vector<char> buffer;
  if (!ReadConfig(*this, buffer)) return 0;
  const auto* c = reinterpret_cast<const hx::QUERY_SERVICE_CONFIG*>(buffer.data());
  switch (selector) {
    case 6: return c->dwServiceType;
    case 7: return c->dwStartType;
    case 8: return c->dwErrorControl;
    case 9: return c->dwTagId;
    default: return 0;
  }
}

// Appends to the lists, so callers run Reset first. For dependents the service handle must already
// be open, otherwise the manager must be.
bool VMService::Fill(bool dependents) {
  uint32_t needed = 0, returned = 0, resume = 0;
  auto ask = [&](hx::ENUM_SERVICE_STATUS* buffer, uint32_t size) {
    return dependents ? hx::EnumDependentServices(m_hHandle, hx::SERVICE_STATE_ALL, buffer, size, &needed, &returned)
                      : hx::EnumServicesStatus(GetServiceManager(), hx::SERVICE_WIN32 | hx::SERVICE_DRIVER,
                                               hx::SERVICE_STATE_ALL, buffer, size, &needed, &returned, &resume);
  };
  // Asking with no buffer succeeds only when there is nothing to list. Otherwise ERROR_MORE_DATA
  // is the expected answer, and needed then holds the size in bytes.
  if (ask(nullptr, 0)) return ReportLastError(this, true);
  if (hx::GetLastError() != hx::ERROR_MORE_DATA) {
    // A failed enumeration keeps its code: callers and scripts can tell why.
    return ReportLastError(this, false);
  }
  std::vector<char> buffer(needed);
  auto* records = reinterpret_cast<hx::ENUM_SERVICE_STATUS*>(buffer.data());
  if (!ask(records, needed)) return ReportLastError(this, false);
  for (uint32_t i = 0; i < returned; ++i) {
    // The record strings lie in the local buffer, so they are copied. Both vectors grow together,
    // keeping a service's two names at the same index.
    m_vNames.emplace_back(records[i].lpServiceName);
    m_vDisplayNames.emplace_back(records[i].lpDisplayName);
  }
  // A filled list starts with its first entry selected; an empty one keeps the index -1 set by
  // Reset.
  if (!m_vNames.empty()) {
    m_iIndex = 0;
    m_sName = m_vNames[0];
  }
  return ReportLastError(this, true);
}

bool VMService::EnumerateAll() {
  Reset();
  if (!EnsureServiceManager(hx::SC_MANAGER_ENUMERATE_SERVICE)) return ReportLastError(this, false);
  return Fill(false);
}

bool VMService::EnumerateDependents(const char* keyName) {
  Reset();
  m_sName = keyName ? keyName : "";
  if (!Open(hx::SERVICE_ENUMERATE_DEPENDENTS)) return false;
  return Fill(true);
}

// The cursor runs from -1, before the first entry, to GetCount(), past the last; at either end the
// name is empty. With three entries, a step from 2 goes to 3 and returns false, and MovePrevious
// then returns to 2. An index of -2 blocks all stepping.
bool VMService::MoveNext() {
  if (m_iIndex == -2 || m_iIndex >= GetCount()) return false;
  // Closes the handle too, as it was opened for the entry being left.
  Clear();
  ++m_iIndex;
  if (m_iIndex >= GetCount()) return false;
  m_sName = m_vNames[static_cast<size_t>(m_iIndex)];
  return true;
}

bool VMService::MovePrevious() {
  if (m_iIndex == -2 || m_iIndex <= -1) return false;
  Clear();
  --m_iIndex;
  if (m_iIndex <= -1) return false;
  m_sName = m_vNames[static_cast<size_t>(m_iIndex)];
  return true;
}

// Moves this object as well and returns a copy, without the handle. Targets beyond the list stop
// at its ends: with three entries and index 1, an offset of 5 gives 3 and an offset of -4 gives
// -1, both with an empty name.
VMService VMService::Offset(int n) {
  if (m_iIndex != -2) {
    Clear();
    long index = static_cast<long>(m_iIndex) + n;
    if (index < 0) m_iIndex = -1;
    else if (index >= GetCount()) m_iIndex = GetCount();
    else {
      m_iIndex = static_cast<int>(index);
      m_sName = m_vNames[static_cast<size_t>(m_iIndex)];
    }
  }
  return *this;
}

// Drops the list but keeps the name and last error, whereas Clear drops those two and keeps the
// list and index.
void VMService::Reset() {
  Close();
  m_vNames.clear();
  m_vDisplayNames.clear();
  m_iIndex = -1;
}

void VMService::Clear() {
  Close();
  m_dwLastError = 0;
  m_sName = "";
}

void VMService::SetName(const char* keyName) {
  if (HasName()) Clear();
  m_sName = keyName ? keyName : "";
}

// ---------------------------------------------------------------------------------------
// VMServiceController

VMServiceController::VMServiceController() = default;

// Closes the manager that the whole process shares, along with any database lock. Other users get
// a new handle through EnsureServiceManager on their next call.
VMServiceController::~VMServiceController() {
  m_oList.Close();
  m_oSavedList.Close();
  CloseServiceManager();
}

// Select searches these names, so this must follow every change of m_oList.
void VMServiceController::RebuildNames() { m_vServiceNames = m_oList.GetDisplayNames(); }

bool VMServiceController::Init(uint32_t flags) {
  // Bit 0 turns off all message boxes, including the confirmation: in quiet mode start, pause,
  // continue and stop run without asking.
  m_bQuiet = (flags & 1) != 0;
  bool ok = m_oList.EnumerateAll();
  RebuildNames();
  if (!ok && !m_bQuiet)
    hx::Host().MessageBox("Failed to enumerate services.", "Failed", hx::MB_OK | hx::MB_ICONERROR);
  return ok;
}

// Only names in the current list can be selected, so after operation 1 just the dependents
// qualify. When nothing matches, the earlier selection stays.
bool VMServiceController::Select(const char* displayName) {
  if (!displayName) return false;
  for (const VMString& n : m_vServiceNames) {
    if (n.Compare(displayName) == 0) {
      m_sCurrent = displayName;
      return true;
    }
  }
  return false;
}

void VMServiceController::SetText(const char* text) {
  // A blank result is stored as "empty", for instance for a service without a load order group.
  m_sResultText = text && *text ? text : "empty";
  m_bHasText = true;
}

void VMServiceController::SetValueOf(uint32_t value) {
  m_dwValue = value;
  // The flag tells a genuine 0 from no value at all.
  m_bHasValue = true;
}

// Cancelling returns false without setting a text, while a failed action leaves "Action Failed",
// so GetResultText can tell the two apart. The action takes no arguments, which is why starting
// goes through StartNoArguments.
bool VMServiceController::Confirmed(const char* word, VMService& service, bool (VMService::*action)()) {
  if (!m_bQuiet) {
    char text[512];
    std::snprintf(text, sizeof text, "You are about to %s the %s service.\r\nDo you wish to proceed", word,
                  m_sCurrent.GetText());
    // The second button is the default, so pressing Enter cancels.
    int answer = hx::Host().MessageBox(text, "Confirm Action", hx::MB_OKCANCEL | hx::MB_ICONQUESTION | hx::MB_DEFBUTTON2);
    if (answer != hx::IDOK) return false;
  }
  bool ok = (service.*action)();
  SetText(ok ? "Action Succeeded" : "Action Failed");
  if (!ok && !m_bQuiet)
    hx::Host().MessageBox("Action Failed. See output window for details", "Action Failed",
                          hx::MB_OK | hx::MB_ICONERROR);
  return ok;
}

bool VMServiceController::Execute(int operation) {
  if (operation < 0 || operation > 15) return false;
  // Old results are dropped before anything runs, so a failed operation can't show those of an
  // earlier one. A number outside 0 to 15 has already returned, leaving them untouched.
  m_bHasText = m_bHasStatus = m_bHasValue = false;
  VMString key = LookupKeyName(m_sCurrent);
  // Lives only for this call; its destructor closes whatever handle the operation opened.
  VMService service(key);
  switch (operation) {
    case 0:
      // Goes back to the list that operation 1 saved, or enumerates afresh if there is none. The
      // saved list is then emptied, so a second operation 0 in a row reads the services anew.
      if (m_oSavedList.GetCount() == 0) {
        m_oList.EnumerateAll();
      } else {
        m_oList = m_oSavedList;
        m_oSavedList.Reset();
      }
      RebuildNames();
      return true;
    case 1:
      // Saved before EnumerateDependents empties m_oList. Only one list is kept: after two
      // operations 1, operation 0 returns to the first list of dependents. The result is true even
      // if enumeration fails, which leaves an empty list.
      m_oSavedList = m_oList;
      m_oList.EnumerateDependents(key);
      RebuildNames();
      return true;
    case 2: return Confirmed("start", service, &VMService::StartNoArguments);
    case 3: return Confirmed("pause", service, &VMService::Pause);
    case 4: return Confirmed("continue", service, &VMService::Continue);
    case 5: return Confirmed("stop", service, &VMService::Stop);
    case 6: {
      // The status is kept in m_oStatus, where IsRunning, GetState and AcceptsControls read it
      // after running operation 6.
      bool ok = service.QueryStatus(&m_oStatus, true);
      if (!ok) return false;
      m_bHasStatus = true;
      SetText(StatusReport(m_oStatus));
      return true;
    }
    case 7: SetText(service.GetDisplayName()); return true;
    case 8: {
      uint32_t type = service.GetServiceType();
      SetValueOf(type);
      SetText(TypeWords(type, false));
      return true;
    }
    case 9: {
      uint32_t type = service.GetStartType();
      SetValueOf(type);
      SetText(StartTypeName(type));
      return true;
    }
    case 10: {
      uint32_t control = service.GetErrorControl();
      SetValueOf(control);
      SetText(ErrorControlName(control));
      return true;
    }
    case 11: SetText(service.GetBinaryPath()); return true;
    case 12: SetText(service.GetLoadOrderGroup()); return true;
    case 13: {
      uint32_t tag = service.GetTagId();
      SetValueOf(tag);
      char text[16];
      std::snprintf(text, sizeof text, "%d", static_cast<int>(tag));
      SetText(text);
      return true;
    }
    case 14: {
      // The names come joined by "|"; each bar becomes a carriage return, so the text shows one
      // name per line.
      std::string names = service.GetDependencies().GetText();
      for (char& c : names)
        if (c == '|') c = '\r';
      SetText(names.c_str());
      return true;
    }
    case 15: SetText(service.GetAccount()); return true;
    default: return false;
  }
}

bool VMServiceController::IsRunning(const char* name) {
  // The && keeps m_oStatus from being read after a failed Run, when it may still describe an
  // earlier service.
  return Run(name, 6) && m_oStatus.dwCurrentState == hx::SERVICE_RUNNING;
}

uint32_t VMServiceController::GetState(const char* name) {
  if (!Run(name, 6)) return 0;
  uint32_t s = m_oStatus.dwCurrentState;
  return s >= 1 && s <= 7 ? s : 0;
}

uint32_t VMServiceController::GetStartTypeOf(const char* name) {
  if (!Run(name, 9)) return 0;
  return m_dwValue < 5 ? m_dwValue : 0;
}

bool VMServiceController::AcceptsControls(const char* name, uint32_t mask) {
  // One accepted control out of the mask is enough: mask 3 passes when only bit 1 is set.
  return Run(name, 6) && (m_oStatus.dwControlsAccepted & mask) != 0;
}

bool VMServiceController::GetResultText(VMString& text) const {
  if (!m_bHasText) {
    text = "";
    return false;
  }
  text = m_sResultText;
  return true;
}

bool VMServiceController::GetValue(uint32_t& value) const {
  value = m_bHasValue ? m_dwValue : 0;
  return m_bHasValue;
}

// Appends to out without emptying it first.
void VMServiceController::GetServiceNames(VMStringList& out) const {
  for (const VMString& n : m_vServiceNames) out.push_back(n);
}

// The first matching process or driver bit wins, then the interactive bit is added: 0x110 gives
// "SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS". In a status report the second word
// goes on an indented line of its own.
VMString VMServiceController::TypeWords(uint32_t type, bool statusReport) {
  std::string words;
  if (type & 0x10) words = "SERVICE_WIN32_OWN_PROCESS";
  else if (type & 0x20) words = "SERVICE_WIN32_SHARE_PROCESS";
  else if (type & 0x1) words = "SERVICE_KERNEL_DRIVER";
  else if (type & 0x2) words = "SERVICE_FILE_SYSTEM_DRIVER";
  if (type & 0x100) words += statusReport ? "\r\n\t\tSERVICE_INTERACTIVE_PROCESS" : " | SERVICE_INTERACTIVE_PROCESS";
  return VMString(words.c_str());
}

const char* VMServiceController::StartTypeName(uint32_t type) {
  static const char* const names[] = {"SERVICE_BOOT_START", "SERVICE_SYSTEM_START", "SERVICE_AUTO_START",
                                      "SERVICE_DEMAND_START", "SERVICE_DISABLED"};
  return type < 5 ? names[type] : "unknown start type";
}

const char* VMServiceController::ErrorControlName(uint32_t control) {
  static const char* const names[] = {"SERVICE_ERROR_IGNORE", "SERVICE_ERROR_NORMAL", "SERVICE_ERROR_SEVERE",
                                      "SERVICE_ERROR_CRITICAL"};
  return control < 4 ? names[control] : "unknown error control";
}

const char* VMServiceController::StateName(uint32_t state) {
  static const char* const names[] = {"SERVICE_STOPPED",          "SERVICE_START_PENDING", "SERVICE_STOP_PENDING",
                                      "SERVICE_RUNNING",          "SERVICE_CONTINUE_PENDING",
                                      "SERVICE_PAUSE_PENDING",    "SERVICE_PAUSED"};
  // States count from 1 and the table from 0, so state 4 reads names[3], SERVICE_RUNNING.
  return state >= 1 && state <= 7 ? names[state - 1] : "(unknown)";
}

VMString VMServiceController::StatusReport(const hx::SERVICE_STATUS& s) {
  std::string text = "Service Status:\r\n";
  text += "\r\nService Type:\t";
  text += TypeWords(s.dwServiceType, true).GetText();
  text += "\r\nCurrent State:\t";
  text += StateName(s.dwCurrentState);
  text += "\r\nControls Accepted:\t";
  if (s.dwControlsAccepted & 1) text += "SERVICE_ACCEPT_STOP";
  else if (s.dwControlsAccepted & 2) text += "SERVICE_ACCEPT_PAUSE_CONTINUE";
  else if (s.dwControlsAccepted & 4) text += "SERVICE_ACCEPT_SHUTDOWN";
  if (s.dwControlsAccepted & 4) text += "\r\n\t\tSERVICE_CONTROL_INTERROGATE";
  // Large enough: the labels take under 80 characters and the four numbers at most 11 each.
  char numbers[256];
  std::snprintf(numbers, sizeof numbers,
                "\r\nWin32 Exit Code:\t%d\r\nSpecific Exit Code:\t%d\r\nCheck Point:\t%d\r\nWait Hint:\t\t%d",
                static_cast<int>(s.dwWin32ExitCode), static_cast<int>(s.dwServiceSpecificExitCode),
                static_cast<int>(s.dwCheckPoint), static_cast<int>(s.dwWaitHint));
  text += numbers;
  return VMString(text.c_str());
}
