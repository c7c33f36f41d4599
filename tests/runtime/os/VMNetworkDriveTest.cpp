/*
 * Tests the drive-mapping object without a network, by installing a fake provider that keeps its
 * mappings in a map and answers with a code the test picks. The object looks for a free letter,
 * asks the provider to connect it and turns the outcome into codes and texts. The provider is set
 * for the whole process as a pointer to a local of the test, so teardown resets it to null. The
 * last test covers the error texts on their own.
 */
#include "runtime/os/VMNetworkDrive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/NetworkDrives.h"
#include "platform/Win32Error.h"

namespace {

// A provider of our own: letters it has mapped, and the answer it gives to the next
// connection.
class FakeProvider : public hx::NetworkDriveProvider {
 public:
  // Records the call before looking at the answer, so refused connections are counted too. A
  // non-zero answer is returned as the error code and maps nothing.
  uint32_t AddConnection(const hx::NetResource& r, const char* password, const char* user, uint32_t flags) override {
    ++adds;
    lastLocal = r.localName;
    lastUserNull = user == nullptr;
    lastPasswordNull = password == nullptr;
    if (answer != 0) return answer;
    mapped[r.localName] = r.remoteName;
    return 0;
  }
  uint32_t CancelConnection(const std::string& name, uint32_t, bool force) override {
    ++cancels;
    // erase returns how many entries it removed: 1 becomes success, 0 becomes the code for a name
    // that is not connected.
    return mapped.erase(name) ? 0u : static_cast<uint32_t>(hx::ERROR_NOT_CONNECTED);
  }
  uint32_t GetConnection(const std::string& name, std::string* remote) override {
    auto it = mapped.find(name);
    // This code marks a letter as free; the output text is then left untouched.
    if (it == mapped.end()) return hx::ERROR_NOT_CONNECTED;
    *remote = it->second;
    return 0;
  }

