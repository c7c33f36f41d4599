/*
 * Exercises a registry kept in a file, through the same kinds of calls and result codes as the
 * Windows registry API. The fixture points RegistryStore at a file in a temporary folder, and the
 * tests create keys there, work through the handles they get and close them. The store path is
 * static state shared by the whole process, so it is set before and cleared after each fixture
 * test. Change notification is tested with threads, and concurrent writing with child processes
 * that run this same test program against one store file.
 */
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OsTempDir.h"
#include "platform/Environment.h"
#include "platform/Process.h"
#include "platform/Win32Error.h"

using hx::HKEY;
using hx::RegistryStore;

namespace {

// Gives each test a store file in a temporary folder of its own, so keys made by one test are not
// seen by the next.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { RegistryStore::SetStorePath(m_oDir.File("registry.db")); }
  void TearDown() override { RegistryStore::SetStorePath(""); }

  // Creates the key, or opens it if it is there; disposition tells which. A failure is recorded
  // and 0 is returned, so the test goes on with an invalid handle. The caller closes the handle.
  HKEY Create(HKEY parent, const char* path, uint32_t* disposition = nullptr, uint32_t access = hx::KEY_ALL_ACCESS) {
    HKEY key = 0;
    EXPECT_EQ(RegistryStore::CreateKey(parent, path, "", 0, access, &key, disposition), 0u) << path;
    return key;
  }

