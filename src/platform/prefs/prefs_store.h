// The saved-progress store: 32-bit integers under string keys, kept in SQLite.
//
// Lifetime: saved. Values live in memory; reads never touch the disk. A change is written behind, together
// with every other pending change, in one SQLite transaction:
//   - by Tick() once the oldest pending change is at least a second old,
//   - by Flush() at once (scene loads, exit, the window losing focus),
//   - by the destructor.
// Setting a key to the value it already holds is not a change and writes nothing.
//
// Crash safety: the database runs in WAL mode with synchronous=FULL, so a committed write survives a
// killed process or a power cut, and an interrupted one rolls back whole. A crash therefore loses at most
// the changes of the last second and never leaves half of a write behind. Between runs the -wal and -shm
// files may stay beside the file (see Options::foldWalOnClose): they are part of the store.
//
// A file that is not a database, fails its integrity check or holds another schema is moved aside to
// "<file>.damaged-<UTC time>[-n]" (with its -wal/-journal files; never over a file already there), a
// warning names both paths, and a fresh store takes its place. Processes that open one damaged file at
// once agree through "<file>.lock" that one of them moves it and the others use the fresh store it
// made. A store made by a newer version of the game (a higher schema version) is not damage: it is left
// exactly as it is, and OpenError() says that a newer version made it.
//
// Values: a stored integer outside the 32-bit range reads clamped to it, a real number (written by some
// other tool) as its whole part, and a text or blob as no value (the key reads as missing, and the next
// write replaces it); AddInt adds to what a read shows. A warning names each such key when the store
// opens. A failed write (disk full, file locked or read-only) is logged as an error and
// the changes stay pending for the next try; the game carries on either way, and Flush() says whether
// everything reached the disk.
//
// Opening never turns a store it cannot read into an empty one: a store in a read-only place is read
// (and its writes fail, loudly); one that cannot be read at all (a directory, a FIFO or a dangling link
// in its place, no permission) keeps values in memory only and says why in OpenError(). Only regular
// files are opened, so nothing in the file's place can block the open.
//
// Several processes may share one file. Every write runs in one transaction that waits for a busy store
// for seconds, writes only the keys changed here, and reads the whole table back, so this store then
// holds what the file holds. AddInt adds to what the file holds at the time of the write, so two
// processes that each add to the same key both count; SetIfMissing leaves a value that another process
// wrote first.
//
// Threads: game thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zv {

class PrefsStore {
 public:
  struct Options {
    // How long a write (or the first read) waits for another process's write lock before it fails.
    int busyTimeoutMs = 5000;
    // Closing folds the -wal file back into the store and removes it, so that after a run the file
    // alone holds everything. A short process that saves once (a headless race) may leave the WAL to the
    // next run instead: its exit then costs no sync, and nothing is less safe.
    bool foldWalOnClose = true;
    // Only look: never create, move aside or mend anything (a command that only reads). A store that
    // cannot be read as it is then has OpenError() set and is left exactly as found.
    bool readOnly = false;
  };
  // A store kept in `file`; never fails (when the file cannot be used at all the store logs an error,
  // sets OpenError() and keeps its values in memory only).
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& file);
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& file, Options options);
  // A store without a file, for tests; it runs the same SQLite write path against an in-memory database.
  static std::unique_ptr<PrefsStore> InMemory();

  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;
  ~PrefsStore();  // flushes

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  // Adds `delta` to the key (a missing key counts as 0), in 64 bits and clamped to the int range, here
  // and, at the next write, to the value the file holds then. Returns the value held now.
  int AddInt(std::string_view key, int delta);
  // Sets the key only if it is missing, here and in the file at the next write. Returns whether the key
  // was missing here.
  bool SetIfMissing(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  std::map<std::string, int> All() const;  // sorted by key

  // Call every frame with wall-clock seconds. A change counts as made at the time of the Tick before it
  // (or of the first Tick after it, when there was none before), so it reaches the disk within about a
  // second. After a failed write, Tick waits longer between tries (2 s, doubling up to 30 s).
  void Tick(double nowSeconds);
  // Writes every pending change now. Returns true when nothing is left pending (all of it is on disk, or
  // there was nothing to write); otherwise LastError() says why.
  bool Flush();

  bool HasPendingChanges() const { return !dirty_.empty(); }
  // Drops the changes not written yet and reads the values back as they were (a command that has reported
  // a failed write must not have it land later, at exit).
  void DiscardPending();
  // SQLite transactions committed with changes so far.
  std::uint64_t WriteTransactions() const { return writeTransactions_; }
  // The database file, empty for an in-memory store.
  const std::filesystem::path& File() const { return file_; }
  // Why the file could not be used at all (the store then lives in memory only); empty when it opened.
  const std::string& OpenError() const { return openError_; }
  // The file could be opened for reading only (a read-only file or directory): writes will fail.
  bool ReadOnly() const { return readOnly_; }
  // Why the last write failed; empty once a write has worked again.
  const std::string& LastError() const { return lastError_; }

 private:
  PrefsStore() = default;
  // What a pending change does at the next write.
  struct Pending {
    bool set = false;          // write the value held here
    bool ifMissing = false;    // insert `seed` unless the file has the key
    int seed = 0;
    long long delta = 0;       // then add this (AddInt)
  };

  void OpenFile(const std::filesystem::path& file);
  void OpenMemory();
  bool WritePending();
  void CloseDb();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  Options options_;
  std::string openError_;
  std::string lastError_;
  bool readOnly_ = false;
  std::string readOnlyWhy_;  // why the store could be opened for reading only
  std::map<std::string, int, std::less<>> values_;
  std::map<std::string, Pending, std::less<>> dirty_;
  std::uint64_t writeTransactions_ = 0;
  std::optional<double> lastTick_;
  std::optional<double> dirtySince_;  // when the oldest pending change was made, once known
  double wait_ = 1.0;  // seconds a change waits before Tick writes it; grows while writes fail
  bool failing_ = false;
};

// Process-wide access for game code. The app installs its store with Use(); until then (and after
// Use(nullptr)) an internal in-memory store stands in.
struct Prefs {
  static void Use(PrefsStore* store);
  static PrefsStore& Store();
  static int GetInt(std::string_view key, int def = 0);
  static void SetInt(std::string_view key, int v);
  static int AddInt(std::string_view key, int delta);
  static bool SetIfMissing(std::string_view key, int v);
  static bool HasKey(std::string_view key);
};

}  // namespace zv
