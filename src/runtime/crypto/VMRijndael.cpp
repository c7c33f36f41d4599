/*
 * Encrypts and decrypts blocks with lookup tables that merge byte substitution and column mixing,
 * so a column costs four table reads per round. MakeKey expands the key into an encryption
 * schedule and derives a reversed one for decryption; the block methods choose a column template
 * by block size and run it over the matching schedule. Encrypt and Decrypt wrap the mode around
 * those block calls. In CBC and CFB they keep the last ciphertext block in m_abChain, so
 * successive calls continue one stream and their order matters.
 */
#include "runtime/crypto/VMRijndael.h"

#include <cstring>
#include <stdexcept>

#include "runtime/crypto/SecureWipe.h"

namespace {

// The substitution boxes, round constants and the four-table forms of the round, built
// once from the field arithmetic of GF(2^8) with the polynomial x^8 + x^4 + x^3 + x + 1.
struct Tables {
  uint8_t S[256], Si[256];
  uint32_t Te[4][256], Td[4][256];
  // A 16-byte key with 32-byte blocks reaches furthest: 120 schedule words, so the highest index
  // used is 119 / 4 - 1 = 28.
  uint32_t rcon[30];

  // Multiplies by shift and add: p collects a for each set bit of b while a doubles, and 0x1b
  // folds a bit shifted out of the top back in. Mul(0x80, 2) gives 0x1b.
  static uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    while (b) {
      if (b & 1) p ^= a;
      a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
      b >>= 1;
    }
    return p;
  }
  static uint32_t Ror8(uint32_t w) { return (w >> 8) | (w << 24); }

