// Writes the prefs_db harness's seed files into a directory: stores made by the game's own store, as a
// fresh install, a player some way in, and one with many keys.
//   zv_fuzz_prefs_seeds DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"

namespace {

void Make(const std::filesystem::path& dir, const std::string& name, int keys) {
  const auto file = dir / name;
  for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + ext);
  {
    auto store = zv::PrefsStore::Open(file);
    if (keys >= 1) store->SetInt("Cash", 2500);
    if (keys >= 2) {
      store->SetInt("Level", 3);
      store->SetInt("CarUnlocked2", 1);
      store->SetInt("Sound", 0);
    }
    for (int i = 4; i < keys; ++i) store->SetInt("Key" + std::to_string(i), i * 7919 - 1000000);
    store->Flush();
  }
  // The seeds are the main file alone, as a harness run writes it: the -wal is checkpointed at close.
  for (const char* ext : {"-wal", "-shm"}) std::filesystem::remove(file.string() + ext);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zv_fuzz_prefs_seeds DIR\n");
    return 2;
  }
  zv::log::SetEchoToStderr(false);
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  Make(dir, "empty.db", 0);
  Make(dir, "cash.db", 1);
  Make(dir, "progress.db", 4);
  Make(dir, "many.db", 60);
  return 0;
}
