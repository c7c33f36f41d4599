#pragma once
// The answer to an SMTP AUTH CRAM-MD5 challenge (RFC 2195): the user name, a space and the
// HMAC-MD5 (RFC 2104) of the decoded challenge keyed with the password, as 32 lower-case
// hex digits, all Base64-encoded.
//
// The password, user name and last response are wiped when replaced and when the object
// goes.
#include <cstddef>
#include <cstdint>

// HMAC-MD5 of data keyed with key; a key longer than 64 bytes is first replaced by its
// digest.
void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t n, uint8_t digest[16]);

class VMChallengeResponseMd5 {
 public:
  static constexpr int kBufferSize = 500;

  VMChallengeResponseMd5() = default;
  virtual ~VMChallengeResponseMd5();
  VMChallengeResponseMd5(const VMChallengeResponseMd5&) = delete;
  VMChallengeResponseMd5& operator=(const VMChallengeResponseMd5&) = delete;

  // A null name is a failed precondition; an empty one is ignored; otherwise a copy is kept.
  void SetUserName(const char* name);
  void SetPassword(const char* pass);
  const char* GetUserName() const { return m_szUserName; }
  const char* GetPassword() const { return m_szPassword; }

  // The Base64 response to a Base64 server challenge, owned by this object until the next
  // call; null for an empty challenge, a missing name or password, or a challenge or
  // response too long for the 500-byte buffers.
  const char* ComputeResponse(const char* ServerChallenge);

 private:
  static void Release(char*& text);
  static char* Copy(const char* text);

  char* m_szPassword = nullptr;
  char* m_szUserName = nullptr;
  char* m_szResponse = nullptr;
};
