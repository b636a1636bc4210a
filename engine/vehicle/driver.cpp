#include "engine/vehicle/driver.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace eng::vehicle {

namespace {

constexpr float kBraking = 3.0f;        // m/s² the driver plans to brake with
constexpr float kCruiseShare = 0.85f;   // of the car's top speed on a straight road
constexpr float kSlowTurnSpeed = 4.0f;  // m/s when the car points far off its route
constexpr float kCornerLookahead = 30;  // m ahead in which corners slow the car
constexpr float kStuckSeconds = 1.5f;
constexpr float kBackSeconds = 1.5f;
constexpr float kSkipRoadSide = 15;  // m: a road this close beside the car is the car's road

glm::vec2 flat(glm::vec3 v) { return {v.x, v.z}; }

// The parameter of `p` projected on segment a-b (0 at a, 1 at b), unclamped.
float along(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float l2 = glm::dot(ab, ab);
  return l2 > 1e-8f ? glm::dot(p - a, ab) / l2 : 1.0f;
}

float side_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const float t = std::clamp(along(p, a, b), 0.0f, 1.0f);
  return glm::length(p - (a + (b - a) * t));
}

}  // namespace

void RouteDriver::plan(const CarController& car, glm::vec3 goal, const RoadGraph* roads) {
  route_.clear();
  seg_ = 0;
  stuck_for_ = backing_for_ = 0;
  const glm::vec3 at = car.game_object().transform().position();
  route_.push_back(at);
  if (roads && !roads->nodes.empty()) {
    std::vector<int> r = roads->route(roads->nearest(at), roads->nearest(goal));
    auto node = [&](size_t i) { return flat(roads->nodes[static_cast<size_t>(r[i])]); };
    // The nearest node may lie behind the car on the road it is already on: going
    // back to it first would turn the car round for nothing. The same at the goal.
    if (r.size() >= 2) {
      const float t = along(flat(at), node(0), node(1));
      if (t > 0 && t < 1 && side_distance(flat(at), node(0), node(1)) < kSkipRoadSide) r.erase(r.begin());
    }
    if (r.size() >= 2) {
      const size_t n = r.size();
      const float t = along(flat(goal), node(n - 2), node(n - 1));
      if (t > 0 && t < 1 && side_distance(flat(goal), node(n - 2), node(n - 1)) < kSkipRoadSide) r.pop_back();
    }
    for (int i : r) route_.push_back(roads->nodes[static_cast<size_t>(i)]);
  }
  route_.push_back(goal);
}

glm::vec3 RouteDriver::point_ahead(glm::vec3 at, float ahead) {
  const glm::vec2 p = flat(at);
  const glm::vec2 a = flat(route_[seg_]), b = flat(route_[seg_ + 1]);
  glm::vec2 cur = a + (b - a) * std::clamp(along(p, a, b), 0.0f, 1.0f);
  float left = ahead;
  for (size_t i = seg_; i + 1 < route_.size(); ++i) {
    const glm::vec2 end = flat(route_[i + 1]);
    const float len = glm::length(end - cur);
    if (len >= left && len > 1e-6f) {
      const glm::vec2 q = cur + (end - cur) / len * left;
      return {q.x, route_[i + 1].y, q.y};
    }
    left -= len;
    cur = end;
  }
  return route_.back();
}

// The fastest the car may go now and still slow down in time for the corners ahead.
float RouteDriver::corner_speed(glm::vec3 at, float max_speed) const {
  float best = max_speed;
  float dist = glm::length(flat(route_[seg_ + 1]) - flat(at));
  for (size_t i = seg_ + 1; i + 1 < route_.size() && dist < kCornerLookahead; ++i) {
    const glm::vec2 in = flat(route_[i]) - flat(route_[i - 1]);
    const glm::vec2 out = flat(route_[i + 1]) - flat(route_[i]);
    if (glm::length(in) > 1e-4f && glm::length(out) > 1e-4f) {
      const float c = std::clamp(glm::dot(glm::normalize(in), glm::normalize(out)), -1.0f, 1.0f);
      const float turn = std::acos(c);  // 0 straight on, pi straight back
      const float v_corner = std::max(kSlowTurnSpeed, max_speed * (1 - turn / 3.14159265f * 1.5f));
      best = std::min(best, std::sqrt(v_corner * v_corner + 2 * kBraking * dist));
    }
    dist += glm::length(out);
  }
  return best;
}

void RouteDriver::steer(CarController& car, float dt) {
  if (route_.size() < 2) return;
  const Transform& t = car.game_object().transform();
  const glm::vec3 at = t.position();
  glm::vec3 fwd = t.forward();
  fwd.y = 0;
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
  const glm::vec3 right{fwd.z, 0, -fwd.x};
  const float v = car.forward_speed();

  // Past the end of a segment: on to the next (the last one leads to the goal).
  while (seg_ + 2 < route_.size() && along(flat(at), flat(route_[seg_]), flat(route_[seg_ + 1])) >= 1) ++seg_;

  const float ahead = std::clamp(3 + 0.6f * std::abs(v), 4.0f, 12.0f);
  const glm::vec3 aim = point_ahead(at, ahead);
  glm::vec3 d = aim - at;
  d.y = 0;
  const float alpha = std::atan2(glm::dot(d, right), glm::dot(d, fwd));
  const float reach = std::max(glm::length(d), 1.0f);
  const float wheel_angle = std::atan(2 * car.wheelbase() * std::sin(alpha) / reach);
  const float limit = glm::radians(std::max(1.0f, car.steer_limit_at(std::abs(v))));
  float steer = std::clamp(wheel_angle / limit, -1.0f, 1.0f);
  if (std::abs(alpha) > 1.75f) steer = alpha > 0 ? 1.0f : -1.0f;  // behind: full lock round

  // How far is left, along the route.
  float remaining = glm::length(flat(route_[seg_ + 1]) - flat(at));
  for (size_t i = seg_ + 1; i + 1 < route_.size(); ++i) remaining += glm::length(flat(route_[i + 1]) - flat(route_[i]));
  float want = std::min(
      {car.max_speed * kCruiseShare, std::sqrt(2 * kBraking * remaining) + 2.0f, corner_speed(at, car.max_speed)});
  if (std::abs(alpha) > 0.6f) want = std::min(want, kSlowTurnSpeed);

  CarInput in;
  in.steer = steer;
  if (v > want + 1.5f) {
    in.brake = std::clamp((v - want) / 4, 0.2f, 1.0f);
  } else {
    in.throttle = std::clamp((want - v) * 0.6f + 0.15f, 0.0f, 1.0f);
  }

  // Pushing against something: back off with the wheels the other way, then go on.
  if (backing_for_ > 0) {
    backing_for_ -= dt;
    in = CarInput{-0.8f, back_steer_, 0};
  } else if (!car.held() && in.throttle > 0.3f && std::abs(v) < 0.3f) {
    stuck_for_ += dt;
    if (stuck_for_ > kStuckSeconds) {
      stuck_for_ = 0;
      backing_for_ = kBackSeconds;
      back_steer_ = steer > 0 ? -1.0f : 1.0f;
    }
  } else {
    stuck_for_ = 0;
  }
  car.set_input(in);
}

void RouteDriver::stop(CarController& car) {
  car.set_input(CarInput{0, 0, 1});
  route_.clear();
  seg_ = 0;
  stuck_for_ = backing_for_ = 0;
}

}  // namespace eng::vehicle
