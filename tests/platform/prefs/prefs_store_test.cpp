#include "platform/prefs/prefs_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log/log.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Direct SQLite access, to look at the file behind the store's back.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    sqlite3_busy_timeout(db_, 2000);
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  void Exec(const char* sql) {
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
  }
  std::map<std::string, int> Prefs() {
    std::map<std::string, int> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
      out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zv-prefs-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    file = dir / "prefs.db";
    zv::log::SetSink([this](zv::log::Level l, std::string_view line) {
      if (l != zv::log::Level::Info) problems.emplace_back(line);
    });
  }
  void TearDown() override {
    zv::log::SetSink(nullptr);
    fs::remove_all(dir);
  }
  std::vector<fs::path> DamagedCopies() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("prefs.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-journal") == std::string::npos && name.find("-shm") == std::string::npos) {
        out.push_back(e.path());
      }
    }
    return out;
  }

  fs::path dir, file;
  std::vector<std::string> problems;  // warnings and errors logged
};

TEST_F(PrefsStoreTest, MissingKeysReadAsTheDefault) {
  auto store = zv::PrefsStore::InMemory();
  EXPECT_EQ(store->GetInt("Cash"), 0);
  EXPECT_EQ(store->GetInt("Cash", 7), 7);
  EXPECT_FALSE(store->HasKey("privace_once"));

  store->SetInt("privace_once", 0);  // a stored 0 is a key that exists
  EXPECT_TRUE(store->HasKey("privace_once"));
  EXPECT_EQ(store->GetInt("privace_once", 7), 0);

  store->SetInt("Car0", 1);
  store->SetInt("0Level0", 1);
  const std::map<std::string, int> want = {{"0Level0", 1}, {"Car0", 1}, {"privace_once", 0}};
  EXPECT_EQ(store->All(), want);
}

TEST_F(PrefsStoreTest, UnchangedValueWritesNothing) {
  auto store = zv::PrefsStore::Open(file);
  store->SetInt("Sound", 1);
  store->Flush();
  ASSERT_EQ(store->WriteTransactions(), 1u);

  for (int i = 0; i < 100; ++i) store->SetInt("Sound", 1);
  EXPECT_FALSE(store->HasPendingChanges());
  store->Tick(0);
  store->Tick(100);
  store->Flush();
  EXPECT_EQ(store->WriteTransactions(), 1u);

  // Changing a key and changing it back is still a change: only the last value counts, written once.
  store->SetInt("Sound", 0);
  store->SetInt("Sound", 1);
  store->Flush();
  EXPECT_EQ(store->WriteTransactions(), 2u);
  EXPECT_TRUE(problems.empty());
}

TEST_F(PrefsStoreTest, ChangesAreWrittenBehindInOneTransaction) {
  auto store = zv::PrefsStore::Open(file);
  RawDb disk(file);
  store->Tick(10.0);
  store->SetInt("FirstPlay", 1);
  store->SetInt("0Level0", 1);
  store->SetInt("Car0", 1);
  store->SetInt("Cash", 300);

  store->Tick(10.5);
  store->Tick(10.99);
  EXPECT_EQ(store->WriteTransactions(), 0u);
  EXPECT_TRUE(disk.Prefs().empty());

  store->Tick(11.0);
  EXPECT_EQ(store->WriteTransactions(), 1u);
  const std::map<std::string, int> seeded = {{"0Level0", 1}, {"Car0", 1}, {"Cash", 300}, {"FirstPlay", 1}};
  EXPECT_EQ(disk.Prefs(), seeded);

  store->Tick(12.0);
  store->Tick(30.0);
  EXPECT_EQ(store->WriteTransactions(), 1u);

  // A change right after a write waits its own second; Flush does not wait at all.
  store->SetInt("Cash", 600);
  store->Tick(30.5);
  EXPECT_EQ(disk.Prefs().at("Cash"), 300);
  store->Flush();
  EXPECT_EQ(store->WriteTransactions(), 2u);
  EXPECT_EQ(disk.Prefs().at("Cash"), 600);
  store->Tick(31.0);
  EXPECT_EQ(store->WriteTransactions(), 2u);
}

