/*
 * Wraps the static RegistryStore calls in an object that holds two handles, a root key and one
 * open key. Connect sets the root, Open or Create then sets the open key below it, and the value,
 * enumeration and file operations work on that open key. Outcomes pass through Result, which keeps
 * the code for HasError and GetError. The typed getters and setters check and convert their data
 * around QueryValue and SetValue. Names and key information are copies held in the object, so
 * reading them does not touch the store.
 */
#include "runtime/os/VMRegistry.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/VMTrace.h"
#include "platform/ComputerName.h"
#include "platform/Win32Error.h"

namespace {

// Size in bytes of the stack buffers for names, classes and string values, and so also the limit
// for what GetString can read.
constexpr uint32_t kNameBuffer = 2048;
constexpr uint32_t kErrorExceptionInService = 1064;
constexpr uint32_t kErrorUnsupportedType = 1630;

using hx::RegistryStore;

bool Missing(const char* text) { return text == nullptr; }

}  // namespace

const char* VMRegistry::RootKeyName(HKEY root) {
  const char* name = RegistryStore::RootName(root);
  return name ? name : "Unknown";
}

VMRegistry::VMRegistry() = default;

// Inside a destructor a virtual call reaches this class's own Close, not an override in a derived
// class.
VMRegistry::~VMRegistry() {
  if (m_hRootKey) Close();
  Reset();
}

// The one place where a store code becomes a bool. Each call replaces the kept code, so read it
// before the next operation: 1630 gives false, and a following success sets it back to 0.
bool VMRegistry::Result(uint32_t code) {
  m_iLastError = static_cast<int>(code);
  return code == 0;
}

// Forgets the handles without closing them, so Close has to run first while a root is connected.
void VMRegistry::Reset() {
  m_hOpenKey = 0;
  m_hRootKey = 0;
  m_iLastError = 0;
  m_sClassName.Empty();
  m_sComputerName.Empty();
  m_sKeyName.Empty();
  m_sRootKeyName.Empty();
  m_oKeyInfo = VMRegistryKeyInfo();
}

void VMRegistry::CloseOpenKey() {
  if (m_hOpenKey) RegistryStore::CloseKey(m_hOpenKey);
  m_hOpenKey = 0;
}

// The open key goes before the root it lies below. If the root does not close, its handle and the
// names are kept and the code is returned; Reset runs only after success.
bool VMRegistry::Close() {
  if (!m_hRootKey) return true;
  CloseOpenKey();
  uint32_t rc = RegistryStore::CloseKey(m_hRootKey);
  if (rc != 0) return Result(rc);
  Reset();
  return true;
}

// HKEY_CLASSES_ROOT and HKEY_CURRENT_USER are taken as they are, without asking the store, and
// only for this computer: any computer name with them, even this one's, gives
// ERROR_INVALID_HANDLE. Other roots get a handle from ConnectRegistry. The earlier connection is
// closed before these checks, so a refused call does not bring it back.
bool VMRegistry::Connect(HKEY root, const char* computer) {
  try {
    if (m_hRootKey) Close();
    if (root == hx::HKEY_CLASSES_ROOT || root == hx::HKEY_CURRENT_USER) {
      if (computer != nullptr) return Result(hx::ERROR_INVALID_HANDLE);
      m_hRootKey = root;
      m_iLastError = 0;
    } else {
      HKEY connected = 0;
      uint32_t rc = RegistryStore::ConnectRegistry(computer, root, &connected);
      if (rc != 0) return Result(rc);
      m_hRootKey = connected;
      m_iLastError = 0;
    }
    if (computer != nullptr)
      m_sComputerName = computer;
    else
      m_sComputerName = hx::LocalComputerName().c_str();
    m_sRootKeyName = RootKeyName(root);
    return true;
  } catch (...) {
    // An exception, for instance from a string that cannot get memory, ends here as 1064 and does
    // not reach the caller.
    return Result(kErrorExceptionInService);
  }
}

