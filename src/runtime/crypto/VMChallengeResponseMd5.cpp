/*
 * Builds the reply to a CRAM-MD5 challenge from a stored user name and password. Both must be set
 * before ComputeResponse, which decodes the challenge, runs HmacMd5 over it and encodes the name
 * and hex digest into a string the object owns. The three owned strings are made by Copy and wiped
 * and freed by Release.
 */
#include "runtime/crypto/VMChallengeResponseMd5.h"

#include <cstring>

#include "engine/VMAssert.h"
#include "runtime/crypto/SecureWipe.h"
#include "runtime/crypto/VMBase64.h"
#include "runtime/crypto/VMMd5Core.h"

void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t n, uint8_t digest[16]) {
  // The zero fill pads a short key to 64 bytes; a longer key leaves its 16-byte digest here,
  // followed by zeros.
  uint8_t block[VMMd5Core::kBlockSize] = {};
  uint8_t pad[VMMd5Core::kBlockSize];
  uint8_t inner[VMMd5Core::kDigestSize];
  if (keyLength > VMMd5Core::kBlockSize) {
    VMMd5Core hash;
    hash.Update(key, keyLength);
    hash.Final(block);
  } else if (keyLength > 0) {
    memcpy(block, key, keyLength);
  }
  VMMd5Core hash;
  for (int i = 0; i < VMMd5Core::kBlockSize; ++i) pad[i] = block[i] ^ 0x36;
  hash.Update(pad, sizeof pad);
  hash.Update(data, n);
  hash.Final(inner);
  hash.Reset();
  // The outer pad starts again from the untouched key block: a key byte 0x61 gave 0x57 in the
  // inner pad and gives 0x3d here.
  for (int i = 0; i < VMMd5Core::kBlockSize; ++i) pad[i] = block[i] ^ 0x5c;
  hash.Update(pad, sizeof pad);
  hash.Update(inner, sizeof inner);
  hash.Final(digest);
  hx::SecureWipe(block, sizeof block);
  hx::SecureWipe(pad, sizeof pad);
  hx::SecureWipe(inner, sizeof inner);
}

VMChallengeResponseMd5::~VMChallengeResponseMd5() {
  Release(m_szPassword);
  Release(m_szUserName);
  Release(m_szResponse);
}

void VMChallengeResponseMd5::Release(char*& text) {
  if (!text) return;
  hx::SecureWipe(text, strlen(text));
  delete[] text;
  text = nullptr;
}

char* VMChallengeResponseMd5::Copy(const char* text) {
  size_t n = strlen(text);
  char* copy = new char[n + 1];
  memcpy(copy, text, n + 1);
  return copy;
}

void VMChallengeResponseMd5::SetUserName(const char* name) {
  if (!VM_ASSERT(name != nullptr, "name", __FILE__, __LINE__)) return;
  if (!*name) return;
  // Copied before the old name is released, since the argument may be the pointer GetUserName
  // returned.
  char* copy = Copy(name);
  Release(m_szUserName);
  m_szUserName = copy;
}

void VMChallengeResponseMd5::SetPassword(const char* pass) {
  if (!VM_ASSERT(pass != nullptr, "pass != NULL", __FILE__, __LINE__)) return;
  if (!*pass) return;
  char* copy = Copy(pass);
  Release(m_szPassword);
  m_szPassword = copy;
}

const char* VMChallengeResponseMd5::ComputeResponse(const char* ServerChallenge) {
  // Released before any check, so a pointer from an earlier call is dead even when this one
  // returns null.
  Release(m_szResponse);
  if (!VM_ASSERT(ServerChallenge != nullptr, "ServerChallenge != NULL", __FILE__, __LINE__)) return nullptr;
  if (!*ServerChallenge) return nullptr;
  if (!VM_ASSERT(m_szPassword != nullptr, "m_szPassword != NULL", __FILE__, __LINE__)) return nullptr;
  if (!VM_ASSERT(m_szUserName != nullptr, "m_szUserName != NULL", __FILE__, __LINE__)) return nullptr;

  uint8_t challenge[kBufferSize];
  int challengeLength = kBufferSize;
  uint8_t digest[VMMd5Core::kDigestSize];
  char text[kBufferSize];
  char encoded[kBufferSize];
  const char* result = nullptr;
  if (VMBase64::Decode(ServerChallenge, challenge, &challengeLength)) {
    HmacMd5(reinterpret_cast<const uint8_t*>(m_szPassword), strlen(m_szPassword), challenge,
            static_cast<size_t>(challengeLength), digest);
    char hex[2 * VMMd5Core::kDigestSize + 1];
    VMMd5Core::ToHex(digest, hex);
    size_t nameLength = strlen(m_szUserName);
    // Keeps the text inside its buffer. The encoding sets the tighter limit: a name of 339
    // characters makes 372 bytes and 497 encoded with the terminator, while one more makes 501 and
    // EncodeText refuses it.
    if (nameLength + 1 + 32 < sizeof text) {
      memcpy(text, m_szUserName, nameLength);
      text[nameLength] = ' ';
      memcpy(text + nameLength + 1, hex, sizeof hex);
      if (VMBase64::EncodeText(text, encoded, kBufferSize)) {
        m_szResponse = Copy(encoded);
        result = m_szResponse;
      }
    }
    hx::SecureWipe(hex, sizeof hex);
  }
  // Failures above fall through to here instead of returning, so the buffers are wiped on every
  // path that filled them.
  hx::SecureWipe(challenge, sizeof challenge);
  hx::SecureWipe(digest, sizeof digest);
  hx::SecureWipe(text, sizeof text);
  hx::SecureWipe(encoded, sizeof encoded);
  return result;
}
