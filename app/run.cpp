// `expecting run`: the game headless, frame by frame on a fixed step, driven by an
// input script, traced.
#include "app/run.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/common.hpp"
#include "app/harness.hpp"

namespace app {

namespace {
bool read_all(const std::string& path, std::string& out) {
  if (path == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    out = ss.str();
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}
}  // namespace

int run_command(const RunOptions& o) {
  if (o.fps <= 0 || o.fps > 1000) {
    fmt::print(stderr, "--fps must be between 1 and 1000\n");
    return 2;
  }
  std::vector<ScriptLine> lines;
  bool have_script = !o.script.empty();
  if (have_script) {
    std::string text;
    if (!read_all(o.script, text)) {
      fmt::print(stderr, "{}: cannot read the input script\n", o.script);
      return 2;
    }
    std::vector<std::string> errors;
    lines = parse_script(text, errors);
    if (!errors.empty()) {
      for (const auto& e : errors) fmt::print(stderr, "{}: {}\n", o.script == "-" ? "<stdin>" : o.script, e);
      return 1;
    }
  }

  std::FILE* trace_file = nullptr;
  bool own_trace_file = false;
  if (!o.trace.empty()) {
    if (o.trace == "-") {
      trace_file = stdout;
    } else {
      trace_file = std::fopen(o.trace.c_str(), "wb");
      if (!trace_file) {
        fmt::print(stderr, "{}: cannot write the trace\n", o.trace);
        return 2;
      }
      own_trace_file = true;
    }
  }
  int status = 0;
  {
    std::unique_ptr<eng::TraceWriter> trace;
    if (trace_file) trace = std::make_unique<eng::TraceWriter>(trace_file);
    auto session = open_session(o.content_dir, o.data_dir, o.config);
    if (!session) {
      status = 2;
    } else {
      eng::World& w = *session->world;
      w.set_trace(trace.get());
      for (const auto& kv : o.sets) {
        std::string err;
        if (!apply_set(kv, err)) {
          fmt::print(stderr, "{}\n", err);
          status = 2;
        }
      }
      if (status == 0 && !boot(*session, o.scene)) status = 2;
      if (status == 0) {
        ScriptPlayer player(w, std::move(lines), o.fps);
        const double dt = 1.0 / o.fps;
        const double limit = o.seconds ? *o.seconds : (have_script ? -1 : 600.0);
        for (long frame = 0;; ++frame) {
          if (frame > 0) w.begin_frame(dt);
          player.frame_start();
          if (player.failed()) {
            fmt::print(stderr, "{}: {}\n", o.script == "-" ? "<stdin>" : o.script, player.error());
            status = 1;
            break;
          }
          w.run_frame();
          if (w.quit_requested()) break;
          if (limit >= 0 && w.clock().real_time() + 1e-9 >= limit) break;
          if (limit < 0 && player.finished()) break;
        }
        w.persist_prefs();
      }
    }
    if (trace) trace->flush();
  }
  if (own_trace_file) std::fclose(trace_file);
  return status;
}

}  // namespace app
