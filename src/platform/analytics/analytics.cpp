#include "platform/analytics/analytics.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "platform/log/log.h"

namespace zv {
namespace {

using Clock = std::chrono::steady_clock;

enum class Sink { None, Memory, File };

struct State {
  std::mutex mutex;
  std::condition_variable wake;     // the writer waits here for work
  std::condition_variable written;  // Flush waits here for the writer
  Sink sink = Sink::None;
  AnalyticsOptions options;
  Clock::time_point epoch = Clock::now();

  // memory sink
  std::vector<AnalyticsEvent> memory;

  // file sink
  std::filesystem::path path;
  std::deque<AnalyticsEvent> queue;  // a deque: pushing never moves what is already queued
  std::thread writer;
  bool stopping = false;
  bool flushWanted = false;
  std::uint64_t queuedSeq = 0;  // events accepted so far
  std::uint64_t doneSeq = 0;    // events written or dropped so far

  AnalyticsStats stats;
};

// Never destroyed: an event sent during static teardown must not touch a dead mutex.
State& Get() {
  static State* const state = new State;
  return *state;
}

constexpr off_t kRotateBytes = 1024 * 1024;

// Cuts a last line that has no newline (a run killed inside a write, or a write cut short by a full
// disk). Call only under the file's exclusive lock: every writer appends under it, so nobody is in the
// middle of a line. Returns the size kept.
off_t CutTornTail(int fd, const std::filesystem::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return 0;
  const off_t size = st.st_size;
  char last = '\n';
  if (::pread(fd, &last, 1, size - 1) != 1 || last == '\n') return size;
  off_t keep = 0;
  char buf[4096];
  for (off_t end = size; end > 0 && keep == 0;) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof buf));
    const ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(end - start), start);
    if (n <= 0) break;
    for (ssize_t i = n - 1; i >= 0; --i)
      if (buf[i] == '\n') {
        keep = start + i + 1;
        break;
      }
    end = start;
  }
  if (::ftruncate(fd, keep) != 0) {
    log::Warn("analytics: cannot cut the torn last line of ", path.string(), ": ", std::strerror(errno));
    return size;
  }
  log::Warn("analytics: cut a torn last line (", size - keep, " bytes) from ", path.string());
  return keep;
}

// Opens the file for appending; refuses what would block or cannot hold lines (a FIFO, a directory).
int OpenForAppend(const std::filesystem::path& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(fd);
    error = "not a regular file";
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Holds the file's exclusive lock for one batch; every process appends only while holding it.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() { ::flock(fd_, LOCK_UN); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// The writer thread's own state: only the writer touches it while it runs.
struct FileWriter {
  int fd = -1;
  bool failing = false;    // inside a run of failures (reported once)
  std::uint64_t lostInRun = 0;
  std::uint64_t writeCalls = 0;
  std::filesystem::path path;

  // Under the lock: follows a rotation another process made (the path names a new file), rotates the
  // file itself once it has reached its cap, and cuts a torn tail. Returns false when no file is open.
  bool Prepare(std::unique_ptr<FileLock>& lock, std::string& error) {
    for (int tries = 0; tries < 4; ++tries) {
      if (fd < 0) {
        fd = OpenForAppend(path, error);
        if (fd < 0) return false;
      }
      lock = std::make_unique<FileLock>(fd);
      struct stat mine {}, named {};
      if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) return true;  // a device: nothing to keep tidy
      if (::stat(path.c_str(), &named) != 0 || named.st_ino != mine.st_ino || named.st_dev != mine.st_dev) {
        lock.reset();  // rotated away by another process: append to the new file
        ::close(fd);
        fd = -1;
        continue;
      }
      CutTornTail(fd, path);
      if (::fstat(fd, &mine) == 0 && mine.st_size >= kRotateBytes) {
        std::filesystem::path old = path;
        old += ".1";
        if (::rename(path.c_str(), old.c_str()) != 0) {
          log::Warn("analytics: cannot rotate ", path.string(), ": ", std::strerror(errno));
          return true;
        }
        log::Info("analytics: ", path.string(), " reached ", mine.st_size, " bytes; moved it to ", old.string());
        lock.reset();
        ::close(fd);
        fd = -1;
        continue;
      }
      return true;
    }
    error = "the file keeps being replaced";
    return false;
  }

  // Writes one whole line (with its newline), under the lock. On failure the file is cut back to where
  // the line began, so that no torn line is left for the next one to run on from.
  bool WriteLine(const std::string& line, std::string& error) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t before = regular ? st.st_size : 0;
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      ++writeCalls;
      if (n < 0) {
        if (errno == EINTR) continue;
        error = std::strerror(errno);
        if (regular && left != line.size() && ::ftruncate(fd, before) != 0) {
          // The next batch cuts the torn tail under the lock anyway.
        }
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return true;
  }
};

