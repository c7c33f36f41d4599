/*
 * Keeps a registry of keys and values in one SQLite file and answers calls with Win32 error codes.
 * A call takes the process-wide lock, turns its handle into a key id and works on the database,
 * which is opened on first need. A failing helper throws a Failure, which rolls back the open
 * transaction and becomes the returned code. Writers raise change counters stored with the keys
 * and watchers poll them, so changes by other processes are noticed too. Saved trees are SQLite
 * files of the same schema, passed through a tree in memory.
 */
#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "platform/Paths.h"
#include "platform/Win32Error.h"

namespace hx {
namespace {

// Stored roots have fixed key ids; the three view roots are empty.
constexpr int64_t kEmptyRoot = -1;

struct RootInfo {
  HKEY handle;
  int64_t id;
  const char* name;
};
// Ids 1 to 4 are stored in the keys table and must stay as they are: existing stores hang their
// subkeys from them, and IsStoredRoot tests this very range.
const RootInfo kRoots[] = {
    {HKEY_CLASSES_ROOT, 1, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, 2, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, 3, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, 4, "HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, kEmptyRoot, "HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, kEmptyRoot, "HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, kEmptyRoot, "HKEY_DYN_DATA"},
};

const RootInfo* FindRoot(HKEY h) {
  for (const RootInfo& r : kRoots)
    if (r.handle == h) return &r;
  return nullptr;
}

// A failure inside one call; caught where the call returns its code.
struct Failure {
  uint32_t code;
};

// The low byte is SQLite's primary code and the rest refines it: SQLITE_BUSY_SNAPSHOT, 517,
// becomes 5, SQLITE_BUSY, and so ERROR_BUSY. A broken constraint has no case of its own and ends
// as ERROR_GEN_FAILURE.
uint32_t CodeOfSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:
      return ERROR_BADDB;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_CANTWRITE;
    case SQLITE_IOERR:
      return ERROR_CANTWRITE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// ROW and DONE are how sqlite3_step reports success, so they pass as SQLITE_OK does.
void Check(int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw Failure{CodeOfSqlite(rc)};
}

// Owns one prepared statement. Failures throw, so a chain of Bind calls needs no tests in between.
// Parameters count from 1 and columns from 0, as in SQLite. The statement must go out of scope
// before its connection is closed, since sqlite3_close refuses while a statement is alive.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { Check(sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr)); }
  ~Stmt() { sqlite3_finalize(m_pStmt); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int i, int64_t v) {
    Check(sqlite3_bind_int64(m_pStmt, i, v));
    return *this;
  }
  Stmt& Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as Lower(name) may
    // end before the statement runs.
    Check(sqlite3_bind_text(m_pStmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Stmt& BindBlob(int i, const void* data, size_t n) {
    // A null pointer would bind SQL NULL, which the NOT NULL data column rejects; kEmpty gives an
    // empty value a real address with length 0.
    static const char kEmpty = 0;
    Check(sqlite3_bind_blob(m_pStmt, i, n ? data : &kEmpty, static_cast<int>(n), SQLITE_TRANSIENT));
    return *this;
  }
  // True while a row is there.
  bool Step() {
    int rc = sqlite3_step(m_pStmt);
    Check(rc);
    return rc == SQLITE_ROW;
  }
  // The reset readies the statement for the next round of a loop; bindings stay until they are
  // bound anew.
  void Run() {
    Step();
    sqlite3_reset(m_pStmt);
  }
  void Reset() {
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
  }
  int64_t Int(int c) { return sqlite3_column_int64(m_pStmt, c); }
  std::string Text(int c) {
    // Reading the column as a blob, with its length asked for afterwards, keeps NUL bytes. SQLite
    // returns null for a zero-length blob, hence the test.
    const void* p = sqlite3_column_blob(m_pStmt, c);
    int n = sqlite3_column_bytes(m_pStmt, c);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* m_pStmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

// One transaction: IMMEDIATE for writers, so that concurrent writers queue on the busy
// handler instead of failing when they upgrade.
class Transaction {
 public:
  Transaction(sqlite3* db, bool write) : m_pDb(db) { Exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  // Leaving the scope without Commit undoes the work, on an early return as well as on an
  // exception. A failed COMMIT leaves m_bDone false and is rolled back too. The result of ROLLBACK
  // is ignored, as a destructor must not throw.
  ~Transaction() {
    if (!m_bDone) sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Exec(m_pDb, "COMMIT");
    m_bDone = true;
  }

 private:
  sqlite3* m_pDb;
  bool m_bDone = false;
};

// AUTOINCREMENT does not hand out a deleted key's id again, so a handle left on a deleted key
// finds nothing rather than a later key. lname is the lower-case name that lookups use, and
// UNIQUE(parent, lname) permits one spelling per parent. parent 0 marks a top key. vstamp counts
// value changes, nstamp changes of subkey names, and tstamp changes in the whole subtree. vals
// keeps SQLite's own rowid, which gives the order of enumeration.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " class TEXT NOT NULL DEFAULT '',"
    " written INTEGER NOT NULL,"
    " vstamp INTEGER NOT NULL DEFAULT 0,"
    " nstamp INTEGER NOT NULL DEFAULT 0,"
    " tstamp INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, lname));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, lname));"
    "CREATE TABLE IF NOT EXISTS mounts(key INTEGER PRIMARY KEY, file TEXT NOT NULL);";

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Folds ASCII letters only, whatever the locale; other bytes stay, so "Ä" and "ä" are two names.
// Stored lname values were made by this function, so a different folding would no longer find
// existing keys.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool HasAll(uint32_t granted, uint32_t needed) { return (granted & needed) == needed; }

// Turns a requested access mask into the specific rights that ResolveHandle compares. The low 24
// bits pass as they are, apart from REG_MAXIMUM_ALLOWED; generic and maximum requests add the
// specific sets they stand for, because a later check tests specific bits.
uint32_t NormaliseAccess(uint32_t access) {
  uint32_t out = access & 0x00FFFFFF & ~REG_MAXIMUM_ALLOWED;
  if (access & (REG_MAXIMUM_ALLOWED | REG_GENERIC_ALL)) out |= KEY_ALL_ACCESS;
  if (access & REG_GENERIC_READ) out |= KEY_READ;
  if (access & REG_GENERIC_WRITE) out |= KEY_WRITE;
  return out;
}

// One asynchronous watcher. Another thread sets stop while the watcher reads it, hence the atomic.
// The thread must be joined or detached before the Watch is destroyed, or std::thread terminates
// the program.
struct Watch {
  std::thread thread;
  std::atomic<bool> stop{false};
};

struct HandleEntry {
  int64_t keyId;
  uint32_t access;
  // Watchers that have finished also stay here until the handle is closed or the store moves.
  std::vector<std::shared_ptr<Watch>> watches;
};

// The state shared by the whole process. lock guards the fields and the use of db as well, because
// the connection is opened without SQLite's own mutex. pid tells which process opened db, so that
// a forked child can see that the connection is not its own.
struct Store {
  std::mutex lock;
  std::string setting;  // SetStorePath; empty: environment or default
  sqlite3* db = nullptr;
  std::string openPath;
  pid_t pid = 0;
  std::unordered_map<HKEY, HandleEntry> handles;
  HKEY next = 0x1000;
  uint64_t generation = 0;  // counts the moves of the store to another file
};

// Never destroyed: watcher threads and late callers may still use it at exit.
Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

// The order of choice is HX_REGISTRY_STORE, an absolute XDG_DATA_HOME, the home folder from HOME
// or the user database, then /tmp. With only HOME=/home/me set, the result is
// /home/me/.local/share/halvex/registry.db. A relative XDG_DATA_HOME is passed over, as its
// meaning would change with the working folder.
std::string DefaultStorePath() {
  std::string value;
  if (GetEnvironmentValue("HX_REGISTRY_STORE", &value) && !value.empty()) return value;
  std::string base;
  if (GetEnvironmentValue("XDG_DATA_HOME", &base) && IsAbsolutePath(base)) {
    // taken as it is
  } else {
    std::string home;
    if (!GetEnvironmentValue("HOME", &home) || home.empty()) {
      if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
    }
    if (home.empty()) home = "/tmp";
    base = JoinPath(home, ".local/share");
  }
  return JoinPath(JoinPath(base, "halvex"), "registry.db");
}

// mkdir -p for the folder of the store file, mode 0700 for what it makes.
void MakeParentFolders(const std::string& file) {
  std::string dir = DirectoryOf(file);
  // A folder is made at each slash after the first character: "/a/b/" gives "/a", then "/a/b". One
  // that exists is fine; another failure ends the loop quietly and is left for the opening of the
  // database to report.
  for (size_t i = 1; i < dir.size(); ++i) {
    if (dir[i] != '/') continue;
    std::string prefix = dir.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

// Empties the handle table and hands its watchers to the caller, who stops them with StopWatches
// after releasing the lock.
std::vector<std::shared_ptr<Watch>> TakeAllWatches(Store& s) {
  std::vector<std::shared_ptr<Watch>> out;
  for (auto& [h, e] : s.handles)
    for (auto& w : e.watches) out.push_back(w);
  s.handles.clear();
  return out;
}

// Call this without the store lock: a watcher may be waiting for that lock in Poll, and the join
// would never end. The first loop raises every flag before the second one waits, so the watchers'
// last sleeps overlap instead of adding up.
void StopWatches(std::vector<std::shared_ptr<Watch>>& watches) {
  for (auto& w : watches) w->stop = true;
  for (auto& w : watches)
    if (w->thread.joinable()) {
      // When the closing call runs on the watcher's own thread, a join would wait for itself, so
      // the thread is let go instead.
      if (w->thread.get_id() == std::this_thread::get_id())
        w->thread.detach();
      else
        w->thread.join();
    }
}

sqlite3* OpenDatabase(const std::string& path, bool create) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand out a connection even when opening fails, and it has to be closed; closing
    // null does nothing.
    sqlite3_close(db);
    throw Failure{rc == SQLITE_CANTOPEN && !create ? ERROR_FILE_NOT_FOUND : CodeOfSqlite(rc)};
  }
  // A call waits up to 60 seconds for another connection's lock before it ends with ERROR_BUSY.
  sqlite3_busy_timeout(db, 60000);
  return db;
}

// Can run on an existing store: tables are made when missing, and INSERT OR IGNORE leaves stored
// roots, with their times and stamps, as they were. withRoots is false for tree files, where the
// saved key must become id 1.
void CreateSchema(sqlite3* db, bool withRoots) {
  Transaction t(db, true);
  Exec(db, kSchema);
  if (withRoots) {
    Stmt ins(db, "INSERT OR IGNORE INTO keys(id, parent, name, lname, written) VALUES(?, 0, ?, ?, ?)");
    for (const RootInfo& r : kRoots) {
      if (r.id == kEmptyRoot) continue;
      ins.Bind(1, r.id).Bind(2, r.name).Bind(3, Lower(r.name)).Bind(4, NowNanos());
      ins.Run();
    }
  }
  t.Commit();
}

// The connection of this process, opened (and the schema made) on first use. A process
// made by fork opens its own: a connection is never used across fork.
sqlite3* Db(Store& s) {
  if (s.db && s.pid != getpid()) {
    // The parent's connection and handles (with watcher threads that do not exist here)
    // are left alone, never closed or joined.
    s.db = nullptr;
    // The old table moves into a map that is never freed, because destroying a std::thread that
    // still counts as joinable calls std::terminate.
    new std::unordered_map<HKEY, HandleEntry>(std::move(s.handles));
    s.handles.clear();
  }
  if (s.db) return s.db;
  std::string path = s.setting.empty() ? DefaultStorePath() : s.setting;
  MakeParentFolders(path);
  sqlite3* db = OpenDatabase(path, true);
  // WAL lets readers go on while one process writes; a file system without it keeps the
  // rollback journal, which is just as safe.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  try {
    CreateSchema(db, true);
  } catch (const Failure&) {
    sqlite3_close(db);
    throw;
  }
  // db is recorded only after the schema is made, so a failure leaves no half-ready connection and
  // the next call starts again from the beginning.
  s.db = db;
  s.openPath = path;
  s.pid = getpid();
  return db;
}

// The key id and access of a handle.
struct Resolved {
  int64_t id;
  uint32_t access;
};

// The checks run in order: null handle, predefined root, table, then rights. Roots are resolved
// before the table with KEY_ALL_ACCESS, so an entry kept there for a root's watches does not
// change the outcome. needed 0 accepts a handle with whatever rights. The key itself may be gone,
// which RequireExisting finds out.
Resolved ResolveHandle(Store& s, HKEY h, uint32_t needed) {
  if (h == 0) throw Failure{ERROR_INVALID_HANDLE};
  if (const RootInfo* r = FindRoot(h)) return {r->id, KEY_ALL_ACCESS};
  auto it = s.handles.find(h);
  if (it == s.handles.end()) throw Failure{ERROR_INVALID_HANDLE};
  if (!HasAll(it->second.access, needed)) throw Failure{ERROR_ACCESS_DENIED};
  return {it->second.keyId, it->second.access};
}

// A handle outlives its key, which another handle or process may have deleted. Called inside a
// transaction, the answer holds for the work that follows in it.
void RequireExisting(sqlite3* db, int64_t id) {
  if (id == kEmptyRoot) return;
  Stmt q(db, "SELECT 1 FROM keys WHERE id = ?");
  q.Bind(1, id);
  if (!q.Step()) throw Failure{ERROR_KEY_DELETED};
}

// The components of a subkey path. One trailing backslash is allowed; an empty
// component (a leading backslash, two in a row) is not.
std::vector<std::string> SplitKeyPath(const char* subKey) {
  // Null or empty text gives no parts, which stands for the key itself. "A\B\" gives A and B,
  // while "\" alone and "A\\B" fail with ERROR_BAD_PATHNAME.
  std::vector<std::string> parts;
  if (subKey == nullptr || *subKey == 0) return parts;
  std::string_view path(subKey);
  if (path.back() == '\\') path.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty()) throw Failure{ERROR_BAD_PATHNAME};
    parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// 0 means no such child, since stored ids start at 1. The comparison uses lname, so ASCII case
// does not matter.
int64_t FindChild(sqlite3* db, int64_t parent, std::string_view name) {
  Stmt q(db, "SELECT id FROM keys WHERE parent = ? AND lname = ?");
  q.Bind(1, parent).Bind(2, Lower(name));
  return q.Step() ? q.Int(0) : 0;
}

// The key at path below start, or 0.
int64_t Walk(sqlite3* db, int64_t start, const std::vector<std::string>& parts) {
  // With no parts the result is start itself, which may be kEmptyRoot, so a caller that accepts an
  // empty path has to expect -1 as well as 0.
  int64_t id = start;
  for (const std::string& part : parts) {
    if (id == kEmptyRoot) return 0;
    id = FindChild(db, id, part);
    if (id == 0) return 0;
  }
  return id;
}

enum ChangeKind { kValueChange, kNameChange };

// A change of a key: its write time, its own stamp, and the subtree stamp of it and every
// key above it.
void Touch(sqlite3* db, int64_t id, ChangeKind kind) {
  // Counters, unlike times, differ after a change even when the clock stands still or goes back.
  Stmt u(db, kind == kValueChange ? "UPDATE keys SET written = ?, vstamp = vstamp + 1 WHERE id = ?"
                                  : "UPDATE keys SET written = ?, nstamp = nstamp + 1 WHERE id = ?");
  u.Bind(1, NowNanos()).Bind(2, id);
  u.Run();
  // anc starts with id and climbs to the key whose parent is 0. A change of HKEY_CURRENT_USER\A\B
  // raises tstamp on B, on A and on key 2, so a subtree watcher on one of them reads just its own
  // row. From an id that no longer exists nothing above is reached, so a deletion must touch the
  // parent instead.
  Stmt t(db,
         "WITH RECURSIVE anc(id) AS (SELECT ?1 UNION ALL SELECT k.parent FROM keys k JOIN anc ON k.id = anc.id"
         " WHERE k.parent <> 0) UPDATE keys SET tstamp = tstamp + 1 WHERE id IN (SELECT id FROM anc)");
  t.Bind(1, id);
  t.Run();
}

// A name already present under parent breaks UNIQUE(parent, lname) and ends the call with
// ERROR_GEN_FAILURE, so CreateKey and LoadKey look for it first in the same write transaction.
int64_t InsertKey(sqlite3* db, int64_t parent, std::string_view name, std::string_view className,
                  int64_t written) {
  Stmt ins(db, "INSERT INTO keys(parent, name, lname, class, written) VALUES(?, ?, ?, ?, ?)");
  ins.Bind(1, parent).Bind(2, name).Bind(3, Lower(name)).Bind(4, className).Bind(5, written);
  ins.Run();
  return sqlite3_last_insert_rowid(db);
}

// Every key of the subtree at id (id itself included).
std::vector<int64_t> Subtree(sqlite3* db, int64_t id) {
  // The recursive query returns id first, and DeleteKeys relies on that when it keeps the first
  // key.
  std::vector<int64_t> ids;
  Stmt q(db,
         "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id)"
         " SELECT id FROM sub");
  q.Bind(1, id);
  while (q.Step()) ids.push_back(q.Int(0));
  return ids;
}

// With keepFirst the first id loses its values but keeps its row and its mount, so open handles on
// it stay valid. The schema has no foreign keys, so values and mounts must be removed here
// explicitly.
void DeleteKeys(sqlite3* db, const std::vector<int64_t>& ids, bool keepFirst) {
  Stmt dv(db, "DELETE FROM vals WHERE key = ?");
  Stmt dk(db, "DELETE FROM keys WHERE id = ?");
  Stmt dm(db, "DELETE FROM mounts WHERE key = ?");
  for (size_t i = 0; i < ids.size(); ++i) {
    dv.Bind(1, ids[i]);
    dv.Run();
    if (i == 0 && keepFirst) continue;
    dk.Bind(1, ids[i]);
    dk.Run();
    dm.Bind(1, ids[i]);
    dm.Run();
  }
}

// Gives 0 for a top key and also for a key that does not exist.
int64_t ParentOf(sqlite3* db, int64_t id) {
  Stmt q(db, "SELECT parent FROM keys WHERE id = ?");
  q.Bind(1, id);
  return q.Step() ? q.Int(0) : 0;
}

bool IsStoredRoot(int64_t id) { return id >= 1 && id <= 4; }

// Copies a name into a caller's buffer sized in characters with the terminator.
uint32_t PutName(const std::string& name, char* buffer, uint32_t* length) {
  // The length reported back depends on the outcome. For the name "Run", a length of 3 gives
  // ERROR_MORE_DATA and sets 4, with room for the terminator; a length of 4 succeeds and sets 3. A
  // null buffer gives ERROR_INVALID_PARAMETER and sets 3.
  if (length == nullptr) return ERROR_INVALID_PARAMETER;
  if (buffer == nullptr || *length <= name.size()) {
    *length = static_cast<uint32_t>(name.size()) + (buffer == nullptr ? 0 : 1);
    return buffer == nullptr ? ERROR_INVALID_PARAMETER : ERROR_MORE_DATA;
  }
  memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = 0;
  *length = static_cast<uint32_t>(name.size());
  return ERROR_SUCCESS;
}

// Copies data into a caller's buffer sized in bytes (null buffer: the size only).
uint32_t PutData(const std::string& data, uint8_t* buffer, uint32_t* size) {
  if (size == nullptr) return buffer == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  uint32_t needed = static_cast<uint32_t>(data.size());
  if (buffer == nullptr) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  // A buffer that is too small gets no partial data, just the size to ask for. No terminator is
  // added: the bytes go out as stored.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) memcpy(buffer, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// A saved key tree in memory.
struct TreeValue {
  std::string name;
  int64_t type;
  std::string data;
};
struct TreeNode {
  std::string name;
  std::string className;
  // 0 means that no time is known; WriteTreeContents then gives a child the present time.
  int64_t written = 0;
  std::vector<TreeValue> values;
  std::vector<TreeNode> children;
};

// A missing key leaves node at its defaults. Each query ends in its own block, so no statement
// stays open while the children are read. The recursion goes as deep as the key tree.
void ReadTree(sqlite3* db, int64_t id, TreeNode* node) {
  {
    Stmt q(db, "SELECT name, class, written FROM keys WHERE id = ?");
    q.Bind(1, id);
    if (q.Step()) {
      node->name = q.Text(0);
      node->className = q.Text(1);
      node->written = q.Int(2);
    }
  }
  {
    Stmt q(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid");
    q.Bind(1, id);
    while (q.Step()) node->values.push_back({q.Text(0), q.Int(1), q.Text(2)});
  }
  std::vector<int64_t> children;
  {
    Stmt q(db, "SELECT id FROM keys WHERE parent = ? ORDER BY lname");
    q.Bind(1, id);
    while (q.Step()) children.push_back(q.Int(0));
  }
  for (int64_t child : children) {
    node->children.emplace_back();
    // The pointer to the new child holds during the call, as this vector grows again only after it
    // returns.
    ReadTree(db, child, &node->children.back());
  }
}

// Values go in by their order in the node, so their new rowids repeat the enumeration order of the
// source.
void WriteValues(sqlite3* db, int64_t id, const TreeNode& node) {
  Stmt ins(db, "INSERT OR REPLACE INTO vals(key, name, lname, type, data) VALUES(?, ?, ?, ?, ?)");
  for (const TreeValue& v : node.values) {
    ins.Bind(1, id).Bind(2, v.name).Bind(3, Lower(v.name)).Bind(4, v.type).BindBlob(5, v.data.data(), v.data.size());
    ins.Run();
  }
}

// Writes the node's values and children below the existing key id.
void WriteTreeContents(sqlite3* db, int64_t id, const TreeNode& node) {
  // The node's own name and class are not used here: a restored key keeps those it had, and
  // callers that make a key give them to InsertKey.
  WriteValues(db, id, node);
  for (const TreeNode& child : node.children) {
    int64_t childId = InsertKey(db, id, child.name, child.className, child.written ? child.written : NowNanos());
    WriteTreeContents(db, childId, child);
  }
}

// Runs body on a tree file's own connection, which is closed afterwards, after a failure
// too.
template <typename F>
void WithTreeFile(sqlite3* db, F&& body) {
  // body must end its statements before it returns, or sqlite3_close would fail and leave the
  // connection open.
  try {
    body();
  } catch (const Failure&) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
}

// A saved tree: its root is key 1 of the file.
void ReadTreeFile(const char* file, TreeNode* node) {
  struct stat st;
  // stat comes first so that a missing file reports its own errno, and sets the last error,
  // instead of SQLite's general answer.
  if (stat(file, &st) != 0) throw Failure{SetLastErrorFromErrno(errno)};
  sqlite3* db = OpenDatabase(file, false);
  WithTreeFile(db, [&] {
    Transaction t(db, false);
    // A file that is no database, or that lacks the keys table, fails here with ERROR_BADDB.
    ReadTree(db, 1, node);
    t.Commit();
  });
}

void WriteTreeFile(const std::string& file, const TreeNode& node) {
  sqlite3* db = OpenDatabase(file, true);
  WithTreeFile(db, [&] {
    // In this mode the journal file is deleted at the end of a transaction, so the finished tree
    // is one file that can be renamed as a whole.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    CreateSchema(db, false);
    Transaction t(db, true);
    // The first insert into the empty table gets id 1, the id from which ReadTreeFile starts.
    int64_t root = InsertKey(db, 0, node.name, node.className, node.written);
    WriteTreeContents(db, root, node);
    t.Commit();
  });
}

// Writes a tree into a file made for it, which a failure removes again.
void WriteTreeFileOrRemove(const std::string& file, const TreeNode& node) {
  try {
    WriteTreeFile(file, node);
  } catch (const Failure&) {
    unlink(file.c_str());
    throw;
  }
}

// A new file that did not exist (ERROR_ALREADY_EXISTS when it does).
void WriteNewTreeFile(const char* file, const TreeNode& node) {
  // O_EXCL claims the name in one step, so two savers cannot both take it. SQLite accepts the
  // empty file as a new database. A file that existed before is refused here, ahead of
  // WriteTreeFileOrRemove, so a failure does not remove it.
  int fd = open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw Failure{errno == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(errno)};
  close(fd);
  WriteTreeFileOrRemove(file, node);
}

// Replaces a file's content: written beside it, then renamed over it.
void ReplaceTreeFile(const std::string& file, const TreeNode& node) {
  std::string temp;
  std::string dir = DirectoryOf(file);
  // The temporary file shares the folder because rename cannot cross file systems. Until the
  // rename, the old file stays whole.
  int fd = CreateTempFile(".hxreg-", &temp, dir.empty() ? std::string_view("./") : std::string_view(dir));
  if (fd < 0) throw Failure{Win32ErrorFromErrno(errno)};
  close(fd);
  WriteTreeFileOrRemove(temp, node);
  if (rename(temp.c_str(), file.c_str()) != 0) {
    uint32_t code = Win32ErrorFromErrno(errno);
    unlink(temp.c_str());
    throw Failure{code};
  }
}

// Runs one call under the store lock; failures come back as their code.
template <typename F>
uint32_t Guarded(F&& body) {
  // The mutex is not recursive: body must not call Guarded or a public method that takes the lock,
  // or the thread would block on itself.
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.lock);
  try {
    return body(s);
  } catch (const Failure& f) {
    return f.code;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

// Runs body in a transaction on the existing key of a handle that grants needed. The view
// roots hold nothing: they answer emptyRootCode.
template <typename F>
uint32_t AtKey(HKEY key, uint32_t needed, bool write, uint32_t emptyRootCode, F&& body) {
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, needed);
    sqlite3* db = Db(s);
    // body has to commit t itself; a return without that, as with ERROR_FILE_NOT_FOUND, rolls
    // back. The key is looked up inside the transaction, so it cannot be deleted before body runs.
    Transaction t(db, write);
    RequireExisting(db, r.id);
    if (r.id == kEmptyRoot) return emptyRootCode;
    return body(db, t, r.id);
  });
}

using KeyPath = std::vector<std::string>;

// Runs body in a write transaction on the key at subKey below parent (parts: the path's
// components); ERROR_FILE_NOT_FOUND when there is none.
template <typename F>
uint32_t AtSubKey(HKEY parent, const char* subKey, F&& body) {
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, parent, 0);
    KeyPath parts = SplitKeyPath(subKey);
    sqlite3* db = Db(s);
    Transaction t(db, true);
    RequireExisting(db, r.id);
    // An empty path leads to the parent itself, kEmptyRoot included, so a body that allows an
    // empty path must deal with -1.
    int64_t id = Walk(db, r.id, parts);
    if (id == 0) return ERROR_FILE_NOT_FOUND;
    return body(db, t, id, parts);
  });
}

// Deletes the keys ids (id's subtree, or id alone) and records the change of names in the
// key above id.
void RemoveKeys(sqlite3* db, int64_t id, const std::vector<int64_t>& ids) {
  // The parent is read first: once id's row is gone it cannot be found, and watchers of the keys
  // above would not be told.
  int64_t up = ParentOf(db, id);
  DeleteKeys(db, ids, false);
  Touch(db, up, kNameChange);
}

// Handles step by 4 from 0x1000 and start again there before reaching 0x7FFFFFF0. The loop passes
// over numbers still in the table or equal to a predefined root, so after a wrap a live handle is
// not given out twice.
HKEY NewHandle(Store& s, int64_t id, uint32_t access) {
  HKEY h;
  do {
    h = s.next;
    s.next += 4;
    if (s.next >= 0x7FFFFFF0u) s.next = 0x1000;
  } while (s.handles.count(h) || FindRoot(h));
  s.handles[h] = HandleEntry{id, access, {}};
  return h;
}

struct Stamps {
  bool exists;
  int64_t v, n, t;
};

Stamps ReadStamps(sqlite3* db, int64_t id) {
  // An empty root exists with fixed zero stamps, so a watch on it sees no change.
  if (id == kEmptyRoot) return {true, 0, 0, 0};
  Stmt q(db, "SELECT vstamp, nstamp, tstamp FROM keys WHERE id = ?");
  q.Bind(1, id);
  if (!q.Step()) return {false, 0, 0, 0};
  return {true, q.Int(0), q.Int(1), q.Int(2)};
}

// A key that is gone counts as changed whatever the filter. tstamp counts both kinds of change, in
// the key and below it, so a subtree watch is decided by it before the filter is looked at.
bool Changed(const Stamps& before, const Stamps& now, bool subtree, uint32_t filter) {
  if (!now.exists) return true;
  if (subtree && now.t != before.t) return true;
  if ((filter & REG_NOTIFY_CHANGE_LAST_SET) && now.v != before.v) return true;
  if ((filter & REG_NOTIFY_CHANGE_NAME) && now.n != before.n) return true;
  return false;
}

enum class PollResult { kChanged, kUnchanged, kGone };

// One look at a watched key; kGone when its handle was closed or the store moved.
PollResult Poll(HKEY key, int64_t id, uint64_t generation, const Stamps& before, bool subtree, uint32_t filter) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.lock);
  try {
    // After a move the same id may mean another key in another file, so the generation is compared
    // too. A predefined root is valid without an entry in the table.
    if (s.generation != generation || (!FindRoot(key) && !s.handles.count(key))) return PollResult::kGone;
    sqlite3* db = Db(s);
    return Changed(before, ReadStamps(db, id), subtree, filter) ? PollResult::kChanged : PollResult::kUnchanged;
  } catch (...) {
    // A failure such as a busy database counts as no change, so the watcher looks again after the
    // next interval.
    return PollResult::kUnchanged;
  }
}

// The pause between two looks at the stamps. It bounds how often the database is read, and a
// stopped watcher may sleep this long before it ends.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

}  // namespace

