// Index
//   [module]    per-world lists of live cars, cameras, movers and road graphs; the frame pass
//   [settings]  the mobile steering mode
//   [car]       the raycast vehicle: wheels, controls, speed limits
//   [camera]    following, smoothing, keeping clear of the car and of walls
//   [roads]     nearest node, shortest route
//   [path]      walking the points
#include "engine/vehicle/vehicle.hpp"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <queue>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/physics/physics_scene.hpp"

namespace eng {

namespace {

// [module] ---------------------------------------------------------------------------

// Only what is live is listed, so a frame costs nothing for parked cameras, movers
// that are off, or scenes without a car.
struct VehicleModule : World::Module {
  explicit VehicleModule(World& w) : world(w) {}
  World& world;
  std::vector<CarController*> cars;
  std::vector<ChaseCamera*> cameras;
  std::vector<PathMover*> movers;
  std::vector<RoadGraph*> graphs;

  template <class T>
  static void add(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
  }
  template <class T>
  static void drop(std::vector<T*>& v, T* p) {
    std::erase(v, p);
  }

  // After the frame's updates and physics, with the delayed calls: the car has moved
  // for this frame, so the camera sees where it is now.
  void on_delayed_calls() override {
    const float dt = world.clock().delta_time();
    if (dt <= 0) return;
    // Nothing here calls a script, so nothing can add to or take from these lists.
    for (PathMover* m : movers) m->advance(dt);
    for (ChaseCamera* c : cameras) c->follow(dt);
  }
};

VehicleModule& module_of(World& w) { return w.module<VehicleModule>(); }

btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

float finite_or_zero(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

// Yaw (degrees about +y) that faces the direction (x, z); +z is 0, +x is 90.
glm::quat yaw_toward(glm::vec3 d) { return glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0)); }

}  // namespace

// [settings] -------------------------------------------------------------------------

namespace vehicle {

namespace {
// The run's setting: it lives as long as the world, so a new one starts from the default.
WorldStatic<int> g_steering{kTouchButtons};
}  // namespace

int mobile_steering() { return g_steering; }

bool set_mobile_steering(int mode, const GameObject& source) {
  if (mode < kTouchButtons || mode > kJoystick) {
    log_fault(fmt::format("{}: steering mode {} does not exist (0 buttons, 1 tilt, 2 wheel, 3 joystick)", source.path(),
                          mode));
    return false;
  }
  g_steering = mode;
  World& w = source.world();
  if (TraceWriter* t = w.trace()) {
    std::vector<std::string> refs;
    w.refs_of(source.id(), refs);
    t->begin("car").str("obj", source.path()).str_list("ref", refs).integer("steering", mode).end();
  }
  return true;
}

void reset_settings() { g_steering = kTouchButtons; }

CarController* live_car(World& w) {
  auto* m = w.find_module<VehicleModule>();
  if (!m) return nullptr;
  for (CarController* c : m->cars)
    if (c->enabled() && c->game_object().active_in_hierarchy() && !c->game_object().destroy_pending()) return c;
  return nullptr;
}

RoadGraph* road_graph(World& w) {
  auto* m = w.find_module<VehicleModule>();
  if (!m) return nullptr;
  for (RoadGraph* g : m->graphs)
    if (!g->game_object().destroy_pending()) return g;
  return nullptr;
}

}  // namespace vehicle

// [car] ------------------------------------------------------------------------------

