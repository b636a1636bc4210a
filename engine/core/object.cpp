/*
 * Implements the object tree: poses, script switches, and activity that flows down from parent to
 * child. Transforms store local values and derive world ones through the parents, and every pose
 * change goes through changed(), which outdates the cached matrix. The quiet setters write no
 * trace event. Activity runs from set_active or set_parent through propagate_active to
 * send_activity, which reaches the scripts by way of the world; while the world is building, those
 * calls are held back for its awake pass.
 */
#include "engine/core/object.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace eng {

GameObject* resolve_object(ObjectId id) {
  World* w = World::current();
  return w ? w->get(id) : nullptr;
}
ObjectId object_id_of(const GameObject& o) { return o.id(); }
ObjectId object_id_of(const Component& c) { return c.game_object().id(); }
uint64_t component_serial(const Component& c) { return c.serial(); }

// ---------------------------------------------------------------------------
// Euler angles: z, then x, then y about fixed axes, i.e. R = Ry * Rx * Rz: the turn
// (y) outermost, so a heading alone reads back as (0, heading, 0) and a pitched camera
// keeps its pitch in x. Read back with x in [-90, 90] and every angle in [0, 360).
glm::quat quat_from_euler(const glm::vec3& d) {
  glm::vec3 r = glm::radians(d);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

glm::vec3 euler_from_quat(const glm::quat& q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[col][row]
  // Rounding can push this entry a hair past 1, where asin would return NaN, hence the clamp.
  float sx = std::clamp(-m[2][1], -1.0f, 1.0f);     // row 1, column 2: -sin x
  float x, y, z;
  x = std::asin(sx);
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // gimbal lock: put the rest in y
    // At x = 90 the y and z turns share one axis, so just their difference can be read: (90, 30,
    // 10) comes back as (90, 20, 0), the same rotation.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    // fmod keeps the sign, so -30 stays -30 here and the next step makes it 330.
    float v = std::fmod(d[i], 360.0f);
    if (v < 0) v += 360.0f;
    if (v >= 359.9995f) v = 0;  // print 0, not 359.9999, for angles that are 0
    d[i] = v;
  }
  return d;
}

// ---------------------------------------------------------------------------
// Transform
glm::mat4 Transform::world_matrix() const { return cached_world(); }

const glm::mat4& Transform::cached_world() const {
  const Transform* par = owner_->parent() ? &owner_->parent()->transform() : nullptr;
  if (par) par->cached_world();  // the parent's stamp, brought up to date first
  // The matrix is reused while the own version, the parent and the parent's stamp are unchanged.
  // When a grandparent moves, the parent recomputes and takes a new stamp, so the child sees a
  // mismatch although its own version stayed the same. Stamp 0 means never computed.
  if (world_stamp_ != 0 && world_version_ == version_ && world_parent_ == par &&
      (!par || world_parent_stamp_ == par->world_stamp_))
    return world_;
  const glm::mat4 local =
      glm::translate(glm::mat4(1), local_pos_) * glm::mat4_cast(local_rot_) * glm::scale(glm::mat4(1), local_scale_);
  world_ = par ? par->world_ * local : local;
  world_version_ = version_;
  world_parent_ = par;
  world_parent_stamp_ = par ? par->world_stamp_ : 0;
  world_stamp_ = ++world_stamps_;
  return world_;
}

glm::vec3 Transform::position() const {
  if (!owner_->parent()) return local_pos_;
  // An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
  return glm::vec3(owner_->parent()->transform().cached_world() * glm::vec4(local_pos_, 1));
}

glm::quat Transform::rotation() const {
  if (!owner_->parent()) return local_rot_;
  // Composed from quaternions rather than taken out of the matrix, so scale in the parents does
  // not distort it.
  return owner_->parent()->transform().rotation() * local_rot_;
}

uint64_t Transform::version() const {
  // While the chain of parents stays the same, a change to this transform or to one above it
  // raises the sum, so a stored value shows whether the world pose may have moved.
  uint64_t v = version_;
  for (GameObject* p = owner_->parent(); p; p = p->parent()) v += p->transform().version_;
  return v;
}

void Transform::changed() {
  ++version_;
  ++epoch_;
  // The flag is set before the call, so a burst of changes reaches the watcher once for as long as
  // the flag stays set.
  if (owner_->watcher_ && !owner_->transform_reported_) {
    owner_->transform_reported_ = true;
    owner_->watcher_->transform_changed(*owner_);
  }
}

