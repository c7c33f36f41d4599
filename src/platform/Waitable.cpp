/*
 * Offers events, mutexes, semaphores, threads, file mappings and child-process waits behind
 * handles, built on POSIX calls. A handle leads through the process table to an Object, whose
 * State lies in the object itself or, when named, in a mapped file in /dev/shm. Change alters a
 * state under its lock, the process lock for unnamed objects or the namespace lock for named ones,
 * and wakes the sleepers, which test their objects again in TryTake. Where both locks are needed,
 * the namespace lock comes first.
 */
#include "platform/Waitable.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Win32Error.h"

namespace hx {
namespace {

// These numbers are stored in the shared files, so processes that share a namespace must agree on
// them.
enum Kind : uint32_t { kNone = 0, kEvent = 1, kMutex = 2, kSemaphore = 3, kMapping = 4, kThread = 5, kProcess = 6 };

// The state of one object, the same for one of this process and one in /dev/shm.
struct State {
  uint32_t kind;
  // A manual-reset event stays signalled after a wait; otherwise Take clears the signal for the
  // one waiter that got it.
  uint8_t manual;
  uint8_t signalled;
  uint8_t abandoned;  // the owner ended while holding the mutex
  uint8_t reserved;
  // Semaphore only: ReleaseSemaphore keeps count at or below maximum, and Take lowers it only
  // after Available saw it above zero.
  int32_t count;
  int32_t maximum;
  int32_t ownerPid;
  int32_t ownerTid;
  // How often the owner has taken the mutex. Zero means free, and the owner fields then carry no
  // meaning.
  uint32_t recursion;
  // Start time of the owning process. Together with the pid it tells the owner from a later
  // process that was given the same pid.
  uint64_t ownerStart;
  uint32_t pulseGen;     // moves on at every pulse
  uint32_t pulseTokens;  // waiters an auto-reset pulse may still release
  uint64_t mapSize;
  uint32_t waiters;  // threads blocked in a wait on the object now
};

constexpr uint32_t kObjectMagic = 0x4f584848;  // "HHXO"
// Limits processes, not handles: a process that opens the object again only raises the count in
// its own slot.
constexpr int kMaxHolders = 64;
constexpr size_t kHeaderBytes = kMappingDataOffset;

struct Holder {
  int32_t pid;
  uint32_t count;
  uint64_t start;
};

// The start of a named object's file. It is changed under the namespace lock, and for a mapping
// the data follows at kHeaderBytes.
struct SharedObject {
  uint32_t magic;
  uint32_t reserved;
  State state;
  Holder holders[kMaxHolders];
};
// A header that outgrew this space would overlap the data of named mappings.
static_assert(sizeof(SharedObject) <= kHeaderBytes);

struct SharedNamespace {
  // Becomes 1 once lock and cond are initialised; other processes must not touch either before
  // that.
  std::atomic<uint32_t> ready;
  pthread_mutex_t lock;
  pthread_cond_t cond;
};

// One per successful create or open, so two handles to the same name are two Objects over one
// shared state. It owns the descriptor and the header mapping, and the destructor releases both
// when the last ObjectPtr goes.
struct Object {
  State local{};
  bool named = false;
  SharedObject* shared = nullptr;
  int fd = -1;
  std::string file;
  size_t dataOffset = 0;
  // Threads (guarded by the process lock).
  bool started = false;
  uint32_t suspendCount = 0;
  uint32_t tid = 0;
  uint32_t exitCode = kStillActive;
  int priority = 0;
  Handle self = 0;
  // Processes.
  ProcessHandle process = 0;
  bool watching = false;