// Handles of the old store become invalid, since their ids belong to its file. The new store is
// opened by the next call that needs it.
void RegistryStore::SetStorePath(const std::string& path) {
  Store& s = TheStore();
  std::vector<std::shared_ptr<Watch>> watches;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    s.setting = path;
    ++s.generation;
    watches = TakeAllWatches(s);
    // Only the process that opened the connection closes it; a forked child just drops the
    // pointer.
    if (s.db && s.pid == getpid()) sqlite3_close_v2(s.db);
    s.db = nullptr;
    s.openPath.clear();
  }
  StopWatches(watches);
}

// Opens nothing: before the first use it tells where the store would be opened.
std::string RegistryStore::StorePath() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.db) return s.openPath;
  return s.setting.empty() ? DefaultStorePath() : s.setting;
}

const char* RegistryStore::RootName(HKEY root) {
  const RootInfo* r = FindRoot(root);
  return r ? r->name : nullptr;
}

// A null machine name means this computer. The result is the predefined root itself, so it takes
// no entry in the handle table.
uint32_t RegistryStore::ConnectRegistry(const char* machine, HKEY root, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  if (!FindRoot(root)) return ERROR_INVALID_HANDLE;
  if (machine != nullptr && !IsLocalComputerName(machine)) {
    // The classes and current-user roots are never remote; no other computer is reached.
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER ? ERROR_INVALID_HANDLE : ERROR_BAD_NETPATH;
  }
  *result = root;
  return ERROR_SUCCESS;
}

