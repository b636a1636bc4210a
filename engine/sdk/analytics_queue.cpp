/*
 * Keeps events in an SQLite file and sends them to a collector as JSON batches. Appended rows wait
 * in order of their sequence number; an upload reads the oldest ones, posts them, and deletes them
 * only after the post has succeeded. An event can therefore be sent twice but is not dropped by a
 * failed post, and since its id is built from the stored install id and its sequence number, a
 * repeat carries the same id. Several connections may have the file open at once.
 */
#include "engine/sdk/analytics_queue.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <random>

#include "engine/base/jsonc.hpp"
#include "engine/sdk/http.hpp"

namespace eng::sdk {

namespace {

constexpr int kBusyMs = 50;  // another process uploading the same queue holds it briefly

std::string last_error(sqlite3* db) { return sqlite3_errmsg(db); }

// Changes the error only on failure. The message is allocated by SQLite, so it must go back
// through sqlite3_free, which accepts null.
bool exec(sqlite3* db, const char* sql, std::string& error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  error = msg ? msg : "unknown error";
  sqlite3_free(msg);
  return false;
}

// A prepared statement, finalized with its scope.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  // If the SQL does not compile, the statement stays null: callers test for that, and finalizing
  // null does nothing.
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
  explicit operator bool() const { return s != nullptr; }
  // Copies the text, since SQLite's pointer is valid only until the next step or finalize; a NULL
  // column reads as empty.
  std::string text(int col) const {
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
};

// Two 32-bit draws, each padded to 8 hex digits, so the id always has 16: draws of 0x1f and 0xabc
// can give "0000001f00000abc".
std::string new_install_id() {
  std::random_device rd;
  return fmt::format("{:08x}{:08x}", rd(), rd());
}

}  // namespace

std::unique_ptr<AnalyticsQueue> AnalyticsQueue::open(const std::filesystem::path& dir, std::string& error,
                                                     bool sync_to_disk) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path path = dir / "analytics.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails; it holds the reason and still has
    // to be closed.
    error = fmt::format("{}: {}", path.string(), db ? last_error(db) : "cannot open");
    sqlite3_close(db);
    return nullptr;
  }
  // A statement that meets another connection's lock retries for up to this long before it fails
  // as busy.
  sqlite3_busy_timeout(db, kBusyMs);
  // The chain stops at the first failure and keeps its message. WAL lets one connection read while
  // another writes. AUTOINCREMENT matters for the ids: without it, numbering would start again at
  // 1 once an upload had emptied the table, and old ids would be reused.
  bool ok = exec(db, "PRAGMA journal_mode = WAL", error) &&
            exec(db, sync_to_disk ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF", error) &&
            exec(db,
                 "CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, sdk TEXT NOT NULL, "
                 "name TEXT NOT NULL, params TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
                 error);
  std::string install;
  if (ok) {
    Stmt get(db, "SELECT value FROM meta WHERE key = 'install_id'");
    if (get && sqlite3_step(get.s) == SQLITE_ROW) install = get.text(0);
    // Only the first open of a file makes an id; later ones read it back, so event ids stay the
    // same across runs.
    if (install.empty()) {
      install = new_install_id();
      Stmt put(db, "INSERT OR IGNORE INTO meta (key, value) VALUES ('install_id', ?)");
      sqlite3_bind_text(put.s, 1, install.c_str(), -1, SQLITE_TRANSIENT);
      ok = put && sqlite3_step(put.s) == SQLITE_DONE;
      if (!ok) error = last_error(db);
    }
  }
  if (!ok) {
    error = fmt::format("{}: {}", path.string(), error);
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<AnalyticsQueue>(new AnalyticsQueue(db, install));
}

AnalyticsQueue::~AnalyticsQueue() { sqlite3_close(db_); }

bool AnalyticsQueue::append(const std::string& sdk, const std::string& name, const std::string& params,
                            std::string& error) {
  // No transaction is open, so the insert commits by itself: once this returns true, the row is
  // visible to other connections.
  Stmt put(db_, "INSERT INTO events (sdk, name, params) VALUES (?, ?, ?)");
  if (!put) {
    error = last_error(db_);
    return false;
  }
  sqlite3_bind_text(put.s, 1, sdk.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(put.s, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(put.s, 3, params.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(put.s) != SQLITE_DONE) {
    error = last_error(db_);
    return false;
  }
  return true;
}

std::vector<QueuedEvent> AnalyticsQueue::pending(size_t limit) {
  std::vector<QueuedEvent> out;
  Stmt q(db_, "SELECT seq, sdk, name, params FROM events ORDER BY seq LIMIT ?");
  if (!q) return out;
  // A limit of 0 means all events: SQLite takes a negative LIMIT as none.
  sqlite3_bind_int64(q.s, 1, limit ? static_cast<sqlite3_int64>(limit) : -1);
  while (sqlite3_step(q.s) == SQLITE_ROW) {
    QueuedEvent e;
    e.seq = sqlite3_column_int64(q.s, 0);
    // Install id "0000001f00000abc" and sequence number 7 give "0000001f00000abc-7".
    e.id = fmt::format("{}-{}", install_id_, e.seq);
    e.sdk = q.text(1);
    e.name = q.text(2);
    e.params = q.text(3);
    out.push_back(std::move(e));
  }
  return out;
}

size_t AnalyticsQueue::size() {
  Stmt q(db_, "SELECT COUNT(*) FROM events");
  return q && sqlite3_step(q.s) == SQLITE_ROW ? static_cast<size_t>(sqlite3_column_int64(q.s, 0)) : 0;
}

// Deleting by upper bound is right only for a batch taken from the oldest end, as pending() does.
// If 4, 5 and 6 were sent while 7 was appended, removing through 6 leaves 7. Rows that are already
// gone are not an error.
bool AnalyticsQueue::remove_through(std::int64_t seq, std::string& error) {
  Stmt del(db_, "DELETE FROM events WHERE seq <= ?");
  if (!del) {
    error = last_error(db_);
    return false;
  }
  sqlite3_bind_int64(del.s, 1, seq);
  if (sqlite3_step(del.s) != SQLITE_DONE) {
    error = last_error(db_);
    return false;
  }
  return true;
}

// The parameters are already JSON text and go in unquoted; escaping them would turn the object
// into a string.
std::string AnalyticsQueue::batch_json(const std::vector<QueuedEvent>& batch) {
  std::string s = "{\"events\":[";
  for (size_t i = 0; i < batch.size(); ++i) {
    const QueuedEvent& e = batch[i];
    if (i) s += ',';
    s += "{\"id\":";
    jsonc::append_json_string(s, e.id);
    s += ",\"sdk\":";
    jsonc::append_json_string(s, e.sdk);
    s += ",\"name\":";
    jsonc::append_json_string(s, e.name);
    s += ",\"params\":";
    s += e.params.empty() ? "{}" : e.params;
    s += '}';
  }
  return s + "]}";
}

// Sends batch after batch until the queue is empty: 250 events in batches of 100 go as 100, 100
// and 50, and return 250. On an error the count covers the batches already sent and removed, so a
// nonzero result can come with an error.
size_t AnalyticsQueue::upload(const std::string& collector_url, size_t batch_size, double timeout_seconds,
                              std::string& error) {
  size_t sent = 0;
  if (collector_url.empty()) {
    error = "no collector address is configured";
    return 0;
  }
  for (;;) {
    std::vector<QueuedEvent> batch = pending(batch_size);
    if (batch.empty()) return sent;
    HttpAnswer a = http_post_json(collector_url, batch_json(batch), {}, timeout_seconds, 64 * 1024);
    if (!a.ok()) {
      error = a.error;
      return sent;
    }
    // If the delete fails, the batch has been delivered but stays queued and is not counted; the
    // next upload sends it again under the same ids.
    if (!remove_through(batch.back().seq, error)) return sent;
    sent += batch.size();
  }
}

}  // namespace eng::sdk
