#pragma once
// The analytics SDK's durable queue: every event is committed to a SQLite file in
// the data directory before the call that sent it returns, and leaves the queue only
// once a collector has acknowledged it. Each event carries an id made of the
// installation's id and its sequence number, so a collector that receives a batch
// twice (an upload acknowledged but not yet removed when the process was killed, or
// an acknowledgement lost on the way) keeps it once.
//
// Upload: POST <collector_url> with {"events": [{"id", "sdk", "name", "params"}, ...]},
// oldest first, `batch_size` at a time; any 2xx answer acknowledges the batch.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace eng::sdk {

struct QueuedEvent {
  std::int64_t seq = 0;
  std::string id;
  std::string sdk;
  std::string name;
  std::string params;  // a JSON object, or empty
};

class AnalyticsQueue {
 public:
  // Opens (creating it when missing) `dir`/analytics.sqlite; nullptr with `error`.
  // Without `sync_to_disk` (a scratch directory) a commit reaches the file but is not
  // waited for on the disk.
  static std::unique_ptr<AnalyticsQueue> open(const std::filesystem::path& dir, std::string& error,
                                              bool sync_to_disk = true);
  ~AnalyticsQueue();
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  // Commits one event; false with `error` when the file cannot be written.
  bool append(const std::string& sdk, const std::string& name, const std::string& params, std::string& error);
  // The oldest `limit` events (all when 0).
  std::vector<QueuedEvent> pending(size_t limit = 0);
  size_t size();
  // Removes the events up to and including `seq`.
  bool remove_through(std::int64_t seq, std::string& error);
  // Uploads everything queued, batch by batch, until the queue is empty or an upload
  // fails. Returns the number of events acknowledged; `error` says why it stopped early.
  size_t upload(const std::string& collector_url, size_t batch_size, double timeout_seconds, std::string& error);

  static std::string batch_json(const std::vector<QueuedEvent>& batch);

 private:
  explicit AnalyticsQueue(sqlite3* db, std::string install_id) : db_(db), install_id_(std::move(install_id)) {}
  sqlite3* db_;
  std::string install_id_;
};

}  // namespace eng::sdk
