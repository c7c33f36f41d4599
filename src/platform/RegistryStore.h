#pragma once
// The registry of this system: a typed, hierarchical key store of our own, persisted in
// one SQLite 3 file per user so that several processes can read and write it at once and
// lose nothing (every change is one transaction).
//
// Keys hang below four stored roots (classes, current user, local machine, users); key
// and value names compare without regard to ASCII case and keep the case they were made
// with. Three further roots (performance data, current configuration, dynamic data) open
// as empty roots that hold nothing and take nothing. Another computer cannot be reached:
// connecting to one fails with ERROR_BAD_NETPATH.
//
// The calls keep the contract of the Windows registry functions that callers rely on:
// they return a Win32 error code (0 for success), buffers are sized as the registry sizes
// them (name lengths in characters without the terminator, data sizes in bytes, and
// ERROR_MORE_DATA with the size needed when a buffer is too small), subkeys enumerate in
// name order, values in the order they were first set, and a key written to gets a new
// last-write time.
//
// Where the store lives: SetStorePath, else the environment variable HX_REGISTRY_STORE,
// else "$XDG_DATA_HOME/halvex/registry.db" (XDG_DATA_HOME defaulting to ~/.local/share).
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace hx {

// A key handle: a predefined root or a handle that OpenKey or CreateKey gave. 0 is none.
using HKEY = uintptr_t;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// Value types.
enum : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_DWORD_BIG_ENDIAN = 5,
  REG_LINK = 6,
  REG_MULTI_SZ = 7,
  REG_RESOURCE_LIST = 8,
  REG_QWORD = 11,
};

// Access rights of a key handle.
enum : uint32_t {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_NOTIFY = 0x0010,
  KEY_CREATE_LINK = 0x0020,
  KEY_READ = 0x20019,
  KEY_WRITE = 0x20006,
  KEY_EXECUTE = 0x20019,
  KEY_ALL_ACCESS = 0xF003F,
  REG_MAXIMUM_ALLOWED = 0x02000000,
  REG_GENERIC_ALL = 0x10000000,
  REG_GENERIC_WRITE = 0x40000000,
  REG_GENERIC_READ = 0x80000000,
};

// Key creation options and dispositions, change-notification filters.
enum : uint32_t {
  REG_OPTION_NON_VOLATILE = 0,
  REG_OPTION_VOLATILE = 1,
  REG_CREATED_NEW_KEY = 1,
  REG_OPENED_EXISTING_KEY = 2,
  REG_NOTIFY_CHANGE_NAME = 1,
  REG_NOTIFY_CHANGE_ATTRIBUTES = 2,
  REG_NOTIFY_CHANGE_LAST_SET = 4,
  REG_NOTIFY_CHANGE_SECURITY = 8,
};

// What QueryInfoKey tells of a key. Lengths are in characters without the terminator,
// the data length in bytes.
struct RegKeyInfo {
  uint32_t subKeys = 0;
  uint32_t maxSubKeyLength = 0;
  uint32_t maxClassLength = 0;
  uint32_t values = 0;
  uint32_t maxValueNameLength = 0;
  uint32_t maxValueLength = 0;
  uint32_t securityDescriptorSize = 0;
  FILETIME lastWriteTime = {0, 0};
};

// Signalled once when a watched key changes (NotifyChangeKeyValue, asynchronous).
class RegChangeEvent {
 public:
  virtual ~RegChangeEvent() = default;
  virtual void Set() = 0;
};

class RegistryStore {
 public:
  // Points the store at another file (empty: back to the environment variable or the
  // default). Handles of the former store stop being valid.
  static void SetStorePath(const std::string& path);
  // The file the store uses now (or will use at its first call).
  static std::string StorePath();

  // A predefined root on this computer (machine empty, "." or this computer's name) or
  // another one (ERROR_BAD_NETPATH). An unknown root gives ERROR_INVALID_HANDLE.
  static uint32_t ConnectRegistry(const char* machine, HKEY root, HKEY* result);

