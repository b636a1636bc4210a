// expecting-play: the window front end, run by `expecting play` (it receives that
// command line unchanged, "play" included) so that the headless binary never loads
// SDL or GL.
#include <CLI/CLI.hpp>

#include "app/common.hpp"
#include "app/window/play.hpp"
#include "engine/base/log.hpp"

int main(int argc, char** argv) {
  CLI::App cli{"Expecting in a window"};
  cli.name("expecting");
  cli.require_subcommand(1);
  std::string content_dir = app::default_content_dir().string();
  std::string data_dir, config;
  app::PlayOptions play;
  app::add_play_command(cli, play, content_dir, data_dir, config);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }
  eng::set_log_verbose(play.verbose);
  play.content_dir = content_dir;
  play.data_dir = data_dir.empty() ? app::default_data_dir() : std::filesystem::path(data_dir);
  if (!config.empty()) play.config = config;
  return app::play_command(play);
}
