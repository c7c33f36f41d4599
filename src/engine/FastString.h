/*
 * Wraps a single VMString, m_s, and forwards much of its work to it, adding operators, chaining
 * and searches of its own. Many changing methods return *this so that calls can be strung
 * together. Indexes, counts and lengths are in bytes, not characters, so a position worked out by
 * hand can fall inside a multi-byte character. The tokenizer at the end uses Find, Left and Right
 * of this class and keeps the uncut part of its text between calls.
 */
#pragma once
// The growable string of the form-side code (form controls, form runtime, property tree,
// designer). Same storage and growth rule as VMString, which it is built on; comparisons
// and searches follow the multibyte rules of the text's encoding. On Linux that encoding
// is UTF-8: a character is one lead byte and its continuation bytes, a search match only
// begins on a character boundary, and byte-wise order is code-point order. Case changes
// and white space are ASCII, so no operation changes a character's byte length.
#include <cstdarg>

#include "engine/VMString.h"

class FastString {
 public:
  FastString() = default;
  FastString(const FastString& other) = default;
  FastString(const char* text) : m_s(text) {}  // NOLINT(google-explicit-constructor)
  // Explicit, so that an int variable passed where a string is expected fails to compile instead
  // of becoming an initial size.
  explicit FastString(int initialSize) : m_s(initialSize) {}
  explicit FastString(const VMString& s) : m_s(s) {}

  FastString& operator=(const FastString& other) { m_s = other.m_s; return *this; }
  FastString& operator=(const char* text) { m_s = text; return *this; }
  FastString& operator=(int v) { return FromInt(v); }
  FastString& operator=(long v) { return FromLong(v); }
  FastString& operator=(unsigned long v) { return FromULong(v); }
  FastString& operator=(double v) { return FromDouble(v); }

  const char* GetText() const { return m_s.GetText(); }
  const char* GetBuffer() const { return m_s.GetText(); }
  // Lets a FastString go straight into const char* parameters, as the tokenizer does with
  // Find(m_sDelimiter). The pointer comes from m_s, so do not keep it across a change to the
  // string.
  operator const char*() const { return m_s.GetText(); }  // NOLINT(google-explicit-constructor)
  int GetAllocLength() const { return m_s.GetAllocLength(); }
  int GetLength() const { return m_s.GetLength(); }
  bool IsEmpty() const { return m_s.IsEmpty() != 0; }
  // Gives access to one byte; writing through it can break up a multi-byte character.
  char& operator[](int i) { return *m_s[i]; }
  char operator[](int i) const { return *m_s[i]; }
  char& GetAt(int i) { return *m_s[i]; }
  const VMString& AsVMString() const { return m_s; }

  char* GetBuffer(int n) { return m_s.GetBuffer(n); }
  char* GetBufferSetLength(int n) { return m_s.GetBuffer(n); }
  void ReleaseBuffer() { m_s.ReleaseBuffer(); }
  void ShrinkTo(int n) { m_s.ShrinkTo(n); }
  void FreeExtra() { m_s.FreeExtra(); }

  int Compare(const char* text) const { return m_s.Compare(text); }
  int CompareNoCase(const char* text) const;
  bool operator==(const char* text) const { return Compare(text) == 0; }
  bool operator!=(const FastString& other) const { return Compare(other) != 0; }
  // This and operator> test for exactly -1 and 1, so they depend on Compare returning those values
  // and not just some negative or positive number. The address test answers a comparison with
  // itself without reading the text.
  bool operator<(const FastString& o) const { return this != &o && Compare(o) == -1; }
  bool operator<=(const FastString& o) const { return this == &o || Compare(o) <= 0; }
  bool operator>(const FastString& o) const { return this != &o && Compare(o) == 1; }
  bool operator>=(const FastString& o) const { return this == &o || Compare(o) >= 0; }
  bool operator==(const FastString& o) const { return this == &o || Compare(o) == 0; }
  bool IsNotEqual(const FastString& o) const { return this != &o && Compare(o) != 0; }

  FastString Left(int n) const { return FastString(m_s.Left(n)); }
  FastString Right(int n) const { return FastString(m_s.Right(n)); }
  FastString Mid(int start) const { return FastString(m_s.Mid(start)); }
  FastString Mid(int start, int count) const { return FastString(m_s.Mid(start, count)); }
  void GetRight(int n, FastString& out) const { m_s.GetRight(n, out.m_s); }
  // Mid builds a separate result before the assignment, so out may be this same object.
  void MidInto(int start, int count, FastString& out) const { out = Mid(start, count); }

