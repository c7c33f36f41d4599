// The FTP client against a real pyftpdlib server on 127.0.0.1, in active and passive mode.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

#include "net/ftp/VMSocketFtpClient.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "peers/PythonServer.h"
#include "peers/TestBytes.h"
#include "socket/TempDir.h"

namespace {

// Drives the client through transfers, listings and directory commands against a real server
// process and checks the effects in the folder it serves. The script takes that folder as its
// argument, binds port 0 so that the system picks a free one, and prints the number for the
// fixture to use. SetUp starts a fresh server and logs in for each test, which then runs once in
// active and once in passive mode. A client subclass adds cancelling in mid-transfer.
const char* const kFtpServer = R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user("tester", "s3cret", sys.argv[1], perm="elradfmwMT")
class Handler(FTPHandler):
    pass
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)PY";

using nettest::RandomBytes;

// Cancels a transfer once the first block has gone through, then lets later commands run.
class CancellingClient : public VMSocketFtpClient {
 public:
  bool IsCancelled() override { return m_bCancel.load(); }
  bool OnReceiveProgress(int64_t total) override {
    // Waits for a total above 0, so the cancel falls inside a running transfer and not before its
    // first byte.
    if (m_bArmed && total > 0) m_bCancel = true;
    return VMSocketFtpClient::OnReceiveProgress(total);
  }
  void Arm() { m_bArmed = true; }
  // Both flags must go: with m_bCancel still set, IsCancelled would stay true for the commands
  // that follow.
  void Disarm() {
    m_bArmed = false;
    m_bCancel = false;
  }

 private:
  bool m_bArmed = false;
  std::atomic<bool> m_bCancel{false};
};

// The parameter is the passive flag: false for active mode, true for passive.
class FtpServerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    m_poServer = std::make_unique<nettest::PythonServer>(kFtpServer, std::vector<std::string>{m_oHome.Path()});
    ASSERT_TRUE(m_poServer->Ok()) << "pyftpdlib did not start";
    // The port is known only once the server has started, and both settings must be in place
    // before Login and the first transfer.
    m_oClient.SetControlPort(m_poServer->Port());
    m_oClient.SetPassive(GetParam());
    ASSERT_EQ(m_oClient.Login("127.0.0.1", "tester", "s3cret", ""), 0) << m_oClient.GetLastReply();
    // Login leaves the session in ASCII; files travel as images.
    ASSERT_EQ(m_oClient.SetTransferType(1), 0);
  }
  std::string Home(const std::string& name) const { return m_oHome.File(name); }

  // Members are destroyed in reverse order: the client goes first, then the server, then the
  // folders, so the served folder outlives the process using it.
  nettest::TempDir m_oHome;
  nettest::TempDir m_oLocal;
  std::unique_ptr<nettest::PythonServer> m_poServer;
  CancellingClient m_oClient;
};

TEST_P(FtpServerTest, FilesOfEverySizeGoUpAndDownByteIdentical) {
  // Covers the empty file, a single byte, one byte either side of 4096, and 5 MiB, which takes
  // many blocks.
  const size_t sizes[] = {0, 1, 4095, 4097, 5u << 20};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string bytes = RandomBytes(size, static_cast<unsigned>(size) + 7);
    std::string up = m_oLocal.File("up" + std::to_string(size));
    std::string down = m_oLocal.File("down" + std::to_string(size));
    nettest::WriteFile(up, bytes);
    std::string remote = "file" + std::to_string(size) + ".bin";
    ASSERT_EQ(m_oClient.UploadFile(up.c_str(), remote.c_str()), 0) << m_oClient.GetLastReply();
    // Compared as a bool, so a failure does not print megabytes of binary data.
    EXPECT_TRUE(nettest::ReadFile(Home(remote)) == bytes);
    ASSERT_EQ(m_oClient.DownloadFile(remote.c_str(), down.c_str()), 0) << m_oClient.GetLastReply();
    EXPECT_TRUE(nettest::ReadFile(down) == bytes);
  }
}

TEST_P(FtpServerTest, ResumeFetchesTheSecondHalf) {
  std::string bytes = RandomBytes(100000, 3);
  nettest::WriteFile(Home("whole.bin"), bytes);
  std::string local = m_oLocal.File("half.bin");
  // The local file holds the first 50000 of 100000 bytes. Comparing the whole result catches a
  // resume that starts too early, too late or from zero.
  nettest::WriteFile(local, bytes.substr(0, 50000));
  ASSERT_EQ(m_oClient.ResumeDownloadFile("whole.bin", local.c_str()), 0) << m_oClient.GetLastReply();
  EXPECT_TRUE(nettest::ReadFile(local) == bytes);
}

