// Index
//   [constants]   broadphase groups, tolerances
//   [records]     ColliderRec, BodyRec, WalkerRec, pair filtering
//   [queries]     Bullet callbacks for sweeps, rays and walker overlaps
//   [impl]        PhysicsWorld::Impl: bodies, colliders, walkers, events
//   [api]         PhysicsWorld forwarding
//
// How it maps onto Bullet:
//   - Every Bullet object we create carries a btCompoundShape, so a contact or hit names a child
//     index, and child shape -> user pointer -> ColliderRec. A body is one btRigidBody whose
//     compound holds its enabled solid colliders; static colliders, triggers and walkers each own
//     a btCollisionObject with a one-child compound.
//   - Broadphase groups only say which kinds can meet. Layers, ignored pairs and enabled flags are
//     per collider, checked by child_pair_allowed (Bullet's compound child callback) and by every
//     query. When a filter changes, the affected pairs' algorithms are dropped (purge) so no stale
//     contact point outlives the change.
//   - Walkers never take part in Bullet's narrow phase against statics, walkers or triggers: they
//     sweep (convexSweepTest) and sample overlaps with GJK directly (no allocation per query;
//     contactTest on compounds allocates every call).
//   - Static objects and triggers are left asleep and their AABBs are refreshed only when we move
//     them (setForceUpdateAllAabbs(false)); bodies and walkers never sleep.
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

namespace eng::phys {
namespace {

// [constants] ----------------------------------------------------------------------------------

constexpr int kGroupStatic = 1;
constexpr int kGroupBody = 2;
constexpr int kGroupWalker = 4;
constexpr int kGroupTrigger = 8;
constexpr int kGroupSolid = kGroupStatic | kGroupBody | kGroupWalker;
constexpr int kMaskStatic = kGroupBody;
constexpr int kMaskBody = kGroupStatic | kGroupBody | kGroupWalker | kGroupTrigger;
constexpr int kMaskWalker = kGroupBody;  // statics, walkers and triggers: through the walker queries
constexpr int kMaskTrigger = kGroupBody;

constexpr int kShapeTag = 0x70687973;  // marks child shapes whose user pointer is a ColliderRec

constexpr float kTouchSlop = 0.02f;   // solids closer than this are in contact
constexpr float kOverlapEps = 1e-4f;  // resting on a trigger's face is not being inside it
constexpr float kSkin = 0.01f;        // gap a walker keeps to what stops it (< kTouchSlop: it stays in contact)
constexpr int kSlideIterations = 4;
constexpr int kMaxWalkerSubmoves = 1024;  // beyond this a move's sub-moves get longer than radius/2

bool finite(float v) { return std::isfinite(v); }
bool finite(glm::vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(const glm::quat& q) { return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w); }
bool valid_pose(const Pose& p) {
  return finite(p.position) && finite(p.rotation) && glm::dot(p.rotation, p.rotation) > 1e-12f;
}
bool valid_layer(int layer) { return layer >= 0 && layer < kLayerCount; }
bool valid_shape(const Shape& s) {
  auto positive = [](float v) { return finite(v) && v > 0.0f; };
  switch (s.kind) {
    case Shape::Kind::Box: return positive(s.size.x) && positive(s.size.y) && positive(s.size.z);
    case Shape::Kind::Sphere: return positive(s.radius);
    case Shape::Kind::Capsule: return positive(s.radius) && positive(s.height);
  }
  return false;
}

btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btTransform to_bt(const Pose& p) {
  return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), to_bt(p.position));
}
Pose to_pose(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return {to_glm(t.getOrigin()), glm::quat(q.w(), q.x(), q.y(), q.z())};
}
btTransform translation(glm::vec3 v) { return btTransform(btQuaternion::getIdentity(), to_bt(v)); }

std::unique_ptr<btConvexShape> make_shape(const Shape& s) {
  switch (s.kind) {
    case Shape::Kind::Box: {
      const glm::vec3 half = s.size * 0.5f;
      auto box = std::make_unique<btBoxShape>(to_bt(half));
      // The margin lies inside the box; the default 0.04 would turn a thin wall inside out.
      box->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
      return box;
    }
    case Shape::Kind::Sphere: return std::make_unique<btSphereShape>(s.radius);
    case Shape::Kind::Capsule:
      // Bullet's height is the cylinder between the caps.
      return std::make_unique<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2.0f * s.radius));
  }
  return nullptr;
}

// [records] ------------------------------------------------------------------------------------

struct Filter {
  std::array<std::uint32_t, kLayerCount> layers{};  // bit b of row a: layers a and b collide
  std::vector<std::uint64_t> ignored;               // sorted pair keys
};

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t{a} << 32) | b;
}
std::uint64_t ordered_key(std::uint32_t first, std::uint32_t second) {
  return (std::uint64_t{first} << 32) | second;
}
std::uint32_t key_first(std::uint64_t k) { return static_cast<std::uint32_t>(k >> 32); }
std::uint32_t key_second(std::uint64_t k) { return static_cast<std::uint32_t>(k & 0xffffffffu); }

