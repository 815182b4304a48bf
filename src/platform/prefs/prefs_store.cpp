#include "platform/prefs/prefs_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/statvfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/log/log.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;
constexpr double kWriteBehindSeconds = 1.0;
constexpr double kMaxRetrySeconds = 30.0;

// Safe to run by several processes at once on a new file: whoever comes second finds the table made.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "PRAGMA user_version = 1;"
    "COMMIT;";
// What a stored value counts as, in one place for every read and every addition: an integer as itself,
// clamped to the 32-bit range; a real number (only a tool other than the game writes one) cut to its
// whole part, clamped alike; anything else (text, a blob) as no value at all, so that the key reads as
// missing and the next write of it replaces it.
#define ZV_PREFS_VALUE                                                            \
  "CASE typeof(value) "                                                           \
  "WHEN 'integer' THEN max(min(value, 2147483647), -2147483648) "                 \
  "WHEN 'real' THEN max(min(CAST(value AS INTEGER), 2147483647), -2147483648) END"
constexpr const char* kSelect = "SELECT key, " ZV_PREFS_VALUE ", typeof(value), quote(value) FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// A key that holds no value (see above) counts as missing here too.
constexpr const char* kInsertIfMissing =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value WHERE (" ZV_PREFS_VALUE ") IS NULL";
// Adds to what the file holds now; the sum is clamped to the 32-bit range.
constexpr const char* kAdd =
    "INSERT INTO prefs(key, value) VALUES(?1, max(min(?2, 2147483647), -2147483648)) "
    "ON CONFLICT(key) DO UPDATE SET value = "
    "max(min(coalesce(" ZV_PREFS_VALUE ", 0) + ?2, 2147483647), -2147483648)";
#undef ZV_PREFS_VALUE

// One prepared statement, finalized on scope exit.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  int PrepareResult() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

// Newer: a store that a later version of the game made; not damage, and never touched.
enum class Outcome { Ok, Damaged, Newer, Unusable };
struct Verdict {
  Outcome outcome;
  std::string why;
  int code = 0;  // SQLite's result code, where one is behind it
};

// Corruption and "not a database" mean the file itself is bad; anything else (locks, permissions, I/O)
// is a condition of the moment and must not cost the player their saves.
Verdict FromCode(sqlite3* db, int rc, std::string_view doing) {
  std::string why(doing);
  why += ": ";
  why += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = rc & 0xff;
  const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
  return {damaged ? Outcome::Damaged : Outcome::Unusable, std::move(why), rc};
}

bool IEquals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string_view ColumnText(sqlite3_stmt* s, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(s, col))};
}

// Runs `sql`, expecting one row with one integer.
std::optional<long long> QueryInt(sqlite3* db, const char* sql, int* rc) {
  Stmt st(db, sql);
  if ((*rc = st.PrepareResult()) != SQLITE_OK) return std::nullopt;
  if ((*rc = sqlite3_step(st.get())) != SQLITE_ROW) return std::nullopt;
  *rc = SQLITE_OK;
  return sqlite3_column_int64(st.get(), 0);
}

