// The remote configuration: the start-up routine against a real HTTP server on
// loopback (fine, down, slow, garbage, wrong types, oversized, a refused sign-in),
// the four values landing in the ad manager with their clamps, and the cache.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "engine/base/log.hpp"
#include "engine/content/resources.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/services.hpp"
#include "game/ads/AdManager.hpp"
#include "game/services/Remteconfg.hpp"
#include "tests/support/ad_manager.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/trace_capture.hpp"

namespace fs = std::filesystem;
using test_support::HttpServer;

namespace {

// A world with the ad manager (and its native wrapper) and the remote config script.
struct Game {
  eng::World w;
  test_support::TraceCapture cap;
  // Borrowed pointers: attach() hands each script to its game object in `w`, so they are valid
  // only while that world lives.
  AdManager* ads = nullptr;
  NativeBanner* native = nullptr;
  Remteconfg* rc = nullptr;

  // Settings go into Services before any frame runs, because the script reads them only once the
  // world is stepped. `data_dir` is the caller's, so two Games given the same directory act as two
  // launches of one install.
  Game(const std::string& url, const fs::path& data_dir, double timeout = 2) {
    eng::set_log_to_stderr(false);
    w.set_trace(&cap.writer);
    w.module<eng::Resources>().set_dir(EXPECTING_CONTENT_DIR);  // the build's own StoreData
    auto& svc = w.module<eng::sdk::Services>();
    svc.config.remote.url = url;
    svc.config.remote.timeout_seconds = timeout;
    // Small enough that the 100000-byte answer below exceeds it, while the 2000 nested brackets
    // fit and have to be rejected as content.
    svc.config.remote.max_bytes = 4096;
    svc.data_dir = data_dir;
    ads = &test_support::make_ad_manager(w);
    native = ads->Native.get();
    // 30 differs from the floor of 10 and from the cached 40, so a test can tell an untouched
    // value from a clamped or a cached one.
    ads->RefreshTime = 30;  // as a scene would set it
    eng::GameObject& o = ads->game_object();
    auto r = eng::ScriptRegistry::instance().find("Remteconfg")->create();
    // Taken before the move, since `r` is empty after attach().
    rc = static_cast<Remteconfg*>(r.get());
    o.attach(std::move(r));
  }
  // The log switch is global to the process, so it is put back for the tests that follow.
  ~Game() { eng::set_log_to_stderr(true); }
  // Game time, not wall time: 2 s is 120 frames of 1/60 s, and the added 0.5 rounds the product to
  // the nearest frame.
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
    }
  }
  std::vector<std::string> logs() {
    std::vector<std::string> out;
    for (auto& e : cap.all())
      // Only the remote configuration's lines: the ad manager's own are not this test's business.
      if (e["e"] == "log") {
        std::string msg = e["msg"];
        // rfind with position 0 can match only at the start of the text, so this is a prefix test.
        if (msg.find("settings") != std::string::npos || msg.rfind("Remote configuration", 0) == 0) out.push_back(msg);
      }
    return out;
  }
};

// Declare it before the Game that uses it: locals are destroyed in reverse order, so the directory
// is removed only after the world is gone.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/expecting-rc-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Compared as whole strings, so a change of wording in the script must be made here too. Which of
// the three appears tells where the values came from.
const char* kRemoteLine = "New settings loaded this session; update values accordingly.";
const char* kCachedLine = "No settings loaded this session; using cached values from a previous session.";
const char* kDefaultLine = "No settings loaded this session and no local cache file exists; using default values.";

// A server that signs in and answers the fetch with `doc`.
void serve(HttpServer& s, std::string doc) {
  s.on_post("/rc/auth/anonymous",
            [](auto&, httplib::Response& res) { res.set_content(R"({"token":"t-123"})", "application/json"); });
  // `doc` is captured by value because the handler runs on the server's thread after serve() has
  // returned.
  s.on_post("/rc/fetch", [doc](auto&, httplib::Response& res) { res.set_content(doc, "application/json"); });
}

}  // namespace

