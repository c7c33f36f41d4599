// The script colour parser: colour blocks and parse states line by line, keywords and
// numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/ScriptColourParser.h"

namespace {

char Code(int color) {
  switch (color) {
    case CI_TEXT: return 'T';
    case CI_KEYWORD: return 'K';
    case CI_COMMENT: return 'C';
    case CI_NUMBER: return 'N';
    case CI_STRING: return 'S';
    case CI_DIRECTIVE: return 'D';
    // An unexpected colour becomes a letter that no expected string contains, so the comparison
    // fails visibly.
    default: return '?';
  }
}

// One letter per character for the colour it is drawn in: a block runs to the next
// block's position, text before the first block is plain.
std::string Render(int length, const std::vector<STextBlock>& blocks) {
  std::string out(static_cast<size_t>(length), 'T');
  for (size_t k = 0; k < blocks.size(); ++k) {
    int from = blocks[k].m_iCharPos;
    // The last block runs to the end of the line. A block that starts where the next one starts
    // paints nothing, so the later of the two wins.
    int to = k + 1 < blocks.size() ? blocks[k + 1].m_iCharPos : length;
    for (int i = from; i < to; ++i) out[static_cast<size_t>(i)] = Code(blocks[k].m_iColorIndex);
  }
  return out;
}

struct Parsed {
  std::string colours;
  TextParseState state;
  std::vector<STextBlock> blocks;
};

// Parses one line twice, once with room for blocks and once for the state only, and checks what
// must hold for any line: the count fits the room, positions rise or stay equal, and both calls
// end in the same state. The blocks are then rendered as letters for the caller to compare.
Parsed Parse(TextParseState state, const std::string& line) {
  int length = static_cast<int>(line.size());
  std::vector<STextBlock> blocks(static_cast<size_t>(TextBlockRoom(length)));
  // Starts below zero so that a parser which never sets the count fails the first check.
  int count = -1;
  Parsed parsed;
  parsed.state = ColourScriptLine(state, line.data(), length, blocks.data(), count);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, TextBlockRoom(length));
  blocks.resize(static_cast<size_t>(count));
  for (size_t k = 1; k < blocks.size(); ++k) {
    EXPECT_LE(blocks[k - 1].m_iCharPos, blocks[k].m_iCharPos) << line;
  }
  for (const STextBlock& b : blocks) {
    EXPECT_GE(b.m_iCharPos, 0);
    // A position equal to length is allowed; such a block covers no character.
    EXPECT_LE(b.m_iCharPos, length);
  }
  // The state-only call, which skips keywords and numbers, ends in the same state.
  int ignored = 0;
  EXPECT_EQ(ColourScriptLine(state, line.data(), length, nullptr, ignored), parsed.state)
      << line;
  // Must come before the move below, which empties the vector.
  parsed.colours = Render(length, blocks);
  parsed.blocks = std::move(blocks);
  return parsed;
}

// colours holds one letter for each character of text after C++ escapes are resolved, so "\\" in
// text counts once.
struct LineCase {
  std::string text;
  std::string colours;
  TextParseState stateAfter;
};

struct ScriptCase {
  const char* name;
  std::vector<LineCase> lines;  // parsed in order from state 0
};

