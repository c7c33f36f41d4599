/*
 * Runs the folder-tree objects on real files: copying and moving with a backup tree, scanning,
 * comparing sizes, path helpers and creating paths. The fixture builds a small source tree before
 * each test, while target and backup are only names until something creates them. Snapshot turns a
 * tree into a map, so that tests can compare whole trees before and after a run. The copier
 * reports 1 for success and 0 for failure, and a failure must leave the trees as they were.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "platform/LongPaths.h"
#include "runtime/os/DirTreePaths.h"
#include "runtime/os/VMCompareDirs.h"
#include "runtime/os/VMDirScanner.h"
#include "runtime/os/VMDirTreeCopier.h"
#include "runtime/os/VMPathCreator.h"

namespace fs = std::filesystem;

namespace {

using hxos::ReadAll;
using hxos::TempFolder;
using hxos::WriteAll;

// Every entry below root: relative path -> content ("<dir>" for a folder, "-> target"
// for a link).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  // A missing root gives an empty map, and so does an empty folder. A test that must tell them
  // apart has to check for the folder itself.
  if (!fs::exists(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    // Links are tested first because is_directory follows them: a link to a folder would otherwise
    // be recorded as a folder.
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "<dir>";
    else
      out[rel] = ReadAll(it->path().string());
  }
  return out;
}

class DirTreeTest : public ::testing::Test {
 protected:
  // The source gets a dot-file, two levels of folders, binary content and a link, so that each
  // test meets all of these. WriteAll is relied on to make the folders it needs.
  void SetUp() override {
    m_sSource = m_oDir.File("source");
    m_sTarget = m_oDir.File("target");
    m_sBackup = m_oDir.File("backup");
    WriteAll(m_sSource + "/a.txt", "new a");
    WriteAll(m_sSource + "/.hidden", "dot file");
    WriteAll(m_sSource + "/b/inner.txt", "inner");
    // The length is given because the content starts with a NUL, which would end a plain C string
    // at once.
    WriteAll(m_sSource + "/b/deeper/leaf.bin", std::string("\0\1\2", 3));
    WriteAll(m_sSource + "/c.txt", "new c");
    // The link's target is relative, so a copied link points to the a.txt beside it in the new
    // tree.
    fs::create_symlink("a.txt", m_sSource + "/link-to-a");
  }

  // Runs one copy or move with the fixture's three paths and returns its status. The current
  // folder is passed to the copier and compared afterwards, since a run must not leave the process
  // in another folder.
  int16_t Copy(bool move = false) {
    char cwd[PATH_MAX];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    VMDirTreeCopier copier;
    copier.Run(m_sSource.c_str(), m_sTarget.c_str(), cwd, m_sBackup.c_str(), move);
    char after[PATH_MAX];
    EXPECT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(cwd, after);
    return copier.GetStatus();
  }

  TempFolder m_oDir;
  std::string m_sSource, m_sTarget, m_sBackup;
};

TEST_F(DirTreeTest, CopyKeepsReplacedFilesInTheBackupTree) {
  // Two of these files have a counterpart in the source and must move to the backup; the third has
  // none and must stay.
  WriteAll(m_sTarget + "/a.txt", "old a");
  WriteAll(m_sTarget + "/b/inner.txt", "old inner");
  WriteAll(m_sTarget + "/untouched.txt", "stays");
  ASSERT_EQ(Copy(), 1);
  auto target = Snapshot(m_sTarget);
  auto source = Snapshot(m_sSource);
  // Only source paths are looked up, so extra target files are allowed. A missing path would read
  // as empty text and fail, because no source entry has empty content.
  for (const auto& [path, content] : source) EXPECT_EQ(target[path], content) << path;
  EXPECT_EQ(target["untouched.txt"], "stays");
  auto backup = Snapshot(m_sBackup);
  EXPECT_EQ(backup["a.txt"], "old a");
  EXPECT_EQ(backup["b/inner.txt"], "old inner");
  // The target had no c.txt, so nothing was replaced and nothing was backed up.
  EXPECT_EQ(backup.count("c.txt"), 0u);
  // The link was copied as a link; dot-files were copied and are counted.
  EXPECT_TRUE(fs::is_symlink(m_sTarget + "/link-to-a"));
  // The extra file has to go first, or its 5 bytes would make the two totals differ.
  fs::remove(m_sTarget + "/untouched.txt");
  VMCompareDirs compare;
  EXPECT_TRUE(compare.CompareTreeSizes(m_sSource.c_str(), m_sTarget.c_str()));
  // In bytes: a.txt 5, .hidden 8, inner.txt 5, leaf.bin 3, c.txt 5, and the link 5 for its target
  // text "a.txt", 31 in all. Folders add nothing.
  EXPECT_EQ(compare.GetTotal(0), 5u + 8u + 5u + 3u + 5u + 5u);
  EXPECT_EQ(compare.GetTotal(1), compare.GetTotal(0));
  EXPECT_EQ(Snapshot(m_sSource), source);  // a copy leaves the source
}

TEST_F(DirTreeTest, AFailedCopyLeavesTheTargetAsItWas) {
  // The source's folder "b" meets a file of that name: the copy fails after a.txt and the
  // dot-file were copied.
  WriteAll(m_sTarget + "/a.txt", "old a");
  WriteAll(m_sTarget + "/b", "a file where the source has a folder");
  WriteAll(m_sTarget + "/sub/keep.txt", "keep");
  auto before = Snapshot(m_sTarget);
  ASSERT_EQ(Copy(), 0);
  // One comparison covers both halves of the undo: a.txt holds its old text again, and the
  // dot-file that was copied is gone.
  EXPECT_EQ(Snapshot(m_sTarget), before);
  // The originals came back out of the backup tree, and the folders made are gone.
  EXPECT_TRUE(Snapshot(m_sBackup).empty());
}

TEST_F(DirTreeTest, AnExistingBackupIsNeverOverwrittenNorTheTargetLeftUnbacked) {
  WriteAll(m_sTarget + "/a.txt", "old a");
  WriteAll(m_sTarget + "/c.txt", "old c");
  // Backing up the target's c.txt would need this name, which is already taken, so the copy has to
  // fail. Anything done to a.txt by then must be undone in both trees.
  WriteAll(m_sBackup + "/c.txt", "earlier backup");
  auto target = Snapshot(m_sTarget);
  auto backup = Snapshot(m_sBackup);
  ASSERT_EQ(Copy(), 0);
  EXPECT_EQ(Snapshot(m_sTarget), target);
  EXPECT_EQ(Snapshot(m_sBackup), backup);
}

TEST_F(DirTreeTest, MoveEmptiesTheSourceOnlyWhenItWentWell) {
  WriteAll(m_sTarget + "/b", "blocks the folder b");
  auto source = Snapshot(m_sSource);
  ASSERT_EQ(Copy(true), 0);
  EXPECT_EQ(Snapshot(m_sSource), source);

  // With the blocking file gone the same move succeeds, which also shows that the failed run left
  // nothing behind that stops a second one.
  fs::remove(m_sTarget + "/b");
  ASSERT_EQ(Copy(true), 1);
  EXPECT_TRUE(Snapshot(m_sSource).empty());
  // A move takes everything out of the source but keeps the source folder itself.
  EXPECT_TRUE(fs::is_directory(m_sSource));
  auto target = Snapshot(m_sTarget);
  for (const auto& [path, content] : source) EXPECT_EQ(target[path], content) << path;
}

TEST_F(DirTreeTest, TargetsInsideTheSourceAreRefused) {
  auto source = Snapshot(m_sSource);
  VMDirTreeCopier copier;
  copier.Run(m_sSource.c_str(), (m_sSource + "/b/new").c_str(), "/", m_sBackup.c_str(), false);
  EXPECT_EQ(copier.GetStatus(), 0);
  // The backup path resolves to source/bak, so the backup tree would lie inside the tree being
  // copied.
  copier.Run(m_sSource.c_str(), m_sTarget.c_str(), "/", (m_sSource + "/../source/bak").c_str(), false);
  EXPECT_EQ(copier.GetStatus(), 0);
  copier.Run(m_sSource.c_str(), m_sSource.c_str(), "/", m_sBackup.c_str(), false);
  EXPECT_EQ(copier.GetStatus(), 0);
  copier.Run(m_oDir.File("missing").c_str(), m_sTarget.c_str(), "/", m_sBackup.c_str(), false);
  EXPECT_EQ(copier.GetStatus(), 0);
  EXPECT_EQ(Snapshot(m_sSource), source);
  // No target folder was made, so each refusal comes before the first change on disk.
  EXPECT_FALSE(fs::exists(m_sTarget));
}

TEST_F(DirTreeTest, RemovingAScannedTreeNeverFollowsLinks) {
  std::string outside = m_oDir.File("outside");
  WriteAll(outside + "/precious.txt", "keep me");
  fs::create_directory_symlink(outside, m_sSource + "/b/link-to-outside");
  VMDirScanner scanner(m_sSource.c_str(), "*.*", true);
  ASSERT_EQ(scanner.GetErrorCode(), 0u);
  // The link is listed as an entry of its own, but nothing behind it is. Unlinking it therefore
  // removes just the link and leaves the outside folder alone.
  EXPECT_TRUE(scanner.IsListed((m_sSource + "/b/link-to-outside").c_str()));
  EXPECT_FALSE(scanner.IsListed((m_sSource + "/b/link-to-outside/precious.txt").c_str()));
  EXPECT_TRUE(scanner.IsListed((m_sSource + "/.hidden").c_str()));
  EXPECT_STREQ(scanner.GetFirstDirectory(), m_sSource.c_str());

  // What RemoveTree does with the lists: every file, then the folders deepest first.
  for (VMString f = scanner.GetFirstFile(); !f.IsEmpty(); f = scanner.GetNextFile()) EXPECT_EQ(unlink(f), 0) << f;
  // Folders are listed from the root down, parents before children. Going through them backwards
  // empties each one before rmdir, which fails on a folder that still has entries.
  std::vector<std::string> dirs;
  for (VMString d = scanner.GetFirstDirectory(); !d.IsEmpty(); d = scanner.GetNextDirectory()) dirs.push_back(d.GetText());
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) EXPECT_EQ(rmdir(it->c_str()), 0) << *it;
  EXPECT_FALSE(fs::exists(m_sSource));
  EXPECT_EQ(ReadAll(outside + "/precious.txt"), "keep me");
}

TEST_F(DirTreeTest, ScannerMasksAreWildcards) {
  WriteAll(m_sSource + "/x.c", "");
  WriteAll(m_sSource + "/x.cpp", "");
  WriteAll(m_sSource + "/b/y.c", "");
  // The root has a trailing slash here, and the listed path must still have a single separator.
  VMDirScanner flat((m_sSource + "/").c_str(), "*.c", false);
  std::vector<std::string> files = flat.GetFiles();
  EXPECT_EQ(files, std::vector<std::string>{m_sSource + "/x.c"});  // one separator between
  VMDirScanner deep(m_sSource.c_str(), "*.c", true);
  EXPECT_EQ(deep.GetFiles(), (std::vector<std::string>{m_sSource + "/b/y.c", m_sSource + "/x.c"}));
  // The three are source, b and b/deeper: the mask filters files, not folders.
  EXPECT_EQ(deep.GetDirectories().size(), 3u);
  EXPECT_STREQ(deep.GetNextFile(), (m_sSource + "/b/y.c").c_str());  // not started: the first
  EXPECT_STREQ(deep.GetNextFile(), (m_sSource + "/x.c").c_str());
  EXPECT_STREQ(deep.GetNextFile(), "");

  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  // A mask must cover the whole name and is case-sensitive. Two cases are special: "*.*" also
  // takes names without a dot, and an empty mask takes any name.
  const Case cases[] = {
      {"*.c", "x.c", true},     {"*.c", "x.cpp", false}, {"*.c", "x.c.bak", false}, {"*.*", "noext", true},
      {"*", ".hidden", true},   {"?.c", "x.c", true},    {"?.c", "xy.c", false},    {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false}, {"*.C", "x.c", false},   {"x.c", "x.c", true},      {"", "any", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.mask, c.name), c.match) << c.mask << " " << c.name;

  VMDirScanner missing(m_oDir.File("missing").c_str(), "*.*", true);
  EXPECT_EQ(missing.GetErrorCode(), 2u);
  EXPECT_STREQ(missing.GetErrorText(), "Error: '2' reported. The file cannot be found.");
}

TEST_F(DirTreeTest, SizesAndTheirText) {
  VMCompareDirs compare;
  // The second path is a file, so the comparison is refused. The first total stays 0 although the
  // source could have been read, so both sides are checked before counting.
  EXPECT_FALSE(compare.CompareTreeSizes(m_sSource.c_str(), (m_sSource + "/a.txt").c_str()));
  EXPECT_EQ(compare.GetTotal(0), 0u);  // nothing totalled
  // Sizes are 64-bit: a sparse file of 5 GiB.
  std::string big = m_oDir.File("big/sparse");
  WriteAll(big, "");
  // 5 << 30 is 5,368,709,120, beyond 32 bits. Growing the file this way sets its size without
  // writing the data.
  fs::resize_file(big, 5ull << 30);
  EXPECT_EQ(compare.TreeSize(m_oDir.File("big").c_str()), 5ull << 30);
  ASSERT_TRUE(compare.CompareTreeSizes(m_oDir.File("big").c_str(), m_oDir.File("big").c_str()));
  VMString text;
  EXPECT_EQ(compare.GetTotalText(0, text), -1);
  EXPECT_STREQ(text, "5,368,709,120");
  // Only 0 and 1 name a side. Another index gives the text "unknown", a result of 8 instead of -1,
  // and a total of 0.
  EXPECT_EQ(compare.GetTotalText(2, text), 8);
  EXPECT_STREQ(text, "unknown");
  EXPECT_EQ(compare.GetTotal(2), 0u);

  // The edges of grouping: 999 has no comma, 1000 gets the first one, and 100000 must not start
  // with one.
  const std::pair<uint64_t, const char*> cases[] = {{0, "0"},          {999, "999"},         {1000, "1,000"},
                                                    {1234567, "1,234,567"}, {100000, "100,000"}};
  for (const auto& [value, expected] : cases) {
    FormatThousands(text, value);
    EXPECT_STREQ(text, expected);
  }
}

TEST_F(DirTreeTest, PathHelpers) {
  std::string s = "/a/b";
  // Despite its name it appends a forward slash. The result is 0 when it appends one or the text
  // is empty; for "/a/b/", which already ends in one, it is 5, the text's length.
  EXPECT_EQ(AddTrailingBackslash(s), 0);
  EXPECT_EQ(s, "/a/b/");
  EXPECT_EQ(AddTrailingBackslash(s), 5);
  std::string empty;
  EXPECT_EQ(AddTrailingBackslash(empty), 0);
  EXPECT_EQ(empty, "");
  // A trailing separator counts as a step of its own, so "/a/b/" first becomes "/a/b" and then
  // "/a". The top folder is never stripped away.
  StripLastComponent(s);
  EXPECT_EQ(s, "/a/b");
  StripLastComponent(s);
  EXPECT_EQ(s, "/a");
  StripLastComponent(s);
  EXPECT_EQ(s, "/a");
  EXPECT_EQ(JoinTreePath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinTreePath("/a", "b"), "/a/b");
  EXPECT_TRUE(IsInsideTree("/a/b", "/a"));
  // "/ab" begins with the text "/a" but is a sibling, so the test has to respect the separator.
  EXPECT_FALSE(IsInsideTree("/ab", "/a"));
  // The ".." is resolved although not/yet does not exist, a case where plain realpath fails.
  EXPECT_EQ(CanonicalTreePath(m_sSource + "/b/../not/yet"), m_sSource + "/not/yet");
}

TEST_F(DirTreeTest, PathCreator) {
  VMPathCreator creator;
  // Relative paths are refused by both functions.
  EXPECT_EQ(creator.CreateDirectoryPath("relative/path"), 0);
  EXPECT_EQ(CreateDirectoryChainCoded("relative"), 0);
  EXPECT_EQ(creator.CreateDirectoryPath(m_oDir.File("x/y/z").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(m_oDir.File("x/y/z")));
  // A folder that is already there counts as success, so the call can be repeated.
  EXPECT_EQ(creator.CreateDirectoryPath(m_oDir.File("x/y/z").c_str()), 1);
  WriteAll(m_oDir.File("file"), "content");
  // A file stands where a folder is needed, so the chain cannot be made.
  EXPECT_EQ(creator.CreateDirectoryPath(m_oDir.File("file/below").c_str()), 0);
  EXPECT_EQ(CreateDirectoryChainCoded(m_oDir.File("file/below").c_str()), 0);
  // An existing file is accepted and keeps its content. For a new file the missing folders are
  // made first.
  EXPECT_EQ(creator.CreateFilePath(m_oDir.File("file").c_str()), 1);
  EXPECT_EQ(ReadAll(m_oDir.File("file")), "content");
  EXPECT_EQ(creator.CreateFilePath(m_oDir.File("p/q/new.log").c_str()), 1);
  EXPECT_TRUE(fs::is_regular_file(m_oDir.File("p/q/new.log")));
  EXPECT_STREQ(creator.GetPath(), m_oDir.File("p/q/new.log").c_str());
}

TEST_F(DirTreeTest, TreesDeeperThanThePathLimit) {
  // Each name has 120 characters, within the usual limit for one name, so only the whole path is
  // too long. With Linux's PATH_MAX of 4096 it passes 4396 characters.
  std::string deep = m_sSource;
  while (deep.size() <= PATH_MAX + 300) deep += "/" + std::string(120, 'n');
  VMPathCreator creator;
  ASSERT_EQ(creator.CreateFilePath((deep + "/end.txt").c_str()), 1);
  // Opened without O_CREAT, so this succeeds only if the creator really made the file. A plain
  // open would fail with such a path, so the hx functions are used.
  int fd = hx::PathOpen(deep + "/end.txt", O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "end", 3), 3);
  close(fd);
  ASSERT_EQ(Copy(), 1);
  VMCompareDirs compare;
  EXPECT_TRUE(compare.CompareTreeSizes(m_sSource.c_str(), m_sTarget.c_str()));
  // The copy has the same tail below the target as the original has below the source.
  std::string copied = m_sTarget + deep.substr(m_sSource.size()) + "/end.txt";
  struct stat st;
  ASSERT_EQ(hx::PathLstat(copied, &st), 0);
  EXPECT_EQ(st.st_size, 3);
  VMDirScanner scanner(m_sTarget.c_str(), "end.txt", true);
  EXPECT_EQ(scanner.GetErrorCode(), 0u);
  EXPECT_EQ(scanner.GetFiles(), std::vector<std::string>{copied});
  // Remove both deep trees the long way, so the folder's own cleanup can go on.
  for (const std::string& root : {m_sSource, m_sTarget}) {
    VMDirScanner all(root.c_str(), "*", true);
    for (const std::string& f : all.GetFiles()) EXPECT_EQ(hx::PathUnlink(f), 0);
    // Files go first and then folders in reverse, children before parents, as rmdir needs.
    const auto& dirs = all.GetDirectories();
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) EXPECT_EQ(hx::PathRmdir(*it), 0);
  }
}

}  // namespace
