/*
 * Builds each event as one JSON object in a reused buffer and writes it to the stream as a single
 * line. begin() clears the buffer and opens the object with the current stamp, the field methods
 * append to it, and end() closes and writes it. An event that never reaches end() is dropped by
 * the next begin().
 */
#include "engine/trace/trace.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/base/jsonc.hpp"

namespace eng {

// 0.1 + 0.2 gives 0.30000000000000004, which rounds to 300000 microseconds and prints as 0.3.
double trace_round(double seconds) { return std::round(seconds * 1e6) / 1e6; }

// The trace writes JSON with the content reader's writers; -0 prints as 0.
void append_json_number(std::string& out, double v) { jsonc::append_json_number(out, v == 0 ? 0.0 : v); }

TraceWriter::~TraceWriter() { flush(); }

TraceWriter& TraceWriter::begin(std::string_view event) {
  buf_.clear();
  fmt::format_to(std::back_inserter(buf_), "{{\"f\":{},\"t\":", frame_);
  append_json_number(buf_, trace_round(game_time_));
  buf_ += ",\"rt\":";
  append_json_number(buf_, trace_round(real_time_));
  buf_ += ",\"e\":";
  jsonc::append_json_string(buf_, event);
  return *this;
}

// The leading comma is always right because begin() has already written the stamp and event
// members.
void TraceWriter::key(std::string_view k) {
  buf_.push_back(',');
  jsonc::append_json_string(buf_, k);
  buf_.push_back(':');
}

TraceWriter& TraceWriter::str(std::string_view k, std::string_view v) {
  key(k);
  jsonc::append_json_string(buf_, v);
  return *this;
}

TraceWriter& TraceWriter::num(std::string_view k, double v) {
  key(k);
  // Floats handed in from float fields print as the float's shortest form.
  append_json_number(buf_, v);
  return *this;
}

TraceWriter& TraceWriter::flt(std::string_view k, float v) {
  key(k);
  // JSON has no NaN or infinity, so both become null.
  if (!std::isfinite(v)) {
    buf_ += "null";
  } else {
    // Not a no-op: -0 compares equal to 0 and is replaced by plain 0.
    if (v == 0) v = 0;
    fmt::format_to(std::back_inserter(buf_), "{}", v);
  }
  return *this;
}

TraceWriter& TraceWriter::integer(std::string_view k, long long v) {
  key(k);
  fmt::format_to(std::back_inserter(buf_), "{}", v);
  return *this;
}

TraceWriter& TraceWriter::boolean(std::string_view k, bool v) {
  key(k);
  buf_ += v ? "true" : "false";
  return *this;
}

TraceWriter& TraceWriter::vec3(std::string_view k, float x, float y, float z) {
  key(k);
  auto one = [&](float f) {
    // 1.23456 becomes 1.2346; -0.00001 rounds to -0, which the next line turns into 0.
    float r = std::round(f * 1e4f) / 1e4f;  // positions and angles to 1/10000
    if (r == 0) r = 0;
    fmt::format_to(std::back_inserter(buf_), "{}", r);
  };
  buf_.push_back('[');
  one(x);
  buf_.push_back(',');
  one(y);
  buf_.push_back(',');
  one(z);
  buf_.push_back(']');
  return *this;
}

TraceWriter& TraceWriter::str_list(std::string_view k, std::span<const std::string> items) {
  key(k);
  buf_.push_back('[');
  bool first = true;
  for (const auto& s : items) {
    if (!first) buf_.push_back(',');
    first = false;
    jsonc::append_json_string(buf_, s);
  }
  buf_.push_back(']');
  return *this;
}

TraceWriter& TraceWriter::raw(std::string_view k, std::string_view json) {
  key(k);
  buf_ += json;
  return *this;
}

void TraceWriter::end() {
  buf_ += "}\n";
  std::fwrite(buf_.data(), 1, buf_.size(), out_);
  ++events_;
}

void TraceWriter::flush() {
  if (out_) std::fflush(out_);
}

}  // namespace eng
