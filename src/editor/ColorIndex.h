#pragma once
// The contract between a text view and its colour parser: colour indexes, colour blocks
// and the parse state carried from one line to the next.
#include <cstdint>

// The colours of a text view.
enum ColorIndex : int {
  CI_EMPTY_AREA = 0,
  CI_BACKGROUND = 1,
  CI_TEXT = 2,
  CI_MARGIN = 3,
  CI_SELECTION_BACK = 4,
  CI_SELECTION_TEXT = 5,
  CI_KEYWORD = 6,
  CI_COMMENT = 7,
  CI_NUMBER = 8,
  CI_SPARE = 9,
  CI_STRING = 10,
  CI_DIRECTIVE = 11,
};

// One colour block of a line: it starts at character m_iCharPos (0 to the line length)
// and runs to the next block's position, the last one to the end of the line. Text
// before the first block, and a line without blocks, is drawn with CI_TEXT.
struct STextBlock {
  int m_iCharPos = 0;
  int m_iColorIndex = CI_TEXT;
};

// The state a parser carries from the end of one line to the start of the next. The state
// before the first line is 0; kParseStateUnknown marks a state not yet computed and is
// never returned by a parser. The bits belong to the parser.
using TextParseState = uint32_t;
constexpr TextParseState kParseStateUnknown = 0xFFFFFFFFu;

// Room a caller reserves for the blocks of a line of the given length.
constexpr int TextBlockRoom(int lineLength) { return 3 * lineLength; }
