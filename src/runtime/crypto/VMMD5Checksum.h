#pragma once
// MD5 digests as 32 lower-case hex characters, and conversion between bytes and
// "0x"-prefixed upper-case hex text.
#include <cstddef>
#include <cstdint>

#include "engine/VMString.h"
#include "runtime/crypto/VMMd5Core.h"

class VMMD5Checksum {
 public:
  VMMD5Checksum() = default;
  virtual ~VMMD5Checksum() = default;

  void Update(const void* data, size_t n) { m_oCore.Update(data, n); }
  // Pads, writes the digest text into out and returns it. The object is not reset: start
  // a new one for the next message.
  VMString Final(VMString& out);
  // The compression function over one 64-byte block, on this object's state.
  void Transform(const uint8_t block[VMMd5Core::kBlockSize]);

 private:
  VMMd5Core m_oCore;
};

// The digest text of one buffer, written into out and returned.
VMString MD5Text(VMString& out, const void* data, size_t n);

// Writes "0x" and two upper-case hex digits per byte, then a terminator: size must be at
// least 2n + 3. Returns the characters written before the terminator (2n + 2), or 0 with
// nothing written when the text does not fit.
int BytesToHexText(const uint8_t* data, int n, char* text, int size);
// Reads a text of even length that starts with "0x": pairs of upper-case hex digits give
// bytes, at most size of them, until a character that is not one. The size bytes of the
// output are zeroed first. Returns the bytes written; 0 for a text without the prefix or of
// odd length.
int HexTextToBytes(const char* text, uint8_t* bytes, int size);
