/*
 * Signs in to a configuration service over HTTP, fetches the app's settings and hands them out as
 * typed values. Requests go through Services::post: a worker runs http_post_json and fills a
 * shared HttpAnswer, then a callback delivered from the frame loop reads it and updates the token
 * or the configuration. A fetch that fails falls back to the cached document and then to an empty
 * one, and subscribers learn which of these they got. Signing in first is not enforced: a fetch
 * without a token simply carries no Authorization header. The service itself is created on first
 * use and belongs to the world.
 */
#include "engine/sdk/remote_config.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/base/log.hpp"
#include "engine/sdk/http.hpp"

namespace eng::sdk {

// ---------------------------------------------------------------------------
// AppConfig

const jsonc::Value* AppConfig::value(const std::string& key) const { return settings_.find(key); }

bool AppConfig::get_bool(const std::string& key, bool def) const {
  const jsonc::Value* v = value(key);
  // No conversion between kinds: a number 1 or a string "true" reads as the default, just like a
  // missing key.
  return v && v->is_bool() ? v->as_bool() : def;
}

float AppConfig::get_float(const std::string& key, float def) const {
  const jsonc::Value* v = value(key);
  if (!v || !v->is_number()) return def;
  // The range has to be checked on the double, because converting one that is out of a float's
  // range is undefined behaviour. A setting of 1e39 therefore gives the default.
  double d = v->as_number();
  // A value a float cannot hold is not a value of this key.
  if (!std::isfinite(d) || std::fabs(d) > 3.4e38) return def;
  return static_cast<float>(d);
}

std::string AppConfig::get_string(const std::string& key, const std::string& def) const {
  const jsonc::Value* v = value(key);
  return v && v->is_string() ? v->as_string() : def;
}

bool AppConfig::set_document(const jsonc::Value& doc, std::string& why) {
  if (!doc.is_object()) {
    why = fmt::format("the document is {}, not an object", doc.kind_name());
    return false;
  }
  const jsonc::Value* settings = doc.find("settings");
  const jsonc::Value* id = doc.find("assignmentId");
  if (!settings || !settings->is_object()) {
    why = "the document has no \"settings\" object";
    return false;
  }
  if (id && !id->is_string()) {
    why = "\"assignmentId\" is not a string";
    return false;
  }
  // Assigned only after all the checks have passed, so a rejected document leaves the previous
  // settings and id in place. A document without an assignmentId is accepted and resets the id to
  // empty.
  settings_ = *settings;
  assignment_id_ = id ? id->as_string() : std::string();
  return true;
}

void AppConfig::clear() {
  settings_ = jsonc::Value();
  assignment_id_.clear();
}

namespace {

// ---------------------------------------------------------------------------
// Files in the data directory

bool read_file(const std::filesystem::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Written whole or not at all: a temporary file, flushed, then renamed over.
bool write_file_atomic(const std::filesystem::path& p, const std::string& text, bool owner_only) {
  // The temporary file sits next to the target, so the rename stays within one file system and can
  // replace the old file in one step. A failure before that leaves the old file as it was.
  std::filesystem::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Done before the text is written, so the content never sits in the file under wider
    // permissions. The rename keeps the mode.
    if (owner_only) ::chmod(tmp.c_str(), 0600);
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, p, ec);
  return !ec;
}

// The format string leaves appAttributes and the outer object open so that appVersion can be
// added; the final "}}" is plain text and closes both. Level 3, score 120 and no version give
// {"userAttributes":{"expansionFlag":false},"appAttributes":{"level":3,"score":120}}.
std::string attributes_json(const RemoteUserAttributes& u, const RemoteAppAttributes& a) {
  std::string s = fmt::format(R"({{"userAttributes":{{"expansionFlag":{}}},"appAttributes":{{"level":{},"score":{})",
                              u.expansionFlag ? "true" : "false", a.level, a.score);
  if (!a.appVersion.empty()) {
    s += ",\"appVersion\":";
    jsonc::append_json_string(s, a.appVersion);
  }
  return s + "}}";
}

// ---------------------------------------------------------------------------
// The HTTP stand-in

class HttpRemoteConfig final : public RemoteConfigService {
 public:
  explicit HttpRemoteConfig(Services& s) : s_(s) {
    if (!s_.data_dir.empty()) {
      std::string tok;
      // A token kept from an earlier run makes signed_in() true without any request. Whether the
      // service still accepts it shows only at the next fetch, where a 401 clears it.
      if (read_file(token_path(), tok)) token_ = tok;
    }
  }

  TaskPtr initialize() override {
    // The services core needs nothing from the network to start.
    return s_.post(s_.config.remote.latency_seconds, nullptr, [](Task&) {});
  }

  bool signed_in() const override { return !token_.empty(); }

