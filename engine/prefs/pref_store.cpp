#include "engine/prefs/pref_store.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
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
// decides whether the file is ours and sound; a file that fails it is moved aside.
// The write half (WAL, sync mode, table creation, statements) only decides whether
// changes can be saved; a failure there keeps the loaded values in memory and never
// moves the file, since the file itself was fine.

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 1000;

// Each check of the read half either passes or says why the file is unusable.
// `bad_file` is false when the failure says nothing about the file itself (another
// process holds a lock, out of memory): such a file must not be moved aside.
struct ReadFailure {
  std::string reason;
  bool bad_file = true;
};

bool says_nothing_about_file(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
         primary == SQLITE_INTERRUPT;
}

ReadFailure sqlite_failure(sqlite3* db, int code) {
  return {fmt::format("{} (sqlite error {})", sqlite3_errmsg(db), code),
          !says_nothing_about_file(code)};
}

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
    for (size_t i = 0; i < findings.size() && i < kShown; ++i)
      shown += (i ? "; " : "") + findings[i];
    if (findings.size() > kShown) shown += fmt::format("; {} more", findings.size() - kShown);
    failure = ReadFailure{"integrity check failed: " + (shown.empty() ? "no result" : shown)};
  }
  sqlite3_finalize(raw);
  return failure;
}

// Runs a statement that returns rows of text and collects the first column.
std::optional<ReadFailure> text_column(sqlite3* db, const char* sql, int column,
                                       std::vector<std::string>& out) {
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
    return ReadFailure{
        fmt::format("table 'prefs' has columns ({}) instead of (key, type, value)", listed)};
  }
  std::vector<std::string> key_pk;
  if (auto f = text_column(db, "SELECT pk FROM pragma_table_info('prefs') WHERE name = 'key'", 0,
                           key_pk)) {
    return f;
  }
  if (key_pk != std::vector<std::string>{"1"}) {
    return ReadFailure{"column 'key' of table 'prefs' is not its primary key"};
  }
  return std::nullopt;
}

// Reads every row. A row that does not fit its type is skipped and reported; the
// rest of the store is still good.
std::optional<ReadFailure> load_rows(sqlite3* db, PrefStore::Map& out,
                                     std::vector<std::string>& skipped) {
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
        if (v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max()) {
          out.insert_or_assign(std::move(key), PrefValue::of_int(static_cast<std::int32_t>(v)));
          continue;
        }
      } else if (type == "float" && (value_type == SQLITE_FLOAT || value_type == SQLITE_INTEGER)) {
        const auto v = static_cast<float>(sqlite3_column_double(raw, 2));
        out.insert_or_assign(std::move(key), PrefValue::of_float(v));
        continue;
      } else if (type == "float" && value_type == SQLITE_NULL) {
        out.insert_or_assign(std::move(key),
                             PrefValue::of_float(std::numeric_limits<float>::quiet_NaN()));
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

// Loads the whole file through a read-only connection, or says why it cannot.
std::optional<ReadFailure> read_store(const fs::path& path, PrefStore::Map& out,
                                      std::vector<std::string>& skipped) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
  if (rc != SQLITE_OK) {
    return raw ? sqlite_failure(raw, rc) : ReadFailure{sqlite3_errstr(rc), false};
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  if (auto f = quick_check(raw)) return f;
  bool has_table = false;
  if (auto f = check_shape(raw, has_table)) return f;
  if (!has_table) return std::nullopt;
  return load_rows(raw, out, skipped);
}

std::string exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  std::string error =
      fmt::format("{} (sqlite error {})", message ? message : sqlite3_errstr(rc), rc);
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
  return store;
}

