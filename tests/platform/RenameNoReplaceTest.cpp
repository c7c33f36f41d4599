// Renames never replace a target, with and without RENAME_NOREPLACE.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/RenameNoReplace.h"

namespace {

// A file that cannot be opened reads as empty, so the tests compare with non-empty text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks at the entry itself, so a link counts as existing even if its target does not.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The parameter tells whether RENAME_NOREPLACE is to be treated as refused, so the same checks
// cover both ways of renaming.
class RenameNoReplace : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/hx_rename_XXXXXX";
    m_sDir = mkdtemp(pattern);
    hx::SetRenameNoReplaceRefused(GetParam());
  }
  void TearDown() override {
    // The setting outlives the fixture object, so it is put back for later tests.
    hx::SetRenameNoReplaceRefused(false);
    std::string command = "rm -rf '" + m_sDir + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(m_sDir + "/" + name) << text; }
  std::string P(const std::string& name) { return m_sDir + "/" + name; }
  std::string m_sDir;
};

TEST_P(RenameNoReplace, MovesFilesAndFoldersButNeverOntoATarget) {
  Write("a", "first");
  Write("b", "second");
  EXPECT_FALSE(hx::RenameNoReplace(P("a"), P("b")));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadAll(P("a")), "first");
  EXPECT_EQ(ReadAll(P("b")), "second");
  EXPECT_TRUE(hx::RenameNoReplace(P("a"), P("c")));
  EXPECT_FALSE(Exists(P("a")));
  EXPECT_EQ(ReadAll(P("c")), "first");

  ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
  Write("d/inside", "x");
  ASSERT_EQ(mkdir(P("e").c_str(), 0755), 0);
  // A plain rename would replace an empty folder, so this refusal has to come from the function
  // under test.
  EXPECT_FALSE(hx::RenameNoReplace(P("d"), P("e")));
  EXPECT_FALSE(hx::RenameNoReplace(P("d"), P("b")));
  EXPECT_TRUE(Exists(P("d/inside")));
  EXPECT_TRUE(hx::RenameNoReplace(P("d"), P("f")));
  EXPECT_EQ(ReadAll(P("f/inside")), "x");
  EXPECT_FALSE(hx::RenameNoReplace(P("missing"), P("g")));
  EXPECT_EQ(errno, ENOENT);

  // The target is relative, so the link still leads to c after moving within the same folder.
  ASSERT_EQ(symlink("c", P("link").c_str()), 0);
  EXPECT_FALSE(hx::RenameNoReplace(P("link"), P("b")));
  EXPECT_TRUE(hx::RenameNoReplace(P("link"), P("link2")));
  EXPECT_EQ(ReadAll(P("link2")), "first") << "a link moves as a link";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheFlag, RenameNoReplace, ::testing::Values(false, true));

}  // namespace
