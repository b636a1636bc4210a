#pragma once
// The run's trace: JSON Lines, one event per line, in the order things happened.
// Every line starts with the frame, the game-clock and real-clock seconds and the
// event kind. When no trace is open, `on()` is false and callers skip building the
// event entirely, so an untraced run pays one branch per would-be event.
//
//   if (auto* t = trace()) t->begin("scene").str("name", name).str("op", "loading").end();
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class TraceWriter {
 public:
  // Writes to `out` (not owned; stdout or a file opened by the caller).
  explicit TraceWriter(std::FILE* out) : out_(out) { buf_.reserve(512); }
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void set_stamp(long frame, double game_time, double real_time) {
    frame_ = frame;
    game_time_ = game_time;
    real_time_ = real_time;
  }

  TraceWriter& begin(std::string_view event);
  TraceWriter& str(std::string_view key, std::string_view v);
  TraceWriter& num(std::string_view key, double v);
  // A float printed in its own shortest form (0.3, not 0.30000001192092896).
  TraceWriter& flt(std::string_view key, float v);
  TraceWriter& integer(std::string_view key, long long v);
  TraceWriter& boolean(std::string_view key, bool v);
  TraceWriter& vec3(std::string_view key, float x, float y, float z);
  TraceWriter& str_list(std::string_view key, std::span<const std::string> items);
  // A raw JSON value (already well-formed), e.g. an object of parameters.
  TraceWriter& raw(std::string_view key, std::string_view json);
  void end();
  void flush();
  // Lines written so far: the run's one-line summary counts them.
  long long events() const { return events_; }

 private:
  void key(std::string_view k);
  std::FILE* out_;
  std::string buf_;
  long frame_ = 0;
  double game_time_ = 0, real_time_ = 0;
  long long events_ = 0;
};

// Seconds printed in the trace are rounded to the microsecond so that sums of
// frame steps read as the figures a person expects (0.5, not 0.49999999999999994).
double trace_round(double seconds);

// A number as the trace prints it (shortest form, no -0, null for NaN).
void append_json_number(std::string& out, double v);

}  // namespace eng
