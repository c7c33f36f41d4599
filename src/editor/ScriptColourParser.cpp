/*
 * Colours one script line in a single left-to-right pass over its bytes, driven by a word of state
 * bits that the caller carries from line to line. BlockSink records a colour change as a start
 * position and a colour, with no length. A pending word is looked up when a byte outside the word
 * set, or the line end, closes it. The bits for literals, line comments and directives are dropped
 * at the end unless a backslash continues them.
 */
#include "editor/ScriptColourParser.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "editor/EditorAssert.h"

namespace {

// The bits that end with the line (unless it ends with a backslash).
constexpr uint32_t kLineBits = PS_LINE_COMMENT | PS_DIRECTIVE | PS_STRING | PS_CHAR;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsWordChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '.'; }
bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The order matters where bits are combined: a block comment inside a directive sets both bits,
// shows as a comment, and falls back to the directive colour once its own bit is cleared.
int StateColor(uint32_t state) {
  if (state & (PS_LINE_COMMENT | PS_BLOCK_COMMENT)) return CI_COMMENT;
  if (state & (PS_STRING | PS_CHAR)) return CI_STRING;
  if (state & PS_DIRECTIVE) return CI_DIRECTIVE;
  return CI_TEXT;
}

// Appends blocks in ascending order within the caller's room; a block before the last
// one is dropped.
class BlockSink {
 public:
  BlockSink(STextBlock* blocks, int length, int& count)
      : m_pBlocks(blocks), m_iRoom(TextBlockRoom(length)), m_iLength(length), m_riCount(count) {}

  bool Wanted() const { return m_pBlocks != nullptr; }

  void Add(int position, int color) {
    if (!m_pBlocks) return;
    HX_EDITOR_ASSERT(position >= 0 && position <= m_iLength);
    if (m_riCount >= m_iRoom) return;
    // Equal positions pass: a keyword at 0 follows the text block already added at 0.
    if (m_riCount > 0 && m_pBlocks[m_riCount - 1].m_iCharPos > position) return;
    m_pBlocks[m_riCount].m_iCharPos = position;
    m_pBlocks[m_riCount].m_iColorIndex = color;
    ++m_riCount;
  }

 private:
  STextBlock* m_pBlocks;
  int m_iRoom;
  int m_iLength;
  int& m_riCount;
};

// A quote at position closes its literal when the backslashes right before it, counted
// back no further than the opening quote (or the line start), are even in number.
bool ClosesLiteral(const char* text, int position, int openQuote) {
  // In "a\\" the last quote has two backslashes before it and closes; in "a\" it has one and is
  // escaped. With openQuote at -1 the count can reach the line start.
  int backslashes = 0;
  for (int i = position - 1; i > openQuote && text[i] == '\\'; --i) ++backslashes;
  return backslashes % 2 == 0;
}

void AddWordBlock(BlockSink& sink, const char* text, int start, int end) {
  if (IsScriptKeyword(text + start, end - start)) {
    sink.Add(start, CI_KEYWORD);
  } else if (IsScriptNumber(text + start, end - start)) {
    sink.Add(start, CI_NUMBER);
  }
}