namespace {

constexpr float kSuspensionRest = 0.3f;  // m
constexpr float kSuspensionTravel = 20;  // cm either way of the rest length
constexpr float kStiffness = 20;         // per unit of chassis mass: sags g / (4 * 20) = 0.12 m
constexpr float kCompressionDamping = 4.4f;
constexpr float kRelaxationDamping = 2.3f;
constexpr float kFrictionSlip = 2.0f;     // grip: about 2 g before a wheel slides
constexpr float kCoastBrake = 1.5f;       // rolling resistance with no pedal pressed
constexpr float kSteerRate = 2.5f;        // rad/s the wheels turn toward the wanted angle
constexpr float kHighSpeedSteer = 0.35f;  // share of max_steer left at top speed
constexpr float kReverseShare = 1.0f / 3;

// The wheels' rays: against solid colliders only (triggers and the car itself are
// not road), through the physics world's own query. What they hit is reported as
// one fixed body, so the raycast vehicle's friction treats all road as static.
struct WheelRays : btVehicleRaycaster {
  phys::PhysicsWorld* sim = nullptr;
  phys::BodyId self;
  btRigidBody* ground = nullptr;
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    const glm::vec3 a = to_glm(from), b = to_glm(to);
    const float len = glm::length(b - a);
    if (!(len > 0)) return nullptr;
    auto hit = sim->raycast(a, (b - a) / len, len, phys::kAllLayers, self);
    if (!hit) return nullptr;
    result.m_hitPointInWorld = to_bt(hit->point);
    result.m_hitNormalInWorld = to_bt(hit->normal);
    result.m_distFraction = hit->distance / len;
    return ground;
  }
};

}  // namespace

struct CarController::Rig : btActionInterface {
  CarController& car;
  phys::PhysicsWorld& sim;
  phys::BodyId body;
  btRigidBody* chassis;
  btRigidBody ground{0.0f, nullptr, nullptr};
  WheelRays rays;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btRaycastVehicle> vehicle;
  float steer = 0;  // radians, as the wheels stand

  Rig(CarController& c, phys::PhysicsWorld& s, phys::BodyId id, btRigidBody* rb)
      : car(c), sim(s), body(id), chassis(rb) {
    rays.sim = &sim;
    rays.self = body;
    rays.ground = &ground;
    tuning.m_suspensionStiffness = kStiffness;
    tuning.m_suspensionCompression = kCompressionDamping;
    tuning.m_suspensionDamping = kRelaxationDamping;
    tuning.m_maxSuspensionTravelCm = kSuspensionTravel;
    tuning.m_frictionSlip = kFrictionSlip;
    tuning.m_maxSuspensionForce = std::max(6000.0f, car.mass * 9.81f);
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, &rays);
    vehicle->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
    const float x = std::max(0.1f, car.size.x * 0.5f - 0.25f);
    const float z = car.wheel_z();
    // The object's origin is the bottom of the car; the axles sit a wheel radius
    // above it, so at rest the body floats a little above the road.
    const float y = car.wheel_radius;
    for (int i = 0; i < 4; ++i) {
      const bool front = i < 2;
      const btVector3 at((i % 2 == 0 ? -x : x), y, front ? z : -z);
      btWheelInfo& w = vehicle->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), kSuspensionRest,
                                         car.wheel_radius, tuning, front);
      w.m_wheelsDampingCompression = kCompressionDamping;
      w.m_wheelsDampingRelaxation = kRelaxationDamping;
      w.m_rollInfluence = 0.1f;
    }
  }

  float forward_speed() const {
    const btVector3 fwd = chassis->getWorldTransform().getBasis().getColumn(2);
    return chassis->getLinearVelocity().dot(fwd);
  }

  // Runs inside the physics world's fixed step, before the bodies move.
  void updateAction(btCollisionWorld*, btScalar dt) override {
    if (sim.bullet_body(body) != chassis) return;  // the body left the world; the rig goes next frame
    if (chassis->isStaticOrKinematicObject()) {
      steer = 0;  // held: nothing moves it, and it starts from rest when released
      return;
    }
    // Upright: the car turns about the vertical only (physics resets the factor
    // whenever the body is switched).
    chassis->setAngularFactor(btVector3(0, 1, 0));

    const CarInput in = car.enabled_ ? car.combined_input() : CarInput{0, 0, 1};
    const float v = forward_speed();
    float engine = 0, brake = in.brake;
    if (in.throttle > 0) {
      if (v < -0.5f) {
        brake = std::max(brake, in.throttle);  // still rolling back: the pedal brakes first
      } else {
        // Tapers off over the last tenth of the top speed.
        const float room = std::clamp((car.max_speed - v) / (0.1f * car.max_speed), 0.0f, 1.0f);
        engine = in.throttle * car.engine_force * room;
      }
    } else if (in.throttle < 0) {
      if (v > 0.5f) {
        brake = std::max(brake, -in.throttle);
      } else {
        const float top = car.max_speed * kReverseShare;
        const float room = std::clamp((top + v) / (0.1f * top), 0.0f, 1.0f);
        engine = in.throttle * car.engine_force * 0.6f * room;
      }
    }
    const float brake_impulse = brake > 0 ? brake * car.brake_force : (engine == 0 ? kCoastBrake : 0.0f);

    const float want = in.steer * glm::radians(car.steer_limit_at(std::abs(v)));
    const float step = kSteerRate * dt;
    steer += std::clamp(want - steer, -step, step);

    for (int i = 0; i < 4; ++i) {
      const bool front = i < 2;
      vehicle->setSteeringValue(front ? steer : 0.0f, i);
      vehicle->applyEngineForce(front ? 0.0f : engine * 0.5f, i);
      vehicle->setBrake(engine != 0 && !front ? 0.0f : brake_impulse, i);
    }
    if (engine != 0 || std::abs(v) > 0.01f) chassis->activate(true);
    // The four wheels' rays all start on the chassis and reach a wheel and its travel below.
    btVector3 lo, hi;
    chassis->getAabb(lo, hi);
    const float reach = kSuspensionRest + car.wheel_radius + kSuspensionTravel * 0.01f + 0.5f;
    sim.begin_ray_region(to_glm(lo) - glm::vec3(reach), to_glm(hi) + glm::vec3(reach));
    vehicle->updateVehicle(dt);
    sim.end_ray_region();
  }
  void debugDraw(btIDebugDraw*) override {}
};

