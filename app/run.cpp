// `expecting run`: the game headless, frame by frame on a fixed step, driven by an
// input script, traced.
#include "app/run.hpp"

#include <fmt/format.h>

#include "app/common.hpp"
#include "app/harness.hpp"

namespace app {

int run_command(const RunOptions& o) {
  if (o.fps <= 0 || o.fps > 1000) {
    fmt::print(stderr, "--fps must be between 1 and 1000\n");
    return 2;
  }
  const bool have_script = !o.script.empty();
  int read_status = 0;
  std::optional<std::vector<ScriptLine>> lines = read_script(o.script, read_status);
  if (!lines) return read_status;
  TraceOutput trace_out;
  if (!trace_out.open(o.trace)) return 2;
  int status = 0;
  {
    eng::TraceWriter* trace = trace_out.writer();
    auto session = open_session(o.content_dir, o.data_dir, o.config);
    if (!session) {
      status = 2;
    } else {
      eng::World& w = *session->world;
      w.set_trace(trace);
      for (const auto& kv : o.sets) {
        std::string err;
        if (!apply_set(kv, err)) {
          fmt::print(stderr, "{}\n", err);
          status = 2;
        }
      }
      if (status == 0 && !boot(*session, o.scene)) status = 2;
      if (status == 0) {
        ScriptPlayer player(w, std::move(*lines), o.fps);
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
        session->prefs->persist_before_exit();
      }
    }
  }
  return status;
}

}  // namespace app
