#pragma once
// [SECTION] World: objects, scenes, the frame loop, delayed calls, sequences, the guard
//
// The order of a frame, in one place (run_frame), with the module phases
// (world_module.hpp) in brackets:
//   0. (the driver) begin_frame advances the clock [FrameBegin: the trace's stamp];
//      input and script lines run
//   1. start of scripts that became active since the last frame
//   2. [PhysicsStep: fixed-step physics, then trigger and collision events]
//   3. start again for scripts activated by those events; update of every enabled script
//   4. timed sequences whose wait is over
//   5. delayed calls that are due (those placed during this phase wait for the next frame),
//      then [DelayedCalls: the modules' timed work (animation clip events, same rule)]
//   6. late update
//   7. destruction, then a pending scene switch, then [FrameEnd: persisting unsaved
//      preferences]
// The application pausing or quitting is a [SavePoint] (unsaved preferences again).
// Activation takes effect at once (on_enable/on_disable run inside set_active);
// destruction and scene switches only at step 7. Loops over scripts run by index over
// a list that only grows during the frame, so a script that activates, destroys or
// schedules inside a loop is safe.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/base/fault.hpp"
#include "engine/base/ids.hpp"
#include "engine/base/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/trace_module.hpp"
#include "engine/core/world_module.hpp"
#include "engine/time/async_load.hpp"
#include "engine/time/clock.hpp"
#include "engine/time/sequence.hpp"
#include "engine/trace/trace.hpp"

namespace eng {

class PrefStore;
class PhysicsScene;
struct ScriptClass;
struct OpInfo;
struct OpArg;

// What the content layer gives the world: which scenes exist and how to build one.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual bool has_scene(std::string_view name) const = 0;
  // Creates the scene's objects in `world` (already in building mode). Returns
  // false with a reason when the scene cannot be built.
  virtual bool build_scene(World& world, std::string_view name, std::string& error) = 0;
};

// The platform services a script may ask for.
struct AppInfo {
  std::string identifier = "com.expecting.game";
  std::string platform = "desktop";  // "desktop" or "android"
  // Which task chain the gameplay scene's zones are tagged for, on the career levels
  // that carry a second chain on the same zone fields: "first" (the chain of the
  // level's task list) or "second". Set by --chain.
  std::string chain = "first";
};

