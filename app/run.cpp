// `expecting run`: the game headless, frame by frame on a fixed step, driven by an
// input script, traced.
#include "app/run.hpp"

#include <fmt/format.h>

#include "app/common.hpp"
#include "app/frame_driver.hpp"
#include "app/harness.hpp"

namespace app {

// Checks the options and reads the script before opening the data store and the trace, so bad
// input leaves neither behind. Returns 0 on success, 1 when the script fails, 2 when setup or
// closing the trace fails, or whatever status read_script gives.
int run_command(const RunOptions& o) {
  // fps divides 1.0 below to give the step, so zero must not get through; 60 gives steps of about
  // 0.0167 seconds.
  if (o.fps <= 0 || o.fps > 1000) {
    fmt::print(stderr, "--fps must be between 1 and 1000\n");
    return 2;
  }
  std::string err;
  if (!check_seconds(o.seconds, err) || !check_chain(o.chain, err)) {
    fmt::print(stderr, "{}\n", err);
    return 2;
  }
  const bool have_script = !o.script.empty();
  const std::string script_name = o.script == "-" ? "<stdin>" : o.script;
  int read_status = 0;
  std::optional<std::vector<ScriptLine>> lines = read_script(o.script, read_status, o.fps);
  if (!lines) return read_status;
  DataDir data;
  if (!data.open(o.data_dir, "run")) return 2;
  TraceOutput trace_out;
  if (!trace_out.open(o.trace)) return 2;
  catch_stop_signals();
  int status = 0;
  {
    // The session is handed the trace writer, so this block ends its life before trace_out is
    // closed below.
    auto session = open_session(o.content_dir, data.path(), o.config, trace_out.writer(), data.temporary());
    if (!session) {
      status = 2;
    } else {
      eng::World& w = *session->world;
      w.app().chain = o.chain;
      // Goes on after a bad entry so that one run reports them all; any failure then keeps the
      // scene from booting.
      for (const auto& kv : o.sets) {
        if (!apply_set(kv, err)) {
          fmt::print(stderr, "{}\n", err);
          status = 2;
        }
      }
      if (status == 0 && !boot(*session, o.scene)) status = 2;
      if (status == 0) {
        ScriptPlayer player(w, std::move(*lines), o.fps);
        ScriptSource script(player);
        // Without --seconds a script runs to its end, no script for 600 seconds.
        FrameDriver driver(w, {o.seconds ? o.seconds : (have_script ? std::nullopt : std::optional<double>(600.0)),
                               !o.seconds && have_script});
        driver.add(script);
        driver.watch(&trace_out);
        const FrameDriver::Outcome out = driver.run(1.0 / o.fps);
        if (out == FrameDriver::Outcome::Failed) {
          fmt::print(stderr, "{}: {}\n", script_name, player.error());
          status = 1;
        } else if (out == FrameDriver::Outcome::Interrupted) {
          // An interrupted run keeps status 0 and still prints its summary.
          fmt::print(stderr, "run: stopped by a signal at frame {}\n", w.clock().frame());
        }
        // Runs after every outcome, a failed script included.
        session->prefs->persist_before_exit();
        if (out != FrameDriver::Outcome::Failed) fmt::print(stderr, "{}\n", run_summary("run", w, trace_out.writer()));
      }
    }
  }
  // A trace that fails to close turns even a script failure's 1 into 2.
  if (!trace_out.close()) status = 2;
  return status;
}

}  // namespace app