std::string JsonString(std::string_view s) {
  return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonFloat(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string out(buf, r.ptr);
  // "1e+20" is valid JSON, "5" as well; nothing to add.
  return out;
}

std::string JsonValue(const AnalyticsValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int>) return std::to_string(x);
        else if constexpr (std::is_same_v<T, float>) return JsonFloat(x);
        else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
        else return JsonString(x);
      },
      v);
}

void WriterLoop(FileWriter w) {
  State& s = Get();
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait_for(lock, s.options.interval, [&] {
      return s.stopping || s.flushWanted || s.queue.size() >= s.options.batchEvents;
    });
    s.flushWanted = false;
    if (s.queue.empty()) {
      if (s.stopping) break;
      continue;
    }
    std::deque<AnalyticsEvent> batch;
    batch.swap(s.queue);
    ++s.stats.batches;
    lock.unlock();

    std::uint64_t written = 0, dropped = 0;
    const std::uint64_t callsBefore = w.writeCalls;
    std::string error;
    std::unique_ptr<FileLock> fileLock;
    if (!w.Prepare(fileLock, error)) {
      dropped = batch.size();
      if (!w.failing) log::Error("analytics: cannot open ", w.path.string(), ": ", error, "; events are dropped");
      w.failing = true;
      w.lostInRun += dropped;
    } else {
      for (std::size_t i = 0; i < batch.size(); ++i) {
        std::string line = Analytics::ToJsonLine(batch[i]);
        line += '\n';
        if (!w.WriteLine(line, error)) {
          dropped = batch.size() - i;  // the rest of this batch goes too: the disk is unlikely to recover
          break;
        }
        ++written;
      }
      if (dropped > 0) {
        if (!w.failing) log::Error("analytics: cannot write ", w.path.string(), ": ", error, "; events are dropped");
        w.failing = true;
        w.lostInRun += dropped;
      } else if (w.failing && written > 0) {
        log::Info("analytics: writing ", w.path.string(), " again after ", w.lostInRun, " lost events");
        w.failing = false;
        w.lostInRun = 0;
      }
    }
    fileLock.reset();

    const std::size_t taken = batch.size();
    batch.clear();  // freed before the lock is taken again: the game thread never waits for it
    lock.lock();
    s.stats.written += written;
    s.stats.writeCalls += w.writeCalls - callsBefore;
    s.stats.dropped += dropped;
    s.doneSeq += taken;
    s.written.notify_all();
  }
  lock.unlock();
  if (w.fd >= 0) ::close(w.fd);
}

void CloseLocked(State& s, std::unique_lock<std::mutex>& lock) {
  if (s.sink == Sink::File) {
    s.stopping = true;
    s.wake.notify_all();
    std::thread t = std::move(s.writer);
    lock.unlock();
    if (t.joinable()) t.join();
    lock.lock();
    s.stopping = false;
    s.queue.clear();
    s.doneSeq = s.queuedSeq;
    s.written.notify_all();
    s.path.clear();
  }
  s.sink = Sink::None;
}

}  // namespace

void Analytics::Open(const std::filesystem::path& dataDir, AnalyticsOptions options) {
  OpenFile(dataDir / "analytics.jsonl", options);
}

