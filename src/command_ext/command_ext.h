// Extra operations on commands, applied while the command tree is assembled. Each takes the
// command by value and hands it back changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command/command.h"

namespace corvane::command_ext {

/// Sets both description texts from one description (absent counts as empty): the about text is
/// the description up to its first "\n\n" (all of it when there is none), the long about text is
/// all of it. Nothing is trimmed; "\r\n\r\n" does not split. Both texts end up present.
command::Command with_description(command::Command cmd, std::optional<std::string_view> description);

/// Derives the about text anew from the long about text, rendered as plain text (see
/// `render_plain`), through `with_description`. Without a long about text both become empty.
command::Command apply_short_about(command::Command cmd);

/// Moves the argument "json-body-template" to the end of the argument list and hides it from
/// help; other arguments keep their order. A command without an argument of that long flag comes
/// back unchanged. Throws InvariantError "Argument `json-body-template` is undefined" when an
/// argument has that long flag but none has that id.
command::Command hide_json_body_template(command::Command cmd);

/// `text` as a terminal would show it, without styling: ECMA-48 escape and control sequences,
/// control strings (OSC, DCS, SOS, PM, APC, ended by BEL or ESC \), C0 controls other than tab,
/// line feed, form feed and carriage return, and DEL are dropped. Everything else, UTF-8
/// included, passes unchanged. A sequence left unfinished at the end is dropped.
std::string render_plain(std::string_view text);

}  // namespace corvane::command_ext