TEST_F(PrefsStoreTest, ValuesSurviveReopen) {
  const std::map<std::string, int> values = {
      {"Cash", INT_MAX}, {"Debt", INT_MIN}, {"Zero", 0}, {"2LevelCompleted5", 1}, {"a key with spaces", -5},
      {"ключ", 42}};
  {
    auto store = zv::PrefsStore::Open(file);
    for (const auto& [k, v] : values) store->SetInt(k, v);
  }  // the destructor flushes
  auto store = zv::PrefsStore::Open(file);
  EXPECT_EQ(store->All(), values);
  EXPECT_EQ(store->WriteTransactions(), 0u);
  EXPECT_TRUE(problems.empty());
}

// Values another tool wrote read the same way everywhere: what a read shows is what an addition adds to
// and what the file holds after it, and a key holding no number reads as missing until it is written.
TEST_F(PrefsStoreTest, ValuesThatAreNotPlainIntegersReadOneWayEverywhere) {
  { zv::PrefsStore::Open(file)->SetInt("Seed", 1); }
  {
    RawDb raw(file);
    raw.Exec("INSERT INTO prefs VALUES('Huge', 1099511627776), ('Text', 'lots'), ('Real', 1000.5), "
             "('Low', -1e300), ('Blob', x'00ff')");
  }
  auto store = zv::PrefsStore::Open(file);
  const std::map<std::string, int> want = {
      {"Huge", INT_MAX}, {"Low", INT_MIN}, {"Real", 1000}, {"Seed", 1}};
  EXPECT_EQ(store->All(), want);
  EXPECT_EQ(problems.size(), 5u) << "one warning per such key";
  EXPECT_FALSE(store->HasKey("Text"));
  EXPECT_TRUE(DamagedCopies().empty());

  EXPECT_EQ(store->AddInt("Real", 250), 1250);
  EXPECT_EQ(store->AddInt("Text", 250), 250);
  EXPECT_TRUE(store->SetIfMissing("Blob", 7));
  EXPECT_EQ(store->AddInt("Huge", -1), INT_MAX - 1);
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(store->GetInt("Real"), 1250);
  EXPECT_EQ(store->GetInt("Text"), 250);
  EXPECT_EQ(store->GetInt("Blob"), 7);
  const auto file_values = RawDb(file).Prefs();
  EXPECT_EQ(file_values.at("Real"), 1250);
  EXPECT_EQ(file_values.at("Text"), 250);
  EXPECT_EQ(file_values.at("Blob"), 7);
  EXPECT_EQ(file_values.at("Huge"), INT_MAX - 1);
}

// Winnings that pass the 32-bit range are kept at its end, and the log says so.
TEST_F(PrefsStoreTest, AnAdditionPastTheIntRangeIsClampedAndLogged) {
  auto store = zv::PrefsStore::InMemory();
  store->SetInt("Cash", INT_MAX - 100);
  EXPECT_EQ(store->AddInt("Cash", 300), INT_MAX);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Cash"), std::string::npos) << problems[0];
  EXPECT_EQ(store->AddInt("Cash", -5), INT_MAX - 5);
  EXPECT_EQ(problems.size(), 1u);
}

// A file worth of bytes that SQLite must reject, and how to make it.
struct DamageCase {
  const char* name;
  std::string (*make)(const fs::path& file);  // writes the damaged file, returns what the test expects kept
};

