// Analytics: the facade's event names, "ad_impression" with its six parameters, the
// dependency check, and the durable queue: events kept while the collector is down,
// uploaded once it is up, a batch sent again after a lost acknowledgement carrying
// the same ids.
#include "engine/sdk/analytics.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/analytics_queue.hpp"
#include "engine/sdk/services.hpp"
#include "game/ads/AdManager.hpp"
#include "game/services/Analytics.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/trace_capture.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/expecting-an-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

template <class T>
T& add_script(eng::GameObject& o, const char* type) {
  auto b = eng::ScriptRegistry::instance().find(type)->create();
  T& t = static_cast<T&>(*b);
  o.attach(std::move(b));
  return t;
}

void frames(eng::World& w, int n) {
  for (int i = 0; i < n; ++i) {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
}

// Waits (really) until `pred` holds or 5 s have passed.
template <class P>
bool eventually(P pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

}  // namespace

TEST(Analytics, FacadeNamesAndTheirReceivers) {
  eng::World w;
  test_support::TraceCapture cap;
  w.set_trace(&cap.writer);
  auto& o = w.create_object("Analytics");
  auto& m = add_script<AnalyticsManager>(o, "AnalyticsManager");
  frames(w, 1);
  EXPECT_EQ(AnalyticsManager::instance.get(), &m);
  m.ADS("Reward");
  m.MainMenu("");
  m.levels("Stage", 10);
  m.test("Open");
  m.Levels(3, "_Start");
  m.Levels(-2, "x");
  m.Garage("Buy");
  m.SendCustomMessage("Hello");
  m.FCAnalyticsEvent("Level", 7);
  std::vector<std::string> got;
  for (auto& e : cap.events("analytics"))
    got.push_back(e["sdk"].get<std::string>() + ":" + e["name"].get<std::string>());
  EXPECT_EQ(
      got, (std::vector<std::string>{"app:ADS_Reward", "app:MainMenu_", "app:Stage10", "app:Open1", "app:Level_3_Start",
                                     "app:Level_-2x", "app:Garage_Buy", "app:Hello", "engine:Level7"}));
}

TEST(Analytics, EveryPaidImpressionIsOneAdImpressionEvent) {
  eng::World w;
  test_support::TraceCapture cap;
  w.set_trace(&cap.writer);
  auto& o = w.create_object("AdManager");
  auto& ads = add_script<AdManager>(o, "AdManager");
  for (const char* format : {"INTER", "REWARDED", "BANNER", "MREC"})
    ads.OnAdRevenuePaidEvent("unit", eng::sdk::AdInfo{"TestNetwork", std::string("unit-") + format, format, 0.0125});
  auto events = cap.events("analytics");
  ASSERT_EQ(events.size(), 4u);
  for (auto& e : events) EXPECT_EQ(e["name"], "ad_impression");
  // The parameters in their order, the platform and currency fixed.
  EXPECT_NE(
      cap.text().find(
          R"("params":{"ad_platform":"AppLovin","ad_source":"TestNetwork","ad_unit_name":"unit-REWARDED","ad_format":"REWARDED","value":0.0125,"currency":"USD"})"),
      std::string::npos);
}

TEST(Analytics, TheDependencyCheckSetsTheAppOrLogsItsStatus) {
  for (int status : {0, 2}) {
    SCOPED_TRACE(status);
    eng::World w;
    test_support::TraceCapture cap;
    w.set_trace(&cap.writer);
    eng::set_log_to_stderr(false);
    w.module<eng::sdk::Services>().config.analytics.dependency_status = status;
    auto& o = w.create_object("Firebase");
    auto& f = add_script<FirebaseAnalytics>(o, "FirebaseAnalytics");
    frames(w, 30);
    eng::set_log_to_stderr(true);
    EXPECT_EQ(f.app, status == 0 ? "default" : "");
    EXPECT_EQ(cap.events("log").size(), status == 0 ? 0u : 1u);
  }
}

TEST(Analytics, QueuedEventsWaitForTheCollectorAndArriveOnce) {
  TempDir dir;
  // The collector is down (nothing listens): events are kept.
  {
    eng::World w;
    auto& svc = w.module<eng::sdk::Services>();
    svc.data_dir = dir.path;
    svc.config.analytics.collector_url = "http://127.0.0.1:9/collect";
    svc.config.analytics.timeout_seconds = 0.2;
    for (int i = 0; i < 30; ++i) eng::sdk::analytics_event("app", "e" + std::to_string(i));
    EXPECT_EQ(eng::sdk::analytics_queued(), 30u);
  }
  // Back up, but the first answer is lost: the batch comes again with the same ids.
  test_support::HttpServer collector;
  std::mutex mu;
  std::vector<std::string> ids;
  int calls = 0;
  collector.on_post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mu);
    json batch = json::parse(req.body);
    for (auto& e : batch["events"]) ids.push_back(e["id"]);
    res.status = ++calls == 1 ? 500 : 200;
  });
  {
    eng::World w;
    auto& svc = w.module<eng::sdk::Services>();
    svc.data_dir = dir.path;
    svc.config.analytics.collector_url = collector.url("/collect");
    svc.config.analytics.batch_size = 20;
    svc.config.analytics.retry_seconds = 0.05;
    eng::sdk::analytics_event("app", "late", {{"k", eng::sdk::AnalyticsParam::Kind::Number, {}, 2}});
    EXPECT_TRUE(eventually([] { return eng::sdk::analytics_queued() == 0; }));
  }
  std::lock_guard<std::mutex> lock(mu);
  std::set<std::string> unique(ids.begin(), ids.end());
  EXPECT_EQ(unique.size(), 31u);  // every event, once after dedup by id
  EXPECT_EQ(ids.size(), 51u);     // the first batch of 20 sent twice
}
