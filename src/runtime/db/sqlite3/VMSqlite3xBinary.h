#pragma once
// Binary values in a text-safe encoding for SQLite text columns: the encoded form holds
// no 0 byte and no apostrophe, so it can stand inside a quoted SQL literal, and decodes
// back to the same bytes.
//
// Encoding: the first byte is an offset e (1..255, never 39); every input byte b becomes
// c = (b - e) mod 256, where c = 0, 1 and 39 are written as the pairs 1 1, 1 2 and 1 3.
// e is the offset that needs the fewest such pairs. An empty input encodes as "x".
#include <cstdint>

class VMSqlite3xBinary {
 public:
  VMSqlite3xBinary() = default;
  ~VMSqlite3xBinary();
  VMSqlite3xBinary(const VMSqlite3xBinary&) = delete;
  VMSqlite3xBinary& operator=(const VMSqlite3xBinary&) = delete;

  void SetBinary(const unsigned char* bytes, int32_t length);
  void SetEncoded(const unsigned char* text);
  const unsigned char* GetEncoded();
  const unsigned char* GetBinary();
  int32_t GetBinaryLength();
  // A buffer for length bytes of binary data (and their encoding).
  unsigned char* AllocBuffer(int32_t length);
  void Clear();

  // out needs EncodedSize(n) bytes; returns the encoded length (the terminator excluded).
  static int32_t EncodeBinary(const unsigned char* in, int32_t n, unsigned char* out);
  // Decodes up to in's terminator (in place allowed); the length, or -1 for a bad escape.
  static int32_t DecodeBinary(const unsigned char* in, unsigned char* out);
  // n x 257 / 254 + 3: room for the encoding of n bytes with its terminator.
  static int32_t EncodedSize(int32_t n);

 private:
  unsigned char* m_pBuffer = nullptr;
  int32_t m_iBinaryLength = 0;
  int32_t m_iBufferLength = 0;
  int32_t m_iEncodedLength = 0;
  bool m_bEncoded = false;
};
