// tarvel: the command-line host of the script engine.
//
//   tarvel [--entry NAME] [--console] [--option NAME[=1]]... [--pdf FILE | --printer NAME] SCRIPT [ARGS...]
//
// Compiles SCRIPT and runs its entry function (Debug by default, the one the environment
// runs); SCRIPT as given is argument 0 of the script's command line and ARGS follow.
// --option NAME defines a switch and --option NAME=1 an option taking one value, which
// the script reads with GetProperty("NAME") once the command line is parsed. Engine output goes to standard error,
// or to the terminal console with --console. With --pdf or --printer the script's pages
// go to that PDF file or printer (a build with the Qt parts only).
//
// Only printing needs Qt, and mapping its libraries costs most of a short run's time, so
// this host links none of it: with --pdf or --printer it hands the whole command line to
// tarvel-print, the same host built with the printing side, found next to this binary.
//
// Forms need Qt as well: a script whose code calls CreateForm (without it no form exists,
// so every other form built-in acts alike in both builds) is handed to the same host
// once it has compiled here; that run keeps its compile quiet, as this one has spoken.
//
// Exit status: 0 success; 1 a compile error or a script that cannot be opened; 2 a run
// error, an entry that is no function, or a command-line error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "builtins/VMVirtualOpSys.h"
#include "engine/VMCmdLineException.h"
#include "engine/VMFacade.h"

#ifdef HX_TARVEL_PRINTING
#include <memory>

#include "FormHost.h"
#include "ui/PageDevice.h"
#else
#include "engine/VMHeapBlocks.h"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCompile = 1;
constexpr int kExitRun = 2;

// Set by the Qt-free host for the run it hands over after compiling: the compile's output
// has been written already.
[[maybe_unused]] const char kQuietCompile[] = "HX_TARVEL_QUIET_COMPILE";

const char kUsage[] = "usage: tarvel [--entry NAME] [--console] [--option NAME[=1]]... [--pdf FILE | --printer NAME] SCRIPT [ARGS...]\n";

int UsageError(const std::string& message) {
  if (!message.empty()) fprintf(stderr, "tarvel: %s\n", message.c_str());
  fputs(kUsage, stderr);
  return kExitRun;
}

// A regular file (or anything but a directory) that can be opened for reading.
bool CanOpen(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return ok;
}

#ifdef HX_TARVEL_PRINT_HOST
// Replaces this process with the printing host beside this binary (the real file, not a
// link's folder), passing the command line unchanged. Returns only when that fails.
int RunPrintHost(char** argv, bool quietCompile = false) {
  std::string self(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) {
    fprintf(stderr, "tarvel: cannot find the printing host: %s\n", strerror(errno));
    return kExitRun;
  }
  self.resize(static_cast<size_t>(n));
  std::string helper = self.substr(0, self.rfind('/') + 1) + HX_TARVEL_PRINT_HOST;
  fflush(stdout);
  fflush(stderr);
  if (quietCompile) setenv(kQuietCompile, "1", 1);
  execv(helper.c_str(), argv);
  fprintf(stderr, "tarvel: cannot start the printing host %s: %s\n", helper.c_str(), strerror(errno));
  return kExitRun;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string entry = "Debug";
  bool console = false;
  std::string pdf, printer;
  bool toPrinter = false;
  std::vector<std::pair<std::string, int>> options;
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "--entry") == 0) {
      if (i + 1 >= argc) return UsageError("--entry requires a function name");
      entry = argv[++i];
    } else if (strncmp(a, "--entry=", 8) == 0) {
      entry = a + 8;
    } else if (strcmp(a, "--option") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == 0) return UsageError("--option requires an option name");
      std::string name = argv[++i];
      size_t eq = name.find('=');
      int kind = 0x00;  // a switch
      if (eq != std::string::npos) {
        if (name.substr(eq + 1) != "1" || eq == 0) return UsageError("--option takes NAME or NAME=1");
        name.resize(eq);
        kind = 0x01;  // one argument
      }
      options.emplace_back(name, kind);
    } else if (strcmp(a, "--console") == 0) {
      console = true;
    } else if (strcmp(a, "--pdf") == 0) {
      if (i + 1 >= argc) return UsageError("--pdf requires a file name");
      pdf = argv[++i];
    } else if (strcmp(a, "--printer") == 0) {
      if (i + 1 >= argc) return UsageError("--printer requires a printer name");
      printer = argv[++i];
      toPrinter = true;
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      fputs(kUsage, stdout);
      return kExitOk;
    } else if (strcmp(a, "--") == 0) {
      ++i;
      break;
    } else if (a[0] == '-' && a[1] == '-') {
      return UsageError(std::string("unknown option ") + a);
    } else {
      break;
    }
  }
  if (i >= argc) return UsageError("no script given");
  const char* script = argv[i++];
  if (entry.empty()) return UsageError("--entry requires a function name");
  std::vector<std::string> arguments = {script};
  arguments.insert(arguments.end(), argv + i, argv + argc);

  if (!pdf.empty() && toPrinter) return UsageError("--pdf and --printer exclude each other");