uint32_t RegistryStore::CreateKey(HKEY parent, const char* subKey, const char* className, uint32_t options,
                                  uint32_t access, HKEY* result, uint32_t* disposition) {
  (void)options;  // every key is kept; volatile ones too
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, parent, 0);
    std::vector<std::string> parts = SplitKeyPath(subKey);
    sqlite3* db = Db(s);
    Transaction t(db, true);
    RequireExisting(db, r.id);
    int64_t id = r.id;
    bool created = false;
    // With "A\B\C" below a key that has A, the loop finds A, then makes B and C in one
    // transaction, so a failure leaves neither. The right to create is asked of the parent handle
    // once, at B. The class name goes to C alone.
    for (size_t i = 0; i < parts.size(); ++i) {
      int64_t child = id == kEmptyRoot ? 0 : FindChild(db, id, parts[i]);
      if (child == 0) {
        if (id == kEmptyRoot) throw Failure{ERROR_ACCESS_DENIED};
        // Making a subkey through a handle needs the right to; keys further down are ours.
        if (!created && !HasAll(r.access, KEY_CREATE_SUB_KEY)) throw Failure{ERROR_ACCESS_DENIED};
        bool last = i + 1 == parts.size();
        child = InsertKey(db, id, parts[i], last && className ? className : "", NowNanos());
        Touch(db, id, kNameChange);
        created = true;
      }
      id = child;
    }
    // The handle is made after the commit, so a failed commit leaves *result untouched. With an
    // empty path nothing is created and the caller gets a second handle on the parent's key.
    t.Commit();
    *result = NewHandle(s, id, NormaliseAccess(access));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

