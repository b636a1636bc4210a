#include "app/common.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/content/jsonc.hpp"
#include "engine/prefs/prefs.hpp"

namespace app {

std::filesystem::path default_data_dir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "expecting";
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/expecting";
  return ".expecting";
}

bool load_config(const std::filesystem::path& file, PlatformConfig& out, std::string& error) {
  eng::jsonc::Value doc;
  try {
    doc = eng::jsonc::parse_file(file);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  std::string name = file.string();
  if (!doc.is_object()) {
    error = fmt::format("{}:{}: the configuration must be an object", name, doc.line);
    return false;
  }
  for (const auto& m : doc.members()) {
    const eng::jsonc::Value& v = m.value;
    auto bad = [&](const char* what) {
      error = fmt::format("{}:{}: \"{}\" must be {}", name, v.line, m.key, what);
      return false;
    };
    if (m.key == "platform") {
      if (!v.is_string() || (v.as_string() != "desktop" && v.as_string() != "android"))
        return bad("\"desktop\" or \"android\"");
      out.platform = v.as_string();
    } else if (m.key == "identifier") {
      if (!v.is_string()) return bad("a string");
      out.identifier = v.as_string();
    } else if (m.key == "scene_load_seconds") {
      if (!v.is_number() || v.as_number() < 0) return bad("a number of seconds, 0 or more");
      out.scene_load_seconds = v.as_number();
    } else {
      // The service stand-ins read their own members; others are left for later layers.
      if (eng::sdk::read_config_member(m.key, v, name, out.services, error) == eng::sdk::MemberResult::Error)
        return false;
    }
  }
  return true;
}

std::unique_ptr<Session> open_session(const std::filesystem::path& content_dir, const std::filesystem::path& data_dir,
                                      const std::optional<std::filesystem::path>& config_file) {
  auto s = std::make_unique<Session>();
  if (config_file) {
    std::string err;
    if (!load_config(*config_file, s->config, err)) {
      fmt::print(stderr, "{}\n", err);
      return nullptr;
    }
  }
  // Every scene is validated before the first frame: a fault is reported with its
  // file and line now, not found by a player half-way through a level.
  std::vector<std::string> faults;
  s->content = eng::ContentLibrary::open(content_dir, faults);
  if (s->content && faults.empty()) faults = s->content->check();
  if (!s->content || !faults.empty()) {
    for (const auto& f : faults) fmt::print(stderr, "{}\n", f);
    return nullptr;
  }
  s->world = std::make_unique<eng::World>();
  // Retries of a store in trouble are paced on the world's real clock, so that a
  // headless run retries on frame time and stays reproducible.
  eng::PrefStore::Options store_options;
  store_options.clock = [w = s->world.get()] { return w->clock().real_time(); };
  s->prefs = std::make_unique<eng::PrefStore>(eng::PrefStore::open(
      data_dir,
      [](bool error, const std::string& line) {
        eng::log_line(error ? eng::LogLevel::Error : eng::LogLevel::Info, line);
      },
      std::move(store_options)));
  s->world->set_prefs(s->prefs.get());
  s->world->set_scene_source(s->content.get());
  s->world->set_load_seconds(s->config.scene_load_seconds);
  s->world->app().platform = s->config.platform;
  s->world->app().identifier = s->config.identifier;
  auto& services = s->world->module<eng::sdk::Services>();
  services.config = s->config.services;
  services.data_dir = data_dir;
  services.start_watchdog();
  return s;
}

bool boot(Session& s, const std::string& scene) {
  std::string err;
  if (scene.empty()) return s.world->load_scene_now(s.content->first_scene(), &err);
  if (!s.content->has_scene(scene)) {
    fmt::print(stderr, "unknown scene \"{}\"; the build has: {}\n", scene, fmt::join(s.content->scenes(), ", "));
    return false;
  }
  s.content->build_keep_alive(*s.world);
  return s.world->load_scene_now(scene, &err);
}

std::optional<std::vector<ScriptLine>> read_script(const std::string& path, int& status) {
  if (path.empty()) return std::vector<ScriptLine>{};
  std::ostringstream ss;
  if (path == "-") {
    ss << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      fmt::print(stderr, "{}: cannot read the input script\n", path);
      status = 2;
      return std::nullopt;
    }
    ss << in.rdbuf();
  }
  std::vector<std::string> errors;
  std::vector<ScriptLine> lines = parse_script(ss.str(), errors);
  if (!errors.empty()) {
    for (const auto& e : errors) fmt::print(stderr, "{}: {}\n", path == "-" ? "<stdin>" : path, e);
    status = 1;
    return std::nullopt;
  }
  return lines;
}

bool TraceOutput::open(const std::string& path) {
  if (path.empty()) return true;
  file_ = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!file_) {
    fmt::print(stderr, "{}: cannot write the trace\n", path);
    return false;
  }
  writer_ = std::make_unique<eng::TraceWriter>(file_);
  return true;
}

TraceOutput::~TraceOutput() {
  writer_.reset();  // flushes
  if (file_ && file_ != stdout) std::fclose(file_);
}

bool apply_set(const std::string& kv, std::string& error) {
  size_t eq = kv.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = fmt::format("--set {}: expected KEY=VALUE", kv);
    return false;
  }
  std::string key = kv.substr(0, eq), val = kv.substr(eq + 1);
  const char* b = val.data();
  const char* e = b + val.size();
  if (val.find('.') == std::string::npos) {
    int v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) {
      error = fmt::format("--set {}: {} is not a 32-bit integer (write a decimal point for a float)", kv, val);
      return false;
    }
    eng::prefs::set_int(key, v);
  } else {
    float v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) {
      error = fmt::format("--set {}: {} is not a number", kv, val);
      return false;
    }
    eng::prefs::set_float(key, v);
  }
  return true;
}

}  // namespace app
