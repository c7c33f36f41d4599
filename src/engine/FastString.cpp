/*
 * Builds searches, replacement, fills and a tokenizer on top of VMString. Find is the base:
 * counting, nth and reverse searches, Replace and the tokenizer go through it and so share its
 * rule on character boundaries. Repeated searches continue after the whole match, so counted
 * matches do not overlap. Replace, FillAt and FillExtend build a second string and assign it at
 * the end.
 */
#include "engine/FastString.h"

#include <cstring>

namespace {
// UTF-8 continuation bytes have the top bits 10, so 0xA9 is one and the lead byte 0xC3 is not.
inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

int FastString::CompareNoCase(const char* text) const { return m_s.CompareNoCase(text); }

int FastString::Find(const char* text, int start) const {
  if (!text || start < 0 || start > GetLength()) return -1;
  const char* s = GetText();
  int len = GetLength();
  int n = static_cast<int>(strlen(text));
  for (int pos = start;;) {
    int hit = m_s.Find(text, pos);
    if (hit < 0) return -1;
    // A match only starts where a character starts.
    if (n == 0 || hit >= len || !IsContinuation(static_cast<unsigned char>(s[hit]))) return hit;
    // Moves on by one byte, not by the length of text, because a valid match may overlap the
    // rejected one.
    pos = hit + 1;
  }
}

// "aa" is counted twice in "aaaa", at 0 and 2. An empty text counts 0, which also keeps the loop
// from standing still.
int FastString::Count(int start, const char* text) const {
  if (!text || !*text || start < 0 || start > GetLength()) return 0;
  int n = static_cast<int>(strlen(text));
  int count = 0;
  for (int pos = Find(text, start); pos >= 0; pos = Find(text, pos + n)) ++count;
  return count;
}

int FastString::FindChar(char ch) const {
  char t[2] = {ch, 0};
  if (!ch) return -1;
  return Find(t, 0);
}

int FastString::FindNth(int n, const char* text) const {
  if (!text || n < 1 || !*text) return -1;
  int len = static_cast<int>(strlen(text));
  int pos = Find(text, 0);
  for (int k = 1; pos >= 0 && k < n; ++k) pos = Find(text, pos + len);
  return pos;
}

// Walks forward and keeps the last hit, so for "aa" in "aaa" the result is 0, not the overlapping
// match at 1.
int FastString::ReverseFind(const char* text) const {
  if (!text || !*text) return -1;  // an empty text has no last occurrence
  int len = static_cast<int>(strlen(text));
  int last = -1;
  for (int pos = Find(text, 0); pos >= 0; pos = Find(text, pos + len)) last = pos;
  return last;
}

int FastString::ReverseFindNth(int n, const char* text) const {
  int total = Count(text);
  if (n < 1 || total < n) return -1;
  // Turns a count from the end into one from the front: with 3 matches, n = 1 asks for the third
  // and n = 3 for the first.
  return FindNth(total - n + 1, text);
}

FastString& FastString::Fill(char ch) {
  m_s.Fill(ch);
  return *this;
}

// Outer quotes become blanks that Trim then removes together with any white space just inside
// them. Quotes further in stay.
FastString& FastString::StripQuotes() {
  int len = GetLength();
  if (len == 0) return *this;
  char* s = m_s[0];
  if (s[0] == '"') s[0] = ' ';
  if (s[len - 1] == '"') s[len - 1] = ' ';
  return Trim();
}

FastString& FastString::Replace(int start, const char* oldText, const char* newText) {
  if (!oldText || !newText || !*oldText || start < 0 || start >= GetLength()) return *this;
  int o = static_cast<int>(strlen(oldText));
  VMString out(GetLength() + 1);
  const char* s = GetText();
  out.Append(s, start);
  int pos = start;
  for (int hit = Find(oldText, start); hit >= 0; hit = Find(oldText, pos)) {
    out.Append(s + pos, hit - pos);
    out.Append(newText);
    pos = hit + o;
  }
  // oldText is not empty, so every hit moves pos past start; an equal pos means that nothing
  // matched.
  if (pos == start) return *this;
  out.Append(s + pos, GetLength() - pos);
  m_s = out;
  return *this;
}

// Keeps the first index bytes, adds count times ch and drops the rest: "abcdef" with 'x', 2, 2
// becomes "abxx".
FastString& FastString::FillAt(char ch, int index, int count) {
  if (index < 0 || index > GetLength() || count < 0) return *this;
  VMString out = m_s.Left(index);
  for (int i = 0; i < count; ++i) out += ch;
  m_s = out;
  return *this;
}

// With the same arguments "abcdef" becomes "abxxefxx": two bytes are added at the end, then bytes
// 2 and 3 are overwritten.
FastString& FastString::FillExtend(char ch, int index, int count) {
  if (index < 0 || index > GetLength() || count < 0) return *this;
  // The text grows by count; bytes index .. index + count - 1 become ch.
  int newLength = GetLength() + count;
  VMString out(m_s);
  while (out.GetLength() < newLength) out += ch;
  for (int i = 0; i < count; ++i) *out[index + i] = ch;
  m_s = out;
  return *this;
}

FastString& FastString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_s.FormatV(format, args);
  va_end(args);
  return *this;
}

FastString& operator<<(FastString& s, const char* text) { return s.Append(text); }
FastString& operator<<(FastString& s, int v) { FastString t(16); t.FromInt(v); return s += t; }
FastString& operator<<(FastString& s, long v) { FastString t(16); t.FromLong(v); return s += t; }
FastString& operator<<(FastString& s, unsigned long v) { FastString t(20); t.FromULong(v); return s += t; }
FastString& operator<<(FastString& s, double v) { FastString t(36); t.FromDouble(v); return s += t; }

FastString CFastStringTokenizer::GetNextToken() {
  if (m_bLastTokenPending) {
    m_bLastTokenPending = false;
    FastString token(m_sRemaining);
    m_sRemaining.Empty();
    return token;
  }
  if (m_sDelimiter.IsEmpty()) {  // nothing to split at: the whole text once
    if (m_bTokenTaken) return FastString();
    m_bTokenTaken = true;
    FastString token(m_sRemaining);
    m_sRemaining.Empty();
    return token;
  }
  int i = m_sRemaining.Find(m_sDelimiter);
  // A text that never held the delimiter ends here with an empty result; it is not returned as a
  // token.
  if (i < 0) return FastString();
  m_bTokenTaken = true;
  FastString token = m_sRemaining.Left(i);
  int rest = m_sRemaining.GetLength() - i - m_sDelimiter.GetLength();
  m_sRemaining = m_sRemaining.Right(rest);
  // The tail after the last delimiter is a token too, even when empty: "a," split at "," gives "a"
  // and then "".
  if (m_sRemaining.Find(m_sDelimiter) < 0) m_bLastTokenPending = true;
  return token;
}

bool CFastStringTokenizer::HasMoreTokens() {
  if (m_bLastTokenPending) return true;
  if (m_sDelimiter.IsEmpty()) return !m_bTokenTaken;
  return m_sRemaining.Find(m_sDelimiter) >= 0;
}
