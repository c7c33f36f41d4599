#pragma once
// One registry connection: a root key, on this computer or (for the roots that allow it)
// another one, and one open key below it through which values are read and written and
// keys are created, enumerated, deleted, saved, loaded and watched. Nothing throws: every
// operation keeps the Win32 code of its outcome (0 for success) and returns true exactly
// when it is 0.
#include <cstdint>

#include "engine/VMByteArray.h"
#include "engine/VMString.h"
#include "platform/RegistryStore.h"

struct VMRegistryKeyInfo {
  uint32_t subKeys = 0;
  uint32_t values = 0;
  uint32_t maxSubKeyLength = 0;
  uint32_t maxClassLength = 0;
  uint32_t maxValueNameLength = 0;
  uint32_t maxValueLength = 0;
  uint32_t securityDescriptorSize = 0;
  FILETIME lastWriteTime = {0, 0};
};

class VMRegistry {
 public:
  using HKEY = hx::HKEY;

  VMRegistry();
  virtual ~VMRegistry();
  VMRegistry(const VMRegistry&) = delete;
  VMRegistry& operator=(const VMRegistry&) = delete;

  virtual bool Close();
  // A root on this computer (computer null) or on the named one. An earlier connection
  // of this object is closed first.
  virtual bool Connect(HKEY root, const char* computer);
  virtual bool Create(const char* subKey, const char* className = nullptr,
                      uint32_t options = hx::REG_OPTION_NON_VOLATILE, uint32_t access = hx::KEY_ALL_ACCESS,
                      void* securityAttributes = nullptr, uint32_t* disposition = nullptr);
  virtual bool CreateBelowOpenKey(const char* subKey, const char* className = nullptr,
                                  uint32_t options = hx::REG_OPTION_NON_VOLATILE,
                                  uint32_t access = hx::KEY_ALL_ACCESS, void* securityAttributes = nullptr,
                                  uint32_t* disposition = nullptr);
  // A path without a backslash: that key tree below the open key. "A\\B\\C": C with all
  // below it, below A\\B of the root. The open key and the key name stay as they were.
  virtual bool DeleteKey(const char* path);
  virtual bool DeleteValue(const char* name);
  virtual bool EnumKey(uint32_t index, VMString& name, VMString& className);
  virtual bool EnumValue(uint32_t index, VMString& name, uint32_t* type, uint8_t* data, uint32_t* size);
  virtual bool Flush();
  // Any type: the value's bytes, the buffer sized from the value itself.
  virtual bool GetBinary(const char* name, VMByteArray& out);
  virtual VMString GetClassName();
  virtual VMString GetComputerName();
  // A REG_DWORD (or big-endian DWORD) value only; another type fails with 1630.
  virtual bool GetDWORD(const char* name, uint32_t* value);
  virtual int HasError();
  virtual VMString GetKeyName();
  virtual uint32_t GetSubkeyCount();
  virtual uint32_t GetValueCount();
  virtual VMString GetRootKeyName();
  virtual bool GetSecurity(uint32_t securityInformation, void* descriptor, uint32_t* size);
  // A REG_SZ or REG_EXPAND_SZ value of at most 2,047 characters; another type fails with
  // 1630 and an empty string.
  virtual bool GetString(const char* name, VMString& out);
  virtual bool ReadString(const char* name, VMString& out);
  virtual bool ReadDWORD(const char* name, uint32_t* value);
  virtual bool ReadBinary(const char* name, VMByteArray& out);
  virtual bool Load(const char* subKey, const char* file);
  virtual bool NotifyChange(hx::RegChangeEvent* event, uint32_t filter, bool watchSubtree, bool async);
  virtual bool Open(const char* subKey, uint32_t access = hx::KEY_ALL_ACCESS);
  virtual bool QueryInfo();
  virtual bool QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size);
  virtual bool Replace(const char* subKey, const char* newFile, const char* oldFile);
  virtual bool Restore(const char* file, uint32_t flags);
  virtual bool Save(const char* file, void* securityAttributes = nullptr);
  // The array's size in bytes, as REG_BINARY.
  virtual bool SetBinary(const char* name, const VMByteArray& data);
  virtual bool SetDWORD(const char* name, uint32_t value);
  virtual bool SetSecurity(const uint32_t* securityInformation, const void* descriptor);
  // REG_SZ, length + 1 bytes (the terminator included).
  virtual bool SetString(const char* name, const char* value);
  virtual bool SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size);
  virtual bool WriteString(const char* name, const char* value);
  virtual bool WriteDWORD(const char* name, uint32_t value);
  virtual bool WriteBinary(const char* name, const VMByteArray& data);
  virtual bool UnLoad(const char* subKey);

  // The Win32 code of the last operation.
  int GetError() const { return m_iLastError; }
  HKEY GetOpenKey() const { return m_hOpenKey; }
  HKEY GetRootKey() const { return m_hRootKey; }
  const VMRegistryKeyInfo& GetKeyInfo() const { return m_oKeyInfo; }

  // The name of a root key ("Unknown" for any other value).
  static const char* RootKeyName(HKEY root);

 private:
  bool Result(uint32_t code);
  void Reset();
  void CloseOpenKey();

  HKEY m_hOpenKey = 0;
  HKEY m_hRootKey = 0;
  int m_iLastError = 0;
  VMString m_sClassName;
  VMString m_sComputerName;
  VMString m_sKeyName;
  VMString m_sRootKeyName;
  VMRegistryKeyInfo m_oKeyInfo;
};
