/*
 * Checks the preference store against real SQLite files in a temporary directory that belongs to
 * one test. The fixture opens stores that log into a shared list and read a clock the test steps
 * by hand, so errors can be counted and retry delays pass without sleeping. Changes stay in a
 * store's memory until a persist or flush, so tests open a second store on the same directory to
 * see what was really committed. Other tests break the file through a separate SQLite connection
 * or by rewriting its bytes, then check what the store reports, keeps and recovers. The last test
 * needs no file and pins the text form of values.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/prefs/pref_store.hpp"

namespace fs = std::filesystem;
using eng::PrefStore;
using eng::PrefType;
using eng::PrefValue;

namespace {

struct LogLine {
  bool error;
  std::string text;
};

// Binary mode keeps every byte as it is, since the results are compared with and cut from raw
// database files. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream closes on return, so the bytes are in the file before the
// caller opens it by another route.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file through a connection of its own, as another process would.
void run_sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // sqlite3_open creates a missing file, which the makers of bad stores below rely on. A failed
  // ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  // On success sqlite3_exec leaves the message null, hence the fallback text; sqlite3_free accepts
  // null as well.
  EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in: " << sql;
  sqlite3_free(message);
  sqlite3_close(db);
}

class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and both test names keep tests that run at the same time out of each other's
    // directories.
    std::string name = fmt::format("expecting-prefs-{}-{}-{}", ::getpid(), info->test_suite_name(), info->name());
    // A slash would turn the single directory name into a nested path: the suite
    // PrefStore/BadStoreTest becomes PrefStore_BadStoreTest.
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterized test names
    }
    root_ = fs::temp_directory_path() / name;
    // Clears what an earlier run with the same process id may have left. Only the path of dir_ is
    // set afterwards; creating the directory is left to the store or to the test.
    fs::remove_all(root_);
    dir_ = root_ / "data";
  }
  void TearDown() override {
    // The error_code overload does not throw on a filesystem error, so a failed cleanup cannot
    // fail the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // May be called many times in one test, also while another store is open on the same directory.
  // The callbacks hold `this`, so a store must not outlive the fixture. The clock callback reads
  // now_ at each call, so stepping now_ moves stores that are already open, whereas sync_ is read
  // here and has to be set before opening.
  PrefStore open() {
    return PrefStore::open(dir_,
                           [this](bool error, const std::string& line) {
                             logs_.push_back({error, line});
                           },
                           {.clock = [this] { return now_; }, .sync_to_disk = sync_});
  }
  fs::path file() const { return dir_ / "prefs.sqlite"; }
  // Counts over all stores the test has opened, because they share one log list.
  int error_count() const {
    int n = 0;
    for (const LogLine& l : logs_) n += l.error ? 1 : 0;
    return n;
  }
  std::string all_logs() const {
    std::string s;
    for (const LogLine& l : logs_) s += (l.error ? "E: " : "I: ") + l.text + "\n";
    return s;
  }

  fs::path root_;
  fs::path dir_;
  std::vector<LogLine> logs_;
  double now_ = 0.0;  // the stores' clock, stepped by hand
  bool sync_ = true;  // the stores wait for the disk
};

TEST_F(PrefStoreTest, FreshStoreReadsZeroAndKeepsEachKeyToOneType) {
  PrefStore store = open();
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_TRUE(store.backed_by_file());
  EXPECT_EQ(store.get_int("Levels"), 0);
  // A key that was never written reads as zero in either type and logs nothing.
  EXPECT_EQ(store.get_float("BackGroundPrefeb"), 0.0f);
  EXPECT_FALSE(store.has("Coins"));
  EXPECT_FALSE(store.dirty());
  EXPECT_TRUE(logs_.empty()) << all_logs();

  store.set_int("Coins", 30);
  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(store.get_int("Coins"), 30);
  EXPECT_EQ(store.get_int("coins"), 0) << "keys are case-sensitive";
  // A key holds one typed value. Writing the other type replaces it, and reading it as the wrong
  // type gives zero, not a conversion.
  store.set_float("Coins", 0.5f);
  EXPECT_EQ(store.get_float("Coins"), 0.5f);
  EXPECT_EQ(store.get_int("Coins"), 0) << "the int was replaced by the float";
  store.set_int("Coins", 230);
  EXPECT_EQ(store.get_float("Coins"), 0.0f);
  ASSERT_EQ(store.entries().size(), 1u);
  EXPECT_EQ(store.entries().at("Coins").type, PrefType::Int);

  store.persist();
  EXPECT_FALSE(store.dirty());
  store.set_int("Coins", 230);
  EXPECT_FALSE(store.dirty()) << "rewriting a clean key's own value is not a change";
  // 230 and 230.0f are equal as numbers, so this shows that the test for a change looks at the
  // type too.
  store.set_float("Coins", 230.0f);
  EXPECT_TRUE(store.dirty()) << "same number, other type";
}

TEST_F(PrefStoreTest, PersistedValuesReadBackExactly) {
  const std::vector<std::int32_t> ints = {
      0, 1, -1, 230, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  // Values that a detour through short decimal text or a careless conversion would alter: negative
  // zero, a sum that is not exactly 0.3, the limit of exact whole numbers (2^24), the smallest
  // denormal, both extremes and infinity.
  const std::vector<float> floats = {0.3f,
                                     1.0f,
                                     -0.0f,
                                     0.1f + 0.2f,
                                     16777216.0f,
                                     -123456.789f,
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::infinity()};
  {
    // The inner scope destroys this store before the next one opens, so the values below must come
    // from the file.
    PrefStore store = open();
    for (size_t i = 0; i < ints.size(); ++i) store.set_int(fmt::format("i{}", i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) store.set_float(fmt::format("f{}", i), floats[i]);
    // Kept out of the list because NaN has many bit patterns; only its being a NaN is checked
    // after reloading.
    store.set_float("nan", std::numeric_limits<float>::quiet_NaN());
    store.persist();
  }
  PrefStore store = open();
  for (size_t i = 0; i < ints.size(); ++i) {
    EXPECT_EQ(store.get_int(fmt::format("i{}", i)), ints[i]) << i;
  }
  for (size_t i = 0; i < floats.size(); ++i) {
    // Compares bits, since -0.0f == 0.0f would hold even if the sign had been lost.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.get_float(fmt::format("f{}", i))),
              std::bit_cast<std::uint32_t>(floats[i]))
        << floats[i];
  }
  EXPECT_TRUE(std::isnan(store.get_float("nan")));
  EXPECT_FALSE(store.dirty());
  EXPECT_EQ(error_count(), 0) << all_logs();
}

TEST_F(PrefStoreTest, KeysAreStoredAsGivenAndListedInOrder) {
  // Quotes, SQL text, non-ASCII letters, an empty key and keys that differ only in case or by a
  // suffix. The key with a NUL inside needs its length of 10 (3 + 1 + 6), or the string would end
  // after "nul".
  const std::vector<std::string> keys = {
      "it's",       "\"quoted\"", "x'); DROP TABLE prefs; --",    "ключ",         "🚌 bus",
      "with space", "",           std::string("nul\0inside", 10), "SelectedBus2", "selectedbus2",
      "SelectedBus"};
  {
    PrefStore store = open();
    // Values start at 1 because 0 is also what a missing key returns.
    for (size_t i = 0; i < keys.size(); ++i) store.set_int(keys[i], static_cast<int>(i) + 1);
    store.persist();
  }
  PrefStore store = open();
  ASSERT_EQ(store.entries().size(), keys.size()) << all_logs();
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store.get_int(keys[i]), static_cast<int>(i) + 1) << keys[i];
  }
  std::vector<std::string> sorted = keys;
  // std::string sorts by byte value, so "SelectedBus" comes before "SelectedBus2", capitals before
  // small letters, and the Cyrillic and emoji keys last. The entries must list in that same order.
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> listed;
  for (const auto& [key, value] : store.entries()) listed.push_back(key);
  EXPECT_EQ(listed, sorted);
}

TEST_F(PrefStoreTest, WritesReachTheFileOnlyWhenPersistedOrFlushed) {
  // A scratch store, whose saves do not wait for the disk, reaches the file all the same.
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "synced to disk" : "not synced");
    // Each pass starts without a file. The previous pass's store was destroyed at the end of the
    // loop body, so nothing holds the old one open.
    fs::remove_all(dir_);
    sync_ = sync;
    PrefStore game = open();
    game.set_int("Coins", 30);
    game.persist();
    game.set_int("Coins", 230);
    game.set_int("Levels", 4);
    // A second store on the same directory sees what is on storage, as the next run would.
    EXPECT_EQ(open().get_int("Coins"), 30);
    EXPECT_FALSE(open().has("Levels"));

    game.persist();
    EXPECT_EQ(open().get_int("Coins"), 230);
    EXPECT_EQ(open().get_int("Levels"), 4);

    // flush also has to commit what is pending, without a persist before it.
    game.set_float("BackGroundPrefeb", 1.0f);
    game.flush();
    EXPECT_FALSE(game.dirty());
    // `game` is still open and never closed: the value is committed, not merely cached.
    EXPECT_EQ(open().get_float("BackGroundPrefeb"), 1.0f);
    EXPECT_EQ(error_count(), 0) << all_logs();
  }
}

TEST_F(PrefStoreTest, EraseAndClearArePersisted) {
  {
    PrefStore store = open();
    for (const char* key : {"RateUsPanel", "ShowRatePanel", "GameSound"}) store.set_int(key, 0);
    store.set_float("UiEffectprefeb", 1.0f);
    store.persist();
    store.erase("ShowRatePanel");
    // Erasing a key that was never set is allowed and logs no error.
    store.erase("NeverWritten");
    EXPECT_FALSE(store.has("ShowRatePanel"));
    // Until the next persist the erase exists only in this store's memory, and the file still has
    // the key.
    EXPECT_TRUE(open().has("ShowRatePanel"));
    store.persist();
  }
  {
    PrefStore store = open();
    EXPECT_FALSE(store.has("ShowRatePanel"));
    EXPECT_EQ(store.entries().size(), 3u);
    // Mixes a clear with later changes to new keys. The order matters: if the clear were applied
    // last, Unlock would be lost, and Accept, set and erased between two saves, must not turn up
    // in the file. One entry remains of the three that were loaded.
    store.clear();
    store.set_int("Accept", 1);
    store.erase("Accept");
    store.set_int("Unlock", 2);
    EXPECT_EQ(store.entries().size(), 1u);
    store.persist();
  }
  PrefStore store = open();
  ASSERT_EQ(store.entries().size(), 1u);
  EXPECT_EQ(store.get_int("Unlock"), 2);
  EXPECT_EQ(error_count(), 0) << all_logs();
}

TEST_F(PrefStoreTest, PersistFailureKeepsChangesForTheNextTry) {
  PrefStore store = open();
  store.set_int("Coins", 30);
  store.persist();
  // Breaks the file behind the open store, so that its next statement fails.
  run_sql(file(), "DROP TABLE prefs");

  store.persist();  // nothing dirty: no statement runs, so the missing table goes unnoticed
  EXPECT_TRUE(logs_.empty()) << all_logs();

  store.set_int("Coins", 230);
  store.persist();
  // A failed save must leave the change pending, or the new value would be gone after the next
  // start.
  EXPECT_TRUE(store.dirty());
  ASSERT_EQ(error_count(), 1) << all_logs();
  EXPECT_NE(logs_.back().text.find(file().string()), std::string::npos) << logs_.back().text;
  // Makes the second try due. It fails as well, since the table is still missing, but adds no
  // second error.
  now_ += PrefStore::kFirstRetrySeconds;
  store.persist();
  EXPECT_EQ(error_count(), 1) << "a run of failures is reported once";
  EXPECT_EQ(store.get_int("Coins"), 230);

  run_sql(file(), "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)");
  // The table is back, but the clock has not moved since the second failure, so this call makes no
  // attempt.
  store.persist();
  EXPECT_TRUE(store.dirty()) << "the next try waits for its turn";
  // After two failures in a row the test allows twice the first delay before it expects another
  // attempt. That attempt saves the value kept since the first failure and logs the recovery.
  now_ += 2 * PrefStore::kFirstRetrySeconds;
  store.persist();
  EXPECT_FALSE(store.dirty());
  EXPECT_EQ(logs_.back().text, fmt::format("preferences are saved to {} again", file().string()));
  EXPECT_EQ(open().get_int("Coins"), 230);
}

TEST_F(PrefStoreTest, UncreatableStoreWorksInMemory) {
  fs::create_directories(root_);
  write_file(root_ / "file", "x");
  dir_ = root_ / "file" / "data";  // a directory cannot be made under a regular file

  PrefStore store = open();
  EXPECT_FALSE(store.backed_by_file());
  // The one error comes from opening. The store then works from memory, and the flush below, with
  // nowhere to write, does not report it again.
  ASSERT_EQ(error_count(), 1) << all_logs();
  EXPECT_NE(logs_[0].text.find(file().string()), std::string::npos) << logs_[0].text;
  store.set_int("Coins", 50);
  store.flush();
  EXPECT_EQ(store.get_int("Coins"), 50);
  EXPECT_EQ(error_count(), 1) << all_logs();
}

// Frames never wait for a lock held elsewhere; the last save of a run, with no frame
// left to retry in, waits a while for it, and says what it loses if it must.
TEST_F(PrefStoreTest, TheSaveBeforeExitWaitsForALockHeldElsewhere) {
  PrefStore store = PrefStore::open(dir_,
                                    [this](bool error, const std::string& line) {
                                      logs_.push_back({error, line});
                                    },
                                    {.exit_wait = std::chrono::milliseconds(3000), .clock = [this] { return now_; }});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without any change being made, so the store
  // cannot commit until this transaction ends.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store.set_int("Coins", 250);
  // An ordinary persist gives up while the lock is held and leaves the change pending. The ASSERT
  // makes sure there is something left for the exit save to do.
  store.persist();
  ASSERT_TRUE(store.dirty());
  // Frees the lock after 150 ms, well inside the 3000 ms the store may wait. The main thread
  // leaves this connection alone until the join.
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  // The clock has not been stepped since the failed persist, so this save must go ahead without
  // waiting for the retry delay.
  store.persist_before_exit();
  release.join();
  sqlite3_close(other);
  EXPECT_FALSE(store.dirty()) << all_logs();
  EXPECT_EQ(open().get_int("Coins"), 250);

  PrefStore short_wait =
      PrefStore::open(dir_,
                      [this](bool error, const std::string& line) {
                        logs_.push_back({error, line});
                      },
                      {.exit_wait = std::chrono::milliseconds(20), .clock = [this] { return now_; }});
  ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  short_wait.set_int("Coins", 500);
  short_wait.persist_before_exit();
  EXPECT_TRUE(short_wait.dirty());
  EXPECT_NE(logs_.back().text.find("1 change(s) to the preferences could not be saved"), std::string::npos)
      << all_logs();
  // Closing the connection rolls back its open transaction. The file still holds 250, because the
  // 500 was never committed.
  sqlite3_close(other);
  EXPECT_EQ(open().get_int("Coins"), 250);
}

// Each maker leaves an unusable prefs.sqlite in the directory.
struct BadStoreCase {
  const char* name;
  // Called once the directory exists; the file is expected to be closed again on return.
  void (*make)(const fs::path& dir);
  const char* reason;  // part of the logged reason
};

void make_garbage(const fs::path& dir) {
  std::string bytes;
  // 200 times 27 bytes is 5400 bytes, none of which form the header that a SQLite file starts
  // with.
  for (int i = 0; i < 200; ++i) bytes += "not a database, just bytes ";
  write_file(dir / "prefs.sqlite", bytes);
  // A leftover write-ahead log beside the bad file, to check that it is moved along with it.
  write_file(dir / "prefs.sqlite-wal", "stale wal");
}

// A store that spans several pages, so that losing or damaging one leaves the rest.
std::string make_large_store(const fs::path& dir) {
  {
    PrefStore store = PrefStore::open(dir);
    for (int i = 0; i < 400; ++i) store.set_int(fmt::format("key number {:04}", i), i);
    store.persist();
  }  // closing checkpoints the WAL: every row is now in the main file
  return read_file(dir / "prefs.sqlite");
}

void make_truncated(const fs::path& dir) {
  const std::string bytes = make_large_store(dir);
  // With more than three pages of 4096 bytes, half the file still holds the whole first page.
  // SQLite therefore recognises a database and finds it malformed, instead of rejecting the
  // header.
  ASSERT_GT(bytes.size(), 3 * 4096u);
  write_file(dir / "prefs.sqlite", bytes.substr(0, bytes.size() / 2));
}

// Every page can be read, but the header claims three free pages the file does not
// have (bytes 36-39 hold the free-list length): only the integrity check sees it.
void make_inconsistent(const fs::path& dir) {
  std::string bytes = make_large_store(dir);
  // Checks the starting point: bytes 32-35 hold the number of the first free-list page and 36-39
  // the count, both zero.
  ASSERT_EQ(bytes.substr(32, 8), std::string(8, '\0')) << "a new store has no free pages";
  // The count is stored big-endian, so its last byte alone makes it 3.
  bytes[39] = 3;
  write_file(dir / "prefs.sqlite", bytes);
}

void make_wrong_columns(const fs::path& dir) {
  run_sql(dir / "prefs.sqlite", "CREATE TABLE prefs(name TEXT, amount INTEGER)");
}

void make_foreign_database(const fs::path& dir) {
  // A sound database that belongs to something else must be set aside too, not adopted by adding a
  // table to it.
  run_sql(dir / "prefs.sqlite", "CREATE TABLE scores(player TEXT, points INTEGER)");
}

class BadStoreTest : public PrefStoreTest, public ::testing::WithParamInterface<BadStoreCase> {};

TEST_P(BadStoreTest, IsMovedAsideAndReplacedByAnEmptyStore) {
  fs::create_directories(dir_);
  GetParam().make(dir_);
  // Must be read before the store opens, because opening moves the file away.
  const std::string bad_bytes = read_file(file());

  {
    PrefStore store = open();
    EXPECT_TRUE(store.backed_by_file());
    EXPECT_TRUE(store.entries().empty());
    // Stops here unless exactly one error was logged, as the next line reads logs_[0].
    ASSERT_EQ(error_count(), 1) << all_logs();
    const std::string& line = logs_[0].text;
    EXPECT_NE(line.find(file().string()), std::string::npos) << line;
    EXPECT_NE(line.find("prefs.sqlite.corrupt-1"), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
    // The bad file has to be kept byte for byte under its new name.
    EXPECT_EQ(read_file(dir_ / "prefs.sqlite.corrupt-1"), bad_bytes);
    store.set_int("Coins", 200);
    store.flush();
  }
  // The replacement is an ordinary store: it reopens with its value and without another error.
  EXPECT_EQ(open().get_int("Coins"), 200);
  EXPECT_EQ(error_count(), 1) << all_logs();

  // A second bad file never replaces the first one kept aside.
  make_garbage(dir_);
  // No store is open while the file is overwritten. The second bad file has to take the next free
  // number, and its log file the same number with -wal at the end.
  EXPECT_TRUE(open().entries().empty());
  EXPECT_EQ(error_count(), 2) << all_logs();
  EXPECT_EQ(read_file(dir_ / "prefs.sqlite.corrupt-1"), bad_bytes);
  EXPECT_EQ(read_file(dir_ / "prefs.sqlite.corrupt-2-wal"), "stale wal");
}

// The last argument names each run after its case. GoogleTest wants letters and digits there, so
// the case names have no spaces.
INSTANTIATE_TEST_SUITE_P(
    PrefStore, BadStoreTest,
    ::testing::Values(BadStoreCase{"Garbage", make_garbage, "not a database"},
                      BadStoreCase{"Truncated", make_truncated, "malformed"},
                      BadStoreCase{"FailsIntegrityCheck", make_inconsistent, "integrity check failed"},
                      BadStoreCase{"WrongColumns", make_wrong_columns, "instead of (key, type, value)"},
                      BadStoreCase{"ForeignDatabase", make_foreign_database, "unexpected table 'scores'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrefFormat, ValuesAndListLines) {
  // Floats print in the shortest form, 0.3 rather than 0.300000012, and a whole float prints
  // without a point. 1.0f and the int 1 thus look alike, which is why a list line also names the
  // type. The smallest int is written as a subtraction because 2147483648 does not fit an int
  // literal.
  const std::pair<PrefValue, const char*> cases[] = {
      {PrefValue::of_int(7), "7"},        {PrefValue::of_int(-2147483647 - 1), "-2147483648"},
      {PrefValue::of_float(1.0f), "1"},   {PrefValue::of_float(0.5f), "0.5"},
      {PrefValue::of_float(0.3f), "0.3"}, {PrefValue::of_float(-0.0f), "-0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(eng::format_pref_value(value), text);
  EXPECT_EQ(eng::format_pref_line("Coins", PrefValue::of_int(230)), "Coins int 230");
  EXPECT_EQ(eng::format_pref_line("UiEffectprefeb", PrefValue::of_float(1.0f)), "UiEffectprefeb float 1");
}

}  // namespace