CarController::CarController() = default;
CarController::~CarController() { teardown(); }

float CarController::wheel_z() const { return std::max(0.2f, size.z * 0.5f - wheel_radius - 0.35f); }

float CarController::steer_limit_at(float speed) const {
  const float t = max_speed > 0 ? std::clamp(speed / max_speed, 0.0f, 1.0f) : 0.0f;
  return max_steer * (1 - (1 - kHighSpeedSteer) * t);
}

float CarController::steer_limit_degrees() const { return steer_limit_at(std::abs(forward_speed())); }

void CarController::configure_body(RigidBody& rb, float mass) {
  rb.mass = mass;
  rb.use_gravity = true;
  rb.lock_rotation = false;
}

void CarController::set_enabled(bool on) {
  enabled_ = on;
  World& w = game_object().world();
  if (TraceWriter* t = w.trace()) {
    std::vector<std::string> refs;
    w.refs_of(game_object().id(), refs);
    t->begin("car").str("obj", game_object().path()).str_list("ref", refs).boolean("controller", on).end();
  }
}

void CarController::set_input(const CarInput& in) {
  input_.throttle = finite_or_zero(in.throttle, -1, 1);
  input_.steer = finite_or_zero(in.steer, -1, 1);
  input_.brake = finite_or_zero(in.brake, 0, 1);
}

void CarController::set_screen_input(const CarInput& in) {
  screen_.throttle = finite_or_zero(in.throttle, -1, 1);
  screen_.steer = finite_or_zero(in.steer, -1, 1);
  screen_.brake = finite_or_zero(in.brake, 0, 1);
}

CarInput CarController::combined_input() const {
  return {std::clamp(input_.throttle + screen_.throttle, -1.0f, 1.0f),
          std::clamp(input_.steer + screen_.steer, -1.0f, 1.0f), std::max(input_.brake, screen_.brake)};
}

float CarController::forward_speed() const { return rig_ ? rig_->forward_speed() : 0.0f; }