struct BodyRec;
struct WalkerRec;

struct ColliderRec {
  const Filter* filter = nullptr;
  ColliderId id;
  std::uint64_t user = 0;
  int layer = 0;
  bool trigger = false;
  bool enabled = true;
  glm::vec3 centre{0.0f};
  Pose pose;  // relative to body when there is one
  BodyRec* body = nullptr;
  WalkerRec* walker = nullptr;
  // Declared in this order so the object goes before its compound, and the compound before the shape.
  std::unique_ptr<btConvexShape> shape;
  std::unique_ptr<btCompoundShape> compound;  // own object only (statics, triggers, walkers)
  std::unique_ptr<btCollisionObject> object;  // own object only
  bool in_world = false;
};

struct BodyRec {
  BodyId id;
  float mass = 1.0f;
  bool kinematic = false;
  bool use_gravity = true;
  bool lock_rotation = false;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;  // after compound: destroyed first
  std::vector<ColliderRec*> colliders;  // solids and triggers, in id order
};

struct WalkerRec {
  WalkerId id;
  ColliderRec* collider = nullptr;
  Pose pose;
  glm::vec3 centre{0.0f};
  float radius = 0.3f;
};

bool moves(const ColliderRec& c) { return c.body != nullptr || c.walker != nullptr; }
bool dynamic_or_walker(const ColliderRec& c) { return c.walker != nullptr || (c.body && !c.body->kinematic); }

bool pair_allowed(const ColliderRec& a, const ColliderRec& b) {
  if (&a == &b || !a.enabled || !b.enabled) return false;
  if (a.trigger && b.trigger) return false;
  if (a.body != nullptr && a.body == b.body) return false;
  if ((a.trigger && !moves(b)) || (b.trigger && !moves(a))) return false;
  if (((a.filter->layers[static_cast<std::size_t>(a.layer)] >> b.layer) & 1u) == 0) return false;
  const auto& ignored = a.filter->ignored;
  return !std::binary_search(ignored.begin(), ignored.end(), pair_key(a.id.value, b.id.value));
}

const ColliderRec* rec_of(const btCollisionShape* s) {
  if (s == nullptr || s->getUserIndex() != kShapeTag) return nullptr;
  return static_cast<const ColliderRec*>(s->getUserPointer());
}

// Child `index` of a Bullet object that we made; null for anything else.
const ColliderRec* collider_at(const btCollisionObject* o, int index) {
  const btCollisionShape* s = o->getCollisionShape();
  if (s != nullptr && s->isCompound()) {
    const auto* c = static_cast<const btCompoundShape*>(s);
    if (index < 0 || index >= c->getNumChildShapes()) return nullptr;
    return rec_of(c->getChildShape(index));
  }
  return rec_of(s);
}

// Installed as Bullet's (global) compound child filters; shapes that are not ours pass.
bool child_pair_allowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  const ColliderRec* a = rec_of(s0);
  const ColliderRec* b = rec_of(s1);
  if (a == nullptr || b == nullptr) return true;
  return a->filter == b->filter && pair_allowed(*a, *b);
}

float convex_distance(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(a, b, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput in;
  in.m_transformA = ta;
  in.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(in, out, nullptr);
  return out.m_hasResult ? out.m_distance : BT_LARGE_FLOAT;
}

// [queries] ------------------------------------------------------------------------------------

struct WalkerSweep : btCollisionWorld::ConvexResultCallback {
  const ColliderRec* self;
  btVector3 dir;
  bool flat;
  const ColliderRec* hit = nullptr;
  btVector3 normal{0, 0, 0};

  WalkerSweep(const ColliderRec* self_, const btVector3& dir_, bool flat_) : self(self_), dir(dir_), flat(flat_) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return (proxy->m_collisionFilterGroup & kGroupSolid) != 0 && proxy->m_clientObject != self->object.get();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    const ColliderRec* c = collider_at(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0);
    if (c == nullptr || !pair_allowed(*self, *c)) return m_closestHitFraction;
    const btVector3 n = normal_in_world ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Grazing or leaving a surface never blocks; this is also what lets a walker that starts
    // inside something walk out of it.
    if (n.dot(dir) >= -1e-3f) return m_closestHitFraction;
    if (flat && n.y() > 0.7f) return m_closestHitFraction;  // a level move is never stopped by a floor
    m_closestHitFraction = r.m_hitFraction;
    hit = c;
    normal = n;
    return r.m_hitFraction;
  }
};

struct RayQuery : btCollisionWorld::ClosestRayResultCallback {
  std::uint32_t layer_mask;
  const btCollisionObject* ignore;
  const ColliderRec* hit = nullptr;

  RayQuery(const btVector3& from, const btVector3& to, std::uint32_t mask, const btCollisionObject* ignore_)
      : ClosestRayResultCallback(from, to), layer_mask(mask), ignore(ignore_) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return (proxy->m_collisionFilterGroup & kGroupSolid) != 0 && proxy->m_clientObject != ignore;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    const ColliderRec* c = collider_at(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0);
    if (c == nullptr || !c->enabled || ((layer_mask >> c->layer) & 1u) == 0) return m_closestHitFraction;
    hit = c;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }
};

