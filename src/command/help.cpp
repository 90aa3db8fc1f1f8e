/*
 * Renders the texts the parser answers with: help pages, the usage line, the version line and
 * rejection messages. render_help and render_error both build on usage_line. render_help also
 * gathers rows into aligned two-column sections through append_section. It adds the built-in help
 * subcommand row and the -h and -V rows itself. Each visible argument is annotated with its
 * fallback variable through env_note, which masks URL credentials with hide_user_info.
 */
#include "command/help.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "invariant.h"
#include "utf8.h"

namespace corvane::command {
namespace {

constexpr std::string_view kHelpSubcommandAbout =
    "Print this message or the help of the given subcommand(s)";

using Row = std::pair<std::string, std::string>;  // left column, description

/// A titled section of two aligned columns. Continuation lines of a description stay under the
/// description column.
void append_section(std::string& out, std::string_view title, const std::vector<Row>& rows) {
  // An empty section prints nothing, not even its title, as for a command without visible
  // positionals.
  if (rows.empty()) return;
  std::size_t width = 0;
  // Width is the longest left column in bytes. With left columns "a" and "abc", width is 3, so "a"
  // gets 3-1+2=4 spaces before its description.
  for (const Row& row : rows) width = std::max(width, row.first.size());
  out += "\n";
  out += title;
  out += ":\n";
  for (const Row& row : rows) {
    std::string line = "  " + row.first;
    // A row without a description ends after its left column, with no trailing spaces.
    if (!row.second.empty()) {
      line.append(width - row.first.size() + 2, ' ');
      // Two leading spaces, the column width and the two-space gap, so continuation lines start
      // exactly under the description.
      const std::string indent(2 + width + 2, ' ');
      for (char c : row.second) {
        line += c;
        if (c == '\n') line += indent;
      }
    }
    out += line;
    out += "\n";
  }
}

std::string env_note(const Arg& arg) {
  if (!arg.env_name) return {};
  // The variable is named but was unset when the fallback was given.
  if (!arg.env_value) return "[env: " + *arg.env_name + " not set]";
  // The raw bytes are made printable with lossy_utf8, since they are not checked for UTF-8 until
  // the parser uses them, and are then masked.
  return "[env: " + *arg.env_name + "=" + hide_user_info(lossy_utf8(*arg.env_value)) + "]";
}

std::string joined(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  return std::string(a) + " " + std::string(b);
}

}  // namespace

std::string hide_user_info(std::string_view value) {
  const std::size_t scheme_end = value.find("://");
  if (scheme_end == std::string_view::npos) return std::string(value);
  const std::size_t start = scheme_end + 3;
  // The authority ends at the first "/", "?", "#" or backslash after "://", or at the end of the
  // text.
  const std::size_t end = std::min(value.find_first_of("/?#\\", start), value.size());
  const std::size_t at = value.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(value);
  return std::string(value.substr(0, start)) + "***" + std::string(value.substr(start + at));
}

std::string usage_line(const Command& cmd, std::string_view path) {
  std::string line = "Usage: " + std::string(path);
  for (const Arg& arg : cmd.args) {
    if (arg.hidden) continue;
    // Required arguments appear bare; optional positionals show only their placeholder in
    // brackets; optional options show flag and placeholder in brackets.
    if (arg.required) {
      line.append(" ").append(arg.display());
    } else if (arg.is_positional()) {
      line.append(" [").append(arg.value_name()).append("]");
    } else {
      line.append(" [").append(arg.display()).append("]");
    }
  }
  if (!cmd.subcommands.empty()) line += cmd.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return line;
}

std::string render_help(const Command& cmd, std::string_view path, HelpForm form) {
  std::string out;
  // The long form uses long_about only when it is present; otherwise both forms use about.
  const std::optional<std::string>& description =
      form == HelpForm::Long && cmd.long_about ? cmd.long_about : cmd.about;
  if (description && !description->empty()) {
    out += *description;
    out += "\n\n";
  }
  out += usage_line(cmd, path);
  out += "\n";

  if (!cmd.subcommands.empty()) {
    std::vector<Row> rows;
    for (const Command& sub : cmd.subcommands) rows.emplace_back(sub.name, sub.about.value_or(""));
    // Always the last command row, matching the parser's handling of the word "help" on commands
    // with subcommands.
    rows.emplace_back("help", std::string(kHelpSubcommandAbout));
    append_section(out, "Commands", rows);
  }

  std::vector<Row> positionals;
  std::vector<Row> options;
  for (const Arg& arg : cmd.args) {
    if (arg.hidden) continue;
    const std::string text = joined(arg.help.value_or(""), env_note(arg));
    if (arg.is_positional()) {
      positionals.emplace_back(arg.display(), text);
    } else {
      // Four spaces stand where a short flag would be, so long-only options line up with "-h,
      // --help".
      options.emplace_back("    " + arg.display(), text);
    }
  }
  options.emplace_back("-h, --help", form == HelpForm::Short
                                         ? "Print help (see more with '--help')"
                                         : "Print help (see a summary with '-h')");
  if (cmd.version) options.emplace_back("-V, --version", "Print version");
  append_section(out, "Arguments", positionals);
  append_section(out, "Options", options);
  return out;
}

std::string render_version(const Command& cmd) {
  // Reaching here without a version breaks the precondition and goes to invariant_failed.
  if (!cmd.version) invariant_failed("version text requested of a command without one");
  return cmd.name + " " + *cmd.version + "\n";
}

std::string render_error(const Command& cmd, std::string_view path, std::string_view message) {
  std::string out = "error: ";
  out += message;
  out += "\n\n";
  out += usage_line(cmd, path);
  out += "\n\nFor more information, try '--help'.\n";
  return out;
}

}  // namespace corvane::command