  // The caller must hold the lock that guards the state, except to read kind, which does not
  // change after creation.
  State& S() { return named ? shared->state : local; }
  ~Object() {
    if (shared) munmap(shared, kHeaderBytes);
    if (fd >= 0) close(fd);
  }
};
using ObjectPtr = std::shared_ptr<Object>;

// ---------------------------------------------------------------------------------------
// The process side: the handle table and the lock of unnamed objects.

std::atomic<Handle> g_nextHandle{0x1000};

struct Local {
  // Guards the state of unnamed objects, the thread fields and mixedWaiters. The table, the views
  // and the watched owners have locks of their own.
  std::mutex lock;
  std::condition_variable cond;
  int mixedWaiters = 0;  // waiters over named and unnamed objects, sleeping on the namespace
  std::mutex tableLock;
  std::unordered_map<Handle, ObjectPtr> table;
  std::mutex viewLock;
  std::unordered_map<void*, size_t> views;
  std::mutex watchLock;
  std::set<std::pair<int32_t, uint64_t>> watchedOwners;
};

Local& L() {
  // Allocated and not freed on purpose: detached threads and thread-local destructors may still
  // use it while the process exits.
  static Local* local = new Local;
  return *local;
}

uint32_t Tid() {
  static thread_local uint32_t tid = static_cast<uint32_t>(syscall(SYS_gettid));
  return tid;
}

uint64_t ProcessStartTime(int32_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold spaces and parentheses, so only the last ')'
  // marks its end. An unreadable file gives an empty text and the result 0.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // Field 22 (start time); the text after ')' begins with field 3.
  const char* p = text.c_str() + close + 1;
  // Skips fields 3 to 21, nineteen in all, which leaves p in front of field 22; strtoull passes
  // over the blank.
  for (int field = 3; field < 22 && *p; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  return std::strtoull(p, nullptr, 10);
}

uint64_t MyStartTime() {
  static uint64_t start = ProcessStartTime(getpid());
  return start;
}

bool ProcessAlive(int32_t pid, uint64_t start) {
  // The own pid counts as alive without a look at start.
  if (pid == getpid()) return true;
  if (pid <= 0) return false;
  uint64_t now = ProcessStartTime(pid);
  // A start time that differs means the pid now belongs to another process, so the recorded one
  // has ended.
  return now != 0 && now == start;
}

ObjectPtr FindObject(Handle h) {
  Local& l = L();
  std::lock_guard<std::mutex> lock(l.tableLock);
  auto it = l.table.find(h);
  // The returned pointer keeps the object alive even if another thread closes the handle
  // meanwhile.
  return it == l.table.end() ? nullptr : it->second;
}

Handle AddObject(ObjectPtr object) {
  Handle h = NewHandleValue();
  object->self = h;
  Local& l = L();
  std::lock_guard<std::mutex> lock(l.tableLock);
  l.table.emplace(h, std::move(object));
  return h;
}

// ---------------------------------------------------------------------------------------
// The namespace in /dev/shm.

std::string NamespacePrefix() {
  // Processes see each other's named objects only when their prefixes match. Without the variable,
  // user id 1000 gets "hx-1000-".
  const char* env = std::getenv("HX_KERNEL_NAMESPACE");
  if (env && *env) return env;
  return "hx-" + std::to_string(getuid()) + "-";
}

std::string EncodeName(const char* name) {
  std::string_view n(name);
  // Both prefixes are dropped, so "Global\x", "Local\x" and "x" name the same object.
  if (n.substr(0, 7) == "Global\\") n.remove_prefix(7);
  else if (n.substr(0, 6) == "Local\\") n.remove_prefix(6);
  std::string out;
  for (unsigned char c : n) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      // A space becomes %20. The percent sign is escaped too, as %25, so two different names
      // cannot end up as the same file name.
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// A file of ours under /dev/shm opened without following links: a regular file owned by
// this user, else -1.
int OpenOwnFile(const std::string& path, int flags) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
  int fd = open(path.c_str(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  // The umask may have taken bits away from the mode given to open.
  if (flags & O_CREAT) fchmod(fd, 0600);
  return fd;
}

SharedNamespace* Namespace() {
  // Runs once per process, and its result is kept, a null pointer included.
  static SharedNamespace* ns = []() -> SharedNamespace* {
    // EncodeName writes '~' as %7E, so no object name can produce this file name.
    std::string path = "/dev/shm/" + NamespacePrefix() + "~ns";
    // O_EXCL lets just one process create the file, and that one initialises the lock and the
    // condition variable.
    int fd = OpenOwnFile(path, O_CREAT | O_EXCL);
    bool creator = fd >= 0;
    if (!creator) fd = OpenOwnFile(path, 0);
    if (fd < 0) return nullptr;
    if (creator && ftruncate(fd, sizeof(SharedNamespace)) != 0) {
      close(fd);
      return nullptr;
    }
    // A second process may find the file before its creator sized it.
    for (int i = 0; i < 2000; ++i) {
      struct stat st{};
      if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= sizeof(SharedNamespace)) break;
      usleep(500);
    }
    void* p = mmap(nullptr, sizeof(SharedNamespace), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (p == MAP_FAILED) return nullptr;
    auto* shared = static_cast<SharedNamespace*>(p);
    if (creator) {
      pthread_mutexattr_t ma;
      pthread_mutexattr_init(&ma);
      pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
      // When a holder dies, the next locker gets EOWNERDEAD instead of blocking for ever.
      pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
      pthread_mutex_init(&shared->lock, &ma);
      pthread_mutexattr_destroy(&ma);
      pthread_condattr_t ca;
      pthread_condattr_init(&ca);
      pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
      // Must be the clock WaitOn reads for its deadline, otherwise timed waits would end at the
      // wrong moment.
      pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
      pthread_cond_init(&shared->cond, &ca);
      pthread_condattr_destroy(&ca);
      // Pairs with the acquire loads below: whoever reads 1 also sees the finished lock and
      // condition variable.
      shared->ready.store(1, std::memory_order_release);
    } else {
      for (int i = 0; i < 2000 && shared->ready.load(std::memory_order_acquire) != 1; ++i) usleep(500);
      if (shared->ready.load(std::memory_order_acquire) != 1) return nullptr;
    }
    return shared;
  }();
  return ns;
}

// The namespace lock; a holder that died leaves it consistent again (every change under
// it is a few stores that a half-done update cannot leave harmful).
class NamespaceLock {
 public:
  explicit NamespaceLock(SharedNamespace* ns) : m_ns(ns) {
    // EOWNERDEAD still means that the lock is held. Without marking it consistent, the unlock
    // would make the mutex unusable for everyone.
    if (pthread_mutex_lock(&m_ns->lock) == EOWNERDEAD) pthread_mutex_consistent(&m_ns->lock);
  }
  ~NamespaceLock() { pthread_mutex_unlock(&m_ns->lock); }
  // False on time-out.
  bool Wait(const timespec* deadline) {
    int rc = deadline ? pthread_cond_timedwait(&m_ns->cond, &m_ns->lock, deadline)
                      : pthread_cond_wait(&m_ns->cond, &m_ns->lock);
    // Waiting takes the lock again before it returns, so it can meet a dead holder just as the
    // constructor can.
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&m_ns->lock);
    return rc != ETIMEDOUT;
  }
  NamespaceLock(const NamespaceLock&) = delete;
  NamespaceLock& operator=(const NamespaceLock&) = delete;

 private:
  SharedNamespace* m_ns;
};

void BroadcastNamespace() {
  SharedNamespace* ns = Namespace();
  if (!ns) return;
  // Holding the lock keeps the broadcast from falling between a waiter's test of its objects and
  // its sleep, where it would be lost.
  NamespaceLock lock(ns);
  pthread_cond_broadcast(&ns->cond);
}

// After a change of an unnamed object (made under the process lock): wakes its waiters.
void NotifyLocal(bool mixed) {
  L().cond.notify_all();
  if (mixed) BroadcastNamespace();
}

// Drops holders that ended; true when a live holder is left.
bool PruneHolders(SharedObject* o) {
  // Runs under the namespace lock. A process that crashed never gave up its slot, so slots are
  // checked against the running processes instead of being taken at their word.
  bool live = false;
  for (Holder& h : o->holders) {
    if (h.pid == 0) continue;
    if (!ProcessAlive(h.pid, h.start)) h = Holder{};
    else live = true;
  }
  return live;
}

bool AddHolder(SharedObject* o) {
  // The first free slot is only remembered during the scan, because this process may already have
  // a slot further on.
  Holder* free = nullptr;
  for (Holder& h : o->holders) {
    if (h.pid == getpid() && h.start == MyStartTime()) {
      ++h.count;
      return true;
    }
    if (h.pid == 0 && !free) free = &h;
  }
  // All slots belong to other processes, and the caller reports too many open files.
  if (!free) return false;
  *free = Holder{getpid(), 1, MyStartTime()};
  return true;
}

// Under the namespace lock: one handle of this process less; the file goes with the last.
void DropHolder(Object& o) {
  for (Holder& h : o.shared->holders)
    if (h.pid == getpid() && h.start == MyStartTime() && --h.count == 0) h = Holder{};
  // Slots of processes that died are cleared here as well, so they do not keep the file alive.
  if (!PruneHolders(o.shared)) unlink(o.file.c_str());
}

// Creates or opens the named object; nullptr with the last error set.
ObjectPtr OpenNamed(uint32_t kind, const char* name, bool create, const State& initial) {
  std::string enc = EncodeName(name);
  // The limit applies after escaping: 67 spaces grow to 201 characters and are refused.
  if (enc.empty() || enc.size() > 200) {
    SetLastError(enc.empty() ? ERROR_INVALID_NAME : ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  SharedNamespace* ns = Namespace();
  if (!ns) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto object = std::make_shared<Object>();
  object->named = true;
  object->file = "/dev/shm/" + NamespacePrefix() + enc;
  object->dataOffset = kHeaderBytes;
  // Held to the end, so looking for the file, discarding a stale one and creating a new one form a
  // single step for other processes.
  NamespaceLock lock(ns);
  int fd = OpenOwnFile(object->file, 0);
  if (fd < 0 && errno != ENOENT) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  if (fd >= 0) {
    void* p = MAP_FAILED;
    struct stat st{};
    // Touching a mapped page beyond the end of the file would raise SIGBUS, so a file that is too
    // short is not mapped.
    if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= kHeaderBytes)
      p = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    auto* shared = p == MAP_FAILED ? nullptr : static_cast<SharedObject*>(p);
    // The file counts as a live object only with the magic in place and at least one holder still
    // running.
    if (shared && shared->magic == kObjectMagic && PruneHolders(shared)) {
      // From here on the object owns descriptor and mapping, and the early returns below release
      // them through its destructor.
      object->fd = fd;
      object->shared = shared;
      if (shared->state.kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      if (!AddHolder(shared)) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
      }
      // Both cases return an object; the last error is how a creator learns that its initial state
      // was not used.
      SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
      return object;
    }
    // Left by processes that all ended (or never finished): gone.
    if (shared) munmap(shared, kHeaderBytes);
    close(fd);
    unlink(object->file.c_str());
  }
  if (!create) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  fd = OpenOwnFile(object->file, O_CREAT | O_EXCL);
  // The new file reads as zeros, so magic and holder slots start out empty. mapSize is zero for
  // everything but mappings.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(kHeaderBytes + initial.mapSize)) != 0) {
    SetLastErrorFromErrno(errno);
    if (fd >= 0) {
      close(fd);
      unlink(object->file.c_str());
    }
    return nullptr;
  }
  // Only the header is mapped here; MapViewOfFile maps the data.
  void* p = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    SetLastErrorFromErrno(errno);
    close(fd);
    unlink(object->file.c_str());
    return nullptr;
  }
  object->fd = fd;
  object->shared = static_cast<SharedObject*>(p);
  object->shared->state = initial;
  AddHolder(object->shared);
  // Written last: if this process dies earlier, the next opener finds no magic and discards the
  // file.
  object->shared->magic = kObjectMagic;
  SetLastError(ERROR_SUCCESS);
  return object;
}

State Initial(uint32_t kind) {
  State s{};
  s.kind = kind;
  return s;
}

bool HasName(const char* name) { return name && *name; }

Handle MakeObject(uint32_t kind, const char* name, bool create, const State& initial) {
  if (!HasName(name)) {
    if (!create) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    auto object = std::make_shared<Object>();
    object->local = initial;
    SetLastError(ERROR_SUCCESS);
    return AddObject(std::move(object));
  }
  ObjectPtr object = OpenNamed(kind, name, create, initial);
  if (!object) return 0;
  // Carried across AddObject so that ERROR_ALREADY_EXISTS reaches the caller.
  uint32_t error = GetLastError();
  Handle h = AddObject(std::move(object));
  SetLastError(error);
  return h;
}

ObjectPtr FindKind(Handle h, uint32_t kind) {
  // Also refuses a valid handle of another kind, for example a semaphore handle given to SetEvent.
  ObjectPtr o = FindObject(h);
  if (!o || o->S().kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return o;
}

// Runs change on the object's state under the lock that guards it and wakes its waiters.
template <typename F>
bool Change(Object& o, F change) {
  if (o.named) {
    SharedNamespace* ns = Namespace();
    // Namespace() cannot be null here, since a named object is created only after it succeeded and
    // its result is kept.
    NamespaceLock lock(ns);
    bool ok = change(o.S());
    pthread_cond_broadcast(&ns->cond);
    return ok;
  }
  bool ok, mixed;
  {
    std::lock_guard<std::mutex> lock(L().lock);
    ok = change(o.S());
    // Read in the same locked section as the change: a mixed waiter either is counted by now or
    // will see the new state in its first test.
    mixed = L().mixedWaiters > 0;
  }
  // Called after the process lock is released. It may take the namespace lock, and WaitOn takes
  // the two in the opposite order, so holding on here could deadlock.
  NotifyLocal(mixed);
  return ok;
}

// ---------------------------------------------------------------------------------------
// Abandonment: mutexes a thread still owns when it ends.

bool OwnedByMe(const State& s) { return s.recursion > 0 && s.ownerPid == getpid() && s.ownerTid == static_cast<int32_t>(Tid()); }

// The mutexes this thread has taken, one entry for each time ownership began. Its destructor runs
// at thread end and frees what is still owned, marked as abandoned for the next taker.
struct OwnedMutexes {
  std::vector<ObjectPtr> list;
  ~OwnedMutexes() {
    for (ObjectPtr& o : list)
      Change(*o, [](State& s) {
        // The entry may be out of date: a mutex released through another handle to the same name
        // leaves it in the list.
        if (OwnedByMe(s)) {
          s.recursion = 0;
          s.ownerPid = s.ownerTid = 0;
          s.abandoned = 1;
        }
        return true;
      });
  }
};
thread_local OwnedMutexes t_owned;
thread_local Handle t_threadHandle = 0;

// Wakes the namespace when the process pid ends (a mutex owner elsewhere).
void WatchOwner(int32_t pid, uint64_t start) {
  Local& l = L();
  {
    std::lock_guard<std::mutex> lock(l.watchLock);
    // A watcher for this owner is already running, and one broadcast serves all waiters.
    if (!l.watchedOwners.insert({pid, start}).second) return;
  }
  try {
    std::thread([pid, start]() {
      long fd = syscall(SYS_pidfd_open, pid, 0);
      if (fd >= 0) {
        pollfd p{static_cast<int>(fd), POLLIN, 0};
        // A pidfd becomes readable when its process ends.
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        close(static_cast<int>(fd));
      }
      {
        // Erased before the broadcast: a woken waiter that still finds the mutex owned must be
        // able to start a new watcher before it sleeps again.
        std::lock_guard<std::mutex> lock(L().watchLock);
        L().watchedOwners.erase({pid, start});
      }
      BroadcastNamespace();
    }).detach();
  } catch (...) {
    std::lock_guard<std::mutex> lock(l.watchLock);
    l.watchedOwners.erase({pid, start});
  }
}

// Marks a child-process object signalled once the child has ended.
void WatchProcess(const ObjectPtr& o) {
  // Callers hold the process lock, which guards this flag and keeps it to one watcher per object.
  if (o->watching) return;
  o->watching = true;
  pid_t pid = ProcessIdOf(o->process);
  try {
    // The thread holds its own reference, so the object survives even when its handle is closed
    // during the watch.
    std::thread([o, pid]() {
      long fd = pid > 0 ? syscall(SYS_pidfd_open, pid, 0) : -1;
      if (fd >= 0) {
        pollfd p{static_cast<int>(fd), POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        close(static_cast<int>(fd));
      }
      Change(*o, [](State& s) {
        s.signalled = 1;
        return true;
      });
    }).detach();
  } catch (...) {
    o->watching = false;
  }
}

// ---------------------------------------------------------------------------------------
// Taking objects (under the locks that guard them).

struct Waiter {
  std::vector<ObjectPtr> objects;
  // Lets a waiter tell a pulse made during its wait from earlier ones. Seen 4 and now 5 means it
  // was pulsed; a wait that starts afterwards records 5 and gets nothing.
  std::vector<uint32_t> gens;  // pulse generation seen when the wait began
};

bool Available(Object& o, uint32_t gen) {
  State& s = o.S();
  switch (s.kind) {
    case kEvent:
      // A pulse releases every manual-reset waiter that was already waiting, but an auto-reset one
      // only while a token is left.
      return s.signalled || (s.pulseGen != gen && (s.manual || s.pulseTokens > 0));
    case kMutex:
      if (s.recursion == 0 || OwnedByMe(s)) return true;
      // Covers an owner process that died without running its thread-local destructors. Owners in
      // this process are handled by OwnedMutexes.
      if (o.named && s.ownerPid != getpid() && !ProcessAlive(s.ownerPid, s.ownerStart)) return true;
      return false;
    case kSemaphore:
      return s.count > 0;
    case kThread:
      return s.signalled;
    case kProcess:
      // Asks for the child's state without waiting and remembers the end, so later tests need not
      // ask again.
      if (!s.signalled && WaitForProcess(o.process, 0) == kWaitObject0) s.signalled = 1;
      return s.signalled;
    default:
      return false;
  }
}

// Takes the object; true when it was an abandoned mutex.
bool Take(const ObjectPtr& o, uint32_t gen) {
  State& s = o->S();
  switch (s.kind) {
    case kEvent:
      if (!s.manual) {
        // A standing signal is used up before a pulse token.
        if (s.signalled) s.signalled = 0;
        else if (s.pulseGen != gen && s.pulseTokens > 0) --s.pulseTokens;
      }
      return false;
    case kMutex: {
      if (OwnedByMe(s)) {
        ++s.recursion;
        return false;
      }
      // Available lets a mutex with a foreign owner through only when that owner is dead, so
      // recursion above zero here also means abandoned.
      bool abandoned = s.abandoned || s.recursion > 0;  // an owner that is gone
      s.abandoned = 0;
      s.ownerPid = getpid();
      s.ownerTid = static_cast<int32_t>(Tid());
      s.ownerStart = MyStartTime();
      s.recursion = 1;
      // Recorded only when ownership begins. Recursive takes return earlier, so ReleaseMutex has
      // one entry to remove.
      t_owned.list.push_back(o);
      return abandoned;
    }
    case kSemaphore:
      --s.count;
      return false;
    default:
      return false;
  }
}

// Internal answer of TryTake; WaitOn either keeps waiting on it or turns it into kWaitTimeout.
constexpr uint32_t kNothingYet = 0xFFFFFFFEu;

uint32_t TryTake(Waiter& w, bool all) {
  size_t n = w.objects.size();
  if (all) {
    // All objects are tested before one is taken, so a wait for all that must go on sleeping holds
    // none of them. The locks stay held between the two passes.
    for (size_t i = 0; i < n; ++i)
      if (!Available(*w.objects[i], w.gens[i])) return kNothingYet;
    bool abandoned = false;
    for (size_t i = 0; i < n; ++i) abandoned |= Take(w.objects[i], w.gens[i]);
    return abandoned ? kWaitAbandoned0 : kWaitObject0;
  }
  // The lowest available index wins and is added to the result: the third handle gives
  // kWaitObject0 + 2, or kWaitAbandoned0 + 2 for an abandoned mutex.
  for (size_t i = 0; i < n; ++i)
    if (Available(*w.objects[i], w.gens[i]))
      return static_cast<uint32_t>(i) + (Take(w.objects[i], w.gens[i]) ? kWaitAbandoned0 : kWaitObject0);
  return kNothingYet;
}

// While blocked: watchers for what only a watcher can notice.
void StartWatchers(Waiter& w) {
  // Runs before every sleep, because a mutex may have passed to an owner in another process since
  // the last round.
  for (ObjectPtr& o : w.objects) {
    State& s = o->S();
    if (s.kind == kProcess && !s.signalled) WatchProcess(o);
    if (s.kind == kMutex && o->named && s.recursion > 0 && s.ownerPid != getpid()) WatchOwner(s.ownerPid, s.ownerStart);
  }
}

// Counts a waiter on each of its objects while it blocks (under the locks of the wait).
struct Blocked {
  explicit Blocked(Waiter& w) : m_w(w) {
    for (ObjectPtr& o : m_w.objects) ++o->S().waiters;
  }
  ~Blocked() {
    for (ObjectPtr& o : m_w.objects) --o->S().waiters;
  }
  Waiter& m_w;
};

uint32_t WaitOn(Waiter& w, bool all, uint32_t ms) {
  using Clock = std::chrono::steady_clock;
  bool anyNamed = false, anyLocal = false;
  for (ObjectPtr& o : w.objects) (o->named ? anyNamed : anyLocal) = true;
  w.gens.resize(w.objects.size());
  Local& l = L();
  // With unnamed objects alone the process lock and its condition variable are enough.
  if (!anyNamed) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms == kWaitInfinite ? 0 : ms);
    std::unique_lock<std::mutex> lock(l.lock);
    // Recorded under the lock and before the first test, so a pulse from now on counts for this
    // wait.
    for (size_t i = 0; i < w.objects.size(); ++i) w.gens[i] = w.objects[i]->S().pulseGen;
    uint32_t r = TryTake(w, all);
    if (r != kNothingYet || ms == 0) return r == kNothingYet ? kWaitTimeout : r;
    // Declared after the lock, so the counts go down again before the lock is released on every
    // return below.
    Blocked blocked(w);
    while (true) {
      StartWatchers(w);
      if (ms == kWaitInfinite) l.cond.wait(lock);
      else if (l.cond.wait_until(lock, deadline) == std::cv_status::timeout) {
        // The state may have changed just as the time ran out, so the objects are tested once
        // more.
        r = TryTake(w, all);
        return r == kNothingYet ? kWaitTimeout : r;
      }
      r = TryTake(w, all);
      if (r != kNothingYet) return r;
    }
  }
  SharedNamespace* ns = Namespace();
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  // Carries into the seconds: 1500 ms added to 700000000 ns gives 1200000000 ns, which becomes one
  // more second and 200000000 ns.
  if (deadline.tv_nsec >= 1000000000L) {
    ++deadline.tv_sec;
    deadline.tv_nsec -= 1000000000L;
  }
  NamespaceLock nsLock(ns);
  std::unique_lock<std::mutex> lock(l.lock);
  for (size_t i = 0; i < w.objects.size(); ++i) w.gens[i] = w.objects[i]->S().pulseGen;
  // Tells Change to wake the namespace too, since this thread sleeps there and would miss a
  // notification on the process condition variable.
  if (anyLocal) ++l.mixedWaiters;
  uint32_t r = TryTake(w, all);
  std::optional<Blocked> blocked;
  if (r == kNothingYet && ms != 0) blocked.emplace(w);
  while (r == kNothingYet && ms != 0) {
    StartWatchers(w);
    // The wait releases only the namespace lock. Keeping the process lock would block the very
    // changes this thread waits for.
    lock.unlock();
    bool inTime = nsLock.Wait(ms == kWaitInfinite ? nullptr : &deadline);
    lock.lock();
    r = TryTake(w, all);
    // Checked after TryTake, so an object that became available at the deadline is still returned.
    if (!inTime) break;
  }
  // Done while both locks are still held, as the counts require.
  blocked.reset();
  if (anyLocal) --l.mixedWaiters;
  return r == kNothingYet ? kWaitTimeout : r;
}

// The object behind a handle for a wait: one of the table, or a child process.
ObjectPtr WaitObject(Handle h) {
  ObjectPtr o = FindObject(h);
  if (o) {
    // Mappings have no signalled state, and the caller reports them as an invalid handle.
    if (o->S().kind == kMapping) return nullptr;
    return o;
  }
  if (h == 0 || h == kInvalidHandleValue || ProcessIdOf(h) <= 0) return nullptr;
  // A child process: its waitable face is kept beside the handle, made at the first wait.
  static std::mutex* faceLock = new std::mutex;
  static auto* faces = new std::unordered_map<Handle, ObjectPtr>;
  std::lock_guard<std::mutex> lock(*faceLock);
  for (auto it = faces->begin(); it != faces->end();) {
    // CloseHandle does not touch this map, so faces of closed processes are cleared at the next
    // lookup.
    if (ProcessIdOf(it->first) <= 0) it = faces->erase(it);  // closed since
    else ++it;
  }
  // Waits on the same process handle share one face, and with it one watcher thread.
  ObjectPtr& face = (*faces)[h];
  if (!face) {
    face = std::make_shared<Object>();
    face->local.kind = kProcess;
    face->process = h;
  }
  return face;
}

}  // namespace

// Values step by 4 from 0x1000: 0x1000, 0x1004, 0x1008.
Handle NewHandleValue() { return g_nextHandle.fetch_add(4); }

uint32_t GetCurrentThreadId() { return Tid(); }

uint32_t WaitersOn(Handle handle) {
  ObjectPtr o = WaitObject(handle);
  if (!o) return 0;
  if (o->named) {
    NamespaceLock lock(Namespace());
    return o->S().waiters;
  }
  std::lock_guard<std::mutex> lock(L().lock);
  return o->S().waiters;
}

std::string KernelObjectFileName(const char* name) { return NamespacePrefix() + EncodeName(name ? name : ""); }

// ---------------------------------------------------------------------------------------
// Events, mutexes, semaphores

Handle CreateEvent(bool manualReset, bool initialState, const char* name) {
  State s = Initial(kEvent);
  s.manual = manualReset;
  s.signalled = initialState;
  return MakeObject(kEvent, name, true, s);
}

// The empty State goes unused, because nothing is created without the create flag. A missing name
// fails with ERROR_INVALID_PARAMETER.
Handle OpenEvent(const char* name) { return MakeObject(kEvent, name, false, State{}); }

bool SetEvent(Handle event) {
  ObjectPtr o = FindKind(event, kEvent);
  return o && Change(*o, [](State& s) {
           s.signalled = 1;
           return true;
         });
}

bool ResetEvent(Handle event) {
  ObjectPtr o = FindKind(event, kEvent);
  return o && Change(*o, [](State& s) {
           s.signalled = 0;
           return true;
         });
}

bool PulseEvent(Handle event) {
  ObjectPtr o = FindKind(event, kEvent);
  return o && Change(*o, [](State& s) {
           // The new generation marks the waiters of this moment as pulsed. Because signalled is
           // cleared as well, a wait that begins later finds nothing left.
           ++s.pulseGen;
           s.pulseTokens = 1;
           s.signalled = 0;
           return true;
         });
}

Handle CreateMutex(bool initialOwner, const char* name) {
  Handle h = MakeObject(kMutex, name, true, Initial(kMutex));
  // If the mutex already existed, the request for ownership is ignored, and the caller learns so
  // from the last error.
  if (h && initialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
    uint32_t error = GetLastError();
    // Takes the mutex by the ordinary wait, which also enters it in the thread's list of owned
    // mutexes.
    WaitForSingleObject(h, kWaitInfinite);
    SetLastError(error);
  }
  return h;
}

Handle OpenMutex(const char* name) { return MakeObject(kMutex, name, false, State{}); }

bool ReleaseMutex(Handle mutex) {
  ObjectPtr o = FindKind(mutex, kMutex);
  if (!o) return false;
  bool released = false;
  bool ok = Change(*o, [&](State& s) {
    if (!OwnedByMe(s)) return false;
    // Only the release that matches the first take frees the mutex.
    if (--s.recursion == 0) {
      s.ownerPid = s.ownerTid = 0;
      released = true;
    }
    return true;
  });
  if (!ok) {
    SetLastError(ERROR_NOT_OWNER);
    return false;
  }
  if (released) {
    auto& list = t_owned.list;
    auto it = std::find(list.begin(), list.end(), o);
    if (it != list.end()) list.erase(it);
  }
  return true;
}

Handle CreateSemaphore(int32_t initialCount, int32_t maximumCount, const char* name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State s = Initial(kSemaphore);
  s.count = initialCount;
  s.maximum = maximumCount;
  return MakeObject(kSemaphore, name, true, s);
}

Handle OpenSemaphore(const char* name) { return MakeObject(kSemaphore, name, false, State{}); }

bool ReleaseSemaphore(Handle semaphore, int32_t count, int32_t* previous) {
  ObjectPtr o = FindKind(semaphore, kSemaphore);
  if (!o) return false;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  int32_t before = 0;
  bool ok = Change(*o, [&](State& s) {
    // Added in 64 bits, because a count near the int32_t limit would overflow. A release that
    // would pass the maximum changes nothing.
    if (static_cast<int64_t>(s.count) + count > s.maximum) return false;
    before = s.count;
    s.count += count;
    return true;
  });
  if (!ok) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return false;
  }
  if (previous) *previous = before;
  return true;
}

// ---------------------------------------------------------------------------------------
// Threads

Handle CreateThread(ThreadRoutine routine, bool suspended, uint32_t* threadId) {
  auto object = std::make_shared<Object>();
  object->local.kind = kThread;
  // A suspended thread is really started but blocks before its routine until ResumeThread brings
  // this count to zero.
  object->suspendCount = suspended ? 1 : 0;
  object->started = !suspended;
  Handle h = AddObject(object);
  // These locals are captured by reference, which holds only because this function does not return
  // before haveId is set.
  std::mutex idLock;
  std::condition_variable idKnown;
  bool haveId = false;
  try {
    std::thread([object, h, &idLock, &idKnown, &haveId, routine = std::move(routine)]() mutable {
      {
        // Notified under the lock: the creator's locals go as soon as it sees the id.
        std::lock_guard<std::mutex> lock(idLock);
        object->tid = Tid();
        haveId = true;
        idKnown.notify_one();
      }
      t_threadHandle = h;
      {
        std::unique_lock<std::mutex> lock(L().lock);
        L().cond.wait(lock, [&] { return object->started; });
      }
      uint32_t code = 0;
      try {
        code = routine();
      } catch (...) {
        // An exception that left the thread function would end the whole process; here it gives
        // exit code 0.
        code = 0;
      }
      // Destroys what the routine captured before the thread is signalled, so whoever waited for
      // the thread finds it released.
      routine = nullptr;
      Change(*object, [&](State& s) {
        // Set under the same lock as signalled, so GetExitCodeThread cannot see an ended thread
        // without its code.
        object->exitCode = code;
        s.signalled = 1;
        return true;
      });
    }).detach();
  } catch (const std::system_error& e) {
    // No thread was created, so the handle entered above is removed again.
    CloseHandle(h);
    SetLastErrorFromErrno(e.code().value());
    return 0;
  }
  std::unique_lock<std::mutex> lock(idLock);
  idKnown.wait(lock, [&] { return haveId; });
  if (threadId) *threadId = object->tid;
  SetLastError(ERROR_SUCCESS);
  return h;
}

uint32_t ResumeThread(Handle thread) {
  ObjectPtr o = FindKind(thread, kThread);
  if (!o) return kWaitFailed;
  uint32_t previous = 0;
  {
    std::lock_guard<std::mutex> lock(L().lock);
    previous = o->suspendCount;
    // With a count of 2, the first call returns 2 and leaves the thread blocked; the second
    // returns 1 and lets it run.
    if (o->suspendCount > 0 && --o->suspendCount == 0) o->started = true;
  }
  L().cond.notify_all();
  return previous;
}

uint32_t SuspendThread(Handle thread) {
  ObjectPtr o = FindKind(thread, kThread);
  if (!o) return kWaitFailed;
  std::lock_guard<std::mutex> lock(L().lock);
  // Suspension works only before the routine has been let go; a running thread is not stopped.
  if (o->started) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return kWaitFailed;
  }
  return o->suspendCount++;
}