// Both times have a floor of 10 in the ad manager only: a fetched 5 and 9.99 become 10 and 10
// there while the script still holds 5 and 9.99, and 12.5 passes unchanged.
TEST(RemoteConfig, FetchedValuesReachTheAdManagerWithTheirClamps) {
  struct Case {
    const char* settings;
    float refresh, delay;  // the ad manager's copies
    float rc_refresh, rc_delay;
    bool native_on;
  } cases[] = {
      {R"("WontToShowAd":true,"RefreshTime":25,"DelayTime":12.5)", 25, 12.5f, 25, 12.5f, true},
      {R"("WontToShowAd":false,"RefreshTime":5,"DelayTime":9.99)", 10, 10, 5, 9.99f, false},
      {R"("WontToShowAd":true,"RefreshTime":-3,"DelayTime":10)", 10, 10, -3, 10, true},
      // Wrong types read as the defaults: false, 0, 0.
      {R"("WontToShowAd":1,"RefreshTime":"soon","DelayTime":[30])", 10, 10, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    HttpServer server;
    serve(server, std::string(R"({"assignmentId":"A-7","settings":{)") + c.settings + "}}");
    // A new directory for each case, so no token or cached values from the case before can stand
    // in for a fetch.
    TempDir dir;
    Game g(server.url("/rc"), dir.path);
    g.seconds(2);
    EXPECT_FLOAT_EQ(g.ads->RefreshTime, c.refresh);
    EXPECT_FLOAT_EQ(g.ads->adDelayInterTime, c.delay);
    EXPECT_FLOAT_EQ(g.rc->refreshTime, c.rc_refresh);  // the script keeps what came
    EXPECT_FLOAT_EQ(g.rc->delayTime, c.rc_delay);
    EXPECT_EQ(g.native->WontToShowAd, c.native_on);
    EXPECT_EQ(g.rc->assignmentId, "A-7");
    EXPECT_EQ(g.logs(), std::vector<std::string>{kRemoteLine});
  }
}

TEST(RemoteConfig, SignsInOnceKeepsTheTokenPrivateAndSendsZeroAttributes) {
  HttpServer server;
  serve(server, R"({"settings":{"NativeID":"ca-native-1"}})");
  TempDir dir;
  {
    Game g(server.url("/rc"), dir.path);
    g.ads->AdmobNativeID = "scene-unit";
    g.seconds(2);
    EXPECT_EQ(g.ads->AdmobNativeID, "ca-native-1");
  }
  // The `struct` keyword is needed, since the function stat() hides the type of the same name.
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / "remote-config-token").c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    Game g(server.url("/rc"), dir.path);  // the next launch is already signed in
    g.seconds(2);
  }
  auto seen = server.requests();
  // Three requests for two launches: sign-in and fetch, then a fetch alone with the stored token.
  // It is an ASSERT because the indexing below relies on the count.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].path, "/rc/auth/anonymous");
  EXPECT_EQ(seen[1].path, "/rc/fetch");
  EXPECT_EQ(seen[1].authorization, "Bearer t-123");
  // Compared as text, so key order matters as well as the values.
  EXPECT_EQ(seen[1].body, R"({"userAttributes":{"expansionFlag":false},"appAttributes":{"level":0,"score":0}})");
  EXPECT_EQ(seen[2].path, "/rc/fetch");
}

TEST(RemoteConfig, AnEmptyNativeIdLeavesTheUnitAlone) {
  HttpServer server;
  serve(server, R"({"settings":{"NativeID":""}})");
  TempDir dir;
  Game g(server.url("/rc"), dir.path);
  g.ads->AdmobNativeID = "scene-unit";
  g.seconds(2);
  EXPECT_EQ(g.ads->AdmobNativeID, "scene-unit");
}

