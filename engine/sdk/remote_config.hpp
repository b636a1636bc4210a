#pragma once
// The remote configuration service as the game reaches it: a services core that is
// started, an anonymous sign-in, a fetch of the app's configuration with a
// fetch-completed event, and typed reads of the current configuration.
//
// The stand-in talks HTTP to the address of the platform configuration
// ("remote_config.url", docs/config.md):
//   POST <url>/auth/anonymous                      -> {"token": "..."}
//   POST <url>/fetch  (Authorization: Bearer ...)  -> {"assignmentId": "...", "settings": {key: value, ...}}
//     with the body {"userAttributes": {...}, "appAttributes": {...}}.
// The token is kept in the data directory (readable by its owner only) and never
// logged. The last good document is cached there too: a fetch that fails uses it
// (origin cached) or, without one, an empty configuration (origin default). A
// document that is not an object of that shape, or too large, counts as a failed
// fetch; a value of the wrong type reads as the caller's default.
#include <functional>
#include <memory>
#include <string>

#include "engine/base/jsonc.hpp"
#include "engine/sdk/services.hpp"

namespace eng::sdk {

enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };

struct RemoteUserAttributes {
  bool expansionFlag = false;
};
struct RemoteAppAttributes {
  int level = 0;
  int score = 0;
  std::string appVersion;  // empty: no value
};

// The current app configuration.
class AppConfig {
 public:
  bool get_bool(const std::string& key, bool def) const;
  float get_float(const std::string& key, float def) const;
  std::string get_string(const std::string& key, const std::string& def) const;
  const std::string& assignment_id() const { return assignment_id_; }
  // Takes a fetched document; false (and nothing changed) when it has not the shape.
  bool set_document(const jsonc::Value& doc, std::string& why);
  void clear();

 private:
  const jsonc::Value* value(const std::string& key) const;
  jsonc::Value settings_;
  std::string assignment_id_;
};

class RemoteConfigService {
 public:
  virtual ~RemoteConfigService() = default;
  virtual TaskPtr initialize() = 0;
  virtual bool signed_in() const = 0;
  virtual TaskPtr sign_in_anonymously() = 0;
  // Subscribers are called on the main thread, in the order they subscribed.
  virtual void subscribe_fetch_completed(std::function<void(ConfigOrigin)> f) = 0;
  virtual TaskPtr fetch(const RemoteUserAttributes& user, const RemoteAppAttributes& app) = 0;
  virtual const AppConfig& app_config() const = 0;
};

// The world's service (the HTTP stand-in unless another was installed).
RemoteConfigService& remote_config();
void install_remote_config(std::unique_ptr<RemoteConfigService> s);

}  // namespace eng::sdk
