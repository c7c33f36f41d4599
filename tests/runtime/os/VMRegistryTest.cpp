/*
 * Checks the VMRegistry wrapper: connecting, typed reads and writes, enumeration, deletion, and
 * saving to a file. The usual order is Connect to pick a root, then Create or Open to get a key,
 * then value calls on that key. Failing calls return false and leave a numeric code for GetError,
 * so a test reads the code straight after the call that failed. The last test starts this same
 * program again as a child process and reads back what the child wrote, so the data has to pass
 * through the store and not through memory.
 */
#include "runtime/os/VMRegistry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "platform/Process.h"
#include "platform/Win32Error.h"

namespace {

using hxos::OsTest;

class VMRegistryTest : public OsTest {
 protected:
  // A connected object with the key open (made when missing).
  void OpenKey(VMRegistry& reg, const char* path, hx::HKEY root = hx::HKEY_CURRENT_USER) {
    // A failed ASSERT here ends only this helper. The test that called it runs on, and its own
    // asserts have to stop it.
    ASSERT_TRUE(reg.Connect(root, nullptr));
    ASSERT_TRUE(reg.Create(path)) << reg.GetError();
  }
};

TEST_F(VMRegistryTest, ConnectRules) {
  VMRegistry reg;
  EXPECT_FALSE(reg.Connect(hx::HKEY_CURRENT_USER, "OTHERBOX"));
  // The code depends on the root: another computer's name gives 6 with the current user and 53
  // with the local machine.
  EXPECT_EQ(reg.GetError(), 6);
  EXPECT_EQ(reg.HasError(), 1);
  // A refused connection leaves no trace: both names stay empty strings, not null.
  EXPECT_STREQ(reg.GetRootKeyName(), "");
  EXPECT_STREQ(reg.GetComputerName(), "");
  EXPECT_FALSE(reg.Connect(hx::HKEY_LOCAL_MACHINE, "OTHERBOX"));
  EXPECT_EQ(reg.GetError(), 53);

  ASSERT_TRUE(reg.Connect(hx::HKEY_CURRENT_USER, nullptr));
  // The successful Connect has cleared the error left by the refused one.
  EXPECT_EQ(reg.HasError(), 0);
  EXPECT_STREQ(reg.GetRootKeyName(), "HKEY_CURRENT_USER");
  // A null computer name is reported as the local computer's name, while the "." used below is
  // handed back as given.
  EXPECT_EQ(std::string(reg.GetComputerName()), hx::LocalComputerName());
  // Connecting again replaces the first connection.
  ASSERT_TRUE(reg.Connect(hx::HKEY_DYN_DATA, "."));
  EXPECT_STREQ(reg.GetRootKeyName(), "HKEY_DYN_DATA");
  EXPECT_STREQ(reg.GetComputerName(), ".");
  EXPECT_STREQ(VMRegistry::RootKeyName(0x1234), "Unknown");
  EXPECT_TRUE(reg.Close());
  EXPECT_TRUE(reg.Close());  // nothing connected: true at once
  EXPECT_STREQ(reg.GetRootKeyName(), "");
}

TEST_F(VMRegistryTest, StringsAndNumbersCheckTheirStoredType) {
  VMRegistry reg;
  OpenKey(reg, "Software\\Halvex\\Types");
  // "abc" takes 4 bytes with its terminator, the same size as a DWORD, so size alone cannot tell
  // the two apart.
  ASSERT_TRUE(reg.WriteString("Name", "abc"));
  // Four different bytes, so a number with swapped or lost bytes would not compare equal.
  ASSERT_TRUE(reg.WriteDWORD("Count", 0x01020304));
  ASSERT_TRUE(reg.WriteString("Long", "abcdefgh"));
  ASSERT_TRUE(reg.Flush());

  // The terminator is stored: three characters take 4 bytes.
  uint32_t type = 0, size = 0;
  // With a null data pointer the call reports just the type and the size.
  ASSERT_TRUE(reg.QueryValue("Name", &type, nullptr, &size));
  EXPECT_EQ(type, hx::REG_SZ);
  EXPECT_EQ(size, 4u);

  // The starting text shows which failures touch the output: a null name leaves it alone, a wrong
  // type empties it.
  VMString text = "untouched";
  EXPECT_FALSE(reg.ReadString(nullptr, text));
  EXPECT_EQ(reg.GetError(), 87);
  EXPECT_STREQ(text, "untouched");
  // Value names match without regard to case: "name" finds "Name".
  EXPECT_TRUE(reg.ReadString("name", text));
  EXPECT_STREQ(text, "abc");
  // A number is not read as text, nor a text as a number.
  EXPECT_FALSE(reg.ReadString("Count", text));
  EXPECT_EQ(reg.GetError(), 1630);
  EXPECT_STREQ(text, "");
  uint32_t number = 0;
  EXPECT_TRUE(reg.ReadDWORD("Count", &number));
  EXPECT_EQ(number, 0x01020304u);
  EXPECT_FALSE(reg.GetDWORD("Name", &number));  // 4 bytes, but text
  EXPECT_EQ(reg.GetError(), 1630);
  // "abcdefgh" needs 9 bytes, so the size failure is reported here and not the type mismatch seen
  // for "Name".
  EXPECT_FALSE(reg.GetDWORD("Long", &number));  // longer than the 4-byte buffer
  EXPECT_EQ(reg.GetError(), static_cast<int>(hx::ERROR_MORE_DATA));
  EXPECT_FALSE(reg.GetDWORD(nullptr, &number));
  EXPECT_EQ(reg.GetError(), 87);

  // A missing value must also empty the text, or a caller ignoring the result would go on with the
  // old one.
  text = "stale";
  EXPECT_FALSE(reg.GetString("Missing", text));
  EXPECT_EQ(reg.GetError(), 2);
  EXPECT_STREQ(text, "");
  // Up to 2,047 characters fit; a longer text fails with the more-data code.
  std::string fits(2047, 'x');
  // 2,047 characters and the terminator make 2,048 bytes; one more character no longer fits.
  ASSERT_TRUE(reg.WriteString("Fits", fits.c_str()));
  EXPECT_TRUE(reg.GetString("Fits", text));
  EXPECT_EQ(text.GetLength(), 2047);
  ASSERT_TRUE(reg.WriteString("TooLong", std::string(2048, 'y').c_str()));
  EXPECT_FALSE(reg.GetString("TooLong", text));
  EXPECT_EQ(reg.GetError(), 234);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(reg.SetString(nullptr, "x"));
  EXPECT_EQ(reg.GetError(), 87);
}

TEST_F(VMRegistryTest, BinaryValuesAreSizedFromTheValue) {
  VMRegistry reg;
  OpenKey(reg, "Binary");
  std::string bytes(5000, '\0');
  // Multiples of 7 cut to a byte run through all 256 values before repeating, so zeros and bytes
  // above 127 lie inside the data and a read that stops at a zero would be noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  VMByteArray data(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  ASSERT_TRUE(reg.WriteBinary("Blob", data));
  // The key information read at opening knew nothing of the value: the read must not
  // depend on it.
  EXPECT_EQ(reg.GetKeyInfo().maxValueLength, 0u);
  VMByteArray read;
  ASSERT_TRUE(reg.ReadBinary("Blob", read));
  ASSERT_EQ(read.GetLength(), 5000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), 5000), bytes);
  // A text reads as its bytes, terminator included.
  ASSERT_TRUE(reg.WriteString("Text", "hi"));
  ASSERT_TRUE(reg.GetBinary("Text", read));
  // 'h', 'i' and the terminator.
  EXPECT_EQ(read.GetLength(), 3);
  EXPECT_FALSE(reg.GetBinary("Missing", read));
  EXPECT_EQ(reg.GetError(), 2);
  EXPECT_FALSE(reg.ReadBinary(nullptr, read));
  EXPECT_EQ(reg.GetError(), 87);
}