void Analytics::OpenFile(const std::filesystem::path& file, AnalyticsOptions options) {
  State& s = Get();
  std::unique_lock lock(s.mutex);
  CloseLocked(s, lock);

  static bool closeAtExit = false;
  if (!closeAtExit) {
    closeAtExit = true;
    std::atexit([] { Analytics::Close(); });
  }

  FileWriter w;
  w.path = file;
  std::string error;
  w.fd = OpenForAppend(file, error);
  if (w.fd < 0) {
    log::Error("analytics: cannot open ", file.string(), ": ", error, "; events are dropped");
    w.failing = true;  // reported once; the writer tries again with each batch
  } else {
    FileLock fileLock(w.fd);
    CutTornTail(w.fd, file);
  }

  if (options.batchEvents == 0) options.batchEvents = 1;
  s.options = options;
  s.epoch = Clock::now();
  s.path = file;
  s.stats = {};
  s.queue.clear();
  s.queuedSeq = s.doneSeq = 0;
  s.stopping = false;
  s.sink = Sink::File;
  s.writer = std::thread(WriterLoop, std::move(w));
}

void Analytics::UseMemorySink() {
  State& s = Get();
  std::unique_lock lock(s.mutex);
  CloseLocked(s, lock);
  s.memory.clear();
  s.stats = {};
  s.epoch = Clock::now();
  s.sink = Sink::Memory;
}

void Analytics::Close() {
  State& s = Get();
  std::unique_lock lock(s.mutex);
  CloseLocked(s, lock);
}

AnalyticsResult Analytics::CustomEvent(std::string_view eventName, const AnalyticsParams& params) {
  State& s = Get();
  const double t = std::chrono::duration<double>(Clock::now() - s.epoch).count();
  std::lock_guard lock(s.mutex);
  switch (s.sink) {
    case Sink::None:
      return AnalyticsResult::NotStarted;
    case Sink::Memory:
      s.memory.push_back(AnalyticsEvent{t, std::string(eventName), params});
      ++s.stats.queued;
      return AnalyticsResult::Ok;
    case Sink::File:
      break;
  }
  if (s.stopping) return AnalyticsResult::NotStarted;
  if (s.queue.size() >= s.options.maxQueuedEvents) {
    ++s.stats.dropped;
    return AnalyticsResult::QueueFull;
  }
  s.queue.push_back(AnalyticsEvent{t, std::string(eventName), params});
  ++s.queuedSeq;
  ++s.stats.queued;
  if (s.queue.size() >= s.options.batchEvents) s.wake.notify_one();
  return AnalyticsResult::Ok;
}

void Analytics::Flush() {
  State& s = Get();
  std::unique_lock lock(s.mutex);
  if (s.sink != Sink::File) return;
  const std::uint64_t target = s.queuedSeq;
  s.flushWanted = true;
  s.wake.notify_all();
  s.written.wait(lock, [&] { return s.doneSeq >= target || s.sink != Sink::File; });
}

std::vector<AnalyticsEvent> Analytics::Events() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  return s.memory;
}

void Analytics::ClearEvents() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.memory.clear();
}

std::filesystem::path Analytics::FilePath() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  return s.sink == Sink::File ? s.path : std::filesystem::path();
}

AnalyticsStats Analytics::Stats() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  return s.stats;
}

std::string Analytics::ToJsonLine(const AnalyticsEvent& e) {
  char t[48];
  std::snprintf(t, sizeof t, "%.3f", e.t);
  std::string out;
  out.reserve(64 + e.name.size() + 24 * e.params.size());
  out += "{\"t\":";
  out += t;
  out += ",\"event\":";
  out += JsonString(e.name);
  out += ",\"params\":{";
  bool first = true;
  for (const auto& [key, value] : e.params) {
    if (!first) out += ',';
    first = false;
    out += JsonString(key);
    out += ':';
    out += JsonValue(value);
  }
  out += "}}";
  return out;
}

}  // namespace zv
