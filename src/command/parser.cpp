/*
 * Parses argv against a command tree in one left-to-right pass over a stack of Levels. Each Level
 * pairs a Command with the ParsedCommand it fills and the usage path that names it. Each word is
 * tried as a help or version request, a long option of the innermost level, a subcommand name,
 * then a free positional; the first that fits wins. An unmatched word ends the parse with a
 * Rejected exit. Only after the last word does finish_level run on each level, innermost first,
 * applying environment fallbacks and the required checks. Every early ending is returned as the
 * error side of the Result.
 */
#include "command/parser.h"

#include <cstddef>
#include <optional>

#include "command/help.h"
#include "utf8.h"

namespace corvane::command {

const std::string* ParsedCommand::value_of(std::string_view id) const {
  const auto it = values.find(id);
  return it == values.end() ? nullptr : &it->second;
}

namespace {

constexpr std::string_view kInvalidUtf8 = "invalid UTF-8 was detected in one or more arguments";

// matches points into the result tree through the Sub objects owned by unique_ptr, so it stays
// valid while the levels vector grows.
struct Level {
  const Command* cmd;
  ParsedCommand* matches;
  std::string path;
};

std::string program_name(const Command& root, const std::vector<std::string>& argv) {
  if (argv.empty()) return root.name;
  const std::string& path = argv.front();
  const std::size_t slash = path.rfind('/');
  // "/usr/bin/tool" gives "tool"; a path ending in "/" gives an empty name and falls back to the
  // root's name.
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return root.name;
  return lossy_utf8(name);
}

Err<ParseExit> reject(const Level& level, std::string_view message) {
  return make_err(
      ParseExit{ParseExitKind::Rejected, render_error(*level.cmd, level.path, message)});
}

Err<ParseExit> help(const Command& cmd, std::string_view path, HelpForm form) {
  return make_err(ParseExit{ParseExitKind::Help, render_help(cmd, path, form)});
}

const Arg* find_option(const Command& cmd, std::string_view flag) {
  for (const Arg& arg : cmd.args) {
    if (arg.long_flag && *arg.long_flag == flag) return &arg;
  }
  return nullptr;
}

const Arg* next_free_positional(const Level& level) {
  for (const Arg& arg : level.cmd->args) {
    // Positionals are filled in declaration order; one that already has a value is skipped.
    if (arg.is_positional() && !level.matches->values.count(arg.id)) return &arg;
  }
  return nullptr;
}

std::string quoted(std::string_view word) {
  std::string text;
  text.append("'").append(word).append("'");
  return text;
}

/// The end-of-line checks of one level; nullopt when it passes.
std::optional<Err<ParseExit>> finish_level(const Level& level) {
  std::string missing;
  for (const Arg& arg : level.cmd->args) {
    // A value from the command line wins; the fallback variable is used only for absent ones.
    if (level.matches->values.count(arg.id)) continue;
    if (arg.env_value) {
      // The fallback is checked for UTF-8 only here, when it is actually needed.
      if (!is_valid_utf8(*arg.env_value)) return reject(level, kInvalidUtf8);
      level.matches->values.emplace(arg.id, *arg.env_value);
      continue;
    }
    // All missing arguments are gathered into one message, one indented line each.
    if (arg.required) missing += "\n  " + arg.display();
  }
  if (!missing.empty()) {
    return reject(level, "the following required arguments were not provided:" + missing);
  }
  // Runs after the missing-argument check, so missing arguments are reported first.
  if (level.cmd->subcommand_required && !level.matches->subcommand) {
    std::string names;
    for (const Command& sub : level.cmd->subcommands) names += sub.name + ", ";
    names += "help";
    return reject(level, quoted(level.path) + " requires a subcommand but one was not provided\n" +
                             "  [subcommands: " + names + "]");
  }
  return std::nullopt;
}

}  // namespace

Result<ParsedCommand, ParseExit> parse(Command root, const std::vector<std::string>& argv) {
  ParsedCommand result;
  // The root level's path is the program name alone; each subcommand appends " <name>".
  std::vector<Level> levels{{&root, &result, program_name(root, argv)}};

  for (std::size_t i = 1; i < argv.size(); ++i) {
    // This reference into levels must not be used after the push_back below, which is why that
    // branch continues at once.
    const Level& level = levels.back();
    const Command& cmd = *level.cmd;
    const std::string& word = argv[i];
    if (!is_valid_utf8(word)) return reject(level, kInvalidUtf8);

    if (word == "-h") return help(cmd, level.path, HelpForm::Short);
    if (word == "--help") return help(cmd, level.path, HelpForm::Long);
    // Without a version, "-V" falls to the single-dash rejection below, and "--version" goes
    // through option lookup like any other flag.
    if ((word == "-V" || word == "--version") && cmd.version) {
      return make_err(ParseExit{ParseExitKind::Version, render_version(cmd)});
    }

    // Only options of the innermost command are found; "--" alone is two bytes, skips this branch
    // and is rejected below.
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
      const std::size_t eq = word.find('=');
      // For "--intent-id=abc", eq is 11, so flag is substr(2, 9) = "intent-id" and the value is
      // "abc".
      const std::string_view flag = std::string_view(word).substr(2, eq == std::string::npos
                                                                         ? std::string::npos
                                                                         : eq - 2);
      const Arg* arg = find_option(cmd, flag);
      if (arg == nullptr) return reject(level, "unexpected argument " + quoted(word) + " found");
      if (level.matches->values.count(arg->id)) {
        return reject(level,
                      "the argument " + quoted(arg->display()) + " cannot be used multiple times");
      }
      std::string value;
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
      } else {
        if (i + 1 >= argv.size()) {
          return reject(level, "a value is required for " + quoted(arg->display()) +
                                   " but none was supplied");
        }
        // The next word is taken as the value unchecked, so "--x -h" gives x the value "-h"
        // instead of showing help.
        value = argv[++i];
        if (!is_valid_utf8(value)) return reject(level, kInvalidUtf8);
      }
      level.matches->values.emplace(arg->id, std::move(value));
      continue;
    }
    // A lone "-" is one byte and can still be taken as a positional.
    if (word.size() > 1 && word[0] == '-') {
      return reject(level, "unexpected argument " + quoted(word) + " found");
    }