struct CollectProxies : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*>& out;
  int groups;
  const btCollisionObject* self;
  CollectProxies(std::vector<const btCollisionObject*>& out_, int groups_, const btCollisionObject* self_)
      : out(out_), groups(groups_), self(self_) {}
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if ((proxy->m_collisionFilterGroup & groups) != 0 && o != self) out.push_back(o);
    return true;
  }
};

}  // namespace

// [impl] ---------------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
  WorldConfig config;
  std::unique_ptr<btDefaultCollisionConfiguration> collision_config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  Filter filter;
  // Ordered maps: iteration (and so Bullet insertion and event order) follows ids.
  std::map<std::uint32_t, std::unique_ptr<BodyRec>> bodies;
  std::map<std::uint32_t, std::unique_ptr<ColliderRec>> colliders;
  std::map<std::uint32_t, std::unique_ptr<WalkerRec>> walkers;
  std::uint32_t next_body = 1;
  std::uint32_t next_collider = 1;
  std::uint32_t next_walker = 1;
  float accumulator = 0.0f;

  // Overlap sets are sorted keys: triggers (trigger, other), touches pair_key(a, b). pending_* hold
  // what walkers met during moves since the last event pass.
  std::vector<Event> events;
  std::vector<std::uint64_t> prev_triggers, cur_triggers, pending_triggers;
  std::vector<std::uint64_t> prev_touches, cur_touches, pending_touches;
  std::vector<const btCollisionObject*> candidates;

  explicit Impl(const WorldConfig& cfg) : config(cfg) {
    if (!finite(config.fixed_step) || config.fixed_step <= 0.0f) config.fixed_step = 1.0f / 60.0f;
    config.max_substeps = std::max(1, config.max_substeps);
    if (!finite(config.gravity)) config.gravity = WorldConfig{}.gravity;
    collision_config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(collision_config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      collision_config.get());
    world->setGravity(to_bt(config.gravity));
    world->setForceUpdateAllAabbs(false);
    gCompoundCompoundChildShapePairCallback = &child_pair_allowed;
    gCompoundChildShapePairCallback = &child_pair_allowed;
    filter.layers.fill(0xffffffffu);
    for (auto* v : {&prev_triggers, &cur_triggers, &pending_triggers, &prev_touches, &cur_touches, &pending_touches})
      v->reserve(64);
    events.reserve(64);
    candidates.reserve(64);
  }

  ~Impl() {
    // Everything leaves the Bullet world before any Bullet object or shape is deleted; the maps
    // then free bodies (rigid body, then compound), then colliders (object, compound, shape).
    for (auto& [id, w] : walkers) remove_object(*w->collider);
    for (auto& [id, c] : colliders) remove_object(*c);
    for (auto& [id, b] : bodies) world->removeRigidBody(b->rb.get());
    walkers.clear();
    bodies.clear();
    colliders.clear();
  }

  // --- lookups ---

  BodyRec* body(BodyId id) const {
    auto it = bodies.find(id.value);
    return it == bodies.end() ? nullptr : it->second.get();
  }
  ColliderRec* collider(ColliderId id) const {
    auto it = colliders.find(id.value);
    return it == colliders.end() ? nullptr : it->second.get();
  }
  WalkerRec* walker(WalkerId id) const {
    auto it = walkers.find(id.value);
    return it == walkers.end() ? nullptr : it->second.get();
  }
  ColliderRec* collider(std::uint32_t id) const { return collider(ColliderId{id}); }

  // --- Bullet object plumbing ---

  btCollisionObject* object_of(ColliderRec& c) const {
    return c.object ? c.object.get() : (c.body ? c.body->rb.get() : nullptr);
  }

  // Drops the contact algorithms (and their manifolds) of every pair of `o`; Bullet rebuilds them
  // on the next pass under the current filters and child layout.
  void purge(btCollisionObject* o) {
    if (o != nullptr && o->getBroadphaseHandle() != nullptr)
      world->getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), dispatcher.get());
  }
  void purge_all() {
    btOverlappingPairCache* cache = world->getPairCache();
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) cache->cleanOverlappingPair(pairs[i], dispatcher.get());
  }

  btTransform collider_world(const ColliderRec& c) const {
    if (c.walker != nullptr) return translation(c.walker->pose.position + c.walker->centre);
    if (c.body != nullptr) return c.body->rb->getWorldTransform() * to_bt(c.pose);
    return to_bt(c.pose);
  }

  void add_object(ColliderRec& c) {
    if (c.in_world || !c.object) return;
    c.object->setWorldTransform(collider_world(c));
    int group = kGroupStatic, mask = kMaskStatic;
    if (c.walker != nullptr) {
      group = kGroupWalker;
      mask = kMaskWalker;
    } else if (c.trigger) {
      group = kGroupTrigger;
      mask = kMaskTrigger;
    }
    world->addCollisionObject(c.object.get(), group, mask);
    c.object->forceActivationState(c.walker != nullptr ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.in_world = true;
  }
  void remove_object(ColliderRec& c) {
    if (!c.in_world) return;
    world->removeCollisionObject(c.object.get());
    c.in_world = false;
  }
  void place_object(ColliderRec& c) {
    if (!c.object) return;
    c.object->setWorldTransform(collider_world(c));
    if (c.in_world) world->updateSingleAabb(c.object.get());
  }

  void update_mass(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    if (b.kinematic) {
      rb.setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
      btVector3 inertia(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);  // a body without solids still rotates sanely
      if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(b.mass, inertia);
      rb.setMassProps(b.mass, inertia);
    }
    rb.updateInertiaTensor();
  }

  // Applies kind, mass and gravity; the body must be out of the Bullet world (addRigidBody sorts
  // bodies into static and moving by these flags).
  void configure_body(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    const bool gravity = b.use_gravity && !b.kinematic;
    rb.setFlags(gravity ? (rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY));
    update_mass(b);
    rb.setGravity(gravity ? to_bt(config.gravity) : btVector3(0, 0, 0));
    rb.setAngularFactor(b.lock_rotation ? 0.0f : 1.0f);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    // Without this Bullet would give a kinematic body the velocity of its last teleport.
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    // Bodies never sleep: a sleeping body would stay put when what it rests on is disabled.
    rb.forceActivationState(DISABLE_DEACTIVATION);
  }

  void rebuild_body(BodyRec& b) {
    btCompoundShape& shape = *b.compound;
    for (int i = shape.getNumChildShapes(); i-- > 0;) shape.removeChildShapeByIndex(i);
    for (ColliderRec* c : b.colliders)
      if (!c->trigger && c->enabled) shape.addChildShape(to_bt(c->pose) * translation(c->centre), c->shape.get());
    update_mass(b);
    purge(b.rb.get());
    if (b.rb->getBroadphaseHandle() != nullptr) world->updateSingleAabb(b.rb.get());
  }

  void sync_triggers(BodyRec& b) {
    for (ColliderRec* c : b.colliders)
      if (c->trigger) place_object(*c);
  }

  void forget_pairs_of(std::uint32_t id) {
    auto touches = [id](std::uint64_t k) { return key_first(k) == id || key_second(k) == id; };
    for (auto* v : {&prev_triggers, &pending_triggers, &prev_touches, &pending_touches, &filter.ignored})
      std::erase_if(*v, touches);
  }

  // --- bodies ---

  BodyId add_body(const BodyDesc& d) {
    if (!valid_pose(d.pose) || !finite(d.mass) || (!d.kinematic && d.mass <= 0.0f)) return {};
    if (!finite(d.linear_damping) || !finite(d.angular_damping) || !finite(d.friction) || !finite(d.restitution))
      return {};
    auto b = std::make_unique<BodyRec>();
    b->id = BodyId{next_body++};
    b->mass = d.mass;
    b->kinematic = d.kinematic;
    b->use_gravity = d.use_gravity;
    b->lock_rotation = d.lock_rotation;
    b->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b->compound.get());
    info.m_startWorldTransform = to_bt(d.pose);
    info.m_linearDamping = std::clamp(d.linear_damping, 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(d.angular_damping, 0.0f, 1.0f);
    info.m_friction = std::max(0.0f, d.friction);
    info.m_restitution = std::max(0.0f, d.restitution);
    b->rb = std::make_unique<btRigidBody>(info);
    configure_body(*b);
    world->addRigidBody(b->rb.get(), kGroupBody, kMaskBody);
    const BodyId id = b->id;
    bodies.emplace(id.value, std::move(b));
    return id;
  }

  bool remove_body(BodyId id) {
    BodyRec* b = body(id);
    if (b == nullptr) return false;
    world->removeRigidBody(b->rb.get());
    for (ColliderRec* c : b->colliders) {
      remove_object(*c);
      forget_pairs_of(c->id.value);
      colliders.erase(c->id.value);  // the compound only points at the shape; it is not used again
    }
    bodies.erase(id.value);
    return true;
  }

  bool set_kinematic(BodyId id, bool kinematic) {
    BodyRec* b = body(id);
    if (b == nullptr) return false;
    if (b->kinematic == kinematic) return true;
    if (!kinematic && !(b->mass > 0.0f)) return false;
    world->removeRigidBody(b->rb.get());
    b->kinematic = kinematic;
    configure_body(*b);
    world->addRigidBody(b->rb.get(), kGroupBody, kMaskBody);
    return true;
  }

  bool set_body_pose(BodyId id, const Pose& pose) {
    BodyRec* b = body(id);
    if (b == nullptr || !valid_pose(pose)) return false;
    const btTransform t = to_bt(pose);
    b->rb->setWorldTransform(t);
    b->rb->setInterpolationWorldTransform(t);
    world->updateSingleAabb(b->rb.get());
    sync_triggers(*b);
    return true;
  }

  bool set_linear_velocity(BodyId id, glm::vec3 v) {
    BodyRec* b = body(id);
    if (b == nullptr || b->kinematic || !finite(v)) return false;
    b->rb->setLinearVelocity(to_bt(v));
    return true;
  }

  // --- colliders ---

  ColliderId add_collider(const ColliderDesc& d) {
    if (!valid_shape(d.shape) || !finite(d.centre) || !valid_pose(d.pose) || !valid_layer(d.layer)) return {};
    BodyRec* b = nullptr;
    if (d.body) {
      b = body(d.body);
      if (b == nullptr) return {};
    }
    auto c = std::make_unique<ColliderRec>();
    c->filter = &filter;
    c->id = ColliderId{next_collider++};
    c->user = d.user;
    c->layer = d.layer;
    c->trigger = d.trigger;
    c->enabled = d.enabled;
    c->centre = d.centre;
    c->pose = d.pose;
    c->body = b;
    c->shape = make_shape(d.shape);
    c->shape->setUserPointer(c.get());
    c->shape->setUserIndex(kShapeTag);
    ColliderRec& rec = *c;
    colliders.emplace(rec.id.value, std::move(c));
    if (b != nullptr) b->colliders.push_back(&rec);  // ids only grow: stays in id order
    if (b != nullptr && !rec.trigger) {
      rebuild_body(*b);
    } else {
      make_own_object(rec, d.trigger ? btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                     : btCollisionObject::CF_STATIC_OBJECT);
      if (rec.enabled) add_object(rec);
    }
    return rec.id;
  }

  void make_own_object(ColliderRec& c, int flags) {
    c.compound = std::make_unique<btCompoundShape>();
    c.compound->addChildShape(translation(c.walker ? glm::vec3{0.0f} : c.centre), c.shape.get());
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.compound.get());
    c.object->setCollisionFlags(flags);
    c.object->setWorldTransform(collider_world(c));
  }

  bool remove_collider(ColliderId id) {
    ColliderRec* c = collider(id);
    if (c == nullptr || c->walker != nullptr) return false;
    forget_pairs_of(id.value);
    remove_object(*c);
    if (BodyRec* b = c->body) {
      std::erase(b->colliders, c);
      if (!c->trigger) rebuild_body(*b);  // takes the shape out of the compound before it dies
    }
    colliders.erase(id.value);
    return true;
  }

  bool set_collider_enabled(ColliderId id, bool enabled) {
    ColliderRec* c = collider(id);
    if (c == nullptr) return false;
    if (c->walker != nullptr) return set_walker_enabled(c->walker->id, enabled);
    if (c->enabled == enabled) return true;
    c->enabled = enabled;
    if (c->object) {
      if (enabled)
        add_object(*c);
      else
        remove_object(*c);
    } else {
      rebuild_body(*c->body);
    }
    return true;
  }

  bool set_collider_pose(ColliderId id, const Pose& pose) {
    ColliderRec* c = collider(id);
    if (c == nullptr || c->walker != nullptr || !valid_pose(pose)) return false;
    c->pose = pose;
    if (c->object)
      place_object(*c);
    else
      rebuild_body(*c->body);
    return true;
  }

  std::optional<Pose> get_collider_pose(ColliderId id) const {
    ColliderRec* c = collider(id);
    if (c == nullptr) return std::nullopt;
    if (c->walker != nullptr) return c->walker->pose;
    return to_pose(collider_world(*c));
  }

  bool set_collider_layer(ColliderId id, int layer) {
    ColliderRec* c = collider(id);
    if (c == nullptr || !valid_layer(layer)) return false;
    c->layer = layer;
    purge(object_of(*c));
    return true;
  }

  // --- filters ---

  bool set_layers_collide(int a, int b, bool collide) {
    if (!valid_layer(a) || !valid_layer(b)) return false;
    auto set = [&](int row, int bit) {
      auto& r = filter.layers[static_cast<std::size_t>(row)];
      r = collide ? (r | (1u << bit)) : (r & ~(1u << bit));
    };
    set(a, b);
    set(b, a);
    purge_all();
    return true;
  }

  bool ignore_collision(ColliderId a, ColliderId b, bool ignore) {
    ColliderRec* ca = collider(a);
    ColliderRec* cb = collider(b);
    if (ca == nullptr || cb == nullptr || ca == cb) return false;
    const std::uint64_t key = pair_key(a.value, b.value);
    auto& v = filter.ignored;
    auto it = std::lower_bound(v.begin(), v.end(), key);
    const bool present = it != v.end() && *it == key;
    if (ignore && !present) v.insert(it, key);
    if (!ignore && present) v.erase(it);
    purge(object_of(*ca));
    purge(object_of(*cb));
    return true;
  }

  // --- walkers ---

  WalkerId add_walker(const WalkerDesc& d) {
    auto positive = [](float v) { return finite(v) && v > 0.0f; };
    if (!positive(d.radius) || !positive(d.height) || !finite(d.centre) || !valid_pose(d.pose) || !valid_layer(d.layer))
      return {};
    auto w = std::make_unique<WalkerRec>();
    w->id = WalkerId{next_walker++};
    w->pose = d.pose;
    w->centre = d.centre;
    w->radius = d.radius;
    auto c = std::make_unique<ColliderRec>();
    c->filter = &filter;
    c->id = ColliderId{next_collider++};
    c->user = d.user;
    c->layer = d.layer;
    c->enabled = d.enabled;
    c->walker = w.get();
    c->shape = make_shape(Shape::capsule(d.radius, d.height));
    c->shape->setUserPointer(c.get());
    c->shape->setUserIndex(kShapeTag);
    w->collider = c.get();
    make_own_object(*c, btCollisionObject::CF_KINEMATIC_OBJECT);
    if (c->enabled) add_object(*c);
    const WalkerId id = w->id;
    colliders.emplace(c->id.value, std::move(c));
    walkers.emplace(id.value, std::move(w));
    return id;
  }

  bool remove_walker(WalkerId id) {
    WalkerRec* w = walker(id);
    if (w == nullptr) return false;
    const std::uint32_t cid = w->collider->id.value;
    forget_pairs_of(cid);
    remove_object(*w->collider);
    colliders.erase(cid);
    walkers.erase(id.value);
    return true;
  }

  bool set_walker_pose(WalkerId id, const Pose& pose) {
    WalkerRec* w = walker(id);
    if (w == nullptr || !valid_pose(pose)) return false;
    w->pose = pose;
    place_object(*w->collider);
    return true;
  }

  bool set_walker_enabled(WalkerId id, bool enabled) {
    WalkerRec* w = walker(id);
    if (w == nullptr) return false;
    ColliderRec& c = *w->collider;
    c.enabled = enabled;
    if (enabled)
      add_object(c);
    else
      remove_object(c);
    return true;
  }

  // One sub-move: sweep, stop short of the hit by kSkin, slide along it, repeat.
  void slide(WalkerRec& w, btVector3& pos, btVector3 rem, bool flat) {
    const auto* capsule = w.collider->shape.get();
    for (int iter = 0; iter < kSlideIterations; ++iter) {
      const btScalar len = rem.length();
      if (len < 1e-6f) return;
      const btVector3 dir = rem / len;
      const btVector3 target = pos + rem;
      WalkerSweep sweep(w.collider, dir, flat);
      world->convexSweepTest(capsule, btTransform(btQuaternion::getIdentity(), pos),
                             btTransform(btQuaternion::getIdentity(), target), sweep);
      if (sweep.hit == nullptr) {
        pos = target;
        return;
      }
      pending_touches.push_back(pair_key(w.collider->id.value, sweep.hit->id.value));
      pos += dir * std::max(btScalar(0), len * sweep.m_closestHitFraction - kSkin);
      btVector3 n = sweep.normal;
      if (flat) n.setY(0);
      if (n.length2() < 1e-8f) return;
      n.normalize();
      rem = target - pos;
      rem -= n * rem.dot(n);
      if (flat) rem.setY(0);
    }
  }

  glm::vec3 move_walker(WalkerId id, glm::vec3 d) {
    WalkerRec* w = walker(id);
    if (w == nullptr || !w->collider->enabled || !finite(d)) return glm::vec3{0.0f};
    const float len = glm::length(d);
    if (len <= 0.0f) return glm::vec3{0.0f};
    const float max_sub = 0.5f * w->radius;
    const int n = std::clamp(static_cast<int>(std::ceil(len / max_sub)), 1, kMaxWalkerSubmoves);
    const btVector3 sub = to_bt(d / static_cast<float>(n));
    const bool flat = d.y == 0.0f;
    const glm::vec3 start = w->pose.position;
    btVector3 pos = to_bt(w->pose.position + w->centre);
    ColliderRec& c = *w->collider;
    for (int i = 0; i < n; ++i) {
      const btVector3 before = pos;
      slide(*w, pos, sub, flat);
      w->pose.position = to_glm(pos) - w->centre;
      c.object->setWorldTransform(collider_world(c));
      sample_walker(*w, true, pending_triggers);
      // Same place, same sub-move: the rest would go nowhere either.
      if ((pos - before).length2() < 1e-12f) break;
    }
    if (c.in_world) world->updateSingleAabb(c.object.get());
    return w->pose.position - start;
  }

  // Triggers the walker overlaps (trigger keys), or solids within kTouchSlop of it (touch keys).
  void sample_walker(WalkerRec& w, bool triggers, std::vector<std::uint64_t>& out) {
    ColliderRec& self = *w.collider;
    const btTransform tf = collider_world(self);
    const float slop = triggers ? 0.0f : kTouchSlop;
    btVector3 lo, hi;
    self.shape->getAabb(tf, lo, hi);
    lo -= btVector3(slop, slop, slop);
    hi += btVector3(slop, slop, slop);
    candidates.clear();
    CollectProxies collect(candidates, triggers ? kGroupTrigger : kGroupSolid, self.object.get());
    broadphase->aabbTest(lo, hi, collect);
    for (const btCollisionObject* o : candidates) {
      const btCollisionShape* s = o->getCollisionShape();
      if (!s->isCompound()) continue;
      const auto* compound = static_cast<const btCompoundShape*>(s);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const ColliderRec* other = rec_of(compound->getChildShape(i));
        if (other == nullptr || !pair_allowed(self, *other)) continue;
        const float dist = convex_distance(self.shape.get(), tf, other->shape.get(),
                                           o->getWorldTransform() * compound->getChildTransform(i));
        if (triggers && dist < -kOverlapEps) out.push_back(ordered_key(other->id.value, self.id.value));
        if (!triggers && dist <= kTouchSlop) out.push_back(pair_key(self.id.value, other->id.value));
      }
    }
  }

  // --- stepping and events ---

  void step(float dt) {
    if (finite(dt) && dt > 0.0f) {
      accumulator += dt;
      int n = 0;
      while (accumulator >= config.fixed_step && n < config.max_substeps) {
        world->stepSimulation(config.fixed_step, 0, config.fixed_step);
        accumulator -= config.fixed_step;
        ++n;
      }
      if (accumulator >= config.fixed_step) accumulator = 0.0f;
    }
    compute_events();
  }

  bool pair_alive(std::uint64_t k) const {
    const ColliderRec* a = collider(key_first(k));
    const ColliderRec* b = collider(key_second(k));
    return a != nullptr && b != nullptr && pair_allowed(*a, *b);
  }

  static void sort_unique(std::vector<std::uint64_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }

  // Appends an event of `kind` for every key of `a` that is not in `b` (both sorted).
  void emit_difference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b, Event::Kind kind) {
    auto j = b.begin();
    for (std::uint64_t k : a) {
      while (j != b.end() && *j < k) ++j;
      if (j != b.end() && *j == k) continue;
      const ColliderRec* first = collider(key_first(k));
      const ColliderRec* second = collider(key_second(k));
      if (first == nullptr || second == nullptr) continue;
      events.push_back(Event{kind, first->id, second->id, first->user, second->user});
    }
  }

  void compute_events() {
    events.clear();
    for (auto& [id, b] : bodies) sync_triggers(*b);
    // Trigger manifolds start empty so that only this pass's points count: Bullet keeps old
    // points until they drift past a breaking distance, which is too loose for "inside".
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      if (!m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse()) m->clearManifold();
    }
    world->performDiscreteCollisionDetection();

    cur_triggers.clear();
    cur_touches.clear();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        const ColliderRec* a = collider_at(m->getBody0(), pt.m_index0);
        const ColliderRec* b = collider_at(m->getBody1(), pt.m_index1);
        if (a == nullptr || b == nullptr || !pair_allowed(*a, *b)) continue;
        const float dist = pt.getDistance();
        if (a->trigger || b->trigger) {
          if (dist < -kOverlapEps)
            cur_triggers.push_back(a->trigger ? ordered_key(a->id.value, b->id.value) : ordered_key(b->id.value, a->id.value));
        } else if (dist <= kTouchSlop && (dynamic_or_walker(*a) || dynamic_or_walker(*b))) {
          cur_touches.push_back(pair_key(a->id.value, b->id.value));
        }
      }
    }
    for (auto& [id, w] : walkers) {
      if (!w->collider->enabled) continue;
      sample_walker(*w, true, cur_triggers);
      sample_walker(*w, false, cur_touches);
    }
    // What walkers met along their moves counts even if they have left it again; anything
    // disabled since then does not.
    for (std::uint64_t k : pending_triggers)
      if (pair_alive(k)) cur_triggers.push_back(k);
    for (std::uint64_t k : pending_touches)
      if (pair_alive(k)) cur_touches.push_back(k);
    pending_triggers.clear();
    pending_touches.clear();
    sort_unique(cur_triggers);
    sort_unique(cur_touches);

    emit_difference(prev_triggers, cur_triggers, Event::TriggerExit);
    emit_difference(cur_triggers, prev_triggers, Event::TriggerEnter);
    emit_difference(cur_touches, prev_touches, Event::CollisionEnter);
    prev_triggers.swap(cur_triggers);
    prev_touches.swap(cur_touches);
  }

  std::optional<Hit> raycast(glm::vec3 origin, glm::vec3 dir, float max_dist, std::uint32_t mask, BodyId ignore) const {
    if (!finite(origin) || !finite(dir) || !finite(max_dist) || max_dist <= 0.0f) return std::nullopt;
    const float len = glm::length(dir);
    if (!(len > 1e-12f)) return std::nullopt;
    const glm::vec3 unit = dir / len;
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + unit * max_dist);
    const BodyRec* skip = body(ignore);
    RayQuery q(from, to, mask, skip ? skip->rb.get() : nullptr);
    world->rayTest(from, to, q);
    if (q.hit == nullptr || !q.hasHit()) return std::nullopt;
    return Hit{q.hit->id, q.hit->user, to_glm(q.m_hitPointWorld), to_glm(q.m_hitNormalWorld.normalized()),
               q.m_closestHitFraction * max_dist};
  }
};