TEST_F(VMRegistryTest, CreatePathEnumerateAndQueryInfo) {
  VMRegistry reg;
  ASSERT_TRUE(reg.Connect(hx::HKEY_CURRENT_USER, nullptr));
  uint32_t disposition = 0;
  ASSERT_TRUE(reg.Create("Software", nullptr, 0, hx::KEY_ALL_ACCESS, nullptr, &disposition));
  EXPECT_EQ(disposition, hx::REG_CREATED_NEW_KEY);
  // Each call makes the new key the open one, so "Product" lands below "Vendor" and not beside it.
  ASSERT_TRUE(reg.CreateBelowOpenKey("Vendor", "VendorClass"));
  ASSERT_TRUE(reg.CreateBelowOpenKey("Product"));
  // The name is what the last call was given: one part here, the whole path after the Open below.
  EXPECT_STREQ(reg.GetKeyName(), "Product");
  ASSERT_TRUE(reg.WriteDWORD("a", 1));

  // Open takes its path from the connected root, not from the key "Product" that is open at this
  // point.
  ASSERT_TRUE(reg.Open("Software\\Vendor", hx::KEY_READ));
  EXPECT_STREQ(reg.GetKeyName(), "Software\\Vendor");
  EXPECT_STREQ(reg.GetClassName(), "VendorClass");
  EXPECT_EQ(reg.GetSubkeyCount(), 1u);
  // The value "a" was written to "Product", so "Vendor" itself holds none.
  EXPECT_EQ(reg.GetValueCount(), 0u);
  VMString name, className;
  ASSERT_TRUE(reg.EnumKey(0, name, className));
  EXPECT_STREQ(name, "Product");
  EXPECT_GT(hx::FileTimeToUnixNanos(reg.GetKeyInfo().lastWriteTime), 0);
  // "Vendor" has one subkey, so index 1 is the first past the end; this code is how an enumeration
  // loop knows it is done.
  EXPECT_FALSE(reg.EnumKey(1, name, className));
  EXPECT_EQ(reg.GetError(), static_cast<int>(hx::ERROR_NO_MORE_ITEMS));

  ASSERT_TRUE(reg.Open("Software\\Vendor\\Product", hx::KEY_READ));
  // On entry the size tells how much room the buffer has, here the 4 bytes of value.
  uint32_t type = 0, size = 4, value = 0;
  ASSERT_TRUE(reg.EnumValue(0, name, &type, reinterpret_cast<uint8_t*>(&value), &size));
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(type, hx::REG_DWORD);
  EXPECT_EQ(value, 1u);
  // Writing through a read-only handle is refused.
  EXPECT_FALSE(reg.WriteDWORD("b", 2));
  EXPECT_EQ(reg.GetError(), 5);
  EXPECT_FALSE(reg.Open("Software\\Nothing", hx::KEY_READ));
  EXPECT_EQ(reg.GetError(), 2);
  // The failed Open has already let go of the key that was open before, so the object holds none.
  EXPECT_EQ(reg.GetOpenKey(), 0u);
  // Without an open key the store is asked with none and answers so.
  EXPECT_FALSE(reg.WriteDWORD("c", 3));
  EXPECT_EQ(reg.GetError(), 6);
}

