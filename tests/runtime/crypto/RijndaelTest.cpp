/*
 * Checks VMRijndael against published vectors, against a second, slow implementation and against
 * itself through round trips. Keys and chains go in through MakeKey, buffers mostly pass through
 * Crypt, and most results are compared as hex text. CBC and CFB calls advance the chain inside the
 * object, so a test that wants the stream to start over keys the object again or uses another one.
 * The slow implementation encrypts single blocks only, so the modes on 24 and 32 byte blocks are
 * covered by round trips, by splitting calls and by rebuilding one CFB block by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "CryptoTestUtil.h"
#include "runtime/crypto/VMRijndael.h"

using crypto_test::Hex;
using crypto_test::Unhex;

namespace {

// Textbook Rijndael on a byte state of 4 rows by Nb columns, written from the cipher's
// definition (S-box by brute-force inversion, one step at a time): the reference for the
// block sizes that have no published vectors.
class ReferenceRijndael {
 public:
  // Expands the key into one flat byte schedule that AddRoundKey later slices by round. Key and
  // block sizes are in bytes and must be multiples of 4, since both are divided into 4-byte
  // columns.
  ReferenceRijndael(const std::vector<uint8_t>& key, int blockSize) : m_nb(blockSize / 4), m_s(SBox()) {
    const int nk = static_cast<int>(key.size()) / 4;
    // The larger of key and block decides the rounds: a 16-byte key with a 32-byte block gives
    // max(4, 8) + 6 = 14.
    m_rounds = std::max(nk, m_nb) + 6;
    // One block of key material per round, plus one that is mixed in before round 1. A 16-byte key
    // and block need 4 * 4 * 11 = 176 bytes.
    m_w.assign(static_cast<size_t>(4 * m_nb * (m_rounds + 1)), 0);
    std::copy(key.begin(), key.end(), m_w.begin());
    // The round constant doubles in the field, not as an integer, so 0x80 is followed by 0x1b.
    // Short keys with wide blocks get that far: a 16-byte key and 32-byte block make 120 words and
    // step the constant 29 times.
    uint8_t rcon = 1;
    for (int i = nk; i < m_nb * (m_rounds + 1); ++i) {
      uint8_t t[4] = {m_w[4 * (i - 1)], m_w[4 * (i - 1) + 1], m_w[4 * (i - 1) + 2], m_w[4 * (i - 1) + 3]};
      if (i % nk == 0) {
        // Rotates the word by one byte and substitutes it in the same step. It goes to a second
        // array because t[0] is still needed for the last byte.
        uint8_t r[4] = {m_s[t[1]], m_s[t[2]], m_s[t[3]], m_s[t[0]]};
        r[0] ^= rcon;
        rcon = Mul(rcon, 2);
        std::memcpy(t, r, 4);
      } else if (nk > 6 && i % nk == 4) {
        // Among the key sizes tested only 32 bytes (nk = 8) gets this extra substitution, halfway
        // between two rotated words: i = 12, 20, 28 and so on.
        for (auto& b : t) b = m_s[b];
      }
      // Reaches back nk words, which is why the loop starts at nk, directly after the copied key.
      for (int j = 0; j < 4; ++j) m_w[4 * i + j] = m_w[4 * (i - nk) + j] ^ t[j];
    }
  }

  // Works on a copy, so the input stays as it was. The input must be exactly one block, because
  // the column loops count by m_nb and not by the vector's size.
  std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& in) const {
    std::vector<uint8_t> st(in);  // byte 4c + r is row r of column c
    AddRoundKey(st, 0);
    for (int round = 1; round <= m_rounds; ++round) {
      for (auto& b : st) b = m_s[b];
      // Rows 2 and 3 move by 2 and 3 columns in states of 4 or 6 columns, but by 3 and 4 when
      // there are 8.
      const int shifts[4] = {0, 1, m_nb == 8 ? 3 : 2, m_nb == 8 ? 4 : 3};
      // The rows move into a second buffer, since moving them in place would overwrite bytes that
      // later columns still have to read. With 4 columns, row 1 of column 3 comes from column (3 +
      // 1) % 4 = 0.
      std::vector<uint8_t> shifted(st.size());
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < m_nb; ++c) shifted[4 * c + r] = st[4 * ((c + shifts[r]) % m_nb) + r];
      st = shifted;
      // The last round leaves out the column mixing, as the cipher defines it; with it the final
      // key addition would give a different ciphertext.
      if (round != m_rounds)
        for (int c = 0; c < m_nb; ++c) {
          uint8_t* a = &st[4 * c];
          // All four old bytes enter every new byte, so they are saved before a[0] is overwritten.
          uint8_t b0 = a[0], b1 = a[1], b2 = a[2], b3 = a[3];
          a[0] = Mul(b0, 2) ^ Mul(b1, 3) ^ b2 ^ b3;
          a[1] = b0 ^ Mul(b1, 2) ^ Mul(b2, 3) ^ b3;
          a[2] = b0 ^ b1 ^ Mul(b2, 2) ^ Mul(b3, 3);
          a[3] = Mul(b0, 3) ^ b1 ^ b2 ^ Mul(b3, 2);
        }
      AddRoundKey(st, round);
    }
    return st;
  }

  int Rounds() const { return m_rounds; }

 private:
  // Fills a static table on the first call and returns the same array afterwards, so the search of
  // about 65,000 field multiplications is not repeated for each reference object.
  static const uint8_t* SBox() {
    static uint8_t box[256];
    static bool built = false;
    if (built) return box;
    for (int x = 0; x < 256; ++x) {
      // Zero has no inverse and keeps 0: the loop condition fails at once for x = 0, and its entry
      // becomes 0x63.
      uint8_t inv = 0;
      for (int y = 1; y < 256 && x; ++y)
        if (Mul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) inv = static_cast<uint8_t>(y);
      uint8_t s = 0x63;
      // Each output bit is the XOR of five bits of the inverse and the matching bit of 0x63. For x
      // = 1 the inverse is 1, bits 0 to 4 come out set, and 0x63 ^ 0x1f gives 0x7c.
      for (int bit = 0; bit < 8; ++bit) {
        int v = ((inv >> bit) ^ (inv >> ((bit + 4) % 8)) ^ (inv >> ((bit + 5) % 8)) ^ (inv >> ((bit + 6) % 8)) ^
                 (inv >> ((bit + 7) % 8))) & 1;
        s ^= static_cast<uint8_t>(v << bit);
      }
      box[x] = s;
    }
    built = true;
    return box;
  }
  // Multiplies in the cipher's byte field by shift and XOR. When doubling pushes a bit out of the
  // byte, 0x1b is folded back in: Mul(0x80, 2) shifts to 0x100, drops the high bit and returns
  // 0x1b.
  static uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    for (; b; b >>= 1) {
      if (b & 1) p ^= a;
      a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    }
    return p;
  }
  // Round n uses the block-sized slice that starts at 4 * m_nb * n. For 4 columns, round 10 reads
  // bytes 160 to 175, the end of the 176-byte schedule.
  void AddRoundKey(std::vector<uint8_t>& st, int round) const {
    for (size_t i = 0; i < st.size(); ++i) st[i] ^= m_w[static_cast<size_t>(4 * m_nb * round) + i];
  }

  int m_nb;
  int m_rounds = 0;
  // Borrowed from the static table in SBox, so there is nothing to free.
  const uint8_t* m_s;
  // Schedule word i occupies bytes 4 * i to 4 * i + 3.
  std::vector<uint8_t> m_w;
};

// Runs one call over the whole buffer and checks the returned block count on the way. The cipher
// is taken by reference because its chain must move on: a second Crypt on the same object
// continues the stream in CBC and CFB.
std::vector<uint8_t> Crypt(VMRijndael& cipher, bool encrypt, const std::vector<uint8_t>& in, int mode) {
  std::vector<uint8_t> out(in.size());
  size_t blocks = encrypt ? cipher.Encrypt(in.data(), out.data(), in.size(), mode)
                          : cipher.Decrypt(in.data(), out.data(), in.size(), mode);
  EXPECT_EQ(blocks, in.size() / static_cast<size_t>(cipher.GetBlockSize()));
  return out;
}

std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  // This marker equals none of the expected texts, so a call that wrongly succeeds fails the
  // comparison and shows why.
  return "(nothing thrown)";
}

}  // namespace

TEST(RijndaelTest, Fips197BlockVectors) {
  // The round count is part of the case: with 16-byte blocks it follows the key alone, 10, 12 or
  // 14 for 16, 24 or 32 bytes.
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
    int rounds;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32", 10},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto key = Unhex(c.key);
    VMRijndael cipher;
    // No chain is passed, since the single-block calls below work without one.
    cipher.MakeKey(key.data(), nullptr, static_cast<int>(key.size()), 16);
    EXPECT_EQ(cipher.GetRounds(), c.rounds);
    auto plain = Unhex(c.plain);
    uint8_t out[16], back[16];
    cipher.EncryptBlock(plain.data(), out);
    EXPECT_EQ(Hex(out, 16), c.cipher);
    cipher.DecryptBlock(out, back);
    EXPECT_EQ(Hex(back, 16), c.plain);
  }
}

// Four blocks per case, so in the chained modes three of them depend on a chain value produced
// during the call and not on the one given to MakeKey.
TEST(RijndaelTest, Sp80038aModeVectors) {
  const char* kPlain =
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
  const char* kIv = "000102030405060708090a0b0c0d0e0f";
  const char* kKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
  const char* kKey192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
  const char* kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
  struct Case {
    const char* name;
    const char* key;
    int mode;
    const char* cipher;
  };
  const Case cases[] = {
      {"ECB-AES128", kKey128, VMRijndael::ECB,
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
      {"ECB-AES192", kKey192, VMRijndael::ECB,
       "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
       "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
      {"ECB-AES256", kKey256, VMRijndael::ECB,
       "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
       "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
      {"CBC-AES128", kKey128, VMRijndael::CBC,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"CBC-AES256", kKey256, VMRijndael::CBC,
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
      {"CFB128-AES128", kKey128, VMRijndael::CFB,
       "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
       "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
      {"CFB128-AES192", kKey192, VMRijndael::CFB,
       "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
       "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff"},
  };
  const auto plain = Unhex(kPlain);
  const auto iv = Unhex(kIv);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = Unhex(c.key);
    // Encryption moves the chain, so decryption gets its own object that still starts from the
    // given chain.
    VMRijndael encryptor, decryptor;
    encryptor.MakeKey(key.data(), iv.data(), static_cast<int>(key.size()), 16);
    decryptor.MakeKey(key.data(), iv.data(), static_cast<int>(key.size()), 16);
    EXPECT_EQ(Hex(Crypt(encryptor, true, plain, c.mode)), c.cipher);
    EXPECT_EQ(Hex(Crypt(decryptor, false, Unhex(c.cipher), c.mode)), kPlain);
  }
}

TEST(RijndaelTest, ChainCarriesAcrossCalls) {
  // One call over four blocks equals four calls of one block, in both directions and both
  // chained modes.
  std::mt19937_64 rng(7);
  for (int bs : {16, 24, 32})
    for (int mode : {VMRijndael::CBC, VMRijndael::CFB}) {
      SCOPED_TRACE(testing::Message() << "block " << bs << " mode " << mode);
      auto key = crypto_test::RandomBytes(rng, 32);
      auto iv = crypto_test::RandomBytes(rng, static_cast<size_t>(bs));
      auto plain = crypto_test::RandomBytes(rng, static_cast<size_t>(4 * bs));
      VMRijndael whole, pieces;
      whole.MakeKey(key.data(), iv.data(), 24, bs);
      pieces.MakeKey(key.data(), iv.data(), 24, bs);
      auto once = Crypt(whole, true, plain, mode);
      std::vector<uint8_t> split;
      // Each pass encrypts one block and relies on the chain the previous pass left in pieces. If
      // a call began again from iv, the first block would still match and the second would not.
      for (int b = 0; b < 4; ++b) {
        std::vector<uint8_t> block(plain.begin() + b * bs, plain.begin() + (b + 1) * bs);
        auto out = Crypt(pieces, true, block, mode);
        split.insert(split.end(), out.begin(), out.end());
      }
      EXPECT_EQ(Hex(once), Hex(split));
      // A new key with the same chain restarts the stream for decryption.
      whole.MakeKey(key.data(), iv.data(), 24, bs);
      // Splitting the ciphertext after two blocks checks the same carry for decryption: rest comes
      // out right only if the call on first left the second ciphertext block as the chain.
      std::vector<uint8_t> first(once.begin(), once.begin() + 2 * bs), rest(once.begin() + 2 * bs, once.end());
      auto back = Crypt(whole, false, first, mode);
      auto back2 = Crypt(whole, false, rest, mode);
      back.insert(back.end(), back2.begin(), back2.end());
      EXPECT_EQ(Hex(back), Hex(plain));
    }
}

TEST(RijndaelTest, EveryKeyAndBlockSizeMatchesTheReference) {
  // The fixed seed gives the generator the same sequence on every run, so a failing trial can be
  // reproduced.
  std::mt19937_64 rng(2024);
  struct Rounds {
    int key, block, rounds;
  };
  // The table states the rule max(key, block) / 4 + 6 as plain numbers, so that both
  // implementations are held to it. Key 24 with block 32 gives 8 + 6 = 14.
  const Rounds expected[] = {{16, 16, 10}, {16, 24, 12}, {16, 32, 14}, {24, 16, 12}, {24, 24, 12},
                             {24, 32, 14}, {32, 16, 14}, {32, 24, 14}, {32, 32, 14}};
  for (const Rounds& r : expected) {
    SCOPED_TRACE(testing::Message() << "key " << r.key << " block " << r.block);
    for (int trial = 0; trial < 8; ++trial) {
      auto key = crypto_test::RandomBytes(rng, static_cast<size_t>(r.key));
      auto iv = crypto_test::RandomBytes(rng, static_cast<size_t>(r.block));
      // Three blocks let the modes below go beyond the block that uses the initial chain.
      auto plain = crypto_test::RandomBytes(rng, static_cast<size_t>(3 * r.block));
      ReferenceRijndael reference(key, r.block);
      VMRijndael cipher;
      cipher.MakeKey(key.data(), iv.data(), r.key, r.block);
      ASSERT_EQ(cipher.GetRounds(), r.rounds);
      ASSERT_EQ(reference.Rounds(), r.rounds);

      // The single-block calls are compared with the reference in the forward direction;
      // decryption is then checked by getting the same block back.
      std::vector<uint8_t> block(plain.begin(), plain.begin() + r.block);
      std::vector<uint8_t> out(static_cast<size_t>(r.block)), back(static_cast<size_t>(r.block));
      cipher.EncryptBlock(block.data(), out.data());
      EXPECT_EQ(Hex(out), Hex(reference.Encrypt(block)));
      cipher.DecryptBlock(out.data(), back.data());
      EXPECT_EQ(Hex(back), Hex(block));

      for (int mode : {VMRijndael::ECB, VMRijndael::CBC, VMRijndael::CFB}) {
        VMRijndael enc, dec;
        enc.MakeKey(key.data(), iv.data(), r.key, r.block);
        dec.MakeKey(key.data(), iv.data(), r.key, r.block);
        auto encrypted = Crypt(enc, true, plain, mode);
        // A cipher that merely copied its input would pass the round trip below, so the output
        // must also differ from the plaintext.
        EXPECT_NE(Hex(encrypted), Hex(plain));
        EXPECT_EQ(Hex(Crypt(dec, false, encrypted, mode)), Hex(plain)) << "mode " << mode;
      }
    }
  }
}

// CFB XORs the data with an encrypted chain in both directions. The test rebuilds that pad by hand
// for one 32-byte block, so a decryption that used the inverse cipher would fail.
TEST(RijndaelTest, CfbDecryptionRunsTheCipherForwards) {
  std::mt19937_64 rng(3);
  auto key = crypto_test::RandomBytes(rng, 16);
  auto iv = crypto_test::RandomBytes(rng, 32);
  auto data = crypto_test::RandomBytes(rng, 32);
  VMRijndael cipher;
  cipher.MakeKey(key.data(), iv.data(), 16, 32);
  std::vector<uint8_t> pad(32);
  // Uses the same object as the CFB call that follows, which therefore also requires that
  // EncryptBlock leaves the chain alone.
  cipher.EncryptBlock(iv.data(), pad.data());
  auto out = Crypt(cipher, false, data, VMRijndael::CFB);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(out[i], pad[i] ^ data[i]);
}

TEST(RijndaelTest, OtherModeValuesAreEcbAndBuffersMayOverlap) {
  std::mt19937_64 rng(11);
  auto key = crypto_test::RandomBytes(rng, 16);
  auto iv = crypto_test::RandomBytes(rng, 16);
  auto plain = crypto_test::RandomBytes(rng, 64);
  VMRijndael cipher;
  cipher.MakeKey(key.data(), iv.data(), 16, 16);
  auto ecb = Crypt(cipher, true, plain, VMRijndael::ECB);
  // One object can serve all three calls without being keyed again, because ECB output does not
  // depend on earlier calls.
  EXPECT_EQ(Hex(Crypt(cipher, true, plain, 3)), Hex(ecb));
  EXPECT_EQ(Hex(Crypt(cipher, true, plain, -1)), Hex(ecb));

  for (int mode : {VMRijndael::ECB, VMRijndael::CBC, VMRijndael::CFB}) {
    VMRijndael a, b;
    a.MakeKey(key.data(), iv.data(), 16, 16);
    b.MakeKey(key.data(), iv.data(), 16, 16);
    auto expected = Crypt(a, true, plain, mode);
    // Source and destination are the same memory here. In chained decryption the ciphertext block
    // is also the next chain value, so it has to be kept before the plaintext is written over it.
    std::vector<uint8_t> buffer(plain);
    b.Encrypt(buffer.data(), buffer.data(), buffer.size(), mode);
    EXPECT_EQ(Hex(buffer), Hex(expected)) << "mode " << mode;
    // Puts the chain back to iv; without this, CBC and CFB would decrypt the first block with the
    // chain left by the encryption.
    b.MakeKey(key.data(), iv.data(), 16, 16);
    b.Decrypt(buffer.data(), buffer.data(), buffer.size(), mode);
    EXPECT_EQ(Hex(buffer), Hex(plain)) << "mode " << mode;
  }
}

TEST(RijndaelTest, RefusedCallsThrowTheirTextsAndChangeNothing) {
  const std::vector<uint8_t> key(32, 0x5a), iv(32, 0x33), data(48, 0x11);
  std::vector<uint8_t> out(48);
  // Three objects in three states: without a key, with key and chain, and with a key but no chain.
  // The cases below hold them by reference and run later, in table order.
  VMRijndael fresh;
  EXPECT_FALSE(fresh.IsKeySet());
  VMRijndael keyed;
  keyed.MakeKey(key.data(), iv.data(), 16, 16);
  VMRijndael noChain;
  noChain.MakeKey(key.data(), nullptr, 16, 16);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"null key", [&] { fresh.MakeKey(nullptr, nullptr, 16, 16); }, "Empty key"},
      {"key of 20", [&] { fresh.MakeKey(key.data(), nullptr, 20, 16); }, "Incorrect key length"},
      {"block of 20", [&] { fresh.MakeKey(key.data(), nullptr, 16, 20); }, "Incorrect block length"},
      {"unkeyed block", [&] { fresh.EncryptBlock(data.data(), out.data()); }, "Object not Initialized"},
      {"unkeyed decrypt block", [&] { fresh.DecryptBlock(data.data(), out.data()); }, "Object not Initialized"},
      {"unkeyed buffer", [&] { fresh.Encrypt(data.data(), out.data(), 16, 0); }, "Object not Initialized"},
      {"zero bytes", [&] { keyed.Encrypt(data.data(), out.data(), 0, 0); }, "Data not multiple of Block Size"},
      {"17 bytes", [&] { keyed.Decrypt(data.data(), out.data(), 17, 1); }, "Data not multiple of Block Size"},
      {"CBC without chain", [&] { noChain.Encrypt(data.data(), out.data(), 16, 1); }, "Object not Initialized"},
      {"CFB without chain", [&] { noChain.Decrypt(data.data(), out.data(), 16, 2); }, "Object not Initialized"},
  };
  // Order matters: the three refused MakeKey calls run first, so the unkeyed cases after them also
  // show that a refusal left no half-set key behind.
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.text) << c.what;
  EXPECT_FALSE(fresh.IsKeySet());
  EXPECT_NO_THROW(noChain.Encrypt(data.data(), out.data(), 48, 0));  // ECB needs no chain

  // A refused re-key leaves the working key and chain as they were.
  VMRijndael reference;
  reference.MakeKey(key.data(), iv.data(), 16, 16);
  EXPECT_THROW(keyed.MakeKey(key.data(), iv.data(), 16, 40), std::exception);
  EXPECT_EQ(keyed.GetBlockSize(), 16);
  // Both objects must still be at the start of the chain, so this also proves that the refused
  // calls of 0 and 17 bytes on keyed did not move it.
  EXPECT_EQ(Hex(Crypt(keyed, true, data, VMRijndael::CBC)), Hex(Crypt(reference, true, data, VMRijndael::CBC)));

  // A new block size without a new chain leaves the chained modes without one.
  keyed.MakeKey(key.data(), nullptr, 16, 24);
  // 48 bytes are two whole blocks of 24, so the length is valid and the refusal can only come from
  // the chain.
  EXPECT_EQ(ThrownText([&] { keyed.Encrypt(data.data(), out.data(), 48, 1); }), "Object not Initialized");
  keyed.MakeKey(key.data(), iv.data(), 16, 24);
  EXPECT_NO_THROW(keyed.Encrypt(data.data(), out.data(), 48, 1));
}

TEST(RijndaelTest, ReKeyingKeepsTheChainWhenNoneIsGiven) {
  std::mt19937_64 rng(5);
  auto key1 = crypto_test::RandomBytes(rng, 16), key2 = crypto_test::RandomBytes(rng, 32);
  auto iv = crypto_test::RandomBytes(rng, 16);
  auto plain = crypto_test::RandomBytes(rng, 32);
  VMRijndael a, b;
  a.MakeKey(key1.data(), iv.data(), 16, 16);
  // Nothing is encrypted between the two calls, so the chain kept for the new key is still iv, and
  // the result must equal that of b, which got key2 and iv together. The key length changes, the
  // block size does not.
  a.MakeKey(key2.data(), nullptr, 32, 16);
  b.MakeKey(key2.data(), iv.data(), 32, 16);
  EXPECT_EQ(Hex(Crypt(a, true, plain, VMRijndael::CBC)), Hex(Crypt(b, true, plain, VMRijndael::CBC)));
}
