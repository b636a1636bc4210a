#pragma once
// The content library: build.json and every scene file of a content directory,
// parsed once, and the builder that turns a scene file into objects of a world.
// The format is documented for content authors in docs/content.md.
//
// Building a scene is two passes over the file's tree:
//   1. create the objects depth first in file order (that order is the world's
//      script order), with tag, layer, own active flag and local transform; attach
//      engine components through their loaders and scripts through the registry;
//   2. resolve paths and bind every script field, then run the work the component
//      loaders deferred (bindings, targets), until none is left.
// Both passes run while the world is in building mode, so nothing gets a lifecycle
// call or makes a trace event until the world's awake pass after the build.
//
// Every fault is a "file:line: reason" line. `check_content` builds every scene
// into a scratch world and lists them all; at run time a fault fails the load.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/jsonc.hpp"
#include "engine/core/world.hpp"

namespace eng {

class ContentLibrary : public SceneSource {
 public:
  // Reads `dir`/build.json and every scene it lists. Faults (syntax errors, a listed
  // scene without a file, a file that names another scene, a bad keep_alive entry)
  // are appended to `faults`; nullptr only when build.json itself cannot be used.
  // Scenes whose file could not be parsed are missing from the library.
  static std::unique_ptr<ContentLibrary> open(const std::filesystem::path& dir, std::vector<std::string>& faults);
  ~ContentLibrary() override;

  bool has_scene(std::string_view name) const override;
  // Builds the scene into `world`, which must be in building mode (the world's own
  // scene load calls this). False, with the first fault as `error`, when the scene
  // has a fault; nothing of it is then left half-bound for the world to wake.
  bool build_scene(World& world, std::string_view name, std::string& error) override;

  // The boot scene (the first of build.json's "scenes").
  const std::string& first_scene() const { return scenes_.front(); }
  const std::vector<std::string>& scenes() const { return scenes_; }

  // For a run that starts in a later scene: the next build_scene into `world` first
  // builds the keep_alive objects of the scenes before it in the build, each alone,
  // from its scene file, as a root. They are built inside that scene load, so the
  // world's awake pass wakes them with the scene, their scripts first (as after a
  // boot, where they exist before the scene). Starting in the boot scene builds none.
  void build_keep_alive(World& world);

  // Builds every scene into its own scratch world in checking mode (after the
  // keep-alive objects a run started in that scene would have) and returns all faults.
  std::vector<std::string> check() const;

  // The display name of a content file: the directory as the user gave it, joined.
  std::string display_path(std::string_view scene) const;

 private:
  struct Scene;
  class Builder;
  ContentLibrary() = default;
  const Scene* find(std::string_view name) const;
  // Builds `scene` into `world` (in building mode), after the keep-alive objects of
  // the scenes before it when `keep_alive`. Faults of the keep-alive objects go to
  // `kept_faults` (when checking, their own scene reports them already).
  void build_into(World& world, const Scene& scene, bool keep_alive, bool checking, std::vector<std::string>& faults,
                  std::vector<std::string>& kept_faults) const;

  std::filesystem::path dir_;
  std::vector<std::string> scenes_;
  std::vector<std::unique_ptr<Scene>> parsed_;
  struct KeepAlive {
    std::string scene;
    std::string object;
    int line = 0;
  };
  std::vector<KeepAlive> keep_alive_;
  World* keep_alive_armed_ = nullptr;
};

// Loads and validates every content file of `dir`: one "file:line: reason" per
// fault (build.json's first, then each scene's in line order); empty when sound.
// `scenes`, when given, receives the names of the scenes that were checked.
std::vector<std::string> check_content(const std::filesystem::path& dir, std::vector<std::string>* scenes = nullptr);

// Registers the loaders of every engine component kind with the scene loader, once
// (ContentLibrary::open calls it).
void register_builtin_components();

// Levenshtein distance, for "did you mean" suggestions.
int edit_distance(std::string_view a, std::string_view b);

}  // namespace eng