TEST_F(VMRegistryTest, DeleteKeyLeavesTheOpenKeyAsItWas) {
  VMRegistry reg;
  OpenKey(reg, "A\\B\\C\\D");
  ASSERT_TRUE(reg.WriteDWORD("deep", 1));
  ASSERT_TRUE(reg.Open("A", hx::KEY_ALL_ACCESS));
  ASSERT_TRUE(reg.WriteDWORD("kept", 5));
  // Kept to show that DeleteKey does not swap the open key for another, even though it has to
  // reach a different parent.
  hx::HKEY before = reg.GetOpenKey();

  // A path with a backslash starts at the root: with "A" open, this removes A\B\C and the "D"
  // below it, not A\A\B\C.
  ASSERT_TRUE(reg.DeleteKey("A\\B\\C"));
  EXPECT_EQ(reg.GetOpenKey(), before);
  EXPECT_STREQ(reg.GetKeyName(), "A");
  uint32_t v = 0;
  EXPECT_TRUE(reg.ReadDWORD("kept", &v));  // still the key A
  EXPECT_EQ(v, 5u);
  // A second object does the looking, because Open on the first would replace the key under test.
  VMRegistry check;
  ASSERT_TRUE(check.Connect(hx::HKEY_CURRENT_USER, nullptr));
  EXPECT_TRUE(check.Open("A\\B", hx::KEY_READ));
  EXPECT_FALSE(check.Open("A\\B\\C", hx::KEY_READ));

  EXPECT_FALSE(reg.DeleteKey("X\\Y\\Z"));  // the parent cannot be opened
  EXPECT_EQ(reg.GetError(), 2);
  EXPECT_STREQ(reg.GetKeyName(), "A");
  EXPECT_EQ(reg.GetOpenKey(), before);
  // Without a backslash: below the open key.
  ASSERT_TRUE(reg.DeleteKey("B"));
  EXPECT_FALSE(check.Open("A\\B", hx::KEY_READ));
  EXPECT_FALSE(reg.DeleteKey(nullptr));
  EXPECT_EQ(reg.GetError(), 87);
}

