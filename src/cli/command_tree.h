// Which tag and operation names the command line offers, and the CliCommand each pair selects.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cli/cli_command.h"

namespace corvane::cli {

/// Tag name -> operation name -> operation, both levels in byte order of their keys.
using CommandTree = std::map<std::string, std::map<std::string, CliCommand>>;

/// The tree of `commands`, taken in order, by their operation identifiers.
CommandTree build_command_tree(std::span<const CliCommand> commands);

/// The same from explicit (operation identifier, value) pairs. The tag is the kebab-case form of
/// the text before the first "/", the operation the kebab-case form of everything after it (so
/// "a/b/c" gives "a" and "b-c"). A repeated pair of names keeps the value listed last.
/// Throws InvariantError "operation_id must be tag/operation" for an identifier without "/".
CommandTree build_command_tree(std::span<const std::pair<std::string_view, CliCommand>> entries);

}  // namespace corvane::cli
