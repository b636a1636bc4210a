/*
 * Reads the platform service settings and runs background requests whose results are delivered
 * from the frame loop. Each settings block is described as a table of member names and readers
 * that check a value before storing it. post() puts the blocking part of a request on its own
 * thread and queues a Pending entry; on_delayed_calls() later joins that thread, marks the task
 * done and runs the callback. Callbacks thus run on the thread that drives the frames, and only
 * the `finished` flag and what the work itself shares cross between threads. The same frame call
 * also feeds the watchdog.
 */
#include "engine/sdk/services.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/base/jsonc.hpp"
#include "engine/sdk/watchdog.hpp"

namespace eng::sdk {

namespace {

// Reads an object member by member; `fields` gives each known key a reader that
// returns an error text ("" when fine). Unknown keys are an error, so a misspelt
// setting is not silently ignored.
using Reader = std::function<std::string(const jsonc::Value&)>;

// Stops at the first problem, and members read before it have already been stored, so on false the
// target may be partly updated. A bad value gives a message such as: file:7:
// "watchdog.stall_seconds" must be a number of seconds from 0 to 3600.
bool read_object(const std::string& key, const jsonc::Value& v, const std::string& file,
                 const std::vector<std::pair<const char*, Reader>>& fields, std::string& error) {
  if (!v.is_object()) {
    error = fmt::format("{}:{}: \"{}\" must be an object", file, v.line, key);
    return false;
  }
  for (const auto& m : v.members()) {
    const Reader* r = nullptr;
    for (const auto& [name, reader] : fields)
      if (m.key == name) r = &reader;
    if (!r) {
      std::string known;
      for (const auto& [name, reader] : fields) known += (known.empty() ? "" : ", ") + std::string(name);
      error = fmt::format("{}:{}: \"{}\" has no member \"{}\" (it has: {})", file, m.value.line, key, m.key, known);
      return false;
    }
    if (std::string why = (*r)(m.value); !why.empty()) {
      error = fmt::format("{}:{}: \"{}.{}\" must be {}", file, m.value.line, key, m.key, why);
      return false;
    }
  }
  return true;
}

// The returned reader holds a reference to `out`, as do the other readers here, so `out` must
// outlive it. An empty address is accepted and means that none is configured.
Reader url_into(std::string& out) {
  return [&out](const jsonc::Value& v) -> std::string {
    if (!v.is_string()) return "a string";
    const std::string& s = v.as_string();
    if (!s.empty() && s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0)
      return "an http:// or https:// address, or empty";
    out = s;
    return "";
  };
}

Reader seconds_into(double& out, double min, double max) {
  return [&out, min, max](const jsonc::Value& v) -> std::string {
    // The finiteness test is separate because NaN compares false with both limits and would
    // otherwise pass as in range.
    if (!v.is_number() || !std::isfinite(v.as_number()) || v.as_number() < min || v.as_number() > max)
      return fmt::format("a number of seconds from {} to {}", min, max);
    out = v.as_number();
    return "";
  };
}

template <class T>
Reader count_into(T& out, long long min, long long max) {
  return [&out, min, max](const jsonc::Value& v) -> std::string {
    // The range is checked on the wide integer before the cast, so a caller must pass limits that
    // fit T. For max_bytes they are 64 and 16777216.
    if (!v.is_integer() || v.as_int() < min || v.as_int() > max)
      return fmt::format("a whole number from {} to {}", min, max);
    out = static_cast<T>(v.as_int());
    return "";
  };
}

Reader strings_into(std::vector<std::string>& out) {
  return [&out](const jsonc::Value& v) -> std::string {
    if (!v.is_array()) return "a list of strings";
    // Gathered aside first, so a list with one wrong item leaves `out` unchanged. A good list
    // replaces the old entries and does not add to them.
    std::vector<std::string> got;
    for (const auto& item : v.items()) {
      if (!item.is_string()) return "a list of strings";
      got.push_back(item.as_string());
    }
    out = std::move(got);
    return "";
  };
}

}  // namespace

// NotOurs leaves `out` and `error` untouched, so the caller can offer the key to another reader.
// Error comes with a text in `error`.
MemberResult read_config_member(const std::string& key, const jsonc::Value& v, const std::string& file,
                                ServicesConfig& out, std::string& error) {
  bool ok = true;
  if (key == "links") {
    LinkSettings& l = out.links;
    ok = read_object(
        key, v, file,
        {{"rate_us", url_into(l.rate_us)}, {"privacy", url_into(l.privacy)}, {"more_games", url_into(l.more_games)}},
        error);
  } else if (key == "watchdog") {
    ok = read_object(key, v, file, {{"stall_seconds", seconds_into(out.watchdog.stall_seconds, 0, 3600)}}, error);
  } else if (key == "ads") {
    ok = read_ads_config(v, file, out.ads, error);
  } else if (key == "remote_config") {
    RemoteConfigSettings& r = out.remote;
    ok = read_object(key, v, file,
                     {{"url", url_into(r.url)},
                      {"timeout_seconds", seconds_into(r.timeout_seconds, 0.05, 120)},
                      {"latency_seconds", seconds_into(r.latency_seconds, 0, 60)},
                      {"max_bytes", count_into(r.max_bytes, 64, 16 * 1024 * 1024)}},
                     error);
  } else if (key == "analytics") {
    AnalyticsSettings& a = out.analytics;
    ok = read_object(key, v, file,
                     {{"collector_url", url_into(a.collector_url)},
                      {"batch_size", count_into(a.batch_size, 1, 10000)},
                      {"timeout_seconds", seconds_into(a.timeout_seconds, 0.05, 120)},
                      {"retry_seconds", seconds_into(a.retry_seconds, 0.01, 3600)},
                      {"max_retry_seconds", seconds_into(a.max_retry_seconds, 0.01, 86400)},
                      {"dependency_status", count_into(a.dependency_status, 0, 100)}},
                     error);
  } else if (key == "android_bridge") {
    AndroidSettings& a = out.android;
    ok = read_object(key, v, file,
                     {{"classes", strings_into(a.classes)}, {"failing_calls", strings_into(a.failing_calls)}}, error);
  } else {
    return MemberResult::NotOurs;
  }
  return ok ? MemberResult::Ok : MemberResult::Error;
}

Services::Services(World& w) : world_(w) {}

// Destroying a std::thread that is still joinable ends the process, so each worker is joined
// first. Shutdown can therefore take as long as the slowest request still running.
Services::~Services() {
  // Workers end by their own timeouts; their answers are dropped with the world.
  for (auto& p : pending_)
    if (p->worker.joinable()) p->worker.join();
}

// The callback is not run before `latency` seconds of real time have passed, and never from inside
// post(), even with a latency of 0. `work` runs on another thread, so it must not touch world
// state, and an exception leaving it would end the process.
TaskPtr Services::post(double latency, std::function<void()> work, std::function<void(Task&)> deliver) {
  auto p = std::make_unique<Pending>();
  p->task = std::make_shared<Task>();
  p->due_real = world_.clock().real_time() + latency;
  p->deliver = std::move(deliver);
  // Without work the flag starts out true, so only the latency holds the entry back.
  p->finished = std::make_shared<std::atomic<bool>>(!work);
  if (work) {
    p->worker = std::thread([w = std::move(work), f = p->finished] {
      w();
      // The release store pairs with the acquire load in on_delayed_calls(), which makes
      // everything `work` wrote visible to the callback.
      f->store(true, std::memory_order_release);
    });
  }
  TaskPtr t = p->task;
  pending_.push_back(std::move(p));
  return t;
}

void Services::start_watchdog() {
  // The old watchdog is destroyed before a new one is made, so two never run side by side. A
  // stall_seconds of 0 leaves it off.
  watchdog_.reset();
  if (config.watchdog.stall_seconds > 0) watchdog_ = std::make_unique<Watchdog>(config.watchdog.stall_seconds);
}

void Services::on_delayed_calls() {
  // Comes before the early return, so the watchdog hears of frames with nothing pending too.
  if (watchdog_) watchdog_->beat(world_.clock().frame());
  if (pending_.empty()) return;
  double now = world_.clock().real_time();
  // An answer may post further requests: deliver from a snapshot of what was due.
  std::vector<std::unique_ptr<Pending>> due;
  for (size_t i = 0; i < pending_.size();) {
    Pending& p = *pending_[i];
    // The 1e-9 absorbs rounding in the sum: an entry posted at 10.0 with latency 0.5 is due at
    // 10.5 even if the clock lands a hair below. In deterministic mode the finished flag is
    // ignored, so the delivery frame depends on the clock and not on thread speed.
    bool ready = now + 1e-9 >= p.due_real && (deterministic || p.finished->load(std::memory_order_acquire));
    if (ready) {
      due.push_back(std::move(pending_[i]));
      // Erasing keeps the remaining entries in posting order, and the next one moves into slot i,
      // so i advances only when nothing was removed.
      pending_.erase(pending_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  for (auto& p : due) {
    if (p->worker.joinable()) p->worker.join();  // headless: the frame waits for the answer
    // Set before the callback, which may still mark the task failed; code that looks at the task
    // after this frame call sees both.
    p->task->done = true;
    if (p->deliver) p->deliver(*p->task);
  }
}

Services& services() { return world().module<Services>(); }

}  // namespace eng::sdk
