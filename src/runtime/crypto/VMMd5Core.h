#pragma once
// The one MD5 (RFC 1321) implementation behind VMMD5Checksum and VMmd5: the chaining
// state, the 64-bit bit count and the pending block, with the compression function.
//
// The 64 additive constants are computed once per process as floor(|sin(i)| * 2^32) for
// i = 1 .. 64, which yields exactly the values RFC 1321 lists.
#include <cstddef>
#include <cstdint>

class VMMd5Core {
 public:
  static constexpr int kBlockSize = 64;
  static constexpr int kDigestSize = 16;

  VMMd5Core() { Reset(); }
  ~VMMd5Core();

  // State to the four RFC 1321 initial words, bit count 0, block zeroed.
  void Reset();
  // Digests each full 64-byte block (first the pending one, then whole blocks straight
  // from the data) and keeps the rest pending.
  void Update(const void* data, size_t n);
  // Appends the padding (0x80, zeros to 56 mod 64) and the bit count taken before it, and
  // writes the state little-endian into digest. The core is not reset.
  void Final(uint8_t digest[kDigestSize]);

  // Compresses one block into this core's state (the bit count is not touched).
  void TransformBlock(const uint8_t block[kBlockSize]) { Transform(m_auState, block); }
  // The compression function over one block.
  static void Transform(uint32_t state[4], const uint8_t block[kBlockSize]);
  // The 64 sine constants.
  static const uint32_t* SineTable();
  // Each byte as two lower-case hex digits; text receives 32 characters and a terminator.
  static void ToHex(const uint8_t digest[kDigestSize], char text[2 * kDigestSize + 1]);

  const uint32_t* GetState() const { return m_auState; }
  uint64_t GetBitCount() const { return (static_cast<uint64_t>(m_auCount[1]) << 32) | m_auCount[0]; }

 private:
  uint8_t m_abBuffer[kBlockSize];
  uint32_t m_auCount[2];  // bits, low word first
  uint32_t m_auState[4];
};