bool TerminateThread(Handle thread, uint32_t) {
  if (!FindKind(thread, kThread)) return false;
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

bool GetExitCodeThread(Handle thread, uint32_t* code) {
  ObjectPtr o = FindKind(thread, kThread);
  if (!o || !code) return false;
  std::lock_guard<std::mutex> lock(L().lock);
  *code = o->local.signalled ? o->exitCode : kStillActive;
  return true;
}

bool SetThreadPriority(Handle thread, int priority) {
  ObjectPtr o = FindKind(thread, kThread);
  if (!o) return false;
  if (priority < -15 || priority > 15) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> lock(L().lock);
  o->priority = priority;
  // Best effort: a higher nice value where the user may not go back is not asked for;
  // the scheduler follows only what an unprivileged process may set.
  if (!o->local.signalled && priority <= 0) {
    // getpriority may rightly return -1, so only errno tells a failure apart.
    errno = 0;
    int base = getpriority(PRIO_PROCESS, 0);
    // Linux applies the value to the single thread with this id. Base 0 and priority -2 give nice
    // 2; base 10 and -15 would give 25 and are capped at 19.
    if (errno == 0) setpriority(PRIO_PROCESS, o->tid, std::min(19, base - priority));
  }
  return true;
}

int GetThreadPriority(Handle thread) {
  ObjectPtr o = FindKind(thread, kThread);
  if (!o) return 0x7FFFFFFF;  // THREAD_PRIORITY_ERROR_RETURN
  std::lock_guard<std::mutex> lock(L().lock);
  return o->priority;
}

uint32_t GetThreadIdOf(Handle thread) {
  ObjectPtr o = FindKind(thread, kThread);
  return o ? o->tid : 0;
}

Handle CurrentThreadHandle() { return t_threadHandle; }

// ---------------------------------------------------------------------------------------
// File mappings

Handle CreateFileMapping(uint64_t size, const char* name) {
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State s = Initial(kMapping);
  s.mapSize = size;
  if (HasName(name)) return MakeObject(kMapping, name, true, s);
  // An unnamed mapping is an anonymous memory file without a header, so its dataOffset stays 0.
  int fd = static_cast<int>(syscall(SYS_memfd_create, "hx-mapping", MFD_CLOEXEC));
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    SetLastErrorFromErrno(errno);
    if (fd >= 0) close(fd);
    return 0;
  }
  fchmod(fd, 0600);
  auto object = std::make_shared<Object>();
  object->local = s;
  object->fd = fd;
  SetLastError(ERROR_SUCCESS);
  return AddObject(std::move(object));
}

