/*
 * Two stores are handled here: the environment of the running process, reached through the hx
 * functions, and the system environment, kept under a registry key. VMEnvironmentRegistry has to
 * Connect to a root before it can Open a key below it; its WriteVariable and DeleteVariable do
 * both, then change the value and flush the key. VMEnvironmentVariables adds a sorted copy of the
 * process environment for Find and DeleteVariable, while GetVariable reads the process directly.
 * The copy takes in outside changes only when Refresh runs.
 */
#include "runtime/os/VMEnvironmentVariables.h"

#include <string>
#include <vector>

#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "platform/Win32Error.h"

using hx::RegistryStore;

const char* const kSystemEnvironmentKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

namespace {
constexpr uint32_t kErrorExceptionInService = 1064;
constexpr uint32_t kEnvironmentAccess = 0x2001F;
}  // namespace

// VMEnvironmentRegistry

VMEnvironmentRegistry::~VMEnvironmentRegistry() { CloseKeys(); }

// The handles are zeroed so that a second call, such as the destructor's after a failed Connect,
// closes nothing twice.
void VMEnvironmentRegistry::CloseKeys() {
  if (m_hOpenKey) RegistryStore::CloseKey(m_hOpenKey);
  if (m_hRootKey) RegistryStore::CloseKey(m_hRootKey);
  m_hOpenKey = 0;
  m_hRootKey = 0;
}

bool VMEnvironmentRegistry::Connect(HKEY root, const char* computer) {
  try {
    CloseKeys();
    // These two roots are used directly and only for the local machine, so naming a computer is an
    // error; any other root gets its handle from ConnectRegistry.
    if (root == hx::HKEY_CLASSES_ROOT || root == hx::HKEY_CURRENT_USER) {
      if (computer != nullptr) {
        m_iLastError = static_cast<int>(hx::ERROR_INVALID_HANDLE);
        return false;
      }
      m_hRootKey = root;
      m_iLastError = 0;
    } else {
      HKEY connected = 0;
      m_iLastError = static_cast<int>(RegistryStore::ConnectRegistry(computer, root, &connected));
      if (m_iLastError != 0) return false;
      m_hRootKey = connected;
    }
    m_sComputerName = computer ? computer : hx::LocalComputerName().c_str();
    const char* name = RegistryStore::RootName(root);
    m_sRootKeyName = name ? name : "Unknown";
    return true;
  } catch (...) {
    m_iLastError = static_cast<int>(kErrorExceptionInService);
    return false;
  }
}

bool VMEnvironmentRegistry::Open(const char* subKey, uint32_t access) {
  try {
    if (m_hOpenKey) RegistryStore::CloseKey(m_hOpenKey);
    m_hOpenKey = 0;
    HKEY key = 0;
    m_iLastError = static_cast<int>(RegistryStore::OpenKey(m_hRootKey, subKey, access, &key));
    if (m_iLastError != 0) return false;
    m_hOpenKey = key;
    // QueryInfo writes m_iLastError too, so it is set back to 0 below: a key that opened counts as
    // opened even when its details could not be read.
    QueryInfo();
    m_iLastError = 0;
    m_sKeyName = subKey ? subKey : "";
    return true;
  } catch (...) {
    m_iLastError = static_cast<int>(kErrorExceptionInService);
    return false;
  }
}

bool VMEnvironmentRegistry::QueryInfo() {
  char classBuffer[2048] = {};
  // One byte less than the buffer, 2047 of 2048, leaves the last zero in place as the terminator.
  uint32_t classLength = sizeof classBuffer - 1;
  hx::RegKeyInfo info;
  m_iLastError = static_cast<int>(RegistryStore::QueryInfoKey(m_hOpenKey, classBuffer, &classLength, &info));
  if (m_iLastError != 0) return false;
  m_sClassName = classBuffer;
  m_dwSubKeyCount = info.subKeys;
  m_dwValueCount = info.values;
  m_dwMaxSubKeyLength = info.maxSubKeyLength;
  m_dwMaxClassLength = info.maxClassLength;
  m_dwMaxValueNameLength = info.maxValueNameLength;
  m_dwMaxValueLength = info.maxValueLength;
  m_dwSecurityDescriptorSize = info.securityDescriptorSize;
  m_oLastWriteTime = info.lastWriteTime;
  return true;
}

int VMEnvironmentRegistry::WriteVariable(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) {
    m_iLastError = static_cast<int>(hx::ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!Connect(hx::HKEY_LOCAL_MACHINE, nullptr)) return 0;
  if (!Open(kSystemEnvironmentKey, kEnvironmentAccess)) {
    if (m_iLastError != static_cast<int>(hx::ERROR_FILE_NOT_FOUND)) return 0;
    // A new store has no system environment yet.
    HKEY key = 0;
    m_iLastError = static_cast<int>(
        RegistryStore::CreateKey(m_hRootKey, kSystemEnvironmentKey, "", 0, kEnvironmentAccess, &key, nullptr));
    if (m_iLastError != 0) return 0;
    m_hOpenKey = key;
    m_sKeyName = kSystemEnvironmentKey;
  }
  // The size includes the terminator: "abc" is stored as 4 bytes, an empty value as 1.
  m_iLastError = static_cast<int>(RegistryStore::SetValue(m_hOpenKey, name, hx::REG_SZ,
                                                          reinterpret_cast<const uint8_t*>(value),
                                                          static_cast<uint32_t>(strlen(value) + 1)));
  if (m_iLastError != 0) return 0;
  m_iLastError = static_cast<int>(RegistryStore::FlushKey(m_hOpenKey));
  return m_iLastError == 0 ? 1 : 0;
}

