// The supervisor backend: services of our own for machines without systemd.
//
// Definitions: one ini file per service (file name = key name) with DisplayName, Command,
// StartType, ErrorControl and Dependencies ("|" between names) in $HX_SERVICE_DIR, else
// $XDG_CONFIG_HOME/halvex/services, else ~/.config/halvex/services. A service runs as
// its command through /bin/sh in a session of its own (it leads its process group, so a
// stop reaches everything it started). Its pid file, "pid start-time", lives in the
// "halvex-services" folder of the user's runtime directory, which must be a real folder of
// this user with mode 0700; the start time makes sure a reused pid is never taken for the
// service. The database lock is a file lock on ".lock" in the definitions folder.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ServiceManager.h"
#include "platform/Win32Error.h"

namespace hx {
namespace {

// The longest wait for a stop, a pause or a continue to show in procfs. Control polls up to this
// limit, and for a stop the end of the wait is also the moment it turns to SIGKILL.
constexpr uint32_t kStopWaitMs = 3000;

// The carriage return is dropped only at the end, where a file with CRLF line ends leaves it after
// getline. So " web \r" gives "web", and a string of blanks alone gives an empty one.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// Parts are trimmed and blank ones dropped, so "db| |cache " gives "db" and "cache", and an empty
// text gives an empty list.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep))
    if (!Trim(part).empty()) out.push_back(Trim(part));
  return out;
}

// Keys become file names, so a '/' would lead out of the folder, and the leading dot rule keeps
// out ".", ".." and the ".lock" file. The limit of 200 leaves room for ".pid" or the seven
// characters of a temporary suffix within the usual 255-byte file name limit.
bool ValidKey(const std::string& key) {
  if (key.empty() || key[0] == '.' || key.size() > 200) return false;
  for (char c : key)
    if (c == '/' || c == '\0' || c == '\n') return false;
  return true;
}

// Gives the start time from procfs in clock ticks since boot, or 0 when the process is gone.
// Together with the pid it identifies one process, since a later process with the same pid has
// another start time.
uint64_t StartTimeOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold blanks or ')', so the search is for
  // the last one. In "812 (a) b) S 1 ..." the fields after it can be counted reliably.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  // The text now begins at field 3, the state letter, so the counter starts at 3 and the start
  // time is reached at 22.
  for (int i = 3; i <= 22 && fields >> f; ++i)
    if (i == 22) return std::strtoull(f.c_str(), nullptr, 10);
  return 0;
}

// The state letter of a process from procfs ('\0' when it is gone).
char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  // The letter stands two characters after the parenthesis: "812 (sh) S 1" gives 'S'. The length
  // test keeps a cut-off line from being read past its end.
  return close == std::string::npos || close + 2 >= text.size() ? '\0' : text[close + 2];
}

// Falls back to the number when the user has no passwd entry. The name is copied into a string
// because getpwuid returns storage that a later call may overwrite.
std::string CurrentUser() {
  passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : std::to_string(getuid());
}

// Keeps no table of services in memory: each call reads the definition file and the pid file anew,
// so changes made by another process are seen at once. Read and Write handle definitions, while
// RunningPid decides whether a service runs, and Status, Control and StartWithDependencies build
// on its answer. The state held here is the database lock and the time it was taken.
class Supervisor : public ServiceBackend {
 public:
  const char* Name() const override { return "supervisor"; }

  uint32_t List(std::vector<ServiceInfo>* out) override {
    out->clear();
    for (const std::string& key : Keys()) {
      ServiceInfo info;
      // A service whose definition or status cannot be read is left out, and the listing goes on
      // with the rest.
      if (Info(key, &info) == ERROR_SUCCESS) out->push_back(std::move(info));
    }
    return ERROR_SUCCESS;
  }

  uint32_t Dependents(const std::string& key, std::vector<ServiceInfo>* out) override {
    out->clear();
    if (!Exists(key)) return ERROR_SERVICE_DOES_NOT_EXIST;
    for (const std::string& other : Keys()) {
      ServiceDefinition d;
      if (Read(other, &d) != ERROR_SUCCESS) continue;
      // Dependencies are stored only on the side that needs them, so finding the reverse direction
      // means reading every definition. Names are compared exactly and only direct dependents are
      // found: if a needs b and b needs c, asking for c gives b alone.
      if (std::find(d.dependencies.begin(), d.dependencies.end(), key) == d.dependencies.end()) continue;
      ServiceInfo info;
      if (Info(other, &info) == ERROR_SUCCESS) out->push_back(std::move(info));
    }
    return ERROR_SUCCESS;
  }

