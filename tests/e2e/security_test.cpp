// The built binary never prints the user information of the server address: not in help, not in
// a rejection, not in any error line, wherever the address came from.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_server.h"

namespace corvane {
namespace {

using testing::ProcessResult;
using testing::RecordedRequest;
using testing::ScriptedReply;
using testing::TestServer;

// Each row runs twice, with the address first as an argument and then through VERIFIER_URL. Help
// exits 0, usage errors exit 2, and request failures exit 1.
TEST(UserInfo, NeverPrinted) {
  const std::string secret = "s3cret";
  const std::string refused = "127.0.0.1:" + std::to_string(testing::unused_port());
  struct Row {
    const char* what;
    std::vector<std::string> words;       // after the server address; "$ADDR" puts it elsewhere
    std::optional<ScriptedReply> reply;
    int status;
  };
  const std::vector<Row> rows = {
      {"root help", {"--help"}, std::nullopt, 0},
      {"group help", {"intents", "-h"}, std::nullopt, 0},
      {"operation help", {"help", "proofs", "get"}, std::nullopt, 0},
      {"missing id", {"intents", "get"}, std::nullopt, 2},
      {"unknown option", {"proofs", "get", "--intent-id", "x", "--bogus"}, std::nullopt, 2},
      {"service error", {"intents", "get", "--intent-id", "x"},
       ScriptedReply::status(404, {}, R"({"message":"gone"})"), 1},
      {"unexpected status", {"intents", "get", "--intent-id", "x"}, ScriptedReply::status(503), 1},
      {"undecodable body", {"proofs", "get", "--intent-id", "x"}, ScriptedReply::status(200, {}, "{}"), 1},
      {"redirect to a refused port with other user info", {"intents", "get", "--intent-id", "x"},
       ScriptedReply::redirect(302, "http://other:" + secret + "@" + refused + "/"), 1},
      {"redirect loop", {"intents", "get", "--intent-id", "x"}, std::nullopt, 1},
  };
  for (const Row& row : rows) {
    // Both sources must behave alike: neither may leak the password in any output.
    for (const bool from_env : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (from_env ? " (VERIFIER_URL)" : " (argument)"));
      TestServer server;
      if (row.reply) {
        server.add(*row.reply);
      } else {
        // Rows without a scripted reply get a handler that redirects every path to itself. The
        // endless loop ends in a redirect error whose line names the URL.
        server.set_handler([](const RecordedRequest& r) { return ScriptedReply::redirect(302, r.target()); });
      }
      const std::string address = "http://user:" + secret + "@127.0.0.1:" + std::to_string(server.port());
      std::vector<std::string> args;
      std::vector<std::string> env;
      if (from_env) {
        env.push_back("VERIFIER_URL=" + address);
      } else {
        args.push_back(address);
      }
      args.insert(args.end(), row.words.begin(), row.words.end());
      const ProcessResult r = testing::run_binary(args, env);
      EXPECT_EQ(r.exit_status, row.status) << r.err;
      // At least one stream must hold text, so the searches below cannot pass just because both
      // outputs are empty.
      EXPECT_FALSE(r.out.empty() && r.err.empty());
      // Both streams are searched, for the password and for the "user:" prefix of the address's
      // user information.
      for (const std::string& text : {r.out, r.err}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
        EXPECT_EQ(text.find("user:"), std::string::npos) << text;
      }
      // The credentials were not dropped: they went to the server, and only as the header.
      if (row.status == 1) {
        // Every exit-1 row reached the server, and its first recorded request must open with the
        // authorization header line.
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests()[0].header_lines().front(), "authorization: Basic dXNlcjpzM2NyZXQ=");
      }
    }
  }
}

}  // namespace
}  // namespace corvane