TEST_F(VMRegistryTest, SaveRestoreAndNotSupportedSecurity) {
  VMRegistry reg;
  OpenKey(reg, "Saved");
  ASSERT_TRUE(reg.WriteString("s", "v"));
  std::string file = m_oDir.File("saved.hive");
  ASSERT_TRUE(reg.Save(file.c_str()));
  // With the value gone from the key, the read after Restore can get "v" only from the saved file.
  ASSERT_TRUE(reg.DeleteValue("s"));
  ASSERT_TRUE(reg.Restore(file.c_str(), 0));
  VMString s;
  EXPECT_TRUE(reg.ReadString("s", s));
  EXPECT_STREQ(s, "v");
  EXPECT_FALSE(reg.Save(nullptr));
  EXPECT_EQ(reg.GetError(), 87);
  EXPECT_FALSE(reg.Replace("x", nullptr, "y"));
  EXPECT_EQ(reg.GetError(), 87);
  char descriptor[64];
  uint32_t size = sizeof descriptor;
  EXPECT_FALSE(reg.GetSecurity(4, descriptor, &size));
  EXPECT_EQ(reg.GetError(), static_cast<int>(hx::ERROR_NOT_SUPPORTED));
  // The null buffer is reported ahead of the missing support: 87, not the code from the call
  // above.
  EXPECT_FALSE(reg.GetSecurity(4, nullptr, &size));
  EXPECT_EQ(reg.GetError(), 87);
}

// Run in a process of its own by WrittenByOneProcessReadByAnother; skipped otherwise.
TEST(VMRegistryHelper, WriteFromChild) {
  std::string store;
  if (!hx::GetEnvironmentValue("HX_REG_CHILD_STORE", &store)) GTEST_SKIP() << "started by another test";
  // Set before connecting, so that the writes go to the file the parent named.
  hx::RegistryStore::SetStorePath(store);
  VMRegistry reg;
  ASSERT_TRUE(reg.Connect(hx::HKEY_LOCAL_MACHINE, nullptr));
  ASSERT_TRUE(reg.Create("Software\\Shared"));
  ASSERT_TRUE(reg.WriteString("Greeting", "hello from the child"));
  ASSERT_TRUE(reg.WriteDWORD("Answer", 42));
  // The length is given because the first byte is zero; measured as a C string, the data would be
  // empty.
  VMByteArray bytes(reinterpret_cast<const unsigned char*>("\x00\x01\x02"), 3);
  ASSERT_TRUE(reg.WriteBinary("Raw", bytes));
  // The second path creates two levels, so "Shared" ends up with two direct subkeys, "One" and
  // "Two".
  for (const char* sub : {"One", "Two\\Three"}) {
    VMRegistry child;
    ASSERT_TRUE(child.Connect(hx::HKEY_LOCAL_MACHINE, nullptr));
    ASSERT_TRUE(child.Create((std::string("Software\\Shared\\") + sub).c_str()));
    ASSERT_TRUE(child.WriteDWORD("n", 1));
  }
}

