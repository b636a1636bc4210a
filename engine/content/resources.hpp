#pragma once
// Typed resources loaded by name: small data assets kept as
// <content>/resources/<Name>.json, each an object with a "type" member and the
// asset's fields, e.g. {"type": "StoreData", "keystoreAlias": "release"}.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/jsonc.hpp"
#include "engine/core/world.hpp"

namespace eng {

class Resources : public World::Module {
 public:
  void set_dir(std::filesystem::path content_dir) {
    dir_ = std::move(content_dir);
    cache_.clear();
  }
  // The resource `name` if it exists and is of `type`; nullptr otherwise (a file that
  // cannot be read or parsed is reported once in the log).
  const jsonc::Value* load(std::string_view type, std::string_view name);
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::unique_ptr<jsonc::Value>, std::less<>> cache_;
};

// Resources.Load of the current world.
const jsonc::Value* load_resource(std::string_view type, std::string_view name);

// An address as the player's browser takes it: one with a scheme (https://...) as it
// is; a relative one names a file of the content directory (file://...).
std::string content_link(std::string_view address);

// For content checking: one "file:line: reason" per resource file that does not
// parse or has no string "type".
void check_resources(const std::filesystem::path& content_dir, std::vector<std::string>& faults);

}  // namespace eng
