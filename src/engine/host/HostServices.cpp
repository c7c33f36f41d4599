#include "engine/host/HostServices.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace hx {

int DefaultAnswer(uint32_t flags) {
  static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
  static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
  static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
  uint32_t type = flags & MB_TYPEMASK;
  if (type > 5) type = 0;
  switch (flags & MB_DEFMASK) {
    case MB_DEFBUTTON2: return second[type];
    case MB_DEFBUTTON3: return third[type];
    default: return first[type];
  }
}

HostServices::~HostServices() = default;

int HostServices::MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t timeoutMs,
                             int timeoutAnswer) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  fflush(stderr);
  if (timeoutMs == 0) return DefaultAnswer(flags);
  std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
  return timeoutAnswer ? timeoutAnswer : DefaultAnswer(flags);
}

void HostServices::MessageBeep(uint32_t) {}

void HostServices::PostQuitMessage(int) {}

int HostServices::GetDefaultPrinterOrientation() { return 0; }

bool HostServices::SetDefaultPrinterOrientation(int) { return false; }

std::string HostServices::GetDefaultPrinterName() { return std::string(); }

namespace {
HostServices g_headless;
std::atomic<HostServices*> g_host{&g_headless};
}  // namespace

HostServices& Host() { return *g_host.load(std::memory_order_acquire); }

void SetHost(HostServices* host) { g_host.store(host ? host : &g_headless, std::memory_order_release); }

}  // namespace hx