// A null subKey is refused while the present key is still open. After that check the key is closed
// first, so a failure in the store leaves no key open.
bool VMRegistry::Create(const char* subKey, const char* className, uint32_t options, uint32_t access,
                        void* securityAttributes, uint32_t* disposition) {
  (void)securityAttributes;
  if (Missing(subKey)) return Result(hx::ERROR_INVALID_PARAMETER);
  CloseOpenKey();
  HKEY key = 0;
  uint32_t rc = RegistryStore::CreateKey(m_hRootKey, subKey, className ? className : "", options, access, &key,
                                         disposition);
  if (rc != 0) return Result(rc);
  m_hOpenKey = key;
  m_sKeyName = subKey;
  return Result(0);
}

bool VMRegistry::CreateBelowOpenKey(const char* subKey, const char* className, uint32_t options, uint32_t access,
                                    void* securityAttributes, uint32_t* disposition) {
  (void)securityAttributes;
  if (Missing(subKey)) return Result(hx::ERROR_INVALID_PARAMETER);
  HKEY key = 0;
  uint32_t rc = RegistryStore::CreateKey(m_hOpenKey, subKey, className ? className : "", options, access, &key,
                                         disposition);
  if (rc != 0) return Result(rc);
  // The old key is the parent of the new one, so it can be closed only once the new key exists.
  // When creation fails, the old key stays open.
  CloseOpenKey();
  m_hOpenKey = key;
  m_sKeyName = subKey;
  return Result(0);
}

// The last backslash divides the path: in "A\B\C" the parent "A\B" is opened below the root and
// the tree "C" is deleted from it. Without a backslash the path is taken below the open key, so
// the two forms start from different keys.
bool VMRegistry::DeleteKey(const char* path) {
  if (Missing(path)) return Result(hx::ERROR_INVALID_PARAMETER);
  try {
    const char* slash = strrchr(path, '\\');
    if (slash == nullptr) return Result(RegistryStore::DeleteTree(m_hOpenKey, path));
    // The parent is opened on a handle of its own: the object's open key stays.
    std::string parentPath(path, static_cast<size_t>(slash - path));
    HKEY parent = 0;
    uint32_t rc = RegistryStore::OpenKey(m_hRootKey, parentPath.c_str(), hx::KEY_ALL_ACCESS, &parent);
    if (rc != 0) return Result(rc);
    // A path that ends in a backslash names no key to delete. The code is kept in rc, not returned
    // here, so that the parent handle is closed on this way out too.
    rc = slash[1] == 0 ? hx::ERROR_INVALID_PARAMETER : RegistryStore::DeleteTree(parent, slash + 1);
    RegistryStore::CloseKey(parent);
    return Result(rc);
  } catch (...) {
    return Result(kErrorExceptionInService);
  }
}

bool VMRegistry::DeleteValue(const char* name) { return Result(RegistryStore::DeleteValue(m_hOpenKey, name)); }

bool VMRegistry::EnumKey(uint32_t index, VMString& name, VMString& className) {
  char nameBuffer[kNameBuffer] = {};
  char classBuffer[kNameBuffer] = {};
  // One byte less than the buffer is offered, so the last byte of the zeroed buffer stays as a
  // terminator.
  uint32_t nameLength = kNameBuffer - 1;
  uint32_t classLength = kNameBuffer - 1;
  FILETIME written = {0, 0};
  uint32_t rc = RegistryStore::EnumKey(m_hOpenKey, index, nameBuffer, &nameLength, classBuffer, &classLength,
                                       &written);
  // Set before the check, so a call that fails, such as the one past the last index, also replaces
  // the time kept from QueryInfo.
  m_oKeyInfo.lastWriteTime = written;
  if (rc != 0) return Result(rc);
  name = nameBuffer;
  className = classBuffer;
  return Result(0);
}