// [api] ----------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const WorldConfig& config) : impl_(std::make_unique<Impl>(config)) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::add_body(const BodyDesc& desc) { return impl_->add_body(desc); }
bool PhysicsWorld::remove_body(BodyId id) { return impl_->remove_body(id); }
bool PhysicsWorld::set_kinematic(BodyId id, bool kinematic) { return impl_->set_kinematic(id, kinematic); }
std::optional<bool> PhysicsWorld::is_kinematic(BodyId id) const {
  const BodyRec* b = impl_->body(id);
  return b ? std::optional<bool>(b->kinematic) : std::nullopt;
}
std::optional<Pose> PhysicsWorld::get_body_pose(BodyId id) const {
  const BodyRec* b = impl_->body(id);
  return b ? std::optional<Pose>(to_pose(b->rb->getWorldTransform())) : std::nullopt;
}
bool PhysicsWorld::set_body_pose(BodyId id, const Pose& pose) { return impl_->set_body_pose(id, pose); }
bool PhysicsWorld::set_linear_velocity(BodyId id, glm::vec3 v) { return impl_->set_linear_velocity(id, v); }
std::optional<glm::vec3> PhysicsWorld::get_linear_velocity(BodyId id) const {
  const BodyRec* b = impl_->body(id);
  return b ? std::optional<glm::vec3>(to_glm(b->rb->getLinearVelocity())) : std::nullopt;
}

