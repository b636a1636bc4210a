#include "engine/prefs/pref_store.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

// Layout of the file: one table, one row per key.
//   prefs(key TEXT PRIMARY KEY, type TEXT 'int'|'float', value)
// `value` has no declared type on purpose: a column with REAL affinity may store an
// integral real as an integer, and this one keeps each value exactly as bound.
// Floats are bound as the double of the float, which converts back to the same
// float bit for bit (-0.0 and infinities included). SQLite turns a NaN into NULL,
// so a float row holding NULL reads back as a quiet NaN.
//
// Opening runs in two halves. The read half (integrity check, table shape, rows)
// decides whether the file is ours and sound; only a file that fails it for a
// reason about its bytes is moved aside. The write half (WAL, sync mode, table
// creation, statements) only decides whether changes can be saved; a failure there
// keeps the loaded values in memory, never moves the file, and is tried again on
// the retry schedule of persist().
//
// The read half first reads in place through a read-only connection: it cannot
// write to a bad file, and closing it leaves a WAL in place (a writable connection
// would checkpoint and delete it), so what is moved aside is what was found. When
// that read cannot even start for a reason that is not about the file:
// - a hot journal or WAL that a read-only connection may not recover (a kill during
//   the store's creation leaves one) is recovered by a read-write connection, as
//   SQLite does on any ordinary open, and the file is read again;
// - a folder or companion file we may not write (a read-only data directory, a
//   -shm of another user) is read through a private copy of the file and its
//   journal or WAL, which SQLite recovers like the original.
// A lock held by another process is waited for briefly and then left alone: the
// store stays unread and tries again later.

namespace eng {

namespace fs = std::filesystem;

namespace {

// Why a read of the file failed, which decides what is done about it.
enum class ReadKind : std::uint8_t {
  BadFile,        // the bytes are not a sound store of ours: move the file aside
  NeedsRecovery,  // a hot journal or WAL that a read-only connection may not replay
  Locked,         // another process holds a lock: try again later
  CannotRead,     // anything else that says nothing about the file (descriptors,
                  // permissions, a read-only folder, memory, I/O)
};

struct ReadFailure {
  std::string reason;
  ReadKind kind = ReadKind::BadFile;
};

ReadKind classify(int code) {
  const int primary = code & 0xff;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return ReadKind::BadFile;
  if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY || code == SQLITE_READONLY_CANTINIT) {
    return ReadKind::NeedsRecovery;
  }
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return ReadKind::Locked;
  return ReadKind::CannotRead;
}

// The message, the code and, where the OS gave one, the errno behind it: "unable to
// open database file" alone does not tell a missing permission from a full
// descriptor table.
std::string sqlite_reason(sqlite3* db, int code) {
  std::string reason = fmt::format("{} (sqlite error {}", db ? sqlite3_errmsg(db) : sqlite3_errstr(code), code);
  if (const int err = db ? sqlite3_system_errno(db) : 0; err != 0)
    reason += fmt::format(", {}", std::generic_category().message(err));
  return reason + ")";
}

ReadFailure sqlite_failure(sqlite3* db, int code) { return {sqlite_reason(db, code), classify(code)}; }

bool path_present(const fs::path& p) {
  std::error_code ec;
  // symlink_status: a dangling link still occupies the name.
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

constexpr std::string_view kCompanions[] = {"-wal", "-shm"};

// Renames a bad store (and its WAL companions, under matching names so the moved
// set can still be opened for a look) to prefs.sqlite.corrupt-N with the first N
// that overwrites nothing.
std::optional<fs::path> move_aside(const fs::path& path, std::string& error) {
  fs::path target;
  for (int n = 1;; ++n) {
    if (n > 10000) {
      error = "no free name for the bad file";
      return std::nullopt;
    }
    target = with_suffix(path, fmt::format(".corrupt-{}", n));
    bool taken = path_present(target);
    for (std::string_view c : kCompanions) taken = taken || path_present(with_suffix(target, c));
    if (!taken) break;
  }
  std::error_code ec;
  if (path_present(path)) {
    fs::rename(path, target, ec);
    if (ec) {
      error = fmt::format("cannot rename it to {}: {}", target.string(), ec.message());
      return std::nullopt;
    }
  }
  for (std::string_view c : kCompanions) {
    const fs::path from = with_suffix(path, c);
    if (!path_present(from)) continue;
    fs::rename(from, with_suffix(target, c), ec);
    if (!ec) continue;
    // A WAL left beside the new empty file would be replayed into it on open.
    fs::remove(from, ec);
    if (ec) {
      error = fmt::format("cannot move or remove {}: {}", from.string(), ec.message());
      return std::nullopt;
    }
  }
  return target;
}

std::optional<ReadFailure> quick_check(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return sqlite_failure(db, rc);
  }
  // A damaged file can yield dozens of findings, some holding several lines; the
  // log line names the first few, on one line.
  constexpr size_t kShown = 3;
  std::vector<std::string> findings;
  bool ok = false;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    std::string_view rest = text ? text : "";
    if (rest == "ok") {
      ok = true;
      continue;
    }
    while (!rest.empty()) {
      const size_t end = std::min(rest.find('\n'), rest.size());
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (!line.empty() && !line.starts_with("***")) findings.emplace_back(line);
    }
  }
  std::optional<ReadFailure> failure;
  if (rc != SQLITE_DONE) {
    failure = sqlite_failure(db, rc);
  } else if (!ok || !findings.empty()) {
    std::string shown;
    for (size_t i = 0; i < findings.size() && i < kShown; ++i) shown += (i ? "; " : "") + findings[i];
    if (findings.size() > kShown) shown += fmt::format("; {} more", findings.size() - kShown);
    failure = ReadFailure{"integrity check failed: " + (shown.empty() ? "no result" : shown)};
  }
  sqlite3_finalize(raw);
  return failure;
}