// The name and type are written only on success; data and size go straight to the store. The
// caller's type may be null, which is why a local one is passed.
bool VMRegistry::EnumValue(uint32_t index, VMString& name, uint32_t* type, uint8_t* data, uint32_t* size) {
  char nameBuffer[kNameBuffer] = {};
  uint32_t nameLength = kNameBuffer;
  uint32_t valueType = type ? *type : 0;
  uint32_t rc = RegistryStore::EnumValue(m_hOpenKey, index, nameBuffer, &nameLength, &valueType, data, size);
  if (rc != 0) return Result(rc);
  if (type) *type = valueType;
  name = nameBuffer;
  return Result(0);
}

bool VMRegistry::Flush() { return Result(RegistryStore::FlushKey(m_hOpenKey)); }

bool VMRegistry::GetBinary(const char* name, VMByteArray& out) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  // The value may grow between asking its size and reading it: ask again then.
  for (int attempt = 0; attempt < 8; ++attempt) {
    uint32_t type = 0;
    uint32_t size = 0;
    if (!QueryValue(name, &type, nullptr, &size)) return false;
    // An empty value still gets one byte, so that the second query has a real buffer and is not
    // another question for the size. nothrow turns a lack of memory into a null pointer, which
    // becomes an error code.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!buffer) return Result(hx::ERROR_NOT_ENOUGH_MEMORY);
    if (QueryValue(name, &type, buffer.get(), &size)) {
      // The old content of out is removed only after a successful read, so on failure it is still
      // there.
      out.RemoveAll();
      if (size) out.Append(reinterpret_cast<const char*>(buffer.get()), static_cast<int>(size));
      return true;
    }
    // Only ERROR_MORE_DATA means that the value outgrew the buffer and is worth another try. After
    // eight such tries the method gives up with that code kept.
    if (m_iLastError != static_cast<int>(hx::ERROR_MORE_DATA)) return false;
  }
  return false;
}

VMString VMRegistry::GetClassName() { return m_sClassName; }

VMString VMRegistry::GetComputerName() { return m_sComputerName; }

bool VMRegistry::GetDWORD(const char* name, uint32_t* value) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  uint8_t buffer[4] = {};
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  if (!QueryValue(name, &type, buffer, &size)) return false;
  // The size is checked as well as the type, because a value marked as a DWORD can be stored with
  // fewer bytes.
  if ((type != hx::REG_DWORD && type != hx::REG_DWORD_BIG_ENDIAN) || size != 4)
    return Result(kErrorUnsupportedType);
  uint32_t v;
  // REG_DWORD bytes are copied in the machine's own order, as SetDWORD writes them. For the
  // big-endian type the first byte is the highest: 00 00 01 02 gives 258.
  if (type == hx::REG_DWORD)
    memcpy(&v, buffer, 4);
  else
    v = (uint32_t{buffer[0]} << 24) | (uint32_t{buffer[1]} << 16) | (uint32_t{buffer[2]} << 8) | buffer[3];
  if (value) *value = v;
  return true;
}

int VMRegistry::HasError() { return m_iLastError != 0 ? 1 : 0; }

VMString VMRegistry::GetKeyName() { return m_sKeyName; }

// This count and the value count come from the last successful QueryInfo, which Open calls. Keys
// created or deleted since then do not change them; call QueryInfo again for fresh numbers.
uint32_t VMRegistry::GetSubkeyCount() { return m_oKeyInfo.subKeys; }

uint32_t VMRegistry::GetValueCount() { return m_oKeyInfo.values; }

VMString VMRegistry::GetRootKeyName() { return m_sRootKeyName; }

bool VMRegistry::GetSecurity(uint32_t securityInformation, void* descriptor, uint32_t* size) {
  // A buffer is needed even when the caller only wants to learn the size.
  if (descriptor == nullptr) return Result(hx::ERROR_INVALID_PARAMETER);
  return Result(RegistryStore::GetKeySecurity(m_hOpenKey, securityInformation, descriptor, size));
}

