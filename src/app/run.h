// The command-line task: from the argument list to the chosen operation, and the exit status of
// every way a run can end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "command/command.h"
#include "command/parser.h"

namespace corvane::app {

/// How a run ended.
enum class Outcome {
  Completed,        ///< the operation succeeded and its value was printed
  HelpShown,        ///< help text printed
  VersionShown,     ///< version line printed
  OperationFailed,  ///< the error line was printed
  Rejected,         ///< the command line was not accepted; message and usage printed
  InvariantBroken,  ///< an internal check failed; diagnostic printed
};

/// The process exit status of `outcome`: 0, 1, 2 or 101. The only place statuses are chosen.
int exit_status(Outcome outcome);

/// The task. Builds the command line (reading VERIFIER_URL through `env`), parses `argv` (program
/// path first). Help, version and rejection texts are printed here, on standard output or
/// standard error; a failure to write them is ignored. An accepted line is resolved to the
/// server address and the chosen operation and handed to `run_operation`.
/// Throws InvariantError when the parse result lacks what the parser guarantees: "server arg is
/// required", "command is required", "subcommand is required", "no entry found for key".
Outcome run_command_line(const std::vector<std::string>& argv, const command::EnvLookup& env);

/// Runs the chosen operation against `server_url` (exactly as given, possibly empty) with the
/// operation command's part of the parse result, and prints its outcome: the reply's value as
/// indented JSON on standard output (Completed), or the error line on standard error
/// (OperationFailed). Nothing else is printed on either path.
/// Throws InvariantError when the HTTP client cannot be built or a stream cannot be written
/// ("failed printing to stdout: ...", "failed printing to stderr: ...").
Outcome run_operation(const std::string& server_url, cli::CliCommand command,
                      const command::ParsedCommand& operation_part);

/// Runs `body` and returns the exit status of its outcome. A broken invariant escaping `body`
/// is reported on `error_fd` as "corvane-verifier: internal error: <text>" (a failure to write
/// that is ignored: there is nowhere left to report it) and gives status 101.
int run_guarded(int error_fd, const std::function<Outcome()>& body);

}  // namespace corvane::app
