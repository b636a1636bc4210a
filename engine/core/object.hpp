#pragma once
// [SECTION] Transform: local pose, world pose through the parent chain
// [SECTION] Component: the base of everything attached to an object
// [SECTION] Behaviour: the base of game scripts, with the lifecycle the world calls
// [SECTION] GameObject: name, tag, layer, active flags, hierarchy, components
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/base/ids.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/world_static.hpp"
#include "engine/time/sequence.hpp"

namespace eng {

class World;
class GameObject;
class Collider;
struct ScriptClass;

// An engine system that mirrors object poses (physics) watches the objects it mirrors and
// their ancestors. A change of a watched transform is reported once, until the watcher
// takes it (GameObject::take_transform_change), so many moves in a frame cost one entry.
class TransformWatcher {
 public:
  virtual void transform_changed(GameObject& o) = 0;

 protected:
  ~TransformWatcher() = default;
};

// Euler angles are degrees applied about x, then y, then z (fixed axes).
glm::quat quat_from_euler(const glm::vec3& degrees);
// Angles in [0, 360).
glm::vec3 euler_from_quat(const glm::quat& q);

// ---------------------------------------------------------------------------
// [SECTION] Transform
// ---------------------------------------------------------------------------
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 euler_angles() const { return euler_from_quat(rotation()); }
  const glm::vec3& local_position() const { return local_pos_; }
  const glm::quat& local_rotation() const { return local_rot_; }
  const glm::vec3& local_scale() const { return local_scale_; }
  glm::vec3 local_euler_angles() const { return euler_from_quat(local_rot_); }
  glm::mat4 world_matrix() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  // Script-facing setters: each one is a "move" event in the trace.
  void set_position(const glm::vec3& p);
  void set_rotation(const glm::quat& q);
  void set_euler_angles(const glm::vec3& degrees);
  void set_local_position(const glm::vec3& p);
  void set_local_euler_angles(const glm::vec3& degrees);
  void set_position_and_rotation(const glm::vec3& p, const glm::quat& q);
  // Turns the forward axis (+z) toward the point.
  void look_at(const glm::vec3& target, const glm::vec3& world_up = {0, 1, 0});
  // Rotates about `axis` through `point` by `degrees`, moving and turning.
  void rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees);
  void rotate(const glm::vec3& euler_degrees);  // about the object's own axes

  // Engine-facing setters for frame-by-frame motion (controllers, physics): untraced.
  void set_world_pose_quiet(const glm::vec3& p, const glm::quat& q);
  void set_local_pose_quiet(const glm::vec3& p, const glm::quat& q);
  void set_local_scale(const glm::vec3& s);

  // Bumped on every change of this transform or an ancestor's; renderers and
  // physics compare it to skip work for what has not moved.
  uint64_t version() const;
  // Bumped on every change of any transform: a system that finds it unchanged since
  // its last look knows that nothing has moved and can skip its scan.
  static uint64_t epoch() { return epoch_; }

 private:
  friend class GameObject;
  void changed();
  void trace_move(bool pos, bool rot) const;
  GameObject* owner_;
  glm::vec3 local_pos_{0};
  glm::quat local_rot_{1, 0, 0, 0};
  glm::vec3 local_scale_{1};
  uint64_t version_ = 1;
  static inline uint64_t epoch_ = 1;
  // The world matrix as last computed, still right while this transform's version and
  // its parent (the same object, its matrix not computed again since) are the ones it
  // was computed with. Every computation gets a new stamp, so a child sees a parent's.
  const glm::mat4& cached_world() const;
  mutable glm::mat4 world_{1};
  mutable uint64_t world_stamp_ = 0;  // 0: never computed
  mutable uint64_t world_version_ = 0;
  mutable const Transform* world_parent_ = nullptr;
  mutable uint64_t world_parent_stamp_ = 0;
  static inline uint64_t world_stamps_ = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] Component
// ---------------------------------------------------------------------------
class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& game_object() const { return *owner_; }
  Transform& transform() const;
  uint64_t serial() const { return serial_; }
  virtual std::string_view type_name() const = 0;

  // Engine components react to their object's activity (colliders leave the
  // physics world, sources stop). Scripts use Behaviour's lifecycle instead.
  virtual void on_active_changed(bool /*active_in_hierarchy*/) {}
  virtual void on_removed() {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  uint64_t serial_ = 0;
};

#define ENG_COMPONENT(Name)                            \
 public:                                               \
  static constexpr std::string_view kTypeName = #Name; \
  std::string_view type_name() const override { return kTypeName; }

// ---------------------------------------------------------------------------
// [SECTION] Behaviour
// ---------------------------------------------------------------------------
class Behaviour : public Component {
 public:
  std::string_view type_name() const override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool active_and_enabled() const;
  const ScriptClass* script_class() const { return class_; }
  // The scene file the script was built from ("" for scripts made in code); fault
  // messages name it.
  std::string_view source_file() const { return source_file_ ? std::string_view(source_file_) : std::string_view(); }
  void set_source_file(const char* kept_path) { source_file_ = kept_path; }

  // Lifecycle, called by the world inside its guard.
  virtual void on_loaded() {}  // once, before any start in its scene
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_start() {}  // once, before the first frame update
  virtual void on_update() {}
  virtual void on_late_update() {}
  virtual void on_trigger_enter(Collider& /*other*/) {}
  virtual void on_trigger_exit(Collider& /*other*/) {}
  virtual void on_collision_enter(Collider& /*other*/) {}
  virtual void on_app_pause(bool /*paused*/) {}
  virtual void on_destroy() {}

