/*
 * Turns bytes into Base64 text and back. EncodeGroup and DecodeGroup do the bit work between three
 * bytes and four characters, and the whole-text calls loop over them. Decoding goes through
 * VMBase64Decoder, which keeps up to three characters of an unfinished group between Feed calls,
 * so Finish must follow the last Feed or those characters are lost. The mode decides which
 * characters are skipped and how padding is counted.
 */
#include "runtime/crypto/VMBase64.h"

#include <cstring>

namespace {

struct ValueTable {
  uint8_t v[256];
  ValueTable() {
    // 255 marks what is outside the alphabet, "=" included; real values end at 63.
    memset(v, 255, sizeof v);
    for (int i = 0; i < 64; ++i) v[static_cast<uint8_t>(VMBase64::kAlphabet[i])] = static_cast<uint8_t>(i);
  }
};

const ValueTable& Values() {
  static const ValueTable table;
  return table;
}

}  // namespace

uint8_t VMBase64::CharValue(char c) { return Values().v[static_cast<uint8_t>(c)]; }

void VMBase64::EncodeGroup(const uint8_t in[3], char out[4], int count) {
  uint8_t b0 = in[0], b1 = count > 1 ? in[1] : 0, b2 = count > 2 ? in[2] : 0;
  out[0] = kAlphabet[b0 >> 2];
  out[1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
  out[2] = count > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
  out[3] = count > 2 ? kAlphabet[b2 & 0x3F] : '=';
}

int VMBase64::DecodeGroup(const char in[4], uint8_t out[3]) { return DecodeGroup(in, out, VMBase64Mode::kGroups); }

// All three bytes are computed whatever the padding, and the count tells which hold data: "TQ=="
// starts with the values 19 and 16, so the first byte is 19 * 4 + 1 = 77 and the count is 1. The
// modes differ on a group such as "TQ=A", which counts 1 under kGroups but 3 under kEncodedWord.
int VMBase64::DecodeGroup(const char in[4], uint8_t out[3], VMBase64Mode mode) {
  const ValueTable& t = Values();
  unsigned v0 = t.v[static_cast<uint8_t>(in[0])], v1 = t.v[static_cast<uint8_t>(in[1])];
  unsigned v2 = t.v[static_cast<uint8_t>(in[2])], v3 = t.v[static_cast<uint8_t>(in[3])];
  out[0] = static_cast<uint8_t>((v0 << 2) | (v1 >> 4));
  out[1] = static_cast<uint8_t>((v1 << 4) | (v2 >> 2));
  out[2] = static_cast<uint8_t>((v2 << 6) | v3);
  if (mode == VMBase64Mode::kEncodedWord) {
    if (in[2] == '=' && in[3] == '=') return 1;
    return in[3] == '=' ? 2 : 3;
  }
  if (in[2] == '=') return 1;
  return in[3] == '=' ? 2 : 3;
}

bool VMBase64::Encode(const uint8_t* bytes, int length, char* out, int outSize) {
  if (!out || outSize <= 0 || length < 0 || (length > 0 && !bytes)) return false;
  // Rounds up to whole groups and adds the terminator: 4 bytes need 4 * 2 + 1 = 9. The sum is
  // 64-bit because it can pass the int range.
  int64_t needed = 4 * ((static_cast<int64_t>(length) + 2) / 3) + 1;
  if (needed > outSize) return false;
  int pos = 0;
  for (int i = 0; i < length; i += 3) {
    int count = length - i < 3 ? length - i : 3;
    EncodeGroup(bytes + i, out + pos, count);
    pos += 4;
  }
  out[pos] = 0;
  return true;
}

bool VMBase64::EncodeText(const char* text, char* out, int outSize) {
  if (!text || !*text || !out || outSize <= 0) return false;
  size_t n = strlen(text);
  if (n > 0x7FFFFFFF) return false;
  return Encode(reinterpret_cast<const uint8_t*>(text), static_cast<int>(n), out, outSize);
}

bool VMBase64::Decode(const char* text, uint8_t* out, int* size) {
  if (!text || !out || !size || *size < 0) return false;
  const int room = *size;
  const size_t n = strlen(text);
  VMBase64Decoder decoder(VMBase64Mode::kGroups);
  int written = 0;
  uint8_t group[3];
  for (size_t i = 0; i < n; i += 4) {
    size_t take = n - i < 4 ? n - i : 4;
    size_t count = decoder.Feed(text + i, take, group);
    // Feed yields nothing for a short last group, so Finish pads and decodes it. A lone character
    // gives 0, which ends the loop.
    if (take < 4) count = decoder.Finish(group);
    if (count == 0) break;
    if (written + static_cast<int>(count) > room) return false;
    memcpy(out + written, group, count);
    written += static_cast<int>(count);
    // Applies after the last group too, so decoding 3 bytes takes a room of 7.
    if (room - written < 4) return false;
  }
  *size = written;
  return true;
}

bool VMBase64::DecodeText(const char* text, char* out, int size) {
  // A lone character decodes to nothing and never reaches Decode's spare-room check, so the zero
  // byte needs this minimum of 1.
  if (!text || !*text || !out || size < 1) return false;
  int n = size;
  if (!Decode(text, reinterpret_cast<uint8_t*>(out), &n)) return false;
  out[n] = 0;  // Decode leaves at least four bytes free
  return true;
}

std::vector<uint8_t> VMBase64::DecodeBuffer(const char* text, size_t n, VMBase64Mode mode) {
  std::vector<uint8_t> bytes;
  if (!text || n == 0) return bytes;
  VMBase64Decoder decoder(mode);
  // Finish writes behind Feed's output, at most 2 bytes, which the extra 3 cover.
  bytes.resize(VMBase64Decoder::MaxOutput(n) + 3);
  size_t count = decoder.Feed(text, n, bytes.data());
  count += decoder.Finish(bytes.data() + count);
  bytes.resize(count);
  return bytes;
}

size_t VMBase64Decoder::Feed(const char* text, size_t n, uint8_t* out) {
  if (!text || !out) return 0;
  size_t written = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (m_eMode == VMBase64Mode::kMime && (c == '\r' || c == '\n' || c == ' ')) continue;
    m_acGroup[m_iPending++] = c;
    if (m_iPending == 4) {
      uint8_t group[3];
      int count = VMBase64::DecodeGroup(m_acGroup, group, m_eMode);
      memcpy(out + written, group, static_cast<size_t>(count));
      written += static_cast<size_t>(count);
      m_iPending = 0;
    }
  }
  return written;
}

size_t VMBase64Decoder::Finish(uint8_t* out) {
  int pending = m_iPending;
  m_iPending = 0;
  // A single character carries 6 bits, too few for a byte.
  if (pending < 2 || !out) return 0;
  char padded[4] = {m_acGroup[0], m_acGroup[1], pending > 2 ? m_acGroup[2] : '=', '='};
  uint8_t group[3];
  int count = VMBase64::DecodeGroup(padded, group, m_eMode);
  memcpy(out, group, static_cast<size_t>(count));
  return static_cast<size_t>(count);
}
