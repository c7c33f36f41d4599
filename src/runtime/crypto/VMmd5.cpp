/*
 * Guards the MD5 core with a flag so that it is padded once per message. Finalize stores the
 * result in m_abDigest, from which both getters read, and Reset starts the next message.
 */
#include "runtime/crypto/VMmd5.h"

#include <cstring>

#include "runtime/crypto/SecureWipe.h"

VMmd5::~VMmd5() { hx::SecureWipe(m_abDigest, sizeof m_abDigest); }

void VMmd5::Reset() {
  m_oCore.Reset();
  memset(m_abDigest, 0, sizeof m_abDigest);
  m_Finalized = false;
}

int VMmd5::Update(const void* bytes, size_t count) {
  if (m_Finalized) return 1;
  m_oCore.Update(bytes, count);
  return 0;
}

int VMmd5::Finalize() {
  if (m_Finalized) return 1;
  // Final alters the core's state, so running it twice would give a different digest.
  m_oCore.Final(m_abDigest);
  m_Finalized = true;
  return 0;
}

std::vector<uint8_t> VMmd5::GetDigest() const {
  if (!m_Finalized) return {};
  return std::vector<uint8_t>(m_abDigest, m_abDigest + sizeof m_abDigest);
}

VMString VMmd5::GetHexDigest() const {
  if (!m_Finalized) return VMString();
  char text[2 * VMMd5Core::kDigestSize + 1];
  VMMd5Core::ToHex(m_abDigest, text);
  return VMString(text);
}