// Runs a statement that returns rows of text and collects the first column.
std::optional<ReadFailure> text_column(sqlite3* db, const char* sql, int column, std::vector<std::string>& out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
      out.emplace_back(text ? text : "");
    }
  }
  std::optional<ReadFailure> failure;
  if (rc != SQLITE_DONE) failure = sqlite_failure(db, rc);
  sqlite3_finalize(raw);
  return failure;
}

// The file must hold our table and nothing else; an empty file is fine (a new store).
std::optional<ReadFailure> check_shape(sqlite3* db, bool& has_table) {
  std::vector<std::string> tables;
  if (auto f = text_column(db,
                           "SELECT name FROM sqlite_schema WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                           0, tables)) {
    return f;
  }
  has_table = false;
  for (const std::string& t : tables) {
    if (t != "prefs") return ReadFailure{fmt::format("unexpected table '{}'", t)};
    has_table = true;
  }
  if (!has_table) return std::nullopt;
  std::vector<std::string> columns;
  if (auto f = text_column(db, "PRAGMA table_info(prefs)", 1, columns)) return f;
  if (columns != std::vector<std::string>{"key", "type", "value"}) {
    std::string listed;
    for (const std::string& c : columns) listed += (listed.empty() ? "" : ", ") + c;
    return ReadFailure{fmt::format("table 'prefs' has columns ({}) instead of (key, type, value)", listed)};
  }
  std::vector<std::string> key_pk;
  if (auto f = text_column(db, "SELECT pk FROM pragma_table_info('prefs') WHERE name = 'key'", 0, key_pk)) {
    return f;
  }
  if (key_pk != std::vector<std::string>{"1"}) {
    return ReadFailure{"column 'key' of table 'prefs' is not its primary key"};
  }
  return std::nullopt;
}

// Reads every row. A row that does not fit its type is skipped and reported; the
// rest of the store is still good.
std::optional<ReadFailure> load_rows(sqlite3* db, PrefStore::Map& out, std::vector<std::string>& skipped) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &raw, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      const auto* key_text = static_cast<const char*>(sqlite3_column_blob(raw, 0));
      std::string key(key_text ? key_text : "", static_cast<size_t>(sqlite3_column_bytes(raw, 0)));
      const auto* type_text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
      const std::string_view type = type_text ? type_text : "";
      const int value_type = sqlite3_column_type(raw, 2);
      if (type == "int" && value_type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(raw, 2);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
          out.insert_or_assign(std::move(key), PrefValue::of_int(static_cast<std::int32_t>(v)));
          continue;
        }
      } else if (type == "float" && (value_type == SQLITE_FLOAT || value_type == SQLITE_INTEGER)) {
        const auto v = static_cast<float>(sqlite3_column_double(raw, 2));
        out.insert_or_assign(std::move(key), PrefValue::of_float(v));
        continue;
      } else if (type == "float" && value_type == SQLITE_NULL) {
        out.insert_or_assign(std::move(key), PrefValue::of_float(std::numeric_limits<float>::quiet_NaN()));
        continue;
      }
      skipped.push_back(std::move(key));
    }
  }
  std::optional<ReadFailure> failure;
  if (rc != SQLITE_DONE) failure = sqlite_failure(db, rc);
  sqlite3_finalize(raw);
  return failure;
}