PrefStore PrefStore::open(const fs::path& data_dir, LogFn log) {
  PrefStore store;
  store.log_ = std::move(log);
  store.path_ = data_dir / kFileName;
  const fs::path& path = store.path_;
  const auto memory_only = [&](const std::string& reason) {
    store.log(true, fmt::format("cannot save preferences to {} ({}); this run keeps them in "
                                "memory only and loses them at exit",
                                path.string(), reason));
  };

  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) {
    memory_only(fmt::format("cannot create the directory {}: {}", data_dir.string(), ec.message()));
    return store;
  }

  // The read half, through a read-only connection: it cannot write to a bad file,
  // and closing it leaves a WAL in place (a writable connection would checkpoint
  // and delete it), so what is moved aside is what was found. Tried twice at most:
  // on the file as found and, if that one is bad, never again after moving it.
  for (int attempt = 0; path_present(path); ++attempt) {
    std::vector<std::string> skipped;
    std::optional<ReadFailure> failure = read_store(path, store.values_, skipped);
    for (const std::string& key : skipped) {
      store.log(true, fmt::format("preference '{}' in {} does not hold a value of its type; "
                                  "ignored it",
                                  key, path.string()));
    }
    if (!failure) break;
    store.values_.clear();
    if (!failure->bad_file || attempt > 0) {
      memory_only(failure->reason);
      return store;
    }
    std::string move_error;
    const std::optional<fs::path> moved = move_aside(path, move_error);
    if (!moved) {
      memory_only(
          fmt::format("{} is unusable ({}) and {}", path.string(), failure->reason, move_error));
      return store;
    }
    store.log(true, fmt::format("preference store {} is unusable ({}); moved it to {} and "
                                "started with an empty store",
                                path.string(), failure->reason, moved->string()));
  }

  // The write half. Failing here says nothing against the file, so the values read
  // above stay and only saving is lost.
  std::string error;
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);  // a failed open still hands back a handle to close
  if (rc != SQLITE_OK) {
    error = raw ? fmt::format("{} (sqlite error {})", sqlite3_errmsg(raw), rc) : sqlite3_errstr(rc);
  } else {
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    const std::string mode = pragma_text(raw, "PRAGMA journal_mode = WAL", error);
    if (error.empty() && mode != "wal") {
      store.log(false, fmt::format("preference store {} runs in journal mode '{}', not WAL",
                                   path.string(), mode));
    }
  }
  if (error.empty()) error = exec(raw, "PRAGMA synchronous = FULL");
  if (error.empty()) {
    error = exec(raw,
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
                 "type TEXT NOT NULL, value)");
  }
  const auto prepare = [&](Stmt& stmt, const char* sql) {
    if (!error.empty()) return;
    sqlite3_stmt* made = nullptr;
    const int prc = sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &made, nullptr);
    stmt.reset(made);
    if (prc != SQLITE_OK) error = fmt::format("{} (sqlite error {})", sqlite3_errmsg(raw), prc);
  };
  prepare(store.upsert_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)");
  prepare(store.delete_, "DELETE FROM prefs WHERE key = ?1");
  prepare(store.delete_all_, "DELETE FROM prefs");
  if (!error.empty()) {
    store.upsert_.reset();
    store.delete_.reset();
    store.delete_all_.reset();
    memory_only(error);
    return store;
  }
  store.db_ = std::move(db);
  return store;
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

void PrefStore::set_int(std::string_view key, std::int32_t value) {
  set_value(key, PrefValue::of_int(value));
}

void PrefStore::set_float(std::string_view key, float value) {
  set_value(key, PrefValue::of_float(value));
}

void PrefStore::set_value(std::string_view key, const PrefValue& value) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    const PrefValue& old = it->second;
    const bool same =
        old.type == value.type &&
        (value.type == PrefType::Int ? old.int_value == value.int_value
                                     : std::bit_cast<std::uint32_t>(old.float_value) ==
                                           std::bit_cast<std::uint32_t>(value.float_value));
    // A clean key mirrors the file, so rewriting its value changes nothing there.
    if (same) return;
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

void PrefStore::persist() {
  if (!dirty()) return;
  if (!db_) {
    // Nowhere to write; the reason was logged when the store was opened.
    dirty_keys_.clear();
    cleared_ = false;
    return;
  }
  std::string error;
  if (write_dirty(error)) {
    dirty_keys_.clear();
    cleared_ = false;
    if (failing_) {
      failing_ = false;
      log(false, fmt::format("preferences are saved to {} again", path_.string()));
    }
    return;
  }
  if (!failing_) {
    failing_ = true;
    log(true, fmt::format("cannot save preferences to {} ({}); keeping the changes to retry",
                          path_.string(), error));
  }
}

void PrefStore::flush() { persist(); }

bool PrefStore::write_dirty(std::string& error) {
  sqlite3* db = db_.get();
  const auto fail = [&](int rc) {
    error = fmt::format("{} (sqlite error {})", sqlite3_errmsg(db), rc);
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
    return false;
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
          rc = sqlite3_bind_text(stmt, 2, v.type == PrefType::Int ? "int" : "float", -1,
                                 SQLITE_STATIC);
        if (rc == SQLITE_OK) {
          rc = v.type == PrefType::Int
                   ? sqlite3_bind_int(stmt, 3, v.int_value)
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
    error = std::move(e);
  }
  // A failed COMMIT can leave the transaction open; an earlier failure always does.
  if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
  return false;
}

void PrefStore::log(bool error, const std::string& line) const {
  if (log_) log_(error, line);
}

std::string_view pref_type_name(PrefType type) { return type == PrefType::Int ? "int" : "float"; }

std::string format_pref_value(const PrefValue& value) {
  // fmt's default float format is the shortest text that reads back to the same float.
  return value.type == PrefType::Int ? fmt::format("{}", value.int_value)
                                     : fmt::format("{}", value.float_value);
}

std::string format_pref_line(std::string_view key, const PrefValue& value) {
  return fmt::format("{} {} {}", key, pref_type_name(value.type), format_pref_value(value));
}

}  // namespace eng