ColliderId PhysicsWorld::add_collider(const ColliderDesc& desc) { return impl_->add_collider(desc); }
bool PhysicsWorld::remove_collider(ColliderId id) { return impl_->remove_collider(id); }
bool PhysicsWorld::set_collider_enabled(ColliderId id, bool enabled) { return impl_->set_collider_enabled(id, enabled); }
bool PhysicsWorld::set_collider_pose(ColliderId id, const Pose& pose) { return impl_->set_collider_pose(id, pose); }
std::optional<Pose> PhysicsWorld::get_collider_pose(ColliderId id) const { return impl_->get_collider_pose(id); }
bool PhysicsWorld::set_collider_layer(ColliderId id, int layer) { return impl_->set_collider_layer(id, layer); }

bool PhysicsWorld::set_layers_collide(int a, int b, bool collide) { return impl_->set_layers_collide(a, b, collide); }
bool PhysicsWorld::layers_collide(int a, int b) const {
  if (!valid_layer(a) || !valid_layer(b)) return false;
  return ((impl_->filter.layers[static_cast<std::size_t>(a)] >> b) & 1u) != 0;
}
bool PhysicsWorld::ignore_collision(ColliderId a, ColliderId b, bool ignore) { return impl_->ignore_collision(a, b, ignore); }

