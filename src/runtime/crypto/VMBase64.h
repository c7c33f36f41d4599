#pragma once
// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) for the network and mail code:
// one coder whose decoding follows one of three rule sets.
//
//   kGroups       the socket helpers' rules: every character counts, one outside the
//                 alphabet (a line break included) takes the value 255 in the bit
//                 arithmetic; a group gives 1 byte when its third character is "=", 2 when
//                 only its fourth is, else 3.
//   kMime         MIME bodies: carriage returns, line feeds and spaces are skipped; the
//                 other characters as kGroups.
//   kEncodedWord  RFC 2047 encoded words: as kGroups, except that a group ending "==" gives
//                 1 byte, one ending "=" 2, else 3.
//
// In every mode a text that ends inside a group is decoded as though padded with "=": a
// trailing pair gives one byte, a trailing triple two, a lone character none. Nothing is
// read past the text.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class VMBase64Mode { kGroups, kMime, kEncodedWord };

class VMBase64 {
 public:
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  virtual ~VMBase64() = default;

  // Encodes one group of count (1 to 3) bytes into four characters ("=" for the missing).
  static void EncodeGroup(const uint8_t in[3], char out[4], int count);
  // Decodes four characters into three bytes (always all three written); returns how many
  // are data, by the kGroups rule.
  static int DecodeGroup(const char in[4], uint8_t out[3]);
  // The same under the given mode's counting rule.
  static int DecodeGroup(const char in[4], uint8_t out[3], VMBase64Mode mode);
  // The character's index in the alphabet, 255 when it is not in it.
  static uint8_t CharValue(char c);

  // Encodes length bytes, then a terminator; false unless out holds both. A length of 0
  // gives the empty text.
  static bool Encode(const uint8_t* bytes, int length, char* out, int outSize);
  // The same on a text's bytes; false for an empty text, a missing output or a size <= 0.
  static bool EncodeText(const char* text, char* out, int outSize);
  // Decodes a text by the kGroups rules into out; *size gives the room and receives the
  // bytes decoded. Fails when, after any group, fewer than four more bytes would fit.
  static bool Decode(const char* text, uint8_t* out, int* size);
  // The same, the result ended by a zero byte; false for an empty text, a missing output
  // or a size < 1.
  static bool DecodeText(const char* text, char* out, int size);

  // One-shot decoding of n characters under any mode.
  static std::vector<uint8_t> DecodeBuffer(const char* text, size_t n, VMBase64Mode mode);
};

// Streaming decoder: texts may be fed in pieces of any length (a group split between
// pieces is completed by the next one).
class VMBase64Decoder {
 public:
  explicit VMBase64Decoder(VMBase64Mode mode) : m_eMode(mode) {}

  // The most bytes one Feed of n characters can write.
  static size_t MaxOutput(size_t n) { return (n / 4 + 1) * 3; }
  // Decodes the complete groups now available; returns the bytes written to out.
  size_t Feed(const char* text, size_t n, uint8_t* out);
  // Ends the text: decodes a pending partial group (at most 2 bytes). The decoder is then
  // ready for a new text.
  size_t Finish(uint8_t* out);
  void Reset() { m_iPending = 0; }

 private:
  VMBase64Mode m_eMode;
  char m_acGroup[4] = {};
  int m_iPending = 0;
};
