// The platform log: one line per event, with a level prefix, to stderr and to <data dir>/zorvanta.log.
//
//   zv::log::Info("loaded scene ", name, " in ", ms, " ms");   // parts are streamed, no separators added
//
// Lines go to stderr (unless silenced) and, once Open() has been called, to the log file, which is
// appended to across runs and started afresh when it has grown past 1 MiB. The file is flushed after every
// line, so a crash keeps everything written before it.
//
// Thread-safety: every write takes one mutex, so the analytics writer thread may log beside the game
// thread. A sink installed with SetSink() is called under that mutex and must not log itself.
#pragma once

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace zv::log {

enum class Level { Info, Warn, Error };

// "info", "warn" or "error".
std::string_view LevelName(Level level);

// Starts (or moves) the log file to dataDir/zorvanta.log. Failing to open the file is reported on stderr
// and otherwise ignored: the log never stops the game.
void Open(const std::filesystem::path& dataDir);
void Close();
// The path of the open log file, empty when none is open.
std::filesystem::path FilePath();

void SetEchoToStderr(bool echo);  // default true

void Write(Level level, std::string_view line);

// Replaces the stderr/file output with `sink` (tests capture lines with it); nullptr restores it.
void SetSink(std::function<void(Level, std::string_view)> sink);

namespace detail {
template <class... A>
std::string Concat(const A&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return std::move(out).str();
}
}  // namespace detail

template <class... A>
void Info(const A&... parts) {
  Write(Level::Info, detail::Concat(parts...));
}
template <class... A>
void Warn(const A&... parts) {
  Write(Level::Warn, detail::Concat(parts...));
}
template <class... A>
void Error(const A&... parts) {
  Write(Level::Error, detail::Concat(parts...));
}

}  // namespace zv::log
