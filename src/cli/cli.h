// The operations' commands and their dispatch to the API client.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/cli_command.h"
#include "cli/config.h"
#include "client/client.h"
#include "client/error.h"
#include "command/command.h"
#include "command/parser.h"
#include "result.h"

namespace corvane::cli {

/// A failed operation on its way from Cli::execute to the command-line task, which prints it.
class CliError {
 public:
  explicit CliError(client::ApiError error) : error_(std::move(error)) {}

  /// The plain display text of the held failure, without its causes.
  std::string display() const { return error_.display(); }
  /// The held failure.
  const client::ApiError& api_error() const { return error_; }

 private:
  client::ApiError error_;
};

/// The one line a failed operation leaves on standard error: "error: " then, for a ServiceError,
/// the service's message exactly as received (it may be empty or span lines), else the failure's
/// plain display text; then one line feed.
std::string error_line(const CliError& error);

/// Success of Cli::execute carries nothing.
struct Executed {};

class Cli {
 public:
  /// `config` receives the decoded reply of a successful operation.
  Cli(client::Client client, std::unique_ptr<CliConfig> config)
      : client_(std::move(client)), config_(std::move(config)) {}

  /// The command of `command`'s operation, still unnamed: the caller names it. It has the long
  /// about text of the operation, no about text, and one argument, the required option
  /// "--intent-id" ("Intent ID"), whose value is any valid UTF-8 text, the empty text included.
  static command::Command get_command(CliCommand command);

  /// Runs `command`'s operation: makes its request builder, gives it the "intent-id" value of
  /// `operation_part` when there is one (without one the send fails with MissingInput and nothing
  /// is sent), sends, and hands a decoded reply to the config's `success_item`.
  /// Returns the failure of the operation, untouched and unprinted; the config is not called then.
  Result<Executed, CliError> execute(CliCommand command, const command::ParsedCommand& operation_part);

 private:
  client::Client client_;
  std::unique_ptr<CliConfig> config_;
};

/// The description of a tag's group command, matched byte for byte; nothing for other tags.
std::optional<std::string_view> tag_description(std::string_view tag);

}  // namespace corvane::cli