std::string RandomBytes(const fs::path& file) {
  std::mt19937 rng(12345);
  std::string bytes(8192, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  WriteBytes(file, bytes);
  return bytes;
}

std::string HeaderThenGarbage(const fs::path& file) {
  RandomBytes(file);
  std::string bytes = ReadBytes(file);
  bytes.replace(0, 16, std::string("SQLite format 3\0", 16));
  WriteBytes(file, bytes);
  return bytes;
}

std::string TruncatedDb(const fs::path& file) {
  {
    auto store = zv::PrefsStore::Open(file);
    for (int i = 0; i < 2000; ++i) store->SetInt("key number " + std::to_string(i), i);
  }
  std::string bytes = ReadBytes(file);
  bytes.resize(bytes.size() / 2);
  WriteBytes(file, bytes);
  return bytes;
}

std::string TextFile(const fs::path& file) {
  std::string text = "Cash=300\nCar0=1\n";
  WriteBytes(file, text);
  return text;
}

std::string WithSchema(const fs::path& file, const char* sql) {
  {
    RawDb raw(file);
    raw.Exec(sql);
  }
  return ReadBytes(file);
}

// A store whose key index has one damaged entry (the header of "Key37" there claims a longer key): it
// reads, but every write to it fails as malformed. Found by the prefs_db fuzzer.
std::string DamagedKeyIndex(const fs::path& file) {
  {
    auto store = zv::PrefsStore::Open(file);
    for (int i = 0; i < 60; ++i) store->SetInt("Key" + std::to_string(i), i * 7919 - 1000000);
  }
  std::string bytes = ReadBytes(file);
  // The index comes after the table; its entry is [header: text of 5 bytes, 1-byte rowid] "Key37" rowid.
  const std::size_t at = bytes.rfind(std::string("\x17\x01Key37", 7));
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) bytes[at] = 0x57;  // a text of 37 bytes
  WriteBytes(file, bytes);
  return bytes;
}

const DamageCase kDamageCases[] = {
    {"damaged key index", DamagedKeyIndex},
    {"random bytes", RandomBytes},
    {"header then garbage", HeaderThenGarbage},
    {"truncated database", TruncatedDb},
    {"text file", TextFile},
    {"other table", [](const fs::path& f) { return WithSchema(f, "CREATE TABLE scores(x INTEGER)"); }},
    {"text values",
     [](const fs::path& f) {
       return WithSchema(f, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version = 1");
     }},
};

TEST_F(PrefsStoreTest, DamagedFileIsMovedAsideAndReplacedByAFreshStore) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string damaged = c.make(file);
    problems.clear();

    {
      auto store = zv::PrefsStore::Open(file);
      EXPECT_TRUE(store->All().empty());
      store->SetInt("Cash", 300);
      store->Flush();
      EXPECT_EQ(store->WriteTransactions(), 1u);
    }

    const auto copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), damaged);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(file.string()), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(copies[0].string()), std::string::npos) << problems[0];

    auto reopened = zv::PrefsStore::Open(file);
    EXPECT_EQ(reopened->GetInt("Cash"), 300);
    EXPECT_EQ(DamagedCopies().size(), 1u);
    EXPECT_EQ(problems.size(), 1u);
  }
}

TEST_F(PrefsStoreTest, DamagedFileKeepsItsWalBesideIt) {
  const fs::path wal = file.string() + "-wal";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"garbage with a stray wal",
       [&] {
         RandomBytes(file);
         WriteBytes(wal, "wal bytes");
       }},
      // A database of another schema whose last transaction still sits in its WAL: the copy must keep it.
      {"other schema, change in the wal",
       [&] {
         const fs::path made = dir / "made.db";
         RawDb raw(made);
         raw.Exec("PRAGMA journal_mode = WAL");
         raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version = 1");
         raw.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
         raw.Exec("INSERT INTO prefs VALUES('Cash', 777)");
         fs::copy_file(made, file);
         fs::copy_file(made.string() + "-wal", wal);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make();
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind("made.db", 0) == 0) fs::remove(e.path());
    }
    const std::string mainBytes = ReadBytes(file);
    const std::string walBytes = ReadBytes(wal);
    ASSERT_FALSE(walBytes.empty());

    { zv::PrefsStore::Open(file)->SetInt("A", 1); }

    const auto copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), mainBytes);
    EXPECT_EQ(ReadBytes(copies[0].string() + "-wal"), walBytes);
    EXPECT_EQ(zv::PrefsStore::Open(file)->All(), (std::map<std::string, int>{{"A", 1}}));
  }
  // The second case's copy still opens, with the change from its WAL.
  EXPECT_EQ(RawDb(DamagedCopies().at(0)).Prefs(), (std::map<std::string, int>{{"Cash", 777}}));
}

