// The functions of the C math library that the host's code calls (the calculator,
// SQLite's SQL math functions, drawing and a few others), each forwarding to the
// system's math library, which is loaded the first time one of them is called.
//
// A run that computes none of them (most scripts, and every start-up) no longer maps,
// relocates and binds the math library: that was about a tenth of a short run's time.
// The host exports no symbols, so these definitions are seen by the code linked into it
// and by nothing loaded later; a library loaded later that needs the math library brings
// it as its own dependency, and dlsym on the library's handle finds the library's own
// functions, never these.
//
// Each forwarder calls the same function the dynamic linker would have bound (the default
// version, with the same machine-specific variant chosen), so results and errno are the
// same as before. Loading keeps errno as it was. The library is part of the C library's
// installation; where it cannot be loaded, the host says so and stops, since no value it
// could return in place of a result would be right.
//
// Thread rule: the first call may come from any thread; each function is looked up once.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <math.h>

namespace {

[[noreturn]] void Fail(const char* what) {
  const char* reason = dlerror();
  fprintf(stderr, "tarvel: the math library is not available: %s: %s\n", what, reason ? reason : "unknown error");
  abort();
}

void* Library() {
  static void* const handle = [] {
    void* library = dlopen("libm.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library) Fail("cannot load libm.so.6");
    return library;
  }();
  return handle;
}

template <typename F>
F Find(const char* name) {
  const int saved = errno;
  void* function = dlsym(Library(), name);
  if (!function) Fail(name);
  errno = saved;
  return reinterpret_cast<F>(function);
}

}  // namespace

#define HX_FORWARD(result, name, parameters, arguments)                     \
  result name parameters noexcept {                                         \
    static const auto real = Find<result(*) parameters>(#name);             \
    return real arguments;                                                  \
  }

// The functions of one double argument, and the rest.
#define HX_FORWARD_UNARY(name) HX_FORWARD(double, name, (double x), (x))

extern "C" {

HX_FORWARD_UNARY(acos) HX_FORWARD_UNARY(acosh) HX_FORWARD_UNARY(asin) HX_FORWARD_UNARY(asinh)
HX_FORWARD_UNARY(atan) HX_FORWARD_UNARY(atanh) HX_FORWARD_UNARY(cos) HX_FORWARD_UNARY(cosh)
HX_FORWARD_UNARY(exp) HX_FORWARD_UNARY(floor) HX_FORWARD_UNARY(log) HX_FORWARD_UNARY(log10)
HX_FORWARD_UNARY(sin) HX_FORWARD_UNARY(sinh) HX_FORWARD_UNARY(sqrt) HX_FORWARD_UNARY(tan)
HX_FORWARD_UNARY(tanh) HX_FORWARD_UNARY(trunc)

HX_FORWARD(double, atan2, (double y, double x), (y, x))
HX_FORWARD(double, fmod, (double x, double y), (x, y))
HX_FORWARD(double, pow, (double x, double y), (x, y))
HX_FORWARD(long double, powl, (long double x, long double y), (x, y))
HX_FORWARD(long, lround, (double x), (x))
HX_FORWARD(void, sincos, (double x, double* s, double* c), (x, s, c))

}  // extern "C"

#undef HX_FORWARD_UNARY
#undef HX_FORWARD
