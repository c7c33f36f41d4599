// The systemd backend: the manager org.freedesktop.systemd1 over sd-bus, on the system
// bus (HX_SERVICE_BUS=user: the user's bus).
//
// A service's key name is its unit name without ".service" (both forms are taken); its
// display name is the unit's Description. Start and stop are StartUnit/StopUnit with mode
// "replace", pause and continue freeze and thaw the unit. The start type is the unit
// file's state (enabled 2, masked 4, anything else 3), and changing it enables, disables
// or masks the unit file, then reloads. Creating or deleting units, other changes, the
// database lock and security descriptors are the administrator's business: 120.
//
// No call asks for interactive authorisation: the manager authorises each as it is made,
// and a refusal is 5. One bus connection is shared under a lock.
#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/ServiceManager.h"
#include "platform/Win32Error.h"

namespace hx {
namespace {

// Manager methods are called on the fixed manager path, while properties are read from the object
// path of a unit, through the general unit interface or the one for services.
constexpr const char* kDest = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";
constexpr const char* kService = "org.freedesktop.systemd1.Service";

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  // The length is tested first because the subtraction would wrap around for a string shorter than
  // the tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Adding the suffix only when it is missing makes this repeatable: "web" and "web.service" both
// give "web.service", and KeyOf turns either back into "web".
std::string UnitOf(const std::string& key) { return EndsWith(key, ".service") ? key : key + ".service"; }
std::string KeyOf(const std::string& unit) { return EndsWith(unit, ".service") ? unit.substr(0, unit.size() - 8) : unit; }
bool IsTemplate(const std::string& unit) { return EndsWith(unit, "@.service"); }

// Frees what one call leaves.
struct Call {
  // Both members start out empty, and the sd-bus release functions accept that, so the destructor
  // also works when a call failed early or was never made.
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  ~Call() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
  }
  // The Win32 code of a failed call (r < 0), its message kept as the detail.
  uint32_t Code(int r) {
    // sd-bus returns a negative errno on failure and zero or more on success, so any of its
    // results can be passed in directly.
    if (r >= 0) return ERROR_SUCCESS;
    if (error.message) SetServiceFailureDetail(error.message);
    // The error name is looked at before the errno because it is more exact; the number serves
    // only for names not listed here.
    if (sd_bus_error_has_name(&error, "org.freedesktop.systemd1.NoSuchUnit") ||
        sd_bus_error_has_name(&error, "org.freedesktop.systemd1.LoadFailed"))
      return ERROR_SERVICE_DOES_NOT_EXIST;
    if (sd_bus_error_has_name(&error, SD_BUS_ERROR_ACCESS_DENIED) ||
        sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") ||
        sd_bus_error_has_name(&error, SD_BUS_ERROR_AUTH_FAILED))
      return ERROR_ACCESS_DENIED;
    // An older manager without a method, such as the one for freezing, is reported as not
    // supporting the operation.
    if (sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_METHOD)) return ERROR_CALL_NOT_IMPLEMENTED;
    return Win32ErrorFromErrno(-r);
  }
};

// The freezer state counts only while the unit is active: "active" with "frozen" gives paused, and
// with an empty or any other text running. States not named here, such as "inactive" and "failed",
// give stopped.
SERVICE_STATUS StatusOf(const std::string& active, const std::string& sub, const std::string& freezer, bool canStop,
                        bool canFreeze) {
  SERVICE_STATUS s{};
  s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  if (active == "active" || active == "reloading") {
    s.dwCurrentState = SERVICE_RUNNING;
    if (freezer == "frozen") s.dwCurrentState = SERVICE_PAUSED;
    else if (freezer == "freezing") s.dwCurrentState = SERVICE_PAUSE_PENDING;
    else if (freezer == "thawing") s.dwCurrentState = SERVICE_CONTINUE_PENDING;
  } else if (active == "activating") {
    s.dwCurrentState = SERVICE_START_PENDING;
  } else if (active == "deactivating") {
    s.dwCurrentState = SERVICE_STOP_PENDING;
  } else {
    s.dwCurrentState = SERVICE_STOPPED;
  }
  (void)sub;
  // A stopped service accepts no controls, whatever the two flags say.
  if (s.dwCurrentState != SERVICE_STOPPED) {
    if (canStop) s.dwControlsAccepted |= SERVICE_ACCEPT_STOP;
    if (canFreeze) s.dwControlsAccepted |= SERVICE_ACCEPT_PAUSE_CONTINUE;
  }
  return s;
}

