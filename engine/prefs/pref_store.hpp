#pragma once
// The preference store: the device-local int/float key-value store that holds all
// saved progress.
//
// Every value lives in memory from open() on; reads never touch the disk. Writes
// change memory and mark the key dirty; persist() sends all dirty keys to
// <data_dir>/prefs.sqlite in one transaction. The engine calls persist() at its
// fixed points (end of a frame that wrote, app pause, quit); the game's own flush
// is flush(). Nothing here throws for a bad or missing file: a store that cannot be
// read is moved aside and replaced by an empty one, and a store that cannot be
// written keeps working in memory. Every such event is reported through the log
// callback.
//
// The destructor does NOT persist: what reaches the disk is decided by the
// caller's persist()/flush() calls, so an abandoned store never writes behind its
// owner's back.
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

  static constexpr std::string_view kFileName = "prefs.sqlite";

  // Opens (or creates) data_dir/prefs.sqlite, creating data_dir when missing, and
  // loads every entry. Never throws for file trouble; see the file comment.
  static PrefStore open(const std::filesystem::path& data_dir, LogFn log = {});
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

  // Writes every dirty change in one transaction. On failure the error is logged,
  // the transaction is rolled back and everything stays dirty for the next call.
  // With nothing dirty it does no I/O at all.
  void persist();
  // persist(), for the game's explicit flush. The database runs with
  // synchronous=FULL, so any commit is on storage when it returns; the two differ
  // only in intent, which keeps a later change of the sync policy in one place.
  void flush();

  bool dirty() const { return cleared_ || !dirty_keys_.empty(); }
  // False when there is no file behind the store (in_memory(), or the file could
  // not be created); writes then last only until the store goes away.
  bool backed_by_file() const { return db_ != nullptr; }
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

  LogFn log_;
  std::filesystem::path path_;
  Map values_;
  // Keys changed since the last persist; a key that is no longer in values_ was
  // erased and is deleted from the file.
  std::set<std::string, std::less<>> dirty_keys_;
  // clear() was called: the next persist empties the table before the dirty keys.
  bool cleared_ = false;
  // The last persist failed; the next success says so once, and repeated failures
  // are not logged again.
  bool failing_ = false;

  // The statements are declared after db_ so they are finalized before it closes.
  Db db_;
  Stmt upsert_;
  Stmt delete_;
  Stmt delete_all_;
};

}  // namespace eng
