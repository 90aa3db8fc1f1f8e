// The built binary answering whole command lines: what lands on stdout and stderr, byte for byte,
// and the exit status. None of these lines reaches the network: an accepted line names a server
// address that fails before anything is sent (no scheme, or one other than http and https), and
// the error line tells which address was used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace corvane {
namespace {

using testing::ProcessResult;
using testing::ProcessSpec;
using testing::run_binary;
using testing::StdoutMode;

// Builds the root help page from its two varying parts: the fallback note after <VERIFIER_URL>,
// which shows the variable's value, an empty value or not set, and the help line, whose wording
// depends on whether the short or long form was asked for.
std::string root_help(const std::string& env_note, const std::string& help_line) {
  return "CLI to communicate with the olvex corvane Verifier API\n"
         "\n"
         "Usage: corvane-verifier <VERIFIER_URL> <COMMAND>\n"
         "\n"
         "Commands:\n"
         "  intents  Query the status of intents.\n"
         "  proofs   Fetch proof data.\n"
         "  help     Print this message or the help of the given subcommand(s)\n"
         "\n"
         "Arguments:\n"
         "  <VERIFIER_URL>  " + env_note + "\n"
         "\n"
         "Options:\n"
         "  -h, --help     " + help_line + "\n"
         "  -V, --version  Print version\n";
}

// The -h line of the short form points to --help, and that of the long form points back to -h.
const std::string kShort = "Print help (see more with '--help')";
const std::string kLong = "Print help (see a summary with '-h')";

// The short form of a group page shows only the first paragraph of its description.
const std::string kIntentsShortHelp =
    "Query the status of intents.\n"
    "\n"
    "Usage: corvane-verifier intents <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  get   Get the current status of an intent.\n"
    "  help  Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help (see more with '--help')\n";

// The long form adds the paragraph after the one-line description; the Commands list is the same
// in both forms.
const std::string kIntentsLongHelp =
    "Query the status of intents.\n"
    "\n"
    "An intent transitions from pending to success, failure, or expired as the Orchestrator "
    "processes it.\n"
    "\n"
    "Usage: corvane-verifier intents <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  get   Get the current status of an intent.\n"
    "  help  Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help (see a summary with '-h')\n";

const std::string kProofsLongHelp =
    "Fetch proof data.\n"
    "\n"
    "Proofs are available only for intents that have been successfully proven.\n"
    "\n"
    "Usage: corvane-verifier proofs <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  get   Get the proof for an intent, if proving succeeded.\n"
    "  help  Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help (see a summary with '-h')\n";

// --intent-id has no short flag, so it is indented six columns, the two of the margin plus four
// for the "-h, " prefix, to line up with --help; it is required, so the usage line shows it
// without brackets.
const std::string kIntentsGetShortHelp =
    "Get the current status of an intent.\n"
    "\n"
    "Usage: corvane-verifier intents get --intent-id <INTENT_ID>\n"
    "\n"
    "Options:\n"
    "      --intent-id <INTENT_ID>  Intent ID\n"
    "  -h, --help                   Print help (see more with '--help')\n";

const std::string kIntentsGetLongHelp =
    "Get the current status of an intent.\n"
    "\n"
    "Returns the outcome once the Orchestrator has finished: success with the fulfilled intent "
    "and proposal, failure with a reason, or expiry.\n"
    "\n"
    "Usage: corvane-verifier intents get --intent-id <INTENT_ID>\n"
    "\n"
    "Options:\n"
    "      --intent-id <INTENT_ID>  Intent ID\n"
    "  -h, --help                   Print help (see a summary with '-h')\n";

const std::string kProofsGetLongHelp =
    "Get the proof for an intent, if proving succeeded.\n"
    "\n"
    "Only available once the Orchestrator has successfully completed verification.\n"
    "\n"
    "Usage: corvane-verifier proofs get --intent-id <INTENT_ID>\n"
    "\n"
    "Options:\n"
    "      --intent-id <INTENT_ID>  Intent ID\n"
    "  -h, --help                   Print help (see a summary with '-h')\n";

// Each rejection shows the usage of the deepest command the parser had reached, so errors after
// intents get carry kGetUsage.
const std::string kRootUsage = "Usage: corvane-verifier <VERIFIER_URL> <COMMAND>";
const std::string kIntentsUsage = "Usage: corvane-verifier intents <COMMAND>";
const std::string kGetUsage = "Usage: corvane-verifier intents get --intent-id <INTENT_ID>";

// Every rejection in the table has this layout on stderr: the message, a blank line, the usage, a
// blank line and the hint, with status 2.
std::string rejection(const std::string& message, const std::string& usage) {
  return "error: " + message + "\n\n" + usage + "\n\nFor more information, try '--help'.\n";
}

// What a line with no address gets: the fallback is unset and no word on the line was taken as the
// address.
const std::string kMissingUrl =
    rejection("the following required arguments were not provided:\n  <VERIFIER_URL>", kRootUsage);
// The same message stands for a non-UTF-8 address, fallback or intent id; only the usage that
// follows differs.
const std::string kInvalidUtf8 = "invalid UTF-8 was detected in one or more arguments";

// The error line of an accepted line whose address has no scheme.
const std::string kNoScheme = "error: Communication Error: builder error\n";
// The error line of an accepted line whose address has a scheme other than http and https.
std::string refused_scheme(const std::string& url) {
  return "error: Communication Error: builder error for url (" + url + ")\n";
}

// args are the words after the program name, env holds NAME=value entries passed to run_binary,
// and status is 0 for help and version, 1 for a failed request and 2 for a rejection, as the table
// uses them.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string out;
  std::string err;
  int status;
};

