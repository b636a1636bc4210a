#include "engine/load/component_loader.hpp"

#include <map>

namespace eng {

namespace {
// A function-local static: loaders register from other translation units' calls
// before main may have reached any global of this file.
std::map<std::string, ComponentLoader, std::less<>>& loaders() {
  static std::map<std::string, ComponentLoader, std::less<>> m;
  return m;
}
}  // namespace

void register_component_loader(std::string key, ComponentLoader fn) { loaders()[std::move(key)] = std::move(fn); }

const ComponentLoader* find_component_loader(std::string_view key) {
  auto& m = loaders();
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

std::vector<std::string> component_loader_keys() {
  std::vector<std::string> keys;
  for (const auto& [k, fn] : loaders()) keys.push_back(k);
  return keys;  // a std::map iterates in sorted order
}

}  // namespace eng
