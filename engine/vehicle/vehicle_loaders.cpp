// Scene-file keys of the vehicle package (documented in docs/content.md):
//
//   "vehicle":      {"mass": 1200, "size": [1.8, 1.4, 4.2], "wheel_radius": 0.35, "max_speed": 14,
//                    "engine_force": 2500, "brake_force": 60, "max_steer": 35, "controller": true}
//                   on an object that also has a "rigidbody"
//   "chase_camera": {"target": "/Player/PlayerCar", "distance": 6.5, "height": 2.6, "smoothing": 6}
//   "road_graph":   {"nodes": [[x, y, z], ...], "edges": [[0, 1], ...]}        (edges both ways)
//   "path_mover":   {"points": [[x, y, z], ...], "speed": 1.5, "enabled": true, "loop": false,
//                    "face": true}
#include <fmt/format.h>

#include "engine/load/load_support.hpp"
#include "engine/physics/components.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace eng {

namespace {

using jsonc::Value;

// A list of [x, y, z] points under `key`.
bool points(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key,
            std::vector<glm::vec3>& out) {
  const Value* m = v.find(key);
  if (!m) return false;
  if (!m->is_array()) {
    ctx.fault(m->line, fmt::format("\"{}\" of {} must be a list of [x, y, z] points", key, kind));
    return false;
  }
  bool ok = true;
  for (const Value& p : m->items()) {
    bool good = p.is_array() && p.items().size() == 3;
    if (good)
      for (const Value& c : p.items()) good = good && c.is_number() && std::isfinite(c.as_number());
    if (!good) {
      ctx.fault(p.line, fmt::format("a point of {}.{} must be [x, y, z] (three numbers)", kind, key));
      ok = false;
      continue;
    }
    out.push_back({static_cast<float>(p.items()[0].as_number()), static_cast<float>(p.items()[1].as_number()),
                   static_cast<float>(p.items()[2].as_number())});
  }
  return ok;
}

void load_vehicle(LoadContext& ctx, GameObject& o, const Value& v) {
  constexpr const char* kind = "vehicle";
  auto& car = o.add_component<CarController>();
  if (!load::members(
          ctx, v, kind,
          {"mass", "size", "wheel_radius", "max_speed", "engine_force", "brake_force", "max_steer", "controller"}))
    return;
  load::number(ctx, v, kind, "mass", car.mass, 1, 1e6f);
  if (load::numbers<3>(ctx, v, kind, "size", car.size, "[width, height, length]") &&
      (car.size.x <= 0 || car.size.y <= 0 || car.size.z <= 0)) {
    ctx.fault(v.find("size")->line, "\"size\" of vehicle must be above 0 on every axis");
    car.size = CarController().size;
  }
  load::number(ctx, v, kind, "wheel_radius", car.wheel_radius, 0.05f, 5);
  load::number(ctx, v, kind, "max_speed", car.max_speed, 0.1f, 200);
  load::number(ctx, v, kind, "engine_force", car.engine_force, 0, 1e7f);
  load::number(ctx, v, kind, "brake_force", car.brake_force, 0, 1e6f);
  load::number(ctx, v, kind, "max_steer", car.max_steer, 0, 80);
  bool controller = true;
  if (load::boolean(ctx, v, kind, "controller", controller)) car.set_enabled_quiet(controller);
  // Before the scene's activity is delivered: the body must enter the physics world
  // as a car. The rigidbody may be written after "vehicle", so look once all exist.
  const int line = v.line;
  ctx.defer([&ctx, &o, &car, line] {
    RigidBody* rb = o.get_component<RigidBody>();
    if (!rb) {
      ctx.fault(line, fmt::format("vehicle on {} needs a \"rigidbody\" on the same object", o.path()));
      return;
    }
    CarController::configure_body(*rb, car.mass);
  });
}

void load_chase_camera(LoadContext& ctx, GameObject& o, const Value& v) {
  constexpr const char* kind = "chase_camera";
  auto& cam = o.add_component<ChaseCamera>();
  if (!load::members(ctx, v, kind, {"target", "distance", "height", "smoothing"})) return;
  load::number(ctx, v, kind, "distance", cam.distance, 0.5f, 1000);
  load::number(ctx, v, kind, "height", cam.height, -100, 1000);
  load::number(ctx, v, kind, "smoothing", cam.smoothing, 0, 1000);
  if (const Value* t = v.find("target"); t && !t->is_null()) {
    ctx.defer([&ctx, &cam, t] {
      if (GameObject* target = ctx.resolve(*t)) cam.set_target_quiet(target);
    });
  }
}

void load_road_graph(LoadContext& ctx, GameObject& o, const Value& v) {
  constexpr const char* kind = "road_graph";
  auto& g = o.add_component<RoadGraph>();
  if (!load::members(ctx, v, kind, {"nodes", "edges"})) return;
  points(ctx, v, kind, "nodes", g.nodes);
  g.add_edge(0, 0);  // sizes the adjacency to the nodes
  const Value* edges = v.find("edges");
  if (!edges) return;
  if (!edges->is_array()) {
    ctx.fault(edges->line, "\"edges\" of road_graph must be a list of [a, b] node index pairs");
    return;
  }
  const long long n = static_cast<long long>(g.nodes.size());
  for (const Value& e : edges->items()) {
    bool good = e.is_array() && e.items().size() == 2 && e.items()[0].is_integer() && e.items()[1].is_integer();
    if (!good) {
      ctx.fault(e.line, "an edge of road_graph must be [a, b]: two node indices");
      continue;
    }
    const long long a = e.items()[0].as_int(), b = e.items()[1].as_int();
    if (a < 0 || b < 0 || a >= n || b >= n) {
      ctx.fault(e.line, fmt::format("edge [{}, {}] of road_graph names a node outside 0..{}", a, b, n - 1));
      continue;
    }
    g.add_edge(static_cast<int>(a), static_cast<int>(b));
  }
}

void load_path_mover(LoadContext& ctx, GameObject& o, const Value& v) {
  constexpr const char* kind = "path_mover";
  auto& m = o.add_component<PathMover>();
  if (!load::members(ctx, v, kind, {"points", "speed", "enabled", "loop", "face"})) return;
  points(ctx, v, kind, "points", m.points);
  load::number(ctx, v, kind, "speed", m.speed, 0, 1000);
  bool on = true;
  // Quiet: the object's activity is delivered after the build.
  if (load::boolean(ctx, v, kind, "enabled", on)) m.set_enabled_quiet(on);
  load::boolean(ctx, v, kind, "loop", m.loop);
  load::boolean(ctx, v, kind, "face", m.face);
}

}  // namespace

void register_vehicle_components() {
  register_component_loader("vehicle", load_vehicle);
  register_component_loader("chase_camera", load_chase_camera);
  register_component_loader("road_graph", load_road_graph);
  register_component_loader("path_mover", load_path_mover);
}

}  // namespace eng