TEST_F(PrefsStoreTest, TwoDamagesInOneSecondKeepBothCopies) {
  RandomBytes(file);
  { zv::PrefsStore::Open(file)->SetInt("A", 1); }
  TextFile(file);
  { zv::PrefsStore::Open(file)->SetInt("B", 1); }
  const auto copies = DamagedCopies();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(ReadBytes(copies[0]), ReadBytes(copies[1]));
  EXPECT_EQ(zv::PrefsStore::Open(file)->All(), (std::map<std::string, int>{{"B", 1}}));
}

TEST_F(PrefsStoreTest, EmptyFileIsAFreshStoreNotADamagedOne) {
  WriteBytes(file, "");
  { zv::PrefsStore::Open(file)->SetInt("Cash", 5); }
  EXPECT_EQ(zv::PrefsStore::Open(file)->GetInt("Cash"), 5);
  EXPECT_TRUE(DamagedCopies().empty());
  EXPECT_TRUE(problems.empty());
}

TEST_F(PrefsStoreTest, FailedWriteIsLoggedAndRetriedLater) {
  auto store = zv::PrefsStore::Open(file, {.busyTimeoutMs = 50});
  store->SetInt("Cash", 300);
  {
    RawDb other(file);
    other.Exec("BEGIN IMMEDIATE");  // another writer holds the lock
    EXPECT_FALSE(store->Flush());
    EXPECT_NE(store->LastError().find(file.string()), std::string::npos) << store->LastError();
    EXPECT_EQ(store->WriteTransactions(), 0u);
    EXPECT_TRUE(store->HasPendingChanges());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(file.string()), std::string::npos) << problems[0];
    store->SetInt("Car1", 1);
    other.Exec("ROLLBACK");
  }
  EXPECT_TRUE(store->Flush());
  EXPECT_TRUE(store->LastError().empty());
  EXPECT_EQ(store->WriteTransactions(), 1u);

  // A write reported as failed can be dropped, so that it does not land later (at exit) after all.
  store->SetInt("Cash", 999);
  {
    RawDb other(file);
    other.Exec("BEGIN IMMEDIATE");
    EXPECT_FALSE(store->Flush());
    other.Exec("ROLLBACK");
  }
  store->DiscardPending();
  EXPECT_FALSE(store->HasPendingChanges());
  EXPECT_EQ(store->GetInt("Cash"), 300);
  EXPECT_TRUE(store->Flush());
  EXPECT_EQ(store->WriteTransactions(), 1u);
  EXPECT_FALSE(store->HasPendingChanges());
  EXPECT_EQ(RawDb(file).Prefs(), (std::map<std::string, int>{{"Car1", 1}, {"Cash", 300}}));
  EXPECT_TRUE(DamagedCopies().empty());
}

TEST_F(PrefsStoreTest, UnusableLocationKeepsValuesInMemory) {
  fs::create_directories(file);  // a directory where the file should be
  auto store = zv::PrefsStore::Open(file);
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_NE(store->OpenError().find("directory"), std::string::npos) << store->OpenError();
  store->SetInt("Cash", 10);
  EXPECT_FALSE(store->Flush()) << "a change kept in memory only is not saved";
  EXPECT_EQ(store->GetInt("Cash"), 10);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(DamagedCopies().empty());
}

TEST_F(PrefsStoreTest, FacadeFallsBackToAnInMemoryStore) {
  zv::Prefs::Use(nullptr);
  zv::Prefs::SetInt("PrefsStoreTest.fallback", 3);
  EXPECT_EQ(zv::Prefs::GetInt("PrefsStoreTest.fallback"), 3);

  auto store = zv::PrefsStore::InMemory();
  zv::Prefs::Use(store.get());
  EXPECT_FALSE(zv::Prefs::HasKey("PrefsStoreTest.fallback"));
  zv::Prefs::SetInt("Cash", 9);
  EXPECT_EQ(store->GetInt("Cash"), 9);
  EXPECT_EQ(&zv::Prefs::Store(), store.get());
  zv::Prefs::Use(nullptr);
  EXPECT_EQ(zv::Prefs::GetInt("Cash", -1), -1);
}