  // Creates the subkey path below parent (every missing key on the way) or opens it when
  // it exists; the class is given to the last key when it is made.
  static uint32_t CreateKey(HKEY parent, const char* subKey, const char* className, uint32_t options,
                            uint32_t access, HKEY* result, uint32_t* disposition);
  // Opens the subkey path below parent (empty or null: a new handle of parent's key).
  static uint32_t OpenKey(HKEY parent, const char* subKey, uint32_t access, HKEY* result);
  // Closing a predefined root does nothing and succeeds.
  static uint32_t CloseKey(HKEY key);

  // Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise), with its values.
  static uint32_t DeleteKey(HKEY parent, const char* subKey);
  // Deletes a key with all its subkeys and values in one transaction.
  static uint32_t DeleteTree(HKEY parent, const char* subKey);
  static uint32_t DeleteValue(HKEY key, const char* valueName);

  // nameLength/classLength: in, the buffer size in characters with the terminator; out,
  // the characters written without it. className and written may be null.
  static uint32_t EnumKey(HKEY key, uint32_t index, char* name, uint32_t* nameLength, char* className,
                          uint32_t* classLength, FILETIME* written);
  // As EnumKey for the name; type, data and dataSize may be null (data null with dataSize
  // given asks for the size).
  static uint32_t EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength, uint32_t* type,
                            uint8_t* data, uint32_t* dataSize);
  // Changes are written when they are made: this only checks the handle.
  static uint32_t FlushKey(HKEY key);

  static uint32_t QueryInfoKey(HKEY key, char* className, uint32_t* classLength, RegKeyInfo* info);
  // data null with dataSize given: the size only. Null or empty name: the key's default
  // value.
  static uint32_t QueryValue(HKEY key, const char* valueName, uint32_t* type, uint8_t* data,
                             uint32_t* dataSize);
  static uint32_t SetValue(HKEY key, const char* valueName, uint32_t type, const uint8_t* data,
                           uint32_t size);

  // Keys carry no security descriptors here: both answer ERROR_NOT_SUPPORTED after
  // checking the handle.
  static uint32_t GetKeySecurity(HKEY key, uint32_t securityInformation, void* descriptor,
                                 uint32_t* size);
  static uint32_t SetKeySecurity(HKEY key, uint32_t securityInformation, const void* descriptor);

  // Writes the key's values and subkeys into a new file (ERROR_ALREADY_EXISTS when it
  // exists). The file is a store file of its own.
  static uint32_t SaveKey(HKEY key, const char* file);
  // Replaces the key's values and subkeys with those saved in the file.
  static uint32_t RestoreKey(HKEY key, const char* file, uint32_t flags);
  // Makes a new subkey of HKEY_LOCAL_MACHINE or HKEY_USERS (the root or a handle of it)
  // from a saved file and
  // remembers the file; UnLoadKey writes the subkey back into its file and removes it.
  static uint32_t LoadKey(HKEY key, const char* subKey, const char* file);
  static uint32_t UnLoadKey(HKEY key, const char* subKey);
  // Saves the key (subkey of key, or key itself) into oldFile, then restores newFile
  // into it.
  static uint32_t ReplaceKey(HKEY key, const char* subKey, const char* newFile, const char* oldFile);

  // Waits for a change of the key: values (REG_NOTIFY_CHANGE_LAST_SET), subkeys made or
  // deleted (REG_NOTIFY_CHANGE_NAME), or with watchSubtree anything below it. Without
  // async the call returns after the change; with async it returns at once and sets the
  // event after the change (once). Closing the key ends the watch.
  static uint32_t NotifyChangeKeyValue(HKEY key, bool watchSubtree, uint32_t filter, RegChangeEvent* event,
                                       bool async);

  // The name of a predefined root ("HKEY_LOCAL_MACHINE", ...), or null.
  static const char* RootName(HKEY root);
};

}  // namespace hx
