// Feeds arbitrary argument lists, and an arbitrary VERIFIER_URL, to the command-line parser over
// the program's real command tree. Input layout: the first byte's low bit says whether
// VERIFIER_URL is set; the rest splits at NUL bytes into words, the variable's value first when
// it is set, then argv (program path included).
//
// Checks: every parse ends in an accepted line or one of the three exits, each exit with a text;
// an accepted line resolves the way the command-line task resolves it (server address present,
// a group and an operation that the tree knows), and every value it holds is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/root_command.h"
#include "command/parser.h"
#include "invariant.h"
#include "utf8.h"

namespace {

using corvane::command::ParsedCommand;

void check_values(const ParsedCommand& matches) {
  for (const auto& [id, value] : matches.values) {
    if (!corvane::is_valid_utf8(value))
      corvane::invariant_failed("accepted a value that is not UTF-8 for " + id);
  }
  if (matches.subcommand) check_values(matches.subcommand->matches);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  if (size == 0) return 0;
  const bool env_set = (data[0] & 1) != 0;
  std::vector<std::string> words;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (;;) {
    const std::size_t nul = rest.find('\0');
    words.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  std::optional<std::string> verifier_url;
  if (env_set) {
    verifier_url = words.front();
    words.erase(words.begin());
  }
  const command::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "VERIFIER_URL") return verifier_url;
    return std::nullopt;
  };

  app::RootCommand built = app::build_root_command(env);
  auto parsed = command::parse(std::move(built.root), words);
  if (!parsed.ok()) {
    const command::ParseExit& exit = parsed.error();
    switch (exit.kind) {
      case command::ParseExitKind::Help:
      case command::ParseExitKind::Version:
      case command::ParseExitKind::Rejected:
        break;
      default:
        invariant_failed("parse ended in an unknown way");
    }
    if (exit.text.empty()) invariant_failed("parse exit without a text");
    return 0;
  }

  const ParsedCommand& matches = parsed.value();
  check_values(matches);
  if (matches.value_of(built.server_arg_id) == nullptr) invariant_failed("server arg is required");
  if (!matches.subcommand) invariant_failed("command is required");
  const ParsedCommand::Sub& group = *matches.subcommand;
  if (!group.matches.subcommand) invariant_failed("subcommand is required");
  const auto tag = built.tree.find(group.name);
  if (tag == built.tree.end() || !tag->second.count(group.matches.subcommand->name))
    invariant_failed("no entry found for key");
  if (group.matches.subcommand->matches.value_of("intent-id") == nullptr)
    invariant_failed("accepted an operation without its intent id");
  return 0;
}
