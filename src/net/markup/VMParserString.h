#pragma once
// The growable 8-bit string of the markup parser: every name, text and value of a parse
// tree lives in one. Results are 1 for success and 0 for failure; nothing throws.
//
// Text is bytes (UTF-8 on Linux). White space is the ASCII set (space, tab, line feed,
// vertical tab, form feed, carriage return); letters and digits are the ASCII ones plus
// every byte from 0x80 up, so UTF-8 names pass; case folding is ASCII only. No-break
// space (U+00A0) is never white space.
#include <cstdint>

class VMParserString {
 public:
  static constexpr int32_t kDefaultGrowBy = 10;

  VMParserString();
  VMParserString(const char* text);  // NOLINT(google-explicit-constructor)
  VMParserString(const VMParserString& other);
  VMParserString(VMParserString&& other) noexcept;
  VMParserString& operator=(const VMParserString& other);
  VMParserString& operator=(VMParserString&& other) noexcept;
  virtual ~VMParserString();

  int Assign(const char* text);
  int AssignLeft(const char* text, int count);
  int AppendChar(char c);
  int Append(const char* text);
  int AppendN(const char* text, int count);

  int GetLength() const;
  int GetCapacity() const { return m_iCapacity; }
  int SetCapacity(int size);
  void SetGrowBy(int step) { m_iGrowBy = step > 0 ? step : 1; }
  int GetGrowBy() const { return m_iGrowBy; }

  const char* GetText() const;
  int IsEmpty() const { return !m_pBuffer || !m_pBuffer[0]; }

  int Compare(const char* text, int caseSensitive) const;
  int Equals(const char* text) const { return Compare(text, 1); }
  int Equals(const VMParserString& other) const { return Compare(other.GetText(), 1); }
  int NotEquals(const char* text) const { return !Equals(text); }
  int NotEquals(const VMParserString& other) const { return !Equals(other); }

  int CollapseWhiteSpace();
  int TrimRight();
  int TrimLeft();
  int Trim();

  int CountFields(char separator) const;
  VMParserString GetField(int index, char separator) const;

  // The byte classes described above, shared by the parser.
  static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool IsAlnum(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') || u >= 0x80;
  }
  static char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
  static bool EqualsNoCase(const char* a, const char* b);

 private:
  // Replaces the buffer by a new one of size bytes holding n bytes of text.
  int Replace(const char* text, int n, int size);
  // Makes the real allocation at least size bytes, keeping the text.
  int Reserve(int size);

  char* m_pBuffer = nullptr;
  int32_t m_iCapacity = 0;   // the counted capacity
  int32_t m_iLength = 0;
  int32_t m_iGrowBy = kDefaultGrowBy;
  int32_t m_iAllocated = 0;  // bytes really allocated (never below what the text needs)
};