  int Count(const char* text) const { return Count(0, text); }
  int Count(int start, const char* text) const;
  int Find(const char* text) const { return Find(text, 0); }
  int Find(const char* text, int start) const;
  int FindChar(char ch) const;
  // n counts from 1; a smaller n, or one beyond the number of matches, gives -1.
  int FindNth(int n, const char* text) const;
  int ReverseFind(const char* text) const;
  int ReverseFindNth(int n, const char* text) const;

  FastString& Empty() { m_s.Empty(); return *this; }
  FastString& Fill(char ch);
  FastString& TrimLeft() { m_s.TrimLeft(); return *this; }
  FastString& TrimRight() { m_s.TrimRight(); return *this; }
  FastString& Trim() { m_s.Trim(); return *this; }
  FastString& StripQuotes();
  FastString& Truncate(int n) { m_s.Truncate(n); return *this; }
  FastString& MakeLower() { m_s.MakeLower(); return *this; }
  FastString& MakeUpper() { m_s.MakeUpper(); return *this; }
  FastString& Insert(int index, const char* text) { m_s.Insert(index, text); return *this; }
  FastString& Prepend(const char* text) { m_s.Prepend(text); return *this; }
  FastString& Append(const char* text) { m_s.Append(text); return *this; }
  FastString& Delete(int index, int count) { m_s.Delete(index, count); return *this; }
  FastString& Replace(int start, const char* oldText, const char* newText);
  FastString& Replace(const char* oldText, const char* newText) { return Replace(0, oldText, newText); }
  FastString& FillAt(char ch, int index, int count);
  FastString& FillExtend(char ch, int index, int count);

  // The attribute lets the compiler check the arguments. The hidden this is parameter 1, so format
  // is 2 and the values start at 3.
  FastString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The caller starts and ends args.
  FastString& FormatV(const char* format, va_list args) { m_s.FormatV(format, args); return *this; }
  FastString& FromInt(int v) { m_s = v; return *this; }
  FastString& FromLong(long v) { m_s = v; return *this; }
  FastString& FromULong(unsigned long v) { m_s = v; return *this; }
  FastString& FromDouble(double v) { m_s = v; return *this; }
  int ToInt() const { return m_s.ToInt(); }
  long ToLong() const { return m_s.ToLong(); }
  unsigned long ToULong() const { return m_s.ToULong(); }
  double ToDouble() const { return m_s.ToDouble(); }

  // A NUL is skipped, so this operator cannot put a terminator inside the text.
  FastString& operator+=(char ch) { if (ch) m_s += ch; return *this; }
  FastString& operator+=(const FastString& other) { m_s += other.m_s; return *this; }
  FastString& operator+=(const char* text) { m_s += text; return *this; }

 private:
  VMString m_s;
};

// These append to s and return it, so several values can be written in one expression. The numeric
// ones format into a temporary first.
FastString& operator<<(FastString& s, const char* text);
FastString& operator<<(FastString& s, int v);
FastString& operator<<(FastString& s, long v);
FastString& operator<<(FastString& s, unsigned long v);
FastString& operator<<(FastString& s, double v);

// Splits a text at a delimiter string (no quoting).
class CFastStringTokenizer {
 public:
  CFastStringTokenizer(const FastString& text, const FastString& delimiter)
      : m_sText(text), m_sRemaining(text), m_sDelimiter(delimiter) {}
  virtual ~CFastStringTokenizer() = default;
  // Ask HasMoreTokens before each call: an empty result can be a real empty token as well as the
  // end.
  virtual FastString GetNextToken();
  virtual bool HasMoreTokens();

 private:
  FastString m_sText;
  // The part not yet handed out; each token is cut from its front together with the delimiter that
  // follows.
  FastString m_sRemaining;
  FastString m_sDelimiter;
  // Read only when the delimiter is empty, where it makes the whole text come out exactly once.
  bool m_bTokenTaken = false;
  // Set when m_sRemaining holds no further delimiter, so that the next call returns it whole.
  bool m_bLastTokenPending = false;
};