// Reads every key with its value (see ZV_PREFS_VALUE) into `values`; with `warnAbout`, a warning names
// each key whose stored value is not a plain 32-bit integer and says what it is read as.
int ReadValues(sqlite3* db, std::map<std::string, int, std::less<>>& values, const std::string* warnAbout) {
  Stmt select(db, kSelect);
  if (select.PrepareResult() != SQLITE_OK) return select.PrepareResult();
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = select.get();
    const std::string_view key = ColumnText(s, 0);
    const bool none = sqlite3_column_type(s, 1) == SQLITE_NULL;
    const long long v = sqlite3_column_int64(s, 1);
    const bool plain = ColumnText(s, 2) == "integer" && ColumnText(s, 3) == std::to_string(v);
    if (warnAbout != nullptr && !plain) {
      std::string stored(ColumnText(s, 3).substr(0, 40));
      log::Warn("prefs: ", *warnAbout, ": key \"", key, "\" holds ", stored, " (", ColumnText(s, 2), "), not a 32-bit integer; ",
                none ? "it reads as missing until it is written again" : "it reads as " + std::to_string(v));
    }
    if (!none) values.insert_or_assign(std::string(key), static_cast<int>(v));
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Verdict CheckIntegrity(sqlite3* db) {
  // The full check: the quick one passes a key index that no longer matches its table, and every later
  // write to such a file fails as malformed, so that nothing would be saved again.
  Stmt st(db, "PRAGMA integrity_check");
  if (st.PrepareResult() != SQLITE_OK) return FromCode(db, st.PrepareResult(), "integrity check");
  int rc = sqlite3_step(st.get());
  if (rc != SQLITE_ROW) return FromCode(db, rc, "integrity check");
  const std::string first(ColumnText(st.get(), 0));
  if (first != "ok") return {Outcome::Damaged, "integrity check: " + first};
  return {Outcome::Ok, {}};
}

Verdict CheckSchema(sqlite3* db) {
  Stmt st(db, "PRAGMA table_info(prefs)");
  if (st.PrepareResult() != SQLITE_OK) return FromCode(db, st.PrepareResult(), "reading the schema");
  bool key = false;
  bool value = false;
  int columns = 0;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    ++columns;
    const std::string_view name = ColumnText(st.get(), 1);
    const std::string_view type = ColumnText(st.get(), 2);
    const int notNull = sqlite3_column_int(st.get(), 3);
    const int pk = sqlite3_column_int(st.get(), 5);
    if (name == "key" && IEquals(type, "TEXT") && pk == 1) key = true;
    if (name == "value" && IEquals(type, "INTEGER") && notNull == 1 && pk == 0) value = true;
  }
  if (rc != SQLITE_DONE) return FromCode(db, rc, "reading the schema");
  if (columns == 0) return {Outcome::Damaged, "no prefs table"};
  if (columns != 2 || !key || !value) return {Outcome::Damaged, "unexpected columns in the prefs table"};
  return {Outcome::Ok, {}};
}

void Exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// "20240501T123456Z"
std::string UtcFileStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

constexpr const char* kCompanions[] = {"-wal", "-journal", "-shm"};

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

bool AnyExists(const fs::path& base) {
  std::error_code ec;
  if (fs::exists(base, ec)) return true;
  for (const char* c : kCompanions) {
    if (fs::exists(WithSuffix(base, c), ec)) return true;
  }
  return false;
}

// Renames `from` to `to` unless something is at `to` already (EEXIST then); 0 or the errno.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system that cannot refuse by itself: a hard link fails on a name that exists.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int e = errno;
    ::unlink(to.c_str());
    return e;
  }
  if (errno == EEXIST) return EEXIST;
  // Nor hard links: the look taken under the store's lock has to do.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves `file` and its journal files to "<file>.damaged-<stamp>[-n]", never over a file that is there.
// Returns the new path, or the reason it could not be done. The damaged copy keeps its journal next to
// it, so SQLite can still open it. The caller holds the store's lock alone.
std::pair<std::optional<fs::path>, std::string> MoveAside(const fs::path& file) {
  const fs::path base = WithSuffix(file, ".damaged-" + UtcFileStamp());
  fs::path target;
  for (int n = 1;; ++n) {
    target = n == 1 ? base : WithSuffix(base, "-" + std::to_string(n));
    if (AnyExists(target)) continue;
    const int e = RenameNoReplace(file, target);
    if (e == 0) break;
    if (e != EEXIST || n > 1000) return {std::nullopt, "moving " + file.string() + " failed: " + std::strerror(e)};
  }
  std::error_code ec;
  for (const char* c : kCompanions) {
    const fs::path from = WithSuffix(file, c);
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    // A journal left behind would be replayed into the fresh store, so that counts as failure.
    if (const int e = RenameNoReplace(from, WithSuffix(target, c)); e != 0)
      return {std::nullopt, "moving " + from.string() + " failed: " + std::strerror(e)};
  }
  return {target, {}};
}