void Transform::set_world_pose_quiet(const glm::vec3& p, const glm::quat& q) {
  if (GameObject* par = owner_->parent()) {
    // Brings the world pose into the parent's space: under an unrotated, unscaled parent at (10,
    // 0, 0), world (12, 0, 0) is stored as local (2, 0, 0).
    glm::mat4 inv = glm::inverse(par->transform().cached_world());
    local_pos_ = glm::vec3(inv * glm::vec4(p, 1));
    local_rot_ = glm::normalize(glm::inverse(par->transform().rotation()) * q);
  } else {
    local_pos_ = p;
    local_rot_ = glm::normalize(q);
  }
  changed();
}

void Transform::set_local_pose_quiet(const glm::vec3& p, const glm::quat& q) {
  local_pos_ = p;
  local_rot_ = glm::normalize(q);
  changed();
}

void Transform::set_local_scale(const glm::vec3& s) {
  local_scale_ = s;
  changed();
}

void Transform::trace_move(bool pos, bool rot) const {
  TraceWriter* t = owner_->world().trace();
  if (!t) return;
  t->begin("move").str("obj", owner_->path()).str_list("ref", owner_->world().refs_of(owner_->id()));
  if (pos) {
    // World values are written even after a local setter, so callers must store the new pose
    // before tracing it.
    glm::vec3 p = position();
    t->vec3("pos", p.x, p.y, p.z);
  }
  if (rot) {
    glm::vec3 e = euler_angles();
    t->vec3("rot", e.x, e.y, e.z);
  }
  t->end();
}

void Transform::set_position(const glm::vec3& p) {
  set_world_pose_quiet(p, rotation());
  trace_move(true, false);
}
void Transform::set_rotation(const glm::quat& q) {
  set_world_pose_quiet(position(), q);
  trace_move(false, true);
}
void Transform::set_euler_angles(const glm::vec3& d) { set_rotation(quat_from_euler(d)); }
void Transform::set_local_position(const glm::vec3& p) {
  local_pos_ = p;
  changed();
  trace_move(true, false);
}
void Transform::set_local_euler_angles(const glm::vec3& d) {
  local_rot_ = quat_from_euler(d);
  changed();
  trace_move(false, true);
}
void Transform::set_position_and_rotation(const glm::vec3& p, const glm::quat& q) {
  set_world_pose_quiet(p, q);
  trace_move(true, true);
}

void Transform::look_at(const glm::vec3& target, const glm::vec3& world_up) {
  glm::vec3 from = position();
  glm::vec3 dir = target - from;
  // A target at the object's own position gives no direction to normalize, so the rotation stays
  // as it is.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 up = world_up;
  // Within about 0.8 degrees of the up axis no usable sideways direction is left, so z stands in,
  // as when looking straight down with up (0, 1, 0).
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  // quatLookAtLH maps +z to dir, as the engine's forward axis is +z.
  set_rotation(glm::quatLookAtLH(dir, up));
}

void Transform::rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  if (glm::length(axis) < 1e-6f) return;
  glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // The offset from the point is turned, then the orientation by the same turn: 90 degrees about y
  // through the origin takes (1, 0, 0) to (0, 0, -1).
  glm::vec3 p = point + q * (position() - point);
  set_world_pose_quiet(p, q * rotation());
  trace_move(true, true);
}

void Transform::rotate(const glm::vec3& d) {
  // Multiplying on the right turns about the object's own axes; rotate_around multiplies on the
  // left, about world axes.
  set_world_pose_quiet(position(), rotation() * quat_from_euler(d));
  trace_move(false, true);
}

// ---------------------------------------------------------------------------
// Component and Behaviour
Transform& Component::transform() const { return owner_->transform(); }

std::string_view Behaviour::type_name() const { return class_ ? std::string_view(class_->name) : "Behaviour"; }

bool Behaviour::active_and_enabled() const {
  return enabled_ && game_object().active_in_hierarchy() && !game_object().destroy_pending();
}

void Behaviour::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  World& w = game_object().world();
  // The flag is already stored, so nothing is lost by returning: send_activity reads it when the
  // object becomes active, and the awake pass follows a build.
  if (!game_object().active_in_hierarchy() || w.building()) return;
  if (on) {
    w.send_enable(*this);
    w.queue_start(*this);
  } else {
    w.send_disable(*this);
  }
}

Behaviour::PendingOp* Behaviour::pending_op(const void* key) {
  for (auto& p : pending_ops_)
    if (p.key == key) return &p;
  return nullptr;
}

void Behaviour::invoke(std::string_view op, float delay) { game_object().world().invoke(*this, op, delay); }
bool Behaviour::is_invoking(std::string_view op) const { return game_object().world().is_invoking(*this, op); }
bool Behaviour::is_invoking() const { return game_object().world().is_invoking(*this, {}); }
void Behaviour::cancel_invoke(std::string_view op) {
  if (op.empty()) return;  // an empty name would cancel everything
  game_object().world().cancel_invoke(*this, op);
}
void Behaviour::cancel_invoke() { game_object().world().cancel_invoke(*this, {}); }
void Behaviour::start_sequence(std::string_view name, Sequence seq) {
  game_object().world().start_sequence(*this, name, std::move(seq));
}
void Behaviour::stop_all_sequences() { game_object().world().stop_sequences(*this); }

