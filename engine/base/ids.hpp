#pragma once
#include <compare>
#include <cstdint>
#include <functional>

namespace eng {

// A handle to a scene object. Work that outlives a call (delayed calls, sequences,
// script fields) holds these and resolves them through the world, so a destroyed
// object reads as "gone" instead of as a dangling pointer.
struct ObjectId {
  uint32_t index = 0;
  uint32_t gen = 0;  // 0 never names a live object
  bool valid() const { return gen != 0; }
  friend auto operator<=>(const ObjectId&, const ObjectId&) = default;
};

}  // namespace eng
