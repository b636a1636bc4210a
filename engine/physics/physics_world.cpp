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
//   - Static colliders and triggers are broadphase proxies only: they are not in Bullet's object
//     list, so its per-step loops (AABB refresh, islands) see bodies and walkers alone, and their
//     AABBs change only when we move them. Triggers pair with nothing in Bullet.
//   - Events cost what moved, not what exists. Each pass samples (GJK, like the walkers) the
//     bodies that moved or changed, the statics and triggers that moved or changed, and every
//     walker; every other overlap or touch of the last pass is carried over as it was.
//   - Bodies at rest fall asleep (Bullet's islands) and cost nothing until something wakes them:
//     a teleport, a velocity, a change of their colliders, a walker or body running into them, or
//     a change to a static or body next to them (what they rest on may be gone).
#include "engine/physics/physics_world.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/common.hpp>
#include <map>

namespace eng::phys {
namespace {

// [constants] ----------------------------------------------------------------------------------

constexpr int kGroupStatic = 1;
constexpr int kGroupBody = 2;
constexpr int kGroupWalker = 4;
constexpr int kGroupTrigger = 8;
constexpr int kGroupSolid = kGroupStatic | kGroupBody | kGroupWalker;
constexpr int kMaskStatic = kGroupBody;
constexpr int kMaskBody = kGroupStatic | kGroupBody | kGroupWalker;
constexpr int kMaskWalker = kGroupBody;  // statics, walkers and triggers: through the walker queries
constexpr int kMaskTrigger = 0;          // overlaps are sampled, never left to Bullet's pairs

constexpr int kShapeTag = 0x70687973;  // marks child shapes whose user pointer is a ColliderRec

constexpr float kTouchSlop = 0.02f;   // solids closer than this are in contact
constexpr float kOverlapEps = 1e-4f;  // resting on a trigger's face is not being inside it
constexpr float kSkin = 0.01f;        // gap a walker keeps to what stops it (< kTouchSlop: it stays in contact)
constexpr int kSlideIterations = 4;
// Below these speeds for Bullet's deactivation time (2 s) a body's island falls asleep. Lower
// than Bullet's defaults (0.8 m/s, 1 rad/s) so that a slow push is not frozen mid-way.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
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
    case Shape::Kind::Box:
      return positive(s.size.x) && positive(s.size.y) && positive(s.size.z);
    case Shape::Kind::Sphere:
      return positive(s.radius);
    case Shape::Kind::Capsule:
      return positive(s.radius) && positive(s.height);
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
    case Shape::Kind::Sphere:
      return std::make_unique<btSphereShape>(s.radius);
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
std::uint64_t ordered_key(std::uint32_t first, std::uint32_t second) { return (std::uint64_t{first} << 32) | second; }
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
  bool dead = false;       // removed; kept until the next event pass has dropped its contacts
  bool queued = false;     // in Impl::changed_colliders
  std::uint32_t pass = 0;  // the event pass that last sampled it (statics and triggers)
};

struct BodyRec {
  BodyId id;
  float mass = 1.0f;
  bool kinematic = false;
  bool use_gravity = true;
  bool lock_rotation = false;
  bool never_sleep = false;
  std::uint64_t user = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;      // after compound: destroyed first
  std::vector<ColliderRec*> colliders;  // solids and triggers, in id order
  int triggers = 0;                     // how many of them are triggers
  btTransform reported;                 // the pose the caller last saw (set or reported moved)
  bool queued = false;                  // in Impl::changed_bodies
  std::uint32_t pass = 0;               // the event pass that last sampled it
};

struct WalkerRec {
  WalkerId id;
  ColliderRec* collider = nullptr;
  Pose pose;
  glm::vec3 centre{0.0f};
  float radius = 0.3f;
};

// An overlap (key: trigger, other) or a touch (key: lower id, higher id), with both records at
// hand so that carrying it over to the next pass needs no lookup.
struct Contact {
  std::uint64_t key;
  const ColliderRec* first;
  const ColliderRec* second;
  friend bool operator<(const Contact& x, const Contact& y) { return x.key < y.key; }
  friend bool operator==(const Contact& x, const Contact& y) { return x.key == y.key; }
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

Contact overlap_of(const ColliderRec& trigger, const ColliderRec& other) {
  return {ordered_key(trigger.id.value, other.id.value), &trigger, &other};
}
Contact touch_of(const ColliderRec& a, const ColliderRec& b) {
  const std::uint64_t key = pair_key(a.id.value, b.id.value);
  return a.id < b.id ? Contact{key, &a, &b} : Contact{key, &b, &a};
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
    const ColliderRec* c =
        collider_at(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0);
    if (c == nullptr || !pair_allowed(*self, *c)) return m_closestHitFraction;
    const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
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
    const ColliderRec* c =
        collider_at(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0);
    if (c == nullptr || !c->enabled || ((layer_mask >> c->layer) & 1u) == 0) return m_closestHitFraction;
    hit = c;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }
};

// The rays' walk through the broadphase, as Bullet's own ray test walks it. An object whose
// children are all boxes (every static collider, most bodies) is hit by the slab test: exact,
// and a small fraction of the cost of Bullet's iterative cast, which converges only to within
// a centimetre or so on a large box. Any other object goes through Bullet's ray test. As there,
// a ray that starts inside a box does not hit it.
struct RayWalk : btBroadphaseRayCallback {
  RayQuery& q;
  btTransform from, to;