bool CarController::held() const {
  auto* rb = game_object().get_component<RigidBody>();
  return rb && rb->is_kinematic();
}

int CarController::wheels_on_ground() const {
  if (!rig_) return 0;
  int n = 0;
  for (int i = 0; i < rig_->vehicle->getNumWheels(); ++i)
    n += rig_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
  return n;
}

void CarController::build() {
  if (rig_) return;
  world_ = &game_object().world();
  RigidBody* rb = game_object().get_component<RigidBody>();
  if (!rb) {
    log_fault(
        fmt::format("{}: a vehicle needs a rigidbody on its own object; this car cannot drive", game_object().path()));
    return;
  }
  // The body may come after this component on the object; make it now (idempotent).
  if (!rb->body()) rb->on_active_changed(true);
  phys::PhysicsWorld& sim = world_->physics().sim();
  btRigidBody* chassis = rb->body() ? sim.bullet_body(rb->body()) : nullptr;
  if (!chassis) return;
  rig_ = std::make_unique<Rig>(*this, sim, rb->body(), chassis);
  sim.bullet_world()->addAction(rig_.get());
  VehicleModule::add(module_of(*world_).cars, this);
}

void CarController::teardown() {
  if (!rig_ || !world_) return;
  if (auto* m = world_->find_module<VehicleModule>()) VehicleModule::drop(m->cars, this);
  rig_->sim.bullet_world()->removeAction(rig_.get());
  rig_.reset();
}

void CarController::on_active_changed(bool active) {
  if (active)
    build();
  else
    teardown();
}

void CarController::on_removed() { teardown(); }

// [camera] ---------------------------------------------------------------------------

namespace {
constexpr float kLookHeightShare = 0.5f;   // of `height`: where on the car the camera looks
constexpr float kMinDistanceShare = 0.6f;  // of `distance`: never closer to the car than this
constexpr float kWallGap = 0.3f;           // m kept in front of a wall between car and camera
}  // namespace

ChaseCamera::~ChaseCamera() {
  if (registered_ && world_)
    if (auto* m = world_->find_module<VehicleModule>()) VehicleModule::drop(m->cameras, this);
}

GameObject* ChaseCamera::target() const { return world_ ? world_->get(target_) : game_object().world().get(target_); }

void ChaseCamera::set_target_quiet(GameObject* t) {
  target_ = t ? t->id() : ObjectId{};
  snapped_ = false;
}

void ChaseCamera::set_target(GameObject* t) {
  set_target_quiet(t);
  World& w = game_object().world();
  if (TraceWriter* tr = w.trace()) {
    std::vector<std::string> refs;
    w.refs_of(game_object().id(), refs);
    tr->begin("car")
        .str("obj", game_object().path())
        .str_list("ref", refs)
        .str("camera_target", t ? t->path() : std::string())
        .end();
  }
}

bool ChaseCamera::place(glm::vec3& eye, glm::vec3& look) const {
  GameObject* t = target();
  if (!t || !t->active_in_hierarchy()) return false;
  const glm::vec3 at = t->transform().position();
  glm::vec3 fwd = t->transform().forward();
  fwd.y = 0;
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
  eye = at - fwd * distance + glm::vec3(0, height, 0);
  look = at + glm::vec3(0, height * kLookHeightShare, 0);
  return true;
}

void ChaseCamera::snap() {
  glm::vec3 eye, look;
  if (!place(eye, look)) return;
  snapped_ = true;
  const glm::vec3 dir = look - eye;
  game_object().transform().set_world_pose_quiet(eye, glm::quatLookAt(-glm::normalize(dir), glm::vec3(0, 1, 0)));
}