// A child process writes rounds of ~20 keys, all set to the round number, flushing after each round and
// reporting it through a pipe; it is killed at a random moment. Reopened, the store must hold every key at
// one round, no older than the last reported one (a committed write is durable) and at most one newer
// (the round in flight when the kill came, if its commit got through).
TEST_F(PrefsStoreTest, KilledWriterNeverLeavesATornRound) {
  constexpr int kKeys = 20;
  constexpr int kRepeats = 30;
  auto key = [](int i) { return "key" + std::to_string(i); };
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<int> delayUs(500, 15000);
  int lastSeen = 0;
  int inFlightLanded = 0;

  for (int rep = 0; rep < kRepeats; ++rep) {
    SCOPED_TRACE("repeat " + std::to_string(rep));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      zv::log::SetSink([](zv::log::Level, std::string_view) {});
      auto store = zv::PrefsStore::Open(file);
      for (int r = store->GetInt("key0") + 1; r < 1000000; ++r) {
        for (int i = 0; i < kKeys; ++i) store->SetInt(key(i), r);
        store->Flush();
        if (write(fds[1], &r, sizeof r) != sizeof r) break;
      }
      _exit(0);
    }
    close(fds[1]);
    usleep(static_cast<useconds_t>(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    int confirmed = lastSeen;
    for (int r; read(fds[0], &r, sizeof r) == sizeof r;) confirmed = r;
    close(fds[0]);

    auto store = zv::PrefsStore::Open(file);
    const auto all = store->All();
    if (confirmed == 0 && all.empty()) continue;  // killed before its first commit
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kKeys));
    const int round = all.begin()->second;
    for (const auto& [k, v] : all) EXPECT_EQ(v, round) << k;
    EXPECT_GE(round, confirmed);
    EXPECT_LE(round, confirmed + 1);
    if (round == confirmed + 1) ++inFlightLanded;
    lastSeen = round;
  }
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_TRUE(DamagedCopies().empty());
  RecordProperty("rounds", lastSeen);
  RecordProperty("in_flight_landed", inFlightLanded);
}

// Several processes write one store at once, each its own keys and each adding to one shared key,
// starting together on a file that does not exist yet. Nothing is lost, and every Flush that said yes
// is on disk.
TEST_F(PrefsStoreTest, ConcurrentProcessesLoseNoWrite) {
  constexpr int kProcesses = 4;
  constexpr int kWrites = 25;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(3);  // wait for the start: the pipe closing
      zv::log::SetSink([](zv::log::Level, std::string_view) {});
      int failed = 0;
      for (int i = 0; i < kWrites; ++i) {
        auto store = zv::PrefsStore::Open(file);  // a fresh open each time, as `prefs set` does
        if (!store->OpenError().empty()) ++failed;
        store->SetInt("p" + std::to_string(p) + "_" + std::to_string(i), i + 1);
        store->AddInt("Cash", 1);
        if (!store->Flush()) ++failed;
      }
      _exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
  }
  const auto all = zv::PrefsStore::Open(file)->All();
  int lost = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kWrites; ++i) {
      const auto it = all.find("p" + std::to_string(p) + "_" + std::to_string(i));
      if (it == all.end() || it->second != i + 1) ++lost;
    }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(all.count("Cash") ? all.at("Cash") : 0, kProcesses * kWrites) << "additions lost";
  EXPECT_TRUE(DamagedCopies().empty());
}

// Another process holds the write lock for a while: the write waits for it rather than failing.
TEST_F(PrefsStoreTest, WriteWaitsForABusyStore) {
  { zv::PrefsStore::Open(file)->SetInt("Cash", 1); }
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    char c = 1;
    if (write(locked[1], &c, 1) != 1) _exit(1);
    usleep(800 * 1000);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(locked[0], &c, 1), 1);
  auto store = zv::PrefsStore::Open(file);
  store->SetInt("Cash", 2);
  EXPECT_TRUE(store->Flush()) << store->LastError();
  int status = 0;
  waitpid(pid, &status, 0);
  close(locked[0]);
  close(locked[1]);
  EXPECT_EQ(RawDb(file).Prefs().at("Cash"), 2);
}

