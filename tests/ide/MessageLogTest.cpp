// The Messages pane's rows from engine output texts, and its 65,536-character rule.
#include <gtest/gtest.h>

#include "ide/MessageLog.h"

namespace {

struct OutputCase {
  const char* pszName;
  std::vector<std::string> texts;
  std::vector<std::string> rows;
};

class MessageLogCases : public ::testing::TestWithParam<OutputCase> {};

TEST_P(MessageLogCases, RowsOfTexts) {
  CMessageLog log;
  for (const std::string& text : GetParam().texts) log.AppendEngineOutput(text);
  EXPECT_EQ(log.GetRows(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    EngineOutput, MessageLogCases,
    ::testing::Values(
        OutputCase{"TwoLines", {"one\r\ntwo\r\n"}, {">: one", ">: two"}},
        OutputCase{"OnlyLineEnd", {"\r\n"}, {""}},
        OutputCase{"EmptyLineBetween", {"a\r\n\r\nb\r\n"}, {">: a", "", ">: b"}},
        // A text without CR LF is a line like the rest after a last CR LF.
        OutputCase{"NoLineEnd", {"alone"}, {">: alone"}},
        OutputCase{"RestAfterLastLineEnd", {"first\r\nsecond"}, {">: first", ">: second"}},
        // A lone CR or LF piece is an empty row and the text goes on.
        OutputCase{"LoneCarriageReturn", {"a\r\n\r\r\nb\r\n"}, {">: a", "", ">: b"}},
        OutputCase{"LoneLineFeed", {"a\r\n\n\r\nb\r\n"}, {">: a", "", ">: b"}},
        OutputCase{"EmptyText", {""}, {}},
        OutputCase{"SeveralTexts", {"Function 'Debug'\r\n", "\"Hi\"\r\n"}, {">: Function 'Debug'", ">: \"Hi\""}},
        OutputCase{"LineFeedInsideLine", {"a\nb\r\n"}, {">: a\nb"}}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(MessageLog, LineEndCountsTwoAndUtf8One) {
  CMessageLog log;
  log.AppendEngineOutput("\xC3\xA4\r\n");  // ">: " + "ä" + CR LF
  EXPECT_EQ(log.GetLength(), 3u + 1u + 2u);
}

TEST(MessageLog, EmptiedPastTheLimitThenPrefixAgain) {
  CMessageLog log;
  log.AppendOutputLine(std::string(70000, 'x'));
  ASSERT_GT(log.GetLength(), CMessageLog::kLimit);
  EXPECT_TRUE(log.AppendEngineOutput("after\r\nnext\r\n"));
  EXPECT_EQ(log.GetRows(), (std::vector<std::string>{"after", ">: next"}));
}

TEST(MessageLog, AtTheLimitStillPrefixes) {
  CMessageLog log;
  // Exactly 65,536 characters: not beyond, so the next line keeps its prefix.
  log.AppendOutputLine(std::string(CMessageLog::kLimit - 3, 'y'));
  ASSERT_EQ(log.GetLength(), CMessageLog::kLimit);
  EXPECT_FALSE(log.AppendOutputLine("z"));
  EXPECT_EQ(log.GetText().substr(log.GetText().size() - 4), ">: z");
}

}  // namespace