bool VMRegistry::GetString(const char* name, VMString& out) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  char buffer[kNameBuffer] = {};
  uint32_t size = kNameBuffer;
  uint32_t type = 0;
  // A value that does not fit the buffer fails here. Failed reads empty out, unlike in GetBinary;
  // only a null name leaves it alone.
  if (!QueryValue(name, &type, reinterpret_cast<uint8_t*>(buffer), &size)) {
    out.Empty();
    return false;
  }
  if (type != hx::REG_SZ && type != hx::REG_EXPAND_SZ) {
    out.Empty();
    return Result(kErrorUnsupportedType);
  }
  // The text ends at its terminator, or with the data when it was stored without one.
  size_t length = strnlen(buffer, size);
  // "abc" gives 3 characters whether it was stored as 4 bytes with its terminator or as 3 without.
  out.Empty();
  out.Append(buffer, static_cast<int>(length));
  return true;
}

// The Read and Write methods go through the virtual Get and Set methods, so an override of
// GetString in a derived class also changes ReadString.
bool VMRegistry::ReadString(const char* name, VMString& out) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  return GetString(name, out);
}

bool VMRegistry::ReadDWORD(const char* name, uint32_t* value) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  return GetDWORD(name, value);
}

bool VMRegistry::ReadBinary(const char* name, VMByteArray& out) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  return GetBinary(name, out);
}

bool VMRegistry::Load(const char* subKey, const char* file) {
  if (Missing(subKey) || Missing(file)) return Result(hx::ERROR_INVALID_PARAMETER);
  return Result(RegistryStore::LoadKey(m_hOpenKey, subKey, file));
}

bool VMRegistry::NotifyChange(hx::RegChangeEvent* event, uint32_t filter, bool watchSubtree, bool async) {
  // The store takes watchSubtree before filter, the reverse of this method. bool and uint32_t
  // convert to each other silently, so a swap would still compile.
  return Result(RegistryStore::NotifyChangeKeyValue(m_hOpenKey, watchSubtree, filter, event, async));
}

// The present key is closed first, so a failed Open leaves no key open, while the key name still
// tells the earlier one.
bool VMRegistry::Open(const char* subKey, uint32_t access) {
  try {
    CloseOpenKey();
    HKEY key = 0;
    uint32_t rc = RegistryStore::OpenKey(m_hRootKey, subKey, access, &key);
    if (rc != 0) return Result(rc);
    m_hOpenKey = key;
    // The key information is read when the handle may read it; the open succeeded either way.
    QueryInfo();
    m_sKeyName = subKey ? subKey : "";
    // Sets the code to 0 again, because QueryInfo may have stored an error of its own, for example
    // when access does not include reading.
    return Result(0);
  } catch (...) {
    return Result(kErrorExceptionInService);
  }
}

// The key information and class name are replaced only on success; after a failure they still
// describe the earlier query.
bool VMRegistry::QueryInfo() {
  char classBuffer[kNameBuffer] = {};
  uint32_t classLength = kNameBuffer - 1;
  hx::RegKeyInfo info;
  uint32_t rc = RegistryStore::QueryInfoKey(m_hOpenKey, classBuffer, &classLength, &info);
  if (rc != 0) return Result(rc);
  m_oKeyInfo.subKeys = info.subKeys;
  m_oKeyInfo.values = info.values;
  m_oKeyInfo.maxSubKeyLength = info.maxSubKeyLength;
  m_oKeyInfo.maxClassLength = info.maxClassLength;
  m_oKeyInfo.maxValueNameLength = info.maxValueNameLength;
  m_oKeyInfo.maxValueLength = info.maxValueLength;
  m_oKeyInfo.securityDescriptorSize = info.securityDescriptorSize;
  m_oKeyInfo.lastWriteTime = info.lastWriteTime;
  m_sClassName = classBuffer;
  return Result(0);
}