  Tables() {
    // Powers of the generator 3 give the logarithms, and from them the inverses.
    uint8_t exp[256], log[256] = {};
    uint8_t x = 1;
    // The powers of 3 run through all 255 non-zero bytes, so every log entry except log[0] is set
    // here. exp[255] stays unset and must not be read.
    for (int i = 0; i < 255; ++i) {
      exp[i] = x;
      log[x] = static_cast<uint8_t>(i);
      x = Mul(x, 3);
    }
    for (int i = 0; i < 256; ++i) {
      // The inverse of 3^n is 3^(255 - n). The % 255 matters for i = 1, whose logarithm 0 would
      // otherwise select exp[255]. Zero has no inverse and maps to 0.
      uint8_t inv = i ? exp[(255 - log[i]) % 255] : 0;
      uint8_t s = inv;
      // XORs the inverse with its rotations by 1 to 4 bits, then with 0x63. For i = 1 that is 0x1f
      // ^ 0x63 = 0x7c; for i = 0 it is just 0x63.
      for (int k = 1; k <= 4; ++k) s ^= static_cast<uint8_t>((inv << k) | (inv >> (8 - k)));
      s ^= 0x63;
      S[i] = s;
      Si[s] = static_cast<uint8_t>(i);
    }
    // This needs a loop of its own: Si is filled in the order of the S values, so it is complete
    // only after the loop above.
    for (int i = 0; i < 256; ++i) {
      uint8_t s = S[i], si = Si[i];
      // One substituted byte times the mixing column 2, 1, 1, 3, top byte first. S[0] = 0x63 gives
      // 0xc66363a5.
      uint32_t e = (static_cast<uint32_t>(Mul(s, 2)) << 24) | (static_cast<uint32_t>(s) << 16) |
                   (static_cast<uint32_t>(s) << 8) | Mul(s, 3);
      uint32_t d = (static_cast<uint32_t>(Mul(si, 14)) << 24) | (static_cast<uint32_t>(Mul(si, 9)) << 16) |
                   (static_cast<uint32_t>(Mul(si, 13)) << 8) | Mul(si, 11);
      // Table t is table 0 rotated right by t bytes, which puts the product in place for a byte
      // taken from row t.
      for (int t = 0; t < 4; ++t) {
        Te[t][i] = e;
        Td[t][i] = d;
        e = Ror8(e);
        d = Ror8(d);
      }
    }
    uint8_t r = 1;
    for (int i = 0; i < 30; ++i) {
      rcon[i] = static_cast<uint32_t>(r) << 24;
      r = Mul(r, 2);
    }
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

// The first byte goes to the top, so row 0 of a column is always w >> 24 whatever the host's byte
// order.
inline uint32_t Load(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
         p[3];
}

inline void Store(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w >> 24);
  p[1] = static_cast<uint8_t>(w >> 16);
  p[2] = static_cast<uint8_t>(w >> 8);
  p[3] = static_cast<uint8_t>(w);
}

// One block with Nb columns; row r of the state shifts by C1, C2, C3 for rows 1 to 3.
template <int Nb, int C1, int C2, int C3>
void EncryptColumns(const uint32_t (*rk)[8], int rounds, const uint8_t* in, uint8_t* out) {
  const Tables& t = T();
  uint32_t s[Nb], u[Nb];
  // The whole block is read into s before anything is stored, which is what lets in and out be the
  // same buffer.
  for (int i = 0; i < Nb; ++i) s[i] = Load(in + 4 * i) ^ rk[0][i];
  // Each new column draws on four old ones, so results go to u and are copied back only when all
  // are done. With four columns, column 3 takes its row 1 byte from column (3 + 1) % 4 = 0.
  for (int r = 1; r < rounds; ++r) {
#pragma GCC unroll 8
    for (int i = 0; i < Nb; ++i)
      u[i] = t.Te[0][s[i] >> 24] ^ t.Te[1][(s[(i + C1) % Nb] >> 16) & 0xff] ^ t.Te[2][(s[(i + C2) % Nb] >> 8) & 0xff] ^
             t.Te[3][s[(i + C3) % Nb] & 0xff] ^ rk[r][i];
#pragma GCC unroll 8
    for (int i = 0; i < Nb; ++i) s[i] = u[i];
  }
  // The last round has no column mixing, hence the plain S box instead of the Te tables.
  for (int i = 0; i < Nb; ++i) {
    uint32_t w = (static_cast<uint32_t>(t.S[s[i] >> 24]) << 24) |
                 (static_cast<uint32_t>(t.S[(s[(i + C1) % Nb] >> 16) & 0xff]) << 16) |
                 (static_cast<uint32_t>(t.S[(s[(i + C2) % Nb] >> 8) & 0xff]) << 8) | t.S[s[(i + C3) % Nb] & 0xff];
    Store(out + 4 * i, w ^ rk[rounds][i]);
  }
}

// Mirrors EncryptColumns with the rows shifted the other way; adding Nb keeps the index from going
// negative, so column 0 with a shift of 1 reads column (0 + 4 - 1) % 4 = 3. It needs the schedule
// MakeKey prepares for decryption, not the encryption keys.
template <int Nb, int C1, int C2, int C3>
void DecryptColumns(const uint32_t (*dk)[8], int rounds, const uint8_t* in, uint8_t* out) {
  const Tables& t = T();
  uint32_t s[Nb], u[Nb];
  for (int i = 0; i < Nb; ++i) s[i] = Load(in + 4 * i) ^ dk[0][i];
  for (int r = 1; r < rounds; ++r) {
#pragma GCC unroll 8
    for (int i = 0; i < Nb; ++i)
      u[i] = t.Td[0][s[i] >> 24] ^ t.Td[1][(s[(i + Nb - C1) % Nb] >> 16) & 0xff] ^
             t.Td[2][(s[(i + Nb - C2) % Nb] >> 8) & 0xff] ^ t.Td[3][s[(i + Nb - C3) % Nb] & 0xff] ^ dk[r][i];
#pragma GCC unroll 8
    for (int i = 0; i < Nb; ++i) s[i] = u[i];
  }
  for (int i = 0; i < Nb; ++i) {
    uint32_t w = (static_cast<uint32_t>(t.Si[s[i] >> 24]) << 24) |
                 (static_cast<uint32_t>(t.Si[(s[(i + Nb - C1) % Nb] >> 16) & 0xff]) << 16) |
                 (static_cast<uint32_t>(t.Si[(s[(i + Nb - C2) % Nb] >> 8) & 0xff]) << 8) |
                 t.Si[s[(i + Nb - C3) % Nb] & 0xff];
    Store(out + 4 * i, w ^ dk[rounds][i]);
  }
}

[[noreturn]] void Fail(const char* text) { throw std::runtime_error(text); }

}  // namespace

VMRijndael::~VMRijndael() { Wipe(); }

// Clears key and chain bytes but leaves m_bKeySet and the sizes as they are, so it suits only an
// object that is about to go.
void VMRijndael::Wipe() {
  hx::SecureWipe(m_auEncryptKeys, sizeof m_auEncryptKeys);
  hx::SecureWipe(m_auDecryptKeys, sizeof m_auDecryptKeys);
  hx::SecureWipe(m_abInitialVector, sizeof m_abInitialVector);
  hx::SecureWipe(m_abChain, sizeof m_abChain);
}

