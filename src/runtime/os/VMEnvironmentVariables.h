#pragma once
// Environment variables of the running process and, when asked, of the system: the
// system environment is the value list of the key
// "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment" of
// HKEY_LOCAL_MACHINE in the registry store. Values are kept as they are (references to
// other variables are not expanded) and no change is broadcast. Nothing throws.
#include <cstdint>
#include <cstring>
#include <map>

#include "engine/VMString.h"
#include "platform/RegistryStore.h"

// The system environment's registry key.
extern const char* const kSystemEnvironmentKey;

// The small registry wrapper of the system environment.
class VMEnvironmentRegistry {
 public:
  using HKEY = hx::HKEY;

  VMEnvironmentRegistry() = default;
  virtual ~VMEnvironmentRegistry();
  VMEnvironmentRegistry(const VMEnvironmentRegistry&) = delete;
  VMEnvironmentRegistry& operator=(const VMEnvironmentRegistry&) = delete;

  bool Connect(HKEY root, const char* computer);
  bool Open(const char* subKey, uint32_t access);
  bool QueryInfo();
  // The value as REG_SZ with its terminator; the key is made when the store has none yet.
  int WriteVariable(const char* name, const char* value);
  bool DeleteValue(const char* name);
  int DeleteVariable(const char* name);

  int GetError() const { return m_iLastError; }
  uint32_t GetValueCount() const { return m_dwValueCount; }

 private:
  void CloseKeys();

  HKEY m_hRootKey = 0;
  HKEY m_hOpenKey = 0;
  int m_iLastError = 0;
  VMString m_sComputerName;
  VMString m_sRootKeyName;
  VMString m_sClassName;
  VMString m_sKeyName;
  uint32_t m_dwSubKeyCount = 0;
  uint32_t m_dwValueCount = 0;
  uint32_t m_dwMaxSubKeyLength = 0;
  uint32_t m_dwMaxClassLength = 0;
  uint32_t m_dwMaxValueNameLength = 0;
  uint32_t m_dwMaxValueLength = 0;
  uint32_t m_dwSecurityDescriptorSize = 0;
  FILETIME m_oLastWriteTime = {0, 0};
};

struct VMStringLess {
  bool operator()(const VMString& a, const VMString& b) const { return strcmp(a.GetText(), b.GetText()) < 0; }
};

class VMEnvironmentVariables : public VMEnvironmentRegistry {
 public:
  using VariableMap = std::multimap<VMString, VMString, VMStringLess>;

  VMEnvironmentVariables() = default;
  ~VMEnvironmentVariables() override;

  // The value's length (0 for an empty value, which is a value), or 0 with the reason in
  // the error text: "Failed to pass name", "No Environment Variable of that name",
  // "Insufficient memory".
  int GetVariable(const char* name, VMString& value);
  // value null removes the variable from the process. 1 when every asked part succeeded.
  int SetVariable(const char* name, const char* value, bool alsoSystem, bool reload);
  // 1 when the variable was set in the process and is removed (and, when asked, the
  // system value too).
  int DeleteVariable(const char* name, bool alsoSystem);
  // 0 when the copy was reloaded, -1 when the process environment cannot be read.
  int Refresh();
  // The first copy entry of that name (the copy is loaded first when it is not).
  bool Find(const char* name, VMString& value);

  const VMString& GetErrorText() const { return m_sErrorText; }
  bool IsLoaded() const { return m_bLoaded != 0; }
  const VariableMap& GetVariables() const { return m_oVariables; }

 protected:
  void LoadCopy(const char* name, const char* value);

 private:
  VMString m_sErrorText;
  uint8_t m_bLoaded = 0;
  VariableMap m_oVariables;
  VariableMap::iterator m_itPosition = m_oVariables.end();
};
