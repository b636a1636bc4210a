// The engine's component kinds, registered with the scene loader. The content layer
// sits above every folder that defines a component kind, so it is the one that
// knows them all; each kind's folder only knows the loader interface below it.
#include <mutex>

#include "engine/content/library.hpp"
#include "engine/load/component_loader.hpp"

namespace eng {

void register_builtin_components() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_ui_components();
    register_audio_components();
    register_anim_components();
    register_render_components();
    register_physics_components();
    register_vehicle_components();
  });
}

}  // namespace eng
