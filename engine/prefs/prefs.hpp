#pragma once
// The game's preference store as scripts see it: five operations on the store of
// the running world, each write traced. A key never written reads 0.
//
// Writes reach the disk at the world's fixed points (the end of a frame with
// writes, app pause, quit); `flush` makes them durable at once.
#include <cstdint>
#include <string_view>

namespace eng::prefs {

int get_int(std::string_view key);
float get_float(std::string_view key);
void set_int(std::string_view key, std::int32_t value);
void set_float(std::string_view key, float value);
void flush();
bool has_key(std::string_view key);

}  // namespace eng::prefs