// The file's identity (device and inode), or none when nothing is there.
std::optional<std::pair<dev_t, ino_t>> Identity(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

// "<file>.lock", which every process that opens the store takes shared while it looks at the file, and
// one that sets a damaged file aside takes alone: so nobody moves aside a fresh store that another
// process has just made (and written to) in the damaged one's place, nor opens a file while it is being
// moved. Where no lock file can be made (a read-only directory), nothing can be moved either, and the
// lock is not needed.
class StoreLock {
 public:
  explicit StoreLock(const fs::path& file) {
#ifndef __EMSCRIPTEN__
    fd_ = ::open(WithSuffix(file, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
#else
    (void)file;  // the page has one process: nothing to lock
#endif
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // releases it
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // Waits up to `ms` for the lock; false when another process kept it that long.
  bool Take(bool alone, int ms) {
    if (fd_ < 0) return true;
    ::flock(fd_, LOCK_UN);  // a change of kind is not atomic anyway: the caller looks again after it
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (::flock(fd_, (alone ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return true;  // a file system without locks
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void Release() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }

 private:
  int fd_ = -1;
};

// " (the file system holding DIR is full)" when it is, else empty: the one thing worth saying about an
// I/O error or a failed write that SQLite reports in its own words.
std::string SpaceNote(const fs::path& file) {
#ifndef __EMSCRIPTEN__
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  struct statvfs v {};
  if (::statvfs(dir.c_str(), &v) == 0 && static_cast<unsigned long long>(v.f_bavail) * v.f_frsize < 256 * 1024)
    return "; the file system holding " + dir.string() + " is full";
#else
  (void)file;
#endif
  return {};
}

}  // namespace

// ---- opening ----

std::unique_ptr<PrefsStore> PrefsStore::Open(const std::filesystem::path& file) { return Open(file, Options{}); }

std::unique_ptr<PrefsStore> PrefsStore::Open(const std::filesystem::path& file, Options options) {
  std::unique_ptr<PrefsStore> store(new PrefsStore());
  store->options_ = options;
  store->OpenFile(file);
  return store;
}

std::unique_ptr<PrefsStore> PrefsStore::InMemory() {
  std::unique_ptr<PrefsStore> store(new PrefsStore());
  store->OpenMemory();
  return store;
}

PrefsStore::~PrefsStore() {
  Flush();
  CloseDb();
}

void PrefsStore::CloseDb() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

namespace {

// True for a missing or empty file (a new store) and for one that starts with SQLite's header string.
// Called only for a regular file or none.
bool LooksLikeSqlite(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec) || fs::file_size(file, ec) == 0) return true;
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                      'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  char head[16] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(head, sizeof head)) return false;  // shorter than a header
  return std::equal(std::begin(head), std::end(head), std::begin(kMagic));
}

// Empty when `file` is a regular file or missing; otherwise what is in its place. Nothing but a regular
// file is ever opened: a FIFO would block the open for ever.
std::string NotARegularFile(const fs::path& file) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(file, ec);
  if (ec || link.type() == fs::file_type::not_found) return {};
  const fs::file_status target = fs::status(file, ec);
  if (target.type() == fs::file_type::not_found) return "it is a symbolic link to a missing file";
  if (ec) return "its type cannot be read: " + ec.message();
  switch (target.type()) {
    case fs::file_type::regular: return {};
    case fs::file_type::directory: return "it is a directory";
    case fs::file_type::fifo: return "it is a FIFO";
    case fs::file_type::socket: return "it is a socket";
    default: return "it is not a regular file";
  }
}

bool OwnedAndNotWritable(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         ::access(p.c_str(), W_OK) != 0;
}

// A -shm or -wal file left read-only (copied, or made by a read-only run) would keep every later write
// failing after the store has been made writable again; ours, they are made writable once the database is.
void MendReadOnlyCompanions(const fs::path& file) {
  if (::access(file.c_str(), W_OK) != 0) return;
  for (const char* c : {"-shm", "-wal"}) {
    const fs::path p = WithSuffix(file, c);
    if (OwnedAndNotWritable(p) && ::chmod(p.c_str(), 0644) == 0)
      log::Warn("prefs: ", p.string(), " was read-only; made it writable again");
  }
}

// Opens `file`, checks it and reads its values. On anything but Ok, *db is closed again. `flags` are
// SQLite's open flags; `uri` the name to open (a URI when SQLITE_OPEN_URI is among the flags).
Verdict TryOpen(const fs::path& file, const std::string& uri, int flags, int busyMs, sqlite3** db,
                std::map<std::string, int, std::less<>>* values) {
  auto fail = [db](Verdict v) {
    sqlite3_close_v2(*db);
    *db = nullptr;
    return v;
  };
  // Bytes that are no database at all are refused before SQLite sees them: SQLite would otherwise take a
  // -wal file lying beside them as its own and delete it on close.
  if (!LooksLikeSqlite(file)) return {Outcome::Damaged, "not an SQLite database"};
  int rc = sqlite3_open_v2(uri.c_str(), db, flags, nullptr);
  if (rc != SQLITE_OK) return fail(FromCode(*db, rc, "opening"));
  sqlite3_busy_timeout(*db, busyMs);
  const bool readOnly = sqlite3_db_readonly(*db, "main") == 1;
  // Until the file has passed its checks, closing must leave its WAL exactly as found (OpenFile then
  // lets closing fold it back, unless the store keeps its WAL between runs).
  sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // A store that a later version of the game made is left for that version, however it looks to us.
  auto version = QueryInt(*db, "PRAGMA user_version", &rc);
  if (!version) return fail(FromCode(*db, rc, "reading the schema version"));
  if (*version > kSchemaVersion) {
    return fail({Outcome::Newer, "it was made by a newer version of zorvanta (schema version " +
                                     std::to_string(*version) + "; this version reads " +
                                     std::to_string(kSchemaVersion) + ")"});
  }
  if (Verdict v = CheckIntegrity(*db); v.outcome != Outcome::Ok) return fail(v);
  // Another process may have made the schema (table and version, in one transaction) between the two
  // reads: a table seen means its version is there to be read too.
  const auto objects = QueryInt(*db, "SELECT count(*) FROM sqlite_master", &rc);
  if (!objects) return fail(FromCode(*db, rc, "reading the schema"));
  if (*objects > 0 && *version == 0) {
    version = QueryInt(*db, "PRAGMA user_version", &rc);
    if (!version) return fail(FromCode(*db, rc, "reading the schema version"));
  }
  // A file with nothing in it yet (new, or the creating run died early) simply gets the schema.
  const bool fresh = *objects == 0 && *version == 0;
  if (!fresh) {
    if (*version != kSchemaVersion) {
      return fail({Outcome::Damaged, "schema version " + std::to_string(*version) + ", expected " +
                                         std::to_string(kSchemaVersion)});
    }
    if (Verdict v = CheckSchema(*db); v.outcome != Outcome::Ok) return fail(v);
  }

#ifdef __EMSCRIPTEN__
  // The browser build: the page's file system has no shared memory for a WAL, so a rollback journal;
  // the page copies the folder to IndexedDB between commits.
  if (!readOnly) Exec(*db, "PRAGMA journal_mode = DELETE");
#else
  if (!readOnly) {
    Stmt wal(*db, "PRAGMA journal_mode = WAL");
    const bool ok = wal.PrepareResult() == SQLITE_OK && sqlite3_step(wal.get()) == SQLITE_ROW &&
                    IEquals(ColumnText(wal.get(), 0), "wal");
    if (!ok) log::Warn("prefs: ", file.string(), " could not switch to WAL mode; using its rollback journal");
    Exec(*db, "PRAGMA synchronous = FULL");
    // Where closing leaves the WAL beside the file (Options::foldWalOnClose), a save is one append and
    // one sync, and exiting costs none; a write that finds the WAL this many pages long folds it back
    // into the file first.
    Exec(*db, "PRAGMA wal_autocheckpoint = 64");
  }
#endif  // __EMSCRIPTEN__

  if (fresh) {
    if (readOnly) return {Outcome::Ok, {}};  // nothing saved yet, and nothing can be
    rc = sqlite3_exec(*db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Verdict v = FromCode(*db, rc, "creating the schema");
      if (sqlite3_get_autocommit(*db) == 0) Exec(*db, "ROLLBACK");
      return fail(v);
    }
    // Another process may have created it first, and written already.
    if (Verdict v = CheckSchema(*db); v.outcome != Outcome::Ok) return fail(v);
  }

  const std::string name = file.string();
  if ((rc = ReadValues(*db, *values, &name)) != SQLITE_OK) return fail(FromCode(*db, rc, "reading"));
  return {Outcome::Ok, {}};
}

// A -wal with something in it beside the file (an empty one, as a failed open on a full disk leaves,
// holds nothing).
bool HoldsAWal(const fs::path& file) {
  std::error_code ec;
  const fs::path wal = WithSuffix(file, "-wal");
  return fs::exists(wal, ec) && fs::file_size(wal, ec) != 0;
}

// "file:<path>?immutable=1", for reading a database in a directory where SQLite cannot make its -shm.
std::string ImmutableUri(const fs::path& file) {
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

void PrefsStore::OpenFile(const std::filesystem::path& file) {
  file_ = file;
  std::error_code ec;
  auto unusable = [&](const std::string& why) {
    openError_ = "cannot use " + file.string() + " (" + why + ")";
    log::Error("prefs: ", openError_, options_.readOnly ? "" : "; keeping progress in memory only this run");
    values_.clear();
    OpenMemory();
  };
  if (const std::string what = NotARegularFile(file); !what.empty()) return unusable(what);
  // Read-only use (`prefs dump`, `prefs get`) looks and touches nothing: a damaged store stays where it
  // is for the game to set aside, and a missing one is not made.
  if (options_.readOnly) {
    readOnly_ = true;
    if (!fs::exists(fs::symlink_status(file, ec))) return OpenMemory();
    Verdict v = TryOpen(file, file.string(), SQLITE_OPEN_READONLY, options_.busyTimeoutMs, &db_, &values_);
    if (v.outcome == Outcome::Unusable && !HoldsAWal(file)) {
      values_.clear();
      v = TryOpen(file, ImmutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, options_.busyTimeoutMs, &db_,
                  &values_);
    }
    if (v.outcome == Outcome::Ok) return;
    if (v.outcome == Outcome::Damaged) return unusable("damaged: " + v.why + "; left as it is");
    if (v.outcome == Outcome::Newer) return unusable(v.why + "; left as it is");
    return unusable(v.why + SpaceNote(file));
  }
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  MendReadOnlyCompanions(file);

  StoreLock lock(file);
  const int lockWaitMs = std::max(2 * options_.busyTimeoutMs, 1000);
  // Processes that make a new store at once can find it locked in ways SQLite does not wait out (one
  // of them switching it to WAL mode or making its schema): such an open is tried again, for as long
  // as a write would wait.
  const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.busyTimeoutMs);
  auto busy = [&](const Verdict& v) {
    const int primary = v.code & 0xff;
    return v.outcome == Outcome::Unusable && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) &&
           std::chrono::steady_clock::now() < busyUntil;
  };
  int movedAside = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (!lock.Take(false, lockWaitMs)) return unusable("another process keeps " + file.string() + ".lock");
    values_.clear();
    const auto seen = Identity(file);
    Verdict v = TryOpen(file, file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options_.busyTimeoutMs,
                        &db_, &values_);
    if (busy(v)) {
      lock.Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + attempt % 7));
      --attempt;  // not a try of its own: the time limit ends it
      continue;
    }
    if (v.outcome == Outcome::Unusable && fs::exists(file, ec)) {
      // A read-only file or directory: its progress can still be read.
      values_.clear();
      Verdict ro = TryOpen(file, file.string(), SQLITE_OPEN_READONLY, options_.busyTimeoutMs, &db_, &values_);
      if (ro.outcome == Outcome::Unusable && !HoldsAWal(file)) {
        // Without a WAL beside it the main file is the whole store, and nobody can be writing it.
        values_.clear();
        ro = TryOpen(file, ImmutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, options_.busyTimeoutMs, &db_,
                     &values_);
      }
      if (ro.outcome == Outcome::Ok) {
        readOnly_ = true;
        readOnlyWhy_ = v.why + SpaceNote(file);
        log::Warn("prefs: ", file.string(), " can only be read (", readOnlyWhy_, "); changes will not be saved");
        return;
      }
      if (ro.outcome == Outcome::Newer) v = ro;
    }
    if (v.outcome == Outcome::Ok) {
      if (options_.foldWalOnClose) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
      readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
      if (readOnly_) {
        readOnlyWhy_ = "the file is read-only";
        log::Warn("prefs: ", file.string(), " is read-only; changes will not be saved");
      }
      return;
    }
    if (v.outcome == Outcome::Newer) return unusable(v.why + "; left as it is");
    if (v.outcome != Outcome::Damaged) return unusable(v.why + SpaceNote(file));
    if (movedAside > 0) return unusable("damaged again after a fresh start: " + v.why);
    // Set aside only the very file found damaged: another process may have done so first, and made a
    // fresh store in its place, which is then opened like any other.
    if (!lock.Take(true, lockWaitMs)) return unusable("another process keeps " + file.string() + ".lock");
    const auto now = Identity(file);
    if (!seen || now != seen) {
      log::Info("prefs: ", file.string(), " was damaged (", v.why, ") and another process has set it aside");
      continue;
    }
    auto [moved, whyNot] = MoveAside(file);
    if (!moved) return unusable("damaged: " + v.why + "; could not be moved aside: " + whyNot);
    ++movedAside;
    log::Warn("prefs: ", file.string(), " is damaged (", v.why, "); moved it to ", moved->string(),
              " and started a fresh store");
  }
  unusable("the file changed under every try to open it");
}