// Each public call turns the key into a unit name, has UnitPath load the unit, and then reads
// properties from the object path or calls the manager. Nothing about units is kept between calls.
// The mutex is not recursive, so methods that build on Status, Config or Resolve call them before
// taking it or after letting it go.
class Systemd : public ServiceBackend {
 public:
  // Takes over the caller's reference to the connection, which the destructor closes. Null is
  // allowed and stands for a manager that cannot be reached.
  explicit Systemd(sd_bus* bus) : m_bus(bus) {}
  ~Systemd() override { sd_bus_flush_close_unref(m_bus); }
  const char* Name() const override { return "systemd"; }

  uint32_t List(std::vector<ServiceInfo>* out) override {
    std::lock_guard<std::mutex> lock(m_lock);
    out->clear();
    if (!m_bus) return Unreachable();
    Call c;
    // ListUnits covers only units the manager has in memory. Installed services that are not
    // loaded come from the second call, ListUnitFiles.
    int r = sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "ListUnits", &c.error, &c.reply, "");
    if (r < 0) return c.Code(r);
    // Holds the full unit names already listed, so that the second pass adds only those the first
    // did not give.
    std::set<std::string> seen;
    r = sd_bus_message_enter_container(c.reply, 'a', "(ssssssouso)");
    if (r < 0) return c.Code(r);
    const char *name, *description, *load, *active, *sub, *following, *path, *jobType, *jobPath;
    uint32_t jobId;
    while ((r = sd_bus_message_read(c.reply, "(ssssssouso)", &name, &description, &load, &active, &sub, &following,
                                    &path, &jobId, &jobType, &jobPath)) > 0) {
      std::string unit = name;
      // A unit can be in memory merely because another one names it; its load state is then
      // "not-found" and there is no service to show.
      if (!EndsWith(unit, ".service") || IsTemplate(unit) || std::string(load) == "not-found") continue;
      seen.insert(unit);
      ServiceInfo info;
      info.keyName = KeyOf(unit);
      info.displayName = description;
      // A row of ListUnits holds no freezer state and no CanStop or CanFreeze, so fixed values are
      // passed here. Status asks the unit itself for them.
      info.status = StatusOf(active, sub, "", true, false);
      out->push_back(std::move(info));
    }
    // The read gives 0 at the end of the array and a negative value on an error, and the loop ends
    // on both.
    if (r < 0) return c.Code(r);
    Call files;
    r = sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "ListUnitFiles", &files.error, &files.reply, "");
    if (r < 0) return files.Code(r);
    r = sd_bus_message_enter_container(files.reply, 'a', "(ss)");
    if (r < 0) return files.Code(r);
    const char *file, *state;
    std::vector<std::string> extra;
    while ((r = sd_bus_message_read(files.reply, "(ss)", &file, &state)) > 0) {
      std::string f = file;
      // Keeps what follows the last slash, so "/etc/systemd/system/web.service" gives
      // "web.service". Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the
      // whole text.
      std::string unit = f.substr(f.rfind('/') + 1);
      if (!EndsWith(unit, ".service") || IsTemplate(unit) || seen.count(unit)) continue;
      seen.insert(unit);
      extra.push_back(unit);
    }
    for (const std::string& unit : extra) {
      ServiceInfo info;
      info.keyName = KeyOf(unit);
      std::string path;
      // The file list has no descriptions, so each of these units is loaded to ask for one. If
      // that fails or the text is empty, the key is shown instead.
      info.displayName = UnitPath(unit, &path) == ERROR_SUCCESS ? Text(path, kUnit, "Description") : info.keyName;
      if (info.displayName.empty()) info.displayName = info.keyName;
      // These units were not among those in memory, so they are given as stopped without asking
      // for their state.
      info.status = StatusOf("inactive", "dead", "", false, false);
      out->push_back(std::move(info));
    }
    // The two passes each add their own run of entries; sorting merges them into one order by key.
    std::sort(out->begin(), out->end(), [](const ServiceInfo& a, const ServiceInfo& b) { return a.keyName < b.keyName; });
    return ERROR_SUCCESS;
  }

  uint32_t Dependents(const std::string& key, std::vector<ServiceInfo>* out) override {
    out->clear();
    std::vector<std::string> names;
    {
      // The lock covers only this block, because Config and Status below take it themselves and
      // would block forever if it were still held.
      std::lock_guard<std::mutex> lock(m_lock);
      std::string path;
      uint32_t code = UnitPath(UnitOf(key), &path);
      if (code != ERROR_SUCCESS) return code;
      // The manager keeps RequiredBy as the reverse of Requires, so there is no need to search the
      // other units. Targets and other kinds of units in it are skipped below.
      names = Strings(path, kUnit, "RequiredBy");
    }
    for (const std::string& unit : names) {
      if (!EndsWith(unit, ".service")) continue;
      ServiceInfo info;
      info.keyName = KeyOf(unit);
      ServiceDefinition d;
      if (Config(info.keyName, &d) == ERROR_SUCCESS) info.displayName = d.displayName;
      Status(info.keyName, &info.status);
      out->push_back(std::move(info));
    }
    return ERROR_SUCCESS;
  }

  uint32_t Resolve(const std::string& key, std::string* keyName) override {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string path;
    uint32_t code = UnitPath(UnitOf(key), &path);
    // The key comes from the given text and not from the unit, so "web.service" gives "web" and an
    // alias stays the alias.
    if (code == ERROR_SUCCESS) *keyName = KeyOf(UnitOf(key));
    return code;
  }

  uint32_t Status(const std::string& key, SERVICE_STATUS* status) override {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string path;
    uint32_t code = UnitPath(UnitOf(key), &path);
    // These are separate bus calls and not one snapshot, so the state may change between them. A
    // property that the manager does not have reads as empty or false, so without FreezerState an
    // active unit shows as running.
    if (code != ERROR_SUCCESS) return code;
    *status = StatusOf(Text(path, kUnit, "ActiveState"), Text(path, kUnit, "SubState"),
                       Text(path, kUnit, "FreezerState"), Flag(path, kUnit, "CanStop"), Flag(path, kUnit, "CanFreeze"));
    return ERROR_SUCCESS;
  }

  uint32_t Config(const std::string& key, ServiceDefinition* out) override {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string path;
    uint32_t code = UnitPath(UnitOf(key), &path);
    if (code != ERROR_SUCCESS) return code;
    *out = ServiceDefinition{};
    out->displayName = Text(path, kUnit, "Description");
    std::string fileState = Text(path, kUnit, "UnitFileState");
    // Everything except these two words counts as started on demand, including "disabled",
    // "static" and an empty answer.
    out->startType = fileState == "enabled" ? SERVICE_AUTO_START
                     : fileState == "masked" ? SERVICE_DISABLED
                                             : SERVICE_DEMAND_START;
    out->command = ExecStart(path);
    out->account = Text(path, kService, "User");
    // Requires also names targets, mounts and the like; only services can be expressed as
    // dependencies here.
    for (const std::string& unit : Strings(path, kUnit, "Requires"))
      if (EndsWith(unit, ".service")) out->dependencies.push_back(KeyOf(unit));
    return ERROR_SUCCESS;
  }

  uint32_t Start(const std::string& key) override {
    SERVICE_STATUS s{};
    // Called before the lock is taken, since Status locks as well. A unit that is paused, starting
    // or stopping also counts as running here, so only a stopped one is started.
    uint32_t code = Status(key, &s);
    if (code != ERROR_SUCCESS) return code;
    if (s.dwCurrentState != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
    std::lock_guard<std::mutex> lock(m_lock);
    Call c;
    // The manager answers once the job is queued and does not wait for the service to be up. A
    // Status call right after this may still show it as stopped or starting.
    return c.Code(sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "StartUnit", &c.error, &c.reply, "ss",
                                     UnitOf(key).c_str(), "replace"));
  }

  uint32_t Control(const std::string& key, uint32_t control) override {
    SERVICE_STATUS s{};
    uint32_t code = Status(key, &s);
    if (code != ERROR_SUCCESS) return code;
    // Applies to every control, so even an unknown one gets this answer when the unit is stopped.
    // A unit that is still starting or stopping goes on to the switch.
    if (s.dwCurrentState == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
    std::lock_guard<std::mutex> lock(m_lock);
    Call c;
    std::string unit = UnitOf(key);
    switch (control) {
      case SERVICE_CONTROL_STOP:
        return c.Code(sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "StopUnit", &c.error, &c.reply, "ss",
                                         unit.c_str(), "replace"));
      case SERVICE_CONTROL_PAUSE:
        return c.Code(
            sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "FreezeUnit", &c.error, &c.reply, "s", unit.c_str()));
      case SERVICE_CONTROL_CONTINUE:
        return c.Code(
            sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "ThawUnit", &c.error, &c.reply, "s", unit.c_str()));
      default:
        return ERROR_INVALID_SERVICE_CONTROL;
    }
  }

  uint32_t Change(const std::string& key, const ServiceDefinition& change, uint32_t fields) override {
    // The mask must be exactly this one bit. A request that also names other fields is refused as
    // a whole, so it is never half carried out.
    if (fields != kChangeStart) return ERROR_CALL_NOT_IMPLEMENTED;
    std::string resolved;
    // Makes sure that the unit exists and the bus is there before any unit file is touched. The
    // resolved name itself is not needed.
    uint32_t code = Resolve(key, &resolved);
    if (code != ERROR_SUCCESS) return code;
    std::lock_guard<std::mutex> lock(m_lock);
    std::string unit = UnitOf(key);
    if (change.startType == SERVICE_DISABLED) {
      code = UnitFiles("MaskUnitFiles", unit, true);
    } else if (change.startType == SERVICE_AUTO_START || change.startType == SERVICE_DEMAND_START) {
      // A masked unit cannot be enabled, so the mask is taken away first. If that fails, the
      // enable or disable step is skipped, and so is the reload.
      code = UnitFiles("UnmaskUnitFiles", unit, false);
      if (code == ERROR_SUCCESS)
        code = UnitFiles(change.startType == SERVICE_AUTO_START ? "EnableUnitFiles" : "DisableUnitFiles", unit,
                         change.startType == SERVICE_AUTO_START);
    } else {
      return ERROR_INVALID_PARAMETER;
    }
    if (code != ERROR_SUCCESS) return code;
    Call c;
    // The manager works from what it has loaded, so it has to read the unit files again before the
    // change counts for later calls.
    return c.Code(sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "Reload", &c.error, &c.reply, ""));
  }

  // This and the next four answer without using the bus or the mutex, so the answer is the same
  // when there is no connection.
  uint32_t Create(const std::string&, const ServiceDefinition&) override { return ERROR_CALL_NOT_IMPLEMENTED; }
  uint32_t Delete(const std::string&) override { return ERROR_CALL_NOT_IMPLEMENTED; }
  uint32_t Lock() override { return ERROR_CALL_NOT_IMPLEMENTED; }
  uint32_t Unlock() override { return ERROR_CALL_NOT_IMPLEMENTED; }
  uint32_t LockStatus(bool*, std::string*, uint32_t*) override { return ERROR_CALL_NOT_IMPLEMENTED; }

 private:
  uint32_t Unreachable() const {
    SetServiceFailureDetail("The systemd manager cannot be reached on the bus.");
    return ERROR_CONNECTION_UNAVAIL;
  }

  // The unit's object path, loading it when needed; 1060 for a unit that does not exist.
  uint32_t UnitPath(const std::string& unit, std::string* path) {
    // The helpers below use the connection without testing it. That works because the calls that
    // reach them pass through here first, or through the same test in List.
    if (!m_bus) return Unreachable();
    Call c;
    int r = sd_bus_call_method(m_bus, kDest, kManagerPath, kManager, "LoadUnit", &c.error, &c.reply, "s", unit.c_str());
    if (r < 0) return c.Code(r);
    const char* p = nullptr;
    r = sd_bus_message_read(c.reply, "o", &p);
    if (r < 0) return c.Code(r);
    *path = p;
    // LoadUnit also succeeds for a name without a unit file and gives an object path for it, so
    // only the load state shows that the unit is missing.
    if (Text(*path, kUnit, "LoadState") == "not-found") return ERROR_SERVICE_DOES_NOT_EXIST;
    return ERROR_SUCCESS;
  }

  // Any failure gives an empty string, so callers cannot tell a failed read from an empty
  // property. The value belongs to the caller and is freed after it has been copied.
  std::string Text(const std::string& path, const char* iface, const char* member) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    std::string out;
    if (sd_bus_get_property_string(m_bus, kDest, path.c_str(), iface, member, &error, &value) >= 0 && value) out = value;
    free(value);
    sd_bus_error_free(&error);
    return out;
  }

  bool Flag(const std::string& path, const char* iface, const char* member) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // sd-bus stores a D-Bus boolean as an int, so a bool here would be too small for what it
    // writes.
    int value = 0;
    bool ok = sd_bus_get_property_trivial(m_bus, kDest, path.c_str(), iface, member, &error, 'b', &value) >= 0;
    sd_bus_error_free(&error);
    return ok && value;
  }

  // The caller owns the array and each string in it, so every entry is freed once copied and the
  // array at the end. On failure the list is empty.
  std::vector<std::string> Strings(const std::string& path, const char* iface, const char* member) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char** list = nullptr;
    std::vector<std::string> out;
    if (sd_bus_get_property_strv(m_bus, kDest, path.c_str(), iface, member, &error, &list) >= 0 && list) {
      for (char** p = list; *p; ++p) {
        out.emplace_back(*p);
        free(*p);
      }
    }
    free(list);
    sd_bus_error_free(&error);
    return out;
  }

  // The first command line of ExecStart, its arguments joined by blanks.
  std::string ExecStart(const std::string& path) {
    Call c;
    if (sd_bus_get_property(m_bus, kDest, path.c_str(), kService, "ExecStart", &c.error, &c.reply,
                            "a(sasbttttuii)") < 0)
      return "";
    // ExecStart is an array of structures, entered one level at a time. A result of 0 means there
    // is nothing to enter, so a unit without such a line gives an empty command.
    if (sd_bus_message_enter_container(c.reply, 'a', "(sasbttttuii)") <= 0) return "";
    if (sd_bus_message_enter_container(c.reply, 'r', "sasbttttuii") <= 0) return "";
    const char* program = nullptr;
    if (sd_bus_message_read(c.reply, "s", &program) < 0) return "";
    char** argv = nullptr;
    std::string line;
    // The argument list begins with the program's own name, so the path read before it is not put
    // in front: "/bin/sh", "-c", "run" gives "/bin/sh -c run". The path is used only when the list
    // is empty. Quoting is not restored, so an argument with blanks can no longer be told from
    // two.
    if (sd_bus_message_read_strv(c.reply, &argv) >= 0 && argv) {
      for (char** p = argv; *p; ++p) {
        if (!line.empty()) line += ' ';
        line += *p;
        free(*p);
      }
      free(argv);
    }
    return line.empty() && program ? program : line;
  }

  // Enable and mask take the names, a runtime flag and a force flag, while disable and unmask take
  // no force flag. withForce must fit the method, or the manager refuses the call because the
  // signature differs.
  uint32_t UnitFiles(const char* method, const std::string& unit, bool withForce) {
    Call c;
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(m_bus, &m, kDest, kManagerPath, kManager, method);
    // The function wants a null-terminated array of writable strings but only copies them into the
    // message, so the cast changes nothing in unit.
    char* units[] = {const_cast<char*>(unit.c_str()), nullptr};
    if (r >= 0) r = sd_bus_message_append_strv(m, units);
    if (r >= 0) r = sd_bus_message_append(m, "b", 0);  // runtime: no, the unit file itself
    // Force lets the manager replace links that are in the way. Each step runs only if those
    // before it succeeded, so r holds the first error.
    if (r >= 0 && withForce) r = sd_bus_message_append(m, "b", 1);
    if (r >= 0) r = sd_bus_call(m_bus, m, 0, &c.error, &c.reply);
    sd_bus_message_unref(m);
    return c.Code(r);
  }

  // An sd-bus connection must not be used by two threads at once. The private helpers do not lock;
  // their callers hold this while they run.
  std::mutex m_lock;
  // Owned by this object; null when the backend was asked for by name but could not connect.
  sd_bus* m_bus;
};

}  // namespace

