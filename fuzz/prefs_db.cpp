// A damaged saves file: the bytes stand as prefs.db; a store opened only to read leaves them exactly as
// they were; then the store opens it (moving a bad file aside), every key is read, one is written, and
// the store is closed.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "platform/prefs/prefs_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = zv::fuzz::Scratch() / "saves";
  zv::fuzz::ClearDir(dir);  // no -wal, -shm or moved-aside file of the run before
  zv::fuzz::WriteFile(dir / "prefs.db", data, size);
  {
    zv::PrefsStore::Options o;
    o.busyTimeoutMs = 50;
    o.readOnly = true;
    auto reader = zv::PrefsStore::Open(dir / "prefs.db", o);
    for (const auto& [key, value] : reader->All())
      if (reader->GetInt(key, value + 1) != value) __builtin_trap();
    std::ifstream in(dir / "prefs.db", std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (now != std::string(reinterpret_cast<const char*>(data), size)) __builtin_trap();  // reading changed it
  }
  {
    auto store = zv::PrefsStore::Open(dir / "prefs.db", {.busyTimeoutMs = 50});
    long long sum = 0;
    for (const auto& [key, value] : store->All()) {
      if (!store->HasKey(key) || store->GetInt(key, value + 1) != value) __builtin_trap();  // reads back as listed
      sum += value;
    }
    (void)sum;
    store->SetInt("Cash", 1234);
    store->Flush();
  }
  // A store opened again reads what the last one wrote, whatever the file held before.
  auto again = zv::PrefsStore::Open(dir / "prefs.db", {.busyTimeoutMs = 50});
  if (again->OpenError().empty() && !again->ReadOnly() && again->GetInt("Cash") != 1234) __builtin_trap();
  return 0;
}