TEST_P(FtpServerTest, ListingAndDirectoryCommands) {
  nettest::WriteFile(Home("a.txt"), "12345");
  ASSERT_EQ(m_oClient.MakeDirectory("sub"), 0);
  ASSERT_EQ(m_oClient.List(), 0) << m_oClient.GetLastReply();
  // Just the file and the folder: entries for the directory itself or its parent would raise the
  // count.
  ASSERT_EQ(m_oClient.GetListingCount(), 2);
  bool sawFile = false, sawDirectory = false;
  // The loop looks entries up by name, because the order of the listing is left to the server.
  for (int i = 0; i < 2; ++i) {
    FtpListEntry entry;
    ASSERT_EQ(m_oClient.GetListingEntry(i, &entry), 0);
    if (std::string(entry.name) == "a.txt") {
      sawFile = true;
      EXPECT_EQ(entry.size, 5);
      EXPECT_FALSE(entry.isDirectory);
    }
    if (std::string(entry.name) == "sub") {
      sawDirectory = true;
      EXPECT_TRUE(entry.isDirectory);
    }
  }
  EXPECT_TRUE(sawFile && sawDirectory);
  FtpListEntry none;
  // With two entries the valid indexes are 0 and 1, so 2 is the first one out of range.
  EXPECT_EQ(m_oClient.GetListingEntry(2, &none), kFtpBadListIndex);

  ASSERT_EQ(m_oClient.ChangeDirectory("sub"), 0);
  char directory[260];
  ASSERT_EQ(m_oClient.GetCurrentDirectory(directory, sizeof directory), 0);
  EXPECT_STREQ(directory, "/sub");
  // Going back up matters for the rest of the test: the names below are relative to the root, and
  // sub is removed from there.
  ASSERT_EQ(m_oClient.ChangeToParent(), 0);
  ASSERT_EQ(m_oClient.GetCurrentDirectory(directory, sizeof directory), 0);
  EXPECT_STREQ(directory, "/");
  EXPECT_EQ(m_oClient.ChangeDirectory("missing"), kFtpCommandRefused);

  ASSERT_EQ(m_oClient.Rename("a.txt", "b.txt"), 0);
  EXPECT_TRUE(nettest::Exists(Home("b.txt")));
  // A rename takes two commands, RNFR then RNTO. A missing source already fails at the first,
  // which has its own result code.
  EXPECT_EQ(m_oClient.Rename("nothing.txt", "c.txt"), kFtpRnfrRefused);
  ASSERT_EQ(m_oClient.Delete("b.txt"), 0);
  EXPECT_FALSE(nettest::Exists(Home("b.txt")));
  ASSERT_EQ(m_oClient.RemoveDirectory("sub"), 0);
  EXPECT_FALSE(nettest::Exists(Home("sub")));
  EXPECT_EQ(m_oClient.Noop(), 0);
}

TEST_P(FtpServerTest, CancelledDownloadLeavesTheControlConnectionInStep) {
  nettest::WriteFile(Home("big.bin"), RandomBytes(5u << 20, 11));
  for (bool resume : {false, true}) {
    SCOPED_TRACE(resume);
    std::string local = m_oLocal.File(resume ? "resumed.bin" : "plain.bin");
    // One byte on disk makes the resume begin at offset 1. Its value is of no account, as the
    // file's content is not compared.
    if (resume) nettest::WriteFile(local, "x");
    m_oClient.Arm();
    int result = resume ? m_oClient.ResumeDownloadFile("big.bin", local.c_str())
                        : m_oClient.DownloadFile("big.bin", local.c_str());
    // Has to come before the next command, which would otherwise run under the same cancel.
    m_oClient.Disarm();
    EXPECT_EQ(result, kSocketCancelled);
    // The next command gets its own reply, not the end of the aborted transfer.
    char directory[260];
    ASSERT_EQ(m_oClient.GetCurrentDirectory(directory, sizeof directory), 0) << m_oClient.GetLastReply();
    EXPECT_STREQ(directory, "/");
    // 257 is the reply to PWD. A leftover from the aborted transfer, such as a 426 or 226, would
    // show up here instead.
    EXPECT_EQ(std::string(m_oClient.GetLastReply()).substr(0, 3), "257");
  }
}

// The generator names each run after its mode, so a failing test tells Active from Passive.
INSTANTIATE_TEST_SUITE_P(Modes, FtpServerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Passive" : "Active"; });

}  // namespace
