#pragma once
// The colour parser of Tarvel script lines: comments of both kinds, string and character
// literals, directive lines that start with '#', keywords and numbers. The script view
// calls it line by line, with the state after the previous line, and gets the state
// after this line and, when it asks for them, the colour blocks of the line.
#include <cstdint>

#include "editor/ColorIndex.h"

// Bits of the parse state that the parser uses; any other bit it is given is kept.
enum ScriptParseState : uint32_t {
  PS_LINE_COMMENT = 0x01,   // inside a comment that runs to the end of the line
  PS_DIRECTIVE = 0x02,      // inside a directive line
  PS_BLOCK_COMMENT = 0x04,  // inside a block comment
  PS_STRING = 0x08,         // inside a double-quoted string
  PS_CHAR = 0x10,           // inside a single-quoted literal
};

constexpr int kScriptKeywordCount = 492;
// The keyword table in its order, closed by a null entry.
extern const char* const g_apszScriptKeywordTable[kScriptKeywordCount + 1];

// Colours one line of length characters. With blocks, appends the line's colour blocks
// in ascending position order, at most TextBlockRoom(length) of them, and sets count to
// the number appended; with null blocks only the state is computed. Returns the state
// after the line.
TextParseState ColourScriptLine(TextParseState state, const char* text, int length,
                                STextBlock* blocks, int& count);

// True when some table entry is exactly the word (case-sensitive).
bool IsScriptKeyword(const char* word, int length);
// A lower-case 0x prefix with hexadecimal digits, or a decimal digit followed by digits,
// '+', '-', '.', 'e' or 'E'.
bool IsScriptNumber(const char* word, int length);
