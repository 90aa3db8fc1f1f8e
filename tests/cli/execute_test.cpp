// Cli::execute between the parse result and the output hooks, and the error line of a failure.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "client/client.h"
#include "support/env.h"
#include "support/test_server.h"

namespace corvane::cli {
namespace {

using corvane::testing::CleanNetworkEnv;
using corvane::testing::ScriptedReply;
using corvane::testing::TestServer;
using std::chrono::milliseconds;

// Keeps what the hooks saw, for checks after execute has returned.
struct Seen {
  // One entry per hook call: the resource word, then the response status, then the headers' debug
  // view.
  std::vector<std::string> calls;  // "intents 200 <header values>" per call
};

// Overrides both success hooks so that each records its own word, which shows which hook execute
// chose for the reply type.
class RecordingConfig final : public CliConfig {
 public:
  explicit RecordingConfig(Seen* seen) : seen_(seen) {}
  void success_item(const client::ApiResponse<client::IntentStatus>& r) override {
    seen_->calls.push_back("intents " + describe(r));
  }
  void success_item(const client::ApiResponse<client::Proof>& r) override {
    seen_->calls.push_back("proofs " + describe(r));
  }

 private:
  template <class T>
  static std::string describe(const client::ApiResponse<T>& r) {
    return std::to_string(r.status) + " " + r.headers.debug_view();
  }
  // Not owned; points at the fixture's Seen, which outlives every Cli made by make_cli.
  Seen* seen_;
};

class ExecuteTest : public ::testing::Test {
 protected:
  // Each Cli gets a client for the given address with two 2000 ms limits and a fresh
  // RecordingConfig that writes into seen_.
  Cli make_cli(const std::string& base_url) {
    return Cli(client::Client::create(base_url, http::ClientLimits{milliseconds(2000), milliseconds(2000)}),
               std::make_unique<RecordingConfig>(&seen_));
  }

  // Without an id the parsed command holds no intent-id value, and execute reports that as missing
  // input.
  static command::ParsedCommand with_id(std::optional<std::string> id) {
    command::ParsedCommand part;
    if (id) part.values["intent-id"] = *id;
    return part;
  }

  Seen seen_;
  CleanNetworkEnv env_;
};

TEST_F(ExecuteTest, HandsTheWholeReplyToTheHookOfItsType) {
  struct Case {
    CliCommand command;
    std::string body;
    std::string call;
  };
  // content-length is the body's byte count (20 for the intents body, 76 for the proof body). It
  // follows the scripted x-id header in the recorded view.
  const std::vector<Case> cases = {
      {CliCommand::IntentsGet, R"({"status":"expired"})",
       "intents 200 {\"x-id\": \"7\", \"content-length\": \"20\"}"},
      {CliCommand::ProofsGet,
       R"([{"fields":{}},["i","u"],[[{"fields":{}},"i","t"],{"Ed25519":["k","s"]}],[]])",
       "proofs 200 {\"x-id\": \"7\", \"content-length\": \"76\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // seen_ is shared by all cases, so it is cleared before each one. Each case also gets its own
    // server with one scripted reply.
    seen_.calls.clear();
    TestServer server;
    server.add(ScriptedReply::status(200, {{"x-id", "7"}}, c.body));
    Cli cli = make_cli(server.base_url());
    const Result<Executed, CliError> done = cli.execute(c.command, with_id("abc"));
    EXPECT_TRUE(done.ok()) << (done.ok() ? "" : done.error().display());
    EXPECT_EQ(seen_.calls, std::vector<std::string>{c.call});
  }
}

TEST_F(ExecuteTest, FailuresComeBackUnprintedAndCallNoHook) {
  TestServer server;
  // Every request gets a 404 with a message body, so any case that reaches the server fails as a
  // service error.
  server.set_handler([](const auto&) {
    return ScriptedReply::status(404, {}, R"({"message":"intent not found"})");
  });
  struct Case {
    const char* name;
    CliCommand command;
    std::optional<std::string> id;
    std::string display;
    std::size_t requests;  // how many reached the server
  };
  const std::vector<Case> cases = {
      {"no id: nothing sent", CliCommand::IntentsGet, std::nullopt,
       "Invalid Request: intent_id was not initialized", 0},
      {"no id for proofs", CliCommand::ProofsGet, std::nullopt,
       "Invalid Request: intent_id was not initialized", 0},
      {"service error", CliCommand::ProofsGet, "abc",
       "Error Response: status: 404 Not Found; headers: {\"content-length\": \"30\"}; value: "
       "ErrorResponse { message: \"intent not found\" }",
       1},
  };
  // Running total of the requests the shared server should have seen. The missing-id cases add
  // nothing because execute fails before sending.
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cli cli = make_cli(server.base_url());
    const Result<Executed, CliError> done = cli.execute(c.command, with_id(c.id));
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().display(), c.display);
    // The CliError displays the same text as the ApiError it holds.
    EXPECT_EQ(done.error().api_error().display(), c.display);
    sent += c.requests;
    EXPECT_EQ(server.requests().size(), sent);
  }
  // No case succeeds, so neither hook may have run.
  EXPECT_TRUE(seen_.calls.empty());
}

TEST(ErrorLine, ServiceMessageAloneElseThePlainDisplayText) {
  // Builds a service error with status 500, no headers and the given message.
  auto service = [](std::string message) {
    return client::ApiError(client::ServiceError{
        client::ApiResponse<client::ErrorResponse>{client::ErrorResponse{std::move(message)}, 500, {}}});
  };
  const http::HttpError refused{http::ErrorCategory::kRequest, "http://127.0.0.1:1/intents/a",
                                {"tcp connect error", "Connection refused"}};
  struct Case {
    const char* name;
    client::ApiError error;
    std::string line;
  };
  // For a service error the line is "error: " plus the raw message and a line feed, even when the
  // message is empty, ends in line feeds or looks like a display text. Other errors give their
  // display text, without the causes carried in the HTTP error.
  const std::vector<Case> cases = {
      {"message", service("intent not found"), "error: intent not found\n"},
      {"empty message", service(""), "error: \n"},
      {"message with line feeds", service("a\nb\n"), "error: a\nb\n\n"},
      {"message with what looks like a display text", service("Error Response: x"),
       "error: Error Response: x\n"},
      {"missing input", client::MissingInput{"intent_id was not initialized"},
       "error: Invalid Request: intent_id was not initialized\n"},
      // The causes stay out of the line.
      {"transport", client::Transport{refused},
       "error: Communication Error: error sending request for url (http://127.0.0.1:1/intents/a)\n"},
      {"body read", client::BodyRead{http::HttpError{http::ErrorCategory::kBody, std::nullopt, {"cut"}}},
       "error: Invalid Response Body Bytes: request or response body error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_line(CliError(c.error)), c.line);
  }
}

}  // namespace
}  // namespace corvane::cli
