/*
 * Sends each line either to an installed sink or to stderr and the log file, with the settings and
 * the file handle in one shared state. Public functions that touch this state take its mutex once
 * and then work on it directly or through CloseLocked. Write also works before Open and after
 * Close; it then skips the file.
 */
#include "platform/log/log.h"

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

namespace zv::log {
namespace {

constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

struct State {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::filesystem::path path;
  bool echo = true;
  std::function<void(Level, std::string_view)> sink;
};

// Never destroyed, so that code running during static teardown may still log.
State& Get() {
  static State* const state = new State;
  return *state;
}

// "2024-05-01T12:34:56.789Z": file lines carry the time so that runs appended to one file stay apart.
std::string UtcStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  // The seconds value has no fraction, so the milliseconds come from the same reading of the
  // clock: 1714566896789 % 1000 = 789.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// The caller must hold the mutex. It is not recursive, so Open uses this function rather than
// Close, which would lock it again.
void CloseLocked(State& s) {
  if (s.file != nullptr) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  s.path.clear();
}

}  // namespace

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warn: return "warn";
    case Level::Error: return "error";
  }
  return "?";
}

void Open(const std::filesystem::path& dataDir) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
  const std::filesystem::path path = dataDir / "zorvanta.log";
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The size is checked only here, so a single run may grow the file past the limit. A missing
  // file sets ec and is opened for appending, which creates it.
  const bool restart = !ec && size > kMaxFileBytes;
  s.file = std::fopen(path.c_str(), restart ? "w" : "a");
  if (s.file == nullptr) {
    std::fprintf(stderr, "[warn] cannot open log file %s: %s\n", path.c_str(), std::strerror(errno));
    return;
  }
  // Stored only after a successful open, so FilePath stays empty after a failed one.
  s.path = path;
}

void Close() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
}

std::filesystem::path FilePath() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  return s.path;
}

void SetEchoToStderr(bool echo) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

void SetSink(std::function<void(Level, std::string_view)> sink) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

void Write(Level level, std::string_view line) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  if (s.sink) {
    s.sink(level, line);
    return;
  }
  const std::string_view name = LevelName(level);
  const int n = static_cast<int>(line.size());
  const int nameLen = static_cast<int>(name.size());
  // A string_view need not end in a NUL, so each length is passed as a precision.
  if (s.echo) std::fprintf(stderr, "[%.*s] %.*s\n", nameLen, name.data(), n, line.data());
  if (s.file != nullptr) {
    const std::string stamp = UtcStamp();
    std::fprintf(s.file, "%s [%.*s] %.*s\n", stamp.c_str(), nameLen, name.data(), n, line.data());
    std::fflush(s.file);
  }
}

}  // namespace zv::log
