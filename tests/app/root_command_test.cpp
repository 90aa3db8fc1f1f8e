/*
 * Checks build_root_command: the command hierarchy it builds, the root's single positional server
 * argument, the texts and argument ids of each group and operation, and how the server variable is
 * read through the lookup passed in. Each case compares the built tree against fixed expected
 * values, so a change to a help text's length or to an argument id must be matched here.
 */
#include "app/root_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::app {
namespace {

// A lookup that reports every variable as unset, so the tree is built with no environment value.
std::optional<std::string> unset(const std::string&) { return std::nullopt; }

TEST(RootCommand, BuildsTheWholeHierarchy) {
  const RootCommand built = build_root_command(unset);
  EXPECT_EQ(built.server_arg_id, "verifier-url");

  const command::Command& root = built.root;
  EXPECT_EQ(root.name, "corvane-verifier");
  EXPECT_EQ(root.version, std::optional<std::string>("0.4.1"));
  EXPECT_EQ(root.about, std::optional<std::string>("CLI to communicate with the olvex corvane Verifier API"));
  EXPECT_FALSE(root.long_about.has_value());
  EXPECT_TRUE(root.subcommand_required);
  ASSERT_EQ(root.args.size(), 1u);
  const command::Arg& server = root.args[0];
  EXPECT_EQ(server.id, "verifier-url");
  EXPECT_TRUE(server.is_positional());
  EXPECT_TRUE(server.required);
  EXPECT_FALSE(server.help.has_value());
  EXPECT_FALSE(server.hidden);
  EXPECT_EQ(server.env_name, std::optional<std::string>("VERIFIER_URL"));
  EXPECT_FALSE(server.env_value.has_value());

  // command path, about, long about size, subcommand required, argument ids
  struct Row {
    std::string path;
    std::string about;
    std::size_t long_about_size;
    bool subcommand_required;
    std::vector<std::string> args;
  };
  // Rows follow the order the loop below visits them: each group, then its operations. A
  // reordering of subcommands therefore fails the size or path checks.
  const std::vector<Row> expected = {
      {"intents", "Query the status of intents.", 130, true, {}},
      {"intents get", "Get the current status of an intent.", 175, false, {"intent-id"}},
      {"proofs", "Fetch proof data.", 92, true, {}},
      {"proofs get", "Get the proof for an intent, if proving succeeded.", 129, false, {"intent-id"}},
  };
  std::vector<Row> actual;
  for (const command::Command& group : root.subcommands) {
    // Builds a row for a group or an operation and checks that none of them carries a version;
    // only the root has one.
    auto row = [&](const command::Command& cmd, const std::string& path) {
      Row r{path, cmd.about.value_or("<absent>"), cmd.long_about ? cmd.long_about->size() : 0,
            cmd.subcommand_required, {}};
      for (const command::Arg& arg : cmd.args) r.args.push_back(arg.id);
      EXPECT_FALSE(cmd.version.has_value()) << path;
      return r;
    };
    actual.push_back(row(group, group.name));
    for (const command::Command& op : group.subcommands) {
      // Operation paths join the group and operation names with one space, as in "intents get".
      actual.push_back(row(op, group.name + " " + op.name));
      EXPECT_TRUE(op.subcommands.empty());
    }
  }
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(actual[i].path, expected[i].path);
    EXPECT_EQ(actual[i].about, expected[i].about);
    EXPECT_EQ(actual[i].long_about_size, expected[i].long_about_size);
    EXPECT_EQ(actual[i].subcommand_required, expected[i].subcommand_required);
    EXPECT_EQ(actual[i].args, expected[i].args);
  }
}

TEST(RootCommand, ReadsTheVariableOnceAsRawBytes) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"unset", std::nullopt},
      {"empty", ""},
      {"not UTF-8, kept unchecked", "https://\xff/"},
      {"a group word", "intents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> reads;
    // The lookup records each name it is asked for. The check below requires exactly one read of
    // VERIFIER_URL, and the value is stored unchanged as env_value, even when it is empty, invalid
    // UTF-8 or a group word.
    const RootCommand built = build_root_command([&](const std::string& name) {
      reads.push_back(name);
      return c.value;
    });
    EXPECT_EQ(reads, std::vector<std::string>{"VERIFIER_URL"});
    EXPECT_EQ(built.root.args.at(0).env_value, c.value);
  }
}

}  // namespace
}  // namespace corvane::app