// Loads the whole file through a connection opened with `flags`, or says why it
// cannot.
std::optional<ReadFailure> read_store(const fs::path& path, int flags, std::chrono::milliseconds wait,
                                      PrefStore::Map& out, std::vector<std::string>& skipped) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
  if (rc != SQLITE_OK) {
    // No handle at all means no memory: nothing to hold against the file.
    return raw ? sqlite_failure(raw, rc) : ReadFailure{sqlite3_errstr(rc), ReadKind::CannotRead};
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, static_cast<int>(wait.count()));
  if (auto f = quick_check(raw)) return f;
  bool has_table = false;
  if (auto f = check_shape(raw, has_table)) return f;
  if (!has_table) return std::nullopt;
  return load_rows(raw, out, skipped);
}

// Lets SQLite replay or roll back what a killed writer left, the way any ordinary
// read-write open does before its first read. Never creates the file.
void recover_in_place(const fs::path& path, std::chrono::milliseconds wait) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
  if (!raw) return;
  sqlite3_busy_timeout(raw, static_cast<int>(wait.count()));
  sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
}

// Reads a private copy of the file and of its journal or WAL (not the -shm, which
// SQLite rebuilds), for a file that cannot be read where it lies. The copy is
// opened read-write so that SQLite recovers it exactly as it would the original.
std::optional<ReadFailure> read_copy(const fs::path& path, PrefStore::Map& out, std::vector<std::string>& skipped) {
  std::error_code ec;
  std::string dir = (fs::temp_directory_path(ec) / "expecting-prefs-XXXXXX").string();
  if (ec || !::mkdtemp(dir.data())) return ReadFailure{"cannot make a folder for a copy of it", ReadKind::CannotRead};
  const fs::path copy = fs::path(dir) / PrefStore::kFileName;
  std::optional<ReadFailure> failure;
  fs::copy_file(path, copy, ec);
  for (std::string_view c : {"-wal", "-journal"}) {
    const fs::path from = with_suffix(path, c);
    // A companion we cannot copy holds changes the copy would lack: better no read
    // than an old one passed off as the store.
    if (!ec && path_present(from)) fs::copy_file(from, with_suffix(copy, c), ec);
  }
  if (ec) {
    failure = ReadFailure{fmt::format("cannot copy it to read it: {}", ec.message()), ReadKind::CannotRead};
  } else {
    failure = read_store(copy, SQLITE_OPEN_READWRITE, std::chrono::milliseconds(0), out, skipped);
    if (failure) failure->reason = "a copy of it: " + failure->reason;
  }
  fs::remove_all(dir, ec);
  return failure;
}

// Same type, same bits (so -0.0 differs from 0.0 and a NaN equals itself).
bool same_value(const PrefValue& a, const PrefValue& b) {
  return a.type == b.type && (a.type == PrefType::Int ? a.int_value == b.int_value
                                                      : std::bit_cast<std::uint32_t>(a.float_value) ==
                                                            std::bit_cast<std::uint32_t>(b.float_value));
}

std::string exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  std::string error = fmt::format("{} (sqlite error {})", message ? message : sqlite3_errstr(rc), rc);
  sqlite3_free(message);
  return error;
}

std::string pragma_text(sqlite3* db, const char* sql, std::string& error) {
  std::vector<std::string> rows;
  if (auto f = text_column(db, sql, 0, rows)) {
    error = f->reason;
    return {};
  }
  return rows.empty() ? std::string() : rows.front();
}

}  // namespace

void PrefStore::DbCloser::operator()(sqlite3* db) const {
  // close_v2 defers the close until every statement is finalized, so the order in
  // which a moved-from store gives up its members does not matter.
  sqlite3_close_v2(db);
}

void PrefStore::StmtFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

PrefStore::PrefStore(PrefStore&&) noexcept = default;
PrefStore& PrefStore::operator=(PrefStore&&) noexcept = default;
PrefStore::~PrefStore() = default;

PrefStore PrefStore::in_memory(LogFn log) {
  PrefStore store;
  store.log_ = std::move(log);
  store.loaded_ = true;
  return store;
}

