#include "platform/prefs/data_dir_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../../support/temp_dir.h"

namespace {

// A second window on one data dir is refused with a plain message naming the holder; once the first
// has gone (however it ended), the directory is free again.
TEST(DataDirLock, ASecondHolderIsRefusedUntilTheFirstHasGone) {
  zv::test::TempDir dir("zv-dirlock");
  std::string why;
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    close(done[1]);  // so that the parent's close reads as the end of the pipe
    std::string w;
    auto held = zv::DataDirLock::Acquire(dir.path, w);
    char c = held && held->Held() ? 1 : 0;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(done[0], &c, 1) < 0) _exit(1);  // hold until told, then die without cleaning up
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 1);

  EXPECT_EQ(zv::DataDirLock::Acquire(dir.path, why), nullptr);
  EXPECT_NE(why.find("in use by another game window"), std::string::npos) << why;
  EXPECT_NE(why.find(std::to_string(pid)), std::string::npos) << why;

  close(done[1]);
  waitpid(pid, nullptr, 0);
  auto mine = zv::DataDirLock::Acquire(dir.path, why);
  ASSERT_NE(mine, nullptr) << why;
  EXPECT_TRUE(mine->Held());
  EXPECT_EQ(zv::DataDirLock::Acquire(dir.path, why), nullptr) << "held within one process as well";
  mine.reset();
  EXPECT_NE(zv::DataDirLock::Acquire(dir.path, why), nullptr);
  close(ready[0]);
}

}  // namespace
