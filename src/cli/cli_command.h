// The API operations that have a command on the command line.
#pragma once

#include <array>
#include <string_view>

namespace corvane::cli {

enum class CliCommand {
  IntentsGet,  ///< "intents/get": the status of one intent
  ProofsGet,   ///< "proofs/get": the proof of one intent
};

/// Every value, in declaration order.
inline constexpr std::array<CliCommand, 2> kAllCliCommands = {CliCommand::IntentsGet,
                                                              CliCommand::ProofsGet};

/// The operation identifier in tag/operation form: "intents/get", "proofs/get".
std::string_view operation_id(CliCommand command);

/// The long description of the operation's command.
std::string_view long_about(CliCommand command);

}  // namespace corvane::cli