PrefStore PrefStore::open(const fs::path& data_dir, LogFn log) { return open(data_dir, std::move(log), Options{}); }

PrefStore PrefStore::open(const fs::path& data_dir, LogFn log, Options options) {
  PrefStore store;
  store.log_ = std::move(log);
  store.options_ = std::move(options);
  store.path_ = data_dir / kFileName;
  std::string error;
  if (store.try_open(store.options_.open_wait, error)) return store;
  store.fail_once(error);
  return store;
}

bool PrefStore::try_open(std::chrono::milliseconds wait, std::string& error) {
  const fs::path dir = path_.parent_path();
  std::error_code ec;
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (ec) {
    // No folder, so no store in it: the zeros the game reads are the truth.
    loaded_ = true;
    error = fmt::format("cannot create the directory {}: {}", dir.string(), ec.message());
    return false;
  }
  return try_load(wait, error) && open_writer(wait, error);
}

bool PrefStore::try_load(std::chrono::milliseconds wait, std::string& error) {
  if (loaded_) return true;
  const fs::path& path = path_;
  Map found;
  std::vector<std::string> skipped;
  std::optional<ReadFailure> failure;
  std::error_code ec;
  const fs::file_status target = fs::status(path, ec);
  if (!path_present(path)) {
    // A new store.
  } else if (fs::is_directory(target)) {
    failure = ReadFailure{"a directory stands in its place"};
  } else if (!fs::exists(target)) {
    failure = ReadFailure{"a link to nothing stands in its place"};
  } else if (!fs::is_regular_file(target)) {
    failure = ReadFailure{"it is not a regular file"};
  } else {
    // A WAL store that we may not write is not read in place: the read would leave
    // a -wal and -shm as read-only as the file, which would keep the store
    // read-only after its owner has made the file writable again.
    const bool needs_companions = ::access(path.c_str(), W_OK) != 0 && !path_present(with_suffix(path, "-wal"));
    failure = needs_companions ? ReadFailure{"the file is read-only", ReadKind::CannotRead}
                               : read_store(path, SQLITE_OPEN_READONLY, wait, found, skipped);
    if (failure && failure->kind == ReadKind::NeedsRecovery) {
      recover_in_place(path, wait);
      found.clear();
      skipped.clear();
      failure = read_store(path, SQLITE_OPEN_READONLY, wait, found, skipped);
    }
    if (failure && (failure->kind == ReadKind::NeedsRecovery || failure->kind == ReadKind::CannotRead)) {
      Map copied;
      std::vector<std::string> copy_skipped;
      std::optional<ReadFailure> copy_failure = read_copy(path, copied, copy_skipped);
      if (!copy_failure || copy_failure->kind == ReadKind::BadFile) {
        if (!copy_failure) {
          log(false, fmt::format("read preference store {} through a copy, since it cannot be read in place ({})",
                                 path.string(), failure->reason));
        }
        failure = std::move(copy_failure);
        found = std::move(copied);
        skipped = std::move(copy_skipped);
      }
    }
  }
  for (const std::string& key : skipped) {
    log(true, fmt::format("preference '{}' in {} does not hold a value of its type; ignored it", key, path.string()));
  }
  if (failure && failure->kind != ReadKind::BadFile) {
    error = fmt::format("cannot read it: {}", failure->reason);
    return false;
  }
  if (failure) {
    std::string move_error;
    const std::optional<fs::path> moved = move_aside(path, move_error);
    if (!moved) {
      error = fmt::format("it is unusable ({}) and {}", failure->reason, move_error);
      return false;
    }
    log(true, fmt::format("preference store {} is unusable ({}); moved it to {} and started with an empty store",
                          path.string(), failure->reason, moved->string()));
    found.clear();
  }

  // Until now every read saw zeros that said nothing about the saved progress, so
  // the stored values win over what this run wrote in the meantime. A clear() asked
  // for an empty store whatever it held.
  size_t replaced = 0;
  if (!cleared_) {
    for (auto& [key, value] : found) {
      const auto it = values_.find(key);
      const auto dirty = dirty_keys_.find(key);
      if (dirty != dirty_keys_.end()) {
        if (it == values_.end() || !same_value(it->second, value)) ++replaced;
        dirty_keys_.erase(dirty);
      }
      values_.insert_or_assign(key, value);
    }
  }
  if (replaced > 0) {
    log(false, fmt::format("read preference store {} at last; its stored values replace {} change(s) this run "
                           "made before it could read them",
                           path.string(), replaced));
  }
  loaded_ = true;
  return true;
}

