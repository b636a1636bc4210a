/*
 * Registers the `analytics` command and hands back the function that runs it. Parsing only records
 * the chosen verb and config path in a state block that the parser's callbacks share with that
 * function, so the caller must parse before calling it. The queue is opened during the call. A bad
 * configuration exits with 2, a queue that cannot be opened or an upload that reports an error
 * with 1.
 */
#include "app/analytics_cmd.hpp"

#include <fmt/format.h>

#include <memory>

#include "app/common.hpp"
#include "engine/sdk/analytics_queue.hpp"

namespace app {

std::function<int(const std::filesystem::path&)> add_analytics_command(CLI::App& cli, std::string& data_dir,
                                                                       CLI::App*& cmd) {
  struct State {
    std::string verb, config;
  };
  // CLI11 writes --config straight into this block during parsing, after this function has
  // returned; the captured shared pointers keep it alive until then.
  auto st = std::make_shared<State>();
  cmd = cli.add_subcommand("analytics", "The analytics events waiting to be uploaded");
  cmd->add_option("--data-dir", data_dir, "Where the saved progress is kept");
  cmd->add_option("--config", st->config, "Platform configuration file (its analytics collector)");
  cmd->require_subcommand(1);
  cmd->add_subcommand("list", "Every queued event: ID SDK NAME PARAMS")->callback([st] { st->verb = "list"; });
  cmd->add_subcommand("flush", "Upload the queue to the collector now")->callback([st] { st->verb = "flush"; });
  return [st](const std::filesystem::path& dir) -> int {
    PlatformConfig config;
    std::string error;
    if (!st->config.empty() && !load_config(st->config, config, error)) {
      fmt::print(stderr, "{}\n", error);
      return 2;
    }
    auto queue = eng::sdk::AnalyticsQueue::open(dir, error);
    if (!queue) {
      fmt::print(stderr, "analytics: {}\n", error);
      return 1;
    }
    if (st->verb == "list") {
      for (const auto& e : queue->pending())
        fmt::print("{} {} {} {}\n", e.id, e.sdk, e.name, e.params.empty() ? "{}" : e.params);
      return 0;
    }
    const auto& a = config.services.analytics;
    // Taken before the upload, because the failure message needs it: 10 queued and 7 sent leaves
    // 3.
    size_t before = queue->size();
    size_t sent = queue->upload(a.collector_url, static_cast<size_t>(a.batch_size), a.timeout_seconds, error);
    fmt::print("uploaded {} of {} events\n", sent, before);
    if (!error.empty()) {
      fmt::print(stderr, "analytics flush: {}; {} events stay queued\n", error, before - sent);
      return 1;
    }
    return 0;
  };
}

}  // namespace app
