#pragma once
// How scene files create engine components. Each component kind registers a key
// (the member name it has in an object of a scene file: "text", "slider",
// "button", "audio", "animator", "collider", ...) and a loader that reads its JSON
// value and attaches the component. Loaders report every fault through the context
// as "file:line: reason" and go on, so `expecting check` lists all faults at once.
//
// Things that point at other objects (button bindings, animation events, camera
// targets) are resolved in a second pass, once every object of the scene exists:
// loaders hand that work to `ctx.defer`.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/jsonc.hpp"
#include "engine/core/binding.hpp"
#include "engine/core/object.hpp"

namespace eng {

class World;

class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual World& world() = 0;
  virtual const std::string& file() const = 0;
  // A fault at a line of the file being loaded.
  virtual void fault(int line, std::string reason) = 0;
  // Runs `fn` after every object of the scene has been created.
  virtual void defer(std::function<void()> fn) = 0;
  // An absolute path ("/Root/Child") in the scene being loaded or among the objects
  // that survive scene loads. Reports a fault at the value's line when the value is
  // not a string or names nothing. Only meaningful inside deferred work.
  virtual GameObject* resolve(const jsonc::Value& path) = 0;
  // {"target": "/Path", "script": "Class", "op": "Name", "arg": 3}: checks that the
  // target carries that script, that the script has the operation and that the
  // argument has the operation's type. Only meaningful inside deferred work.
  // `extra` names further members the caller reads itself (an animation event's
  // "time"); with `value_arg`, an operation taking a number may leave out "arg" and
  // receives the control's value instead (slider changes).
  struct BindingRules {
    std::initializer_list<std::string_view> extra = {};
    bool value_arg = false;
  };
  virtual std::optional<OpBinding> binding(const jsonc::Value& v, BindingRules rules) = 0;
  std::optional<OpBinding> binding(const jsonc::Value& v) { return binding(v, BindingRules{}); }
  // True while `expecting check` validates (no game will run this world).
  virtual bool checking() const = 0;
};

using ComponentLoader = std::function<void(LoadContext& ctx, GameObject& obj, const jsonc::Value& v)>;

void register_component_loader(std::string key, ComponentLoader fn);
const ComponentLoader* find_component_loader(std::string_view key);
// All keys, sorted, for error messages ("unknown component \"txt\"; known: ...").
std::vector<std::string> component_loader_keys();

// Registration functions of the engine's component kinds, each defined in its own
// folder; the content layer calls them all once before the first load
// (register_builtin_components in engine/content/library.hpp; static registrars
// would be dropped by the linker from a static library).
void register_ui_components();
void register_audio_components();
void register_anim_components();
void register_render_components();
void register_physics_components();
void register_vehicle_components();

}  // namespace eng