// ---------------------------------------------------------------------------
// GameObject
void GameObject::set_tag(std::string t) {
  if (t == tag_) return;
  tag_ = std::move(t);
  if (tag_ != kUntagged) world_->note_tagged(*this);
}

GameObject::GameObject(World& world, ObjectId id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::child(int i) const {
  if (i < 0 || i >= child_count()) return nullptr;
  return children_[static_cast<size_t>(i)];
}

GameObject& GameObject::child_at(int i) const {
  GameObject* c = child(i);
  // This relies on fault() not returning, since c is null here and is dereferenced next.
  if (!c) fault(fmt::format("child {} of {} does not exist ({} children)", i, path(), child_count()));
  return *c;
}

GameObject* GameObject::find_child(std::string_view n) const {
  for (auto* c : children_)
    if (c->name_ == n) return c;
  return nullptr;
}

int GameObject::sibling_index() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void GameObject::attach(std::unique_ptr<Component> c) {
  // The owner must be set before the world is told, so that the component can already reach its
  // object.
  c->owner_ = this;
  c->serial_ = 0;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  world_->on_component_attached(*raw);
}

Component* GameObject::component_by_serial(uint64_t serial) const {
  for (auto& c : components_)
    if (c->serial_ == serial) return c.get();
  return nullptr;
}

void GameObject::append_path(std::string& out) const {
  // Parents write first, so Lamp under Hall gives "/Hall/Lamp".
  if (parent_) parent_->append_path(out);
  out.push_back('/');
  out += name_;
}

std::string GameObject::path() const {
  std::string s;
  append_path(s);
  return s;
}

bool GameObject::persistent() const { return scene_slot_ == 0; }

void GameObject::set_active(bool on) {
  if (active_self_ == on) return;
  active_self_ = on;
  // Traced before propagating, so this event precedes whatever the scripts' own callbacks write.
  if (TraceWriter* t = world_->trace())
    t->begin("active").str("obj", path()).str_list("ref", world_->refs_of(id_)).boolean("v", on).end();
  propagate_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void GameObject::set_active_quiet(bool on) {
  if (active_self_ == on) return;
  active_self_ = on;
  propagate_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

// Recomputes active-in-hierarchy below this object and tells scripts and engine
// components whose activity changed, parents before children.
void GameObject::propagate_active(bool parent_active) {
  bool now = parent_active && active_self_;
  if (now != active_in_hierarchy_) {
    active_in_hierarchy_ = now;
    send_activity(now);
  }
  // The walk goes on even when this object did not change, and re-reads the size and the flag each
  // round because a callback may add children or switch this object again.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_active(active_in_hierarchy_);
}

void GameObject::send_activity(bool now_active) {
  // Sequences stop before any disable call goes out, and also during a build.
  if (!now_active) world_->stop_sequences_of(id_);
  if (world_->building()) return;  // the scene's awake pass delivers these
  // Indexed on purpose: a callback may attach a component, and the growing list would invalidate
  // an iterator.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      if (now_active) {
        world_->on_behaviour_attached(*b);  // loads it the first time it is active
        if (b->enabled()) {
          world_->send_enable(*b);
          world_->queue_start(*b);
        }
      } else if (b->enabled()) {
        world_->send_disable(*b);
      }
    } else {
      c->on_active_changed(now_active);
    }
  }
}

void GameObject::set_parent(GameObject* p, bool keep_world_pose) {
  if (p == parent_ || p == this) return;
  // Walking up from the new parent finds this object if the parent lies somewhere below it.
  for (GameObject* a = p; a; a = a->parent_)
    if (a == this) return;  // would make a cycle
  // The world pose must be read before relinking, because afterwards it would be computed through
  // the new parent.
  glm::vec3 wp = transform_.position();
  glm::quat wr = transform_.rotation();
  auto& from = parent_ ? parent_->children_ : world_->roots_mut();
  from.erase(std::remove(from.begin(), from.end(), this), from.end());
  parent_ = p;
  auto& to = parent_ ? parent_->children_ : world_->roots_mut();
  to.push_back(this);
  if (keep_world_pose) transform_.set_world_pose_quiet(wp, wr);
  // Needed when the pose is not kept: the local values stay, yet the world pose now follows
  // another parent.
  transform_.changed();
  propagate_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

}  // namespace eng
