#pragma once
// Header texts into and out of RFC 2047 encoded words ("=?" charset "?B?" or "?Q?" text
// "?="). Made on the stack for one conversion; results are owned by the object until its next
// call; failures give a null result and a code in GetLastError:
//   105 null or empty input, 147 an encoding letter other than B and Q, 148 a forbidden
//   character in the charset, 149 a charset too long (over 30 to encode, 75 to decode),
//   150 a malformed encoded word.
// Encoding never ends a word inside a UTF-8 sequence and makes no empty word; decoding joins
// words folded onto continuation lines (CR LF and a blank) and keeps a blank between two words
// on one line. Decoded text may hold any byte: GetDecodedLength gives its size.
#include <cstddef>
#include <string>

class VMSocketHeaderEncoding {
 public:
  static constexpr int kErrorEmpty = 105;
  static constexpr int kErrorEncoding = 147;
  static constexpr int kErrorCharsetCharacter = 148;
  static constexpr int kErrorCharsetLength = 149;
  static constexpr int kErrorMalformed = 150;

  VMSocketHeaderEncoding() = default;
  virtual ~VMSocketHeaderEncoding();
  VMSocketHeaderEncoding(const VMSocketHeaderEncoding&) = delete;
  VMSocketHeaderEncoding& operator=(const VMSocketHeaderEncoding&) = delete;

  // B words when useQ is 0, Q words otherwise; words after the first follow "\r\n ".
  virtual const char* Encode(const char* text, const char* charset, int useQ);
  // Every encoded word of the text replaced by its bytes; charset (when given) receives the
  // charset of the last word found (empty when none).
  virtual const char* Decode(const char* text, std::string* charset);
  virtual int GetLastError();
  // 1 when the text is longer than 3, starts with "=?" and ends with "?=".
  virtual int IsEncodedWord(const char* text);

  size_t GetDecodedLength() const { return m_sDecoded.size(); }

 private:
  const char* Fail(int code);
  void EncodeB(const std::string& text, const std::string& charset);
  void EncodeQ(const std::string& text, const std::string& charset);

  std::string m_sEncoded;
  std::string m_sDecoded;
  std::string m_sCharset;
  int m_iLastError = 0;
};