  // Delayed calls by name on the game clock. A name this script does not have
  // does nothing when it falls due (traced as missing).
  void invoke(std::string_view op, float delay_seconds);
  bool is_invoking(std::string_view op) const;
  bool is_invoking() const;
  void cancel_invoke(std::string_view op);
  void cancel_invoke();

  void start_sequence(std::string_view name, Sequence seq);
  void stop_all_sequences();

 private:
  friend class World;
  friend class GameObject;
  friend struct ScriptClass;
  const ScriptClass* class_ = nullptr;
  const char* source_file_ = nullptr;
  bool enabled_ = true;
  bool loaded_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool enable_sent_ = false;  // on_enable delivered and not yet matched by on_disable
  // The world's books on this script's delayed calls, so that placing, cancelling and
  // asking about them never searches the world's queue. An operation is named by its
  // key (its OpInfo, or the world's copy of a name the class lacks). Cancelled calls
  // stay queued and are skipped when they come up: a call placed before its
  // operation's `cancelled_before` order (or the script's) is dead.
  struct PendingOp {
    const void* key;
    uint32_t count;             // live calls of this operation
    uint64_t cancelled_before;  // calls placed before this order were cancelled
  };
  PendingOp* pending_op(const void* key);
  std::vector<PendingOp> pending_ops_;
  uint64_t cancelled_all_before_ = 0;
  uint32_t pending_total_ = 0;
  uint32_t index_ = 0;  // position in the world's list of scripts
};

// ---------------------------------------------------------------------------
// [SECTION] GameObject
// ---------------------------------------------------------------------------
// The tag of an object that was never given one.
inline constexpr std::string_view kUntagged = "Untagged";

// component_cast's memory of one target type.
struct CastMemo {
  static constexpr int kSize = 16;
  static constexpr std::ptrdiff_t kNot = PTRDIFF_MIN;  // not a T
  struct Entry {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = kNot;
  };
  Entry entries[kSize];
  unsigned next = 0;
};

class GameObject {
 public:
  GameObject(World& world, ObjectId id, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  ObjectId id() const { return id_; }
  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t);
  bool compare_tag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void set_layer(int l) { layer_ = l; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  // Takes effect at once: on_enable/on_disable of this object's and its
  // descendants' scripts run inside the call.
  void set_active(bool on);
  // The scene file's own flag, set while the world is building: no trace event, and
  // the awake pass after the build delivers the activity.
  void set_active_quiet(bool on);

  GameObject* parent() const { return parent_; }
  int child_count() const { return static_cast<int>(children_.size()); }
  GameObject* child(int i) const;     // nullptr outside the children
  GameObject& child_at(int i) const;  // a ScriptFault outside the children
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* find_child(std::string_view name) const;
  void set_parent(GameObject* parent, bool keep_world_pose = true);
  int sibling_index() const;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  template <class T>
  T* get_component() const {
    for (auto& c : components_)
      if (auto* p = component_cast<T>(c.get())) return p;
    return nullptr;
  }
  // dynamic_cast, answered from memory: whether (and where) a component of one dynamic
  // type is a T never changes, so each type is asked once and the answer kept (a few per
  // T, per thread). The exact type is the common case and needs no memory at all.
  template <class T>
  static T* component_cast(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
      if (!c) return nullptr;
      const std::type_info* type = &typeid(*c);
      if (type == &typeid(T)) return static_cast<T*>(c);
      thread_local CastMemo memo;
      for (const CastMemo::Entry& e : memo.entries)
        if (e.type == type)
          return e.offset == CastMemo::kNot ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + e.offset);
      T* p = dynamic_cast<T*>(c);
      memo.entries[memo.next++ % CastMemo::kSize] = {
          type, p ? reinterpret_cast<char*>(p) - reinterpret_cast<char*>(c) : CastMemo::kNot};
      return p;
    } else {
      return dynamic_cast<T*>(c);
    }
  }
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const {
    if (auto* p = get_component<T>()) return p;
    for (auto* ch : children_) {
      if (!include_inactive && !ch->active_in_hierarchy()) continue;
      if (auto* p = ch->get_component_in_children<T>(include_inactive)) return p;
    }
    return nullptr;
  }
  template <class T>
  T* get_component_in_parent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* p = o->get_component<T>()) return p;
    return nullptr;
  }
  template <class T, class... A>
  T& add_component(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  void attach(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* component_by_serial(uint64_t serial) const;

  // "/Root/Child/Grandchild"
  std::string path() const;
  void append_path(std::string& out) const;

  int scene_slot() const { return scene_slot_; }
  bool persistent() const;
  bool destroy_pending() const { return destroy_pending_; }

  // See TransformWatcher; one watcher per object.
  void set_transform_watcher(TransformWatcher* w) { watcher_ = w; }
  TransformWatcher* transform_watcher() const { return watcher_; }
  void take_transform_change() { transform_reported_ = false; }

 private:
  friend class World;
  friend class Transform;
  void propagate_active(bool parent_active);
  void send_activity(bool now_active);

  World* world_;
  ObjectId id_;
  std::string name_;
  std::string tag_{kUntagged};
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroy_pending_ = false;
  bool tag_listed_ = false;          // in one of the world's lists of tagged objects
  bool transform_reported_ = false;  // to watcher_, and not yet taken
  TransformWatcher* watcher_ = nullptr;
  bool dying_ = false;       // in the batch being destroyed now
  bool list_dirty_ = false;  // its children list has dying entries to drop
  int scene_slot_ = 0;
  uint32_t sequences_ = 0;  // sequences started on it that the world still holds
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

template <class T>
T* find_component_on(GameObject& o, uint64_t serial) {
  if (serial) return GameObject::component_cast<T>(o.component_by_serial(serial));
  return o.get_component<T>();
}

}  // namespace eng
