// The whole command line of the program, built once per run before the arguments are parsed.
#pragma once

#include <string>

#include "cli/command_tree.h"
#include "command/command.h"

namespace corvane::app {

struct RootCommand {
  /// `corvane-verifier`, version "0.4.1", a subcommand required, the required positional server
  /// argument with its fallback variable VERIFIER_URL, and one group per tag of `tree` (each
  /// requiring a subcommand) with one operation command per operation.
  command::Command root;
  /// The tree the groups were built from; the parsed names are looked up in it.
  cli::CommandTree tree;
  /// The id of the server argument, "verifier-url": the value is read back under this id.
  std::string server_arg_id;
};

/// Builds the root command. VERIFIER_URL is read through `env` here, once: its raw value, if set,
/// becomes the server argument's fallback; it is checked for UTF-8 only when the parser uses it.
/// Cannot fail.
RootCommand build_root_command(const command::EnvLookup& env);

}  // namespace corvane::app
