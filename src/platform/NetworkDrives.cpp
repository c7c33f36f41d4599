/*
 * Passes connection calls to the registered provider and gives fixed answers when there is none.
 * Each call loads the atomic pointer once, so the null check and the use see the same provider
 * even if another thread changes it meanwhile. Nothing counts calls in progress, so a provider
 * must outlive those already running when it is unregistered.
 */
#include "platform/NetworkDrives.h"

#include <atomic>

#include "platform/Win32Error.h"

namespace hx {
namespace {

std::atomic<NetworkDriveProvider*> g_provider{nullptr};

uint32_t Leave(uint32_t code) {
  SetLastError(code);
  return code;
}

}  // namespace

NetworkDriveProvider::~NetworkDriveProvider() = default;

void SetNetworkDriveProvider(NetworkDriveProvider* provider) { g_provider.store(provider); }

NetworkDriveProvider* GetNetworkDriveProvider() { return g_provider.load(); }

uint32_t AddNetworkConnection(const NetResource& resource, const char* password, const char* user,
                              uint32_t flags) {
  // Tested before the provider, so an empty name gives this code even without a network.
  if (resource.remoteName.empty()) return Leave(ERROR_BAD_NET_NAME);
  NetworkDriveProvider* p = g_provider.load();
  if (p == nullptr) return Leave(ERROR_NO_NETWORK);
  return Leave(p->AddConnection(resource, password, user, flags));
}

uint32_t CancelNetworkConnection(const std::string& localName, uint32_t flags, bool force) {
  NetworkDriveProvider* p = g_provider.load();
  if (p == nullptr) return Leave(ERROR_NOT_CONNECTED);
  return Leave(p->CancelConnection(localName, flags, force));
}

uint32_t GetNetworkConnection(const std::string& localName, std::string* remoteName) {
  NetworkDriveProvider* p = g_provider.load();
  if (p == nullptr) return Leave(ERROR_NOT_CONNECTED);
  std::string remote;
  uint32_t code = p->GetConnection(localName, &remote);
  // The caller's string changes only on success.
  if (code == ERROR_SUCCESS && remoteName) *remoteName = remote;
  return Leave(code);
}

}  // namespace hx
