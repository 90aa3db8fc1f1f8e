// The command-line parser. It never prints and never exits: it hands back either what the
// command line says or the text to show and how the run ends.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "result.h"

namespace corvane::command {

/// What an accepted command line says at one level of the command tree.
struct ParsedCommand {
  struct Sub;
  /// Argument values by id, every one valid UTF-8; an environment fallback already applied.
  std::map<std::string, std::string, std::less<>> values;
  /// The chosen subcommand, if any.
  std::unique_ptr<Sub> subcommand;

  /// The value of argument `id`, or nullptr when it has none.
  const std::string* value_of(std::string_view id) const;
};

struct ParsedCommand::Sub {
  std::string name;
  ParsedCommand matches;
};

/// Why the parse ended without an accepted command line.
enum class ParseExitKind {
  Help,     ///< `text` is the help, for standard output
  Version,  ///< `text` is the version line, for standard output
  Rejected  ///< `text` is the error message with usage, for standard error
};

struct ParseExit {
  ParseExitKind kind;
  std::string text;
};

/// Parses `argv` (the program path first, raw bytes as the system passed them) against `root`.
///
/// Words are read left to right and the first that settles the outcome wins: "-h" (short help)
/// or "--help" (long help) of the command reached so far, "-V"/"--version" on a command with a
/// version, the `help` subcommand of a command with subcommands, or a rejection (a word that is
/// not valid UTF-8, an unknown flag or word, an option without its value or given twice).
/// A word that names a subcommand always selects it, even where a positional value could stand.
/// Options take "--flag value" or "--flag=value"; the value is taken as is, even when it starts
/// with "-" or is empty. After the last word each level, innermost first, fills absent values from
/// their fallback variables (which must be valid UTF-8 then) and is checked for missing required
/// arguments, then for a missing required subcommand.
/// Usage texts name the program by the file name of argv[0] (the root's name when there is none).
Result<ParsedCommand, ParseExit> parse(Command root, const std::vector<std::string>& argv);

}  // namespace corvane::command