// The typed getters read through this method. With null data it asks just for the size, as
// GetBinary does first. The type is passed on only on success, and ERROR_MORE_DATA stays in the
// kept code for GetBinary to test.
bool VMRegistry::QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  uint32_t valueType = 0;
  uint32_t rc = RegistryStore::QueryValue(m_hOpenKey, name, &valueType, data, size);
  if (rc != 0) return Result(rc);
  if (type) *type = valueType;
  return Result(0);
}

bool VMRegistry::Replace(const char* subKey, const char* newFile, const char* oldFile) {
  VMTrace trace("VMRegistry::Replace()");
  try {
    if (Missing(subKey) || Missing(newFile) || Missing(oldFile)) return Result(hx::ERROR_INVALID_PARAMETER);
    return Result(RegistryStore::ReplaceKey(m_hOpenKey, subKey, newFile, oldFile));
  } catch (...) {
    return Result(kErrorExceptionInService);
  }
}

bool VMRegistry::Restore(const char* file, uint32_t flags) {
  if (Missing(file)) return Result(hx::ERROR_INVALID_PARAMETER);
  return Result(RegistryStore::RestoreKey(m_hOpenKey, file, flags));
}

bool VMRegistry::Save(const char* file, void* securityAttributes) {
  (void)securityAttributes;
  if (Missing(file)) return Result(hx::ERROR_INVALID_PARAMETER);
  return Result(RegistryStore::SaveKey(m_hOpenKey, file));
}

bool VMRegistry::SetBinary(const char* name, const VMByteArray& data) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  int size = data.GetSize();
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size > 0 ? size : 0));
  } catch (...) {
    return Result(hx::ERROR_NOT_ENOUGH_MEMORY);
  }
  for (int i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = data.GetAt(i);
  // An empty vector may return a null data pointer, which SetValue refuses. The address of this
  // byte stands in for it, with size 0, so that an empty value can be stored.
  static const uint8_t kNothing = 0;
  return SetValue(name, hx::REG_BINARY, bytes.empty() ? &kNothing : bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool VMRegistry::SetDWORD(const char* name, uint32_t value) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  uint8_t bytes[4];
  memcpy(bytes, &value, 4);
  return SetValue(name, hx::REG_DWORD, bytes, 4);
}

bool VMRegistry::SetSecurity(const uint32_t* securityInformation, const void* descriptor) {
  if (descriptor == nullptr) return Result(hx::ERROR_INVALID_PARAMETER);
  // A null securityInformation is passed on as 0.
  return Result(
      RegistryStore::SetKeySecurity(m_hOpenKey, securityInformation ? *securityInformation : 0, descriptor));
}

bool VMRegistry::SetString(const char* name, const char* value) {
  if (Missing(name) || value == nullptr) return Result(hx::ERROR_INVALID_PARAMETER);
  // The terminator is counted, so "abc" is stored as 4 bytes and an empty string as 1.
  return SetValue(name, hx::REG_SZ, reinterpret_cast<const uint8_t*>(value), static_cast<uint32_t>(strlen(value) + 1));
}

// Null data is refused even with size 0, so a caller with nothing to store must still pass a valid
// address.
bool VMRegistry::SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
  if (Missing(name) || data == nullptr) return Result(hx::ERROR_INVALID_PARAMETER);
  return Result(RegistryStore::SetValue(m_hOpenKey, name, type, data, size));
}

bool VMRegistry::WriteString(const char* name, const char* value) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  return SetString(name, value);
}

bool VMRegistry::WriteDWORD(const char* name, uint32_t value) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  return SetDWORD(name, value);
}

bool VMRegistry::WriteBinary(const char* name, const VMByteArray& data) {
  if (Missing(name)) return Result(hx::ERROR_INVALID_PARAMETER);
  return SetBinary(name, data);
}

bool VMRegistry::UnLoad(const char* subKey) {
  if (Missing(subKey)) return Result(hx::ERROR_INVALID_PARAMETER);
  return Result(RegistryStore::UnLoadKey(m_hOpenKey, subKey));
}