void VMRijndael::MakeKey(const void* key, const void* chain, int keyLength, int blockSize) {
  // All checks come before any member is touched, so a throw leaves the earlier key and chain
  // working.
  if (!key) Fail("Empty key");
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) Fail("Incorrect key length");
  if (blockSize != 16 && blockSize != 24 && blockSize != 32) Fail("Incorrect block length");

  const Tables& t = T();
  const int nk = keyLength / 4, nb = blockSize / 4;
  // The longer of key and block decides: 16 and 16 bytes give 4 + 6 = 10 rounds, and 32 bytes in
  // either gives 14.
  const int rounds = (nk > nb ? nk : nb) + 6;
  const int total = nb * (rounds + 1);
  uint32_t w[(kMaxRounds + 1) * (kMaxBlockSize / 4)];
  const auto* k = static_cast<const uint8_t*>(key);
  for (int i = 0; i < nk; ++i) w[i] = Load(k + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    // The first word of each key-length group is rotated by a byte, substituted and XORed with a
    // round constant; i = nk uses rcon[0].
    if (i % nk == 0) {
      temp = (temp << 8) | (temp >> 24);
      temp = (static_cast<uint32_t>(t.S[temp >> 24]) << 24) | (static_cast<uint32_t>(t.S[(temp >> 16) & 0xff]) << 16) |
             (static_cast<uint32_t>(t.S[(temp >> 8) & 0xff]) << 8) | t.S[temp & 0xff];
      temp ^= t.rcon[i / nk - 1];
    } else if (nk > 6 && i % nk == 4) {
      // Only 32-byte keys, where nk is 8, get this extra substitution halfway through each group.
      temp = (static_cast<uint32_t>(t.S[temp >> 24]) << 24) | (static_cast<uint32_t>(t.S[(temp >> 16) & 0xff]) << 16) |
             (static_cast<uint32_t>(t.S[(temp >> 8) & 0xff]) << 8) | t.S[temp & 0xff];
    }
    w[i] = w[i - nk] ^ temp;
  }

  // Re-keying without a chain at the same block size keeps the chain where the last call left it.
  // The comparison needs the old m_iBlockSize, so it must precede the assignment below.
  if (chain || blockSize != m_iBlockSize) {
    hx::SecureWipe(m_abInitialVector, sizeof m_abInitialVector);
    hx::SecureWipe(m_abChain, sizeof m_abChain);
    m_bChainSet = false;
  }
  if (chain) {
    memcpy(m_abInitialVector, chain, static_cast<size_t>(blockSize));
    memcpy(m_abChain, chain, static_cast<size_t>(blockSize));
    m_bChainSet = true;
  }
  hx::SecureWipe(m_auEncryptKeys, sizeof m_auEncryptKeys);
  hx::SecureWipe(m_auDecryptKeys, sizeof m_auDecryptKeys);
  m_iKeyLength = keyLength;
  m_iBlockSize = blockSize;
  m_iRounds = rounds;
  for (int r = 0; r <= rounds; ++r)
    for (int i = 0; i < nb; ++i) m_auEncryptKeys[r][i] = w[r * nb + i];
  // The equivalent inverse cipher: the rounds in reverse order, the inner ones passed
  // through the inverse column mixing.
  for (int r = 0; r <= rounds; ++r)
    for (int i = 0; i < nb; ++i) {
      // Td includes the inverse substitution, so looking up S first cancels it and leaves only the
      // inverse column mixing. The first and last round keys are used unmixed.
      uint32_t v = m_auEncryptKeys[rounds - r][i];
      if (r > 0 && r < rounds)
        v = t.Td[0][t.S[v >> 24]] ^ t.Td[1][t.S[(v >> 16) & 0xff]] ^ t.Td[2][t.S[(v >> 8) & 0xff]] ^
            t.Td[3][t.S[v & 0xff]];
      m_auDecryptKeys[r][i] = v;
    }
  hx::SecureWipe(w, sizeof w);
  m_bKeySet = true;
}