  RayWalk(RayQuery& query, const btVector3& a, const btVector3& b)
      : q(query), from(btMatrix3x3::getIdentity(), a), to(btMatrix3x3::getIdentity(), b) {
    btVector3 dir = b - a;
    dir.normalize();
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = dir[k] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0.0f;
    }
    m_lambda_max = dir.dot(b - a);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (q.m_closestHitFraction == 0.0f) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!q.needsCollision(obj->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    if (!all_boxes(shape)) {
      btCollisionWorld::rayTestSingle(from, to, obj, shape, obj->getWorldTransform(), q);
      return true;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const auto* box = static_cast<const btBoxShape*>(compound->getChildShape(i));
      const btTransform at = obj->getWorldTransform() * compound->getChildTransform(i);
      btVector3 normal;
      btScalar t;
      if (!slab(at, box->getHalfExtentsWithMargin(), normal, t) || !(t < q.m_closestHitFraction)) continue;
      btCollisionWorld::LocalShapeInfo part;
      part.m_shapePart = -1;
      part.m_triangleIndex = i;  // the child, as Bullet names it for compounds
      btCollisionWorld::LocalRayResult r(obj, &part, normal, t);
      q.addSingleResult(r, true);
    }
    return true;
  }

  static bool all_boxes(const btCollisionShape* shape) {
    if (!shape->isCompound()) return false;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    return true;
  }

  // Where the ray enters the box `half` placed at `at`, as a fraction of the ray, with the
  // world normal of the face it enters by.
  bool slab(const btTransform& at, const btVector3& half, btVector3& normal, btScalar& t) const {
    const btTransform inv = at.inverse();
    const btVector3 o = inv * from.getOrigin();
    const btVector3 d = inv * to.getOrigin() - o;
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
      if (std::abs(d[k]) < 1e-12f) {
        if (std::abs(o[k]) > half[k]) return false;  // beside the slab, parallel to it
        continue;
      }
      const btScalar t1 = (-half[k] - o[k]) / d[k], t2 = (half[k] - o[k]) / d[k];
      const btScalar lo = std::min(t1, t2), hi = std::max(t1, t2);
      if (lo > enter) {
        enter = lo;
        axis = k;
      }
      leave = std::min(leave, hi);
    }
    if (axis < 0 || enter > leave || enter <= 0.0f || enter > 1.0f) return false;
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    normal = at.getBasis() * n;
    t = enter;
    return true;
  }
};

// Bullet's dynamics world with its list of moving bodies in reach: the event pass looks only at
// those, never at every collision object.
struct DynamicsWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  const btAlignedObjectArray<btRigidBody*>& moving_bodies() const { return m_nonStaticRigidBodies; }
};

constexpr int kBodyTag = 0x626f6479;  // user index 2 of the rigid bodies we made; user index: the body id

