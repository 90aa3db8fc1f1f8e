// The operations' commands and, later, their dispatch to the API client.
#pragma once

#include <optional>
#include <string_view>

#include "cli/cli_command.h"
#include "command/command.h"

namespace corvane::cli {

class Cli {
 public:
  /// The command of `command`'s operation, still unnamed: the caller names it. It has the long
  /// about text of the operation, no about text, and one argument, the required option
  /// "--intent-id" ("Intent ID"), whose value is any valid UTF-8 text, the empty text included.
  static command::Command get_command(CliCommand command);
};

/// The description of a tag's group command, matched byte for byte; nothing for other tags.
std::optional<std::string_view> tag_description(std::string_view tag);

}  // namespace corvane::cli
