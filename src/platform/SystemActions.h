#pragma once
// The system's actions on the machine and the desktop: restart, log off, beep, open a
// document with the desktop's program, run a program. One injectable layer: the real
// backend, or, when HX_SYSTEM_ACTIONS is "record" (every test sets it), a recording one
// that only writes one line per action on standard error ("[system] ..."), so that no
// test restarts the machine or opens a window.
//
// Programs are started by posix_spawn with their arguments as separate argv elements;
// no shell ever parses a path.
#include <cstdint>
#include <string>
#include <vector>

namespace hx {

class SystemActions {
 public:
  virtual ~SystemActions();
  // Restart after seconds (rounded up to whole minutes for shutdown -r), the message cut
  // to 255 characters. True when the request was made.
  virtual bool Reboot(uint32_t seconds, const std::string& message);
  // Ends the user's session (loginctl terminate-session).
  virtual bool LogOff();
  // The frequency clamped to 37 to 32,767 Hz; a BEL to the controlling terminal when
  // there is one, then a pause of the duration.
  virtual bool Beep(uint32_t frequency, uint32_t durationMs);
  // /usr/bin/xdg-open with the path as its own argument (PathArgument): its exit status,
  // -1 when it could not be started.
  virtual int OpenDocument(const std::string& path);
  // Starts argv[0] with the arguments, not waiting; false when it could not start.
  virtual bool Run(const std::vector<std::string>& argv);
  // The program OpenDocument starts (tests give a stand-in).
  std::string m_sOpener = "/usr/bin/xdg-open";
};

// The backend in use (made on first use from HX_SYSTEM_ACTIONS).
SystemActions& Actions();
// Replaces it (null: back to the one the environment chooses); not owned.
void SetActions(SystemActions* actions);

// A path as one argument of a program: a relative one that starts with '-' gets "./" in
// front, so that no program takes the document's name for one of its options.
std::string PathArgument(const std::string& path);

// A command line split into words by the Windows rules: blanks separate words outside
// double quotes; 2n backslashes before a quote give n and the quote toggles quoting,
// 2n + 1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> SplitWindowsCommandLine(const std::string& line);

}  // namespace hx
