/*
 * Follows a command line from argument strings to tokens and from tokens to option values.
 * VMCmdLine splits arguments at equals signs and strips outer quotes; VMCmdLineOptions matches the
 * tokens against its abbreviations, stores what follows an option and hands back what it did not
 * recognise. Options have to be added before a parse, and each parse drops the results of the one
 * before. Errors arrive as thrown exception pointers whose message ends with the usage text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OutputCapture.h"
#include "engine/VMCmdLine.h"
#include "engine/VMCmdLineException.h"
#include "engine/VMCmdLineOptions.h"

namespace {

// A command line from a list of argument strings.
struct Args {
  // The pointers refer into the strings held here, so the strings must not change afterwards. A
  // copied Args would still point into the strings of its source.
  explicit Args(std::vector<std::string> a) : strings(std::move(a)) {
    for (auto& s : strings) pointers.push_back(s.data());
  }
  // No program name goes in front: the first string is already token 0.
  VMCmdLine Line() { return VMCmdLine(pointers.data(), static_cast<int>(pointers.size())); }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

std::vector<std::string> Tokens(std::vector<std::string> argv) {
  Args args(std::move(argv));
  VMCmdLine line = args.Line();
  std::vector<std::string> out;
  // GetTokenCount gives the index of the last token, not how many there are, hence the <=. Two
  // tokens give 1, and an empty command line gives a negative value, so the loop does not run.
  for (int i = 0; i <= line.GetTokenCount(); ++i) out.push_back(line.GetToken(i));
  return out;
}

TEST(VMCmdLine, TokensComeFromArgumentsAndEqualsSigns) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Tokens({"-v", "NAME=x"}), (V{"-v", "NAME", "x"}));
  // One argument with blanks, tabs or line ends stays one token.
  EXPECT_EQ(Tokens({"-file", "/home/me/my scripts/a b.orvin"}), (V{"-file", "/home/me/my scripts/a b.orvin"}));
  EXPECT_EQ(Tokens({"a\tb\r\nc"}), (V{"a\tb\r\nc"}));
  EXPECT_EQ(Tokens({"-file=my file.txt"}), (V{"-file", "my file.txt"}));
  // Each equals sign ends a token, so two in a row leave an empty token between them and a
  // trailing one leaves an empty token at the end.
  EXPECT_EQ(Tokens({"a==b", "c="}), (V{"a", "", "b", "c", ""}));
  // One leading and one trailing quote come off.
  EXPECT_EQ(Tokens({"\"abc\"", "'x'", "\"\"q\"\"", "\""}), (V{"abc", "x", "\"q\"", ""}));
  EXPECT_EQ(Tokens({}), V{});

  Args args({"a", "b"});
  VMCmdLine line = args.Line();
  EXPECT_EQ(line.GetTokenCount(), 1);
  EXPECT_EQ(line.GetLine(), "a b");
  EXPECT_EQ(line.GetToken(2), "");  // past the last token (the end marker is not handed out)
  EXPECT_EQ(line.GetToken(-1), "");
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // VERBOSE and VALUE share their first letter, so V alone selects neither, while I, D and Q
    // each fit a single option. The fourth argument is an alias that selects the option like its
    // name.
    m_options.AddOption("verbose", CMDLINE_SWITCH, "Print more", "vb");
    m_options.AddOption("value", CMDLINE_VALUE, "A value");
    m_options.AddOption("include", CMDLINE_LIST | CMDLINE_REPEATABLE, "Folder to search");
    m_options.AddOption("define", CMDLINE_MAP | CMDLINE_REPEATABLE, "Define a name");
    m_options.AddOption("quiet", CMDLINE_SWITCH | CMDLINE_REPEATABLE | CMDLINE_IGNORE_REPEAT, "Say less");
  }

  std::string Parse(std::vector<std::string> argv, std::vector<std::string>* unrecognised = nullptr) {
    Args args(std::move(argv));
    VMCmdLine line = args.Line();
    // Returns the unrecognised tokens, each followed by a blank. The arguments and the line end
    // with this call, so tests read the results from m_options.
    return m_options.ParseCommandLine(line, unrecognised);
  }

  // The message of the exception a parse throws.
  std::string ParseError(std::vector<std::string> argv) {
    try {
      Parse(std::move(argv));
    } catch (VMCmdLineException* e) {
      // The parser throws a pointer, so the catcher has to delete it. The message is copied into
      // the result before the owner goes out of scope.
      std::unique_ptr<VMCmdLineException> owned(e);
      return e->GetMessage();
    }
    // A plain text instead of a failure lets a test assert that a parse raised nothing.
    return "(no exception)";
  }

  VMCmdLineOptions m_options;
};

TEST_F(OptionsTest, AbbreviationsSelectTheOnlyOptionTheyFit) {
  std::vector<std::string> unrecognised;
  // Dash and slash both introduce an option and case is ignored. VERB fits only VERBOSE and VA
  // only VALUE, which takes the 7. The ambiguous -v comes back untouched along with x.orvin.
  EXPECT_EQ(Parse({"-verb", "-v", "/VA", "7", "x.orvin"}, &unrecognised), "-v x.orvin ");
  EXPECT_EQ(unrecognised, (std::vector<std::string>{"-v", "x.orvin"}));
  EXPECT_TRUE(m_options.HasOption("verbose"));
  EXPECT_EQ(m_options.GetOptionValue("VALUE"), "7");
  // Full names, aliases and every prefix no other option shares.
  const auto& abbreviations = m_options.GetAbbreviations();
  for (const char* text : {"VERBOSE", "VERB", "VER", "VE", "VB", "VALUE", "VA", "I", "INCL", "D", "Q", "QUIET"})
    EXPECT_EQ(abbreviations.count(text), 1u) << text;
  EXPECT_EQ(abbreviations.count("V"), 0u);
  // Abbreviations lead to the full definition, whose name is stored in upper case however it was
  // added.
  EXPECT_EQ(abbreviations.at("VE").GetName(), "VERBOSE");
  EXPECT_EQ(abbreviations.at("VB").GetName(), "VERBOSE");
  // The alias selects its option as well.
  Parse({"vb"});
  // The token had neither dash nor slash, so a bare word equal to an option's name, alias or
  // abbreviation is taken as that option too.
  EXPECT_TRUE(m_options.HasOption("VERBOSE"));
}

TEST_F(OptionsTest, APrefixSharedByAnyOtherOptionIsAmbiguous) {
  VMCmdLineOptions options;
  options.AddOption("ABC", CMDLINE_SWITCH, "");
  options.AddOption("AB", CMDLINE_SWITCH, "");
  Args args({"-A", "-AB", "-ABC"});
  VMCmdLine line = args.Line();
  // AB is a prefix of ABC but also a complete name, and the complete name wins. A is neither name
  // and fits both, so it is returned.
  EXPECT_EQ(options.ParseCommandLine(line, nullptr), "-A ");
  EXPECT_TRUE(options.HasOption("AB"));
  EXPECT_TRUE(options.HasOption("ABC"));
}

TEST_F(OptionsTest, ValuesListsAndMaps) {
  Parse({"NAME=x"});  // unknown: both tokens returned
  EXPECT_FALSE(m_options.HasOption("NAME"));
  // A map option takes two tokens, the value first and the key second: -d a b stores a under b.
  // The later -d c b finds b already present, so three uses leave two entries.
  Parse({"value=x", "-include", "/a b", "-i", "/c", "-d", "a", "b", "-d", "c", "b", "-d", "e", "f"});
  EXPECT_EQ(m_options.GetOptionValue("value"), "x");
  ASSERT_NE(m_options.GetOptionArray("include"), nullptr);
  // Repeated uses append to the list in the order given, and the blank inside the first argument
  // is kept.
  EXPECT_EQ(*m_options.GetOptionArray("include"), (std::vector<std::string>{"/a b", "/c"}));
  const auto* map = m_options.GetOptionMap("define");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at("b"), "a");  // key b keeps its first value
  EXPECT_EQ(map->at("f"), "e");
  EXPECT_EQ(m_options.GetOptionArray("verbose"), nullptr);  // wrong kind
  // A value given twice is refused without 0x02; an option with a value takes the last
  // value when it may repeat.
  VMCmdLineOptions options;
  options.AddOption("level", CMDLINE_VALUE | CMDLINE_REPEATABLE, "");
  Args args({"-level", "1", "-level", "2"});
  VMCmdLine line = args.Line();
  options.ParseCommandLine(line, nullptr);
  EXPECT_EQ(options.GetOptionValue("level"), "2");
  // Argument tokens keep their case and are never taken for options.
  Parse({"-value", "-Verbose"});
  // VALUE takes the next token as it stands, although it would match VERBOSE by itself.
  EXPECT_EQ(m_options.GetOptionValue("value"), "-Verbose");
  EXPECT_FALSE(m_options.HasOption("verbose"));
}

TEST_F(OptionsTest, QueriesOfSwitchesAndMissingOptions) {
  Parse({"-verbose"});
  EXPECT_TRUE(m_options.HasOption("verbose"));
  // A switch that is set and an option that is missing both give an empty value, so HasOption is
  // needed to tell them apart.
  EXPECT_EQ(m_options.GetOptionValue("verbose"), "");
  EXPECT_FALSE(m_options.HasOption("value"));
  EXPECT_EQ(m_options.GetOptionValue("value"), "");
  EXPECT_EQ(m_options.GetOptionValue("nothing"), "");
  EXPECT_EQ(m_options.GetOptionArray("include"), nullptr);
  EXPECT_EQ(m_options.GetOptionMap("define"), nullptr);
  // A parse starts afresh.
  Parse({});
  EXPECT_FALSE(m_options.HasOption("verbose"));
}

TEST_F(OptionsTest, ParseErrorsEndWithTheUsageText) {
  // The order is neither that of the AddOption calls nor alphabetical. The middle column holds the
  // alias, and stays empty between two tabs for options without one.
  const std::string usage =
      "\n"
      "VERBOSE\t(-VB)\tPrint more\n"
      "INCLUDE\t\tFolder to search\n"
      "VALUE\t\tA value\n"
      "QUIET\t\tSay less\n"
      "DEFINE\t\tDefine a name\n";
  EXPECT_EQ(m_options.FormatUsage("Usage:"), "Usage:" + usage);
  // The repeat message quotes the abbreviation as typed, in upper case and without its dash,
  // whereas -inc below is reported under the full name INCLUDE.
  EXPECT_EQ(ParseError({"-verbose", "-verb"}), "VERB can only be specified once\r\n" + usage);
  EXPECT_EQ(ParseError({"-value"}), "VALUE requires argument\r\n" + usage);
  EXPECT_EQ(ParseError({"-inc"}), "INCLUDE requires argument\r\n" + usage);
  // One argument is not enough for a map option, which needs both value and key.
  EXPECT_EQ(ParseError({"-define", "a"}), "DEFINE requires 2 arguments\r\n" + usage);
  EXPECT_EQ(ParseError({"-quiet", "-quiet", "-q"}), "(no exception)");  // 0x06: repeats ignored
  // Values parsed before the error stay.
  EXPECT_EQ(ParseError({"-value", "3", "-value", "4"}), "VALUE can only be specified once\r\n" + usage);
  EXPECT_EQ(m_options.GetOptionValue("value"), "3");
}

TEST_F(OptionsTest, DefinitionsTableOrderAndRemoval) {
  VMCmdLineOptions options;
  options.AddOption("A", 0, "");
  options.AddOption("AB", 0, "");
  options.AddOption("ABC", 0, "");
  std::vector<std::string> names;
  for (const auto& d : options.GetDefinitions()) names.push_back(d.GetName());
  // The definitions come back in the table's own order, not in the order of adding, so code that
  // walks them must not rely on either that or sorting.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "ABC", "AB"}));
  ASSERT_NE(m_options.FindOption("Verbose"), nullptr);
  EXPECT_EQ(m_options.FindOption("verb"), nullptr);  // exact names only
  Parse({"-verbose"});
  // Removal takes effect at once: the parsed result and the definition are both gone without
  // another parse, and a second removal reports false.
  EXPECT_TRUE(m_options.RemoveOption("verbose"));
  EXPECT_FALSE(m_options.HasOption("verbose"));
  EXPECT_EQ(m_options.FindOption("verbose"), nullptr);
  EXPECT_FALSE(m_options.RemoveOption("verbose"));
  EXPECT_EQ(Parse({"-v", "1"}), "");  // V now selects VALUE, the only option left that fits
  EXPECT_EQ(m_options.GetOptionValue("value"), "1");
  // The usage text is built from the options still defined, so VERBOSE is missing from it now.
  EXPECT_EQ(ParseError({"-value"}), "VALUE requires argument\r\n\n"
                                    "INCLUDE\t\tFolder to search\n"
                                    "VALUE\t\tA value\n"
                                    "QUIET\t\tSay less\n"
                                    "DEFINE\t\tDefine a name\n");
}

TEST(VMCmdLineException, MessageAndReport) {
  // With a null second argument the message stays exactly as given, with no usage text added.
  VMCmdLineException plain("bad line\r\n", nullptr);
  EXPECT_EQ(plain.GetMessage(), "bad line\r\n");
  plain.SetError(nullptr);  // refused
  EXPECT_EQ(plain.GetMessage(), "bad line\r\n");
  plain.SetError("other");
  EXPECT_EQ(plain.GetMessage(), "other");
  // The capture has to exist before Report runs. Report writes the bare message and adds no line
  // end.
  StderrCapture capture;
  EXPECT_TRUE(plain.Report());
  EXPECT_EQ(capture.Take(), "other");
}

}  // namespace