  // Keys are a lower-case letter and a colon, such as "z:", without the backslash that
  // GetLocalName adds.
  std::map<std::string, std::string> mapped;
  uint32_t answer = 0;
  int adds = 0;
  int cancels = 0;
  std::string lastLocal;
  bool lastUserNull = false;
  bool lastPasswordNull = false;
};

class VMNetworkDriveTest : public ::testing::Test {
 protected:
  void TearDown() override { hx::SetNetworkDriveProvider(nullptr); }
};

TEST_F(VMNetworkDriveTest, NoNetworkWithoutAProvider) {
  VMNetworkDrive drive;
  EXPECT_FALSE(drive.Connect("\\\\server\\share", "user", "secret"));
  EXPECT_FALSE(drive.IsConnected());
  EXPECT_FALSE(drive.GetLastResult());
  EXPECT_EQ(drive.GetErrorCode(), 1222u);
  EXPECT_STREQ(drive.GetMessage(), "There is no network present.");
  EXPECT_STREQ(drive.GetErrorText(), "Error: '1222' reported. The network is not present or not started.");
  // The password was passed to Connect and must not show up in a text that may be displayed or
  // logged.
  EXPECT_EQ(std::string(drive.GetErrorText()).find("secret"), std::string::npos);
  // Disconnecting what is not connected is no error.
  VMNetworkDrive other;
  other.Disconnect('z');
  EXPECT_EQ(other.GetErrorCode(), 0u);
  EXPECT_STREQ(other.GetErrorText(), "");
  // The search runs from z downwards, so with nothing mapped z comes first.
  EXPECT_EQ(FindFreeDriveLetter(), 'z');
}

TEST_F(VMNetworkDriveTest, ConnectsTheFirstFreeLetterAndDisconnects) {
  FakeProvider provider;
  hx::SetNetworkDriveProvider(&provider);
  // With z taken, the next free letter is y.
  provider.mapped["z:"] = "\\\\taken\\share";
  {
    // The argument true makes the destructor disconnect. The inner block ends the object's life
    // before the checks on the provider.
    VMNetworkDrive drive(true);
    ASSERT_TRUE(drive.Connect("\\\\server\\share", "", ""));
    EXPECT_STREQ(drive.GetLocalName(), "y:\\");
    EXPECT_TRUE(drive.IsConnected());
    EXPECT_TRUE(drive.GetLastResult());
    // An empty user name and password are passed as none: the current user's.
    EXPECT_TRUE(provider.lastUserNull);
    EXPECT_TRUE(provider.lastPasswordNull);
    EXPECT_FALSE(drive.Connect("\\\\server\\other", nullptr, nullptr));  // holds one already
    // The second Connect was refused by the object itself, so the provider saw just one request.
    EXPECT_EQ(provider.adds, 1);
  }
  EXPECT_EQ(provider.cancels, 1);  // made to disconnect when destroyed
  EXPECT_EQ(provider.mapped.count("y:"), 0u);
  {
    VMNetworkDrive kept;
    ASSERT_TRUE(kept.Connect("\\\\server\\share", "me", "pw"));
    EXPECT_FALSE(provider.lastPasswordNull);
  }
  EXPECT_EQ(provider.mapped.count("y:"), 1u);  // the built-ins leave the drive mapped
}

TEST_F(VMNetworkDriveTest, FailuresKeepTheirCodesAndTexts) {
  FakeProvider provider;
  hx::SetNetworkDriveProvider(&provider);
  // Fills g to z, which is enough to leave no letter free: the search does not go below g. The
  // braces build a two-character string such as "g:".
  for (char letter = 'g'; letter <= 'z'; ++letter) provider.mapped[std::string{letter, ':'}] = "\\\\x\\y";
  VMNetworkDrive full;
  EXPECT_FALSE(full.Connect("\\\\server\\share", nullptr, nullptr));
  EXPECT_EQ(provider.adds, 0);  // no letter: nothing asked
  // Having no free letter sets no error code and no message, so the false result is the only sign
  // of it.
  EXPECT_EQ(full.GetErrorCode(), 0u);
  EXPECT_STREQ(full.GetMessage(), "");
  // 255 stands for no free letter.
  EXPECT_EQ(FindFreeDriveLetter(), 255);
  // The letters are freed so that the cases below reach the provider and its answer.
  provider.mapped.clear();

  struct Case {
    uint32_t code;
    const char* message;
  };
  const Case cases[] = {
      {85, "The local device specified is already connected to a network resource."},
      {86, "The specified password is invalid."},
      {5, "Access to the network resource was denied."},
      {1208, "A network-specific error occured. Call the WNetGetLastError function to get a description of the "
             "error."},
      {1223, "The attempt to make the connection was cancelled by the user through a dialog box from one of the "
             "network resource providers, or by a called resource."},
      {53, ""},  // not a connection error of the table: no message
  };
  for (const Case& c : cases) {
    provider.answer = c.code;
    VMNetworkDrive drive;
    EXPECT_FALSE(drive.Connect("\\\\server\\share", "me", "pw"));
    EXPECT_EQ(drive.GetErrorCode(), c.code);
    EXPECT_STREQ(drive.GetMessage(), c.message);
    // GetErrorText combines this head with the system's text for the code, while GetMessage comes
    // from a separate table of connection errors. Code 53 has the first but not the second.
    std::string head = "Error: '" + std::to_string(c.code) + "' reported. ";
    EXPECT_EQ(std::string(drive.GetErrorText()), head + hx::SystemErrorText(c.code));
  }
}

// Opens up the protected code and formatter of the base class, so that texts can be tested without
// a failing system call.
class ErrorProbe : public VMSysLastError {
 public:
  void Set(uint32_t code) {
    // The code has to be set first, because FormatError builds its text from it.
    m_dwErrorCode = code;
    FormatError();
  }
};

TEST_F(VMNetworkDriveTest, SystemErrorText) {
  ErrorProbe probe;
  probe.Set(0);
  EXPECT_STREQ(probe.GetErrorText(), "");
  probe.Set(2);
  EXPECT_STREQ(probe.GetErrorText(), "Error: '2' reported. The file cannot be found.");
  // A code without a system text still gives the head, with its trailing space.
  probe.Set(777777);  // no system text
  EXPECT_STREQ(probe.GetErrorText(), "Error: '777777' reported. ");
  hx::SetLastError(5);
  // Takes over the code set just before and formats its text in the same call.
  probe.CaptureLastError();
  EXPECT_EQ(probe.GetErrorCode(), 5u);
  EXPECT_STREQ(probe.GetErrorText(), "Error: '5' reported. Access is denied.");
}

}  // namespace
