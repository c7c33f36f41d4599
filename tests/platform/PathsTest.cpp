/*
 * Checks how paths are split, joined and classified, then how temporary files and the runtime
 * directory are created. The string tests use fixed inputs and need no files. The other two work
 * on the real file system and remove the files and the folder they made, and the last one also
 * changes XDG_RUNTIME_DIR for the whole process and puts it back at the end.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

TEST(Paths, SplitOnBothSeparators) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // The directory runs through the last separator of either kind, and the extension starts at the
  // last dot after it: "a\b\c.tar.gz" gives "a\b\", "c.tar" and ".gz". A dot that begins the name
  // starts no extension, so ".profile" is all name, while a final dot is an extension by itself.
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b/", "c", ".txt"},
      {"a\\b\\c.tar.gz", "a\\b\\", "c.tar", ".gz"},
      {"mixed/dir\\file", "mixed/dir\\", "file", ""},
      {"/home/me/.profile", "/home/me/", ".profile", ""},
      {"name.", "", "name", "."},
      {"/dir/", "/dir/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    hx::PathParts p = hx::SplitPath(c.path);
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
  EXPECT_EQ(hx::FileNameOf("C:\\scripts\\hello.orvin"), "hello.orvin");
  EXPECT_EQ(hx::ExtensionOf("/x/y.orvin"), ".orvin");
  EXPECT_EQ(hx::DirectoryOf("/x/y.orvin"), "/x/");
}

TEST(Paths, AbsoluteJoinAndSeparators) {
  EXPECT_TRUE(hx::IsAbsolutePath("/etc"));
  EXPECT_FALSE(hx::IsAbsolutePath("etc"));
  EXPECT_FALSE(hx::IsAbsolutePath("C:\\etc"));
  EXPECT_FALSE(hx::IsAbsolutePath(""));
  EXPECT_EQ(hx::JoinPath("/a", "b"), "/a/b");
  // An absolute second part replaces the first instead of being appended to it.
  EXPECT_EQ(hx::JoinPath("/a/", "/b"), "/b");
  // A backslash already counts as a separator, so no slash is added.
  EXPECT_EQ(hx::JoinPath("/a\\", "b"), "/a\\b");
  EXPECT_EQ(hx::JoinPath("", "b"), "b");
  EXPECT_EQ(hx::ToPosixSeparators("a\\b/c"), "a/b/c");
}

TEST(Paths, TempFolderAndTempFiles) {
  std::string tmp = hx::TempFolder();
  ASSERT_FALSE(tmp.empty());
  EXPECT_EQ(tmp.back(), '/');
  std::string a, b;
  int fa = hx::CreateTempFile("hx-test-", &a);
  int fb = hx::CreateTempFile("hx-test-", &b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(a, b);
  // The 8 is the length of "hx-test-", so this compares the folder and the prefix and ignores the
  // unique ending.
  EXPECT_EQ(a.compare(0, tmp.size() + 8, tmp + "hx-test-"), 0);
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  // The group and other permission bits must all be clear, leaving the file to its owner.
  EXPECT_EQ(st.st_mode & 077, 0u);
  unlink(a.c_str());
  unlink(b.c_str());
  close(fa);
  close(fb);
  EXPECT_EQ(hx::CreateTempFile("x", nullptr, "/nonexistent-folder-hx"), -1);
}

TEST(Paths, RuntimeDirectory) {
  const char* saved = getenv("XDG_RUNTIME_DIR");
  std::string previous = saved ? saved : "";
  char dir[] = "/tmp/hx-runtime-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("XDG_RUNTIME_DIR", dir, 1);
  EXPECT_EQ(hx::RuntimeDirectory(), dir);
  // Not a directory of ours: the private fallback under /tmp.
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  std::string fallback = "/tmp/halvex-" + std::to_string(geteuid());
  EXPECT_EQ(hx::RuntimeDirectory(true), fallback);
  struct stat st;
  ASSERT_EQ(stat(fallback.c_str(), &st), 0);
  // The mode must be exactly 0700. The user id in the folder's name keeps different users from
  // sharing one.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A variable that was set but empty ends up unset, since previous can't tell the two apart.
  if (previous.empty()) unsetenv("XDG_RUNTIME_DIR");
  else setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
  rmdir(dir);
}
