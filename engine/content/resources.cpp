/*
 * Loads small JSON assets by name from the content directory's resources folder, keeps them
 * parsed, and hands out pointers into that cache. The free loader and the link builder both reach
 * the cache's module through the current world, while the checking pass reads the folder directly
 * and needs no world. Pointers from a load stay good until set_dir empties the cache.
 */
#include "engine/content/resources.hpp"

#include <fmt/format.h>

#include "engine/base/log.hpp"

namespace eng {

namespace {
bool valid_name(std::string_view name) {
  // A name, not a path: it must not reach outside the resources folder.
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name != "." && name != "..";
}
}  // namespace

const jsonc::Value* Resources::load(std::string_view type, std::string_view name) {
  auto it = cache_.find(name);
  if (it == cache_.end()) {
    std::unique_ptr<jsonc::Value> v;
    std::filesystem::path file = dir_ / "resources" / (std::string(name) + ".json");
    std::error_code ec;
    if (!dir_.empty() && valid_name(name) && std::filesystem::is_regular_file(file, ec)) {
      try {
        v = std::make_unique<jsonc::Value>(jsonc::parse_file(file));
      } catch (const jsonc::ParseError& e) {
        log_fault(e.message());
      }
    }
    // A miss is stored too, as a null pointer, so a name with no file or a broken file costs one
    // disk look and at most one logged fault until set_dir clears the cache.
    it = cache_.emplace(std::string(name), std::move(v)).first;
  }
  const jsonc::Value* v = it->second.get();
  // The type is compared on each call, not cached: a name asked for as the wrong type gives
  // nullptr and still loads under its right type later.
  if (!v || !v->is_object()) return nullptr;
  const jsonc::Value* t = v->find("type");
  return t && t->is_string() && t->as_string() == type ? v : nullptr;
}

const jsonc::Value* load_resource(std::string_view type, std::string_view name) {
  return world().module<Resources>().load(type, name);
}

std::string content_link(std::string_view address) {
  if (address.empty() || address.find("://") != std::string_view::npos) return std::string(address);
  World* w = World::current();
  const Resources* r = w ? w->find_module<Resources>() : nullptr;
  if (!r || r->dir().empty()) return std::string(address);
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(r->dir() / address, ec);
  return "file://" + (ec ? (r->dir() / address).string() : abs.lexically_normal().string());
}

void check_resources(const std::filesystem::path& content_dir, std::vector<std::string>& faults) {
  std::error_code ec;
  std::filesystem::path dir = content_dir / "resources";
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified, so sorting keeps the fault list the same from run to run.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    try {
      jsonc::Value v = jsonc::parse_file(f);
      const jsonc::Value* t = v.is_object() ? v.find("type") : nullptr;
      if (!t || !t->is_string())
        faults.push_back(fmt::format("{}:{}: a resource must be an object with a string \"type\"", f.string(), v.line));
    } catch (const jsonc::ParseError& e) {
      faults.push_back(e.message());
    }
  }
}

}  // namespace eng