void PrefsStore::OpenMemory() {
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
      sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr) == SQLITE_OK) {
    return;
  }
  log::Error("prefs: cannot create an in-memory database: ", db_ ? sqlite3_errmsg(db_) : "out of memory");
  CloseDb();
}

// ---- values ----

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool PrefsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::map<std::string, int> PrefsStore::All() const { return {values_.begin(), values_.end()}; }

void PrefsStore::SetInt(std::string_view key, int value) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    if (it->second == value) return;
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  auto [p, added] = dirty_.try_emplace(std::string(key));
  p->second = Pending{};
  p->second.set = true;
  if (!dirtySince_) dirtySince_ = lastTick_;
}

namespace {
int ClampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
}  // namespace

int PrefsStore::AddInt(std::string_view key, int delta) {
  auto it = values_.find(key);
  if (it == values_.end()) it = values_.emplace(std::string(key), 0).first;
  const long long sum = static_cast<long long>(it->second) + delta;
  it->second = ClampToInt(sum);
  if (sum != it->second)
    log::Warn("prefs: ", key, " + ", delta, " = ", sum, " is beyond a 32-bit integer; ", key, " is kept at ", it->second);
  auto [p, added] = dirty_.try_emplace(std::string(key));
  if (!p->second.set) {
    // Beyond 2^33 either way every 32-bit start clamps alike, so the sum needs no more range than that.
    constexpr long long kLimit = 1LL << 33;
    p->second.delta = std::clamp(p->second.delta + delta, -kLimit, kLimit);
  }
  if (!dirtySince_) dirtySince_ = lastTick_;
  return it->second;
}

