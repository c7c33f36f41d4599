/*
 * Byte-wise text helpers without state or locale: replacing, the design-line escapes and their
 * reverse, trimming, ASCII case and attribute escaping.
 */
#include "designer/model/DesignText.h"

namespace hx {

// The search resumes behind each match, so inserted text is never searched again: "aa" to "b"
// turns "aaa" into "ba". An empty pattern would match forever, hence the early return.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string EscapeDesignText(std::string_view text) {
  std::string s = ReplaceAll(text, ":", "\\colon");
  s = ReplaceAll(s, ";", "\\semicolon");
  s = ReplaceAll(s, ",", "\\comma");
  // CR LF must go before the lone LF, or its CR would stay in the line. Both become the same word,
  // so a lone LF comes back as CR LF.
  s = ReplaceAll(s, "\r\n", "\\newline");
  return ReplaceAll(s, "\n", "\\newline");
}

std::string UnescapeDesignText(std::string_view text) {
  std::string s = ReplaceAll(text, "\\colon", ":");
  s = ReplaceAll(s, "\\semicolon", ";");
  s = ReplaceAll(s, "\\comma", ",");
  return ReplaceAll(s, "\\newline", "\r\n");
}

namespace {
// Space, and tab through CR, which includes LF, vertical tab and form feed.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Bytes outside a to z pass unchanged, so UTF-8 sequences stay intact.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace

std::string TrimBlanks(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string XmlAttributeEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // This name and the next are not predefined in XML, so the reader has to know them.
      case '\'': out += "&sqt;"; break;
      case '"': out += "&dqt;"; break;
      case '>': out += "&gt;"; break;
      case '\0': break;  // no form text can hold it: written out, it would cut the text short
      default: out += c;
    }
  }
  return out;
}

}  // namespace hx
