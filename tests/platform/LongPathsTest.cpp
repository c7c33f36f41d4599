/*
 * Checks file operations on paths longer than PATH_MAX, copying around symbolic links, and network
 * connection calls with and without a provider. The long tree is built, used and emptied through
 * the hx calls, since a plain system call given such a path whole fails with ENAMETOOLONG. The
 * copy test uses short paths and looks at which file receives the bytes. The provider test
 * registers a local object and has to unregister it before returning.
 */
#include "platform/LongPaths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "OsTempDir.h"
#include "platform/NetworkDrives.h"
#include "platform/Win32Error.h"

namespace {

// Reads from the current offset until end of file or an error, which look the same to the caller.
// The descriptor stays open and belongs to the caller.
std::string ReadFd(int fd) {
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST(LongPaths, PathsLongerThanTheSystemTakes) {
  hxos::TempFolder dir;
  std::string path = dir.Path();
  std::string component(200, 'd');
  // Each turn adds 201 bytes, and a component of 200 stays below the usual 255-byte limit for one
  // name. With a PATH_MAX of 4096 and a 20-byte start, 21 turns give 4241, still within 4296, and
  // the 22nd ends the loop at 4442.
  while (path.size() <= PATH_MAX + 200) {
    path += "/" + component;
    ASSERT_EQ(hx::PathMkdir(path, 0777), 0) << errno;
  }
  std::string file = path + "/file.txt";
  int fd = hx::PathOpen(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "hello", 5), 5);
  close(fd);

  struct stat st;
  ASSERT_EQ(hx::PathLstat(file, &st), 0);
  EXPECT_EQ(st.st_size, 5);
  std::vector<hx::TreeEntry> entries;
  ASSERT_TRUE(hx::ListDirectory(path, true, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "file.txt");

  std::string copy = path + "/copy.txt";
  ASSERT_TRUE(hx::CopyFileContents(file, copy, false, true));
  fd = hx::PathOpen(copy, O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadFd(fd), "hello");
  close(fd);
  // The same copy again: with the third argument false, an existing target is an error and is not
  // overwritten.
  EXPECT_FALSE(hx::CopyFileContents(file, copy, false, true));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(hx::MoveEntryNoReplace(copy, path + "/moved.txt"));
  // The target exists from the move above, so this one must fail and leave file.txt where it was;
  // the unlink loop below relies on that.
  EXPECT_FALSE(hx::MoveEntryNoReplace(file, path + "/moved.txt"));
  ASSERT_EQ(hx::PathSymlink("file.txt", path + "/link"), 0);
  std::string target;
  ASSERT_TRUE(hx::PathReadlink(path + "/link", &target));
  EXPECT_EQ(target, "file.txt");
  for (const char* name : {"/file.txt", "/moved.txt", "/link"}) EXPECT_EQ(hx::PathUnlink(path + name), 0);
  // rmdir takes only an empty directory, so success also shows that the copies and moves left
  // nothing else behind.
  EXPECT_EQ(hx::PathRmdir(path), 0);
}

TEST(LongPaths, CopyReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
  hxos::TempFolder dir;
  hxos::WriteAll(dir.File("source"), "new");
  hxos::WriteAll(dir.File("outside"), "keep");
  ASSERT_EQ(symlink(dir.File("outside").c_str(), dir.File("target").c_str()), 0);
  ASSERT_TRUE(hx::CopyFileContents(dir.File("source"), dir.File("target"), true, true));
  EXPECT_EQ(hxos::ReadAll(dir.File("outside")), "keep");
  // Reading "new" here while the outside file still says "keep" shows that the link itself was
  // replaced, not the file it pointed to.
  EXPECT_EQ(hxos::ReadAll(dir.File("target")), "new");
  // A link as source is refused when asked.
  ASSERT_EQ(symlink(dir.File("outside").c_str(), dir.File("srclink").c_str()), 0);
  // The fourth argument decides: true refuses a link as source, false follows it and copies what
  // it points to.
  EXPECT_FALSE(hx::CopyFileContents(dir.File("srclink"), dir.File("other"), true, true));
  EXPECT_TRUE(hx::CopyFileContents(dir.File("srclink"), dir.File("other"), true, false));
  EXPECT_EQ(hxos::ReadAll(dir.File("other")), "keep");
  // No temporary file is left behind.
  std::vector<hx::TreeEntry> entries;
  ASSERT_TRUE(hx::ListDirectory(dir.Path(), false, &entries));
  for (const hx::TreeEntry& e : entries) EXPECT_EQ(e.name.find(".hxcopy"), std::string::npos);
}

// Stands in for a network. It remembers the local name of the last connection and whether a
// password came with it, not the password itself, and it answers GetConnection for that one name
// only.
class RecordingProvider : public hx::NetworkDriveProvider {
 public:
  uint32_t AddConnection(const hx::NetResource& r, const char* password, const char* user, uint32_t) override {
    local = r.localName;
    gotPassword = password != nullptr;
    return 0;
  }
  uint32_t CancelConnection(const std::string&, uint32_t, bool) override { return 0; }
  uint32_t GetConnection(const std::string& name, std::string* remote) override {
    if (name != local) return hx::ERROR_NOT_CONNECTED;
    *remote = "\\\\server\\share";
    return 0;
  }
  std::string local;
  bool gotPassword = false;
};

TEST(NetworkDrives, NoNetworkUnlessAProviderIsRegistered) {
  hx::NetResource r;
  r.localName = "Z:";
  r.remoteName = "\\\\server\\share";
  // Without a provider the error is returned and also left for GetLastError, so callers can use
  // either.
  EXPECT_EQ(hx::AddNetworkConnection(r, "secret", "me", 0), hx::ERROR_NO_NETWORK);
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_NO_NETWORK);
  std::string remote;
  EXPECT_EQ(hx::GetNetworkConnection("Z:", &remote), hx::ERROR_NOT_CONNECTED);
  EXPECT_EQ(hx::CancelNetworkConnection("Z:", 0, true), hx::ERROR_NOT_CONNECTED);

  RecordingProvider provider;
  hx::SetNetworkDriveProvider(&provider);
  EXPECT_EQ(hx::AddNetworkConnection(r, "secret", "me", 0), 0u);
  EXPECT_TRUE(provider.gotPassword);
  EXPECT_EQ(hx::GetNetworkConnection("Z:", &remote), 0u);
  EXPECT_EQ(remote, "\\\\server\\share");
  // The provider is a local object, so it is unregistered before it goes out of scope; otherwise
  // later calls could reach a destroyed object.
  hx::SetNetworkDriveProvider(nullptr);
}

}  // namespace