TEST(ColourParser, LinesAndStates) {
  const ScriptCase cases[] = {
      {"keywords and plain words",
       {{"Echo(x);", "KKKKTTTT", 0},
        {"int i = 0x1F;", "TTTTTTTTNNNNT", 0},
        {"StringLength", "KKKKKKKKKKKK", 0},
        {"stringlength", "TTTTTTTTTTTT", 0},
        {"StringLength.x", "TTTTTTTTTTTTTT", 0},
        {"while(1.5e3)", "KKKKKTNNNNNT", 0}}},
      {"directive after blanks, block comment inside it",
       {{"   #define X 1 /* c */ Y", "TTTDDDDDDDDDDDDCCCCCCCDD", 0},
        {"x #y", "TTTT", 0},
        {"\t#import \"lib.orvin\"", "TDDDDDDDDDDDDDDDDDDD", 0}}},
      {"directive continued by a backslash",
       {{"#define A \\", "DDDDDDDDDDD", PS_DIRECTIVE},
        {"  B // c", "DDDDCCCC", 0},
        {"B", "T", 0}}},
      {"string continued by a final backslash",
       {{"s = \"abc\\", "TTTTSSSSS", PS_STRING},
        {"def\" + x", "SSSSTTTT", 0}}},
      {"string ended by the line without a backslash",
       {{"s = \"abc", "TTTTSSSS", 0},
        {"def", "TTT", 0}}},
      {"block comment over lines",
       {{"a /* b", "TTCCCC", PS_BLOCK_COMMENT},
        {"Echo 12", "CCCCCCC", PS_BLOCK_COMMENT},
        {"", "", PS_BLOCK_COMMENT},
        {"x */ Echo", "CCCCTKKKK", 0}}},
      {"keywords inside strings and comments",
       {{"\"Echo\" // Echo", "SSSSSSTCCCCCCC", 0},
        {"'Echo' Echo", "SSSSSSTKKKK", 0},
        {"/* Echo */", "CCCCCCCCCC", 0}}},
      {"escaped quotes",
       {{"\"a\\\"b\"", "SSSSSS", 0},
        // An even run of backslashes does not escape the quote: "C:\\" ends there.
        {"\"C:\\\\\" + Echo", "SSSSSSTTTKKKK", 0},
        {"c = '\\\\'; Echo", "TTTTSSSSTTKKKK", 0},
        {"\"\\\\\\\" Echo", "SSSSSSSSSS", 0},
        {"\"\" Echo", "SSTKKKK", 0}}},
      {"line comment continued by a backslash",
       {{"x // note \\", "TTCCCCCCCCC", PS_LINE_COMMENT},
        {"Echo", "CCCC", 0}}},
      {"the template words that are words",
       {{"DocSection DocVar StringBlock", "KKKKKKKKKKTKKKKKKTKKKKKKKKKKK", 0},
        {"<!-- $%", "TTTTTTT", 0}}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextParseState state = 0;
    for (const LineCase& line : c.lines) {
      Parsed parsed = Parse(state, line.text);
      EXPECT_EQ(parsed.colours, line.colours) << "line: " << line.text;
      EXPECT_EQ(parsed.state, line.stateAfter) << "line: " << line.text;
      // Carries on with the state the parser really returned, not the expected one, so a wrong
      // state also shows up in the colours of the lines after it.
      state = parsed.state;
    }
  }
}

TEST(ColourParser, ExactBlocksOfADirectiveLine) {
  Parsed parsed = Parse(0, "   #define X 1 /* c */ Y");
  // Fatal on a mismatch because the loop below indexes four blocks.
  ASSERT_EQ(parsed.blocks.size(), 4u);
  // The three blanks keep their own plain block. "#define" starts at 3 and the comment covers 15
  // to 21, so the directive colour has to be set again at 22. The 1 at position 13 gets no number
  // block inside a directive.
  const int expected[4][2] = {
      {0, CI_TEXT}, {3, CI_DIRECTIVE}, {15, CI_COMMENT}, {22, CI_DIRECTIVE}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(parsed.blocks[k].m_iCharPos, expected[k][0]);
    EXPECT_EQ(parsed.blocks[k].m_iColorIndex, expected[k][1]);
  }
}

TEST(ColourParser, StatesOutsideTheParsersBitsAndEmptyLines) {
  // A stale value shows that an empty line sets the count to 0 instead of leaving it alone.
  int count = 7;
  STextBlock blocks[4];
  // An empty line keeps only the block comment.
  EXPECT_EQ(ColourScriptLine(PS_STRING | PS_BLOCK_COMMENT, "", 0, blocks, count),
            TextParseState{PS_BLOCK_COMMENT});
  EXPECT_EQ(count, 0);
  // With length 0 neither the text nor the block pointer is needed, and a continued directive ends
  // at the empty line.
  EXPECT_EQ(ColourScriptLine(PS_DIRECTIVE, nullptr, 0, nullptr, count), 0u);
  // Bits the parser does not use are kept, and they stop a '#' from starting a directive.
  const std::string line = "#x";
  std::vector<STextBlock> room(6);
  TextParseState state = ColourScriptLine(0x100, line.data(), 2, room.data(), count);
  EXPECT_EQ(state, 0x100u);
  room.resize(static_cast<size_t>(count));
  EXPECT_EQ(Render(2, room), "TT");
}

TEST(ColourParser, NeverWritesPastTheCallersRoom) {
  // Lines that make many blocks: quotes that open and close at every character, words
  // broken by every other character.
  const std::string lines[] = {std::string(64, '"'), std::string(64, '\''),
                               "a(b(c(d(e(f(g(h(", "1 2 3 4 5 6 7 8 9", "\"", "x", "/*/*/"};
  for (const std::string& line : lines) {
    int length = static_cast<int>(line.size());
    int room = TextBlockRoom(length);
    // Eight extra blocks behind the allowed room hold -99, which is no valid position. A write
    // past the room changes one of them, which the count alone would not reveal.
    std::vector<STextBlock> blocks(static_cast<size_t>(room) + 8, STextBlock{-99, -99});
    int count = 0;
    ColourScriptLine(0, line.data(), length, blocks.data(), count);
    EXPECT_LE(count, room) << line;
    for (size_t k = static_cast<size_t>(room); k < blocks.size(); ++k) {
      EXPECT_EQ(blocks[k].m_iCharPos, -99) << line;
    }
  }
}

TEST(ColourParser, Numbers) {
  // The form is checked loosely: after a leading digit, "1.2.3" and "7e" still pass. Hex needs a
  // small x and at least one hex digit, so "0X1F" and "0x" fail, and a leading dot as in ".5" is
  // not accepted.
  const char* numbers[] = {"0x1F", "0xab", "0x0", "12", "1.5e3", "1E5", "0", "1.2.3", "7e"};
  const char* others[] = {"0X1F", "0x", "12ab", "0x1G", "", "x1", ".5", "0x1.5", "_1"};
  for (const char* word : numbers) {
    EXPECT_TRUE(IsScriptNumber(word, static_cast<int>(strlen(word)))) << word;
  }
  for (const char* word : others) {
    EXPECT_FALSE(IsScriptNumber(word, static_cast<int>(strlen(word)))) << word;
  }
  // A word that fails the check stays plain as a whole; the 12 in "12ab" is not coloured by
  // itself.
  EXPECT_EQ(Parse(0, "x = 0X1F + 0x + 12ab").colours, "TTTTTTTTTTTTTTTTTTTT");
}

TEST(ColourParser, KeywordTable) {
  // The table ends with a null pointer. Adding or removing an entry changes this count and
  // kScriptKeywordCount together, and moves the fixed positions checked below.
  int entries = 0;
  while (g_apszScriptKeywordTable[entries]) ++entries;
  EXPECT_EQ(entries, 492);
  EXPECT_EQ(kScriptKeywordCount, 492);
  EXPECT_STREQ(g_apszScriptKeywordTable[0], "this");
  EXPECT_STREQ(g_apszScriptKeywordTable[11], "<=");
  EXPECT_STREQ(g_apszScriptKeywordTable[34], "#import");
  EXPECT_STREQ(g_apszScriptKeywordTable[37], "GetAppEnvField");
  EXPECT_STREQ(g_apszScriptKeywordTable[479], "ShellExecute");
  EXPECT_STREQ(g_apszScriptKeywordTable[480], "<!-- $%");
  EXPECT_STREQ(g_apszScriptKeywordTable[491], "%$");
  int doubleDollars = 0;
  // Each match adds 1. The table holds "$$" twice, so a lookup cannot rely on entries being
  // unique.
  for (int i = 0; i < entries; ++i) doubleDollars += strcmp(g_apszScriptKeywordTable[i], "$$") == 0;
  EXPECT_EQ(doubleDollars, 2);

  auto keyword = [](const char* word) {
    return IsScriptKeyword(word, static_cast<int>(strlen(word)));
  };
  for (const char* word : {"IsThread", "IsSqlLite3Database", "IsSqlLite3RowSet", "IsInt64",
                           "HasMoreTokens", "MSqlLite2Close", "SqlLite2DBGetLastError", "this",
                           "else", "StringLength", "ExitWindows", "ProcessBlock", "<=", "$$"}) {
    EXPECT_TRUE(keyword(word)) << word;
  }
  // Near misses: wrong case, one character short, one character too long, and the empty word. A
  // match needs the exact spelling and the exact length.
  for (const char* word : {"SqlLite2Close", "SqlLite2GetLastError", "SysCreateOdbcDsn",
                           "VMCmdLineOptions", "stringlength", "StringLengt", "StringLengthX",
                           "int", ""}) {
    EXPECT_FALSE(keyword(word)) << word;
  }
  // Every entry is found under its own length only.
  for (int i = 0; i < entries; ++i) {
    const char* word = g_apszScriptKeywordTable[i];
    int length = static_cast<int>(strlen(word));
    EXPECT_TRUE(IsScriptKeyword(word, length)) << word;
    if (length > 1) {
      // The shortened word may itself be an entry, so the expected answer comes from a linear
      // search of the table instead of being taken as false. The pointer still leads to the full
      // word, so this also shows that the lookup obeys the length and not the terminating NUL.
      EXPECT_EQ(IsScriptKeyword(word, length - 1),
                std::find_if(g_apszScriptKeywordTable, g_apszScriptKeywordTable + entries,
                             [&](const char* w) {
                               return strlen(w) == static_cast<size_t>(length - 1) &&
                                      strncmp(w, word, length - 1) == 0;
                             }) != g_apszScriptKeywordTable + entries)
          << word;
    }
  }
  // As the parser sees them: the SQLite 2 close function is not coloured.
  EXPECT_EQ(Parse(0, "SqlLite2Close(db); MSqlLite2Close(db);").colours,
            "TTTTTTTTTTTTTTTTTTTKKKKKKKKKKKKKKTTTTT");
}

}  // namespace
