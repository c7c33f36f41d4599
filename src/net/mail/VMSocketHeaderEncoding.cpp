/*
 * Turns header text into encoded words and back, holding the results as members so that the
 * returned pointers stay good until the next call. Encode checks its input, then hands the text to
 * EncodeB or EncodeQ, which append folded words to m_sEncoded. Decode walks the text once, copying
 * what lies outside encoded words and appending the decoded bytes of each word to m_sDecoded. A
 * refusal in either goes through Fail, which leaves the code for GetLastError.
 */
#include "net/mail/VMSocketHeaderEncoding.h"

#include <cstring>
#include <vector>

#include "runtime/crypto/VMBase64.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that starts at i (1 for a byte that starts none), so that
// a cut never falls inside one.
size_t SequenceLength(const std::string& text, size_t i) {
  size_t n = 1;
  // A byte from 0xC0 up starts a sequence, and at most three continuation bytes after it are
  // counted: the bytes C3 A9 give 2.
  if (static_cast<unsigned char>(text[i]) >= 0xC0) {
    while (n < 4 && i + n < text.size() && IsContinuation(static_cast<unsigned char>(text[i + n]))) ++n;
  }
  return n;
}

// Q writes these printable characters encoded, so that no word can be mistaken for syntax.
bool QLiteral(unsigned char c) {
  // The range test comes first because strchr would also find the terminator for a zero byte. A
  // blank falls outside the range and is written =20.
  if (c < 0x21 || c > 0x7E) return false;
  return std::strchr("!\"',;=?@[]\\^_{}|~", c) == nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

VMSocketHeaderEncoding::~VMSocketHeaderEncoding() = default;

const char* VMSocketHeaderEncoding::Fail(int code) {
  m_iLastError = code;
  return nullptr;
}

int VMSocketHeaderEncoding::GetLastError() { return m_iLastError; }

int VMSocketHeaderEncoding::IsEncodedWord(const char* text) {
  if (text == nullptr) return 0;
  size_t n = std::strlen(text);
  return n > 3 && text[0] == '=' && text[1] == '?' && text[n - 2] == '?' && text[n - 1] == '=' ? 1 : 0;
}

const char* VMSocketHeaderEncoding::Encode(const char* text, const char* charset, int useQ) {
  m_iLastError = 0;
  if (text == nullptr || *text == '\0' || charset == nullptr || *charset == '\0') return Fail(kErrorEmpty);
  if (std::strpbrk(charset, "()<>@,;:\"/[]?.=") != nullptr) return Fail(kErrorCharsetCharacter);
  // The limit keeps the subtractions in EncodeB and EncodeQ from wrapping: a charset of 30 leaves
  // a room of 19 and a limit of 41.
  if (std::strlen(charset) > 30) return Fail(kErrorCharsetLength);
  m_sEncoded.clear();
  if (useQ) {
    EncodeQ(text, charset);
  } else {
    EncodeB(text, charset);
  }
  return m_sEncoded.c_str();
}

void VMSocketHeaderEncoding::EncodeB(const std::string& text, const std::string& charset) {
  // Room counts text bytes per word. For "UTF-8" it is 44, which Base64 makes 60 characters and
  // the whole word 72.
  const size_t room = 49 - charset.size();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(text.size(), at + room);
    // Back off to the start of a sequence the cut would split.
    size_t cut = end;
    while (cut > at && cut < text.size() && IsContinuation(static_cast<unsigned char>(text[cut]))) --cut;
    // If the back-off ran all the way to the start, the plain cut stays, so the loop still
    // advances.
    if (cut > at) end = cut;
    std::vector<char> encoded(4 * ((end - at + 2) / 3) + 1);
    VMBase64::Encode(reinterpret_cast<const uint8_t*>(text.data() + at), static_cast<int>(end - at), encoded.data(),
                     static_cast<int>(encoded.size()));
    if (at > 0) m_sEncoded += "\r\n ";
    m_sEncoded += "=?" + charset + "?B?" + encoded.data() + "?=";
    at = end;
  }
}

void VMSocketHeaderEncoding::EncodeQ(const std::string& text, const std::string& charset) {
  const size_t limit = 71 - charset.size();
  size_t count = 0;
  bool open = false;
  for (size_t i = 0; i < text.size();) {
    size_t n = SequenceLength(text, i);
    if (!open || count >= limit) {
      if (open) m_sEncoded += "?=\r\n ";
      m_sEncoded += "=?" + charset + "?Q?";
      // The count takes in the word's opening: "=?UTF-8?Q?" is 10 characters. It is tested only
      // between sequences, so each sequence stays in one word.
      count = charset.size() + 5;
      open = true;
    }
    for (size_t k = 0; k < n; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (QLiteral(c)) {
        m_sEncoded += static_cast<char>(c);
        count += 1;
      } else {
        m_sEncoded += '=';
        m_sEncoded += kHex[c >> 4];
        m_sEncoded += kHex[c & 15];
        count += 3;
      }
    }
    i += n;
  }
  m_sEncoded += "?=";
}

const char* VMSocketHeaderEncoding::Decode(const char* text, std::string* charset) {
  m_iLastError = 0;
  if (charset != nullptr) charset->clear();
  if (text == nullptr || *text == '\0') return Fail(kErrorEmpty);
  m_sDecoded.clear();
  m_sCharset.clear();
  const char* p = text;
  while (*p != '\0') {
    if (p[0] != '=' || p[1] != '?') {
      m_sDecoded += *p++;
      continue;
    }
    const char* name = p + 2;
    const char* question = std::strchr(name, '?');
    if (question == nullptr) return Fail(kErrorMalformed);
    if (question - name > 75) return Fail(kErrorCharsetLength);
    m_sCharset.assign(name, static_cast<size_t>(question - name));
    char letter = question[1];
    if (letter == '\0' || question[2] != '?') return Fail(kErrorMalformed);
    // The search for the end starts behind the "?" that follows the letter, so a Q text beginning
    // with "=" is not taken for the closing "?=".
    const char* body = question + 3;
    const char* close = std::strstr(body, "?=");
    if (close == nullptr || close == body || close - body > 199) return Fail(kErrorMalformed);
    std::string encoded(body, static_cast<size_t>(close - body));
    // Missing padding is filled in before decoding: "YWI" becomes "YWI=".
    if (letter == 'B' || letter == 'b') {
      while (encoded.size() % 4 != 0) encoded += '=';
      std::vector<uint8_t> bytes = VMBase64::DecodeBuffer(encoded.data(), encoded.size(), VMBase64Mode::kEncodedWord);
      m_sDecoded.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } else if (letter == 'Q' || letter == 'q') {
      for (size_t i = 0; i < encoded.size(); ++i) {
        // An "=" without two hexadecimal digits after it is kept as it stands.
        if (encoded[i] == '=' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
            HexValue(encoded[i + 2]) >= 0) {
          m_sDecoded += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
          i += 2;
        } else if (encoded[i] == '_') {
          m_sDecoded += ' ';
        } else {
          m_sDecoded += encoded[i];
        }
      }
    } else {
      return Fail(kErrorEncoding);
    }
    p = close + 2;
    // A fold between two words belongs to neither.
    if (p[0] == '\r' && p[1] == '\n' && (p[2] == ' ' || p[2] == '\t')) p += 3;
  }
  if (charset != nullptr) *charset = m_sCharset;
  return m_sDecoded.c_str();
}