  TaskPtr sign_in_anonymously() override {
    const RemoteConfigSettings& r = s_.config.remote;
    // Shared by the worker, which fills it, and the callback, which reads it after the worker has
    // finished. The worker gets its own copy of the settings and never touches this object, so the
    // members need no lock.
    auto answer = std::make_shared<HttpAnswer>();
    std::function<void()> work;
    if (!r.url.empty())
      work = [answer, r] {
        *answer = http_post_json(r.url + "/auth/anonymous", "{}", {}, r.timeout_seconds, r.max_bytes);
      };
    return s_.post(r.latency_seconds, std::move(work), [this, answer, has_url = !r.url.empty()](Task& t) {
      if (!has_url) return fail(t, "no remote configuration service is configured");
      if (!answer->ok()) return fail(t, "anonymous sign-in failed: " + answer->error);
      std::string token;
      // A parse error is swallowed on purpose: the token then stays empty and the check below
      // reports it, as it does for a missing or non-string token.
      try {
        jsonc::Value doc = jsonc::parse(answer->body, "sign-in answer");
        if (const jsonc::Value* v = doc.find("token"); v && v->is_string()) token = v->as_string();
      } catch (const std::exception&) {
      }
      if (token.empty() || token.size() > 4096) return fail(t, "anonymous sign-in failed: the answer has no token");
      token_ = token;
      // Failing to store the token does not fail the sign-in; the token still serves for this run.
      if (!s_.data_dir.empty() && !write_file_atomic(token_path(), token_, true))
        log_fault(
            "Remote configuration: the sign-in could not be kept in the data directory; it is asked again next time.");
    });
  }

  void subscribe_fetch_completed(std::function<void(ConfigOrigin)> f) override { subscribers_.push_back(std::move(f)); }

  // The task never gets its failed flag set here. Callers learn the outcome from the origin passed
  // to subscribers, and app_config() has been updated by then.
  TaskPtr fetch(const RemoteUserAttributes& user, const RemoteAppAttributes& app) override {
    const RemoteConfigSettings& r = s_.config.remote;
    auto answer = std::make_shared<HttpAnswer>();
    std::function<void()> work;
    if (!r.url.empty()) {
      std::vector<std::pair<std::string, std::string>> headers;
      // Copied when the request is posted, so a token that changes while the request is under way
      // does not affect it.
      if (!token_.empty()) headers.emplace_back("Authorization", "Bearer " + token_);
      work = [answer, r, headers, body = attributes_json(user, app)] {
        *answer = http_post_json(r.url + "/fetch", body, headers, r.timeout_seconds, r.max_bytes);
      };
    }
    return s_.post(r.latency_seconds, std::move(work), [this, answer, has_url = !r.url.empty()](Task& t) {
      ConfigOrigin origin = ConfigOrigin::Remote;
      std::string why;
      if (!has_url) {
        why = "no remote configuration service is configured";
      } else if (!answer->ok()) {
        why = answer->error;
        if (answer->status == 401) token_.clear();  // the sign-in is no longer good
      } else {
        try {
          jsonc::Value doc = jsonc::parse(answer->body, "the fetched configuration");
          // The order of the conditions matters: only a document that set_document accepted is
          // written to the cache, so a malformed answer cannot replace the last good one. A failed
          // cache write leaves `why` empty, and the origin stays Remote.
          if (config_.set_document(doc, why) && !s_.data_dir.empty() &&
              !write_file_atomic(cache_path(), answer->body, false))
            log_fault("Remote configuration: the fetched values could not be cached in the data directory.");
        } catch (const jsonc::ParseError& e) {
          why = e.message();
        }
      }
      if (!why.empty()) {
        // load_cache() replaces config_ itself when it succeeds. Otherwise config_ is cleared, so
        // values from an earlier fetch do not linger while subscribers are told Default.
        origin = load_cache() ? ConfigOrigin::Cached : ConfigOrigin::Default;
        if (origin == ConfigOrigin::Default) config_.clear();
        if (has_url)
          log_fault(fmt::format("Remote configuration: the fetch failed ({}); using {} values.", why,
                                origin == ConfigOrigin::Cached ? "cached" : "default"));
      }
      // The event comes before the fetch is seen to end, as the service raises it.
      for (auto& f : subscribers_) f(origin);
      (void)t;
    });
  }

  const AppConfig& app_config() const override { return config_; }

 private:
  std::filesystem::path token_path() const { return s_.data_dir / "remote-config-token"; }
  std::filesystem::path cache_path() const { return s_.data_dir / "remote-config-cache.json"; }

  bool load_cache() {
    if (s_.data_dir.empty()) return false;
    std::string text;
    // The cache obeys the same size limit as an answer, so a file saved under a larger max_bytes
    // is ignored once the setting is lowered.
    if (!read_file(cache_path(), text) || text.size() > s_.config.remote.max_bytes) return false;
    try {
      std::string why;
      return config_.set_document(jsonc::parse(text, cache_path().string()), why);
    } catch (const jsonc::ParseError&) {
      return false;
    }
  }

  static void fail(Task& t, std::string why) {
    t.failed = true;
    t.error = std::move(why);
  }

  Services& s_;
  std::string token_;
  AppConfig config_;
  std::vector<std::function<void(ConfigOrigin)>> subscribers_;
};

struct RemoteConfigSlot : World::Module {
  std::unique_ptr<RemoteConfigService> service;
};

}  // namespace

RemoteConfigService& remote_config() {
  auto& slot = world().module<RemoteConfigSlot>();
  if (!slot.service) slot.service = std::make_unique<HttpRemoteConfig>(services());
  return *slot.service;
}

void install_remote_config(std::unique_ptr<RemoteConfigService> s) {
  world().module<RemoteConfigSlot>().service = std::move(s);
}

}  // namespace eng::sdk