uint32_t RegistryStore::OpenKey(HKEY parent, const char* subKey, uint32_t access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, parent, 0);
    std::vector<std::string> parts = SplitKeyPath(subKey);
    sqlite3* db = Db(s);
    // The existence check and the walk share one read transaction, so they see the same state of
    // the tree. An empty path gives a new handle on the parent's own key.
    Transaction t(db, false);
    RequireExisting(db, r.id);
    int64_t id = Walk(db, r.id, parts);
    t.Commit();
    if (id == 0) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(s, id, NormaliseAccess(access));
    return ERROR_SUCCESS;
  });
}

uint32_t RegistryStore::CloseKey(HKEY key) {
  Store& s = TheStore();
  std::vector<std::shared_ptr<Watch>> watches;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.handles.find(key);
    // A root without watches has no entry and still closes with success. With watches, closing it
    // drops the entry and ends them, while the root itself stays usable.
    if (it == s.handles.end()) return FindRoot(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    watches = std::move(it->second.watches);
    s.handles.erase(it);
  }
  StopWatches(watches);
  return ERROR_SUCCESS;
}

uint32_t RegistryStore::DeleteKey(HKEY parent, const char* subKey) {
  if (subKey == nullptr || *subKey == 0) return ERROR_INVALID_PARAMETER;
  auto body = [&](sqlite3* db, Transaction& t, int64_t id, const KeyPath&) -> uint32_t {
    {
      Stmt q(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
      q.Bind(1, id);
      // Subkeys have to go first, or they would be left with a parent that no longer exists;
      // DeleteTree is the call that takes them along.
      if (q.Step()) return ERROR_ACCESS_DENIED;
    }
    // Other handles still open on the key stay in the table and answer ERROR_KEY_DELETED when they
    // are used.
    RemoveKeys(db, id, {id});
    t.Commit();
    return ERROR_SUCCESS;
  };
  return AtSubKey(parent, subKey, body);
}

uint32_t RegistryStore::DeleteTree(HKEY parent, const char* subKey) {
  auto body = [&](sqlite3* db, Transaction& t, int64_t id, const KeyPath& parts) -> uint32_t {
    if (id == kEmptyRoot) return ERROR_ACCESS_DENIED;
    // A path names a subkey to remove with its subtree. Without one the key itself stays, emptied
    // of values and subkeys, so both kinds of change are recorded on it.
    bool whole = !parts.empty();
    if (whole && IsStoredRoot(id)) return ERROR_ACCESS_DENIED;
    if (whole) {
      RemoveKeys(db, id, Subtree(db, id));
    } else {
      DeleteKeys(db, Subtree(db, id), true);
      Touch(db, id, kNameChange);
      Touch(db, id, kValueChange);
    }
    t.Commit();
    return ERROR_SUCCESS;
  };
  return AtSubKey(parent, subKey, body);
}

uint32_t RegistryStore::DeleteValue(HKEY key, const char* valueName) {
  auto body = [&](sqlite3* db, Transaction& t, int64_t id) -> uint32_t {
    Stmt d(db, "DELETE FROM vals WHERE key = ? AND lname = ?");
    // A null name means the key's default value, which is stored under the empty name.
    d.Bind(1, id).Bind(2, Lower(valueName ? valueName : ""));
    d.Run();
    // The count is read before Touch, whose updates would replace it. No row means no such value,
    // and the early return leaves the stamps alone.
    if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
    Touch(db, id, kValueChange);
    t.Commit();
    return ERROR_SUCCESS;
  };
  return AtKey(key, KEY_SET_VALUE, true, ERROR_FILE_NOT_FOUND, body);
}

uint32_t RegistryStore::EnumKey(HKEY key, uint32_t index, char* name, uint32_t* nameLength, char* className,
                                uint32_t* classLength, FILETIME* written) {
  if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
  auto body = [&](sqlite3* db, Transaction& t, int64_t id) -> uint32_t {
    // The index counts in the present order of lname, so deleting key 0 moves key 1 to index 0. A
    // caller who deletes while enumerating has to go from the last index down or ask for 0 again.
    Stmt q(db, "SELECT name, class, written FROM keys WHERE parent = ? ORDER BY lname LIMIT 1 OFFSET ?");
    q.Bind(1, id).Bind(2, static_cast<int64_t>(index));
    if (!q.Step()) return ERROR_NO_MORE_ITEMS;
    std::string keyName = q.Text(0), keyClass = q.Text(1);
    int64_t time = q.Int(2);
    t.Commit();
    uint32_t rc = PutName(keyName, name, nameLength);
    if (rc != ERROR_SUCCESS) return rc;
    if (className != nullptr && classLength != nullptr) {
      // The outputs are filled in order: when the class buffer is too small, the name has already
      // been written.
      rc = PutName(keyClass, className, classLength);
      if (rc != ERROR_SUCCESS) return rc;
    }
    if (written) *written = UnixNanosToFileTime(time);
    return ERROR_SUCCESS;
  };
  return AtKey(key, KEY_ENUMERATE_SUB_KEYS, false, ERROR_NO_MORE_ITEMS, body);
}

uint32_t RegistryStore::EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength, uint32_t* type,
                                  uint8_t* data, uint32_t* dataSize) {
  if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  auto body = [&](sqlite3* db, Transaction& t, int64_t id) -> uint32_t {
    // rowid follows insertion and SetValue updates in place, so overwriting a value does not move
    // it to another index.
    Stmt q(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
    q.Bind(1, id).Bind(2, static_cast<int64_t>(index));
    if (!q.Step()) return ERROR_NO_MORE_ITEMS;
    std::string valueName = q.Text(0), valueData = q.Text(2);
    uint32_t valueType = static_cast<uint32_t>(q.Int(1));
    t.Commit();
    uint32_t rc = PutName(valueName, name, nameLength);
    if (rc != ERROR_SUCCESS) return rc;
    // The type is stored before PutData runs, so a caller who gets ERROR_MORE_DATA learns it along
    // with the size needed.
    if (type) *type = valueType;
    return PutData(valueData, data, dataSize);
  };
  return AtKey(key, KEY_QUERY_VALUE, false, ERROR_NO_MORE_ITEMS, body);
}

// Writes nothing: the changing calls commit before they report success, so what remains is to
// check that the handle is valid and its key exists.
uint32_t RegistryStore::FlushKey(HKEY key) {
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, 0);
    sqlite3* db = Db(s);
    RequireExisting(db, r.id);
    return ERROR_SUCCESS;
  });
}