bool VMEnvironmentRegistry::DeleteValue(const char* name) {
  m_iLastError = static_cast<int>(RegistryStore::DeleteValue(m_hOpenKey, name));
  return m_iLastError == 0;
}

int VMEnvironmentRegistry::DeleteVariable(const char* name) {
  if (!Connect(hx::HKEY_LOCAL_MACHINE, nullptr)) return 0;
  // Unlike in WriteVariable, a missing key is not made here: without it there is no value to
  // delete, and the result is 0.
  if (!Open(kSystemEnvironmentKey, hx::KEY_ALL_ACCESS)) return 0;
  if (!DeleteValue(name)) return 0;
  m_iLastError = static_cast<int>(RegistryStore::FlushKey(m_hOpenKey));
  return m_iLastError == 0 ? 1 : 0;
}

// VMEnvironmentVariables

VMEnvironmentVariables::~VMEnvironmentVariables() = default;

int VMEnvironmentVariables::GetVariable(const char* name, VMString& value) {
  // Emptied first so that no old value is left in it when the lookup fails.
  value.Empty();
  if (name == nullptr || *name == 0) {
    m_sErrorText = "Failed to pass name";
    return 0;
  }
  std::string found;
  if (!hx::GetEnvironmentValue(name, &found)) {
    m_sErrorText = "No Environment Variable of that name";
    return 0;
  }
  try {
    value.Append(found.c_str(), static_cast<int>(found.size()));
  } catch (...) {
    m_sErrorText = "Insufficient memory";
    return 0;
  }
  return static_cast<int>(found.size());
}

// The process is changed first, and if that fails the system is left alone. A failed system part
// gives 0 but does not undo the process change, and an asked reload still runs.
int VMEnvironmentVariables::SetVariable(const char* name, const char* value, bool alsoSystem, bool reload) {
  if (name == nullptr || *name == 0) return 0;
  if (hx::SetEnvironmentValue(name, value) != hx::ERROR_SUCCESS) return 0;
  int result = 1;
  if (alsoSystem) {
    VMEnvironmentRegistry system;
    result = value != nullptr ? system.WriteVariable(name, value) : system.DeleteVariable(name);
  }
  if (reload) Refresh();
  return result;
}

int VMEnvironmentVariables::DeleteVariable(const char* name, bool alsoSystem) {
  if (name == nullptr || *name == 0) return 0;
  int systemPart = 1;
  if (alsoSystem) {
    VMEnvironmentRegistry system;
    systemPart = system.DeleteVariable(name);
  }
  // The copy tells whether the process had the variable: it is read first when the
  // caller has not loaded it.
  if (!m_bLoaded) Refresh();
  // Names may repeat in the copy, so erase removes every entry of that name and returns how many
  // there were. m_itPosition may point at one of them, so it is reset next.
  size_t erased = m_oVariables.erase(VMString(name));
  m_itPosition = m_oVariables.end();
  int removed = SetVariable(name, nullptr, false, true);
  return removed == 1 && erased > 0 && systemPart == 1 ? 1 : 0;
}

int VMEnvironmentVariables::Refresh() {
  if (m_bLoaded) m_oVariables.clear();
  m_itPosition = m_oVariables.end();
  std::vector<std::string> block = hx::EnvironmentSnapshot();
  for (const std::string& entry : block) {
    // An entry may begin with '=': "=X:=/a" gives start 1 and the next '=' at 3, so the name is
    // "X:" and the value "/a". In "A=b=c" the first '=' ends the name, leaving "b=c" as the value.
    size_t start = !entry.empty() && entry[0] == '=' ? 1 : 0;
    if (start >= entry.size()) continue;
    size_t eq = entry.find('=', start);
    if (eq == std::string::npos) continue;
    LoadCopy(entry.substr(start, eq - start).c_str(), entry.c_str() + eq + 1);
  }
  m_bLoaded = 1;
  return 0;
}

bool VMEnvironmentVariables::Find(const char* name, VMString& value) {
  if (!m_bLoaded) Refresh();
  if (name == nullptr) return false;
  auto it = m_oVariables.find(VMString(name));
  if (it == m_oVariables.end()) return false;
  m_itPosition = it;
  value = it->second;
  return true;
}

void VMEnvironmentVariables::LoadCopy(const char* name, const char* value) {
  m_oVariables.emplace(VMString(name), VMString(value));
}
