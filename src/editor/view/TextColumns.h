#pragma once
// Characters, columns and words of one line of the editor, as plain functions on the
// line's bytes (no Qt, tested with tables).
//
// Positions are byte indexes. A well-formed UTF-8 sequence is one character and one
// column, and no position the editor produces falls inside one; any other byte (a broken
// sequence, a NUL, a lone continuation byte) is one character of its own. A tab advances
// to the next multiple of the tab size. Word characters are ASCII letters, digits and the
// underscore plus every non-ASCII letter or digit; whitespace is ASCII whitespace.
#include <cstdint>
#include <string>
#include <string_view>

namespace hx::editor {

// Bytes taken by the character that starts at i (i < size): 1 unless a well-formed
// multi-byte sequence starts there.
int CharBytes(std::string_view line, int i);
// The index of the character after / before the one at i (clamped to 0 .. size).
int NextCharIndex(std::string_view line, int i);
int PrevCharIndex(std::string_view line, int i);
// i moved back to the start of the character that holds it.
int CharStartAt(std::string_view line, int i);
// Number of characters in the first i bytes.
int CountChars(std::string_view line, int i);

// The column of index i after tab expansion.
int CharToColumn(std::string_view line, int i, int tabSize);
// Width of the whole line in columns.
int LineColumns(std::string_view line, int tabSize);
// The index for a column, rounding by the half-tab rule (see the text view).
int ColumnToChar(std::string_view line, int column, int tabSize);
// The first index whose end column passes the column (the line length when none does).
int IndexPassingColumn(std::string_view line, int column, int tabSize);

// Word and space classes of the character at i.
bool IsWordCharAt(std::string_view line, int i);
bool IsSpaceAt(std::string_view line, int i);
// Word characters immediately before / at i.
bool IsWordCharBefore(std::string_view line, int i);

// The piece [offset, offset + count) with its tabs expanded to spaces at the line's tab
// stops; with show-whitespace, a tab's first column is 0xBB and each space 0x95 (bytes,
// drawn as their Windows-1252 characters).
void ExpandTabs(std::string_view line, int offset, int count, int tabSize, bool showWhitespace,
                std::string& out);

// The bytes of a piece as UTF-8 for drawing: well-formed sequences as they are, every
// other byte as its Windows-1252 character (the undefined ones as C1 controls), and
// control characters as their visible pictures so each keeps one column.
std::string DisplayText(std::string_view bytes);

// ASCII-only upper case (bytes above 0x7F are left alone).
void AsciiUpper(std::string& text);

// The first occurrence of what in line at or after from, by byte comparison; with whole
// word only one whose neighbours are not word characters. -1 when there is none.
int FindInLine(std::string_view line, std::string_view what, bool wholeWord);

// Clipboard forms: our bytes to Unicode text with LF line ends (CR LF becomes LF, a
// broken byte its Windows-1252 character, NUL U+0000), and back to UTF-8 with CR LF for
// every LF, CR LF and lone CR.
std::u32string BytesToClipboard(std::string_view bytes);
std::string ClipboardToBytes(std::u32string_view text);

}  // namespace hx::editor
