// The preference store against the faults a player's machine can throw at it: one
// table, one row per fault, each with what must come of it. Every row plays the
// same short session on a store that already holds progress:
//   1. open the store with the fault in place;
//   2. do what the game does at start: the first-launch writes when "FirstPlay"
//      reads 0, then a level's 250 coins on top of "Coins";
//   3. run two seconds of frames, each ending in persist(), timing every call;
//   4. lift the fault (where the row can) and run frames until the retry lands;
//   5. read the directory again with a fresh store, as the next launch would.
// Rows that need another user (a read-only folder, a companion file of someone
// else) or a small descriptor table run in a child process, so that dropping
// privileges or limits touches nothing else.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/pref_store.hpp"

namespace fs = std::filesystem;
using eng::PrefStore;

namespace {

constexpr int kStoredCoins = 5000;
constexpr float kStoredVolume = 0.25f;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A connection of its own, as another process would have.
struct Conn {
  sqlite3* db = nullptr;
  explicit Conn(const fs::path& file) { sqlite3_open(file.c_str(), &db); }
  ~Conn() { sqlite3_close(db); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// What a fault leaves behind for the session to meet; `lift` undoes it (empty when
// the row cannot, e.g. a file of another user).
struct Fault {
  std::unique_ptr<Conn> holder;
  std::function<void()> lift;
};

void seed(const fs::path& dir) {
  PrefStore store = PrefStore::open(dir);
  store.set_int("Coins", kStoredCoins);
  store.set_int("FirstPlay", -1);
  store.set_float("BackGroundPrefeb", kStoredVolume);
  for (int i = 0; i < 300; ++i) store.set_int(fmt::format("filler {:04}", i), i);  // several pages
  store.persist();
}

fs::path db(const fs::path& dir) { return dir / "prefs.sqlite"; }

// --- The faults --------------------------------------------------------------

void truncate_half(const fs::path& dir, Fault&) {
  seed(dir);
  const std::string bytes = read_file(db(dir));
  write_file(db(dir), bytes.substr(0, bytes.size() / 2));
}

void truncate_empty(const fs::path& dir, Fault&) {
  seed(dir);
  write_file(db(dir), "");
}

// The page-type byte of the second page: every b-tree page starts with one.
void flip_page_header(const fs::path& dir, Fault&) {
  seed(dir);
  std::string bytes = read_file(db(dir));
  bytes[4096] = static_cast<char>(bytes[4096] ^ 0x40);
  write_file(db(dir), bytes);
}

void garbage(const fs::path& dir, Fault&) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "no database here ";
  write_file(db(dir), bytes);
}

void directory_in_place(const fs::path& dir, Fault&) { fs::create_directories(db(dir) / "inside"); }

void dangling_link(const fs::path& dir, Fault&) { fs::create_symlink(dir / "gone" / "prefs.sqlite", db(dir)); }

// Rows that do not fit their type are skipped one by one; the rest is progress.
void bad_rows(const fs::path& dir, Fault&) {
  seed(dir);
  Conn c(db(dir));
  c.exec(
      "INSERT OR REPLACE INTO prefs VALUES('Levels', 'int', 'four'), ('Unlock', 'int', 3.5), "
      "('UiEffectprefeb', 'float', X'00ff'), ('Secore', 'text', 1), ('Huge', 'int', 1099511627776), "
      "('Big blob', 'int', zeroblob(2000000)), ('Far', 'float', 1e300)");
}

// A kill during an update of a store in rollback-journal mode (as every store is
// while it is being created) leaves a hot journal beside it.
void hot_journal(const fs::path& dir, Fault&) {
  seed(dir);
  {
    Conn c(db(dir));
    c.exec("PRAGMA journal_mode = DELETE");
  }
  const pid_t child = fork();
  if (child == 0) {
    Conn c(db(dir));
    c.exec("PRAGMA cache_size = 1");
    c.exec("BEGIN");
    c.exec("UPDATE prefs SET value = 1 WHERE key = 'Coins'");
    for (int i = 0; i < 2000; ++i) c.exec("INSERT INTO prefs VALUES(hex(randomblob(40)), 'int', 0)");
    _exit(0);  // no commit, no rollback: what kill -9 leaves
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(fs::exists(dir / "prefs.sqlite-journal"));
}

void write_lock_elsewhere(const fs::path& dir, Fault& f) {
  seed(dir);
  f.holder = std::make_unique<Conn>(db(dir));
  ASSERT_EQ(f.holder->exec("BEGIN IMMEDIATE"), SQLITE_OK);
  f.lift = [&f] { f.holder.reset(); };
}

void exclusive_lock_elsewhere(const fs::path& dir, Fault& f) {
  seed(dir);
  f.holder = std::make_unique<Conn>(db(dir));
  f.holder->exec("PRAGMA locking_mode = EXCLUSIVE");
  ASSERT_EQ(f.holder->exec("BEGIN EXCLUSIVE; COMMIT"), SQLITE_OK);
  f.lift = [&f] { f.holder.reset(); };
}

void read_only_file(const fs::path& dir, Fault& f) {
  seed(dir);
  fs::permissions(db(dir), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  f.lift = [dir] { fs::permissions(db(dir), fs::perms::owner_write, fs::perm_options::add); };
}

void read_only_directory(const fs::path& dir, Fault& f) {
  seed(dir);
  fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
  f.lift = [dir] { fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add); };
}

// Another user's game was killed with the store open: its -wal holds the progress,
// its -shm is its own and closed to us.
void foreign_shm(const fs::path& dir, Fault&) {
  seed(dir);
  const fs::path other = dir.parent_path() / "other";
  fs::create_directories(other);
  fs::copy_file(db(dir), db(other));
  {
    Conn c(db(other));
    c.exec("PRAGMA journal_mode = WAL");
    c.exec("PRAGMA wal_autocheckpoint = 0");
    c.exec("UPDATE prefs SET value = 6000 WHERE key = 'Coins'");
    for (const char* suffix : {"", "-wal", "-shm"}) {
      fs::copy_file(fs::path(db(other)) += suffix, fs::path(db(dir)) += suffix, fs::copy_options::overwrite_existing);
    }
  }
  // The session runs as another user (see Env::Unprivileged): the copies it owns,
  // the -shm stays root's and closed.
  chmod((db(dir).string() + "-shm").c_str(), 0600);
}

// Every descriptor in use: the session's process opens nothing until the limit
// goes up again.
void no_descriptors(const fs::path& dir, Fault& f) {
  seed(dir);
  f.lift = [] {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  };
}

// --- The table ---------------------------------------------------------------

enum class Env { InProcess, Unprivileged, NoDescriptors };

struct Expect {
  bool moved_aside;
  bool loaded;       // the stored values were read at open
  bool saving;       // saving works at open
  int coins_at_end;  // what the next launch reads under "Coins"
  float volume_at_end;
};

struct FaultCase {
  const char* name;
  void (*make)(const fs::path& dir, Fault& f);
  Env env;
  Expect expect;
};

// The first-launch writes ran over nothing, and the 250 coins over 0.
constexpr Expect kStartedEmpty{true, true, true, 250, 1.0f};
constexpr Expect kReadEmpty{false, true, true, 250, 1.0f};

const FaultCase kCases[] = {
    {"TruncatedHalf", truncate_half, Env::InProcess, kStartedEmpty},
    {"TruncatedToNothing", truncate_empty, Env::InProcess, kReadEmpty},
    {"FlippedPageHeader", flip_page_header, Env::InProcess, kStartedEmpty},
    {"Garbage", garbage, Env::InProcess, kStartedEmpty},
    {"DirectoryInPlace", directory_in_place, Env::InProcess, kStartedEmpty},
    {"DanglingLink", dangling_link, Env::InProcess, kStartedEmpty},
    {"WrongTypesAndHugeValues", bad_rows, Env::InProcess, {false, true, true, kStoredCoins + 250, kStoredVolume}},
    {"HotJournal", hot_journal, Env::InProcess, {false, true, true, kStoredCoins + 250, kStoredVolume}},
    {"WriteLockElsewhere",
     write_lock_elsewhere,
     Env::InProcess,
     {false, true, true, kStoredCoins + 250, kStoredVolume}},
    // Nothing could be read while the lock was held: the stored values win over
    // the run's writes, which were built on zeros.
    {"ExclusiveLockElsewhere",
     exclusive_lock_elsewhere,
     Env::InProcess,
     {false, false, false, kStoredCoins, kStoredVolume}},
    {"ReadOnlyFile", read_only_file, Env::Unprivileged, {false, true, false, kStoredCoins + 250, kStoredVolume}},
    {"ReadOnlyDirectory",
     read_only_directory,
     Env::Unprivileged,
     {false, true, false, kStoredCoins + 250, kStoredVolume}},
    // The other user's -shm never goes away, so nothing is saved; the progress in
    // its -wal is read, and stays.
    {"ForeignShm", foreign_shm, Env::Unprivileged, {false, true, false, 6000, kStoredVolume}},
    {"NoDescriptors", no_descriptors, Env::NoDescriptors, {false, false, false, kStoredCoins, kStoredVolume}},
};

// What one session saw.
struct Outcome {
  bool loaded = false;
  bool saving = false;
  bool saved_after_lift = false;
  int coins_read = -1;
  double slowest_frame_ms = 0;
  int error_lines = 0;
  char log[4096] = {};
};

Outcome play_session(const fs::path& dir, Fault& fault) {
  Outcome out;
  std::string log;
  double now = 0;
  PrefStore store = PrefStore::open(dir,
                                    [&](bool error, const std::string& line) {
                                      out.error_lines += error;
                                      log += (error ? "E: " : "I: ") + line + "\n";
                                    },
                                    {.clock = [&now] { return now; }});
  out.loaded = store.loaded();
  out.saving = store.backed_by_file();
  out.coins_read = store.get_int("Coins");
  if (store.get_int("FirstPlay") == 0) {
    store.set_float("BackGroundPrefeb", 1.0f);
    store.set_float("UiEffectprefeb", 1.0f);
    store.set_int("FirstPlay", -1);
  }
  store.set_int("Coins", store.get_int("Coins") + 250);
  // Only frames that did not save are timed: one that saves writes to the disk,
  // as any frame with writes does, and takes what the disk takes.
  const auto frames = [&](int n, bool timed) {
    for (int i = 0; i < n; ++i) {
      now += 1.0 / 60;
      const auto start = std::chrono::steady_clock::now();
      store.persist();
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      if (timed && store.dirty()) out.slowest_frame_ms = std::max(out.slowest_frame_ms, took.count());
    }
  };
  frames(120, true);
  if (fault.lift) {
    fault.lift();
    frames(60 * static_cast<int>(PrefStore::kRetryCapSeconds + 1), false);
    out.saved_after_lift = !store.dirty() && store.backed_by_file();
  }
  fmt::format_to_n(out.log, sizeof out.log - 1, "{}", log);
  return out;
}

// Runs the session in a child that first drops to an unprivileged user or fills
// its descriptor table, and hands the outcome back through a pipe.
Outcome play_in_child(const fs::path& root, const fs::path& dir, Fault& fault, Env env) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (env == Env::Unprivileged && geteuid() == 0) {
      // The data belongs to the player the child becomes; the -shm of the other
      // user stays root's.
      for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().filename() != "prefs.sqlite-shm") lchown(e.path().c_str(), 65534, 65534);
      }
      lchown(root.c_str(), 65534, 65534);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    }
    if (env == Env::NoDescriptors) {
      int highest = 0;
      for (int fd = 0; fd < 1024; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) highest = fd;
      }
      rlimit lim{};
      getrlimit(RLIMIT_NOFILE, &lim);
      lim.rlim_cur = static_cast<rlim_t>(highest + 1);
      setrlimit(RLIMIT_NOFILE, &lim);
      while (open("/dev/null", O_RDONLY) >= 0) {
        // fill the gaps below the limit too
      }
    }
    const Outcome out = play_session(dir, fault);
    const ssize_t wrote = write(fds[1], &out, sizeof out);
    _exit(wrote == static_cast<ssize_t>(sizeof out) ? 0 : 4);
  }
  close(fds[1]);
  Outcome out;
  const ssize_t got = read(fds[0], &out, sizeof out);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(got, static_cast<ssize_t>(sizeof out));
  return out;
}

class StoreFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fmt::format("expecting-faults-{}-{}", getpid(), GetParam().name);
    fs::remove_all(root_);
    dir_ = root_ / "data";
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  fs::path root_;
  fs::path dir_;
};

TEST_P(StoreFaultTest, KeepsTheProgressAndTheFrameRate) {
  const FaultCase& c = GetParam();
  if (c.env == Env::Unprivileged && c.make == foreign_shm && geteuid() != 0) {
    GTEST_SKIP() << "needs root to leave a file of another user";
  }
  Fault fault;
  c.make(dir_, fault);
  if (HasFatalFailure()) return;
  const Outcome out = c.env == Env::InProcess ? play_session(dir_, fault) : play_in_child(root_, dir_, fault, c.env);
  fault.holder.reset();
  const std::string log = out.log;

  const bool moved = fs::exists(fs::symlink_status(dir_ / "prefs.sqlite.corrupt-1"));
  EXPECT_EQ(moved, c.expect.moved_aside) << log;
  EXPECT_EQ(out.loaded, c.expect.loaded) << log;
  EXPECT_EQ(out.saving, c.expect.saving) << log;
  if (c.expect.loaded && !c.expect.moved_aside && c.make != truncate_empty) {
    EXPECT_EQ(out.coins_read, c.make == foreign_shm ? 6000 : kStoredCoins) << "the stored progress was read\n" << log;
  }
  // A frame never waits out a lock (the old store waited a second on every one).
  EXPECT_LT(out.slowest_frame_ms, 50.0) << log;
  if (fault.lift) {
    EXPECT_TRUE(out.saved_after_lift) << log;
  }
  // Trouble is said, and said once: a line at open, and one when saving resumes.
  if (c.expect.moved_aside || !c.expect.saving || c.make == write_lock_elsewhere || c.make == bad_rows) {
    EXPECT_GE(out.error_lines, 1) << log;
  }
  EXPECT_LE(out.error_lines, c.make == bad_rows ? 7 : 1) << log;

  std::string next_log;
  PrefStore next = PrefStore::open(dir_, [&](bool, const std::string& line) { next_log += line + "\n"; });
  EXPECT_TRUE(next.loaded()) << next_log;
  EXPECT_EQ(next.get_int("Coins"), c.expect.coins_at_end) << log << next_log;
  EXPECT_EQ(next.get_float("BackGroundPrefeb"), c.expect.volume_at_end) << log << next_log;
  EXPECT_EQ(next.get_int("FirstPlay"), -1) << log;
  EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite.corrupt-2")) << "nothing is moved aside twice";
}

INSTANTIATE_TEST_SUITE_P(PrefStore, StoreFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
