#include "platform/ServiceManager.h"

namespace hx {
std::shared_ptr<ServiceBackend> MakeSystemdBackend() { return nullptr; }
}  // namespace hx
