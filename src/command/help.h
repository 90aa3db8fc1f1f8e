// The texts the parser answers with: help, usage, version and rejection messages. Every byte of
// them is ours and pinned by tests.
#pragma once

#include <string>
#include <string_view>

#include "command/command.h"

namespace corvane::command {

/// `value` with the user information of a URL ("user:password@" after "://") shown as "***@", so
/// that help never prints credentials kept in a fallback variable. Other texts come back unchanged.
std::string hide_user_info(std::string_view value);

/// "-h" shows the short form (about texts), "--help" and the help subcommand the long form
/// (long about texts, about where a command has none).
enum class HelpForm { Short, Long };

/// "Usage: <path> <args...> <COMMAND>", without a line feed. `path` is the program name followed
/// by the subcommand names that lead to `cmd`, separated by spaces.
std::string usage_line(const Command& cmd, std::string_view path);

/// The help text of `cmd`, ending in a line feed: description, usage, subcommands, arguments
/// (with their fallback variable and its current value) and options.
std::string render_help(const Command& cmd, std::string_view path, HelpForm form);

/// "<name> <version>\n"; the command's own name, whatever the program file is called.
/// Precondition: `cmd.version` is set.
std::string render_version(const Command& cmd);

/// "error: <message>", a blank line, the usage of `cmd`, a blank line and a pointer to --help.
std::string render_error(const Command& cmd, std::string_view path, std::string_view message);

}  // namespace corvane::command
