/*
 * Wraps the MD5 core to give digests as text, and converts between bytes and prefixed hex text.
 */
#include "runtime/crypto/VMMD5Checksum.h"

#include <cstring>

#include "runtime/crypto/SecureWipe.h"

VMString VMMD5Checksum::Final(VMString& out) {
  uint8_t digest[VMMd5Core::kDigestSize];
  char text[2 * VMMd5Core::kDigestSize + 1];
  m_oCore.Final(digest);
  VMMd5Core::ToHex(digest, text);
  out = text;
  hx::SecureWipe(digest, sizeof digest);
  return out;
}

void VMMD5Checksum::Transform(const uint8_t block[VMMd5Core::kBlockSize]) {
  m_oCore.TransformBlock(block);
}

VMString MD5Text(VMString& out, const void* data, size_t n) {
  VMMD5Checksum checksum;
  checksum.Update(data, n);
  return checksum.Final(out);
}

int BytesToHexText(const uint8_t* data, int n, char* text, int size) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (!text || n < 0 || (n > 0 && !data)) return 0;
  // Computed in 64 bits, since 2n + 3 can exceed an int.
  if (static_cast<int64_t>(size) < 2 * static_cast<int64_t>(n) + 3) return 0;
  // Clearing the whole buffer also supplies the terminator: the bytes 0A FF give "0x0AFF" and a
  // return of 6, in a size of at least 7.
  memset(text, 0, static_cast<size_t>(size));
  text[0] = '0';
  text[1] = 'x';
  int pos = 2;
  for (int i = 0; i < n; ++i) {
    text[pos++] = kDigits[data[i] >> 4];
    text[pos++] = kDigits[data[i] & 15];
  }
  return pos;
}

int HexTextToBytes(const char* text, uint8_t* bytes, int size) {
  if (!text || !bytes || size <= 0) return 0;
  size_t length = strlen(text);
  if (length % 2 != 0 || length < 2 || text[0] != '0' || text[1] != 'x') return 0;
  memset(bytes, 0, static_cast<size_t>(size));
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int count = 0;
  for (size_t i = 2; i + 1 < length && count < size; i += 2) {
    int hi = value(text[i]), lo = value(text[i + 1]);
    // Stops without an error: "0x0A1G" returns 1, and lower-case digits end the reading too.
    // Callers must compare the count with what they expect.
    if (hi < 0 || lo < 0) break;
    bytes[count++] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return count;
}