// Another process's writes between this store's writes: a write sends only the keys changed here, adds
// to what the file holds, and reads back the rest.
TEST_F(PrefsStoreTest, WritesOnlyTheChangedKeysAndAddsToTheFile) {
  auto mine = zv::PrefsStore::Open(file);
  mine->SetInt("Cash", 100);
  mine->SetInt("Car0", 1);
  ASSERT_TRUE(mine->Flush());
  {
    auto other = zv::PrefsStore::Open(file);
    other->AddInt("Cash", 150);
    other->SetInt("Car0", 0);
    ASSERT_TRUE(other->Flush());
  }
  EXPECT_EQ(mine->AddInt("Cash", 300), 400);  // what this store knew, plus its own addition
  mine->SetInt("SelectedCar", 2);
  ASSERT_TRUE(mine->Flush());
  EXPECT_EQ(mine->GetInt("Cash"), 550) << "both additions count";
  EXPECT_EQ(mine->GetInt("Car0"), 0) << "a key not changed here is not written back";
  EXPECT_EQ(RawDb(file).Prefs(), (std::map<std::string, int>{{"Car0", 0}, {"Cash", 550}, {"SelectedCar", 2}}));

  // Additions clamp at the int range, in memory and on disk.
  mine->SetInt("Cash", INT_MAX - 10);
  EXPECT_EQ(mine->AddInt("Cash", 300), INT_MAX);
  ASSERT_TRUE(mine->Flush());
  mine->AddInt("Cash", INT_MIN);
  mine->AddInt("Cash", INT_MIN);
  mine->AddInt("Cash", INT_MIN);
  ASSERT_TRUE(mine->Flush());
  EXPECT_EQ(mine->GetInt("Cash"), INT_MIN);

  // SetIfMissing leaves a key that exists, here or (written meanwhile) in the file.
  EXPECT_FALSE(mine->SetIfMissing("Cash", 300));
  { zv::PrefsStore::Open(file)->SetInt("Car1", 7); }
  EXPECT_TRUE(mine->SetIfMissing("Car1", 1));
  EXPECT_TRUE(mine->SetIfMissing("Car2", 1));
  ASSERT_TRUE(mine->Flush());
  EXPECT_EQ(mine->GetInt("Car1"), 7);
  EXPECT_EQ(mine->GetInt("Car2"), 1);
}

// Something other than a regular file where the store should be: an error, never an empty store that
// claims to save, and never a blocked open.
TEST_F(PrefsStoreTest, OnlyARegularFileIsOpened) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says;
  } cases[] = {
      {"directory", [&] { fs::create_directories(file); }, "directory"},
      {"fifo", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, "FIFO"},
      {"dangling symlink", [&] { fs::create_symlink(dir / "gone" / "prefs.db", file); }, "missing file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make();
    auto store = zv::PrefsStore::Open(file);
    EXPECT_NE(store->OpenError().find(c.says), std::string::npos) << store->OpenError();
    EXPECT_NE(store->OpenError().find(file.string()), std::string::npos) << store->OpenError();
    store->SetInt("Cash", 5);
    EXPECT_FALSE(store->Flush());
    EXPECT_FALSE(store->LastError().empty());
    EXPECT_FALSE(fs::exists(dir / "gone"));
  }
}

