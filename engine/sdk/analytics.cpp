/*
 * Traces analytics calls and keeps events on disk until they are uploaded. An event's parameters
 * become JSON, which goes, except for the "second" SDK, to the current world's AnalyticsState;
 * that appends it to the queue on the calling thread and then wakes a worker thread, if a
 * collector is configured. The worker drains the same file through a second connection, so the
 * only changing members the two threads share are the stop and wake flags, under one mutex.
 * Without a current world, starts and events are dropped.
 */
#include "engine/sdk/analytics.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/base/jsonc.hpp"
#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/analytics_queue.hpp"

namespace eng::sdk {

namespace {

// The queue of a world, and the worker that uploads it.
class AnalyticsState : public World::Module {
 public:
  explicit AnalyticsState(World& w) {
    Services& s = w.module<Services>();
    settings_ = s.config.analytics;
    // With no data directory queue_ stays null, which makes add() do nothing and queued() return
    // 0.
    if (s.data_dir.empty()) return;
    dir_ = s.data_dir;
    sync_ = s.sync_to_disk;
    std::string error;
    queue_ = AnalyticsQueue::open(dir_, error, sync_);
    if (!queue_) {
      log_fault("Analytics: events are not kept (" + error + "); they are sent nowhere.");
      return;
    }
    // Started last: settings_ and dir_ no longer change, so the worker reads them without the
    // lock, and the open above has already created the tables and the install id that the worker's
    // own open will find.
    if (!settings_.collector_url.empty()) worker_ = std::thread([this] { upload_loop(); });
  }
  ~AnalyticsState() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    // The worker uses this object's members, so it must end before they are destroyed. It looks at
    // stop_ only between uploads, so the join waits for one that is running.
    if (worker_.joinable()) worker_.join();
  }

  void add(std::string_view sdk, std::string_view name, const std::string& params) {
    if (!queue_) return;
    std::string error;
    if (!queue_->append(std::string(sdk), std::string(name), params, error)) {
      // Only the first of a run of failures is logged; the next successful append re-arms the
      // message.
      if (!append_failed_) log_fault("Analytics: an event could not be kept (" + error + ").");
      append_failed_ = true;
      return;
    }
    append_failed_ = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      wake_ = true;
    }
    cv_.notify_one();
  }

  size_t queued() { return queue_ ? queue_->size() : 0; }

 private:
  // Uploads whenever there is something new, and after a failure waits
  // retry_seconds, doubled each time up to max_retry_seconds.
  void upload_loop() {
    std::string error;
    auto q = AnalyticsQueue::open(dir_, error, sync_);  // its own connection
    if (!q) return;
    double wait = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        // After a failure only stop_ ends the wait early; new events do not shorten it.
        if (wait > 0)
          cv_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return stop_; });
        else
          cv_.wait(lock, [this] { return stop_ || wake_; });
        if (stop_) return;
        // Cleared before the upload, not after it: an event added meanwhile sets the flag again
        // and causes another pass.
        wake_ = false;
      }
      // upload() writes the error only on failure, so an old text left here would count as a new
      // failure.
      error.clear();
      q->upload(settings_.collector_url, static_cast<size_t>(settings_.batch_size), settings_.timeout_seconds, error);
      // With retry_seconds 2 and max_retry_seconds 10, failures in a row wait 2, 4, 8, 10, 10
      // seconds; one success resets this to 0.
      if (error.empty())
        wait = 0;
      else
        wait = wait == 0 ? settings_.retry_seconds : std::min(wait * 2, settings_.max_retry_seconds);
    }
  }

  AnalyticsSettings settings_;
  std::filesystem::path dir_;
  bool sync_ = true;
  std::unique_ptr<AnalyticsQueue> queue_;
  bool append_failed_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false, wake_ = false;
  std::thread worker_;
};

// One parameter "mode" with the string "hard" gives {"mode":"hard"}. No parameters give an empty
// string, not "{}": the trace then leaves the field out, and the queue's batch_json puts "{}" in
// its place.
std::string params_json(const std::vector<AnalyticsParam>& params) {
  if (params.empty()) return {};
  std::string obj = "{";
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) obj += ",";
    jsonc::append_json_string(obj, params[i].name);
    obj += ":";
    if (params[i].kind == AnalyticsParam::Kind::String)
      jsonc::append_json_string(obj, params[i].s);
    else
      jsonc::append_json_number(obj, params[i].n);
  }
  return obj + "}";
}

}  // namespace

void analytics_start(std::string_view sdk) {
  if (TraceWriter* t = World::current() ? World::current()->trace() : nullptr)
    t->begin("analytics").str("sdk", sdk).str("name", "start").end();
}

void analytics_event(std::string_view sdk, std::string_view name, const std::vector<AnalyticsParam>& params) {
  World* w = World::current();
  if (!w) return;
  std::string obj = params_json(params);
  // Kept first, then traced: an event in the trace is an event on disk.
  if (sdk != "second") w->module<AnalyticsState>().add(sdk, name, obj);
  if (TraceWriter* t = w->trace()) {
    t->begin("analytics").str("sdk", sdk).str("name", name);
    if (!obj.empty()) t->raw("params", obj);
    t->end();
  }
}

// The task shares ownership of the status, so it can still write after the caller has dropped the
// result. Until it has run, the status reads 0, the same as "available", so wait for the task
// before reading it.
DependencyCheck analytics_check_dependencies() {
  DependencyCheck c;
  Services& s = services();
  c.task = s.post(s.config.remote.latency_seconds, nullptr,
                  [status = c.status, want = s.config.analytics.dependency_status](Task&) { *status = want; });
  return c;
}

size_t analytics_queued() {
  World* w = World::current();
  return w ? w->module<AnalyticsState>().queued() : 0;
}

}  // namespace eng::sdk
