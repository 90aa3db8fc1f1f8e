/*
 * Builds the command line. The root command carries the version, the about text and the required
 * positional server argument, which falls back to VERIFIER_URL. Under the root sits one group per
 * tag of the command tree, with one command per operation. The tree is returned alongside, so that
 * parsed names map back to their CliCommand.
 */
#include "app/root_command.h"

#include <utility>

#include "cli/cli.h"
#include "cli/kebab.h"
#include "command_ext/command_ext.h"
#include "version.h"

namespace corvane::app {

namespace {
constexpr const char* kServerEnvVar = "VERIFIER_URL";
constexpr const char* kAbout = "CLI to communicate with the olvex corvane Verifier API";
}  // namespace

RootCommand build_root_command(const command::EnvLookup& env) {
  RootCommand out;
  // to_kebab_case makes VERIFIER_URL into the id that run_command_line reads the server value back
  // under.
  out.server_arg_id = cli::to_kebab_case(kServerEnvVar);

  command::Command root(kProgramName);
  root.version = kProgramVersion;
  root.subcommand_required = true;
  root.about = kAbout;
  root.args.push_back(
      command::Arg::positional(out.server_arg_id).with_env(kServerEnvVar, env).with_required(true));

  out.tree = cli::build_command_tree(cli::kAllCliCommands);
  for (const auto& [tag, operations] : out.tree) {
    command::Command group(tag);
    group.subcommand_required = true;
    group = command_ext::with_description(std::move(group), cli::tag_description(tag));
    for (const auto& [name, which] : operations) {
      command::Command op = cli::Cli::get_command(which);
      // The command takes its name from the tree key, so the parsed name is exactly the key looked
      // up later.
      op.name = name;
      op = command_ext::apply_short_about(command_ext::hide_json_body_template(std::move(op)));
      group.subcommands.push_back(std::move(op));
    }
    root.subcommands.push_back(std::move(group));
  }
  out.root = std::move(root);
  return out;
}

}  // namespace corvane::app