uint32_t RegistryStore::QueryInfoKey(HKEY key, char* className, uint32_t* classLength, RegKeyInfo* info) {
  if (className != nullptr && classLength == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, KEY_QUERY_VALUE);
    sqlite3* db = Db(s);
    Transaction t(db, false);
    RequireExisting(db, r.id);
    // For a view root the queries are skipped, so out goes back as constructed, with an empty
    // class.
    RegKeyInfo out;
    std::string keyClass;
    if (r.id != kEmptyRoot) {
      {
        // LENGTH counts characters in TEXT but bytes in a BLOB, and PutName works in bytes: "é" in
        // UTF-8 has length 1 as text and 2 after the cast. MAX over no rows is NULL, which IFNULL
        // turns into 0. The maxima leave the terminator out.
        Stmt q(db,
               "SELECT COUNT(*), IFNULL(MAX(LENGTH(CAST(name AS BLOB))), 0), IFNULL(MAX(LENGTH(CAST(class AS BLOB))), 0)"
               " FROM keys WHERE parent = ?");
        q.Bind(1, r.id);
        q.Step();
        out.subKeys = static_cast<uint32_t>(q.Int(0));
        out.maxSubKeyLength = static_cast<uint32_t>(q.Int(1));
        out.maxClassLength = static_cast<uint32_t>(q.Int(2));
      }
      {
        Stmt q(db,
               "SELECT COUNT(*), IFNULL(MAX(LENGTH(CAST(name AS BLOB))), 0), IFNULL(MAX(LENGTH(data)), 0)"
               " FROM vals WHERE key = ?");
        q.Bind(1, r.id);
        q.Step();
        out.values = static_cast<uint32_t>(q.Int(0));
        out.maxValueNameLength = static_cast<uint32_t>(q.Int(1));
        out.maxValueLength = static_cast<uint32_t>(q.Int(2));
      }
      {
        Stmt q(db, "SELECT class, written FROM keys WHERE id = ?");
        q.Bind(1, r.id);
        q.Step();
        keyClass = q.Text(0);
        out.lastWriteTime = UnixNanosToFileTime(q.Int(1));
      }
    }
    t.Commit();
    if (className != nullptr) {
      uint32_t rc = PutName(keyClass, className, classLength);
      if (rc != ERROR_SUCCESS) return rc;
    } else if (classLength != nullptr) {
      *classLength = static_cast<uint32_t>(keyClass.size());
    }
    if (info) *info = out;
    return ERROR_SUCCESS;
  });
}