bool PrefsStore::SetIfMissing(std::string_view key, int value) {
  if (values_.find(key) != values_.end()) return false;
  values_.emplace(std::string(key), value);
  auto [p, added] = dirty_.try_emplace(std::string(key));
  p->second = Pending{};
  p->second.ifMissing = true;
  p->second.seed = value;
  if (!dirtySince_) dirtySince_ = lastTick_;
  return true;
}

// ---- writing ----

void PrefsStore::Tick(double nowSeconds) {
  lastTick_ = nowSeconds;
  if (dirty_.empty()) return;
  if (!dirtySince_) dirtySince_ = nowSeconds;
  if (nowSeconds - *dirtySince_ < wait_) return;
  if (!WritePending()) dirtySince_ = nowSeconds;
}

bool PrefsStore::Flush() {
  if (dirty_.empty()) return true;
  if (!WritePending()) {
    dirtySince_ = lastTick_;
    return false;
  }
  return true;
}

bool PrefsStore::WritePending() {
  if (dirty_.empty()) return true;
  const std::string where = file_.empty() ? std::string(":memory:") : file_.string();
  if (!openError_.empty() || db_ == nullptr) {
    // Kept in memory only; the reason was logged when the store opened.
    lastError_ = openError_.empty() ? (options_.readOnly ? "the store was opened for reading only" : "no database")
                                    : openError_;
    return false;
  }
  if (readOnly_) {
    lastError_ = where + " can only be read (" + (readOnlyWhy_.empty() ? "opened for reading" : readOnlyWhy_) + ")";
    return false;
  }
  const char* doing = "starting the write";
  std::map<std::string, int, std::less<>> fresh;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    doing = "writing";
    Stmt upsert(db_, kUpsert), insert(db_, kInsertIfMissing), add(db_, kAdd);
    rc = upsert.PrepareResult() != SQLITE_OK  ? upsert.PrepareResult()
         : insert.PrepareResult() != SQLITE_OK ? insert.PrepareResult()
                                               : add.PrepareResult();
    auto run = [&](const Stmt& st, const std::string& key, long long value) {
      sqlite3_bind_text(st.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int64(st.get(), 2, value);
      const int r = sqlite3_step(st.get());
      sqlite3_reset(st.get());
      sqlite3_clear_bindings(st.get());
      return r == SQLITE_DONE ? SQLITE_OK : r;
    };
    for (auto it = dirty_.begin(); rc == SQLITE_OK && it != dirty_.end(); ++it) {
      const auto& [key, p] = *it;
      if (p.set) {
        rc = run(upsert, key, values_.find(key)->second);
        continue;
      }
      if (p.ifMissing) rc = run(insert, key, p.seed);
      if (rc == SQLITE_OK && p.delta != 0) rc = run(add, key, p.delta);
    }
    // Read back what the file holds now: other processes' writes, and the sums just made.
    if (rc == SQLITE_OK) {
      doing = "reading back";
      rc = ReadValues(db_, fresh, nullptr);
    }
    if (rc == SQLITE_OK) {
      doing = "committing";
      rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
  if (rc != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db_);
    if (sqlite3_get_autocommit(db_) == 0) Exec(db_, "ROLLBACK");
    lastError_ = std::string(doing) + " " + std::to_string(dirty_.size()) + " changes to " + where + " failed (" +
                 why + SpaceNote(file_) + ")";
    log::Error("prefs: ", lastError_, "; keeping them for the next try");
    failing_ = true;
    wait_ = std::min(wait_ * 2, kMaxRetrySeconds);
    return false;
  }
  if (failing_) log::Info("prefs: saving to ", where, " works again");
  failing_ = false;
  lastError_.clear();
  wait_ = kWriteBehindSeconds;
  values_ = std::move(fresh);
  dirty_.clear();
  dirtySince_.reset();
  ++writeTransactions_;
  return true;
}

void PrefsStore::DiscardPending() {
  if (dirty_.empty()) return;
  dirty_.clear();
  dirtySince_.reset();
  if (db_ == nullptr || !openError_.empty()) return;
  std::map<std::string, int, std::less<>> fresh;
  if (ReadValues(db_, fresh, nullptr) == SQLITE_OK) values_ = std::move(fresh);
}

// ---- process-wide access ----

namespace {
PrefsStore* g_store = nullptr;

PrefsStore& Fallback() {
  // Never destroyed: game code may still reach it while statics are torn down at exit.
  static PrefsStore* const fallback = PrefsStore::InMemory().release();
  return *fallback;
}
}  // namespace

void Prefs::Use(PrefsStore* store) { g_store = store; }
PrefsStore& Prefs::Store() { return g_store != nullptr ? *g_store : Fallback(); }
int Prefs::GetInt(std::string_view key, int def) { return Store().GetInt(key, def); }
void Prefs::SetInt(std::string_view key, int v) { Store().SetInt(key, v); }
int Prefs::AddInt(std::string_view key, int delta) { return Store().AddInt(key, delta); }
bool Prefs::SetIfMissing(std::string_view key, int v) { return Store().SetIfMissing(key, v); }
bool Prefs::HasKey(std::string_view key) { return Store().HasKey(key); }

}  // namespace zv