  // Stores the four bytes of v as they lie in memory. The result code is returned unchecked
  // because some tests expect the write to be refused.
  static uint32_t SetDword(HKEY key, const char* name, uint32_t v) {
    return RegistryStore::SetValue(key, name, hx::REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
  }

  hxos::TempFolder m_oDir;
};

TEST_F(RegistryStoreTest, KeysCompareWithoutCaseAndKeepTheirCase) {
  uint32_t disposition = 0;
  HKEY a = Create(hx::HKEY_CURRENT_USER, "Software\\Halvex\\MixedCase", &disposition);
  EXPECT_EQ(disposition, hx::REG_CREATED_NEW_KEY);
  // Differs from the first path in case and by a trailing separator, and must still reach the same
  // key.
  HKEY b = Create(hx::HKEY_CURRENT_USER, "SOFTWARE\\halvex\\mixedcase\\", &disposition);
  EXPECT_EQ(disposition, hx::REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(SetDword(a, "Count", 7), 0u);
  // The size goes in as the room in the buffer and comes back as the size of the data, so it has
  // to be set before each read that passes a buffer.
  uint32_t v = 0, size = 4, type = 0;
  EXPECT_EQ(RegistryStore::QueryValue(b, "COUNT", &type, reinterpret_cast<uint8_t*>(&v), &size), 0u);
  EXPECT_EQ(v, 7u);

  HKEY halvex = 0;
  ASSERT_EQ(RegistryStore::OpenKey(hx::HKEY_CURRENT_USER, "software\\HALVEX", hx::KEY_READ, &halvex), 0u);
  char name[64];
  uint32_t length = sizeof name;
  // The key was reached through other spellings, but enumeration returns the name as first
  // created. The length comes back without the terminator: 9 for MixedCase.
  ASSERT_EQ(RegistryStore::EnumKey(halvex, 0, name, &length, nullptr, nullptr, nullptr), 0u);
  EXPECT_STREQ(name, "MixedCase");
  EXPECT_EQ(length, 9u);
  for (HKEY k : {a, b, halvex}) EXPECT_EQ(RegistryStore::CloseKey(k), 0u);
  EXPECT_EQ(RegistryStore::CloseKey(a), hx::ERROR_INVALID_HANDLE);
}

TEST_F(RegistryStoreTest, ValuesKeepTypeAndExactSize) {
  HKEY key = Create(hx::HKEY_LOCAL_MACHINE, "Types");
  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
  };
  // Lengths are given wherever the data holds NUL bytes, since a plain literal would be cut at the
  // first one. "abc" appears with 4 bytes and with 3: the store must neither add nor drop a
  // terminator. The entry with the empty name is the key's default value.
  const Case cases[] = {
      {"Text", hx::REG_SZ, std::string("abc\0", 4)},
      {"Unterminated", hx::REG_SZ, "abc"},
      {"Expand", hx::REG_EXPAND_SZ, std::string("%HOME%\0", 7)},
      {"Number", hx::REG_DWORD, std::string("\x01\x02\x03\x04", 4)},
      {"Wide", hx::REG_QWORD, std::string("\x01\0\0\0\0\0\0\x80", 8)},
      {"Bytes", hx::REG_BINARY, std::string("\0\xff\0", 3)},
      {"Multi", hx::REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"Empty", hx::REG_BINARY, std::string()},
      {"", hx::REG_SZ, std::string("default\0", 8)},
  };
  for (const Case& c : cases)
    ASSERT_EQ(RegistryStore::SetValue(key, c.name, c.type, reinterpret_cast<const uint8_t*>(c.data.data()),
                                      static_cast<uint32_t>(c.data.size())),
              0u)
        << c.name;
  for (const Case& c : cases) {
    uint32_t type = 0, size = 0;
    // Without a buffer the call reports just type and size, which is how a caller learns how much
    // room to provide.
    ASSERT_EQ(RegistryStore::QueryValue(key, c.name, &type, nullptr, &size), 0u) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.data.size()) << c.name;
    // The extra byte keeps the buffer non-empty even for the value without data, so a real pointer
    // is passed and the call is not taken for a size query.
    std::vector<uint8_t> buffer(size + 1, 0xAA);
    uint32_t room = size;
    ASSERT_EQ(RegistryStore::QueryValue(key, c.name, &type, buffer.data(), &room), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), room), c.data) << c.name;
    if (size > 0) {
      // One byte too few must be refused, and the size needed is written back. For the 8 byte
      // value, 7 goes in and 8 comes out.
      uint32_t small = size - 1;
      EXPECT_EQ(RegistryStore::QueryValue(key, c.name, &type, buffer.data(), &small), hx::ERROR_MORE_DATA);
      EXPECT_EQ(small, size);
    }
  }
  // Setting again keeps the first name's case and the value's place.
  ASSERT_EQ(SetDword(key, "TEXT", 5), 0u);
  char name[32];
  uint32_t length = sizeof name, type = 0;
  ASSERT_EQ(RegistryStore::EnumValue(key, 0, name, &length, &type, nullptr, nullptr), 0u);
  EXPECT_STREQ(name, "Text");
  EXPECT_EQ(type, hx::REG_DWORD);

  uint32_t size = 0;
  EXPECT_EQ(RegistryStore::QueryValue(key, "Missing", nullptr, nullptr, &size), hx::ERROR_FILE_NOT_FOUND);
  // Deleting ignores case as well, so the second call, in the original spelling, finds nothing
  // left.
  EXPECT_EQ(RegistryStore::DeleteValue(key, "bytes"), 0u);
  EXPECT_EQ(RegistryStore::DeleteValue(key, "Bytes"), hx::ERROR_FILE_NOT_FOUND);
  RegistryStore::CloseKey(key);
}

