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

uint32_t DefaultSysColor(int index) {
  // RGB(r, g, b) = r | g << 8 | b << 16.
  static const uint32_t kColors[31] = {
      0xC8C8C8,  // 0 scroll bar
      0x000000,  // 1 background (desktop)
      0xD1B499,  // 2 active caption: 153, 180, 209
      0xDBCDBF,  // 3 inactive caption: 191, 205, 219
      0xF0F0F0,  // 4 menu
      0xFFFFFF,  // 5 window
      0x646464,  // 6 window frame
      0x000000,  // 7 menu text
      0x000000,  // 8 window text
      0x000000,  // 9 caption text
      0xB4B4B4,  // 10 active border
      0xFCF7F4,  // 11 inactive border: 244, 247, 252
      0xABABAB,  // 12 application workspace
      0xD77800,  // 13 highlight: 0, 120, 215
      0xFFFFFF,  // 14 highlight text
      0xF0F0F0,  // 15 button face
      0xA0A0A0,  // 16 button shadow
      0x6D6D6D,  // 17 grey text
      0x000000,  // 18 button text
      0x000000,  // 19 inactive caption text
      0xFFFFFF,  // 20 button highlight
      0x696969,  // 21 3D dark shadow
      0xE3E3E3,  // 22 3D light
      0x000000,  // 23 tooltip text
      0xE1FFFF,  // 24 tooltip background: 255, 255, 225
      0x000000,  // 25 (unused)
      0xCC6600,  // 26 hot-tracked item: 0, 102, 204
      0xEAD1B9,  // 27 gradient active caption: 185, 209, 234
      0xF2E4D7,  // 28 gradient inactive caption: 215, 228, 242
      0xD77800,  // 29 menu highlight: 0, 120, 215
      0xF0F0F0,  // 30 menu bar
  };
  return index >= 0 && index < 31 ? kColors[index] : 0;
}

uint32_t HostServices::GetSysColor(int index) { return DefaultSysColor(index); }

bool HostServices::AcceptsHostCommand(int) { return false; }

void HostServices::Beep(uint32_t, uint32_t) {}

intptr_t HostServices::SendHostCommand(void*, int, intptr_t, intptr_t, const char*) { return 0; }

namespace {
HostServices g_headless;
std::atomic<HostServices*> g_host{&g_headless};
}  // namespace

HostServices& Host() { return *g_host.load(std::memory_order_acquire); }

void SetHost(HostServices* host) { g_host.store(host ? host : &g_headless, std::memory_order_release); }

}  // namespace hx
