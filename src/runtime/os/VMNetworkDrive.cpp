/*
 * Maps a remote disk to a free drive letter and can release it when the object is destroyed.
 * Connect calls ConnectToFreeLetter, which gets a letter from FindFreeDriveLetter and attaches the
 * remote name to it; only on success is the local name stored and m_bConnected set. While that
 * flag is set a second Connect is refused, and the destructor reads it to tell whether there is a
 * drive to release.
 */
#include "runtime/os/VMNetworkDrive.h"

#include <string>

#include "platform/NetworkDrives.h"
#include "platform/Win32Error.h"

namespace {

struct ConnectionMessage {
  uint32_t code;
  const char* text;
};

const ConnectionMessage kMessages[] = {
    {5, "Access to the network resource was denied."},
    {66, "The type of local device and the type of network resource do not match."},
    {67,
     "The value specified by lpRemoteName is not acceptable to any network resource provider. The resource name "
     "is invalid, or the named resource cannot be located."},
    {85, "The local device specified is already connected to a network resource."},
    {86, "The specified password is invalid."},
    {170, "The router or provider is busy, possibly initializing. The caller should retry."},
    {1200, "The value specified by lpLocalName is invalid."},
    {1202, "An entry for the device specified is already in the user profile."},
    {1203, "A network component has not started, or the specified name could not be handled."},
    {1204, "The value specified by lpProvider does not match any provider."},
    {1205, "The system is unable to open the user profile to process persistent connections."},
    {1206, "The user profile is in an incorrect format."},
    {1208,
     "A network-specific error occured. Call the WNetGetLastError function to get a description of the error."},
    {1222, "There is no network present."},
    {1223,
     "The attempt to make the connection was cancelled by the user through a dialog box from one of the network "
     "resource providers, or by a called resource."},
};

// Empty text becomes null, so an empty password or user name is passed on as not given.
const char* NoneIfEmpty(const char* text) { return text != nullptr && *text != 0 ? text : nullptr; }

}  // namespace

// Tries the 20 letters from z down to g. Only ERROR_NOT_CONNECTED marks a letter as free; with any
// other result it counts as taken. If z and y are taken and x is free, the result is 'x'; 255
// means no letter is free.
unsigned char FindFreeDriveLetter() {
  for (char letter = 'z'; letter >= 'g'; --letter) {
    // The braces matter: they make the two characters "z:", where parentheses would make 122
    // colons.
    std::string name{letter, ':'};
    std::string remote;
    if (hx::GetNetworkConnection(name, &remote) == hx::ERROR_NOT_CONNECTED) return static_cast<unsigned char>(letter);
  }
  return 255;
}

const char* VMNetworkDrive::ConnectionErrorMessage(uint32_t code) {
  for (const ConnectionMessage& m : kMessages)
    if (m.code == code) return m.text;
  return nullptr;
}

VMNetworkDrive::VMNetworkDrive(bool disconnectOnDestruction)
    : m_bDisconnectOnDestruction(disconnectOnDestruction ? 1 : 0) {}

VMNetworkDrive::~VMNetworkDrive() {
  if (m_bConnected && m_bDisconnectOnDestruction) Disconnect(m_szLocalName[0]);
}

// Takes the password before the user name, the reverse of Connect. localName gets the letter
// before the attempt, so it is written even when the connection fails.
bool VMNetworkDrive::ConnectToFreeLetter(char* localName, const char* remoteName, const char* password,
                                         const char* userName) {
  unsigned char letter = FindFreeDriveLetter();
  if (letter == 255) return false;
  if (localName) localName[0] = static_cast<char>(letter);
  hx::NetResource resource;
  resource.type = hx::RESOURCETYPE_DISK;
  resource.localName = std::string{static_cast<char>(letter), ':'};
  resource.remoteName = remoteName ? remoteName : "";
  uint32_t rc = hx::AddNetworkConnection(resource, NoneIfEmpty(password), NoneIfEmpty(userName), 0);
  if (rc == 0) return true;
  CaptureLastError();
  // The table's text replaces m_sMessage only for a code the table holds.
  if (const char* message = ConnectionErrorMessage(m_dwErrorCode)) m_sMessage = message;
  return false;
}

bool VMNetworkDrive::Connect(const char* remoteName, const char* userName, const char* password) {
  if (m_bConnected) return false;
  char local[4] = {0, 0, 0, 0};
  if (ConnectToFreeLetter(local, remoteName, password, userName)) {
    m_szLocalName[0] = local[0];
    m_szLocalName[1] = ':';
    m_szLocalName[2] = '\\';
    m_szLocalName[3] = 0;
    m_bLastResult = 1;
    m_bConnected = 1;
    return true;
  }
  m_bLastResult = 0;
  return false;
}

// A drive that is not connected is no error here. m_bConnected is cleared whatever the result, so
// the destructor does not try again and Connect may be called anew.
void VMNetworkDrive::Disconnect(char driveLetter) {
  std::string name{driveLetter, ':'};
  uint32_t rc = hx::CancelNetworkConnection(name, 0, true);
  if (rc != 0 && rc != hx::ERROR_NOT_CONNECTED) CaptureLastError();
  m_bConnected = 0;
}
