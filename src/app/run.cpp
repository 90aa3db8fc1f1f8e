/*
 * Runs the command-line task from argv to an exit status. run_command_line builds and parses the
 * command line, and prints help, version or rejection text itself. It then walks an accepted parse
 * from group to operation and looks both names up in the command tree. run_operation builds the
 * Cli with a client for the server and JSON output, executes it, and prints the error line on
 * failure. run_guarded wraps the whole run: exit_status maps each Outcome to a status, and an
 * escaped InvariantError becomes a message on error_fd and status 101.
 */
#include "app/run.h"

#include <unistd.h>

#include <memory>
#include <utility>

#include "app/root_command.h"
#include "cli/cli.h"
#include "cli/config.h"
#include "client/client.h"
#include "cli/output.h"
#include "invariant.h"
#include "version.h"

namespace corvane::app {

int exit_status(Outcome outcome) {
  switch (outcome) {
    case Outcome::Completed:
    case Outcome::HelpShown:
    case Outcome::VersionShown:
      return 0;
    case Outcome::OperationFailed:
      return 1;
    case Outcome::Rejected:
      return 2;
    case Outcome::InvariantBroken:
      return 101;
  }
  // Reached only when outcome holds a value outside the enumerators, since every case returns.
  invariant_failed("unknown outcome");
}

Outcome run_command_line(const std::vector<std::string>& argv, const command::EnvLookup& env) {
  RootCommand built = build_root_command(env);

  // Only the root is moved into the parser; built.tree and built.server_arg_id stay usable for
  // resolving the result.
  auto parsed = command::parse(std::move(built.root), argv);
  if (!parsed.ok()) {
    const command::ParseExit& exit = parsed.error();
    // The parser's own texts: a reader that went away does not change how the run ends.
    switch (exit.kind) {
      case command::ParseExitKind::Help:
        (void)cli::write_all(STDOUT_FILENO, exit.text);
        return Outcome::HelpShown;
      case command::ParseExitKind::Version:
        (void)cli::write_all(STDOUT_FILENO, exit.text);
        return Outcome::VersionShown;
      case command::ParseExitKind::Rejected:
        (void)cli::write_all(STDERR_FILENO, exit.text);
        return Outcome::Rejected;
    }
    invariant_failed("unknown parse exit");
  }
  const command::ParsedCommand& matches = parsed.value();

  const std::string* server_url = matches.value_of(built.server_arg_id);
  if (server_url == nullptr) invariant_failed("server arg is required");
  if (!matches.subcommand) invariant_failed("command is required");
  const command::ParsedCommand::Sub& group = *matches.subcommand;
  if (!group.matches.subcommand) invariant_failed("subcommand is required");
  const command::ParsedCommand::Sub& operation = *group.matches.subcommand;

  // Group and operation names equal the tree's tag and key because build_root_command named the
  // commands after them, so a miss means the tree and the command line disagree.
  const auto tag = built.tree.find(group.name);
  if (tag == built.tree.end()) invariant_failed("no entry found for key");
  const auto chosen = tag->second.find(operation.name);
  if (chosen == tag->second.end()) invariant_failed("no entry found for key");

  return run_operation(*server_url, chosen->second, operation.matches);
}

Outcome run_operation(const std::string& server_url, cli::CliCommand command,
                      const command::ParsedCommand& operation_part) {
  // The Client (and its HTTP client) exists before the intent id is read: execute reads it.
  cli::Cli cli(client::Client::create(server_url), std::make_unique<cli::JsonOutput>());
  Result<cli::Executed, cli::CliError> executed = cli.execute(command, operation_part);
  if (executed) return Outcome::Completed;
  // Standard output needs no flush: it is written straight to its descriptor, and on this path
  // nothing was written to it.
  cli::print_stderr(cli::error_line(executed.error()));
  return Outcome::OperationFailed;
}

int run_guarded(int error_fd, const std::function<Outcome()>& body) {
  try {
    return exit_status(body());
  } catch (const InvariantError& e) {
    (void)cli::write_all(error_fd, std::string(kProgramName) + ": internal error: " + e.what() + "\n");
    return exit_status(Outcome::InvariantBroken);
  }
}

}  // namespace corvane::app