void ChaseCamera::follow(float dt) {
  glm::vec3 eye, look;
  if (!place(eye, look)) return;
  if (!snapped_) {
    snap();
    return;
  }
  Transform& me = game_object().transform();
  const glm::vec3 cur = me.position();
  const float k = smoothing > 0 ? 1 - std::exp(-smoothing * dt) : 1.0f;
  glm::vec3 p = cur + (eye - cur) * k;
  if (glm::length(p - cur) < 1e-5f && glm::length(eye - cur) < 1e-3f) return;  // settled: nothing to do

  // Smoothing cuts corners: when the car turns fast the camera's straight path runs
  // through it. Keep it out of a cylinder round the car and above its roof.
  GameObject* t = target();
  const glm::vec3 at = t->transform().position();
  glm::vec2 flat{p.x - at.x, p.z - at.z};
  const float min_d = distance * kMinDistanceShare;
  if (glm::length(flat) < min_d) {
    glm::vec2 away = glm::length(flat) > 1e-4f ? glm::normalize(flat) : glm::vec2(at.x - eye.x, at.z - eye.z) * -1.0f;
    if (glm::length(away) < 1e-4f) away = {0, -1};
    away = glm::normalize(away) * min_d;
    p.x = at.x + away.x;
    p.z = at.z + away.y;
  }
  p.y = std::max(p.y, at.y + height * kLookHeightShare + 0.5f);

  // A wall between the car and the camera: come in front of it.
  auto* rb = t->get_component<RigidBody>();
  const glm::vec3 ray = p - look;
  const float len = glm::length(ray);
  if (len > 1e-3f) {
    if (auto hit =
            world_->physics().sim().raycast(look, ray / len, len, phys::kAllLayers, rb ? rb->body() : phys::BodyId{}))
      p = look + ray / len * std::max(0.5f, hit->distance - kWallGap);
  }
  const glm::vec3 dir = look - p;
  if (glm::length(dir) < 1e-4f) return;
  me.set_world_pose_quiet(p, glm::quatLookAt(-glm::normalize(dir), glm::vec3(0, 1, 0)));
}

void ChaseCamera::on_active_changed(bool active) {
  world_ = &game_object().world();
  auto& m = module_of(*world_);
  if (active) {
    VehicleModule::add(m.cameras, this);
    snapped_ = false;  // coming back: start behind the car, not where it was left
  } else {
    VehicleModule::drop(m.cameras, this);
  }
  registered_ = active;
}

void ChaseCamera::on_removed() {
  if (registered_ && world_)
    if (auto* m = world_->find_module<VehicleModule>()) VehicleModule::drop(m->cameras, this);
  registered_ = false;
}

// [roads] ----------------------------------------------------------------------------

RoadGraph::~RoadGraph() { on_removed(); }

bool RoadGraph::add_edge(int a, int b) {
  const int n = static_cast<int>(nodes.size());
  if (a < 0 || b < 0 || a >= n || b >= n) return false;
  if (adj_.size() < nodes.size()) adj_.resize(nodes.size());
  if (a == b) return true;
  auto link = [](std::vector<int>& v, int x) {
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it == v.end() || *it != x) v.insert(it, x);
  };
  link(adj_[static_cast<size_t>(a)], b);
  link(adj_[static_cast<size_t>(b)], a);
  return true;
}