  uint32_t Resolve(const std::string& key, std::string* keyName) override {
    std::string k = key;
    // The exact name wins, and the suffix is cut only when no service bears the full name.
    // "web.service" has 11 characters and is cut to 3, "web"; a key of just ".service" is left
    // alone, as it would become empty.
    if (!Exists(k) && k.size() > 8 && k.compare(k.size() - 8, 8, ".service") == 0) k.resize(k.size() - 8);
    if (!Exists(k)) return ERROR_SERVICE_DOES_NOT_EXIST;
    *keyName = k;
    return ERROR_SUCCESS;
  }

  uint32_t Status(const std::string& key, SERVICE_STATUS* status) override {
    if (!Exists(key)) return ERROR_SERVICE_DOES_NOT_EXIST;
    *status = SERVICE_STATUS{};
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = SERVICE_STOPPED;
    pid_t pid = 0;
    // The state is already set to stopped, so a pid of 0 needs no further step. A refused pid
    // folder comes back as an error rather than as a stopped service.
    uint32_t code = RunningPid(key, &pid);
    if (code != ERROR_SUCCESS) return code;
    if (pid > 0) {
      // Pausing is done with SIGSTOP, which procfs shows as 'T'; no separate record of a pause is
      // kept. A SIGSTOP sent from outside therefore shows as paused too.
      status->dwCurrentState = StateOf(pid) == 'T' ? SERVICE_PAUSED : SERVICE_RUNNING;
      status->dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    }
    return ERROR_SUCCESS;
  }

  uint32_t Config(const std::string& key, ServiceDefinition* out) override { return Read(key, out); }

  uint32_t Start(const std::string& key) override {
    std::set<std::string> seen;
    // The set lives for this one request and is shared by the whole recursion. The last argument
    // marks the service that was asked for, as opposed to one reached as a dependency.
    return StartWithDependencies(key, &seen, true);
  }

