#include "cli/cli.h"

#include <string>

namespace corvane::cli {

command::Command Cli::get_command(CliCommand which) {
  command::Command cmd;
  cmd.args.push_back(command::Arg::option("intent-id", "intent-id")
                         .with_required(true)
                         .with_help("Intent ID"));
  cmd.long_about = std::string(long_about(which));
  return cmd;
}

std::optional<std::string_view> tag_description(std::string_view tag) {
  if (tag == "intents") {
    return "Query the status of intents.\n\nAn intent transitions from pending to success, "
           "failure, or expired as the Orchestrator processes it.";
  }
  if (tag == "proofs") {
    return "Fetch proof data.\n\nProofs are available only for intents that have been "
           "successfully proven.";
  }
  return std::nullopt;
}

}  // namespace corvane::cli
