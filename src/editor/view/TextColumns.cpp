/*
 * Maps between byte indexes in a UTF-8 line, whole characters and display columns, and prepares
 * text for drawing, searching and the clipboard. CharBytes is the base: a malformed byte counts as
 * a character of one byte, so walks built on NextCharIndex move forward on any input. A character
 * takes one column, except a tab, which reaches to the next tab stop. tabSize is used as a divisor
 * and must be at least 1. Bytes that do not decode are read as Windows-1252 for display and
 * clipboard.
 */
#include "editor/view/TextColumns.h"

#include <QChar>

#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/Utf8.h"

namespace hx::editor {

int CharBytes(std::string_view line, int i) {
  if (i < 0 || i >= int(line.size())) return 1;
  if (static_cast<unsigned char>(line[i]) < 0x80) return 1;
  uint32_t cp = 0;
  size_t length = 1;
  return hx::DecodeUtf8Sequence(line, size_t(i), &cp, &length) ? int(length) : 1;
}

// In "aé" (3 bytes) index 1 goes to 3 and 3 stays; a negative index goes to 0.
int NextCharIndex(std::string_view line, int i) {
  const int n = int(line.size());
  if (i < 0) return 0;
  if (i >= n) return n;
  return std::min(n, i + CharBytes(line, i));
}

// In "a€" (bytes 61 E2 82 AC) index 3 steps back two bytes to the lead at 1, whose length 3 covers
// it, so the result is 1. A stray continuation byte is its own start.
int CharStartAt(std::string_view line, int i) {
  const int n = int(line.size());
  i = std::clamp(i, 0, n);
  if (i == n || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) return i;
  // A continuation byte: it belongs to a sequence only when a lead byte up to three
  // bytes back starts a well-formed sequence covering it.
  for (int back = 1; back <= 3 && i - back >= 0; ++back) {
    const int lead = i - back;
    if ((static_cast<unsigned char>(line[lead]) & 0xC0) != 0x80) {
      return CharBytes(line, lead) > back ? lead : i;
    }
  }
  return i;
}

int PrevCharIndex(std::string_view line, int i) {
  if (i <= 0) return 0;
  i = std::min(i, int(line.size()));
  return CharStartAt(line, i - 1);
}

int CountChars(std::string_view line, int i) {
  i = std::clamp(i, 0, int(line.size()));
  int count = 0;
  for (int k = 0; k < i; k = NextCharIndex(line, k)) ++count;
  return count;
}

// With tabSize 4, the b of "a\tb" is in column 4: a fills one column and the tab the other three.
int CharToColumn(std::string_view line, int i, int tabSize) {
  i = std::clamp(i, 0, int(line.size()));
  int column = 0;
  for (int k = 0; k < i; k = NextCharIndex(line, k)) {
    column += line[k] == '\t' ? tabSize - column % tabSize : 1;
  }
  return column;
}

int LineColumns(std::string_view line, int tabSize) { return CharToColumn(line, int(line.size()), tabSize); }

// For a leading tab of width 4, column 2 gives the tab's own index and column 3 the index after
// it. A column past the end gives the line length.
int ColumnToChar(std::string_view line, int column, int tabSize) {
  if (column <= 0) return 0;
  const int n = int(line.size());
  int running = 0;
  for (int k = 0; k < n; k = NextCharIndex(line, k)) {
    running += line[k] == '\t' ? tabSize - running % tabSize : 1;
    if (running >= column) {
      // Past the middle of a tab's width the cursor lands after it.
      return running - tabSize / 2 < column ? NextCharIndex(line, k) : k;
    }
  }
  return n;
}

// Finds the character that covers the column, without rounding: with a leading tab of width 4,
// columns 0 to 3 give the tab and 4 the next character.
int IndexPassingColumn(std::string_view line, int column, int tabSize) {
  const int n = int(line.size());
  int running = 0;
  for (int k = 0; k < n; k = NextCharIndex(line, k)) {
    running += line[k] == '\t' ? tabSize - running % tabSize : 1;
    if (running > column) return k;
  }
  return n;
}

namespace {

bool IsWordCodePoint(uint32_t cp) {
  // ASCII is decided here because the underscore counts as a word character, which
  // isLetterOrNumber would deny.
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_';
  return QChar::isLetterOrNumber(char32_t(cp));
}

}  // namespace

bool IsWordCharAt(std::string_view line, int i) {
  if (i < 0 || i >= int(line.size())) return false;
  uint32_t cp = 0;
  size_t length = 1;
  // A malformed byte is no word character, even where DisplayText shows it as a letter.
  if (!hx::DecodeUtf8Sequence(line, size_t(i), &cp, &length)) return false;
  return IsWordCodePoint(cp);
}

bool IsWordCharBefore(std::string_view line, int i) {
  if (i <= 0) return false;
  return IsWordCharAt(line, PrevCharIndex(line, i));
}

bool IsSpaceAt(std::string_view line, int i) {
  if (i < 0 || i >= int(line.size())) return false;
  const char c = line[i];
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// offset must not exceed the line length, or substr throws; count is cut at the line end.
void ExpandTabs(std::string_view line, int offset, int count, int tabSize, bool showWhitespace, std::string& out) {
  out.clear();
  if (count <= 0) return;
  const std::string_view piece = line.substr(size_t(offset), size_t(count));
  if (!showWhitespace && piece.find('\t') == std::string_view::npos) {
    out.assign(piece);
    return;
  }
  // Tab stops count from the line start, not from the piece: for "ab\tc" from offset 2 with
  // tabSize 4 the tab gives 2 spaces.
  int column = CharToColumn(line, offset, tabSize);
  out.reserve(piece.size() + 8);
  for (int k = 0; k < int(piece.size());) {
    const int bytes = CharBytes(piece, k);
    const char c = piece[k];
    if (c == '\t') {
      const int spaces = tabSize - column % tabSize;
      // This byte and the one for a space below are not UTF-8 on their own; DisplayText makes them
      // visible marks through Windows-1252.
      out += showWhitespace ? '\xBB' : ' ';
      out.append(size_t(spaces - 1), ' ');
      column += spaces;
    } else {
      if (c == ' ' && showWhitespace) out += '\x95';
      else out.append(piece.substr(size_t(k), size_t(bytes)));
      ++column;
    }
    k += bytes;
  }
}

// Gives one character per input character, so columns stay aligned. Tabs must be expanded first,
// since a tab would become a control picture.
std::string DisplayText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    uint32_t cp = 0;
    size_t length = 1;
    if (c < 0x80) {
      if (c < 0x20) hx::AppendUtf8(out, 0x2400 + c);  // control pictures keep one column
      else if (c == 0x7F) hx::AppendUtf8(out, 0x2421);
      else out += char(c);
      ++i;
    } else if (hx::DecodeUtf8Sequence(bytes, i, &cp, &length)) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      hx::AppendUtf8(out, hx::Cp1252ToCodePoint(c));
      ++i;
    }
  }
  return out;
}