bool PrefStore::open_writer(std::chrono::milliseconds wait, std::string& error) {
  if (db_) return true;
  const fs::path& path = path_;
  // Not even opened: SQLite would hand back a read-only connection and leave a -wal
  // and -shm as read-only as the file (see try_load).
  if (path_present(path) && ::access(path.c_str(), W_OK) != 0 && errno == EACCES) {
    error = "the file is read-only";
    return false;
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);  // a failed open still hands back a handle to close
  if (rc != SQLITE_OK) {
    error = sqlite_reason(raw, rc);
  } else {
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, static_cast<int>(wait.count()));
    const std::string mode = pragma_text(raw, "PRAGMA journal_mode = WAL", error);
    if (error.empty() && mode != "wal") {
      log(false, fmt::format("preference store {} runs in journal mode '{}', not WAL", path.string(), mode));
    }
  }
  // A read-write open of a file we may not write quietly hands back a read-only
  // connection.
  if (error.empty() && sqlite3_db_readonly(raw, "main") == 1) error = "the file is read-only";
  if (error.empty())
    error = exec(raw, options_.sync_to_disk ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
  if (error.empty()) {
    error = exec(raw,
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
                 "type TEXT NOT NULL, value)");
  }
  Stmt upsert, erase, erase_all;
  const auto prepare = [&](Stmt& stmt, const char* sql) {
    if (!error.empty()) return;
    sqlite3_stmt* made = nullptr;
    const int prc = sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &made, nullptr);
    stmt.reset(made);
    if (prc != SQLITE_OK) error = sqlite_reason(raw, prc);
  };
  prepare(upsert, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)");
  prepare(erase, "DELETE FROM prefs WHERE key = ?1");
  prepare(erase_all, "DELETE FROM prefs");
  if (!error.empty()) return false;
  // From here on no call waits for another process longer than a frame can spare.
  sqlite3_busy_timeout(raw, static_cast<int>(options_.save_wait.count()));
  upsert_ = std::move(upsert);
  delete_ = std::move(erase);
  delete_all_ = std::move(erase_all);
  db_ = std::move(db);
  return true;
}

std::int32_t PrefStore::get_int(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second.type == PrefType::Int ? it->second.int_value : 0;
}

float PrefStore::get_float(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second.type == PrefType::Float ? it->second.float_value : 0.0f;
}

bool PrefStore::has(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::set_int(std::string_view key, std::int32_t value) { set_value(key, PrefValue::of_int(value)); }

void PrefStore::set_float(std::string_view key, float value) { set_value(key, PrefValue::of_float(value)); }

void PrefStore::set_value(std::string_view key, const PrefValue& value) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    // A clean key mirrors the file, so rewriting its value changes nothing there.
    if (same_value(it->second, value)) return;
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  if (dirty_keys_.find(key) == dirty_keys_.end()) dirty_keys_.emplace(key);
}

void PrefStore::erase(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  if (dirty_keys_.find(key) == dirty_keys_.end()) dirty_keys_.emplace(key);
}

void PrefStore::clear() {
  if (values_.empty() && !dirty()) return;
  values_.clear();
  dirty_keys_.clear();
  cleared_ = true;
}

void PrefStore::persist() { attempt(false); }

void PrefStore::flush() { attempt(true); }

void PrefStore::persist_before_exit() {
  if (!dirty() || path_.empty()) {
    attempt(true);
    return;
  }
  const std::chrono::milliseconds frame_wait = options_.save_wait;
  const auto set_wait = [&](std::chrono::milliseconds wait) {
    options_.save_wait = wait;
    if (db_) sqlite3_busy_timeout(db_.get(), static_cast<int>(wait.count()));
  };
  set_wait(options_.exit_wait);
  attempt(true);
  set_wait(frame_wait);
  if (dirty()) {
    const size_t lost = dirty_keys_.size() + (cleared_ ? 1 : 0);
    log(true, fmt::format("{} change(s) to the preferences could not be saved to {} before the end and are lost", lost,
                          path_.string()));
  }
}