bool same_transform(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
         a.getBasis()[2] == b.getBasis()[2];
}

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

struct CollectRayProxies : btBroadphaseAabbCallback {
  std::vector<const btBroadphaseProxy*>& out;
  explicit CollectRayProxies(std::vector<const btBroadphaseProxy*>& out_) : out(out_) {}
  bool process(const btBroadphaseProxy* proxy) override {
    if ((proxy->m_collisionFilterGroup & kGroupSolid) != 0) out.push_back(proxy);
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
  // begin_ray_region's box and the solid proxies overlapping it; off once anything is added,
  // removed or moved.
  std::vector<const btBroadphaseProxy*> ray_region;
  btVector3 ray_region_lo{0, 0, 0}, ray_region_hi{0, 0, 0};
  bool ray_region_on = false;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<DynamicsWorld> world;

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
  std::vector<Contact> prev_triggers, cur_triggers, pending_triggers;
  std::vector<Contact> prev_touches, cur_touches, pending_touches;
  std::vector<std::unique_ptr<ColliderRec>> retired;  // removed since the last event pass
  std::vector<const btCollisionObject*> candidates;
  // What changed since the last event pass besides what the step moved: bodies teleported,
  // switched or rebuilt; statics and triggers moved, enabled or re-layered. Ids, so that removal
  // needs no search here.
  std::vector<std::uint32_t> changed_bodies, changed_colliders;
  bool resample_all = true;  // a filter changed: sample every body once
  std::uint32_t pass = 0;
  std::vector<BodyRec*> sampled_bodies;
  std::vector<BodyId> moved;  // dynamic bodies the last step moved, in id order

  explicit Impl(const WorldConfig& cfg) : config(cfg) {
    if (!finite(config.fixed_step) || config.fixed_step <= 0.0f) config.fixed_step = 1.0f / 60.0f;
    config.max_substeps = std::max(1, config.max_substeps);
    if (!finite(config.gravity)) config.gravity = WorldConfig{}.gravity;
    collision_config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(collision_config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), collision_config.get());
    world->setGravity(to_bt(config.gravity));
    world->setForceUpdateAllAabbs(false);
    gCompoundCompoundChildShapePairCallback = &child_pair_allowed;
    gCompoundChildShapePairCallback = &child_pair_allowed;
    filter.layers.fill(0xffffffffu);
    for (auto* v : {&prev_triggers, &cur_triggers, &pending_triggers, &prev_touches, &cur_touches, &pending_touches})
      v->reserve(64);
    events.reserve(64);
    candidates.reserve(64);
    changed_bodies.reserve(64);
    changed_colliders.reserve(64);
    sampled_bodies.reserve(64);
    moved.reserve(64);
  }