WalkerId PhysicsWorld::add_walker(const WalkerDesc& desc) { return impl_->add_walker(desc); }
bool PhysicsWorld::remove_walker(WalkerId id) { return impl_->remove_walker(id); }
glm::vec3 PhysicsWorld::move_walker(WalkerId id, glm::vec3 displacement) { return impl_->move_walker(id, displacement); }
bool PhysicsWorld::set_walker_pose(WalkerId id, const Pose& pose) { return impl_->set_walker_pose(id, pose); }
std::optional<Pose> PhysicsWorld::get_walker_pose(WalkerId id) const {
  const WalkerRec* w = impl_->walker(id);
  return w ? std::optional<Pose>(w->pose) : std::nullopt;
}
bool PhysicsWorld::set_walker_enabled(WalkerId id, bool enabled) { return impl_->set_walker_enabled(id, enabled); }
ColliderId PhysicsWorld::walker_collider(WalkerId id) const {
  const WalkerRec* w = impl_->walker(id);
  return w ? w->collider->id : ColliderId{};
}

void PhysicsWorld::step(float dt) { impl_->step(dt); }
void PhysicsWorld::update_contacts() { impl_->compute_events(); }
const std::vector<Event>& PhysicsWorld::events() const { return impl_->events; }

std::optional<Hit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 dir, float max_dist, std::uint32_t layer_mask,
                                         BodyId ignore) const {
  return impl_->raycast(origin, dir, max_dist, layer_mask, ignore);
}

void PhysicsWorld::set_gravity(glm::vec3 gravity) {
  if (!finite(gravity)) return;
  impl_->config.gravity = gravity;
  impl_->world->setGravity(to_bt(gravity));
}

btDiscreteDynamicsWorld* PhysicsWorld::bullet_world() { return impl_->world.get(); }
btRigidBody* PhysicsWorld::bullet_body(BodyId id) {
  BodyRec* b = impl_->body(id);
  return b ? b->rb.get() : nullptr;
}

}  // namespace eng::phys