// Null data asks for the type and size alone. A caller can then come back with a buffer that fits,
// but the value may have grown in between, which shows as ERROR_MORE_DATA.
uint32_t RegistryStore::QueryValue(HKEY key, const char* valueName, uint32_t* type, uint8_t* data,
                                   uint32_t* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  auto body = [&](sqlite3* db, Transaction& t, int64_t id) -> uint32_t {
    Stmt q(db, "SELECT type, data FROM vals WHERE key = ? AND lname = ?");
    q.Bind(1, id).Bind(2, Lower(valueName ? valueName : ""));
    if (!q.Step()) return ERROR_FILE_NOT_FOUND;
    uint32_t valueType = static_cast<uint32_t>(q.Int(0));
    std::string valueData = q.Text(1);
    t.Commit();
    if (type) *type = valueType;
    return PutData(valueData, data, dataSize);
  };
  return AtKey(key, KEY_QUERY_VALUE, false, ERROR_FILE_NOT_FOUND, body);
}

uint32_t RegistryStore::SetValue(HKEY key, const char* valueName, uint32_t type, const uint8_t* data,
                                 uint32_t size) {
  // Null data with size 0 is a valid empty value.
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  auto body = [&](sqlite3* db, Transaction& t, int64_t id) -> uint32_t {
    std::string name = valueName ? valueName : "";
    // An existing value keeps its name and its place in the enumeration.
    Stmt up(db,
            "INSERT INTO vals(key, name, lname, type, data) VALUES(?, ?, ?, ?, ?)"
            " ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data");
    up.Bind(1, id).Bind(2, name).Bind(3, Lower(name)).Bind(4, static_cast<int64_t>(type)).BindBlob(5, data, size);
    up.Run();
    // The write time and the stamps move even when the new data equals the old.
    Touch(db, id, kValueChange);
    t.Commit();
    return ERROR_SUCCESS;
  };
  return AtKey(key, KEY_SET_VALUE, true, ERROR_ACCESS_DENIED, body);
}