void PrefStore::attempt(bool forced) {
  if (!dirty()) return;
  if (path_.empty()) {
    // Nowhere to write: a store made by in_memory().
    dirty_keys_.clear();
    cleared_ = false;
    return;
  }
  if (failing_ && !forced && now() < next_try_) return;
  std::string error;
  bool ok = db_ != nullptr || try_open(options_.save_wait, error);
  // A late first read may have left nothing to write.
  if (ok && dirty()) ok = write_dirty(error);
  if (!ok) {
    fail_once(error);
    return;
  }
  dirty_keys_.clear();
  cleared_ = false;
  retry_pause_ = 0.0;
  if (failing_) {
    failing_ = false;
    log(false, fmt::format("preferences are saved to {} again", path_.string()));
  }
}

void PrefStore::fail_once(const std::string& error) {
  retry_pause_ = retry_pause_ == 0.0 ? kFirstRetrySeconds : std::min(2 * retry_pause_, kRetryCapSeconds);
  next_try_ = now() + retry_pause_;
  if (failing_) return;
  failing_ = true;
  if (!loaded_) {
    log(true, fmt::format("cannot read preference store {} ({}); saving is off and the game starts from "
                          "defaults, keeps this run's changes in memory and tries again; the stored values stay "
                          "as they are and win once they can be read",
                          path_.string(), error));
  } else {
    log(true, fmt::format("cannot save preferences to {} ({}); saving is off, the changes are kept and saved "
                          "once the file can be written",
                          path_.string(), error));
  }
}

double PrefStore::now() const {
  if (options_.clock) return options_.clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PrefStore::write_dirty(std::string& error) {
  sqlite3* db = db_.get();
  int code = SQLITE_OK;
  const auto fail = [&](int rc) {
    code = rc;
    error = sqlite_reason(db, rc);
    return false;
  };
  // Runs one prepared statement to its end and leaves it ready for the next use.
  const auto run = [&](sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
  };
  const auto bind_key = [](sqlite3_stmt* stmt, std::string_view key) {
    return sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  };

  if (std::string e = exec(db, "BEGIN IMMEDIATE"); !e.empty()) {
    error = std::move(e);
    return false;  // nothing begun, nothing to undo; a lock held elsewhere ends here
  }
  const auto body = [&]() -> bool {
    if (cleared_) {
      if (const int rc = run(delete_all_.get()); rc != SQLITE_DONE) return fail(rc);
    }
    for (const std::string& key : dirty_keys_) {
      const auto it = values_.find(key);
      int rc = SQLITE_OK;
      if (it == values_.end()) {
        rc = bind_key(delete_.get(), key);
        if (rc != SQLITE_OK) return fail(rc);
        rc = run(delete_.get());
      } else {
        sqlite3_stmt* stmt = upsert_.get();
        const PrefValue& v = it->second;
        rc = bind_key(stmt, key);
        if (rc == SQLITE_OK)
          rc = sqlite3_bind_text(stmt, 2, v.type == PrefType::Int ? "int" : "float", -1, SQLITE_STATIC);
        if (rc == SQLITE_OK) {
          rc = v.type == PrefType::Int ? sqlite3_bind_int(stmt, 3, v.int_value)
                                       : sqlite3_bind_double(stmt, 3, static_cast<double>(v.float_value));
        }
        if (rc != SQLITE_OK) {
          sqlite3_reset(stmt);
          sqlite3_clear_bindings(stmt);
          return fail(rc);
        }
        rc = run(stmt);
      }
      if (rc != SQLITE_DONE) return fail(rc);
    }
    return true;
  };
  if (body()) {
    std::string e = exec(db, "COMMIT");
    if (e.empty()) return true;
    code = sqlite3_extended_errcode(db);
    error = std::move(e);
  }
  // A failed COMMIT can leave the transaction open; an earlier failure always does.
  if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
  if ((code & 0xff) == SQLITE_READONLY) {
    // The connection was opened read-only, or the file went read-only under it: it
    // will never write again, so the next try opens a new one.
    upsert_.reset();
    delete_.reset();
    delete_all_.reset();
    db_.reset();
  }
  return false;
}

void PrefStore::log(bool error, const std::string& line) const {
  if (log_) log_(error, line);
}

std::string_view pref_type_name(PrefType type) { return type == PrefType::Int ? "int" : "float"; }

std::string format_pref_value(const PrefValue& value) {
  // fmt's default float format is the shortest text that reads back to the same float.
  return value.type == PrefType::Int ? fmt::format("{}", value.int_value) : fmt::format("{}", value.float_value);
}

std::string format_pref_line(std::string_view key, const PrefValue& value) {
  return fmt::format("{} {} {}", key, pref_type_name(value.type), format_pref_value(value));
}

}  // namespace eng
