// Commands as plain values: a command line's grammar is a tree of these, built once per run and
// handed to `parse`. Every text here is shown to users as is, byte for byte.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::command {

/// Reads one environment variable: its raw bytes, or nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// One argument of a command: a positional value or a long option with one value.
struct Arg {
  std::string id;
  /// The option's flag without "--"; absent for a positional argument.
  std::optional<std::string> long_flag;
  bool required = false;
  std::optional<std::string> help;
  /// Left out of help and usage texts; still parsed.
  bool hidden = false;
  /// Name of the environment variable that supplies the value when the command line does not.
  std::optional<std::string> env_name;
  /// That variable's raw bytes as read when the fallback was given; absent when it was unset.
  /// Not checked for UTF-8 until the parser uses it.
  std::optional<std::string> env_value;

  static Arg positional(std::string id);
  static Arg option(std::string id, std::string long_flag);

  /// Gives the argument the fallback variable `name` and reads its value through `lookup` now,
  /// once: later changes of the environment are not seen.
  Arg with_env(std::string name, const EnvLookup& lookup) &&;
  Arg with_help(std::string text) &&;
  Arg with_required(bool value) &&;

  bool is_positional() const { return !long_flag.has_value(); }
  /// The placeholder shown for the value: the id in upper case, "-" as "_" ("intent-id" gives
  /// "INTENT_ID").
  std::string value_name() const;
  /// How help, usage and errors name the argument: "<VERIFIER_URL>" or "--intent-id <INTENT_ID>".
  std::string display() const;
};

/// A command: the root of a command line, a group of commands or one operation.
/// About texts: absent differs from empty; help falls back to `about` when `long_about` is absent.
struct Command {
  std::string name;
  std::optional<std::string> about;
  std::optional<std::string> long_about;
  /// Only a command with a version answers "-V" and "--version".
  std::optional<std::string> version;
  bool subcommand_required = false;
  std::vector<Arg> args;
  std::vector<Command> subcommands;

  explicit Command(std::string name = {}) : name(std::move(name)) {}

  /// The direct subcommand called `name`, or nullptr.
  const Command* find_subcommand(std::string_view name) const;
};

}  // namespace corvane::command