TEST_F(VMRegistryTest, WrittenByOneProcessReadByAnother) {
  // Set before the child starts. Without it the child's test would be skipped, which still exits
  // with 0.
  ASSERT_EQ(hx::SetEnvironmentValue("HX_REG_CHILD_STORE", m_oDir.File("registry.db").c_str()), 0u);
  hx::SpawnRequest request;
  // The running program is started again with a filter that picks the one helper test.
  request.argv = {"/proc/self/exe", "--gtest_filter=VMRegistryHelper.WriteFromChild"};
  request.stdoutFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = hx::SpawnProcess(request);
  close(request.stdoutFd);
  // Cleared before the first assert that could leave the test, since the helper would otherwise
  // really run when its turn comes in this process.
  hx::SetEnvironmentValue("HX_REG_CHILD_STORE", nullptr);
  ASSERT_GT(pid, 0);
  hx::ProcessHandle h = hx::OpenProcessHandle(pid);
  ASSERT_EQ(hx::WaitForProcess(h, hx::kWaitInfinite), hx::kWaitObject0);
  // Starts as a failure, so a query that fills in nothing cannot pass for a clean exit.
  uint32_t code = 1;
  hx::GetProcessExitCode(h, &code);
  hx::CloseProcessHandle(h);
  ASSERT_EQ(code, 0u);

  VMRegistry reg;
  ASSERT_TRUE(reg.Connect(hx::HKEY_LOCAL_MACHINE, nullptr));
  // Key names ignore case too: the child created "Software\Shared".
  ASSERT_TRUE(reg.Open("software\\shared", hx::KEY_READ));
  EXPECT_EQ(reg.GetValueCount(), 3u);
  EXPECT_EQ(reg.GetSubkeyCount(), 2u);
  struct Expected {
    const char* name;
    uint32_t type;
    uint32_t size;
  };
  // Listed in the order the child wrote them, which the enumeration keeps; by name "Answer" would
  // come first. The greeting has 20 characters and a terminator, hence 21.
  const Expected expected[] = {{"Greeting", hx::REG_SZ, 21}, {"Answer", hx::REG_DWORD, 4}, {"Raw", hx::REG_BINARY, 3}};
  for (uint32_t i = 0; i < 3; ++i) {
    VMString name;
    uint32_t type = 0, size = 0;
    ASSERT_TRUE(reg.EnumValue(i, name, &type, nullptr, &size));
    EXPECT_STREQ(name, expected[i].name);
    EXPECT_EQ(type, expected[i].type);
    EXPECT_EQ(size, expected[i].size);
  }
  VMString greeting;
  EXPECT_TRUE(reg.ReadString("Greeting", greeting));
  EXPECT_STREQ(greeting, "hello from the child");
  uint32_t answer = 0;
  EXPECT_TRUE(reg.ReadDWORD("Answer", &answer));
  EXPECT_EQ(answer, 42u);

  // The whole tree goes, subkeys and all.
  ASSERT_TRUE(reg.Open("Software", hx::KEY_ALL_ACCESS));
  // No backslash, so the name is looked up below the open key "Software", which was opened with
  // full access for this.
  ASSERT_TRUE(reg.DeleteKey("Shared"));
  EXPECT_FALSE(reg.Open("Software\\Shared\\Two\\Three", hx::KEY_READ));
  EXPECT_EQ(reg.GetError(), 2);
}

}  // namespace