TEST_F(RegistryStoreTest, EnumerationInfoAndWriteTimes) {
  HKEY key = Create(hx::HKEY_CURRENT_USER, "Enum");
  // Created out of order on purpose: subkeys are listed sorted by name, whereas values are listed
  // in the order they were first set.
  for (const char* sub : {"charlie", "Alpha", "bravo"}) RegistryStore::CloseKey(Create(key, sub));
  for (const char* value : {"zeta", "Eta", "theta-long-name"}) ASSERT_EQ(SetDword(key, value, 1), 0u);
  ASSERT_EQ(RegistryStore::SetValue(key, "blob", hx::REG_BINARY, reinterpret_cast<const uint8_t*>("0123456789"), 10),
            0u);

  std::vector<std::string> keys;
  char name[64];
  uint32_t index = 0, rc;
  while (true) {
    // Set anew for each call because the call overwrites it with the length of the name found.
    uint32_t length = sizeof name;
    rc = RegistryStore::EnumKey(key, index++, name, &length, nullptr, nullptr, nullptr);
    if (rc != 0) break;
    keys.push_back(name);
  }
  // The loop must end because the list is exhausted and not through some other error.
  EXPECT_EQ(rc, hx::ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "bravo", "charlie"}));

  std::vector<std::string> values;
  for (index = 0;; ++index) {
    uint32_t length = sizeof name;
    if (RegistryStore::EnumValue(key, index, name, &length, nullptr, nullptr, nullptr) != 0) break;
    values.push_back(name);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Eta", "theta-long-name", "blob"}));

  // Alpha needs more than 3 characters, so the name does not fit.
  uint32_t length = 3;
  EXPECT_EQ(RegistryStore::EnumKey(key, 0, name, &length, nullptr, nullptr, nullptr), hx::ERROR_MORE_DATA);

  hx::RegKeyInfo info;
  ASSERT_EQ(RegistryStore::QueryInfoKey(key, nullptr, nullptr, &info), 0u);
  // The maxima come from different entries: charlie has 7 characters, theta-long-name has 15, and
  // blob has 10 bytes of data against 4 for each number.
  EXPECT_EQ(info.subKeys, 3u);
  EXPECT_EQ(info.maxSubKeyLength, 7u);
  EXPECT_EQ(info.values, 4u);
  EXPECT_EQ(info.maxValueNameLength, 15u);
  EXPECT_EQ(info.maxValueLength, 10u);
  int64_t before = hx::FileTimeToUnixNanos(info.lastWriteTime);
  EXPECT_GT(before, 0);
  // The check below asks for a strictly later time, so the two writes must not fall on the same
  // clock value.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Overwriting an existing value must move the key's write time too, not only adding one.
  ASSERT_EQ(SetDword(key, "zeta", 2), 0u);
  ASSERT_EQ(RegistryStore::QueryInfoKey(key, nullptr, nullptr, &info), 0u);
  EXPECT_GT(hx::FileTimeToUnixNanos(info.lastWriteTime), before);
  RegistryStore::CloseKey(key);
}

TEST_F(RegistryStoreTest, DeletingKeysAndTrees) {
  HKEY top = Create(hx::HKEY_CURRENT_USER, "Tree");
  // The missing keys A and B on the way are created along with C.
  HKEY leaf = Create(top, "A\\B\\C");
  ASSERT_EQ(SetDword(leaf, "v", 1), 0u);
  EXPECT_EQ(RegistryStore::DeleteKey(top, "A"), hx::ERROR_ACCESS_DENIED);  // has subkeys
  EXPECT_EQ(RegistryStore::DeleteKey(top, "A\\B\\C"), 0u);
  // A handle of a deleted key fails cleanly.
  uint32_t size = 0;
  // The handle is still open, so the code says that the key is deleted, not that the handle is
  // invalid.
  EXPECT_EQ(RegistryStore::QueryValue(leaf, "v", nullptr, nullptr, &size), hx::ERROR_KEY_DELETED);
  // A\B outlived the deletion of C, so this makes a new C with D below it, giving DeleteTree
  // several levels to remove.
  RegistryStore::CloseKey(Create(top, "A\\B\\C\\D"));
  EXPECT_EQ(RegistryStore::DeleteTree(top, "a"), 0u);
  HKEY gone = 0;
  EXPECT_EQ(RegistryStore::OpenKey(top, "A", hx::KEY_READ, &gone), hx::ERROR_FILE_NOT_FOUND);
  // A new key does not take over the deleted key's handle.
  RegistryStore::CloseKey(Create(top, "A\\B\\C"));
  // The path exists again, but the handle belongs to the key that was deleted and not to its path.
  EXPECT_EQ(RegistryStore::QueryValue(leaf, "v", nullptr, nullptr, &size), hx::ERROR_KEY_DELETED);
  EXPECT_EQ(RegistryStore::DeleteTree(hx::HKEY_CURRENT_USER, "Tree"), 0u);
  // Removing a tree from above also invalidates the handles open on keys inside it.
  EXPECT_EQ(RegistryStore::FlushKey(top), hx::ERROR_KEY_DELETED);
  // Handles of deleted keys are still open and have to be closed like others.
  for (HKEY k : {top, leaf}) RegistryStore::CloseKey(k);
}