    if (!cmd.subcommands.empty()) {
      // "help" is special only where subcommands exist; elsewhere it is an ordinary positional
      // value.
      if (word == "help") {
        // The remaining words name the command whose help is wanted.
        const Command* target = &cmd;
        std::string path = level.path;
        for (std::size_t k = i + 1; k < argv.size(); ++k) {
          if (!is_valid_utf8(argv[k])) return reject(level, kInvalidUtf8);
          const Command* sub = target->find_subcommand(argv[k]);
          if (sub == nullptr) {
            // The rejection names the last command that was resolved, so its usage line is the one
            // shown.
            return reject(Level{target, level.matches, path},
                          "unrecognized subcommand " + quoted(argv[k]));
          }
          target = sub;
          path += " " + sub->name;
        }
        return help(*target, path, HelpForm::Long);
      }
      if (const Command* sub = cmd.find_subcommand(word)) {
        // The subcommand's matches become the new innermost level; words after this apply to it.
        level.matches->subcommand = std::make_unique<ParsedCommand::Sub>();
        level.matches->subcommand->name = sub->name;
        Level next{sub, &level.matches->subcommand->matches, level.path + " " + sub->name};
        levels.push_back(std::move(next));
        continue;
      }
    }
    if (const Arg* arg = next_free_positional(level)) {
      level.matches->values.emplace(arg->id, word);
      continue;
    }
    // Where subcommands exist, an unplaceable word is reported as an unknown subcommand rather
    // than an unexpected argument.
    if (!cmd.subcommands.empty()) return reject(level, "unrecognized subcommand " + quoted(word));
    return reject(level, "unexpected argument " + quoted(word) + " found");
  }

  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (auto failure = finish_level(*it)) return std::move(*failure);
  }
  return result;
}

}  // namespace corvane::command
