/*
 * Rewrites commands while the tree is assembled: it splits one description into the about and long
 * about texts, moves and hides one argument at the end of the list, and strips terminal escape
 * sequences with a small state machine. apply_short_about passes the output of render_plain
 * through with_description, so the about text becomes the first plain paragraph of the long about
 * text, and the long about text itself is replaced by its plain rendering.
 */
#include "command_ext/command_ext.h"

#include <algorithm>
#include <utility>

#include "invariant.h"

namespace corvane::command_ext {

command::Command with_description(command::Command cmd,
                                  std::optional<std::string_view> description) {
  const std::string_view text = description.value_or(std::string_view());
  // This is npos when there is no blank line, and substr then takes the whole text; for example,
  // "Lists items\n\nMore" gives the about text "Lists items".
  const std::size_t paragraph_end = text.find("\n\n");
  cmd.about = std::string(text.substr(0, paragraph_end));
  cmd.long_about = std::string(text);
  return cmd;
}

command::Command apply_short_about(command::Command cmd) {
  if (!cmd.long_about) return with_description(std::move(cmd), std::nullopt);
  // Rendering happens before the split, so a "\n\n" with an escape between its halves, such as
  // "\n\x1B[0m\n", still ends the first paragraph.
  const std::string plain = render_plain(*cmd.long_about);
  return with_description(std::move(cmd), plain);
}

command::Command hide_json_body_template(command::Command cmd) {
  static constexpr std::string_view kName = "json-body-template";
  auto& args = cmd.args;
  // Only the long flag decides whether to act, but the argument is then looked up by id, so a flag
  // carried by an argument with another id reaches the invariant failure.
  const bool has_flag = std::any_of(args.begin(), args.end(), [](const command::Arg& arg) {
    return arg.long_flag && *arg.long_flag == kName;
  });
  if (!has_flag) return cmd;
  const auto it = std::find_if(args.begin(), args.end(),
                               [](const command::Arg& arg) { return arg.id == kName; });
  if (it == args.end()) invariant_failed("Argument `json-body-template` is undefined");
  // The argument is moved out before erase invalidates the iterator; the other arguments keep
  // their relative order.
  command::Arg arg = std::move(*it);
  args.erase(it);
  arg.hidden = true;
  args.push_back(std::move(arg));
  return cmd;
}

std::string render_plain(std::string_view text) {
  // Ground copies text, Escape follows an ESC, Csi is inside a control sequence, and String is
  // inside a control string until BEL or ESC.
  enum class State { Ground, Escape, Csi, String };
  State state = State::Ground;
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x1B) {
      // ESC starts a sequence anywhere; inside a control string it begins the terminator.
      state = State::Escape;
      continue;
    }
    if (c == 0x7F) continue;
    if (c < 0x20) {
      // A terminal executes C0 controls even in the middle of a sequence; BEL ends a control
      // string.
      if (state == State::String && c == 0x07) state = State::Ground;
      if (state != State::String && (c == '\t' || c == '\n' || c == '\f' || c == '\r')) out += ch;
      continue;
    }
    switch (state) {
      case State::Ground:
        out += ch;
        break;
      case State::Escape:
        if (c == '[') {
          state = State::Csi;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          state = State::String;
        } else if (c >= 0x20 && c <= 0x2F) {
          // Intermediate bytes: stay until the final byte.
        } else if (c >= 0x30 && c <= 0x7E) {
          // A final byte ends a two-byte escape sequence, such as ESC 7 or ESC c.
          state = State::Ground;
        } else {
          // Only bytes of 0x80 and above get here, because DEL and C0 controls were handled
          // earlier; they are UTF-8 text.
          state = State::Ground;  // not a sequence after all: the byte is text
          out += ch;
        }
        break;
      case State::Csi:
        // Parameter and intermediate bytes (0x20 to 0x3F) are swallowed, so "\x1B[31m" drops
        // completely once 'm' arrives.
        if (c >= 0x40 && c <= 0x7E) {
          state = State::Ground;
        } else if (c >= 0x80) {
          state = State::Ground;
          out += ch;
        }
        break;
      case State::String:
        break;
    }
  }
  return out;
}

}  // namespace corvane::command_ext