void VMRijndael::EncryptBlock(const void* in, void* out) const {
  if (!m_bKeySet) Fail("Object not Initialized");
  const auto* src = static_cast<const uint8_t*>(in);
  auto* dst = static_cast<uint8_t*>(out);
  // MakeKey admits only 16, 24 and 32, so the default is 32. Eight columns shift rows 2 and 3 by 3
  // and 4 instead of 2 and 3.
  switch (m_iBlockSize) {
    case 16: EncryptColumns<4, 1, 2, 3>(m_auEncryptKeys, m_iRounds, src, dst); break;
    case 24: EncryptColumns<6, 1, 2, 3>(m_auEncryptKeys, m_iRounds, src, dst); break;
    default: EncryptColumns<8, 1, 3, 4>(m_auEncryptKeys, m_iRounds, src, dst); break;
  }
}

void VMRijndael::DecryptBlock(const void* in, void* out) const {
  if (!m_bKeySet) Fail("Object not Initialized");
  const auto* src = static_cast<const uint8_t*>(in);
  auto* dst = static_cast<uint8_t*>(out);
  switch (m_iBlockSize) {
    case 16: DecryptColumns<4, 1, 2, 3>(m_auDecryptKeys, m_iRounds, src, dst); break;
    case 24: DecryptColumns<6, 1, 2, 3>(m_auDecryptKeys, m_iRounds, src, dst); break;
    default: DecryptColumns<8, 1, 3, 4>(m_auDecryptKeys, m_iRounds, src, dst); break;
  }
}

void VMRijndael::CheckModeReady(size_t n, int mode) const {
  if (!m_bKeySet) Fail("Object not Initialized");
  if ((mode == CBC || mode == CFB) && !m_bChainSet) Fail("Object not Initialized");
  // Zero is tested separately because 0 % size would pass as a multiple.
  if (n == 0 || n % static_cast<size_t>(m_iBlockSize) != 0) Fail("Data not multiple of Block Size");
}

size_t VMRijndael::Encrypt(const void* in, void* out, size_t n, int mode) {
  CheckModeReady(n, mode);
  const auto* src = static_cast<const uint8_t*>(in);
  auto* dst = static_cast<uint8_t*>(out);
  const size_t bs = static_cast<size_t>(m_iBlockSize);
  const size_t blocks = n / bs;
  uint8_t pad[kMaxBlockSize];
  for (size_t b = 0; b < blocks; ++b, src += bs, dst += bs) {
    // The plaintext is XORed into the chain and encrypted in place, so the chain ends up as the
    // ciphertext block that the next block needs.
    if (mode == CBC) {
      for (size_t i = 0; i < bs; ++i) m_abChain[i] ^= src[i];
      EncryptBlock(m_abChain, m_abChain);
      memcpy(dst, m_abChain, bs);
    } else if (mode == CFB) {
      // The encrypted chain serves as a key stream for one whole block. src[i] is read before
      // dst[i] is written, so working in place is fine, and the chain takes the ciphertext.
      EncryptBlock(m_abChain, pad);
      for (size_t i = 0; i < bs; ++i) m_abChain[i] = dst[i] = pad[i] ^ src[i];
    } else {
      EncryptBlock(src, dst);
    }
  }
  hx::SecureWipe(pad, sizeof pad);
  return blocks;
}

size_t VMRijndael::Decrypt(const void* in, void* out, size_t n, int mode) {
  CheckModeReady(n, mode);
  const auto* src = static_cast<const uint8_t*>(in);
  auto* dst = static_cast<uint8_t*>(out);
  const size_t bs = static_cast<size_t>(m_iBlockSize);
  const size_t blocks = n / bs;
  uint8_t pad[kMaxBlockSize], saved[kMaxBlockSize];
  for (size_t b = 0; b < blocks; ++b, src += bs, dst += bs) {
    if (mode == CBC) {
      // The ciphertext is saved first because DecryptBlock may overwrite it when both buffers are
      // the same, and it has to become the next chain.
      memcpy(saved, src, bs);
      DecryptBlock(src, dst);
      for (size_t i = 0; i < bs; ++i) dst[i] ^= m_abChain[i];
      memcpy(m_abChain, saved, bs);
    } else if (mode == CFB) {
      // CFB runs the block cipher forwards in both directions.
      EncryptBlock(m_abChain, pad);
      memcpy(saved, src, bs);
      for (size_t i = 0; i < bs; ++i) dst[i] = pad[i] ^ saved[i];
      memcpy(m_abChain, saved, bs);
    } else {
      DecryptBlock(src, dst);
    }
  }
  hx::SecureWipe(pad, sizeof pad);
  hx::SecureWipe(saved, sizeof saved);
  return blocks;
}