std::shared_ptr<ServiceBackend> MakeSystemdBackend() {
  const char* forcedEnv = std::getenv("HX_SERVICE_BACKEND");
  bool forced = forcedEnv && std::strcmp(forcedEnv, "systemd") == 0;
  // sd_booted gives a positive number only when systemd is the running init. Returning null lets
  // the caller take another backend, and the test is skipped when this one is asked for by name.
  if (!forced && sd_booted() <= 0) return nullptr;
  const char* which = std::getenv("HX_SERVICE_BUS");
  bool user = which && std::strcmp(which, "user") == 0;
  sd_bus* bus = nullptr;
  int r = user ? sd_bus_open_user(&bus) : sd_bus_open_system(&bus);
  if (r >= 0) {
    // The manager must answer, or the supervisor serves instead.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // An open connection only proves that a bus is there. The ping is addressed to the manager's
    // name, so it succeeds only if the manager itself answers.
    r = sd_bus_call_method(bus, kDest, kManagerPath, "org.freedesktop.DBus.Peer", "Ping", &error, &reply, "");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }
  if (r < 0) {
    // The pointer is still null if opening failed, which this function accepts; after a failed
    // ping it closes the connection.
    sd_bus_flush_close_unref(bus);
    // Asked for by name: it stays, and every call says the manager cannot be reached.
    return forced ? std::make_shared<Systemd>(nullptr) : nullptr;
  }
  return std::make_shared<Systemd>(bus);
}

}  // namespace hx