TEST(CommandLine, AnswersEachLineWithItsTextsAndStatus) {
  // Cases with no_env expect the fallback to read not set, so the variable must be absent from the
  // program's environment.
  const std::vector<std::string> no_env;
  const std::vector<std::string> url_env = {"VERIFIER_URL=https://verifier.test/"};
  // An empty value is still a value: help shows it after the equals sign, and an accepted line
  // uses it as the address and fails for lack of a scheme.
  const std::vector<std::string> empty_env = {"VERIFIER_URL="};
  // Not UTF-8, per the case names: help prints it readably, a line that needs the address is
  // rejected, and with an address given on the line it does not matter.
  const std::vector<std::string> bad_env = {"VERIFIER_URL=https://\xff.test"};
  // ftp is refused before anything is sent, and the error names the full URL, which shows which
  // address was used.
  const std::vector<std::string> ftp_env = {"VERIFIER_URL=ftp://from-env.test/"};
  // A complete operation with intent id abc; cases put an address in front of it with after.
  const std::vector<std::string> get = {"intents", "get", "--intent-id", "abc"};
  // head is taken by value, so a braced list can be extended and returned without touching the
  // shared get.
  auto after = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };

  // Help wins over missing required arguments and goes to stdout with status 0; the help word
  // gives the long form. Version is known at the root only. A first positional word is the address
  // unless it names a subcommand, and an address on the line overrides the variable. A UTF-8
  // intent id is taken as given, even -h or empty, but a second one is rejected. After a group
  // word an address is an unknown subcommand, after an operation an unexpected argument; group
  // names match case-sensitively.
  const std::vector<Case> cases = {
      // Help in all its forms, answered before any required-argument check.
      {"short help", {"-h"}, no_env, root_help("[env: VERIFIER_URL not set]", kShort), "", 0},
      {"long help", {"--help"}, no_env, root_help("[env: VERIFIER_URL not set]", kLong), "", 0},
      {"help subcommand", {"help"}, no_env, root_help("[env: VERIFIER_URL not set]", kLong), "", 0},
      {"help shows the fallback value", {"-h"}, url_env,
       root_help("[env: VERIFIER_URL=https://verifier.test/]", kShort), "", 0},
      {"help shows an empty fallback", {"-h"}, empty_env,
       root_help("[env: VERIFIER_URL=]", kShort), "", 0},
      {"help shows a non-UTF-8 fallback readably", {"-h"}, bad_env,
       root_help("[env: VERIFIER_URL=https://\xEF\xBF\xBD.test]", kShort), "", 0},
      {"help after the server address", {"https://x", "--help"}, no_env,
       root_help("[env: VERIFIER_URL not set]", kLong), "", 0},
      {"group short help", {"intents", "-h"}, no_env, kIntentsShortHelp, "", 0},
      {"group long help", {"intents", "--help"}, no_env, kIntentsLongHelp, "", 0},
      {"help of a group", {"help", "intents"}, no_env, kIntentsLongHelp, "", 0},
      {"proofs group help", {"proofs", "--help"}, no_env, kProofsLongHelp, "", 0},
      {"operation short help", {"intents", "get", "-h"}, no_env, kIntentsGetShortHelp, "", 0},
      {"operation long help", {"intents", "get", "--help"}, no_env, kIntentsGetLongHelp, "", 0},
      {"help of an operation", {"help", "intents", "get"}, no_env, kIntentsGetLongHelp, "", 0},
      {"group help subcommand", {"intents", "help", "get"}, no_env, kIntentsGetLongHelp, "", 0},
      {"group help subcommand alone", {"intents", "help"}, no_env, kIntentsLongHelp, "", 0},
      {"proofs operation help", {"help", "proofs", "get"}, no_env, kProofsGetLongHelp, "", 0},
      {"help despite a missing option", {"x", "intents", "get", "-h"}, no_env,
       kIntentsGetShortHelp, "", 0},
      {"help of an unknown command", {"help", "bogus"}, no_env, "",
       rejection("unrecognized subcommand 'bogus'", kRootUsage), 2},
      {"help with a path too long", {"help", "intents", "get", "get"}, no_env, "",
       rejection("unrecognized subcommand 'get'", kGetUsage), 2},

      // Version: on the root only, naming the command, not the program file.
      {"short version", {"-V"}, no_env, "corvane-verifier 0.4.1\n", "", 0},
      {"long version", {"--version"}, no_env, "corvane-verifier 0.4.1\n", "", 0},
      {"version after the address", {"https://x", "-V"}, no_env, "corvane-verifier 0.4.1\n", "", 0},
      {"version after a group word", {"intents", "-V"}, no_env, "",
       rejection("unexpected argument '-V' found", kIntentsUsage), 2},
      {"long version after a group word", {"x", "proofs", "--version"}, no_env, "",
       rejection("unexpected argument '--version' found",
                 "Usage: corvane-verifier proofs <COMMAND>"),
       2},

      // The server address and its fallback.
      {"nothing at all", {}, no_env, "", kMissingUrl, 2},
      {"no address anywhere", get, no_env, "", kMissingUrl, 2},
      {"address from the variable", get, ftp_env, "",
       refused_scheme("ftp://from-env.test//intents/abc"), 1},
      {"address given", after({"ftp://given.test/"}, get), no_env, "",
       refused_scheme("ftp://given.test//intents/abc"), 1},
      {"address given overrides the variable", after({"ftp://given.test/"}, get), ftp_env, "",
       refused_scheme("ftp://given.test//intents/abc"), 1},
      {"empty variable is an address", get, empty_env, "", kNoScheme, 1},
      {"empty address given", after({""}, get), no_env, "", kNoScheme, 1},
      {"non-UTF-8 variable when used", get, bad_env, "", rejection(kInvalidUtf8, kRootUsage), 2},
      {"non-UTF-8 variable when overridden", after({"ftp://given.test/"}, get), bad_env, "",
       refused_scheme("ftp://given.test//intents/abc"), 1},
      {"non-UTF-8 address given", after({"https://\xc3(/"}, get), no_env, "",
       rejection(kInvalidUtf8, kRootUsage), 2},
      // The program carries its own copy of ICU and its data, apart from the one the unit tests
      // use; a non-ASCII host is the line that needs both.
      {"non-ASCII host mapped for DNS", after({"ftp://B\xC3\x9C" "CHER.example/"}, get), no_env, "",
       refused_scheme("ftp://xn--bcher-kva.example//intents/abc"), 1},
      {"a group word is never the address", {"intents"}, no_env, "",
       rejection("'corvane-verifier intents' requires a subcommand but one was not provided\n"
                 "  [subcommands: get, help]",
                 kIntentsUsage),
       2},
      {"the variable may hold a group word", get, {"VERIFIER_URL=proofs"}, "", kNoScheme, 1},

      // Missing subcommands.
      {"address alone", {"https://x"}, no_env, "",
       rejection("'corvane-verifier' requires a subcommand but one was not provided\n"
                 "  [subcommands: intents, proofs, help]",
                 kRootUsage),
       2},
      {"address and group alone", {"https://x", "intents"}, no_env, "",
       rejection("'corvane-verifier intents' requires a subcommand but one was not provided\n"
                 "  [subcommands: get, help]",
                 kIntentsUsage),
       2},

      // The intent id.
      {"id after '='", {"ftp://h", "intents", "get", "--intent-id=a=b"}, no_env, "",
       refused_scheme("ftp://h/intents/a=b"), 1},
      {"empty id after '='", {"ftp://h", "intents", "get", "--intent-id="}, no_env, "",
       refused_scheme("ftp://h/intents/"), 1},
      {"empty id as next word", {"ftp://h", "proofs", "get", "--intent-id", ""}, no_env, "",
       refused_scheme("ftp://h/proofs/"), 1},
      {"id starting with a hyphen", {"ftp://h", "intents", "get", "--intent-id", "-h"}, no_env,
       "", refused_scheme("ftp://h/intents/-h"), 1},
      {"missing id", {"x", "intents", "get"}, no_env, "",
       rejection("the following required arguments were not provided:\n  --intent-id <INTENT_ID>",
                 kGetUsage),
       2},
      {"id without value", {"x", "intents", "get", "--intent-id"}, no_env, "",
       rejection("a value is required for '--intent-id <INTENT_ID>' but none was supplied",
                 kGetUsage),
       2},
      {"id twice", {"x", "intents", "get", "--intent-id", "a", "--intent-id=b"}, no_env, "",
       rejection("the argument '--intent-id <INTENT_ID>' cannot be used multiple times", kGetUsage),
       2},
      {"non-UTF-8 id", {"x", "intents", "get", "--intent-id", "\xed\xa0\x80"}, no_env, "",
       rejection(kInvalidUtf8, kGetUsage), 2},
      {"non-UTF-8 id after '='", {"x", "intents", "get", "--intent-id=\xc0\xaf"}, no_env, "",
       rejection(kInvalidUtf8, kGetUsage), 2},
      {"option at the root", {"x", "--intent-id", "a", "intents", "get"}, no_env, "",
       rejection("unexpected argument '--intent-id' found", kRootUsage), 2},

      // Unknown words.
      {"unknown command", {"https://x", "bogus"}, no_env, "",
       rejection("unrecognized subcommand 'bogus'", kRootUsage), 2},
      {"address after the group word", {"intents", "https://x", "get"}, no_env, "",
       rejection("unrecognized subcommand 'https://x'", kIntentsUsage), 2},
      {"address after the operation word", {"intents", "get", "https://x", "--intent-id", "a"},
       no_env, "", rejection("unexpected argument 'https://x' found", kGetUsage), 2},
      {"unknown flag", {"x", "intents", "get", "--intent-id", "a", "--bogus=1"}, no_env, "",
       rejection("unexpected argument '--bogus=1' found", kGetUsage), 2},
      {"unknown short flag", {"-x"}, no_env, "", rejection("unexpected argument '-x' found",
                                                           kRootUsage),
       2},
      {"double dash", {"--"}, no_env, "", rejection("unexpected argument '--' found", kRootUsage),
       2},
      {"help word after the operation", {"x", "intents", "get", "help"}, no_env, "",
       rejection("unexpected argument 'help' found", kGetUsage), 2},
      {"differently cased group", {"x", "Intents", "get"}, no_env, "",
       rejection("unrecognized subcommand 'Intents'", kRootUsage), 2},
  };

  // Each case runs the program once; stdout, stderr and status are compared separately, so a
  // failure names the stream that differed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = run_binary(c.args, c.env);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.status);
    // Every line must end on its own rather than be reported as timed out.
    EXPECT_FALSE(result.timed_out);
  }
}

