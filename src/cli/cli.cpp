#include "cli/cli.h"

#include <string>

#include "client/builder.h"
#include "client/types/intent_id.h"
#include "invariant.h"

namespace corvane::cli {
namespace {

// The id under which the parse result holds the option's value; the same text as its flag.
constexpr std::string_view kIntentIdArg = "intent-id";

// Creating the builder, setting the id and sending are the whole operation: nothing else is read
// from the command line and no hook runs before the request.
template <class Builder>
Result<Executed, CliError> run(const client::Client& client, CliConfig& config,
                               const command::ParsedCommand& operation_part) {
  Builder builder(client);
  if (const std::string* id = operation_part.value_of(kIntentIdArg)) {
    builder.intent_id(client::IntentId(*id));
  }
  auto reply = std::move(builder).send();
  if (!reply) return make_err(CliError(std::move(reply).error()));
  config.success_item(reply.value());
  return Executed{};
}

}  // namespace

std::string error_line(const CliError& error) {
  std::string line = "error: ";
  if (const auto* service = error.api_error().service_response()) {
    line += service->value.message;
  } else {
    line += error.display();
  }
  line += '\n';
  return line;
}

command::Command Cli::get_command(CliCommand which) {
  command::Command cmd;
  cmd.args.push_back(command::Arg::option(std::string(kIntentIdArg), std::string(kIntentIdArg))
                         .with_required(true)
                         .with_help("Intent ID"));
  cmd.long_about = std::string(long_about(which));
  return cmd;
}

Result<Executed, CliError> Cli::execute(CliCommand command,
                                        const command::ParsedCommand& operation_part) {
  switch (command) {
    case CliCommand::IntentsGet:
      return run<client::IntentsGet>(client_, *config_, operation_part);
    case CliCommand::ProofsGet:
      return run<client::ProofsGet>(client_, *config_, operation_part);
  }
  invariant_failed("unknown operation");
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