TEST_F(RegistryStoreTest, HandlesKeepTheirAccessRights) {
  RegistryStore::CloseKey(Create(hx::HKEY_CURRENT_USER, "Rights"));
  HKEY readOnly = 0, writeOnly = 0;
  ASSERT_EQ(RegistryStore::OpenKey(hx::HKEY_CURRENT_USER, "Rights", hx::KEY_READ, &readOnly), 0u);
  // Both handles name the same key, so the different answers below come from the rights each was
  // opened with.
  ASSERT_EQ(RegistryStore::OpenKey(hx::HKEY_CURRENT_USER, "Rights", hx::KEY_SET_VALUE, &writeOnly), 0u);
  EXPECT_EQ(SetDword(readOnly, "x", 1), hx::ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(writeOnly, "x", 1), 0u);
  uint32_t size = 0;
  // The right to set values does not include reading them, not even their size.
  EXPECT_EQ(RegistryStore::QueryValue(writeOnly, "x", nullptr, nullptr, &size), hx::ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegistryStore::QueryValue(readOnly, "x", nullptr, nullptr, &size), 0u);
  HKEY sub = 0;
  // What counts is the right of the parent handle; asking for full access to the new key does not
  // help.
  EXPECT_EQ(RegistryStore::CreateKey(readOnly, "Sub", "", 0, hx::KEY_ALL_ACCESS, &sub, nullptr), hx::ERROR_ACCESS_DENIED);
  RegistryStore::CloseKey(readOnly);
  RegistryStore::CloseKey(writeOnly);
}

