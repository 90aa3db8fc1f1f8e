/*
 * Turns operation identifiers into the two-level name map: the CliCommand overload pairs each
 * value with its identifier and hands the pairs to the other overload, which splits and
 * kebab-cases them.
 */
#include "cli/command_tree.h"

#include <vector>

#include "cli/kebab.h"
#include "invariant.h"

namespace corvane::cli {

CommandTree build_command_tree(std::span<const CliCommand> commands) {
  std::vector<std::pair<std::string_view, CliCommand>> entries;
  for (const CliCommand command : commands) entries.emplace_back(operation_id(command), command);
  return build_command_tree(std::span<const std::pair<std::string_view, CliCommand>>(entries));
}

CommandTree build_command_tree(std::span<const std::pair<std::string_view, CliCommand>> entries) {
  CommandTree tree;
  for (const auto& [id, command] : entries) {
    const std::size_t slash = id.find('/');
    if (slash == std::string_view::npos) invariant_failed("operation_id must be tag/operation");
    // operator[] creates the tag's inner map on first use; insert_or_assign lets a later pair
    // overwrite, e.g. "x/a_b" then "x/a-b" both give "a-b" and keep the second value.
    auto& operations = tree[to_kebab_case(id.substr(0, slash))];
    operations.insert_or_assign(to_kebab_case(id.substr(slash + 1)), command);
  }
  return tree;
}

}  // namespace corvane::cli
