#pragma once
// The engine's growable 8-bit string and the tokenizer that splits one at a delimiter.
//
// A plain value type that owns its buffer. Capacity follows the engine's sizing rule: a
// buffer that has to grow becomes exactly the needed size plus the grow step of 16 (only
// Format doubles its trial size). Engine text is bytes; on Linux those bytes are UTF-8.
#include <cstdarg>
#include <cstdint>

class VMString {
 public:
  static constexpr int32_t kGrowStep = 16;
  static constexpr int32_t kFormatSlack = 32;
  static constexpr int32_t kIntTextSize = 16;
  static constexpr int32_t kLongTextSize = 16;
  static constexpr int32_t kULongTextSize = 20;

  VMString();
  VMString(const VMString& other);
  VMString(VMString&& other) noexcept;
  VMString(const char* text);  // NOLINT(google-explicit-constructor): texts convert freely
  VMString(const char* text, int minimum);
  explicit VMString(int initialSize);
  ~VMString();

  VMString& operator=(const VMString& other);
  VMString& operator=(VMString&& other) noexcept;
  VMString& operator=(const char* text);
  VMString& operator=(int value);
  // The long forms keep their 32-bit meaning, as on the system this engine was made for.
  VMString& operator=(long value);
  VMString& operator=(unsigned long value);
  VMString& operator=(unsigned int value) { return *this = static_cast<unsigned long>(value); }
  VMString& operator=(double value);

  const char* GetText() const { return m_pText; }
  const char* GetData() const { return m_pText; }
  operator const char*() const { return m_pText; }  // NOLINT(google-explicit-constructor)
  int GetLength() const { return m_iLength; }
  int IsEmpty() const { return m_iLength == 0; }
  int GetAllocLength() const { return m_iCapacity; }
  char* operator[](int index) { return m_pText + index; }
  const char* operator[](int index) const { return m_pText + index; }
  char* GetAt(int index) { return m_pText + index; }
  const char* GetAt(int index) const { return m_pText + index; }

  char* GetBuffer(int n);
  char* GetBufferSetLength(int n) { return GetBuffer(n); }
  void ReleaseBuffer();
  void ShrinkTo(int n);
  void SetLength(int n);
  void FreeExtra();

  int Compare(const char* text) const;
  int CompareNoCase(const char* text) const;
  int operator==(const char* text) const { return Compare(text) == 0; }
  int operator!=(const VMString& other) const { return Compare(other.m_pText) != 0; }

  VMString Left(int n) const;
  VMString Right(int n) const;
  VMString Mid(int start, int count) const;
  VMString Mid(int start) const;
  void GetRight(int n, VMString& out) const;
  void MidInto(int start, int count, VMString& out) const;

  int Find(const char* text) const { return Find(text, 0); }
  int Find(const char* text, int start) const;
  int Find(char c, int start) const;
  int FindChar(char c) const;
  int FindNth(int n, const char* text) const;
  int ReverseFind(const char* text) const;
  int ReverseFindNth(int n, const char* text) const;
  int Count(const char* text) const { return Count(0, text); }
  int Count(int start, const char* text) const;

  VMString& Empty();
  VMString& Fill(char c);
  VMString& TrimLeft();
  VMString& TrimRight();
  VMString& Trim();
  VMString& Truncate(int n);
  VMString& MakeLower();
  VMString& MakeUpper();
  VMString& Insert(int pos, const char* text);
  VMString& Prepend(const char* text);
  VMString& Append(const char* text);
  // Appends exactly n bytes (which may hold zero bytes); for callers that know the length.
  VMString& Append(const char* text, int n);
  VMString& operator+=(char c);
  VMString& operator+=(const VMString& other) { return Append(other.m_pText, other.m_iLength); }
  VMString& operator+=(const char* text) { return Append(text); }
  VMString& Delete(int pos, int count);
  VMString& Replace(int start, const char* oldText, const char* replacement);
  VMString& Replace(const char* oldText, const char* replacement) { return Replace(0, oldText, replacement); }
  VMString& Replace(char oldChar, char replacement);
  VMString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  VMString& FormatV(const char* format, va_list args);

  int ToInt() const;
  int AsInt() const { return ToInt(); }
  long ToLong() const;
  long AsLong() const { return ToLong(); }
  unsigned long ToULong() const;
  unsigned long AsULong() const { return ToULong(); }
  double ToDouble() const;
  double AsDouble() const { return ToDouble(); }

 private:
  void Init(int32_t n);
  // Makes room for n bytes (terminator included). Unlike the historical engine this keeps
  // the current text, so no caller needs a copy aside; a failed allocation throws and
  // leaves the string as it was.
  void Reserve(int32_t n);
  void SetRaw(const char* source, int32_t n);
  bool Owns(const char* p) const { return p >= m_pText && p < m_pText + m_iCapacity; }

  char* m_pText;
  int32_t m_iCapacity;
  int32_t m_iLength;
};

VMString& operator<<(VMString& s, const char* text);
VMString& operator<<(VMString& s, int value);
VMString& operator<<(VMString& s, long value);
VMString& operator<<(VMString& s, unsigned long value);
VMString& operator<<(VMString& s, double value);

// Splits a text at a delimiter, keeping the first quoted stretch of what remains whole.
class VMTokenizer {
 public:
  VMTokenizer(const VMString& text, const VMString& delimiter, const VMString& quote = VMString());
  virtual ~VMTokenizer();

  int HasMoreTokens() const;
  VMString GetNextToken();

  const VMString& GetSourceText() const { return m_sSource; }
  const VMString& GetRemainingText() const { return m_sRemaining; }
  const VMString& GetDelimiter() const { return m_sDelimiter; }

 private:
  VMString m_sSource;
  VMString m_sRemaining;
  VMString m_sDelimiter;
  VMString m_sQuote;
  bool m_bLastTokenPending;
};