  ~Impl() {
    // Everything leaves the Bullet world before any Bullet object or shape is deleted; the maps
    // then free bodies (rigid body, then compound), then colliders (object, compound, shape).
    for (auto& [id, w] : walkers) remove_object(*w->collider);
    for (auto& [id, c] : colliders) remove_object(*c);
    for (auto& [id, b] : bodies) world->removeRigidBody(b->rb.get());
    retired.clear();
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

  // Walkers join Bullet's world as kinematic objects (so that bodies they run into wake up);
  // statics and triggers only get a broadphase proxy, which is all that queries and the bodies'
  // pairs need.
  void add_object(ColliderRec& c) {
    if (c.in_world || !c.object) return;
    ray_region_on = false;
    btCollisionObject& o = *c.object;
    o.setWorldTransform(collider_world(c));
    if (c.walker != nullptr) {
      world->addCollisionObject(&o, kGroupWalker, kMaskWalker);
      o.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      btVector3 lo, hi;
      o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
      const bool trigger = c.trigger;
      o.setBroadphaseHandle(broadphase->createProxy(lo, hi, o.getCollisionShape()->getShapeType(), &o,
                                                    trigger ? kGroupTrigger : kGroupStatic,
                                                    trigger ? kMaskTrigger : kMaskStatic, dispatcher.get()));
      o.forceActivationState(ISLAND_SLEEPING);
      if (!trigger) wake_bodies_near(o);
    }
    c.in_world = true;
    note_changed(c);
  }
  void remove_object(ColliderRec& c) {
    if (!c.in_world) return;
    ray_region_on = false;
    btCollisionObject& o = *c.object;
    if (c.walker != nullptr) {
      world->removeCollisionObject(&o);
    } else {
      if (!c.trigger) wake_bodies_near(o);  // what rested on it falls
      btBroadphaseProxy* proxy = o.getBroadphaseHandle();
      broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
      broadphase->destroyProxy(proxy, dispatcher.get());
      o.setBroadphaseHandle(nullptr);
    }
    c.in_world = false;
  }
  void place_object(ColliderRec& c) {
    if (!c.object) return;
    ray_region_on = false;
    const bool wake = c.in_world && c.walker == nullptr && !c.trigger;
    if (wake) wake_bodies_near(*c.object);  // where it was
    c.object->setWorldTransform(collider_world(c));
    if (c.in_world) {
      world->updateSingleAabb(c.object.get());
      if (wake) wake_bodies_near(*c.object);  // where it is
      note_changed(c);
    }
  }

  // --- what changed since the last event pass ---

  // A static or trigger that moved or changed is sampled in the next pass; walkers always are.
  void note_changed(ColliderRec& c) {
    if (c.walker != nullptr || (c.body != nullptr && !c.trigger) || c.queued) return;
    c.queued = true;
    changed_colliders.push_back(c.id.value);
  }
  void note_changed(BodyRec& b) {
    if (b.queued) return;
    b.queued = true;
    changed_bodies.push_back(b.id.value);
  }
  // A body that moved, or whose collider changed, wakes and is sampled in the next pass.
  void wake(BodyRec& b) {
    b.rb->activate(true);
    note_changed(b);
  }
  // Wakes the bodies whose AABB meets the object's: something they rest on or lean against
  // moved or went.
  void wake_bodies_near(const btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (proxy == nullptr) return;
    const btVector3 pad(kTouchSlop, kTouchSlop, kTouchSlop);
    candidates.clear();
    CollectProxies collect(candidates, kGroupBody, &o);
    broadphase->aabbTest(proxy->m_aabbMin - pad, proxy->m_aabbMax + pad, collect);
    for (const btCollisionObject* other : candidates)
      if (BodyRec* b = body_of(other)) b->rb->activate(true);
  }
  BodyRec* body_of(const btCollisionObject* o) const {
    if (o == nullptr || o->getUserIndex2() != kBodyTag) return nullptr;
    return body(BodyId{static_cast<std::uint32_t>(o->getUserIndex())});
  }
  void wake_all() {
    for (auto& [id, b] : bodies) b->rb->activate(true);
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
    rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    rb.forceActivationState(b.never_sleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rb.setDeactivationTime(0);
  }

  void rebuild_body(BodyRec& b) {
    btCompoundShape& shape = *b.compound;
    for (int i = shape.getNumChildShapes(); i-- > 0;) shape.removeChildShapeByIndex(i);
    for (ColliderRec* c : b.colliders)
      if (!c->trigger && c->enabled) shape.addChildShape(to_bt(c->pose) * translation(c->centre), c->shape.get());
    update_mass(b);
    purge(b.rb.get());
    if (b.rb->getBroadphaseHandle() != nullptr) {
      wake_bodies_near(*b.rb);  // what rested on a part that went
      world->updateSingleAabb(b.rb.get());
    }
    wake(b);
  }

  void sync_triggers(BodyRec& b) {
    if (b.triggers == 0) return;
    for (ColliderRec* c : b.colliders)
      if (c->trigger) place_object(*c);
  }

  // A collider that goes stays in the overlap and touch lists, marked dead, until the next pass
  // drops it; only the ignore list forgets it at once.
  void retire(std::uint32_t id) {
    auto it = colliders.find(id);
    if (it == colliders.end()) return;
    it->second->dead = true;
    retired.push_back(std::move(it->second));
    colliders.erase(it);
  }
  void forget_pairs_of(std::uint32_t id) {
    std::erase_if(filter.ignored, [id](std::uint64_t k) { return key_first(k) == id || key_second(k) == id; });
  }

  // --- bodies ---

  BodyId add_body(const BodyDesc& d) {
    ray_region_on = false;
    if (!valid_pose(d.pose) || !finite(d.mass) || (!d.kinematic && d.mass <= 0.0f)) return {};
    if (!finite(d.linear_damping) || !finite(d.angular_damping) || !finite(d.friction) || !finite(d.restitution))
      return {};
    auto b = std::make_unique<BodyRec>();
    b->id = BodyId{next_body++};
    b->mass = d.mass;
    b->kinematic = d.kinematic;
    b->use_gravity = d.use_gravity;
    b->lock_rotation = d.lock_rotation;
    b->never_sleep = d.never_sleep;
    b->user = d.user;
    b->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b->compound.get());
    info.m_startWorldTransform = to_bt(d.pose);
    info.m_linearDamping = std::clamp(d.linear_damping, 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(d.angular_damping, 0.0f, 1.0f);
    info.m_friction = std::max(0.0f, d.friction);
    info.m_restitution = std::max(0.0f, d.restitution);
    b->rb = std::make_unique<btRigidBody>(info);
    b->rb->setUserIndex(static_cast<int>(b->id.value));
    b->rb->setUserIndex2(kBodyTag);
    b->reported = info.m_startWorldTransform;
    configure_body(*b);
    world->addRigidBody(b->rb.get(), kGroupBody, kMaskBody);
    const BodyId id = b->id;
    BodyRec& rec = *b;
    bodies.emplace(id.value, std::move(b));
    note_changed(rec);
    return id;
  }

  bool remove_body(BodyId id) {
    ray_region_on = false;
    BodyRec* b = body(id);
    if (b == nullptr) return false;
    wake_bodies_near(*b->rb);
    world->removeRigidBody(b->rb.get());
    for (ColliderRec* c : b->colliders) {
      remove_object(*c);
      forget_pairs_of(c->id.value);
      retire(c->id.value);  // the compound only points at the shape; it is not used again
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
    wake_bodies_near(*b->rb);  // a body that starts falling, or stops, moves what rests on it
    wake(*b);
    return true;
  }

  bool set_body_pose(BodyId id, const Pose& pose) {
    BodyRec* b = body(id);
    if (b == nullptr || !valid_pose(pose)) return false;
    const btTransform t = to_bt(pose);
    wake_bodies_near(*b->rb);  // what rested on it or leaned against it where it was
    b->rb->setWorldTransform(t);
    b->rb->setInterpolationWorldTransform(t);
    b->reported = t;
    world->updateSingleAabb(b->rb.get());
    sync_triggers(*b);
    wake(*b);
    return true;
  }

  bool set_linear_velocity(BodyId id, glm::vec3 v) {
    BodyRec* b = body(id);
    if (b == nullptr || b->kinematic || !finite(v)) return false;
    b->rb->setLinearVelocity(to_bt(v));
    b->rb->activate(true);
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
    if (b != nullptr && rec.trigger) ++b->triggers;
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
      if (c->trigger) --b->triggers;
      if (!c->trigger) rebuild_body(*b);  // takes the shape out of the compound before it dies
    }
    retire(id.value);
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
    filter_changed(*c);
    return true;
  }

  // A collider whose filtering changed: it and what it may now meet or no longer meets are
  // sampled again, and bodies next to it wake so that Bullet rebuilds their contacts.
  void filter_changed(ColliderRec& c) {
    if (c.object && c.in_world) {  // a static, a trigger (on a body or not) or a walker
      note_changed(c);
      wake_bodies_near(*c.object);
    }
    if (c.body != nullptr) {
      wake(*c.body);
      wake_bodies_near(*c.body->rb);
    }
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
    wake_all();
    resample_all = true;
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
    filter_changed(*ca);
    filter_changed(*cb);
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
    retire(cid);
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
      pending_touches.push_back(touch_of(*w.collider, *sweep.hit));
      if (sweep.hit->body != nullptr) sweep.hit->body->rb->activate(true);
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
      sample_walker(*w, &pending_triggers, nullptr);
      // Same place, same sub-move: the rest would go nowhere either.
      if ((pos - before).length2() < 1e-12f) break;
    }
    if (c.in_world) world->updateSingleAabb(c.object.get());
    return w->pose.position - start;
  }

  // The triggers the walker overlaps (into `triggers`) and the solids within kTouchSlop
  // of it (into `touches`), from one broadphase query; a null list is not looked for.
  // The touch slop widens the box; a trigger found only in that margin does not overlap.
  void sample_walker(WalkerRec& w, std::vector<Contact>* triggers, std::vector<Contact>* touches) {
    ColliderRec& self = *w.collider;
    const btTransform tf = collider_world(self);
    const float slop = touches ? kTouchSlop : 0.0f;
    btVector3 lo, hi;
    self.shape->getAabb(tf, lo, hi);
    lo -= btVector3(slop, slop, slop);
    hi += btVector3(slop, slop, slop);
    candidates.clear();
    CollectProxies collect(candidates, (triggers ? kGroupTrigger : 0) | (touches ? kGroupSolid : 0), self.object.get());
    broadphase->aabbTest(lo, hi, collect);
    for (const btCollisionObject* o : candidates) {
      const btCollisionShape* s = o->getCollisionShape();
      if (!s->isCompound()) continue;
      const bool trigger = (o->getBroadphaseHandle()->m_collisionFilterGroup & kGroupTrigger) != 0;
      const auto* compound = static_cast<const btCompoundShape*>(s);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const ColliderRec* other = rec_of(compound->getChildShape(i));
        if (other == nullptr || !pair_allowed(self, *other)) continue;
        const float dist = convex_distance(self.shape.get(), tf, other->shape.get(),
                                           o->getWorldTransform() * compound->getChildTransform(i));
        if (trigger && triggers && dist < -kOverlapEps) triggers->push_back(overlap_of(*other, self));
        if (!trigger && touches && dist <= kTouchSlop) touches->push_back(touch_of(self, *other));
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

  static bool pair_alive(const Contact& c) {
    return !c.first->dead && !c.second->dead && pair_allowed(*c.first, *c.second);
  }

  static void sort_unique(std::vector<Contact>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }

  // Appends an event of `kind` for every key of `a` that is not in `b` (both sorted).
  void emit_difference(const std::vector<Contact>& a, const std::vector<Contact>& b, Event::Kind kind) {
    auto j = b.begin();
    for (const Contact& c : a) {
      while (j != b.end() && j->key < c.key) ++j;
      if (j != b.end() && j->key == c.key) continue;
      if (c.first->dead || c.second->dead) continue;  // removing gives no events
      events.push_back(Event{kind, c.first->id, c.second->id, c.first->user, c.second->user});
    }
  }

  // Overlaps (trigger keys) and touches (touch keys) of one collider, at `tf`, with the
  // colliders of the objects of `groups` around it.
  void sample_shape(const ColliderRec& self, const btTransform& tf, int groups, const btCollisionObject* skip) {
    btVector3 lo, hi;
    self.shape->getAabb(tf, lo, hi);
    const btVector3 pad(kTouchSlop, kTouchSlop, kTouchSlop);
    candidates.clear();
    CollectProxies collect(candidates, groups, skip);
    broadphase->aabbTest(lo - pad, hi + pad, collect);
    for (const btCollisionObject* o : candidates) {
      const btCollisionShape* s = o->getCollisionShape();
      if (!s->isCompound()) continue;
      const auto* compound = static_cast<const btCompoundShape*>(s);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const ColliderRec* other = rec_of(compound->getChildShape(i));
        if (other == nullptr || !pair_allowed(self, *other)) continue;
        const bool overlap = self.trigger || other->trigger;
        if (!overlap && !dynamic_or_walker(self) && !dynamic_or_walker(*other)) continue;
        const float dist = convex_distance(self.shape.get(), tf, other->shape.get(),
                                           o->getWorldTransform() * compound->getChildTransform(i));
        if (overlap && dist < -kOverlapEps)
          cur_triggers.push_back(self.trigger ? overlap_of(self, *other) : overlap_of(*other, self));
        if (!overlap && dist <= kTouchSlop) cur_touches.push_back(touch_of(self, *other));
      }
    }
  }

  // Whether this pass samples the collider afresh (so what the last pass knew about it is dropped).
  bool sampled(const ColliderRec& c) const {
    if (c.walker != nullptr) return true;
    if (c.body != nullptr && !c.trigger) return c.body->pass == pass;
    return c.pass == pass;
  }

  // Keys of the last pass between colliders that this pass did not sample, still allowed.
  void carry_over(const std::vector<Contact>& prev, std::vector<Contact>& cur) const {
    for (const Contact& c : prev) {
      if (c.first->dead || c.second->dead || sampled(*c.first) || sampled(*c.second) ||
          !pair_allowed(*c.first, *c.second))
        continue;
      cur.push_back(c);
    }
  }

  void take_body(BodyRec& b) {
    if (b.pass == pass) return;
    b.pass = pass;
    sampled_bodies.push_back(&b);
  }

  // One event pass. Sampled afresh: the dynamic bodies the step moved (their triggers follow
  // them first), the bodies, statics and triggers changed by calls since the last pass, and every
  // walker. Everything else is as it was: a body at rest in a zone stays in it at no cost.
  void compute_events() {
    events.clear();
    cur_triggers.clear();
    cur_touches.clear();
    sampled_bodies.clear();
    moved.clear();
    ++pass;
    const auto& moving = world->moving_bodies();
    for (int i = 0; i < moving.size(); ++i) {
      const btRigidBody* rb = moving[i];
      if (!rb->isActive()) continue;  // asleep: Bullet has not moved it
      BodyRec* b = body_of(rb);
      if (b == nullptr || b->kinematic || same_transform(rb->getWorldTransform(), b->reported)) continue;
      b->reported = rb->getWorldTransform();
      moved.push_back(b->id);
      sync_triggers(*b);
      take_body(*b);
    }
    std::sort(moved.begin(), moved.end());
    for (std::uint32_t id : changed_bodies) {
      if (BodyRec* b = body(BodyId{id})) {
        b->queued = false;
        take_body(*b);
      }
    }
    changed_bodies.clear();
    if (resample_all)
      for (auto& [id, b] : bodies) take_body(*b);

    for (BodyRec* b : sampled_bodies) {
      const btCompoundShape& parts = *b->compound;
      const btTransform& tf = b->rb->getWorldTransform();
      for (int i = 0; i < parts.getNumChildShapes(); ++i)
        if (const ColliderRec* c = rec_of(parts.getChildShape(i)))
          sample_shape(*c, tf * parts.getChildTransform(i), kGroupTrigger | kGroupSolid, b->rb.get());
    }
    // Statics and triggers that moved or changed meet the bodies around them, asleep or not.
    for (std::uint32_t id : changed_colliders) {
      ColliderRec* c = collider(id);
      if (c == nullptr) continue;
      c->queued = false;
      c->pass = pass;
      if (c->enabled && c->in_world)
        sample_shape(*c, c->object->getWorldTransform() * c->compound->getChildTransform(0), kGroupBody, nullptr);
    }
    changed_colliders.clear();
    for (auto& [id, w] : walkers) {
      if (!w->collider->enabled) continue;
      sample_walker(*w, &cur_triggers, &cur_touches);
    }
    if (!resample_all) {
      carry_over(prev_triggers, cur_triggers);
      carry_over(prev_touches, cur_touches);
    }
    resample_all = false;
    // What walkers met along their moves counts even if they have left it again; anything
    // disabled since then does not.
    for (const Contact& c : pending_triggers)
      if (pair_alive(c)) cur_triggers.push_back(c);
    for (const Contact& c : pending_touches)
      if (pair_alive(c)) cur_touches.push_back(c);
    pending_triggers.clear();
    pending_touches.clear();
    sort_unique(cur_triggers);
    sort_unique(cur_touches);

    emit_difference(prev_triggers, cur_triggers, Event::TriggerExit);
    emit_difference(cur_triggers, prev_triggers, Event::TriggerEnter);
    emit_difference(cur_touches, prev_touches, Event::CollisionEnter);
    prev_triggers.swap(cur_triggers);
    prev_touches.swap(cur_touches);
    retired.clear();  // no list holds them now
  }

  void begin_ray_region(glm::vec3 lo, glm::vec3 hi) {
    ray_region.clear();
    ray_region_lo = to_bt(glm::min(lo, hi));
    ray_region_hi = to_bt(glm::max(lo, hi));
    CollectRayProxies collect(ray_region);
    broadphase->aabbTest(ray_region_lo, ray_region_hi, collect);
    ray_region_on = true;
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
    RayWalk walk(q, from, to);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    if (ray_region_on && lo.x() >= ray_region_lo.x() && lo.y() >= ray_region_lo.y() && lo.z() >= ray_region_lo.z() &&
        hi.x() <= ray_region_hi.x() && hi.y() <= ray_region_hi.y() && hi.z() <= ray_region_hi.z()) {
      // Everything the ray can meet overlaps the region: the broadphase was asked once for all.
      for (const btBroadphaseProxy* p : ray_region)
        if (TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax) && !walk.process(p)) break;
    } else {
      world->getBroadphase()->rayTest(from, to, walk);
    }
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
bool PhysicsWorld::set_collider_enabled(ColliderId id, bool enabled) {
  return impl_->set_collider_enabled(id, enabled);
}
bool PhysicsWorld::set_collider_pose(ColliderId id, const Pose& pose) { return impl_->set_collider_pose(id, pose); }
std::optional<Pose> PhysicsWorld::get_collider_pose(ColliderId id) const { return impl_->get_collider_pose(id); }
bool PhysicsWorld::set_collider_layer(ColliderId id, int layer) { return impl_->set_collider_layer(id, layer); }

bool PhysicsWorld::set_layers_collide(int a, int b, bool collide) { return impl_->set_layers_collide(a, b, collide); }
bool PhysicsWorld::layers_collide(int a, int b) const {
  if (!valid_layer(a) || !valid_layer(b)) return false;
  return ((impl_->filter.layers[static_cast<std::size_t>(a)] >> b) & 1u) != 0;
}
bool PhysicsWorld::ignore_collision(ColliderId a, ColliderId b, bool ignore) {
  return impl_->ignore_collision(a, b, ignore);
}

WalkerId PhysicsWorld::add_walker(const WalkerDesc& desc) { return impl_->add_walker(desc); }
bool PhysicsWorld::remove_walker(WalkerId id) { return impl_->remove_walker(id); }
glm::vec3 PhysicsWorld::move_walker(WalkerId id, glm::vec3 displacement) {
  return impl_->move_walker(id, displacement);
}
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
const std::vector<BodyId>& PhysicsWorld::moved_bodies() const { return impl_->moved; }
std::optional<bool> PhysicsWorld::is_awake(BodyId id) const {
  const BodyRec* b = impl_->body(id);
  return b ? std::optional<bool>(b->rb->isActive()) : std::nullopt;
}

void PhysicsWorld::begin_ray_region(glm::vec3 lo, glm::vec3 hi) { impl_->begin_ray_region(lo, hi); }
void PhysicsWorld::end_ray_region() { impl_->ray_region_on = false; }
std::optional<Hit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 dir, float max_dist, std::uint32_t layer_mask,
                                         BodyId ignore) const {
  return impl_->raycast(origin, dir, max_dist, layer_mask, ignore);
}

void PhysicsWorld::set_gravity(glm::vec3 gravity) {
  if (!finite(gravity)) return;
  impl_->config.gravity = gravity;
  impl_->wake_all();  // Bullet gives the new gravity to awake bodies only
  impl_->world->setGravity(to_bt(gravity));
}

btDiscreteDynamicsWorld* PhysicsWorld::bullet_world() { return impl_->world.get(); }
btRigidBody* PhysicsWorld::bullet_body(BodyId id) {
  BodyRec* b = impl_->body(id);
  return b ? b->rb.get() : nullptr;
}

}  // namespace eng::phys