  uint32_t Control(const std::string& key, uint32_t control) override {
    if (!Exists(key)) return ERROR_SERVICE_DOES_NOT_EXIST;
    pid_t pid = 0;
    uint32_t code = RunningPid(key, &pid);
    if (code != ERROR_SUCCESS) return code;
    // This test also guards the kill calls below: with a pid of 0, kill(-pid) would signal the
    // caller's own process group.
    if (pid <= 0) return ERROR_SERVICE_NOT_ACTIVE;
    if (control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE) {
      bool pause = control == SERVICE_CONTROL_PAUSE;
      // A negative pid addresses the whole process group, so children of the shell are stopped and
      // continued along with it.
      if (kill(-pid, pause ? SIGSTOP : SIGCONT) != 0) return Win32ErrorFromErrno(errno);
      // Signals arrive a moment later: answer once procfs shows the new state (or the
      // process went), as a manager answers when the control has been carried out.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
      while (std::chrono::steady_clock::now() < deadline) {
        char state = StateOf(pid);
        // For a pause the wait ends at 'T', for a continue at any other letter. A process that is
        // gone or a zombie ends it too, since its state would not change as asked.
        if (state == '\0' || state == 'Z' || (state == 'T') == pause) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return ERROR_SUCCESS;
    }
    if (control != SERVICE_CONTROL_STOP) return ERROR_INVALID_SERVICE_CONTROL;
    std::vector<ServiceInfo> dependents;
    Dependents(key, &dependents);
    // A paused dependent counts as running here, so it must be stopped first. The check comes
    // before any signal is sent, so a refused stop leaves the service as it was.
    for (const ServiceInfo& d : dependents)
      if (d.status.dwCurrentState != SERVICE_STOPPED) return ERROR_DEPENDENT_SERVICES_RUNNING;
    // Taken before the signals, so that the wait can tell this process from a later one with the
    // same pid. Once the process is gone StartTimeOf gives 0, which differs from the saved value.
    uint64_t start = StartTimeOf(pid);
    kill(-pid, SIGTERM);
    kill(-pid, SIGCONT);  // a paused service must be able to see the request
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    // A zombie keeps its procfs entry and start time until its parent collects it, so 'Z' has to
    // count as ended or the loop would run to the deadline.
    while (StartTimeOf(pid) == start && StateOf(pid) != 'Z' && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop also ends when time runs out, so both conditions are tested again. SIGKILL goes to
    // the group only if the leader is still the same live process.
    if (StartTimeOf(pid) == start && StateOf(pid) != 'Z') kill(-pid, SIGKILL);
    unlink(PidFile(key).c_str());
    return ERROR_SUCCESS;
  }

  uint32_t Change(const std::string& key, const ServiceDefinition& c, uint32_t fields) override {
    // The stored definition is read first and only the fields named in the mask are replaced,
    // because Write puts out the whole file again and would otherwise lose the rest.
    ServiceDefinition d;
    uint32_t code = Read(key, &d);
    if (code != ERROR_SUCCESS) return code;
    // The spawn request names no user, so a service runs as the user of this process. Another
    // account is therefore refused, while an empty one and "LocalSystem" are accepted and stored
    // as given.
    if ((fields & kChangeAccount) && !c.account.empty() && c.account != CurrentUser() && c.account != "LocalSystem")
      return ERROR_INVALID_SERVICE_ACCOUNT;
    if (fields & kChangeType) d.serviceType = c.serviceType;
    if (fields & kChangeStart) d.startType = c.startType;
    if (fields & kChangeError) d.errorControl = c.errorControl;
    if (fields & kChangeCommand) d.command = c.command;
    if (fields & kChangeGroup) d.loadOrderGroup = c.loadOrderGroup;
    if (fields & kChangeDependencies) d.dependencies = c.dependencies;
    if (fields & kChangeAccount) d.account = c.account;
    if (fields & kChangeDisplayName) d.displayName = c.displayName;
    return Write(key, d);
  }

  uint32_t Create(const std::string& key, const ServiceDefinition& d) override {
    // Exists is false for an invalid key as well, so without this test such a key would pass as a
    // free name and reach Write.
    if (!ValidKey(key)) return ERROR_INVALID_NAME;
    if (Exists(key)) return ERROR_SERVICE_EXISTS;
    if (!d.account.empty() && d.account != CurrentUser() && d.account != "LocalSystem")
      return ERROR_INVALID_SERVICE_ACCOUNT;
    return Write(key, d);
  }

  uint32_t Delete(const std::string& key) override {
    if (!Exists(key)) return ERROR_SERVICE_DOES_NOT_EXIST;
    return unlink(DefinitionFile(key).c_str()) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
  }

  uint32_t Lock() override {
    // Taking the lock again while it is held succeeds without nesting: one Unlock releases it,
    // however often Lock was called.
    if (m_iLockFd >= 0) return ERROR_SUCCESS;
    std::string dir = Folder(true);
    // An flock lasts until the last descriptor of the open file is closed. O_CLOEXEC keeps a
    // started service from inheriting this one and holding the lock on, and O_NOFOLLOW makes the
    // open fail on a symbolic link.
    int fd = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Win32ErrorFromErrno(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return ERROR_SERVICE_DATABASE_LOCKED;
    }
    m_iLockFd = fd;
    m_oLockedAt = std::chrono::steady_clock::now();
    return ERROR_SUCCESS;
  }

  uint32_t Unlock() override {
    if (m_iLockFd < 0) return ERROR_INVALID_HANDLE;
    // Closing the descriptor releases the lock. The ".lock" file itself stays, so every process
    // keeps locking the same inode.
    close(m_iLockFd);
    m_iLockFd = -1;
    return ERROR_SUCCESS;
  }

  uint32_t LockStatus(bool* locked, std::string* owner, uint32_t* seconds) override {
    *seconds = 0;
    owner->clear();
    // Owner and age are known only for a lock held by this object. For a lock held by another
    // process the owner stays empty and the seconds stay 0.
    if (m_iLockFd >= 0) {
      *locked = true;
      *owner = CurrentUser();
      *seconds = static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_oLockedAt).count());
      return ERROR_SUCCESS;
    }
    *locked = LockedElsewhere();
    return ERROR_SUCCESS;
  }

