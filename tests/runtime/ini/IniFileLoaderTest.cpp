/*
 * Checks the settings loader against small files written to a temporary folder: parsing, typed
 * getters, defaults, setters, long lines and the in-place trim helpers. Most tests put their text
 * into a Loaded, which writes and loads it, and then query the loader. Order counts within a test,
 * since setters and getters with a default can change the stored sections that later expectations
 * read. Section names carry their brackets, and keys before the first header belong to [Global].
 */
#include <gtest/gtest.h>

#include <string>

#include "data/TempDir.h"
#include "runtime/ini/VMIniFileLoader.h"

namespace {

using hxtest::TempDir;
using hxtest::WriteFile;

// A failed load is reported by EXPECT_TRUE but does not end the test, because gtest's ASSERT
// macros cannot be used in a constructor.
struct Loaded {
  TempDir dir;
  VMIniFileLoader ini;
  explicit Loaded(const std::string& content) {
    WriteFile(dir.File("settings.ini"), content);
    EXPECT_TRUE(ini.Load(dir.File("settings.ini")));
  }
};

TEST(IniFileLoaderTest, ThePartsExampleWithEveryTypedGetter) {
  Loaded f("a=1\n[S]\na = 2 \n; c\nb=x=y\n# n=9\nflag=true\nupper=TRUE\nn=-42\nbig=99999999999\n=skipped\nnoequals\n"
           "empty=\nb=second");
  VMIniFileLoader& ini = f.ini;
  EXPECT_TRUE(ini.IsLoaded());
  EXPECT_EQ(ini.GetSectionValue("[Global]", "a"), "1");
  EXPECT_EQ(ini.GetSectionValue("[S]", "a"), "2");
  EXPECT_EQ(ini.GetSectionValue("[S]", "b"), "x=y") << "the first occurrence wins";
  EXPECT_FALSE(ini.HasKey("[S]", "c"));
  EXPECT_FALSE(ini.HasKey("[S]", "n=9"));
  EXPECT_FALSE(ini.HasKey("[S]", "empty"));
  EXPECT_FALSE(ini.HasKey("[S]", "noequals"));
  // The six keys are a, b, flag, upper, n and big. The comments, the lines without a key, a value
  // or an equals sign, and the second b add none.
  EXPECT_EQ(ini.GetSections().at("[S]").size(), 6u);
  EXPECT_TRUE(ini.HasGlobalKey("a"));
  EXPECT_FALSE(ini.HasGlobalKey("b"));

  EXPECT_EQ(ini.GetSectionInt("[S]", "n"), -42);
  // 99999999999 does not fit 32 bits and is held at the largest int. Text that is no number and a
  // missing section both give 0, so 0 alone does not tell them apart.
  EXPECT_EQ(ini.GetSectionInt("[S]", "big"), 2147483647);
  EXPECT_EQ(ini.GetSectionInt("[S]", "b"), 0);
  EXPECT_EQ(ini.GetSectionInt("[None]", "n"), 0);
  EXPECT_TRUE(ini.GetSectionBool("[S]", "flag"));
  EXPECT_FALSE(ini.GetSectionBool("[S]", "upper")) << "only the exact lower-case text";
  EXPECT_EQ(ini.GetSectionValue("[None]", "a"), "");

  // No current section is set yet, so the value comes from [Global]. Once [S] is current its 2
  // goes before the 1 of [Global], and a [Cmdline] value goes before both.
  EXPECT_EQ(ini.GetSetting("a", "d", false), "1");
  // The name may be given without brackets; they are added, as the next check shows.
  ini.SetCurrentSection("S");
  EXPECT_EQ(ini.GetCurrentSection(), "[S]");
  EXPECT_EQ(ini.GetSetting("a", "d", false), "2");
  EXPECT_EQ(ini.GetSettingInt("n", 5, false), -42);
  EXPECT_TRUE(ini.GetSettingBool("flag", false, false));
  ini.SetSectionValue("[Cmdline]", "a", "3");
  EXPECT_EQ(ini.GetSetting("a", "d", false), "3");
  // [Other] does not exist, and neither [Cmdline] nor [Global] has zz, so the default is returned.
  ini.SetCurrentSection("[Other]");
  EXPECT_EQ(ini.GetSetting("zz", "dflt", false), "dflt");
  EXPECT_EQ(ini.GetSectionValue("[Global]", "zz"), "dflt") << "[Global] exists: the default is stored";
  EXPECT_EQ(ini.GetSettingInt("count", 7, false), 7);
  EXPECT_FALSE(ini.GetSettingBool("on", false, true));
  EXPECT_EQ(ini.GetSectionValue("[Global]", "on"), "false");
}

TEST(IniFileLoaderTest, DefaultsAndSetters) {
  Loaded f("[S]\nk=v\n");
  VMIniFileLoader& ini = f.ini;
  // [S] exists, so the default is stored there even though the last argument is false. That
  // argument matters only for a missing section: [T] stays absent with false and is made with
  // true.
  EXPECT_EQ(ini.GetSectionValueOrDefault("[S]", "z", "q", false), "q");
  EXPECT_EQ(ini.GetSectionValue("[S]", "z"), "q");
  EXPECT_EQ(ini.GetSectionValueOrDefault("[S]", "k", "q", false), "v");
  EXPECT_EQ(ini.GetSectionValueOrDefault("[T]", "z", "q", false), "q");
  EXPECT_FALSE(ini.HasKey("[T]", "z")) << "no new section without create";
  EXPECT_EQ(ini.GetSectionIntOrDefault("[T]", "i", -3, true), -3);
  EXPECT_EQ(ini.GetSectionValue("[T]", "i"), "-3");
  EXPECT_TRUE(ini.GetSectionBoolOrDefault("[U]", "b", true, true));
  EXPECT_EQ(ini.GetSectionValue("[U]", "b"), "true");

  ini.SetGlobalValue("g", "1");
  ini.SetGlobalInt("gi", 12);
  ini.SetGlobalBool("gb", true);
  ini.SetSectionInt("[S]", "k", 4);
  ini.SetSectionBool("[S]", "f", false);
  EXPECT_EQ(ini.GetSectionValue("[Global]", "gi"), "12");
  EXPECT_TRUE(ini.GetSectionBool("[Global]", "gb"));
  EXPECT_EQ(ini.GetSectionInt("[S]", "k"), 4);
  EXPECT_EQ(ini.GetSectionValue("[S]", "f"), "false");

  VMIniFileLoader::KeyMap target{{"k", "mine"}};
  // [S] now holds k, z and f, which gives 3. The target's own k survives, so copying fills gaps
  // and does not replace.
  EXPECT_EQ(ini.CopySection("[S]", target), 3);
  EXPECT_EQ(target.at("k"), "mine");
  EXPECT_EQ(target.at("z"), "q");
  EXPECT_EQ(ini.CopySection("[Missing]", target), 0);
  ini.AddSection("[New]", {{"a", "b"}});
  EXPECT_EQ(ini.GetSectionValue("[New]", "a"), "b");
}

TEST(IniFileLoaderTest, LongLinesCrLfAndMissingFinalLineEnd) {
  std::string longValue(10000, 'v');
  std::string longKey(300, 'k');
  // The comment, the value and the key are each far longer than a usual line buffer. Comparing
  // whole values also shows that the carriage return is dropped, and the last line has no line end
  // at all.
  Loaded f("# " + std::string(5000, '#') + "\r\nfirst=" + longValue + "\r\n" + longKey + "=long key\r\n[Tail]\r\nlast=end");
  EXPECT_EQ(f.ini.GetSectionValue("[Global]", "first"), longValue) << "a line of any length is read whole";
  EXPECT_EQ(f.ini.GetSectionValue("[Global]", longKey), "long key");
  EXPECT_EQ(f.ini.GetSectionValue("[Tail]", "last"), "end") << "nothing after a long line is lost";
}

TEST(IniFileLoaderTest, LoadReadsOnceAndFailsForUnreadableFiles) {
  TempDir dir;
  VMIniFileLoader ini;
  EXPECT_FALSE(ini.Load(dir.File("absent.ini")));
  EXPECT_FALSE(ini.IsLoaded());
  EXPECT_FALSE(ini.Load(dir.Path().string())) << "a folder is no file";
  WriteFile(dir.File("one.ini"), "a=1\n");
  WriteFile(dir.File("two.ini"), "a=2\nb=2\n");
  EXPECT_TRUE(ini.Load(dir.File("one.ini"))) << "a later Load tries again";
  // The second load succeeds and changes the file name, yet the data stays that of one.ini.
  EXPECT_TRUE(ini.Load(dir.File("two.ini")));
  EXPECT_EQ(ini.GetFileName(), dir.File("two.ini"));
  EXPECT_EQ(ini.GetSectionValue("[Global]", "a"), "1") << "only the first load reads";
  EXPECT_FALSE(ini.HasGlobalKey("b"));

  VMIniFileLoader empty;
  WriteFile(dir.File("empty.ini"), "");
  EXPECT_TRUE(empty.Load(dir.File("empty.ini")));
  // An empty file counts as loaded, and not even [Global] is made for it.
  EXPECT_TRUE(empty.GetSections().empty());
}

TEST(IniFileLoaderTest, TrimHelpers) {
  struct {
    const char* text;
    const char* both;
    const char* left;
    const char* right;
  } cases[] = {
      {"  a b \t\r\n", "a b", "a b \t\r\n", "  a b"}, {"", "", "", ""}, {" \t ", "", "", ""}, {"x", "x", "x", "x"},
  };
  for (const auto& c : cases) {
    // Each helper edits its buffer in place, so each gets its own copy. The std::string keeps its
    // old size, which is why the results are compared as C strings up to the first NUL.
    std::string both = c.text, left = c.text, right = c.text;
    VMIniFileLoader::Trim(both.data());
    VMIniFileLoader::TrimLeft(left.data());
    VMIniFileLoader::TrimRight(right.data());
    EXPECT_STREQ(both.c_str(), c.both);
    EXPECT_STREQ(left.c_str(), c.left);
    EXPECT_STREQ(right.c_str(), c.right);
  }
}

}  // namespace