// The table's words sorted by length and bytes, for lookups that answer as the table does.
const std::vector<std::string_view>& SortedKeywords() {
  // Built on first use and then shared. The views point into the table's own strings, and the
  // count leaves out the closing null entry.
  static const std::vector<std::string_view> sorted = [] {
    std::vector<std::string_view> words(g_apszScriptKeywordTable,
                                        g_apszScriptKeywordTable + kScriptKeywordCount);
    std::sort(words.begin(), words.end(), [](std::string_view a, std::string_view b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return words;
  }();
  return sorted;
}

}  // namespace

bool IsScriptKeyword(const char* word, int length) {
  if (!word || length <= 0) return false;
  std::string_view key(word, static_cast<size_t>(length));
  const auto& words = SortedKeywords();
  // The comparison must be the same as the one used for sorting, or the binary search misses
  // words.
  auto it = std::lower_bound(words.begin(), words.end(), key,
                             [](std::string_view a, std::string_view b) {
                               return a.size() != b.size() ? a.size() < b.size() : a < b;
                             });
  return it != words.end() && *it == key;
}

bool IsScriptNumber(const char* word, int length) {
  if (!word || length <= 0) return false;
  const auto* w = reinterpret_cast<const unsigned char*>(word);
  if (length > 2 && w[0] == '0' && w[1] == 'x') {
    for (int i = 2; i < length; ++i) {
      if (!IsHexDigit(w[i])) return false;
    }
    return true;
  }
  if (!IsDigit(w[0])) return false;
  for (int i = 1; i < length; ++i) {
    unsigned char c = w[i];
    // ColourScriptLine ends a word at a sign, so it passes 1e-5 as 1e and 5, both of which count
    // as numbers.
    if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') return false;
  }
  return true;
}

TextParseState ColourScriptLine(TextParseState state, const char* text, int length,
                                STextBlock* blocks, int& count) {
  count = 0;
  if (!text || length <= 0) return state & ~kLineBits;
  BlockSink sink(blocks, length, count);
  const auto* line = reinterpret_cast<const unsigned char*>(text);

  // A directive may follow blanks, or the end of a block comment carried over from an earlier
  // line, but a carried literal or directive bit rules out a new one.
  bool firstChar = (state & ~static_cast<uint32_t>(PS_BLOCK_COMMENT)) == 0;
  bool redefine = true;
  bool stepBack = false;
  int wordStart = -1;
  int openQuote = -1;  // opening quote of a literal begun on this line

  for (int i = 0;; ++i) {
    if (redefine) {
      sink.Add(stepBack ? i - 1 : i, StateColor(state));
      redefine = false;
      stepBack = false;
    }
    // The test stands after the step above so that a literal closing on the last byte still gets
    // its follow-up block at position length.
    if (i == length) break;
    const unsigned char c = line[i];
    const unsigned char previous = i > 0 ? line[i - 1] : 0;

    if (state & PS_LINE_COMMENT) {
      sink.Add(i, CI_COMMENT);
      break;
    }
    if (state & PS_STRING) {
      if (c == '"' && ClosesLiteral(text, i, openQuote)) {
        state &= ~static_cast<uint32_t>(PS_STRING);
        redefine = true;
      }
      continue;
    }
    if (state & PS_CHAR) {
      if (c == '\'' && ClosesLiteral(text, i, openQuote)) {
        state &= ~static_cast<uint32_t>(PS_CHAR);
        redefine = true;
      }
      continue;
    }
    if (state & PS_BLOCK_COMMENT) {
      if (c == '/' && previous == '*') {
        state &= ~static_cast<uint32_t>(PS_BLOCK_COMMENT);
        redefine = true;
      }
      continue;
    }
    // Tested before the directive branch so that a comment can follow a directive; its block
    // starts at the first slash, one byte back.
    if (c == '/' && previous == '/') {
      sink.Add(i - 1, CI_COMMENT);
      state |= PS_LINE_COMMENT;
      break;
    }
    if (state & PS_DIRECTIVE) {
      if (c == '*' && previous == '/') {
        sink.Add(i - 1, CI_COMMENT);
        state |= PS_BLOCK_COMMENT;
      }
      continue;
    }
    if (c == '"') {
      sink.Add(i, CI_STRING);
      state |= PS_STRING;
      openQuote = i;
      continue;
    }
    if (c == '\'') {
      sink.Add(i, CI_STRING);
      state |= PS_CHAR;
      openQuote = i;
      continue;
    }
    if (c == '*' && previous == '/') {
      sink.Add(i - 1, CI_COMMENT);
      state |= PS_BLOCK_COMMENT;
      continue;
    }
    if (firstChar) {
      if (c == '#') {
        sink.Add(i, CI_DIRECTIVE);
        state |= PS_DIRECTIVE;
        continue;
      }
      if (!IsBlank(c)) firstChar = false;
    }
    // Keywords and numbers only colour; they never change the state.
    if (!sink.Wanted()) continue;
    if (IsWordChar(c)) {
      if (wordStart < 0) wordStart = i;
    } else if (wordStart >= 0) {
      // For "12 x" the space at 2 closes the word: a number block goes to 0, and stepBack makes
      // the next pass put the text block at 2, not 3.
      AddWordBlock(sink, text, wordStart, i);
      redefine = true;
      stepBack = true;
      wordStart = -1;
    }
  }
  if (wordStart >= 0) AddWordBlock(sink, text, wordStart, length);

  // A final backslash carries a string, comment or directive on to the next line.
  if (line[length - 1] == '\\') return state;
  return state & ~kLineBits;
}
