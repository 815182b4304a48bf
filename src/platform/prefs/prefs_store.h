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
// the changes of the last second and never leaves half of a write behind.
//
// A file that is not a database, fails its integrity check or holds another schema is moved aside to
// "<file>.damaged-<UTC time>" (with its -wal/-journal files), a warning names both paths, and a fresh
// store takes its place. A failed write (disk full, file locked or read-only) is logged as an error and
// the changes stay pending for the next try; the game carries on either way.
//
// Threads: game thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zv {

class PrefsStore {
 public:
  // A store kept in `file`; never fails (when the file cannot be used at all the store logs an error and
  // keeps its values in memory only).
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& file);
  // A store without a file, for tests; it runs the same SQLite write path against an in-memory database.
  static std::unique_ptr<PrefsStore> InMemory();

  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;
  ~PrefsStore();  // flushes

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  std::map<std::string, int> All() const;  // sorted by key

  // Call every frame with wall-clock seconds. A change counts as made at the time of the Tick before it
  // (or of the first Tick after it, when there was none before), so it reaches the disk within about a
  // second. After a failed write, Tick waits longer between tries (2 s, doubling up to 30 s).
  void Tick(double nowSeconds);
  void Flush();

  bool HasPendingChanges() const { return !dirty_.empty(); }
  // SQLite transactions committed with changes so far.
  std::uint64_t WriteTransactions() const { return writeTransactions_; }
  // The database file, empty for an in-memory store.
  const std::filesystem::path& File() const { return file_; }

 private:
  PrefsStore() = default;
  void OpenFile(const std::filesystem::path& file);
  void OpenMemory();
  bool WritePending();
  void CloseDb();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::map<std::string, int, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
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
  static bool HasKey(std::string_view key);
};

}  // namespace zv