namespace {

// Security descriptors are not kept: an existing key answers ERROR_NOT_SUPPORTED.
uint32_t NoKeySecurity(HKEY key) {
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, 0);
    // The handle and the key are checked first, so that a bad handle or a deleted key gets its own
    // code.
    RequireExisting(Db(s), r.id);
    return ERROR_NOT_SUPPORTED;
  });
}

}  // namespace

uint32_t RegistryStore::GetKeySecurity(HKEY key, uint32_t securityInformation, void* descriptor,
                                       uint32_t* size) {
  (void)securityInformation;
  (void)descriptor;
  (void)size;
  return NoKeySecurity(key);
}

uint32_t RegistryStore::SetKeySecurity(HKEY key, uint32_t securityInformation, const void* descriptor) {
  (void)securityInformation;
  (void)descriptor;
  return NoKeySecurity(key);
}

uint32_t RegistryStore::SaveKey(HKEY key, const char* file) {
  if (file == nullptr || *file == 0) return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
    sqlite3* db = Db(s);
    TreeNode tree;
    {
      // One read transaction gives a consistent picture of the tree, and it ends before the file
      // is written, so the store's database is not kept in a transaction during that output. A
      // view root saves as an empty tree.
      Transaction t(db, false);
      RequireExisting(db, r.id);
      if (r.id != kEmptyRoot) ReadTree(db, r.id, &tree);
      t.Commit();
    }
    WriteNewTreeFile(file, tree);
    return ERROR_SUCCESS;
  });
}

namespace {

// Puts a saved tree in place of the key's values and subkeys.
void RestoreInto(sqlite3* db, int64_t id, const TreeNode& tree) {
  // The key's own row stays, so handles on it go on working. Its old subkeys give way to rows with
  // new ids, and handles on those answer ERROR_KEY_DELETED.
  DeleteKeys(db, Subtree(db, id), true);
  WriteTreeContents(db, id, tree);
  Touch(db, id, kNameChange);
  Touch(db, id, kValueChange);
}

}  // namespace

uint32_t RegistryStore::RestoreKey(HKEY key, const char* file, uint32_t flags) {
  (void)flags;
  if (file == nullptr || *file == 0) return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, 0);
    TreeNode tree;
    // The file is read before the write transaction starts: an unreadable one changes nothing, and
    // the database's write lock is not held meanwhile.
    ReadTreeFile(file, &tree);
    sqlite3* db = Db(s);
    Transaction t(db, true);
    RequireExisting(db, r.id);
    if (r.id == kEmptyRoot) return ERROR_ACCESS_DENIED;
    RestoreInto(db, r.id, tree);
    t.Commit();
    return ERROR_SUCCESS;
  });
}

