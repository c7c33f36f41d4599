// A second process for the waitable tests: takes or opens named objects and reports on
// standard output. Usage: waitable_helper (own-mutex|hold-event|open-event|set-event|open-kind) NAME
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/Waitable.h"
#include "platform/Win32Error.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* verb = argv[1];
  const char* name = argv[2];
  // Without buffering each line leaves at once. Output to a pipe would otherwise stay in the
  // buffer while the process pauses, and the parent would wait for it in vain.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (!std::strcmp(verb, "own-mutex")) {
    hx::Handle h = hx::CreateMutex(true, name);
    std::printf("owned %d\n", h != 0 ? 1 : 0);
    // Keeps the mutex owned until the parent kills this process, which is how the abandoned state
    // comes about.
    pause();
  } else if (!std::strcmp(verb, "hold-event")) {
    hx::Handle h = hx::CreateEvent(true, false, name);
    std::printf("holding %d\n", h != 0 ? 1 : 0);
    pause();
  } else if (!std::strcmp(verb, "open-event")) {
    hx::Handle h = hx::OpenEvent(name);
    // Prints 0 for success or the error code, whereas the other verbs print 1 for success and 0
    // for failure.
    std::printf("%u\n", h ? 0u : hx::GetLastError());
  } else if (!std::strcmp(verb, "set-event")) {
    hx::Handle h = hx::OpenEvent(name);
    std::printf("%d\n", h && hx::SetEvent(h) ? 1 : 0);
  } else if (!std::strcmp(verb, "release-semaphore")) {
    hx::Handle h = hx::OpenSemaphore(name);
    std::printf("%d\n", h && hx::ReleaseSemaphore(h, 1, nullptr) ? 1 : 0);
  }
  return 0;
}
