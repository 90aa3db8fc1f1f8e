/*
 * Checks the operation list and how build_command_tree splits tag/operation identifiers into a
 * tree of kebab-cased tag and operation names. Also checks the command and tag description texts
 * built for each operation. flatten turns a tree into "tag name = identifier" strings in iteration
 * order, so each case states both the grouping and the order in one comparison.
 */
#include "cli/command_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "invariant.h"

namespace corvane::cli {
namespace {

using Entry = std::pair<std::string_view, CliCommand>;

// Iterates tags and then their operations in the tree's own order; the cases expect byte order of
// the names.
std::vector<std::string> flatten(const CommandTree& tree) {
  std::vector<std::string> out;
  for (const auto& [tag, operations] : tree) {
    for (const auto& [name, command] : operations) {
      out.push_back(tag + " " + name + " = " + std::string(operation_id(command)));
    }
  }
  return out;
}

TEST(CliCommand, ListsTheOperationsInOrder) {
  ASSERT_EQ(kAllCliCommands.size(), 2u);
  EXPECT_EQ(kAllCliCommands[0], CliCommand::IntentsGet);
  EXPECT_EQ(kAllCliCommands[1], CliCommand::ProofsGet);
  EXPECT_EQ(operation_id(CliCommand::IntentsGet), "intents/get");
  EXPECT_EQ(operation_id(CliCommand::ProofsGet), "proofs/get");
}

TEST(CommandTree, GroupsOperationIdentifiersByTag) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::string> tree;
  };
  // In these cases "intents/a" sorts before "intents/get" whatever the input order, and tag "a"
  // sorts before "ab". In "a/b/c" the first slash ends the tag and the later slash becomes a
  // hyphen, giving "b-c". A repeated identifier keeps the later entry's command.
  const std::vector<Case> cases = {
      {"this system", {{"intents/get", CliCommand::IntentsGet}, {"proofs/get", CliCommand::ProofsGet}},
       {"intents get = intents/get", "proofs get = proofs/get"}},
      {"kept in byte order, not list order",
       {{"proofs/get", CliCommand::ProofsGet}, {"intents/get", CliCommand::IntentsGet},
        {"intents/a", CliCommand::ProofsGet}},
       {"intents a = proofs/get", "intents get = intents/get", "proofs get = proofs/get"}},
      {"the later of two equal identifiers wins",
       {{"x/y", CliCommand::IntentsGet}, {"x/y", CliCommand::ProofsGet}}, {"x y = proofs/get"}},
      {"names are kebab-cased", {{"Tag_Name/someOp", CliCommand::IntentsGet}},
       {"tag-name some-op = intents/get"}},
      {"later slashes join the operation name", {{"a/b/c", CliCommand::IntentsGet}},
       {"a b-c = intents/get"}},
      {"a prefix sorts first",
       {{"ab/x", CliCommand::IntentsGet}, {"a/x", CliCommand::ProofsGet}},
       {"a x = proofs/get", "ab x = intents/get"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flatten(build_command_tree(std::span<const Entry>(c.entries))), c.tree);
  }
  // The real command list gives exactly one operation per tag.
  EXPECT_EQ(flatten(build_command_tree(kAllCliCommands)),
            (std::vector<std::string>{"intents get = intents/get", "proofs get = proofs/get"}));
}

TEST(CommandTree, IdentifierWithoutSlashBreaksAnInvariant) {
  // An identifier without a slash makes the build throw InvariantError with the message below,
  // even when a well-formed entry precedes it.
  const std::vector<Entry> entries = {{"intents/get", CliCommand::IntentsGet},
                                      {"intents_get", CliCommand::IntentsGet}};
  try {
    (void)build_command_tree(std::span<const Entry>(entries));
    FAIL() << "no invariant failure";
  } catch (const InvariantError& e) {
    EXPECT_STREQ(e.what(), "operation_id must be tag/operation");
  }
}

TEST(Cli, GetCommandBuildsTheUnnamedOperationCommand) {
  struct Case {
    CliCommand command;
    std::size_t long_about_size;
    std::string first_line;
  };
  const std::vector<Case> cases = {
      {CliCommand::IntentsGet, 175, "Get the current status of an intent.\n"},
      {CliCommand::ProofsGet, 129, "Get the proof for an intent, if proving succeeded.\n"},
  };
  for (const Case& c : cases) {
    // The command built for an operation has no name and no short about. Its long about is the
    // operation's full text, which starts with the line the root tree shows as the operation's
    // about.
    const command::Command cmd = Cli::get_command(c.command);
    EXPECT_EQ(cmd.name, "");
    EXPECT_FALSE(cmd.about.has_value());
    ASSERT_TRUE(cmd.long_about.has_value());
    EXPECT_EQ(*cmd.long_about, long_about(c.command));
    EXPECT_EQ(cmd.long_about->size(), c.long_about_size);
    EXPECT_EQ(cmd.long_about->substr(0, c.first_line.size()), c.first_line);
    EXPECT_FALSE(cmd.version.has_value());
    EXPECT_FALSE(cmd.subcommand_required);
    EXPECT_TRUE(cmd.subcommands.empty());
    ASSERT_EQ(cmd.args.size(), 1u);
    const command::Arg& arg = cmd.args[0];
    // Both operations take the same required intent-id argument, given by long flag, with no
    // environment variable.
    EXPECT_EQ(arg.id, "intent-id");
    EXPECT_EQ(arg.long_flag, "intent-id");
    EXPECT_TRUE(arg.required);
    EXPECT_EQ(arg.help, "Intent ID");
    EXPECT_FALSE(arg.hidden);
    EXPECT_FALSE(arg.env_name.has_value());
  }
}

TEST(Cli, TagDescriptionMatchesWholeTagsExactly) {
  struct Case {
    std::string tag;
    std::optional<std::size_t> size;
    std::string first_paragraph;
  };
  // Only exact, whole tag names match: a different case, a missing letter, a trailing space or an
  // empty tag give no text.
  const std::vector<Case> cases = {
      {"intents", 130, "Query the status of intents."},
      {"proofs", 92, "Fetch proof data."},
      {"Intents", std::nullopt, ""},
      {"intent", std::nullopt, ""},
      {"proof", std::nullopt, ""},
      {"intents ", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto text = tag_description(c.tag);
    ASSERT_EQ(text.has_value(), c.size.has_value());
    if (!text) continue;
    EXPECT_EQ(text->size(), *c.size);
    // The first paragraph, up to the first blank line, is the text the root tree shows as the
    // tag's about.
    EXPECT_EQ(text->substr(0, text->find("\n\n")), c.first_paragraph);
  }
}

}  // namespace
}  // namespace corvane::cli
