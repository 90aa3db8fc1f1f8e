/*
 * Maps each CliCommand to its fixed texts: the tag/operation identifier that build_command_tree
 * splits into command names, and the long description of the operation's command.
 */
#include "cli/cli_command.h"

namespace corvane::cli {

std::string_view operation_id(CliCommand command) {
  switch (command) {
    case CliCommand::IntentsGet:
      return "intents/get";
    case CliCommand::ProofsGet:
      return "proofs/get";
  }
  // Reached only by a value outside the enumeration; the empty text has no "/", so
  // build_command_tree would refuse it.
  return {};
}

std::string_view long_about(CliCommand command) {
  switch (command) {
    case CliCommand::IntentsGet:
      return "Get the current status of an intent.\n\nReturns the outcome once the Orchestrator has "
             "finished: success with the fulfilled intent and proposal, failure with a reason, or "
             "expiry.";
    case CliCommand::ProofsGet:
      return "Get the proof for an intent, if proving succeeded.\n\nOnly available once the "
             "Orchestrator has successfully completed verification.";
  }
  return {};
}

}  // namespace corvane::cli