// Copies a saved tree into the store as one new key directly below HKEY_LOCAL_MACHINE or
// HKEY_USERS. Later changes go to that copy; the file gets them when UnLoadKey writes it back. The
// mounts row links the two.
uint32_t RegistryStore::LoadKey(HKEY key, const char* subKey, const char* file) {
  if (subKey == nullptr || *subKey == 0 || file == nullptr || *file == 0) return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, 0);
    const int64_t kMachine = FindRoot(HKEY_LOCAL_MACHINE)->id, kUsers = FindRoot(HKEY_USERS)->id;
    if (r.id != kMachine && r.id != kUsers) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts = SplitKeyPath(subKey);
    if (parts.size() != 1) return ERROR_INVALID_PARAMETER;
    TreeNode tree;
    ReadTreeFile(file, &tree);
    // The file is remembered by its full path, so that any process can unload it.
    char* full = realpath(file, nullptr);
    // realpath allocates its result, which is freed below; when it fails, the name is kept as
    // given.
    std::string path = full ? full : file;
    free(full);
    sqlite3* db = Db(s);
    Transaction t(db, true);
    int64_t parent = r.id;
    // The name is looked up inside the write transaction, so no other process can add it before
    // InsertKey does.
    if (FindChild(db, parent, parts[0]) != 0) return ERROR_ALREADY_EXISTS;
    int64_t id = InsertKey(db, parent, parts[0], tree.className, NowNanos());
    WriteTreeContents(db, id, tree);
    Touch(db, parent, kNameChange);
    Stmt m(db, "INSERT OR REPLACE INTO mounts(key, file) VALUES(?, ?)");
    m.Bind(1, id).Bind(2, path);
    m.Run();
    t.Commit();
    return ERROR_SUCCESS;
  });
}

uint32_t RegistryStore::UnLoadKey(HKEY key, const char* subKey) {
  if (subKey == nullptr || *subKey == 0) return ERROR_INVALID_PARAMETER;
  auto body = [&](sqlite3* db, Transaction& t, int64_t id, const KeyPath&) -> uint32_t {
    std::string file;
    {
      Stmt q(db, "SELECT file FROM mounts WHERE key = ?");
      q.Bind(1, id);
      // Only a key that LoadKey made has a mounts row, so others are refused.
      if (!q.Step()) return ERROR_INVALID_PARAMETER;
      file = q.Text(0);
    }
    TreeNode tree;
    ReadTree(db, id, &tree);
    // The file is replaced before the removal is committed. If writing it fails, the rollback
    // keeps the key loaded; if the commit fails, the file already holds the tree and the key is
    // still there for another attempt.
    ReplaceTreeFile(file, tree);
    RemoveKeys(db, id, Subtree(db, id));
    t.Commit();
    return ERROR_SUCCESS;
  };
  return AtSubKey(key, subKey, body);
}

uint32_t RegistryStore::ReplaceKey(HKEY key, const char* subKey, const char* newFile, const char* oldFile) {
  if (newFile == nullptr || *newFile == 0 || oldFile == nullptr || *oldFile == 0) return ERROR_INVALID_PARAMETER;
  return Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, 0);
    std::vector<std::string> parts = SplitKeyPath(subKey);
    TreeNode replacement;
    ReadTreeFile(newFile, &replacement);
    sqlite3* db = Db(s);
    Transaction t(db, true);
    RequireExisting(db, r.id);
    int64_t id = Walk(db, r.id, parts);
    if (id == 0) return ERROR_FILE_NOT_FOUND;
    if (id == kEmptyRoot) return ERROR_ACCESS_DENIED;
    TreeNode current;
    ReadTree(db, id, &current);
    // The present tree is saved before the key is changed. This stands outside the try block, so
    // when oldFile already exists the call fails without removing it; a file written here is
    // removed if the restore or the commit fails.
    WriteNewTreeFile(oldFile, current);
    try {
      RestoreInto(db, id, replacement);
      t.Commit();
    } catch (const Failure&) {
      unlink(oldFile);
      throw;
    }
    return ERROR_SUCCESS;
  });
}

uint32_t RegistryStore::NotifyChangeKeyValue(HKEY key, bool watchSubtree, uint32_t filter, RegChangeEvent* event,
                                             bool async) {
  // At least one of the four low bits must be set and none beyond them.
  if ((filter & 0xF) == 0 || (filter & ~0xFu) != 0) return ERROR_INVALID_PARAMETER;
  if (async && event == nullptr) return ERROR_INVALID_PARAMETER;
  int64_t id = 0;
  uint64_t generation = 0;
  Stamps before{};
  uint32_t rc = Guarded([&](Store& s) -> uint32_t {
    Resolved r = ResolveHandle(s, key, KEY_NOTIFY);
    sqlite3* db = Db(s);
    RequireExisting(db, r.id);
    id = r.id;
    generation = s.generation;
    // The stamps are read here under the lock, so a change made between this point and the first
    // Poll still shows as a difference.
    before = ReadStamps(db, id);
    if (async) {
      auto watch = std::make_shared<Watch>();
      Watch* w = watch.get();
      // The thread's first Poll waits until this call releases the lock, and by then the watch is
      // in the table. w is a plain pointer: the table's entry, then StopWatches, keeps the Watch
      // alive until the join. event must outlive the watch, which closing the key ends. It is set
      // once, so hearing of a further change takes a new call.
      watch->thread = std::thread([w, key, id, generation, before, watchSubtree, filter, event]() {
        while (!w->stop) {
          PollResult p = Poll(key, id, generation, before, watchSubtree, filter);
          if (p == PollResult::kGone) return;
          if (p == PollResult::kChanged) {
            event->Set();
            return;
          }
          std::this_thread::sleep_for(kPollInterval);
        }
      });
      // A predefined root gets an entry of its own for its watches, which closing the
      // root ends.
      auto it = s.handles.find(key);
      if (it == s.handles.end()) it = s.handles.emplace(key, HandleEntry{id, KEY_ALL_ACCESS, {}}).first;
      it->second.watches.push_back(std::move(watch));
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS || async) return rc;
  // The lock is held only inside Poll, so other threads can change or close the key while this one
  // sleeps. Closing an ordinary handle, or moving the store, ends the wait with
  // ERROR_INVALID_HANDLE.
  while (true) {
    PollResult p = Poll(key, id, generation, before, watchSubtree, filter);
    if (p == PollResult::kGone) return ERROR_INVALID_HANDLE;
    if (p == PollResult::kChanged) return ERROR_SUCCESS;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace hx