// argv is replaced so the program path differs from the command's name: the usage line takes the
// file name, verify, while the version line keeps corvane-verifier.
TEST(CommandLine, UsageNamesTheProgramFileButVersionTheCommand) {
  ProcessSpec proc = testing::binary_process({});
  // Only the program path and no words, so the required address is missing and the parser rejects
  // with status 2.
  proc.argv = {"/opt/tools/verify"};
  ProcessResult result = run_process(proc);
  EXPECT_EQ(result.err, rejection("the following required arguments were not provided:\n"
                                  "  <VERIFIER_URL>",
                                  "Usage: verify <VERIFIER_URL> <COMMAND>"));
  EXPECT_EQ(result.exit_status, 2);

  proc.argv = {"/opt/tools/verify", "--version"};
  result = run_process(proc);
  EXPECT_EQ(result.out, "corvane-verifier 0.4.1\n");
  EXPECT_EQ(result.exit_status, 0);
}

// Stdout is either closed or a pipe whose reader is gone; the program must exit with the same
// status as with a working stdout, and must not be ended by a signal such as SIGPIPE.
TEST(CommandLine, UnwritableStdoutKeepsTheParserStatus) {
  struct StreamCase {
    const char* name;
    std::vector<std::string> args;
    StdoutMode mode;
    int status;
  };
  const std::vector<StreamCase> cases = {
      {"help into a closed stdout", {"--help"}, StdoutMode::Closed, 0},
      {"version into a closed stdout", {"-V"}, StdoutMode::Closed, 0},
      {"failed request with a closed stdout", {"x", "intents", "get", "--intent-id", "a"},
       StdoutMode::Closed, 1},
      {"help into a pipe nobody reads", {"--help"}, StdoutMode::ClosedPipe, 0},
      {"version into a pipe nobody reads", {"--version"}, StdoutMode::ClosedPipe, 0},
      {"rejection with a pipe nobody reads", {"bogus"}, StdoutMode::ClosedPipe, 2},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No extra environment; the mode sets how stdout is connected.
    const ProcessResult result = run_binary(c.args, {}, c.mode);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, c.status);
    // stderr is compared only when the status is 0: help and version must not report the failed
    // write, while the other cases' own error output is left unchecked.
    if (c.status == 0) {
      EXPECT_EQ(result.err, "");
    }
  }
}

}  // namespace
}  // namespace corvane
