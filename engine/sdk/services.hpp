#pragma once
// The platform services beside the engine (remote configuration, analytics upload,
// the Android bridge) as a world module: their settings from the platform
// configuration, the data directory they keep files in, and the main-thread
// delivery of their asynchronous answers.
//
// Answers are delivered in the frame phase right after the delayed calls, never
// inside the call that asked. A request's work runs on a worker thread; its answer is
// due `latency` real seconds after it was asked. In a headless run (deterministic)
// the frame in which the answer is due waits for the worker (bounded by the
// request's own timeout), so the same script, content and server answers give the
// same trace; in the window an answer that is not ready yet comes in a later frame,
// and no frame ever waits.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/sdk/ads.hpp"

namespace eng::jsonc {
struct Value;
}

namespace eng::sdk {

// --- settings (docs/config.md) ------------------------------------------------------
struct RemoteConfigSettings {
  std::string url;               // the service's base address; empty: no service is reachable
  double timeout_seconds = 3;    // per request
  double latency_seconds = 0.2;  // real seconds before an answer is delivered
  size_t max_bytes = 64 * 1024;  // a larger answer is refused
};

struct AnalyticsSettings {
  std::string collector_url;  // where queued events are uploaded; empty: they stay queued
  int batch_size = 50;
  double timeout_seconds = 5;
  double retry_seconds = 2;        // first wait after a failed upload, doubled each time
  double max_retry_seconds = 300;  // the longest wait between uploads
  int dependency_status = 0;       // what the SDK's dependency check answers (0: available)
};

struct AndroidSettings {
  // The Android classes the simulated bridge can find (platform "android" only);
  // every lookup and static call is recorded and traced as "android".
  std::vector<std::string> classes;
  // Static calls that raise an error, as "Class.method".
  std::vector<std::string> failing_calls;
};

// Addresses the menu opens. Empty: the scene's own (the pages shipped in
// content/pages). A relative address names a file of the content directory.
struct LinkSettings {
  std::string rate_us;     // the store page of the app; the app's identifier is appended
  std::string privacy;     // the privacy policy
  std::string more_games;  // the publisher's other games
};

struct WatchdogSettings {
  double stall_seconds = 5;  // a frame longer than this is a stall (0: no watchdog)
};

struct ServicesConfig {
  LinkSettings links;
  WatchdogSettings watchdog;
  AdsSettings ads;
  RemoteConfigSettings remote;
  AnalyticsSettings analytics;
  AndroidSettings android;
};

enum class MemberResult { NotOurs, Ok, Error };
// Reads one top-level member of the platform configuration if it belongs to the
// services ("links", "ads", "remote_config", "analytics", "android_bridge", "watchdog"). A malformed member is an
// error "file:line: reason".
MemberResult read_config_member(const std::string& key, const jsonc::Value& v, const std::string& file,
                                ServicesConfig& out, std::string& error);

// --- asynchronous answers ------------------------------------------------------------
// What a script waits on: done once its answer has been delivered on the main thread.
struct Task {
  bool done = false;
  bool failed = false;
  std::string error;  // when failed
};
using TaskPtr = std::shared_ptr<Task>;

class Services : public World::Module {
 public:
  explicit Services(World& w);
  ~Services() override;

  World& world() { return world_; }
  ServicesConfig config;
  std::filesystem::path data_dir;  // empty: nothing is kept between runs
  bool sync_to_disk = true;        // false for a scratch directory removed at the program's end
  bool deterministic = true;       // headless: see the top of this file

  // Runs `work` on a worker thread (it must end by itself within its own timeout),
  // then, on the main thread once the answer is due, `deliver` with the task to
  // complete. `deliver` sets the task's fields and runs whatever the answer starts.
  // A task with no work answers after the latency alone.
  TaskPtr post(double latency, std::function<void()> work, std::function<void(Task&)> deliver);

  void on_delayed_calls() override;
  size_t pending() const { return pending_.size(); }
  // Starts the main thread's watchdog (config.watchdog); the world's thread is the main thread.
  void start_watchdog();

 private:
  struct Pending {
    TaskPtr task;
    double due_real = 0;
    std::function<void(Task&)> deliver;
    std::shared_ptr<std::atomic<bool>> finished;
    std::thread worker;
  };
  World& world_;
  std::vector<std::unique_ptr<Pending>> pending_;
  std::unique_ptr<class Watchdog> watchdog_;
};

// The services of the current world (made on first use).
Services& services();

}  // namespace eng::sdk
