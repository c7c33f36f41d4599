/*
 * Carries out machine and desktop actions, or only reports them on standard error, depending on
 * the object Actions() hands out. Callers go through that object's virtual methods, so the choice
 * between acting and recording is made in one place. Reboot, LogOff and OpenDocument build an
 * argument list and block in RunAndWait until the child ends, taking their result from its exit
 * status. Run only starts its program and returns. SplitWindowsCommandLine stands apart and turns
 * one command line into such a list.
 */
#include "platform/SystemActions.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/Environment.h"
#include "platform/Process.h"

namespace hx {

namespace {

constexpr size_t kMessageLimit = 255;

uint32_t Clamped(uint32_t frequency) { return std::clamp<uint32_t>(frequency, 37, 32767); }

std::string Cut(const std::string& message) { return message.substr(0, kMessageLimit); }

// The exit status of a started child, or -1.
int RunAndWait(const std::vector<std::string>& argv) {
  SpawnRequest request;
  request.argv = argv;
  request.nullStdin = true;
  pid_t pid = SpawnProcess(request);
  if (pid < 0) return -1;
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so EINTR means try again; giving
  // up there would lose the exit status.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and gives -1, the same as one that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RecordingActions : public SystemActions {
 public:
  bool Reboot(uint32_t seconds, const std::string& message) override {
    fprintf(stderr, "[system] reboot in %u s: %s\n", seconds, Cut(message).c_str());
    return true;
  }
  bool LogOff() override {
    fputs("[system] log off\n", stderr);
    return true;
  }
  bool Beep(uint32_t frequency, uint32_t durationMs) override {
    fprintf(stderr, "[system] beep %u Hz for %u ms\n", Clamped(frequency), durationMs);
    return true;
  }
  int OpenDocument(const std::string& path) override {
    fprintf(stderr, "[system] open <%s>\n", path.c_str());
    // Nothing opens documents here: the caller goes on to its own fallback.
    return 1;
  }
  bool Run(const std::vector<std::string>& argv) override {
    fputs("[system] run", stderr);
    for (const std::string& a : argv) fprintf(stderr, " <%s>", a.c_str());
    fputc('\n', stderr);
    return true;
  }
};

SystemActions* g_override = nullptr;

}  // namespace

SystemActions::~SystemActions() = default;

bool SystemActions::Reboot(uint32_t seconds, const std::string& message) {
  // Adding 59 before the division rounds up: 61 s gives 120 / 60 = 2 minutes, 60 s gives 1, and 0
  // stays 0.
  uint32_t minutes = (seconds + 59) / 60;
  return RunAndWait({"/sbin/shutdown", "-r", "+" + std::to_string(minutes), Cut(message)}) == 0;
}

bool SystemActions::LogOff() {
  std::string session;
  if (!GetEnvironmentValue("XDG_SESSION_ID", &session) || session.empty()) return false;
  return RunAndWait({"/usr/bin/loginctl", "terminate-session", session}) == 0;
}

bool SystemActions::Beep(uint32_t frequency, uint32_t durationMs) {
  (void)Clamped(frequency);  // a terminal bell has no pitch
  // The open fails in a process without a controlling terminal; the bell is then skipped, but the
  // pause below still happens and the result is still true.
  int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    if (write(tty, "\a", 1) < 0) {
    }
    close(tty);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
  return true;
}

int SystemActions::OpenDocument(const std::string& path) { return RunAndWait({m_sOpener, PathArgument(path)}); }

std::string PathArgument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

bool SystemActions::Run(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  SpawnRequest request;
  request.argv = argv;
  request.nullStdin = true;
  pid_t pid = SpawnProcess(request);
  if (pid < 0) return false;
  ReapInBackground(pid);
  return true;
}

SystemActions& Actions() {
  // Looked at on every call and before the static below, so a replacement takes effect at once,
  // and resetting it to null brings back the same chosen object.
  if (g_override) return *g_override;
  // The environment is read once, on the first call that gets here; changing the variable later
  // has no effect.
  static SystemActions* chosen = [] {
    std::string mode;
    if (GetEnvironmentValue("HX_SYSTEM_ACTIONS", &mode) && mode == "record")
      return static_cast<SystemActions*>(new RecordingActions);
    return new SystemActions;
  }();
  return *chosen;
}

void SetActions(SystemActions* actions) { g_override = actions; }

std::vector<std::string> SplitWindowsCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == '\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') {
        ++n;
        ++i;
      }
      // Backslashes count in pairs only before a quote: a\\"b c" has two, so one is kept and the
      // quote, left for the next round, opens quoting; the word becomes a\b c.
      if (i < line.size() && line[i] == '"') {
        word.append(n / 2, '\\');
        if (n % 2) {
          word += '"';
          ++i;
        }
      } else {
        word.append(n, '\\');
      }
      inWord = true;
    } else if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even with nothing inside, so "" gives an empty argument instead of
      // vanishing.
      inWord = true;
      ++i;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      ++i;
    } else {
      word += c;
      inWord = true;
      ++i;
    }
  }
  // The last word has no blank after it to push it; an unclosed quote simply runs to the end of
  // the line.
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace hx
