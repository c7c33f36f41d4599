#pragma once
// Network drives: a drive letter ("Z:") that names a share of another computer. Linux has
// no drive letters, so the calls keep their contract and hand the work to a provider that
// a host may register; without one there is no network: connecting answers
// ERROR_NO_NETWORK, and no letter has a connection (ERROR_NOT_CONNECTED).
//
// A password goes to the provider as an argument and nowhere else: never onto a command
// line, into a log or into an error text. A provider keeps to the same rule.
#include <cstdint>
#include <string>

namespace hx {

constexpr uint32_t RESOURCETYPE_DISK = 1;

struct NetResource {
  uint32_t type = RESOURCETYPE_DISK;
  std::string localName;   // "Z:"
  std::string remoteName;  // "\\\\server\\share"
  std::string provider;
};

class NetworkDriveProvider {
 public:
  virtual ~NetworkDriveProvider();
  // user or password null: the current user's credentials. A Win32 code.
  virtual uint32_t AddConnection(const NetResource& resource, const char* password, const char* user,
                                 uint32_t flags) = 0;
  virtual uint32_t CancelConnection(const std::string& localName, uint32_t flags, bool force) = 0;
  // ERROR_NOT_CONNECTED when the name has no connection.
  virtual uint32_t GetConnection(const std::string& localName, std::string* remoteName) = 0;
};

// Registers a provider (null: none). The caller keeps ownership and unregisters it before
// destroying it.
void SetNetworkDriveProvider(NetworkDriveProvider* provider);
NetworkDriveProvider* GetNetworkDriveProvider();

// Each returns a Win32 code and leaves it as the thread's last error.
uint32_t AddNetworkConnection(const NetResource& resource, const char* password, const char* user,
                              uint32_t flags);
uint32_t CancelNetworkConnection(const std::string& localName, uint32_t flags, bool force);
uint32_t GetNetworkConnection(const std::string& localName, std::string* remoteName);

}  // namespace hx
