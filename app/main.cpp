// expecting: the game (play), headless runs (run), the built-in player (autoplay),
// the saved progress (prefs) and content validation (check).
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <CLI/CLI.hpp>
#include <string_view>

#include "app/analytics_cmd.hpp"
#include "app/autoplay.hpp"
#include "app/common.hpp"
#include "app/frame_driver.hpp"
#include "app/prefs_cmd.hpp"
#include "app/run.hpp"
#include "engine/base/log.hpp"
#include "engine/content/library.hpp"

// Picks the command and turns its options into an exit status. Launching the window comes first
// and bypasses the parser; for the rest, the parser fills the local variables and option structs
// by reference, so these must live until the dispatch below has read them. Bad usage and faulty
// content both give 2, while the other commands' statuses are passed on as returned.
int main(int argc, char** argv) {
  // The window front end is a binary of its own, so that the headless commands
  // neither link nor load SDL and GL: `play` hands its whole command line over.
  if (argc >= 2 && std::string_view(argv[1]) == "play") return app::exec_play(argc, argv);
  // A bare `expecting` is a player starting the game.
  if (argc == 1) {
    // A writable array, because argv holds char* and a string literal is const. exec_play puts the
    // binary's path in place of args[0], so the front end sees the same words as after `expecting
    // play`.
    char play[] = "play";
    char* args[] = {argv[0], play, nullptr};
    return app::exec_play(2, args);
  }

  CLI::App cli{
      "Expecting: a game about a mother's family life and pregnancy\n"
      "`expecting` alone (or `expecting play`) opens the game in a window."};
  cli.set_version_flag("--version", "expecting " EXPECTING_VERSION);
  // Exactly one command must be named; none is a parse error, which ends with status 2.
  cli.require_subcommand(1);
  bool verbose = false;
  // Worked out before the options are declared, so that --help can show the actual folder as the
  // default. `run` and `autoplay` may overwrite it with --content, and `check` falls back on it.
  std::string content_dir = app::default_content_dir().string();
  // Shared by the commands that take --data-dir. Empty means the option was not given, which the
  // dispatch below tests before passing it on.
  std::string data_dir;

  app::RunOptions run;
  auto* run_cmd = cli.add_subcommand("run", "Play headless from an input script, writing a trace");
  run_cmd->add_option("--content", content_dir, "Content directory")->capture_default_str();
  run_cmd->add_option("--data-dir", data_dir, "Where the saved progress is kept");
  run_cmd->add_option("--scene", run.scene, "Start in this scene instead of the boot scene");
  run_cmd->add_option("--set", run.sets, "Write a preference before the first frame (KEY=VALUE)");
  run_cmd->add_option("--script", run.script, "Input script ('-' reads standard input)");
  run_cmd->add_option("--seconds", run.seconds, "Stop after this many seconds of real time");
  run_cmd->add_option("--trace", run.trace, "Write the trace here ('-' is standard output)");
  std::string config;
  run_cmd->add_option("--config", config, "Platform configuration file");
  run_cmd->add_option("--fps", run.fps, "Frames per second of the fixed step")->capture_default_str();
  run_cmd->add_flag("--verbose", verbose,
                    "The game's debug log on standard error too, not only the engine's warnings and faults");
  run_cmd->add_option("--chain", run.chain, "The task chain the gameplay scene's zones are tagged for: first or second")
      ->capture_default_str();

  app::PrefsOptions prefs;
  auto* prefs_cmd = cli.add_subcommand("prefs", "Read and edit the saved progress");
  // Belongs to `prefs` itself, so it is written before the verb: `expecting prefs --data-dir DIR
  // list`.
  prefs_cmd->add_option("--data-dir", data_dir, "Where the saved progress is kept");
  prefs_cmd->require_subcommand(1);
  // The verbs' callbacks run inside cli.parse, so prefs.verb is already set when prefs_command is
  // called further down.
  prefs_cmd->add_subcommand("list", "Every key: KEY TYPE VALUE")->callback([&] { prefs.verb = "list"; });
  auto* get = prefs_cmd->add_subcommand("get", "One key's value");
  get->add_option("KEY", prefs.key)->required();
  get->callback([&] { prefs.verb = "get"; });
  auto* set = prefs_cmd->add_subcommand("set", "Write a key (an integer, or a float with a decimal point)");
  set->add_option("KEY", prefs.key)->required();
  set->add_option("VALUE", prefs.value)->required();
  set->callback([&] { prefs.verb = "set"; });
  auto* del = prefs_cmd->add_subcommand("delete", "Remove a key");
  del->add_option("KEY", prefs.key)->required();
  del->callback([&] { prefs.verb = "delete"; });
  prefs_cmd->add_subcommand("clear", "Remove every key")->callback([&] { prefs.verb = "clear"; });

  app::AutoplayOptions autoplay;
  auto* auto_cmd = cli.add_subcommand("autoplay", "Play with the built-in player until the goal is completed");
  auto_cmd->add_option("--content", content_dir, "Content directory")->capture_default_str();
  auto_cmd->add_option("--data-dir", data_dir, "Where the saved progress is kept (default: a fresh temporary store)");
  auto_cmd->add_flag("--career", autoplay.career, "All ten career levels, in order, through the menu");
  auto_cmd->add_option("--level", autoplay.level, "One career level (0 to 9)");
  // -1 stands for "not given", because 0 is a valid course and a valid car.
  int free_course = -1, free_car = -1;
  auto_cmd->add_option("--free-drive", free_course, "One free-drive course (with --car)");
  auto_cmd->add_option("--car", free_car, "The vehicle for --free-drive");
  auto_cmd->add_option("--set", autoplay.sets, "Write a preference before the first frame (KEY=VALUE)");
  std::string auto_config;
  auto_cmd->add_option("--config", auto_config, "Platform configuration file");
  auto_cmd->add_option("--trace", autoplay.trace, "Write the trace here ('-' is standard output)");
  auto_cmd->add_flag("--verbose", verbose,
                     "The game's debug log on standard error too, not only the engine's warnings and faults");
  auto_cmd
      ->add_option("--chain", autoplay.chain,
                   "The task chain the gameplay scene's zones are tagged for: first or second")
      ->capture_default_str();

  // Listed for --help only; the line above has already handed `play` over.
  cli.add_subcommand("play", "The game in a window (expecting play --help lists its options)");

  // Null until the next call sets it. The dispatch calls parsed() on it without a test, so
  // add_analytics_command must always fill it in.
  CLI::App* analytics_cmd = nullptr;
  auto run_analytics = app::add_analytics_command(cli, data_dir, analytics_cmd);

  std::string check_dir;
  auto* check_cmd = cli.add_subcommand("check", "Validate content: one file:line: reason line per fault");
  check_cmd->add_option("CONTENT_DIR", check_dir, "Content directory (default: the game's)");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // cli.exit prints the help, version or error text and returns 0 for --help and --version. The
    // parser's various error codes are all folded into 2, the status for bad usage used elsewhere
    // here.
    int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }
  // Has to follow the parse, which is what fills in the flag, and come before any command runs.
  eng::set_log_verbose(verbose);
  // The resolved folder is for `prefs` and `analytics` only. `run` and `autoplay` look at data_dir
  // themselves, since for them a missing option is not the same as the default folder: `autoplay`
  // then uses a fresh temporary store.
  std::filesystem::path data = data_dir.empty() ? app::default_data_dir() : std::filesystem::path(data_dir);

  if (run_cmd->parsed()) {
    run.content_dir = content_dir;
    // Assigned only when given, so that otherwise the option struct keeps its own initial value;
    // the configuration file is treated the same way.
    if (!data_dir.empty()) run.data_dir = data_dir;
    if (!config.empty()) run.config = config;
    const int status = app::run_command(run);
    app::reraise_stop_signal();
    return status;
  }
  // Course and car are set together: `--free-drive 3` alone gives course 3 with car 0, and adding
  // `--car 2` gives car 2. Without a course neither field is touched.
  if (auto_cmd->parsed() && free_course >= 0) {
    autoplay.course = free_course;
    autoplay.car = free_car < 0 ? 0 : free_car;
  }
  if (auto_cmd->parsed()) {
    autoplay.content_dir = content_dir;
    if (!data_dir.empty()) autoplay.data_dir = data_dir;
    if (!auto_config.empty()) autoplay.config = auto_config;
    const int status = app::autoplay_command(autoplay);
    app::reraise_stop_signal();
    return status;
  }
  if (prefs_cmd->parsed()) {
    prefs.data_dir = data;
    return app::prefs_command(prefs);
  }
  if (analytics_cmd->parsed()) return run_analytics(data);
  if (check_cmd->parsed()) {
    // `check` has no --content option, so without an argument this is the default content folder,
    // which EXPECTING_CONTENT can move.
    const std::string dir = check_dir.empty() ? content_dir : check_dir;
    std::vector<std::string> scenes;
    // Faults go to standard output, one a line, and a single one makes the status 2. The scene
    // names collected on the way are used only in the summary of a valid folder.
    auto faults = eng::check_content(dir, &scenes);
    for (const auto& f : faults) fmt::print("{}\n", f);
    if (!faults.empty()) return 2;
    fmt::print("check: {} is valid: {} scenes ({}) and their resources\n", dir, scenes.size(), fmt::join(scenes, ", "));
    return 0;
  }
  // No branch above took the command, so it ends with the bad usage status.
  return 2;
}