int RoadGraph::nearest(glm::vec3 p) const {
  int best = -1;
  float best_d = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const float dx = nodes[i].x - p.x, dz = nodes[i].z - p.z;
    const float d = dx * dx + dz * dz;
    if (d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::vector<int> RoadGraph::route(int from, int to) const {
  const int n = static_cast<int>(nodes.size());
  if (from < 0 || to < 0 || from >= n || to >= n) return {};
  if (from == to) return {from};
  std::vector<double> dist(static_cast<size_t>(n), std::numeric_limits<double>::infinity());
  std::vector<int> prev(static_cast<size_t>(n), -1);
  using Item = std::pair<double, int>;  // ties go to the lower index
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  dist[static_cast<size_t>(from)] = 0;
  open.push({0, from});
  while (!open.empty()) {
    auto [d, u] = open.top();
    open.pop();
    if (d > dist[static_cast<size_t>(u)]) continue;
    if (u == to) break;
    if (static_cast<size_t>(u) >= adj_.size()) continue;
    for (int v : adj_[static_cast<size_t>(u)]) {
      const glm::vec3 a = nodes[static_cast<size_t>(u)], b = nodes[static_cast<size_t>(v)];
      const double nd = d + glm::length(b - a);
      if (nd < dist[static_cast<size_t>(v)]) {
        dist[static_cast<size_t>(v)] = nd;
        prev[static_cast<size_t>(v)] = u;
        open.push({nd, v});
      }
    }
  }
  if (prev[static_cast<size_t>(to)] < 0) return {};
  std::vector<int> out;
  for (int v = to; v >= 0; v = prev[static_cast<size_t>(v)]) out.push_back(v);
  std::reverse(out.begin(), out.end());
  return out;
}

void RoadGraph::on_active_changed(bool active) {
  world_ = &game_object().world();
  auto& m = module_of(*world_);
  if (active)
    VehicleModule::add(m.graphs, this);
  else
    VehicleModule::drop(m.graphs, this);
  registered_ = active;
}

void RoadGraph::on_removed() {
  if (registered_ && world_)
    if (auto* m = world_->find_module<VehicleModule>()) VehicleModule::drop(m->graphs, this);
  registered_ = false;
}

// [path] -----------------------------------------------------------------------------

PathMover::~PathMover() { on_removed(); }

void PathMover::sync_registration() {
  if (!world_) world_ = &game_object().world();
  const bool want = enabled_ && game_object().active_in_hierarchy();
  if (want == registered_) return;
  auto& m = module_of(*world_);
  if (want)
    VehicleModule::add(m.movers, this);
  else
    VehicleModule::drop(m.movers, this);
  registered_ = want;
}

void PathMover::set_enabled(bool on) {
  enabled_ = on;
  sync_registration();
}

void PathMover::pause(float resume_after) {
  paused_ = true;
  World& w = game_object().world();
  resume_at_ = resume_after > 0 && std::isfinite(resume_after) ? w.clock().time() + resume_after : -1;
}

void PathMover::resume() {
  paused_ = false;
  resume_at_ = -1;
}

void PathMover::advance(float dt) {
  if (!enabled_ || points.empty() || finished()) return;
  if (paused_) {
    if (resume_at_ < 0 || world_->clock().time() < resume_at_) return;
    resume();
  }
  Transform& t = game_object().transform();
  const glm::vec3 start = t.position();
  glm::vec3 pos = start, heading{0};
  float left = std::max(0.0f, speed) * dt;
  // Each pass reaches a point or spends the step; a loop of points on one spot
  // would otherwise go round for ever.
  for (size_t guard = 0; left > 0 && !finished() && guard <= points.size(); ++guard) {
    if (next_ >= points.size()) next_ = 0;  // looping
    const glm::vec3 to = points[next_];
    const glm::vec3 d = to - pos;
    const float len = glm::length(d);
    if (len > 1e-6f) heading = d;
    if (len <= left) {
      pos = to;
      left -= len;
      ++next_;
      if (loop && next_ >= points.size()) next_ = 0;
    } else {
      pos += d / len * left;
      left = 0;
    }
  }
  glm::quat rot = t.rotation();
  if (face && glm::length(glm::vec2(heading.x, heading.z)) > 1e-5f) rot = yaw_toward(heading);
  if (auto* body = game_object().get_component<CharacterBody>(); body && body->walker()) {
    // Swept, so that it enters the triggers on its way.
    body->move(pos - start);
    t.set_world_pose_quiet(t.position(), rot);
  } else {
    t.set_world_pose_quiet(pos, rot);
  }
}

void PathMover::on_active_changed(bool) { sync_registration(); }

void PathMover::on_removed() {
  if (registered_ && world_)
    if (auto* m = world_->find_module<VehicleModule>()) VehicleModule::drop(m->movers, this);
  registered_ = false;
}

}  // namespace eng