// Runs `body` in a child process without root's powers over permissions; returns its exit code.
int AsUnprivilegedUser(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    zv::log::SetSink([](zv::log::Level, std::string_view) {});
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// A store folds its WAL back into the file when it closes; one that keeps it (a headless race's) leaves
// it for the next run, which reads it, and can then save even in a folder that has become read-only,
// since nothing new has to be made there.
TEST_F(PrefsStoreTest, ClosingFoldsTheWalUnlessTheStoreKeepsIt) {
  const fs::path wal = file.string() + "-wal";
  for (const bool fold : {true, false}) {
    SCOPED_TRACE(fold ? "folds" : "keeps");
    fs::remove_all(dir);
    fs::create_directories(dir);
    zv::PrefsStore::Options o;
    o.foldWalOnClose = fold;
    {
      auto store = zv::PrefsStore::Open(file, o);
      store->SetInt("Cash", 777);
      ASSERT_TRUE(store->Flush());
    }
    EXPECT_EQ(fs::exists(wal), !fold);
    EXPECT_EQ(zv::PrefsStore::Open(file, o)->GetInt("Cash"), 777);
  }
  // The kept WAL is still there: a read-only folder around writable files saves.
  ASSERT_TRUE(fs::exists(wal));
  fs::permissions(dir, fs::perms::all);
  const int code = AsUnprivilegedUser([&]() -> int {
    const fs::path d = dir / "data";
    const fs::path f = d / "prefs.db";
    fs::create_directories(d);
    zv::PrefsStore::Options o;
    o.foldWalOnClose = false;
    { zv::PrefsStore::Open(f, o)->SetInt("Cash", 777); }
    fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
    {
      auto store = zv::PrefsStore::Open(f, o);
      if (store->ReadOnly() || store->GetInt("Cash") != 777) return 1;
      store->SetInt("Cash", 778);
      if (!store->Flush()) return 2;
    }
    if (zv::PrefsStore::Open(f, o)->GetInt("Cash") != 778) return 3;
    fs::permissions(d, fs::perms::owner_all);
    return 0;
  });
  EXPECT_EQ(code, 0) << "1 not writable, 2 write failed, 3 not read back";
}

// A read-only data dir: the progress reads as it is, and a write fails loudly instead of vanishing.
// A -shm file left read-only does not keep writes failing once the directory is writable again.
TEST_F(PrefsStoreTest, ReadOnlyStoreIsReadAndRefusesWrites) {
  fs::permissions(dir, fs::perms::all);
  const int code = AsUnprivilegedUser([&]() -> int {
    const fs::path d = dir / "data";
    const fs::path f = d / "prefs.db";
    fs::create_directories(d);
    { zv::PrefsStore::Open(f)->SetInt("Cash", 777); }
    fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
    {
      auto store = zv::PrefsStore::Open(f);
      if (!store->OpenError().empty()) return 10;
      if (store->GetInt("Cash") != 777) return 11;
      if (!store->ReadOnly()) return 12;
      store->SetInt("Cash", 1);
      if (store->Flush()) return 13;
    }
    fs::permissions(d, fs::perms::owner_all);
    // A -shm that only the owner may read.
    {
      sqlite3* db = nullptr;
      sqlite3_open(f.c_str(), &db);
      sqlite3_exec(db, "PRAGMA journal_mode=WAL; SELECT * FROM prefs", nullptr, nullptr, nullptr);
      std::ofstream(f.string() + "-shm", std::ios::app).close();
      fs::permissions(f.string() + "-shm", fs::perms::owner_read);
      sqlite3_close(db);
    }
    if (!fs::exists(f.string() + "-shm")) std::ofstream(f.string() + "-shm").close();
    fs::permissions(f.string() + "-shm", fs::perms::owner_read);
    {
      auto store = zv::PrefsStore::Open(f);
      store->SetInt("Cash", 2);
      if (!store->Flush()) return 14;
    }
    if (zv::PrefsStore::Open(f)->GetInt("Cash") != 2) return 15;
    // A -wal left read-only, with a change in it.
    {
      sqlite3* db = nullptr;
      sqlite3_open(f.c_str(), &db);
      sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; UPDATE prefs SET value = 3 WHERE key = 'Cash'", nullptr, nullptr,
                   nullptr);
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      sqlite3_close(db);
    }
    if (!fs::exists(f.string() + "-wal")) return 16;
    fs::permissions(f.string() + "-wal", fs::perms::owner_read);
    {
      auto store = zv::PrefsStore::Open(f);
      if (store->GetInt("Cash") != 3) return 17;
      store->SetInt("Cash", 4);
      if (!store->Flush()) return 18;
    }
    if (zv::PrefsStore::Open(f)->GetInt("Cash") != 4) return 19;
    return 0;
  });
  EXPECT_EQ(code, 0) << "10 open error, 11 value, 12 not read-only, 13 write claimed, 14/15 -shm left read-only, "
                        "16-19 -wal left read-only";
}

