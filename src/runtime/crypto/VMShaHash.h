#pragma once
// The 160-bit Secure Hash Algorithm of FIPS 180 as first published (1993): its message
// schedule expands the block words without the one-bit rotation that the 1995 revision
// (SHA-1) added, so its digests differ from SHA-1's. Kept for the data that relies on it;
// it is not a secure hash.
//
// Data may be given in pieces of any length: a partial block waits in the context for the
// next Update.
#include <cstddef>
#include <cstdint>

struct VMShaContext {
  uint32_t auDigest[5];  // chaining value; after Final, the digest
  uint32_t uCountLow;    // message bits so far
  uint32_t uCountHigh;
  uint32_t auData[16];   // the block being filled
};

class VMShaHash {
 public:
  VMShaHash() = default;
  virtual ~VMShaHash();

  void Init(VMShaContext* context);
  void Update(VMShaContext* context, const void* data, size_t n);
  // Pads and compresses the last block; the digest words are then the result.
  void Final(VMShaContext* context);
  // Compresses context's block into its digest.
  void Transform(VMShaContext* context);
  // Reverses the byte order of each of the n / 4 words in buffer.
  static void ByteReverse(uint32_t* buffer, size_t n);
  // Init, one Update, Final.
  void Hash(VMShaContext* context, const void* data, size_t n);

 private:
  uint32_t m_auRegisters[5] = {};
};
