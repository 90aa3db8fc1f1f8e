/*
 * Builds Arg values through two factories and rvalue-qualified with_* setters that move one Arg
 * along a chain, such as Arg::option(...).with_help(...).with_required(true). It also derives the
 * placeholder and display texts that help, usage and errors print, and looks up direct subcommands
 * by exact name.
 */
#include "command/command.h"

namespace corvane::command {

Arg Arg::positional(std::string id) {
  Arg arg;
  arg.id = std::move(id);
  return arg;
}

Arg Arg::option(std::string id, std::string long_flag) {
  Arg arg;
  arg.id = std::move(id);
  arg.long_flag = std::move(long_flag);
  return arg;
}

Arg Arg::with_env(std::string name, const EnvLookup& lookup) && {
  // The lookup runs here, once; env_value stays absent when the lookup returns nothing.
  env_value = lookup(name);
  env_name = std::move(name);
  return std::move(*this);
}

Arg Arg::with_help(std::string text) && {
  help = std::move(text);
  return std::move(*this);
}

Arg Arg::with_required(bool value) && {
  required = value;
  return std::move(*this);
}

std::string Arg::value_name() const {
  std::string name = id;
  for (char& c : name) {
    // Only ASCII lower-case letters and "-" change; digits and other bytes are kept as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '-') c = '_';
  }
  return name;
}

std::string Arg::display() const {
  std::string text;
  if (!is_positional()) text.append("--").append(*long_flag).append(" ");
  text.append("<").append(value_name()).append(">");
  return text;
}

const Command* Command::find_subcommand(std::string_view wanted) const {
  for (const Command& sub : subcommands) {
    if (sub.name == wanted) return &sub;
  }
  return nullptr;
}

}  // namespace corvane::command
