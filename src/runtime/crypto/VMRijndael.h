#pragma once
// The Rijndael block cipher with 16-, 24- or 32-byte keys and blocks (16-byte keys and
// blocks: AES-128), block by block or over whole buffers in ECB, CBC or CFB, with a chain
// block that carries over from call to call.
//
// Failures are thrown as std::runtime_error with one of the texts "Empty key", "Incorrect
// key length", "Incorrect block length", "Object not Initialized" and "Data not multiple
// of Block Size"; a refused call changes nothing. CBC and CFB need a chain given to
// MakeKey (for the current block size): without one they are refused as not initialised.
// Round keys, the initial vector and the chain are wiped when replaced and when the object
// goes.
#include <cstddef>
#include <cstdint>

class VMRijndael {
 public:
  enum Mode { ECB = 0, CBC = 1, CFB = 2 };  // any value other than 1 and 2 is ECB
  static constexpr int kMaxBlockSize = 32;
  static constexpr int kMaxRounds = 14;

  VMRijndael() = default;
  virtual ~VMRijndael();
  VMRijndael(const VMRijndael&) = delete;
  VMRijndael& operator=(const VMRijndael&) = delete;

  // Builds both key schedules. When chain is given its blockSize bytes become the initial
  // vector and the chain; re-keying with another block size and no chain drops the chain.
  void MakeKey(const void* key, const void* chain, int keyLength, int blockSize);
  // One block of the block size, in and out may be the same.
  void EncryptBlock(const void* in, void* out) const;
  void DecryptBlock(const void* in, void* out) const;
  // n must be a non-zero multiple of the block size; in and out may be the same buffer.
  // Returns the number of blocks.
  size_t Encrypt(const void* in, void* out, size_t n, int mode);
  size_t Decrypt(const void* in, void* out, size_t n, int mode);

  bool IsKeySet() const { return m_bKeySet; }
  int GetKeyLength() const { return m_iKeyLength; }
  int GetBlockSize() const { return m_iBlockSize; }
  int GetRounds() const { return m_iRounds; }

 private:
  void CheckModeReady(size_t n, int mode) const;
  void Wipe();

  bool m_bKeySet = false;
  uint32_t m_auEncryptKeys[kMaxRounds + 1][kMaxBlockSize / 4] = {};
  uint32_t m_auDecryptKeys[kMaxRounds + 1][kMaxBlockSize / 4] = {};
  int m_iKeyLength = 0;
  int m_iBlockSize = 0;
  int m_iRounds = 0;
  uint8_t m_abInitialVector[kMaxBlockSize] = {};
  uint8_t m_abChain[kMaxBlockSize] = {};
  bool m_bChainSet = false;
};
