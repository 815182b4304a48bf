/*
 * Opens the lock file, checks that it is a regular file, takes a non-blocking flock and records
 * the process number. A lock held elsewhere yields nullptr; the other failures handled here return
 * an object whose fd_ stays -1. On success fd_ takes over the descriptor until the destructor
 * closes it.
 */
#include "platform/prefs/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace zv {

std::unique_ptr<DataDirLock> DataDirLock::Acquire(const std::filesystem::path& dir, std::string& why) {
  why.clear();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = dir / "zorvanta.lock";
  std::unique_ptr<DataDirLock> lock(new DataDirLock());
  // No O_TRUNC, since the file may hold the current owner's number; O_NOFOLLOW makes a symbolic
  // link fail here.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    why = "cannot create " + file.string() + " (" + std::strerror(errno) + "); the data dir is not locked";
    return lock;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = file.string() + " is not a regular file; the data dir is not locked";
    return lock;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    // Saved before close, which may change errno.
    const int err = errno;
    if (err == EWOULDBLOCK) {
      char buf[32] = {};
      // The owner may have locked but not yet written; an empty read just drops the number.
      const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
      std::string pid = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
      while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
      ::close(fd);
      why = "the data dir " + dir.string() + " is in use by another game window" +
            (pid.empty() ? std::string() : " (process " + pid + ")");
      return nullptr;
    }
    ::close(fd);
    why = "cannot lock " + file.string() + " (" + std::strerror(err) + "); the data dir is not locked";
    return lock;
  }
  // Who holds it, for the message a second window shows.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first: "87\n" written over "4321\n" would leave "87\n1\n".
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // Only the message loses its process number.
  }
  lock->fd_ = fd;
  return lock;
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace zv
