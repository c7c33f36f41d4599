#pragma once
// A network share mapped to the first free drive letter, for the network-drive built-ins.
// Failures keep the captured error code and text, and for connection errors a fixed
// description of the code.
#include <cstdint>

#include "runtime/os/VMSysLastError.h"

// The first letter from 'z' down to 'g' that has no network connection, or 255.
unsigned char FindFreeDriveLetter();

class VMNetworkDrive : public VMSysLastError {
 public:
  explicit VMNetworkDrive(bool disconnectOnDestruction = false);
  ~VMNetworkDrive() override;
  VMNetworkDrive(const VMNetworkDrive&) = delete;
  VMNetworkDrive& operator=(const VMNetworkDrive&) = delete;

  // False at once when this object holds a connection already.
  bool Connect(const char* remoteName, const char* userName, const char* password);
  // Stores the letter in localName[0]; an empty user name or password counts as none.
  bool ConnectToFreeLetter(char* localName, const char* remoteName, const char* password, const char* userName);
  void Disconnect(char driveLetter);

  const VMString& GetMessage() const { return m_sMessage; }
  bool GetLastResult() const { return m_bLastResult != 0; }
  bool IsConnected() const { return m_bConnected != 0; }
  // Letter, ":", "\\" once connected ("Z:\\").
  const char* GetLocalName() const { return m_szLocalName; }

  // The fixed description of a connection error code, or null for another code.
  static const char* ConnectionErrorMessage(uint32_t code);

 private:
  VMString m_sMessage;
  uint8_t m_bLastResult = 0;
  uint8_t m_bConnected = 0;
  uint8_t m_bDisconnectOnDestruction = 0;
  char m_szLocalName[4] = {0, 0, 0, 0};
};
