// The parser against small fixture commands: what an accepted line yields, and the texts of
// settings the program's own commands do not use.
#include "command/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/help.h"

namespace corvane::command {
namespace {

// Captures vars by value, so later edits to the caller's map are not seen; an absent name gives
// nullopt, while a name mapped to an empty string gives an engaged empty value.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

/// tool [--level <LEVEL>] [PATH] <COMMAND>, one subcommand "run" with a hidden option.
Command fixture(const EnvLookup& env) {
  Command root("tool");
  root.about = "A tool.";
  root.subcommand_required = true;
  root.args.push_back(Arg::option("level", "level").with_help("How much"));
  // with_env gets the lookup here; the fallback test below shows the variable is read once at this
  // point, not during parse.
  root.args.push_back(Arg::positional("path").with_env("TOOL_PATH", env));
  Command run("run");
  // Both are left empty so the run help case can check that no description paragraph comes before
  // its usage line.
  run.about = "";
  run.long_about = "";
  run.args.push_back(Arg::option("secret", "secret"));
  // Set on the argument already pushed; help must leave --secret out, while parsing still accepts
  // it at run's level.
  run.args.back().hidden = true;
  root.subcommands.push_back(std::move(run));
  return root;
}

TEST(Parser, AcceptedLinesYieldValuesBySubcommand) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    // Compared whole, so a case passes only when exactly these ids carry values; an option not
    // given, such as level, must be absent, not empty.
    std::map<std::string, std::string, std::less<>> root_values;
    std::map<std::string, std::string, std::less<>> run_values;
  };
  const std::vector<Case> cases = {
      {"nothing but the subcommand", {"tool", "run"}, {}, {}, {}},
      {"fallback fills the positional", {"tool", "run"}, {{"TOOL_PATH", "/env"}},
       {{"path", "/env"}}, {}},
      {"given positional wins", {"tool", "/arg", "run"}, {{"TOOL_PATH", "/env"}},
       {{"path", "/arg"}}, {}},
      {"empty fallback is a value", {"tool", "run"}, {{"TOOL_PATH", ""}}, {{"path", ""}}, {}},
      {"options at each level", {"tool", "--level=3", "p", "run", "--secret", "s"}, {},
       {{"level", "3"}, {"path", "p"}}, {{"secret", "s"}}},
      {"a lone hyphen is a value", {"tool", "-", "run"}, {}, {{"path", "-"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each case because the fallback is read from that case's environment when the
    // fixture is built.
    auto parsed = parse(fixture(env_of(c.env)), c.argv);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    EXPECT_EQ(parsed->values, c.root_values);
    ASSERT_TRUE(parsed->subcommand);
    EXPECT_EQ(parsed->subcommand->name, "run");
    EXPECT_EQ(parsed->subcommand->matches.values, c.run_values);
    EXPECT_FALSE(parsed->subcommand->matches.subcommand);
  }
}

TEST(Parser, ValueOfFindsValuesById) {
  auto parsed = parse(fixture(env_of({})), {"tool", "p", "run"});
  ASSERT_TRUE(parsed.ok());
  ASSERT_NE(parsed->value_of("path"), nullptr);
  EXPECT_EQ(*parsed->value_of("path"), "p");
  EXPECT_EQ(parsed->value_of("level"), nullptr);
  // A prefix of path finds nothing: values are looked up by exact id.
  EXPECT_EQ(parsed->value_of("pat"), nullptr);
}

TEST(Parser, FallbackIsReadWhenTheArgumentIsBuilt) {
  std::map<std::string, std::string> vars = {{"TOOL_PATH", "/before"}};
  int reads = 0;
  const EnvLookup lookup = [&](const std::string& name) -> std::optional<std::string> {
    ++reads;
    return vars.count(name) ? std::optional<std::string>(vars[name]) : std::nullopt;
  };
  Command root = fixture(lookup);
  // Changed after the fixture is built but before parse; still getting /before, with a single
  // read, shows parse does not ask the environment again.
  vars["TOOL_PATH"] = "/after";
  auto parsed = parse(std::move(root), {"tool", "run"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed->value_of("path"), "/before");
  EXPECT_EQ(reads, 1);
}

TEST(Parser, HelpLeavesOutHiddenArgumentsAndEmptyDescriptions) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    std::string text;
  };
  // With a path as the program name, the usage line still names tool. The required subcommand
  // shows as <COMMAND>, optional parts in brackets, and an unset fallback as not set; -h gives the
  // short form and --help the long one.
  const std::vector<Case> cases = {
      {"optional arguments in brackets",
       {"/bin/tool", "-h"},
       {},
       "A tool.\n"
       "\n"
       "Usage: tool [--level <LEVEL>] [PATH] <COMMAND>\n"
       "\n"
       "Commands:\n"
       "  run\n"
       "  help  Print this message or the help of the given subcommand(s)\n"
       "\n"
       "Arguments:\n"
       "  <PATH>  [env: TOOL_PATH not set]\n"
       "\n"
       "Options:\n"
       "      --level <LEVEL>  How much\n"
       "  -h, --help           Print help (see more with '--help')\n"},
      {"no description paragraph, hidden option left out",
       {"tool", "run", "--help"},
       {},
       "Usage: tool run\n"
       "\n"
       "Options:\n"
       "  -h, --help  Print help (see a summary with '-h')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(fixture(env_of(c.env)), c.argv);
    // Help arrives as a failed parse of kind Help that carries the whole page as its text.
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, ParseExitKind::Help);
    EXPECT_EQ(parsed.error().text, c.text);
  }
}

TEST(Parser, HelpIndentsContinuationLines) {
  Command root("tool");
  Command sub("sub");
  sub.about = "First line.\nSecond line.";
  root.subcommands.push_back(std::move(sub));
  // Called without parsing. Names are padded to the widest one, help, so descriptions start at
  // column 8 (two margin spaces, four for the name, two more), and the second line of sub's about
  // is indented to that column; the optional subcommand shows as [COMMAND].
  EXPECT_EQ(render_help(root, "tool", HelpForm::Short),
            "Usage: tool [COMMAND]\n"
            "\n"
            "Commands:\n"
            "  sub   First line.\n"
            "        Second line.\n"
            "  help  Print this message or the help of the given subcommand(s)\n"
            "\n"
            "Options:\n"
            "  -h, --help  Print help (see more with '--help')\n");
}

TEST(Parser, ProgramNameComesFromTheFileName) {
  struct Case {
    std::vector<std::string> argv;
    std::string usage;
  };
  // Each line is rejected for the unknown --x; an empty program name, or one ending in a slash,
  // falls back to the command's own name.
  const std::vector<Case> cases = {
      {{"./bin/other", "bogus-flag-", "--x"}, "Usage: other"},
      {{"other", "--x"}, "Usage: other"},
      {{"", "--x"}, "Usage: tool"},
      {{"/usr/bin/", "--x"}, "Usage: tool"},
      {{"/p/t\xff", "--x"}, "Usage: t\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Command root("tool");
    root.args.push_back(Arg::positional("a"));
    auto parsed = parse(std::move(root), c.argv);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, ParseExitKind::Rejected);
    const std::string& text = parsed.error().text;
    const auto start = text.find("Usage: ");
    // Seven is the length of "Usage: ", so the slice ends at the first space after the program
    // name.
    EXPECT_EQ(text.substr(start, text.find(' ', start + 7) - start), c.usage) << text;
  }
  // No argument list at all, not even a program path.
  Command root("tool");
  // With no program name and no words, and nothing required by the root, parsing succeeds.
  EXPECT_TRUE(parse(std::move(root), {}).ok());
}

}  // namespace
}  // namespace corvane::command
