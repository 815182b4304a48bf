// One game window per data directory. The window holds an exclusive lock on "<dir>/zorvanta.lock" for
// as long as it runs; a second window on the same directory is told that the directory is in use, and
// which process holds it, instead of writing the same saves behind the first one's back. The lock goes
// with the process, however it ends, so a crashed window never leaves the directory locked.
//
// Threads: any; one object per window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zv {

class DataDirLock {
 public:
  // The lock on `dir` (created if needed), or nullptr when another process holds it; `why` then says so
  // plainly. A directory where no lock file can be made (read-only) is not locked and not refused: the
  // object is returned, `why` names the problem, and Held() is false.
  static std::unique_ptr<DataDirLock> Acquire(const std::filesystem::path& dir, std::string& why);

  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  DataDirLock() = default;
  int fd_ = -1;
};

}  // namespace zv
