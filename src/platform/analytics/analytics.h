// The analytics module: custom events with a name and a small dictionary of values.
//
//   zv::Analytics::Open(dataDir);                          // once, at start-up
//   zv::Analytics::CustomEvent("GamePlay", {{"M0_LevelStart", 2}});
//   zv::Analytics::Close();                                // at exit: drains what is queued
//
// Events are kept as JSON lines in <data dir>/analytics.jsonl, one object per line:
//   {"t": 12.345, "event": "GamePlay", "params": {"M0_LevelStart": 2}}
// where t is seconds since Open. Delivery to a back end is not this module's business; the file is the
// record.
//
// Threads: CustomEvent may be called from any thread; it only pushes the event into a mutex-protected
// queue and never touches the disk, so a frame never waits on I/O. A writer thread takes the queue in
// batches (every `interval`, or sooner once `batchEvents` are waiting) and appends them to the file.
// Flush() waits until everything queued before it has been written; Close() drains and stops the writer.
//
// Crash safety: the file is only ever appended to (O_APPEND), each line with one write() of the whole
// line. Every process writes its batches under an exclusive lock on the file (flock), and under that lock
// first cuts a torn last line (a run killed inside a write, a write cut short by a full disk), so lines
// of several processes never run into each other and whole lines are never cut. At 1 MB the file moves
// to "<file>.1" (replacing the one before) and a new file starts; writers of other processes follow.
//
// Failures never reach the game: a file that cannot be opened or written is reported on the platform log
// (once per run of failures) and the events of that batch are dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zv {

using AnalyticsValue = std::variant<int, float, std::string, bool>;
using AnalyticsParams = std::map<std::string, AnalyticsValue, std::less<>>;

struct AnalyticsEvent {
  double t = 0;  // seconds since the sink was opened
  std::string name;
  AnalyticsParams params;
  bool operator==(const AnalyticsEvent&) const = default;
};

enum class AnalyticsResult {
  Ok,          // queued (file sink) or recorded (memory sink)
  NotStarted,  // no sink open: the event is dropped
  QueueFull,   // the writer is too far behind: the event is dropped
};

struct AnalyticsOptions {
  std::size_t batchEvents = 32;                  // wake the writer once this many are waiting
  std::chrono::milliseconds interval{500};       // ... or after this long
  std::size_t maxQueuedEvents = 50000;           // beyond this the newest events are dropped
};

struct AnalyticsStats {
  std::uint64_t queued = 0;       // accepted by CustomEvent
  std::uint64_t written = 0;      // lines appended to the file
  std::uint64_t dropped = 0;      // lost to a failed open or write, or a full queue
  std::uint64_t writeCalls = 0;   // write() calls made (one per line unless the kernel wrote short)
  std::uint64_t batches = 0;      // batches the writer has taken
};

struct Analytics {
  // Starts the file sink on dataDir/analytics.jsonl (closing any sink open before).
  static void Open(const std::filesystem::path& dataDir, AnalyticsOptions options = {});
  // The same on an exact file path.
  static void OpenFile(const std::filesystem::path& file, AnalyticsOptions options = {});
  // Records events in memory instead (tests); closes any file sink first. Events() lists them.
  static void UseMemorySink();
  // Drains the queue and stops the writer; afterwards events are dropped until the next Open.
  static void Close();

  static AnalyticsResult CustomEvent(std::string_view eventName, const AnalyticsParams& params);

  // Blocks until every event queued before the call has been written (or dropped).
  static void Flush();

  // The memory sink's events, oldest first.
  static std::vector<AnalyticsEvent> Events();
  static void ClearEvents();

  // The file of the file sink; empty when none is open.
  static std::filesystem::path FilePath();
  static AnalyticsStats Stats();

  // One event as its JSON line, without the trailing newline.
  static std::string ToJsonLine(const AnalyticsEvent& e);
};

}  // namespace zv
