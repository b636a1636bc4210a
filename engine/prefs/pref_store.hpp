#pragma once
// The preference store: the device-local int/float key-value store that holds all
// saved progress.
//
// Every value lives in memory from open() on; reads never touch the disk. Writes
// change memory and mark the key dirty; persist() sends all dirty keys to
// <data_dir>/prefs.sqlite in one transaction. The engine calls persist() at its
// fixed points (end of a frame that wrote, app pause, quit); the game's own flush
// is flush(). Nothing here throws for a bad or missing file.
//
// What happens when the file is in trouble:
// - Only a file that SQLite reports as not a database or malformed, or that fails
//   the integrity check or holds the wrong tables, is moved aside (with anything
//   that is not a regular file standing in its name: a directory, a dangling link)
//   and replaced by an empty store.
// - A file that cannot be opened or written for a reason that says nothing about
//   it (a lock held by another process, no free descriptors, a read-only folder, an
//   unreadable companion file of another user) is never moved. What can be read is
//   loaded (through a private copy if need be), saving is off and the log says why,
//   and every change is kept and saved once the file can be written again.
// - A hot journal left by a kill is rolled back, as SQLite does, not taken for
//   corruption.
// - A file that could not be read at all is not taken for an empty store: nothing
//   is written to it until its values have been read, and once they are, they win
//   over the changes this run made while it saw only zeros (the first-launch
//   defaults, a coin sum built on a balance of 0).
// - No call waits on another process for more than a few milliseconds once the
//   store is open (frames call persist()). A failed save is retried with a growing
//   pause between tries; the log says once that saving stalled and once that it
//   resumed.
//
// The destructor does NOT persist: what reaches the disk is decided by the
// caller's persist()/flush() calls, so an abandoned store never writes behind its
// owner's back.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

enum class PrefType : std::uint8_t { Int, Float };

struct PrefValue {
  PrefType type = PrefType::Int;
  std::int32_t int_value = 0;  // meaningful when type == Int
  float float_value = 0.0f;    // meaningful when type == Float

  static PrefValue of_int(std::int32_t v) { return {PrefType::Int, v, 0.0f}; }
  static PrefValue of_float(float v) { return {PrefType::Float, 0, v}; }
};

// "int" or "float": the TYPE column of `prefs list`.
std::string_view pref_type_name(PrefType type);
// The value the shortest way that reads back to the same number: "7", "-3", "1",
// "0.5", "0.3" (a float 0.3f, not its long double expansion).
std::string format_pref_value(const PrefValue& value);
// One `KEY TYPE VALUE` line of `prefs list`, without the newline.
std::string format_pref_line(std::string_view key, const PrefValue& value);

class PrefStore {
 public:
  // error == true for lines that report a fault (a corrupt file, a failed write).
  using LogFn = std::function<void(bool error, const std::string& line)>;
  // Sorted by key (byte order, which is code point order for UTF-8).
  using Map = std::map<std::string, PrefValue, std::less<>>;

  // Seconds from any fixed origin; only differences matter. The engine hands in its
  // real (unscaled) clock so that headless runs retry on frame time.
  using Clock = std::function<double()>;

  static constexpr std::string_view kFileName = "prefs.sqlite";

  struct Options {
    // How long a call may wait for a lock held by another process. The defaults
    // suit a game: a short wait while it starts, almost none once frames run. A
    // command-line tool, which has no frames to keep, may wait longer.
    std::chrono::milliseconds open_wait{100};
    std::chrono::milliseconds save_wait{2};
    // The last save before the program ends has no later frame to retry in.
    std::chrono::milliseconds exit_wait{2000};
    // Paces the retries; empty for the steady clock.
    Clock clock;
    // Each save waits until the disk holds it, so that not even the system going
    // down loses it. A scratch store, removed when its program ends, has nothing to
    // keep past that and turns this off: its saves still reach the file at once, so
    // a program that is killed loses nothing either way.
    bool sync_to_disk = true;
  };
  // The pause before the first retry of a failed save, doubled after each failure
  // up to the cap.
  static constexpr double kFirstRetrySeconds = 0.1;
  static constexpr double kRetryCapSeconds = 2.0;

