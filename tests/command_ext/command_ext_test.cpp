/*
 * Checks the command_ext helpers that reshape a command::Command: splitting a description into
 * about and long_about, deriving about from a long_about stripped of terminal escapes by
 * render_plain, that renderer on its own, and moving the json-body-template option last and
 * hidden. Each test runs a table of cases on small fixture commands, and several also feed in the
 * real commands built by cli::Cli, so the shipped texts are held to the same rules.
 */
#include "command_ext/command_ext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "invariant.h"

namespace corvane::command_ext {
namespace {

using command::Arg;
using namespace std::string_literals;
using command::Command;

TEST(WithDescription, SplitsAtTheFirstBlankLineOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> description;
    std::string about;
  };
  // The split happens at the first pair of line feeds only: CRLF pairs do not count, the text
  // before it is kept byte for byte, a leading blank line gives an empty about, and long_about is
  // the whole description in every case.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, ""},
      {"empty", "", ""},
      {"one paragraph", "Fetch proof data.", "Fetch proof data."},
      {"three paragraphs", "One.\n\nTwo.\n\nThree.", "One."},
      {"a single line feed does not split", "One.\nTwo.", "One.\nTwo."},
      {"starts with a blank line", "\n\nLater.", ""},
      {"CRLF blank line does not split", "One.\r\n\r\nTwo.", "One.\r\n\r\nTwo."},
      {"trailing space is kept", "One. \n\nTwo.", "One. "},
      {"three line feeds", "One.\n\n\nTwo.", "One."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command cmd("x");
    // Both start non-empty so the test shows they are replaced, by empty strings when the
    // description is absent.
    cmd.about = "old";
    cmd.long_about = "old long";
    const std::optional<std::string_view> description =
        c.description ? std::optional<std::string_view>(*c.description) : std::nullopt;
    const Command out = with_description(std::move(cmd), description);
    EXPECT_EQ(out.about, std::optional<std::string>(c.about));
    EXPECT_EQ(out.long_about, std::optional<std::string>(c.description.value_or("")));
    EXPECT_EQ(out.name, "x");
  }
}

TEST(ApplyShortAbout, DerivesTheAboutFromThePlainLongAbout) {
  struct Case {
    const char* name;
    std::optional<std::string> long_about;
    std::string about;
    std::string rendered_long_about;
  };
  // These texts serve as both input and expected output, so they must already be free of styling.
  const std::string intents_get(cli::long_about(cli::CliCommand::IntentsGet));
  const std::string proofs_get(cli::long_about(cli::CliCommand::ProofsGet));
  const std::vector<Case> cases = {
      {"no long about", std::nullopt, "", ""},
      {"intents get", intents_get, "Get the current status of an intent.", intents_get},
      {"proofs get", proofs_get, "Get the proof for an intent, if proving succeeded.", proofs_get},
      {"styled", "\x1b[1mBold\x1b[0m first.\n\nSecond.", "Bold first.", "Bold first.\n\nSecond."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command cmd("get");
    cmd.about = "stale";
    cmd.long_about = c.long_about;
    // The styled case shows that about is cut after styling is removed, and that long_about is
    // stored in its plain form.
    const Command out = apply_short_about(std::move(cmd));
    EXPECT_EQ(out.about, std::optional<std::string>(c.about));
    EXPECT_EQ(out.long_about, std::optional<std::string>(c.rendered_long_about));
  }
  // 36 and 50 are the lengths of the two expected abouts above, checked here on the commands as
  // cli::Cli builds them.
  EXPECT_EQ(apply_short_about(cli::Cli::get_command(cli::CliCommand::IntentsGet)).about->size(), 36u);
  EXPECT_EQ(apply_short_about(cli::Cli::get_command(cli::CliCommand::ProofsGet)).about->size(), 50u);
}

TEST(RenderPlain, DropsStylingAndControls) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Whitespace and UTF-8 pass through; other C0 controls, DEL and escape-started sequences are
  // dropped. A control inside a CSI is emitted while the CSI goes on, an unfinished sequence or
  // unended OSC takes the rest of the text, a new ESC starts over, and a non-ASCII byte ends a
  // broken CSI and is kept. The C0 case uses an s literal so its NUL stays inside the string.
  const std::vector<Case> cases = {
      {"plain text", "Plain text, 100% ok: [a] {b} ~", "Plain text, 100% ok: [a] {b} ~"},
      {"kept whitespace", "a\tb\nc\fd\re", "a\tb\nc\fd\re"},
      {"UTF-8", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80"},
      {"SGR", "\x1b[1;31mred\x1b[0m", "red"},
      {"CSI with intermediates", "a\x1b[1 qb", "ab"},
      {"private CSI", "\x1b[?25lx\x1b[?25h", "x"},
      {"two-byte escape", "\x1b" "7a\x1b" "8", "a"},
      {"escape with intermediate", "\x1b(Bx", "x"},
      {"OSC ended by ST", "\x1b]8;;https://e.test\x1b\\link\x1b]8;;\x1b\\", "link"},
      {"OSC ended by BEL", "\x1b]0;title\x07text", "text"},
      {"DCS", "a\x1bPq#0;1\x1b\\b", "ab"},
      {"APC, PM and SOS", "\x1b_x\x1b\\1\x1b^y\x1b\\2\x1bXz\x1b\\3", "123"},
      {"other C0 controls and DEL", "\x01" "a\x07" "b\x7f" "c\x00" "d"s, "abcd"},
      {"C0 inside a CSI still runs", "\x1b[1\n2m", "\n"},
      {"unfinished CSI at the end", "abc\x1b[12", "abc"},
      {"lone ESC at the end", "abc\x1b", "abc"},
      {"unfinished OSC swallows the rest", "abc\x1b]0;never ended", "abc"},
      {"ESC restarts a sequence", "\x1b\x1b[2Jx", "x"},
      {"non-ASCII ends a broken CSI", "\x1b[1\xc3\xa9", "\xc3\xa9"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_plain(c.in), c.out);
  }
}

std::vector<std::string> ids_of(const Command& cmd) {
  std::vector<std::string> out;
  // Hidden arguments carry a marker, so one comparison checks both order and visibility.
  for (const Arg& arg : cmd.args) out.push_back(arg.id + (arg.hidden ? " (hidden)" : ""));
  return out;
}

TEST(HideJsonBodyTemplate, MovesTheTemplateLastAndHidesIt) {
  struct Case {
    const char* name;
    std::vector<Arg> args;
    std::vector<std::string> after;
  };
  // The option is found by its json-body-template flag, not its id: a positional with that id
  // stays in place and visible, and the other arguments keep their order.
  const std::vector<Case> cases = {
      {"template in the middle",
       {Arg::option("a", "a"), Arg::option("json-body-template", "json-body-template"),
        Arg::positional("b")},
       {"a", "b", "json-body-template (hidden)"}},
      {"template already last",
       {Arg::option("a", "a"), Arg::option("json-body-template", "json-body-template")},
       {"a", "json-body-template (hidden)"}},
      {"no template", {Arg::option("b", "b"), Arg::positional("a")}, {"b", "a"}},
      {"only the id, not the flag", {Arg::positional("json-body-template"), Arg::positional("a")},
       {"json-body-template", "a"}},
      {"no arguments", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command cmd("op");
    cmd.args = c.args;
    EXPECT_EQ(ids_of(hide_json_body_template(std::move(cmd))), c.after);
  }

  const Command get = cli::Cli::get_command(cli::CliCommand::ProofsGet);
  // The real proofs get command must come out with the same ids, order and hidden marks it went in
  // with.
  EXPECT_EQ(ids_of(hide_json_body_template(get)), ids_of(get));
}

TEST(HideJsonBodyTemplate, FlagWithoutMatchingIdBreaksAnInvariant) {
  Command cmd("op");
  cmd.args.push_back(Arg::option("body", "json-body-template"));
  // try and catch rather than EXPECT_THROW, so the exact message can be compared.
  try {
    (void)hide_json_body_template(std::move(cmd));
    FAIL() << "no invariant failure";
  } catch (const InvariantError& e) {
    EXPECT_STREQ(e.what(), "Argument `json-body-template` is undefined");
  }
}

}  // namespace
}  // namespace corvane::command_ext