#ifdef HX_TARVEL_PRINT_HOST
  if (!pdf.empty() || toPrinter) return RunPrintHost(argv);
#endif

  if (!CanOpen(script)) {
    fprintf(stderr, "tarvel: cannot open %s\n", script);
    return kExitCompile;
  }

#ifdef HX_TARVEL_PRINTING
  // Made before the engine and so destroyed after it: pages still open at the engine's
  // teardown draw into a live device, and the document is finished last; the forms
  // runtime and the application go last of all.
  struct FormsEnd {
    ~FormsEnd() { tarvel::EndForms(); }
  } formsEnd;
  tarvel::RegisterForms();
  std::unique_ptr<CPageDevice> device;
  const bool quiet = getenv(kQuietCompile) != nullptr;
  unsetenv(kQuietCompile);
#endif
  VMFacade facade(console, nullptr);
  for (const auto& [name, kind] : options)
    facade.GetCore().GetMachine().GetCmdLineOptions().AddOption(name.c_str(), kind, "");
  try {
    facade.SetCommandLine(arguments);
  } catch (VMCmdLineException* e) {
    e->Report();
    delete e;
    return kExitRun;
  }
#ifdef HX_TARVEL_PRINTING
  if (quiet) {
    fflush(stderr);
    int saved = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 2);
    const bool compiled = facade.CompileFile(script);
    fflush(stderr);
    if (saved >= 0) dup2(saved, 2);
    if (null >= 0) close(null);
    if (saved >= 0) close(saved);
    if (!compiled) {
      fprintf(stderr, "tarvel: %s no longer compiles\n", script);
      return kExitCompile;
    }
  } else if (!facade.CompileFile(script)) {
    return kExitCompile;
  }
#else
  if (!facade.CompileFile(script)) return kExitCompile;
  // A built-in's entry is referred to by one link of its dictionary's chain; code that
  // names it holds a literal on it as well, which marks a form script.
#ifdef HX_TARVEL_PRINT_HOST
  VMVirtualOpSys& machine = facade.GetCore().GetMachine();
  VMVarBlock* createForm = machine.FindSymbol(machine.GetGlobalDictionary(), "CreateForm");
  if (createForm && createForm->GetRefCount() > 1) return RunPrintHost(argv, true);
#endif
#endif

#ifdef HX_TARVEL_PRINTING
  if (!pdf.empty() || toPrinter) {
    tarvel::EnsureApplication(false);
    std::string error;
    device = toPrinter ? CPageDevice::OpenPrinter(printer, &error) : CPageDevice::OpenPdf(pdf, &error);
    if (!device) {
      fprintf(stderr, "tarvel: %s\n", error.c_str());
      return kExitRun;
    }
    facade.GetCore().GetMachine().m_poPageParameters = device->GetPageCreateParams();
  }
#else
  if (!pdf.empty() || toPrinter) {
    fputs("tarvel: this build has no printing (built without Qt)\n", stderr);
    return kExitRun;
  }
#endif
  if (!facade.IsFunction(entry.c_str())) {
    fprintf(stderr, "tarvel: no function %s\n", entry.c_str());
    return kExitRun;
  }
  return facade.RunEntry(entry.c_str()) ? kExitOk : kExitRun;
}