 private:
  // A variable that is set but empty counts as unset. Lookups call this with create false, so
  // merely asking about services makes no folder.
  std::string Folder(bool create = false) const {
    std::string dir;
    if (const char* d = std::getenv("HX_SERVICE_DIR"); d && *d) dir = d;
    else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) dir = std::string(x) + "/halvex/services";
    else if (const char* h = std::getenv("HOME"); h && *h) dir = std::string(h) + "/.config/halvex/services";
    else dir = "/tmp/halvex-services-" + std::to_string(getuid());
    if (create) {
      std::string partial;
      // mkdir makes one level at a time, so the path is built up from the root: /home, /home/u,
      // /home/u/.config and so on. Levels that exist make mkdir fail, which is ignored, and their
      // mode is left unchanged.
      for (const std::string& part : Split(dir, '/')) {
        partial += "/" + part;
        mkdir(partial.c_str(), 0700);
      }
    }
    return dir;
  }

  // The key is joined to the path unchecked, so callers must have passed it through ValidKey,
  // directly or by way of Exists.
  std::string DefinitionFile(const std::string& key) const { return Folder() + "/" + key; }

  uint32_t Info(const std::string& key, ServiceInfo* info) {
    ServiceDefinition d;
    uint32_t code = Read(key, &d);
    if (code == ERROR_SUCCESS) code = Status(key, &info->status);
    info->keyName = key;
    info->displayName = d.displayName;
    return code;
  }

  bool Exists(const std::string& key) const {
    struct stat st{};
    // ValidKey comes first so that no path is built from a bad name. stat follows links, so a link
    // to a regular file counts as a definition, while a folder does not.
    return ValidKey(key) && stat(DefinitionFile(key).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    if (DIR* d = opendir(Folder().c_str())) {
      while (dirent* e = readdir(d))
        if (ValidKey(e->d_name) && Exists(e->d_name)) keys.emplace_back(e->d_name);
      closedir(d);
    }
    // readdir gives names in no fixed order; sorting keeps listings the same from call to call. A
    // folder that cannot be opened gives an empty list.
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  uint32_t Read(const std::string& key, ServiceDefinition* d) const {
    if (!Exists(key)) return ERROR_SERVICE_DOES_NOT_EXIST;
    std::ifstream in(DefinitionFile(key));
    if (!in) return ERROR_ACCESS_DENIED;
    *d = ServiceDefinition{};
    // The key serves as display name unless the file has a DisplayName line. Other fields without
    // a line keep the defaults of ServiceDefinition.
    d->displayName = key;
    std::string line;
    while (std::getline(in, line)) {
      line = Trim(line);
      // The split is at the first '=', so values may contain more of them: "Command=A=1 ./run"
      // gives the command "A=1 ./run". Unknown names are ignored, and when a name is repeated the
      // last line wins.
      size_t eq = line.find('=');
      if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
      std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
      if (name == "DisplayName") d->displayName = value;
      else if (name == "Command") d->command = value;
      else if (name == "StartType") d->startType = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      else if (name == "ErrorControl") d->errorControl = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      else if (name == "LoadOrderGroup") d->loadOrderGroup = value;
      else if (name == "Dependencies") d->dependencies = Split(value, '|');
      else if (name == "Account") d->account = value;
    }
    return ERROR_SUCCESS;
  }

  uint32_t Write(const std::string& key, const ServiceDefinition& d) const {
    // One line per field: a line end inside a value would add fields of its own.
    auto oneLine = [](const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; };
    bool clean = oneLine(d.displayName) && oneLine(d.command) && oneLine(d.loadOrderGroup) && oneLine(d.account);
    // A '|' inside a name would come back from Read as two dependencies: "a|b" would be read as
    // "a" and "b".
    for (const std::string& n : d.dependencies) clean = clean && oneLine(n) && n.find('|') == std::string::npos;
    if (!clean) return ERROR_INVALID_PARAMETER;
    std::string path = DefinitionFile(key);
    Folder(true);
    // The temporary file lies in the same folder because rename replaces a file in one step only
    // within a file system. A reader sees either the old definition or the new one, never half of
    // one.
    std::string temp = path + ".XXXXXX";
    // mkstemp writes the chosen characters over the X's, so it needs a writable buffer ending in a
    // null. That buffer then holds the real name for rename and unlink.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return Win32ErrorFromErrno(errno);
    std::string deps;
    for (const std::string& n : d.dependencies) {
      if (!deps.empty()) deps += '|';
      deps += n;
    }
    std::string text = "[Service]\nDisplayName=" + d.displayName + "\nCommand=" + d.command +
                       "\nStartType=" + std::to_string(d.startType) + "\nErrorControl=" + std::to_string(d.errorControl) +
                       "\nLoadOrderGroup=" + d.loadOrderGroup + "\nDependencies=" + deps + "\nAccount=" + d.account + "\n";
    // A short write, for example on a full disk, counts as a failure, and the old definition then
    // stays in place.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!ok || rename(name.data(), path.c_str()) != 0) {
      unlink(name.data());
      return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
  }

  // The pid-file folder, made 0700; empty with the detail set when it is not safe.
  std::string PidFolder() const {
    std::string runtime = RuntimeDirectory(true);
    if (runtime.empty()) {
      SetServiceFailureDetail("No runtime folder of this user is available for service pid files.");
      return "";
    }
    std::string dir = runtime + "/halvex-services";
    // The result is ignored because the folder usually exists already; the lstat below decides in
    // either case.
    mkdir(dir.c_str(), 0700);
    struct stat st{};
    // lstat does not follow links, so a symbolic link fails the folder test even when it points to
    // a proper folder.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0777) != 0700) {
      SetServiceFailureDetail("The service pid folder " + dir +
                              " is not a folder of this user with mode 0700; it is not used.");
      return "";
    }
    return dir;
  }

  // An empty result means that the folder was refused. Callers test for it, so that the pid file
  // is not looked for elsewhere.
  std::string PidFile(const std::string& key) const {
    std::string dir = PidFolder();
    return dir.empty() ? "" : dir + "/" + key + ".pid";
  }

  // The service's running process (0 when none); an error when the pid folder is unsafe.
  uint32_t RunningPid(const std::string& key, pid_t* pid) const {
    *pid = 0;
    std::string file = PidFile(key);
    if (file.empty()) return ERROR_ACCESS_DENIED;
    std::ifstream in(file);
    long long p = 0;
    unsigned long long start = 0;
    // A missing, empty or unreadable pid file means not running, which is no error.
    if (!(in >> p >> start) || p <= 0) return ERROR_SUCCESS;
    char state = StateOf(static_cast<pid_t>(p));
    // With "4120 98231" in the file, the pid is accepted only if process 4120 started at tick
    // 98231. The state is tested as well because StartTimeOf gives 0 for a process that is gone,
    // which would match a stored 0.
    if (StartTimeOf(static_cast<pid_t>(p)) == start && state != '\0' && state != 'Z') *pid = static_cast<pid_t>(p);
    return ERROR_SUCCESS;
  }

  bool LockedElsewhere() const {
    int fd = open((Folder() + "/.lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // A shared lock is refused while someone holds the exclusive one, and several such probes do
    // not hinder each other. The file is not created here: without it nobody can hold the lock.
    bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return locked;
  }

  // Works depth first: if a needs b and b needs c, they start in the order c, b, a. The first
  // failure ends the request, and dependencies started before it keep running.
  uint32_t StartWithDependencies(const std::string& key, std::set<std::string>* seen, bool first) {
    ServiceDefinition d;
    uint32_t code = Read(key, &d);
    if (code != ERROR_SUCCESS) return code;
    if (!seen->insert(key).second) return ERROR_SUCCESS;  // a dependency cycle: started once
    // The object's own lock must be tested first: LockedElsewhere opens the file anew, and flock
    // treats that as a rival even within one process.
    if (m_iLockFd < 0 && LockedElsewhere()) return ERROR_SERVICE_DATABASE_LOCKED;
    pid_t running = 0;
    code = RunningPid(key, &running);
    if (code != ERROR_SUCCESS) return code;
    // Only the service that was asked for reports that it already runs; for a dependency this is
    // the wanted state.
    if (running > 0) return first ? ERROR_SERVICE_ALREADY_RUNNING : ERROR_SUCCESS;
    for (const std::string& dep : d.dependencies) {
      code = StartWithDependencies(dep, seen, false);
      if (code != ERROR_SUCCESS) return code;
    }
    std::string pidFile = PidFile(key);
    if (pidFile.empty()) return ERROR_ACCESS_DENIED;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    SpawnRequest request;
    request.argv = ShellArguments(d.command);
    request.nullStdin = true;
    // Control depends on this: the process leads a group whose number is its own pid, which is
    // what kill(-pid) addresses.
    request.newSession = true;
    request.stdoutFd = null;
    request.stderrFd = null;
    pid_t pid = SpawnProcess(request);
    // Read right after the spawn, before another call can replace it. If no error was recorded,
    // the general failure code stands in below.
    uint32_t error = GetLastError();
    if (null >= 0) close(null);
    if (pid <= 0) return error ? error : ERROR_GEN_FAILURE;
    ReapInBackground(pid);
    std::ofstream out(pidFile, std::ios::trunc);
    // This is the pair that RunningPid compares later. Both numbers stay the same when the child
    // goes on to exec another program.
    out << pid << ' ' << StartTimeOf(pid) << '\n';
    return out ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
  }

  // Holds -1 while this object has no lock; otherwise it owns the descriptor whose flock is the
  // lock.
  int m_iLockFd = -1;
  // Meaningful only while the lock is held. The steady clock keeps the age right when the system
  // time is changed.
  std::chrono::steady_clock::time_point m_oLockedAt;
};

}  // namespace

std::shared_ptr<ServiceBackend> MakeSupervisorBackend() { return std::make_shared<Supervisor>(); }

}  // namespace hx
