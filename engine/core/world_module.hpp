#pragma once
// The engine parts a world runs without core knowing them (physics, the preference
// store, the trace, animation clip events, voices, the platform services): each is a
// module the world holds and calls in the named phases of its frame.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace eng {

// The phases of a world's frame a module may take part in, in frame order (the step
// numbers are those of run_frame in world.hpp). SavePoint is not in every frame: it
// comes when the application pauses or quits.
enum class FramePhase : uint8_t {
  FrameBegin,    // 0. begin_frame: the clock has advanced (not for frame 0)
  PhysicsStep,   // 2. between the two start passes: fixed-step physics and its events
  DelayedCalls,  // 5. right after the delayed calls that were due
  FrameEnd,      // 7. after destruction, the scene switch and the scene loads
  SavePoint,     // the application pauses or quits: write what is unsaved
};
inline constexpr size_t kFramePhases = 5;

class WorldModule {
 public:
  virtual ~WorldModule() = default;
  // One hook per phase. A module takes part in the phases whose hooks its own class
  // declares (World::module finds them when it makes the module): the world calls
  // nothing else on it, so a module with no hook costs no frame anything.
  virtual void on_frame_begin() {}
  virtual void on_physics_step(double game_dt) { (void)game_dt; }
  virtual void on_delayed_calls() {}
  virtual void on_frame_end() {}
  virtual void on_save_point() {}

  // The phases a module class declares hooks for, one bit per FramePhase.
  template <class T>
  static constexpr unsigned phases_of() {
    static_assert(std::is_base_of_v<WorldModule, T>);
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::on_frame_begin), void (WorldModule::*)()>)
      m |= bit(FramePhase::FrameBegin);
    if constexpr (!std::is_same_v<decltype(&T::on_physics_step), void (WorldModule::*)(double)>)
      m |= bit(FramePhase::PhysicsStep);
    if constexpr (!std::is_same_v<decltype(&T::on_delayed_calls), void (WorldModule::*)()>)
      m |= bit(FramePhase::DelayedCalls);
    if constexpr (!std::is_same_v<decltype(&T::on_frame_end), void (WorldModule::*)()>) m |= bit(FramePhase::FrameEnd);
    if constexpr (!std::is_same_v<decltype(&T::on_save_point), void (WorldModule::*)()>)
      m |= bit(FramePhase::SavePoint);
    return m;
  }
  static constexpr unsigned bit(FramePhase p) { return 1u << static_cast<unsigned>(p); }

  // A small number per module class, the same in every world: the world's index of
  // its modules.
  template <class T>
  static size_t key() {
    static const size_t k = next_key();
    return k;
  }

 private:
  static size_t next_key();
};

}  // namespace eng