Handle OpenFileMapping(const char* name) {
  if (!HasName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return MakeObject(kMapping, name, false, State{});
}

uint64_t MappingSize(Handle mapping) {
  ObjectPtr o = FindKind(mapping, kMapping);
  if (!o) return 0;
  if (!o->named) return o->local.mapSize;
  NamespaceLock lock(Namespace());
  return o->S().mapSize;
}

void* MapViewOfFile(Handle mapping, uint64_t offset, size_t length) {
  ObjectPtr o = FindKind(mapping, kMapping);
  if (!o) return nullptr;
  uint64_t size = MappingSize(mapping);
  uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // mmap accepts only offsets that are multiples of the page size.
  if (offset % page != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The first test keeps size - offset from wrapping. For size 10000 and offset 4096, lengths up
  // to 5904 pass, and length 0 means all 5904.
  if (offset > size || (length != 0 && length > size - offset) || (length == 0 && offset == size)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (length == 0) length = static_cast<size_t>(size - offset);
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, o->fd, static_cast<off_t>(o->dataOffset + offset));
  if (p == MAP_FAILED) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(L().viewLock);
  // munmap needs the length, which UnmapViewOfFile is not given. The view does not depend on the
  // handle and stays valid after CloseHandle.
  L().views[p] = length;
  SetLastError(ERROR_SUCCESS);
  return p;
}

bool UnmapViewOfFile(void* view) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(L().viewLock);
    auto it = L().views.find(view);
    if (it == L().views.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    length = it->second;
    // Removed before munmap: once the range is free, another thread may map a new view at the same
    // address, and a later erase would delete its entry.
    L().views.erase(it);
  }
  munmap(view, length);
  return true;
}

// ---------------------------------------------------------------------------------------
// Closing and waiting

bool CloseHandle(Handle handle) {
  ObjectPtr o;
  {
    Local& l = L();
    std::lock_guard<std::mutex> lock(l.tableLock);
    auto it = l.table.find(handle);
    if (it != l.table.end()) {
      // Taken out of the table under its lock, so of two threads closing the same handle only one
      // gets the object. Waits in progress hold their own references.
      o = std::move(it->second);
      l.table.erase(it);
    }
  }
  if (!o) {
    if (handle != 0 && handle != kInvalidHandleValue && ProcessIdOf(handle) > 0) return CloseProcessHandle(handle);
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (o->named) {
    NamespaceLock lock(Namespace());
    // The object still has its header mapped at this point; it is unmapped when the last reference
    // goes, after the namespace lock is released.
    DropHolder(*o);
  }
  return true;
}

uint32_t WaitForSingleObject(Handle handle, uint32_t milliseconds) {
  return WaitForMultipleObjects(1, &handle, false, milliseconds);
}

uint32_t WaitForMultipleObjects(uint32_t count, const Handle* handles, bool waitAll, uint32_t milliseconds) {
  if (count == 0 || count > kMaximumWaitObjects || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kWaitFailed;
  }
  Waiter w;
  for (uint32_t i = 0; i < count; ++i) {
    // Handles are resolved once, before blocking, so closing one during the wait does not pull its
    // object away.
    ObjectPtr o = WaitObject(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return kWaitFailed;
    }
    // A wait for all tests each entry by itself: a semaphore with count 1 listed twice would pass
    // both tests and then be lowered to -1.
    if (waitAll && std::find(w.objects.begin(), w.objects.end(), o) != w.objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return kWaitFailed;
    }
    w.objects.push_back(std::move(o));
  }
  return WaitOn(w, waitAll, milliseconds);
}

}  // namespace hx