// A store that a newer version of the game made is not damage: it stays exactly as it is, WAL and all,
// and the store says why it cannot use it, for writing and for reading alike.
TEST_F(PrefsStoreTest, AStoreFromANewerVersionIsLeftAlone) {
  const fs::path wal = file.string() + "-wal";
  {
    const fs::path made = dir / "made.db";
    RawDb raw(made);
    raw.Exec("PRAGMA journal_mode = WAL");
    raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL, extra TEXT); PRAGMA user_version = 2");
    raw.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    raw.Exec("INSERT INTO prefs VALUES('Cash', 777, 'x')");
    fs::copy_file(made, file);
    fs::copy_file(made.string() + "-wal", wal);
  }
  fs::remove(dir / "made.db");
  fs::remove(dir / "made.db-wal");
  fs::remove(dir / "made.db-shm");
  const std::string mainBytes = ReadBytes(file), walBytes = ReadBytes(wal);
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "reading" : "writing");
    zv::PrefsStore::Options o;
    o.readOnly = readOnly;
    auto store = zv::PrefsStore::Open(file, o);
    EXPECT_NE(store->OpenError().find("newer version"), std::string::npos) << store->OpenError();
    EXPECT_TRUE(store->All().empty());
    store->SetInt("Cash", 1);
    EXPECT_FALSE(store->Flush());
  }
  EXPECT_EQ(ReadBytes(file), mainBytes);
  EXPECT_EQ(ReadBytes(wal), walBytes);
  EXPECT_TRUE(DamagedCopies().empty());
}

// Opened only to read, a store is never made, moved or mended: a damaged one stays for the game to set
// aside, and says why it cannot be read.
TEST_F(PrefsStoreTest, ReadingOnlyTouchesNothing) {
  zv::PrefsStore::Options o;
  o.readOnly = true;
  {
    auto store = zv::PrefsStore::Open(file, o);
    EXPECT_TRUE(store->OpenError().empty()) << store->OpenError();
    EXPECT_TRUE(store->All().empty());
    EXPECT_FALSE(store->Flush() && (store->SetInt("Cash", 1), store->Flush()));
  }
  EXPECT_FALSE(fs::exists(file)) << "a missing store is not made";
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string damaged = c.make(file);
    auto store = zv::PrefsStore::Open(file, o);
    EXPECT_NE(store->OpenError().find("damaged"), std::string::npos) << store->OpenError();
    EXPECT_EQ(ReadBytes(file), damaged);
    EXPECT_TRUE(DamagedCopies().empty());
  }
  // A good store reads, and stays as it was.
  fs::remove_all(dir);
  fs::create_directories(dir);
  { zv::PrefsStore::Open(file)->SetInt("Cash", 300); }
  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(zv::PrefsStore::Open(file, o)->GetInt("Cash"), 300);
  EXPECT_EQ(ReadBytes(file), bytes);
}

// Many processes open one damaged store at once and each writes its own key: one of them sets the
// damaged file aside, whole, and every write that reports success is in the fresh store.
TEST_F(PrefsStoreTest, WritersMeetingADamagedStoreAtOnceLoseNothing) {
  constexpr int kProcesses = 12;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      auto store = zv::PrefsStore::Open(file);
      for (int i = 0; i < 200; ++i) store->SetInt("pad" + std::to_string(i), i);
    }
    std::string bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 4400u);
    bytes.replace(4296, 60, std::string(60, '\xff'));  // one damaged page
    WriteBytes(file, bytes);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(3);
        zv::log::SetSink([](zv::log::Level, std::string_view) {});
        auto store = zv::PrefsStore::Open(file);
        store->SetInt("K" + std::to_string(p), p + 1);
        _exit(store->OpenError().empty() && store->Flush() ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    std::vector<int> acked;
    for (int p = 0; p < kProcesses; ++p) {
      int status = 0;
      ASSERT_EQ(waitpid(children[p], &status, 0), children[p]);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) acked.push_back(p);
    }
    EXPECT_EQ(acked.size(), static_cast<std::size_t>(kProcesses));
    const auto all = zv::PrefsStore::Open(file)->All();
    for (const int p : acked) EXPECT_EQ(all.count("K" + std::to_string(p)), 1u) << "K" << p << " lost";
    const auto copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), bytes);
  }
}

}  // namespace