// ---------------------------------------------------------------------------
// [SECTION] World
// ---------------------------------------------------------------------------
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world scripts run in (the most recently constructed live world).
  static World* current();

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  TraceWriter* trace() const { return trace_.writer(); }
  void set_trace(TraceWriter* t) { trace_.set_writer(t); }
  // The preference store and the physics scene are modules of their own layers
  // (engine/prefs, engine/physics), which define these accessors.
  PrefStore* prefs() const;
  void set_prefs(PrefStore* p);
  // The store in use; an in-memory one when none was given (tests, tools).
  PrefStore& prefs_or_memory();
  PhysicsScene& physics();
  AppInfo& app() { return app_; }

  // --- objects -------------------------------------------------------------
  // Creates an object in the scene being built, or the active scene.
  GameObject& create_object(std::string name, GameObject* parent = nullptr);
  GameObject* get(ObjectId id) const;
  // Marks the object and its descendants; they go at the end of the frame.
  void destroy(GameObject& o);
  // Keeps the object's root alive across scene loads.
  void mark_persistent(GameObject& o);
  GameObject* find_path(std::string_view path) const;
  // The first active one in hierarchy order (roots in order, each object before its
  // children). Looks only at the objects ever given a tag, not at the whole tree.
  GameObject* find_with_tag(std::string_view tag) const;
  // Whether `a` comes before `b` in that order (true when `a` holds `b`).
  bool comes_before(const GameObject& a, const GameObject& b) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Every live script, in creation (scene file) order.
  const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
  // The first live script of a class (or of one derived from it). Both lookups keep
  // what they found until a script comes or goes.
  template <class T>
  T* find_script() const {
    if (const Behaviour* const* hit = cached_script(&typeid(T), {}))
      return static_cast<T*>(const_cast<Behaviour*>(*hit));
    T* found = nullptr;
    for (auto* b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b); t && !b->game_object().destroy_pending()) {
        found = t;
        break;
      }
    cache_script(&typeid(T), {}, found);
    return found;
  }
  Behaviour* find_script(std::string_view class_name) const;
  // Counts the scripts coming and going (and objects marked for destruction): what was
  // found by class name is still right while it stays the same.
  uint64_t scripts_epoch() const { return scripts_epoch_; }
  // "Script.Field" / "Script.Field[i]" names of live script fields that reference `id`, in
  // script and field order. They come from an index of every reference field, built again on
  // the first look after a reference was written (RefWrites) or a script came or went, so a
  // traced event pays a lookup, not a scan of every script.
  const std::vector<std::string>& refs_of(ObjectId id) const;
  void refs_of(ObjectId id, std::vector<std::string>& out) const;  // appends

  // --- scenes --------------------------------------------------------------
  void set_scene_source(SceneSource* s) { source_ = s; }
  // Builds a scene at once and makes it the active scene (boot, harness --scene).
  bool load_scene_now(std::string_view name, std::string* error = nullptr) { return open_scene(name, error, true); }
  // Starts an asynchronous load; the switch happens at the end of a frame once the
  // load has reached 0.9 and activation is allowed. A name the build lacks is a
  // logged error: the handle never completes and the current scene stays.
  std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name);
  const std::string& active_scene() const { return active_scene_; }
  // Real seconds a simulated load takes to reach 0.9.
  void set_load_seconds(double s) { load_seconds_ = s; }
  bool building() const { return building_ > 0; }
  // Building mode outside a scene load: content checking builds scenes into a
  // scratch world in which nothing may get a lifecycle call. Pair each begin with an end.
  void begin_building() { ++building_; }
  void end_building() { --building_; }

  // --- the frame -------------------------------------------------------------
  // Advances the clock for a new frame (not for frame 0).
  void begin_frame(double real_dt);
  // The engine's own work of the frame (see the order above).
  void run_frame();

  // --- script calls --------------------------------------------------------
  // Runs `f` as the operation `op` of script `b`: a fault stops it with a logged
  // error and an "error" trace event, and the frame goes on. Returns false then.
  template <class F>
  bool guard(const Behaviour* b, std::string_view op, F&& f) {
    try {
      f();
      return true;
    } catch (const std::exception& e) {
      report_fault(b, op, e.what());
    }
    return false;
  }
  void report_fault(const Behaviour* b, std::string_view op, std::string_view msg);
  // Calls an operation the way a bound control does.
  bool call_op(Behaviour& b, const OpInfo& op, const OpArg& arg);

  // --- delayed calls ---------------------------------------------------------
  void invoke(Behaviour& b, std::string_view op, double delay);
  bool is_invoking(const Behaviour& b, std::string_view op) const;
  void cancel_invoke(const Behaviour& b, std::string_view op);  // empty op: all
  // Live delayed calls (placed, not yet due, not cancelled, their script alive).
  size_t pending_invokes() const { return live_invokes_; }

  // --- engine modules ----------------------------------------------------------
  // Per-world state and work of engine parts that core does not know (physics, the
  // preference store, the animation clip-event queue, the playing voices, the
  // platform services). Made on first use and freed with the world, so a new world
  // never sees an old one's state. Each takes part in the frame phases whose hooks
  // its class declares (world_module.hpp), in the order the modules were made.
  using Module = WorldModule;
  template <class T>
  T& module() {
    const size_t k = WorldModule::key<T>();
    if (k < by_key_.size() && by_key_[k]) return static_cast<T&>(*by_key_[k]);
    std::unique_ptr<T> m;
    if constexpr (std::is_constructible_v<T, World&>)
      m = std::make_unique<T>(*this);
    else
      m = std::make_unique<T>();
    T& ref = *m;
    add_module(k, std::move(m), WorldModule::phases_of<T>());
    return ref;
  }
  template <class T>
  T* find_module() const {
    const size_t k = WorldModule::key<T>();
    return k < by_key_.size() ? static_cast<T*>(by_key_[k]) : nullptr;
  }

  // --- sequences -------------------------------------------------------------
  void start_sequence(Behaviour& b, std::string_view name, Sequence seq);
  void stop_sequences(const Behaviour& b);
  void stop_sequences_of(ObjectId owner);
  size_t running_sequences() const;

  // --- triggers --------------------------------------------------------------
  // Delivers a trigger event to the scripts of both objects (and of the rig's
  // rigid-body owner): the zone's scripts see the rig's collider, the rig's see the zone's.
  void deliver_trigger(Collider& rig, Collider& zone, bool enter);
  void deliver_collision(Collider& a, Collider& b);

  // --- application -----------------------------------------------------------
  void set_time_scale(float s);
  void set_target_fps(int fps);
  void set_sleep_never();
  void app_pause(bool paused);
  void quit();
  bool quit_requested() const { return quit_; }
  void open_url(std::string_view url);
  void set_url_opener(std::function<void(std::string_view)> f) { url_opener_ = std::move(f); }
  // Saves unsaved preferences now (fixed points: end of a frame with writes, pause,
  // quit); defined with the preference module in engine/prefs.
  void persist_prefs();

  // Internal hooks used by GameObject and Behaviour.
  void on_component_attached(Component& c);
  void on_behaviour_attached(Behaviour& b);  // loads the script if its object is active
  std::vector<GameObject*>& roots_mut() { return roots_; }
  void queue_start(Behaviour& b);
  void note_tagged(GameObject& o);
  void send_enable(Behaviour& b);
  void send_disable(Behaviour& b);

 private:
  struct Slot {
    std::unique_ptr<GameObject> obj;
    uint32_t gen = 1;
  };
  // A delayed call: the operation is resolved when it is placed; a name the class
  // lacks keeps the world's copy of the name for the trace.
  struct Invocation {
    double due;
    uint64_t order;
    ObjectId owner;
    uint64_t serial;  // the script's component serial
    const OpInfo* op;
    const std::string* missing;  // set when op is null
    uint32_t chain;              // delay-0 calls in a row that placed this one
    const void* key() const { return op ? static_cast<const void*>(op) : missing; }
    const std::string& name() const;
  };
  struct MissingName {
    const ScriptClass* cls;
    std::string name;
  };
  struct StartEntry {
    ObjectId owner;
    uint64_t serial;
  };
  struct Running {
    ObjectId owner;
    uint64_t serial;
    std::string name;
    Sequence seq;
    bool cancelled = false;
  };

  Behaviour* live_script(ObjectId owner, uint64_t serial) const;
  bool open_scene(std::string_view name, std::string* error, bool trace_loading);
  void start_pending();
  void run_sequences();
  void run_invokes();
  void finish_destruction();
  // Destroys the objects and everything below them: script callbacks first (the
  // objects still linked and alive), then one pass over each touched child list,
  // then the memory. Linear in what goes and in the lists it leaves.
  void destroy_objects(std::vector<GameObject*>& tops);
  void destroy_callbacks(GameObject& o);
  void free_subtree(GameObject& o);
  void compact_behaviours();
  const std::string& missing_name(const Behaviour& b, std::string_view name, bool create);
  const void* op_key(const Behaviour& b, std::string_view name);
  void drop_dead_invokes();
  void switch_scene_if_ready();
  void unload_active_scene();
  void awake_built_objects(size_t first_slot_behaviour);
  void update_loads();
  void scripts_changed() { ++scripts_epoch_; }
  // find_script's memory, keyed by a C++ type or by a class name; valid for one epoch.
  struct FoundScript {
    const std::type_info* type;
    std::string name;
    Behaviour* script;
  };
  const Behaviour* const* cached_script(const std::type_info* type, std::string_view name) const;
  void cache_script(const std::type_info* type, std::string_view name, Behaviour* script) const;
  void build_ref_index() const;
  void add_module(size_t key, std::unique_ptr<Module> m, unsigned phases);
  void run_phase(FramePhase p);
  void destroy_modules();

  static World* current_;
  World* previous_ = nullptr;
  Clock clock_;
  TraceModule trace_{clock_};
  SceneSource* source_ = nullptr;
  AppInfo app_;
  std::function<void(std::string_view)> url_opener_;

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<GameObject*> roots_;
  std::vector<Behaviour*> behaviours_;
  size_t behaviour_holes_ = 0;  // destroyed scripts' null entries in behaviours_
  std::vector<StartEntry> start_queue_;
  std::vector<StartEntry> start_batch_;
  std::vector<ObjectId> destroy_queue_;
  std::vector<GameObject*> destroy_batch_;
  std::vector<GameObject*> dirty_parents_;
  std::vector<GameObject*> walk_scratch_;
  // Delayed calls: a binary heap on (due, order). Cancelled calls and calls of gone
  // scripts stay in it until they come up (or until they outnumber the live ones).
  std::vector<Invocation> invokes_;
  std::vector<Invocation> placed_in_phase_;  // placed while calls run: they wait a frame
  std::deque<MissingName> missing_names_;    // a deque: calls point at the names
  size_t live_invokes_ = 0;
  bool in_invokes_ = false;
  uint32_t firing_chain_ = 0;      // chain of the delayed call running now
  std::deque<Running> sequences_;  // a deque: starting one inside a step keeps references valid
  std::vector<std::shared_ptr<AsyncLoad>> loads_;
  mutable std::vector<ObjectId> ids_scratch_;
  // Objects given a tag other than kUntagged, one list per tag, in the order they got
  // it. An object that changed its tag since stays in its old list (the lookup checks
  // the tag); gone ones are dropped when they outnumber the live ones.
  struct Tagged {
    std::string tag;
    std::vector<ObjectId> ids;
  };
  mutable std::vector<Tagged> tagged_;
  // refs_of's index: object -> names, valid while both counts are the ones it was built at.
  mutable std::unordered_map<uint64_t, std::vector<std::string>> ref_index_;
  mutable uint64_t ref_index_writes_ = 0;
  mutable uint64_t ref_index_scripts_ = 0;
  uint64_t scripts_epoch_ = 1;
  mutable std::vector<FoundScript> found_scripts_;
  mutable uint64_t found_scripts_epoch_ = 0;
  uint64_t next_serial_ = 1;
  uint64_t next_invoke_order_ = 1;
  std::string active_scene_;
  int active_slot_ = 1;  // scene slot of objects of the active scene; 0 is persistent
  int building_ = 0;
  double load_seconds_ = 0.5;
  bool quit_ = false;
  bool in_sequences_ = false;
  std::vector<std::unique_ptr<Module>> modules_;      // in the order they were made
  std::vector<Module*> by_key_;                       // by WorldModule::key
  std::vector<Module*> phase_modules_[kFramePhases];  // each phase's, in order made
  struct FaultRepeat {
    double logged_at;  // real time of the last line logged
    uint64_t repeats;  // since then, not logged
  };
  std::unordered_map<std::string, FaultRepeat> fault_repeats_;
  friend class WorldStaticBase;
  std::vector<WorldStaticBase*> statics_;  // slots written in this world, cleared at its end
};

// The world scripts run in; a fault when there is none.
World& world();

// The candidate closest to `name` (ignoring case) when it is close enough to be a
// slip of the keyboard, for "did you mean" hints; empty when none is.
std::string suggest_name(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace eng