  // Opens (or creates) data_dir/prefs.sqlite, creating data_dir when missing, and
  // loads every entry. Never throws for file trouble; see the file comment.
  static PrefStore open(const std::filesystem::path& data_dir, LogFn log = {});
  static PrefStore open(const std::filesystem::path& data_dir, LogFn log, Options options);
  // A store with no file behind it: persist() and flush() only clear the dirty marks.
  static PrefStore in_memory(LogFn log = {});

  PrefStore(PrefStore&&) noexcept;
  PrefStore& operator=(PrefStore&&) noexcept;
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;
  ~PrefStore();

  // Absent keys, and keys that hold the other type, read as 0.
  std::int32_t get_int(std::string_view key) const;
  float get_float(std::string_view key) const;
  bool has(std::string_view key) const;
  const Map& entries() const { return values_; }

  // A write replaces whatever the key held, of either type. Writing the value a
  // clean key already holds (same type, same bits) is not a change and marks
  // nothing dirty: the splash rewrites the same zeros at every launch.
  void set_int(std::string_view key, std::int32_t value);
  void set_float(std::string_view key, float value);
  void erase(std::string_view key);
  void clear();

  // Writes every dirty change in one transaction. On failure the error is logged
  // (once for a run of failures), the transaction is rolled back and everything
  // stays dirty; calls before the retry pause is over return at once. A store
  // that could not be opened, read or written tries that again here, on the same
  // schedule. With nothing dirty it does no I/O at all.
  void persist();
  // The game's explicit flush: persist() that tries at once, whatever the retry
  // schedule says, and still waits no longer than Options::save_wait. The database runs
  // with synchronous=FULL, so a commit is on storage when it returns.
  void flush();
  // The last save of a run (its end, a quit): flush() that waits up to
  // Options::exit_wait for a lock held elsewhere, and logs what is lost if even
  // that fails.
  void persist_before_exit();

  bool dirty() const { return cleared_ || !dirty_keys_.empty(); }
  // True while changes can be saved: the file is open for writing. False for
  // in_memory(), and while the file cannot be created, read or written.
  bool backed_by_file() const { return db_ != nullptr; }
  // True once the values in memory are those of the file (or there was no file).
  // False while an existing file could not be read: reads then see zeros that say
  // nothing about the saved progress.
  bool loaded() const { return loaded_; }
  // data_dir/prefs.sqlite, or empty for a store made by in_memory().
  const std::filesystem::path& file() const { return path_; }

 private:
  struct DbCloser {
    void operator()(sqlite3* db) const;
  };
  struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  using Db = std::unique_ptr<sqlite3, DbCloser>;
  using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

  PrefStore() = default;

  void set_value(std::string_view key, const PrefValue& value);
  void log(bool error, const std::string& line) const;
  bool write_dirty(std::string& error);
  // Reads the file when it has not been read yet, then opens it for writing. True
  // when the store can save; otherwise `error` says why.
  bool try_open(std::chrono::milliseconds wait, std::string& error);
  bool try_load(std::chrono::milliseconds wait, std::string& error);
  bool open_writer(std::chrono::milliseconds wait, std::string& error);
  void attempt(bool forced);
  // Schedules the next try and logs the first failure of a run of them.
  void fail_once(const std::string& error);
  double now() const;

  // Retry pacing: no attempt before next_try_; the pause doubles after each failure.
  double next_try_ = 0.0;
  double retry_pause_ = 0.0;
  Options options_;

  LogFn log_;
  std::filesystem::path path_;
  Map values_;
  // Keys changed since the last persist; a key that is no longer in values_ was
  // erased and is deleted from the file.
  std::set<std::string, std::less<>> dirty_keys_;
  // clear() was called: the next persist empties the table before the dirty keys.
  bool cleared_ = false;
  // The last try failed; the next success says so once, and repeated failures are
  // not logged again.
  bool failing_ = false;
  // The values in memory are the file's (see loaded()).
  bool loaded_ = false;

  // The statements are declared after db_ so they are finalized before it closes.
  Db db_;
  Stmt upsert_;
  Stmt delete_;
  Stmt delete_all_;
};

}  // namespace eng