// The good run leaves both a token and a cache in `dir`, and the later Games depend on both.
TEST(RemoteConfig, AFailedFetchUsesTheCacheOrTheDefaults) {
  TempDir dir;
  {
    HttpServer good;
    serve(good, R"({"settings":{"WontToShowAd":true,"RefreshTime":40,"DelayTime":20}})");
    Game g(good.url("/rc"), dir.path);
    g.seconds(2);
    ASSERT_FLOAT_EQ(g.ads->RefreshTime, 40);
  }
  // Each bad answer falls back to the values cached by the good one.
  struct Bad {
    const char* name;
    std::function<void(const httplib::Request&, httplib::Response&)> answer;
  } bads[] = {
      {"garbage", [](auto&, auto& res) { res.set_content("<html>oops", "text/html"); }},
      {"not an object", [](auto&, auto& res) { res.set_content("[1,2,3]", "application/json"); }},
      {"no settings", [](auto&, auto& res) { res.set_content(R"({"assignmentId":"x"})", "application/json"); }},
      {"deeply nested", [](auto&, auto& res) { res.set_content(std::string(2000, '['), "application/json"); }},
      {"oversized", [](auto&, auto& res) { res.set_content(std::string(100000, ' ') + "{}", "application/json"); }},
      {"server error", [](auto&, auto& res) { res.status = 500; }},
      {"refused sign-in", [](auto&, auto& res) { res.status = 401; }},
      {"slow",
       [](auto&, auto& res) {
         // Longer than the 0.4 s timeout, so the client must give up before the answer is sent.
         std::this_thread::sleep_for(std::chrono::milliseconds(900));
         res.set_content("{}", "application/json");
       }},
  };
  for (auto& bad : bads) {
    SCOPED_TRACE(bad.name);
    HttpServer server;
    // No sign-in route is registered here: the launch gets as far as the fetch on the token kept
    // from the good run.
    server.on_post("/rc/fetch", bad.answer);
    auto t0 = std::chrono::steady_clock::now();
    Game g(server.url("/rc"), dir.path, /*timeout=*/0.4);
    g.seconds(2);
    // Real time, unlike seconds(): a slow server may hold the game up only for about its timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_FLOAT_EQ(g.ads->RefreshTime, 40);
    EXPECT_FLOAT_EQ(g.ads->adDelayInterTime, 20);
    auto logs = g.logs();
    // The reason for the failure comes first, then the line naming the fallback.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("Remote configuration: the fetch failed"), std::string::npos) << logs[0];
    EXPECT_EQ(logs[1], kCachedLine);
  }
  // Without a cache: the defaults, which switch native ads off.
  fs::remove(dir.path / "remote-config-cache.json");
  HttpServer down;
  down.on_post("/rc/fetch", [](auto&, auto& res) { res.status = 503; });
  Game g(down.url("/rc"), dir.path);
  g.seconds(2);
  // The default 0 raised to the floor. The scene's 30 is gone, so defaults are applied and not
  // merely skipped.
  EXPECT_FLOAT_EQ(g.ads->RefreshTime, 10);
  EXPECT_FLOAT_EQ(g.ads->adDelayInterTime, 10);
  EXPECT_FALSE(g.native->WontToShowAd);
  EXPECT_EQ(g.logs().back(), kDefaultLine);
}

// Unlike a failed fetch, a failed sign-in applies not even the defaults, which would have given
// 10, 10 and native ads off.
TEST(RemoteConfig, NoServiceLeavesTheAdManagerAsTheSceneSetIt) {
  TempDir dir;
  for (std::string url : {std::string(), std::string("http://127.0.0.1:9/rc")}) {
    SCOPED_TRACE(url);
    Game g(url, dir.path, 0.3);
    g.seconds(2);
    // The sign-in fails, the routine ends, and nothing is applied.
    EXPECT_FLOAT_EQ(g.ads->RefreshTime, 30);
    // Neither Game nor make_ad_manager sets this, so 15 is the ad manager's own initial value.
    EXPECT_FLOAT_EQ(g.ads->adDelayInterTime, 15);
    EXPECT_TRUE(g.native->WontToShowAd);
    EXPECT_TRUE(g.logs().empty());
  }
}
