#pragma once
// The MD5 digest of the network helpers: update, finalise once, then read the raw digest
// or its hex text. Input after finalisation is ignored until Reset.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/VMString.h"
#include "runtime/crypto/VMMd5Core.h"

class VMmd5 {
 public:
  VMmd5() { Reset(); }
  virtual ~VMmd5();

  void Reset();
  // 0 when the bytes were taken, 1 when ignored because the digest is final.
  int Update(const void* bytes, size_t count);
  // Pads and takes the digest; 1 when it was already final, else 0.
  int Finalize();
  bool IsFinalized() const { return m_Finalized; }

  // The 16 raw digest bytes, or no bytes before Finalize. Always the caller's own copy.
  std::vector<uint8_t> GetDigest() const;
  // The digest as 32 lower-case hex digits, or the empty text before Finalize.
  VMString GetHexDigest() const;

 private:
  VMMd5Core m_oCore;
  uint8_t m_abDigest[VMMd5Core::kDigestSize];
  bool m_Finalized = false;
};