// Keeps the length and all non-ASCII bytes, so indexes found in the result hold for the original.
void AsciiUpper(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

// Compares bytes exactly. A whole word needs a non-word neighbour or a line end on both sides:
// "cat" in "concat cat" is refused at 3 and found at 7.
int FindInLine(std::string_view line, std::string_view what, bool wholeWord) {
  if (what.empty()) return -1;
  size_t from = 0;
  while (from <= line.size()) {
    const size_t at = line.find(what, from);
    if (at == std::string_view::npos) return -1;
    if (!wholeWord) return int(at);
    const int start = int(at), end = int(at + what.size());
    if ((start == 0 || !IsWordCharBefore(line, start)) && !IsWordCharAt(line, end)) return start;
    from = size_t(NextCharIndex(line, start));
  }
  return -1;
}

// Turns CRLF into one newline, while a lone CR passes through unchanged.
std::u32string BytesToClipboard(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    uint32_t cp = 0;
    size_t length = 1;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += U'\n';
      i += 2;
    } else if (c < 0x80) {
      out += char32_t(c);
      ++i;
    } else if (hx::DecodeUtf8Sequence(bytes, i, &cp, &length)) {
      out += char32_t(cp);
      i += length;
    } else {
      out += char32_t(hx::Cp1252ToCodePoint(c));
      ++i;
    }
  }
  return out;
}

// CR, LF and CRLF each become one CRLF, so a lone CR does not survive a trip through both
// functions. Surrogates and values above 0x10FFFF become U+FFFD, because UTF-8 has no valid form
// for them.
std::string ClipboardToBytes(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    } else if (c == U'\n') {
      out += "\r\n";
    } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      hx::AppendUtf8(out, 0xFFFD);
    } else {
      hx::AppendUtf8(out, uint32_t(c));
    }
  }
  return out;
}

}  // namespace hx::editor
