#include "engine/physics/physics_scene.hpp"

#include <limits>

#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"

namespace eng {

namespace {
// The colliders of `o` and its descendants that have joined the world as part of `b`, or as
// static ones that belong to `b` now (walkers excepted: they never join a body).
void attached_colliders(GameObject& o, const RigidBody& b, std::vector<Collider*>& out) {
  for (const auto& c : o.components()) {
    auto* col = dynamic_cast<Collider*>(c.get());
    if (col && col->id() && !dynamic_cast<CharacterBody*>(col) && col->attached_body() == &b) out.push_back(col);
  }
  for (GameObject* child : o.children()) attached_colliders(*child, b, out);
}

phys::Pose pose_of(const GameObject& o) { return {o.transform().position(), o.transform().rotation()}; }

// The collider's pose relative to its body's object.
phys::Pose relative_pose(const GameObject& body_obj, const GameObject& col_obj) {
  glm::quat inv = glm::inverse(body_obj.transform().rotation());
  return {inv * (col_obj.transform().position() - body_obj.transform().position()),
          inv * col_obj.transform().rotation()};
}
}  // namespace

PhysicsScene::PhysicsScene(World& w) : world_(w) {
  moved_.reserve(64);
  moving_.reserve(64);
}
PhysicsScene::~PhysicsScene() = default;

PhysicsScene& World::physics() { return module<PhysicsScene>(); }

// Watches the object and every ancestor: moving any of them moves its physics. Done again
// whenever the object moves, so that an object given a new parent is watched through it.
void PhysicsScene::watch(GameObject& o) {
  for (GameObject* g = &o; g; g = g->parent()) g->set_transform_watcher(this);
}

void PhysicsScene::transform_changed(GameObject& o) { moved_.push_back(o.id()); }

void PhysicsScene::add(RigidBody& b) {
  phys::BodyDesc d;
  d.pose = pose_of(b.game_object());
  d.mass = b.mass > 0 ? b.mass : 1;
  d.kinematic = b.kinematic_;
  d.use_gravity = b.use_gravity;
  d.lock_rotation = b.lock_rotation;
  d.user = b.serial();
  b.body_ = sim_.add_body(d);
  if (!b.body_) return;
  b.synced_version_ = b.game_object().transform().version();
  bodies_[b.body_.value] = &b;
  watch(b.game_object());
  // Colliders already in the world as static ones move onto the body. Collect them
  // first: moving one changes what is being walked.
  std::vector<Collider*> moving;
  attached_colliders(b.game_object(), b, moving);
  for (Collider* c : moving) {
    remove(*c);
    add(*c);
  }
}

void PhysicsScene::remove(RigidBody& b) {
  if (!b.body_) return;
  // The body takes its colliders with it; forget them so they can be re-added.
  std::vector<Collider*> parts;
  attached_colliders(b.game_object(), b, parts);
  for (Collider* c : parts) {
    c->id_ = {};
    colliders_.erase(c->serial());
    forget_contacts(c->serial());
  }
  sim_.remove_body(b.body_);
  bodies_.erase(b.body_.value);
  b.body_ = {};
}

void PhysicsScene::add(Collider& c) {
  if (auto* ch = dynamic_cast<CharacterBody*>(&c)) {
    add(*ch);
    return;
  }
  phys::ColliderDesc d;
  d.shape = c.shape;
  d.centre = c.centre;
  d.trigger = c.trigger;
  d.enabled = c.enabled_;
  d.layer = c.game_object().layer();
  d.user = c.serial();
  RigidBody* rb = c.attached_body();
  if (rb && rb->body_) {
    d.body = rb->body_;
    d.pose = relative_pose(rb->game_object(), c.game_object());
  } else {
    d.pose = pose_of(c.game_object());
  }
  c.id_ = sim_.add_collider(d);
  c.synced_version_ = c.game_object().transform().version();
  colliders_[c.serial()] = &c;
  watch(c.game_object());
}

void PhysicsScene::remove(Collider& c) {
  if (auto* ch = dynamic_cast<CharacterBody*>(&c)) {
    remove(*ch);
    return;
  }
  if (c.id_) sim_.remove_collider(c.id_);
  c.id_ = {};
  colliders_.erase(c.serial());
  forget_contacts(c.serial());
}

// A collider that leaves the world gives no exit events: it touches nothing now.
void PhysicsScene::forget_contacts(uint64_t serial) {
  constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();
  auto forget = [&](std::set<std::pair<uint64_t, uint64_t>>& by, std::set<std::pair<uint64_t, uint64_t>>& mirror) {
    auto from = by.lower_bound({serial, 0});
    auto to = by.upper_bound({serial, kAll});
    for (auto it = from; it != to; ++it) mirror.erase({it->second, it->first});
    by.erase(from, to);
  };
  forget(touching_, touched_by_);
  forget(touched_by_, touching_);
}

void PhysicsScene::add(CharacterBody& c) {
  phys::WalkerDesc d;
  d.radius = c.shape.radius;
  d.height = c.shape.height;
  d.centre = c.centre;
  d.pose = pose_of(c.game_object());
  d.layer = c.game_object().layer();
  d.user = c.serial();
  d.enabled = c.enabled_;
  c.walker_ = sim_.add_walker(d);
  c.id_ = sim_.walker_collider(c.walker_);
  c.synced_version_ = c.game_object().transform().version();
  colliders_[c.serial()] = &c;
  watch(c.game_object());
}

void PhysicsScene::remove(CharacterBody& c) {
  if (c.walker_) sim_.remove_walker(c.walker_);
  c.walker_ = {};
  c.id_ = {};
  colliders_.erase(c.serial());
  forget_contacts(c.serial());
}

bool PhysicsScene::touching(const Collider& a, const Collider& b) const {
  return touching_.count({a.serial(), b.serial()}) || touching_.count({b.serial(), a.serial()});
}

Collider* PhysicsScene::collider_by_key(uint64_t key) const {
  auto it = colliders_.find(key);
  return it == colliders_.end() ? nullptr : it->second;
}

// Objects moved since the last step (teleports, kinematic motion, a parent moved) are
// pushed into the simulation; nothing is done for what has not moved.
void PhysicsScene::sync_to_sim() {
  if (moved_.empty()) return;
  moving_.swap(moved_);  // pushing moves nothing, but keep the list being walked apart
  for (ObjectId id : moving_) {
    GameObject* o = world_.get(id);
    if (!o) continue;  // destroyed since
    o->take_transform_change();
    watch(*o);
    push_moved(*o);
  }
  moving_.clear();
}

// The physics on `o` and below it, where its pose is not the one the simulation has.
void PhysicsScene::push_moved(GameObject& o) {
  for (const auto& comp : o.components()) {
    Component* p = comp.get();
    if (auto* b = GameObject::component_cast<RigidBody>(p)) {
      uint64_t v = o.transform().version();
      if (!b->body_ || v == b->synced_version_) continue;
      sim_.set_body_pose(b->body_, pose_of(o));
      b->synced_version_ = v;
    } else if (auto* c = GameObject::component_cast<Collider>(p)) {
      uint64_t v = o.transform().version();
      if (!c->id_ || v == c->synced_version_) continue;
      c->synced_version_ = v;
      if (auto* ch = GameObject::component_cast<CharacterBody>(c)) {
        sim_.set_walker_pose(ch->walker_, pose_of(o));
      } else if (!c->attached_body()) {
        sim_.set_collider_pose(c->id_, pose_of(o));
      }
    }
  }
  for (GameObject* child : o.children())
    if (child->transform_watcher() == this) push_moved(*child);
}

void PhysicsScene::step(double game_dt) {
  if (game_dt <= 0) return;
  sync_to_sim();
  sim_.step(static_cast<float>(game_dt));
  // Only what the simulation moved comes back; its own moves need no pushing back.
  for (phys::BodyId id : sim_.moved_bodies()) {
    auto it = bodies_.find(id.value);
    if (it == bodies_.end() || it->second->kinematic_) continue;
    RigidBody* b = it->second;
    if (auto pose = sim_.get_body_pose(id)) {
      Transform& t = b->game_object().transform();
      t.set_world_pose_quiet(pose->position, pose->rotation);
      b->synced_version_ = t.version();
    }
  }
  deliver_events();
}

void PhysicsScene::deliver_events() {
  // Copy first: a script reacting to an event may add or remove colliders.
  events_.assign(sim_.events().begin(), sim_.events().end());
  for (const auto& e : events_) {
    if (e.kind == phys::Event::TriggerEnter) {
      touching_.insert({e.user_a, e.user_b});
      touched_by_.insert({e.user_b, e.user_a});
    }
    if (e.kind == phys::Event::TriggerExit) {
      touching_.erase({e.user_a, e.user_b});
      touched_by_.erase({e.user_b, e.user_a});
    }
  }
  for (const auto& e : events_) {
    Collider* a = collider_by_key(e.user_a);
    Collider* b = collider_by_key(e.user_b);
    if (!a || !b) continue;
    switch (e.kind) {
      case phys::Event::TriggerEnter:
        world_.deliver_trigger(*b, *a, true);
        break;
      case phys::Event::TriggerExit:
        world_.deliver_trigger(*b, *a, false);
        break;
      case phys::Event::CollisionEnter:
        world_.deliver_collision(*a, *b);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Event delivery (World members that need the physics types)

namespace {
template <class F>
void each_script(World& w, GameObject& o, F&& f) {
  // Index loop: a handler may add components.
  for (size_t i = 0; i < o.components().size(); ++i) {
    if (auto* s = dynamic_cast<Behaviour*>(o.components()[i].get()); s && s->active_and_enabled()) f(w, *s);
  }
}
}  // namespace

void World::deliver_trigger(Collider& rig, Collider& zone, bool enter) {
  GameObject& rig_obj = rig.game_object();
  GameObject& zone_obj = zone.game_object();
  if (TraceWriter* t = trace()) {
    t->begin("trigger")
        .str("op", enter ? "enter" : "exit")
        .str("rig", rig_obj.path())
        .str("zone", zone_obj.path())
        .str("tag", zone_obj.tag())
        .end();
  }
  const char* op = enter ? "trigger enter" : "trigger exit";
  auto send = [&](GameObject& o, Collider& other) {
    each_script(*this, o, [&](World& w, Behaviour& s) {
      w.guard(&s, op, [&] {
        if (enter)
          s.on_trigger_enter(other);
        else
          s.on_trigger_exit(other);
      });
    });
  };
  send(zone_obj, rig);
  send(rig_obj, zone);
  if (RigidBody* rb = rig.attached_body(); rb && &rb->game_object() != &rig_obj) send(rb->game_object(), zone);
}

void World::deliver_collision(Collider& a, Collider& b) {
  auto send = [&](GameObject& o, Collider& other) {
    each_script(*this, o,
                [&](World& w, Behaviour& s) { w.guard(&s, "collision enter", [&] { s.on_collision_enter(other); }); });
  };
  send(a.game_object(), b);
  send(b.game_object(), a);
}

}  // namespace eng