TEST_F(RegistryStoreTest, RootsPathsAndOtherComputers) {
  struct Case {
    const char* machine;
    HKEY root;
    uint32_t code;
  };
  // A null name, a dot and localhost all mean this computer. For another computer the root is
  // judged first: the classes and current user roots give an invalid handle, while the other roots
  // listed get as far as the unreachable name and give a bad network path.
  const Case cases[] = {
      {nullptr, hx::HKEY_CURRENT_USER, 0},
      {".", hx::HKEY_LOCAL_MACHINE, 0},
      {"\\\\localhost", hx::HKEY_USERS, 0},
      {"\\\\no-such-computer", hx::HKEY_LOCAL_MACHINE, hx::ERROR_BAD_NETPATH},
      {"no-such-computer", hx::HKEY_USERS, hx::ERROR_BAD_NETPATH},
      {"no-such-computer", hx::HKEY_CURRENT_CONFIG, hx::ERROR_BAD_NETPATH},
      {"no-such-computer", hx::HKEY_CLASSES_ROOT, hx::ERROR_INVALID_HANDLE},
      {"no-such-computer", hx::HKEY_CURRENT_USER, hx::ERROR_INVALID_HANDLE},
      {nullptr, 0x1234, hx::ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    HKEY out = 0;
    EXPECT_EQ(RegistryStore::ConnectRegistry(c.machine, c.root, &out), c.code) << (c.machine ? c.machine : "-");
    if (c.code == 0) {
      // Connecting to this computer returns the predefined root itself, so there is no new handle
      // to close.
      EXPECT_EQ(out, c.root);
    }
  }

  // The view roots open and hold nothing.
  for (HKEY root : {hx::HKEY_PERFORMANCE_DATA, hx::HKEY_CURRENT_CONFIG, hx::HKEY_DYN_DATA}) {
    HKEY sub = 0, self = 0;
    EXPECT_EQ(RegistryStore::OpenKey(root, "Anything", hx::KEY_READ, &sub), hx::ERROR_FILE_NOT_FOUND);
    // An empty path opens the key itself and gives a handle of its own, which is closed below.
    ASSERT_EQ(RegistryStore::OpenKey(root, "", hx::KEY_READ, &self), 0u);
    hx::RegKeyInfo info;
    EXPECT_EQ(RegistryStore::QueryInfoKey(self, nullptr, nullptr, &info), 0u);
    // Both counts are unsigned and small, so the sum is 0 only if there are neither subkeys nor
    // values.
    EXPECT_EQ(info.subKeys + info.values, 0u);
    char name[16];
    uint32_t length = sizeof name;
    EXPECT_EQ(RegistryStore::EnumKey(self, 0, name, &length, nullptr, nullptr, nullptr), hx::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegistryStore::CreateKey(root, "New", "", 0, hx::KEY_ALL_ACCESS, &sub, nullptr), hx::ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetDword(root, "v", 1), hx::ERROR_ACCESS_DENIED);
    RegistryStore::CloseKey(self);
  }

  HKEY key = 0;
  // An empty part at the start or in the middle makes a path invalid, though a single trailing
  // separator is accepted, as the first test shows.
  for (const char* bad : {"\\Leading", "Two\\\\Separators"})
    EXPECT_EQ(RegistryStore::CreateKey(hx::HKEY_CURRENT_USER, bad, "", 0, hx::KEY_ALL_ACCESS, &key, nullptr),
              hx::ERROR_BAD_PATHNAME)
        << bad;
  EXPECT_EQ(RegistryStore::OpenKey(0, "x", hx::KEY_READ, &key), hx::ERROR_INVALID_HANDLE);
  EXPECT_STREQ(RegistryStore::RootName(hx::HKEY_DYN_DATA), "HKEY_DYN_DATA");
  EXPECT_EQ(RegistryStore::RootName(42), nullptr);
}

TEST_F(RegistryStoreTest, SaveRestoreLoadAndReplace) {
  HKEY key = Create(hx::HKEY_CURRENT_USER, "Saved");
  ASSERT_EQ(SetDword(key, "top", 1), 0u);
  HKEY child = Create(key, "Child\\Grandchild");
  ASSERT_EQ(SetDword(child, "deep", 2), 0u);
  RegistryStore::CloseKey(child);

  std::string file = m_oDir.File("saved.hive");
  ASSERT_EQ(RegistryStore::SaveKey(key, file.c_str()), 0u);
  // Saving refuses to overwrite a file, so each save needs a fresh name.
  EXPECT_EQ(RegistryStore::SaveKey(key, file.c_str()), hx::ERROR_ALREADY_EXISTS);

  HKEY other = Create(hx::HKEY_CURRENT_USER, "Restored");
  // This value is not in the saved file. Its absence after the restore shows that the content is
  // replaced and not merged.
  ASSERT_EQ(SetDword(other, "stale", 9), 0u);
  ASSERT_EQ(RegistryStore::RestoreKey(other, file.c_str(), 0), 0u);
  uint32_t v = 0, size = 4;
  EXPECT_EQ(RegistryStore::QueryValue(other, "stale", nullptr, nullptr, &size), hx::ERROR_FILE_NOT_FOUND);
  HKEY deep = 0;
  ASSERT_EQ(RegistryStore::OpenKey(other, "child\\grandchild", hx::KEY_READ, &deep), 0u);
  size = 4;
  EXPECT_EQ(RegistryStore::QueryValue(deep, "deep", nullptr, reinterpret_cast<uint8_t*>(&v), &size), 0u);
  EXPECT_EQ(v, 2u);
  RegistryStore::CloseKey(deep);

  // Load mounts the file below a machine or users root; unloading writes it back.
  EXPECT_EQ(RegistryStore::LoadKey(hx::HKEY_CURRENT_USER, "Hive", file.c_str()), hx::ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegistryStore::LoadKey(hx::HKEY_USERS, "Hive", file.c_str()), 0u);
  HKEY hive = 0;
  ASSERT_EQ(RegistryStore::OpenKey(hx::HKEY_USERS, "Hive", hx::KEY_ALL_ACCESS, &hive), 0u);
  // Written while the file is mounted; unloading must carry it into saved.hive, where the replace
  // step further down looks for it.
  ASSERT_EQ(SetDword(hive, "added", 3), 0u);
  RegistryStore::CloseKey(hive);
  ASSERT_EQ(RegistryStore::UnLoadKey(hx::HKEY_USERS, "Hive"), 0u);
  EXPECT_EQ(RegistryStore::OpenKey(hx::HKEY_USERS, "Hive", hx::KEY_READ, &hive), hx::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegistryStore::UnLoadKey(hx::HKEY_CURRENT_USER, "Saved"), hx::ERROR_INVALID_PARAMETER);

  // Replace keeps the old content in a file of its own.
  std::string old = m_oDir.File("old.hive");
  // Restored takes over the content of saved.hive, including the value added while it was mounted,
  // and its previous content goes to old.hive. The handle opened earlier stays usable.
  ASSERT_EQ(RegistryStore::ReplaceKey(hx::HKEY_CURRENT_USER, "Restored", file.c_str(), old.c_str()), 0u);
  size = 4;
  EXPECT_EQ(RegistryStore::QueryValue(other, "added", nullptr, reinterpret_cast<uint8_t*>(&v), &size), 0u);
  EXPECT_EQ(v, 3u);
  // Bringing the old file back removes the added value again, which proves that old.hive holds the
  // state from before the replace.
  ASSERT_EQ(RegistryStore::RestoreKey(other, old.c_str(), 0), 0u);
  EXPECT_EQ(RegistryStore::QueryValue(other, "added", nullptr, nullptr, &size), hx::ERROR_FILE_NOT_FOUND);

  std::string junk = m_oDir.File("junk.hive");
  hxos::WriteAll(junk, "not a store");
  // A file that exists but cannot be read as a store has an error code of its own, distinct from
  // that of a missing file.
  EXPECT_EQ(RegistryStore::RestoreKey(other, junk.c_str(), 0), hx::ERROR_BADDB);
  EXPECT_EQ(RegistryStore::RestoreKey(other, m_oDir.File("none").c_str(), 0), hx::ERROR_FILE_NOT_FOUND);
  uint32_t descriptorSize = 0;
  EXPECT_EQ(RegistryStore::GetKeySecurity(other, 4, nullptr, &descriptorSize), hx::ERROR_NOT_SUPPORTED);
  RegistryStore::CloseKey(key);
  RegistryStore::CloseKey(other);
}

// An event that counts its signals, so a test can tell one signal from several. The lock guards
// the count because Set may run on a different thread from the one that waits or reads.
class CountingEvent : public hx::RegChangeEvent {
 public:
  void Set() override {
    std::lock_guard<std::mutex> lock(m_oLock);
    ++m_iCount;
    m_oSignal.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(m_oLock);
    // The condition is checked before sleeping, so a signal that came before the wait is not
    // missed. After 20 seconds without enough signals the result is false, and the test fails
    // instead of hanging.
    return m_oSignal.wait_for(lock, std::chrono::seconds(20), [&] { return m_iCount >= count; });
  }
  int Count() {
    std::lock_guard<std::mutex> lock(m_oLock);
    return m_iCount;
  }

 private:
  std::mutex m_oLock;
  std::condition_variable m_oSignal;
  int m_iCount = 0;
};

TEST_F(RegistryStoreTest, ChangeNotification) {
  HKEY key = Create(hx::HKEY_CURRENT_USER, "Watched", nullptr, hx::KEY_ALL_ACCESS);
  CountingEvent valueEvent, treeEvent;
  // This watch covers the key's own values, the next one names in the whole subtree. With an event
  // and the last argument true, the call returns at once and signals later.
  ASSERT_EQ(RegistryStore::NotifyChangeKeyValue(key, false, hx::REG_NOTIFY_CHANGE_LAST_SET, &valueEvent, true), 0u);
  ASSERT_EQ(RegistryStore::NotifyChangeKeyValue(key, true, hx::REG_NOTIFY_CHANGE_NAME, &treeEvent, true), 0u);
  // A subkey's value is below the key: only the subtree watch sees it.
  HKEY sub = Create(key, "Sub");
  ASSERT_TRUE(treeEvent.WaitFor(1));
  ASSERT_EQ(SetDword(key, "v", 1), 0u);
  ASSERT_TRUE(valueEvent.WaitFor(1));
  EXPECT_EQ(valueEvent.Count(), 1);  // one-shot

  // A synchronous wait returns after the change another thread makes.
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    // With no event and the last argument false, the call itself blocks until a change comes.
    EXPECT_EQ(RegistryStore::NotifyChangeKeyValue(sub, false, hx::REG_NOTIFY_CHANGE_LAST_SET, nullptr, false), 0u);
    returned = true;
  });
  // Changes go on until the waiter has seen one (it may start after the first).
  for (uint32_t i = 0; i < 1000 && !returned; ++i) {
    ASSERT_EQ(SetDword(sub, "w", i), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  waiter.join();
  EXPECT_TRUE(returned);

  // A predefined root can be watched too.
  returned = false;
  // The subtree flag is what lets a watch on the root see writes to Watched\Sub, two levels below.
  std::thread rootWaiter([&] {
    EXPECT_EQ(RegistryStore::NotifyChangeKeyValue(hx::HKEY_CURRENT_USER, true, hx::REG_NOTIFY_CHANGE_LAST_SET,
                                                  nullptr, false),
              0u);
    returned = true;
  });
  for (uint32_t i = 0; i < 1000 && !returned; ++i) {
    ASSERT_EQ(SetDword(sub, "w", i), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  rootWaiter.join();
  EXPECT_TRUE(returned);

  // Closing a handle ends its watch without a signal.
  CountingEvent never;
  ASSERT_EQ(RegistryStore::NotifyChangeKeyValue(sub, false, hx::REG_NOTIFY_CHANGE_LAST_SET, &never, true), 0u);
  EXPECT_EQ(RegistryStore::CloseKey(sub), 0u);
  EXPECT_EQ(never.Count(), 0);
  // An empty filter names no kind of change to wait for, so it is refused instead of blocking for
  // good.
  EXPECT_EQ(RegistryStore::NotifyChangeKeyValue(key, false, 0, nullptr, false), hx::ERROR_INVALID_PARAMETER);
  RegistryStore::CloseKey(key);
}

TEST_F(RegistryStoreTest, WhereTheStoreLives) {
  EXPECT_EQ(RegistryStore::StorePath(), m_oDir.File("registry.db"));
  // With no path set in code, HX_REGISTRY_STORE decides. If that is unset too, the store lies in
  // the halvex folder below XDG_DATA_HOME.
  RegistryStore::SetStorePath("");
  std::string fromVariable = m_oDir.File("from-variable/store.db");
  ASSERT_EQ(hx::SetEnvironmentValue("HX_REGISTRY_STORE", fromVariable.c_str()), 0u);
  EXPECT_EQ(RegistryStore::StorePath(), fromVariable);
  // The folder from-variable does not exist yet, so creating a key must create the folder as well
  // as the file.
  RegistryStore::CloseKey(Create(hx::HKEY_CURRENT_USER, "Here"));
  EXPECT_FALSE(hxos::ReadAll(fromVariable).empty());
  hx::SetEnvironmentValue("HX_REGISTRY_STORE", nullptr);
  RegistryStore::SetStorePath("");
  std::string saved;
  // Whether the variable was set is kept apart from its value, so that the end of the test can
  // either restore it or remove it.
  bool hadData = hx::GetEnvironmentValue("XDG_DATA_HOME", &saved);
  hx::SetEnvironmentValue("XDG_DATA_HOME", m_oDir.Path().c_str());
  EXPECT_EQ(RegistryStore::StorePath(), m_oDir.File("halvex/registry.db"));
  hx::SetEnvironmentValue("XDG_DATA_HOME", hadData ? saved.c_str() : nullptr);
}

// Used by the parent and by the writer processes. They run the same program, so the totals checked
// at the end agree with what was written.
constexpr int kWrites = 400;

// Run in a process of its own by the concurrency test below; skipped otherwise.
TEST(RegistryStoreHelper, Writer) {
  std::string store, id;
  if (!hx::GetEnvironmentValue("HX_REG_WRITER_STORE", &store)) GTEST_SKIP() << "started by ConcurrentProcesses";
  hx::GetEnvironmentValue("HX_REG_WRITER_ID", &id);
  // This test does not use the fixture, so the store path is the one handed over by the parent and
  // not a new temporary one.
  RegistryStore::SetStorePath(store);
  HKEY key = 0;
  ASSERT_EQ(RegistryStore::CreateKey(hx::HKEY_CURRENT_USER, "Concurrent", "", 0, hx::KEY_ALL_ACCESS, &key, nullptr), 0u);
  for (int i = 0; i < kWrites; ++i) {
    std::string name = id + "-" + std::to_string(i);
    uint32_t v = static_cast<uint32_t>(i);
    ASSERT_EQ(RegistryStore::SetValue(key, name.c_str(), hx::REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4), 0u);
    // Adds a subkey for i = 0, 10, ... 390, which makes 40 for each writer. The id in the name
    // keeps the two writers apart.
    if (i % 10 == 0) {
      HKEY sub = 0;
      ASSERT_EQ(RegistryStore::CreateKey(key, ("k" + name).c_str(), "", 0, hx::KEY_ALL_ACCESS, &sub, nullptr), 0u);
      RegistryStore::CloseKey(sub);
    }
  }
  RegistryStore::CloseKey(key);
}

TEST_F(RegistryStoreTest, ConcurrentProcessesLoseNothing) {
  std::string store = m_oDir.File("registry.db");
  ASSERT_EQ(hx::SetEnvironmentValue("HX_REG_WRITER_STORE", store.c_str()), 0u);
  std::vector<hx::ProcessHandle> children;
  for (const char* id : {"a", "b"}) {
    // Set just before each start: the child works with the environment it was started with, so the
    // next round can change the id without disturbing it.
    hx::SetEnvironmentValue("HX_REG_WRITER_ID", id);
    hx::SpawnRequest request;
    // Starts this same program again, with the filter limiting it to the writer.
    request.argv = {"/proc/self/exe", "--gtest_filter=RegistryStoreHelper.Writer"};
    // Keeps the child's test report out of this one's output. The parent's descriptor is closed
    // once the child has been started.
    request.stdoutFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = hx::SpawnProcess(request);
    close(request.stdoutFd);
    ASSERT_GT(pid, 0);
    children.push_back(hx::OpenProcessHandle(pid));
  }
  // Without the variable the writer test skips itself, should it run later in this process.
  hx::SetEnvironmentValue("HX_REG_WRITER_STORE", nullptr);
  hx::SetEnvironmentValue("HX_REG_WRITER_ID", nullptr);

  // This process writes at the same time.
  HKEY key = Create(hx::HKEY_CURRENT_USER, "Concurrent");
  for (int i = 0; i < kWrites; ++i) ASSERT_EQ(SetDword(key, ("p-" + std::to_string(i)).c_str(), i), 0u);
  for (hx::ProcessHandle h : children) {
    EXPECT_EQ(hx::WaitForProcess(h, hx::kWaitInfinite), hx::kWaitObject0);
    uint32_t code = 1;
    EXPECT_TRUE(hx::GetProcessExitCode(h, &code));
    // The child's exit code is its test result, so 0 means that none of its own checks failed.
    EXPECT_EQ(code, 0u);
    hx::CloseProcessHandle(h);
  }
  hx::RegKeyInfo info;
  ASSERT_EQ(RegistryStore::QueryInfoKey(key, nullptr, nullptr, &info), 0u);
  // Three processes with 400 values each give 1200, and the two children add 2 * 40 = 80 subkeys.
  // A process that overwrote another's changes would leave fewer.
  EXPECT_EQ(info.values, 3u * kWrites);
  EXPECT_EQ(info.subKeys, 2u * (kWrites / 10));
  for (const char* id : {"a", "b", "p"})
    for (int i = 0; i < kWrites; ++i) {
      uint32_t v = 0, size = 4;
      std::string name = std::string(id) + "-" + std::to_string(i);
      // The counts alone would not reveal wrong data, so each value is read back and compared with
      // the number in its name.
      ASSERT_EQ(RegistryStore::QueryValue(key, name.c_str(), nullptr, reinterpret_cast<uint8_t*>(&v), &size), 0u)
          << name;
      EXPECT_EQ(v, static_cast<uint32_t>(i));
    }
  RegistryStore::CloseKey(key);
}

}  // namespace
