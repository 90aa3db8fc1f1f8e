// The built binary against a service that misbehaves on the wire: every row ends with its exact
// error line and exit status, and none waits past its limit. (Unwritable standard streams are
// rows of the run tests.) Stalls wait out a time limit: they run in-process against the client
// with shortened limits, and once through the binary with its own 15 s limit.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/builder.h"
#include "client/client.h"
#include "support/env.h"
#include "support/process.h"
#include "support/test_server.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using testing::ProcessResult;
using testing::ProcessSpec;
using testing::RecordedRequest;
using testing::ScriptedReply;
using testing::ServerOptions;
using testing::TestCerts;
using testing::TestServer;
using testing::with_base;

const std::string kExpired = R"({"status":"expired"})";

TestCerts& certs() { return TestCerts::shared(); }

ProcessResult run(const std::string& base_url, std::vector<std::string> env,
                  milliseconds timeout = milliseconds(10000)) {
  ProcessSpec proc =
      testing::binary_process({base_url, "intents", "get", "--intent-id", "x"}, std::move(env));
  proc.timeout = timeout;
  return testing::run_process(proc);
}

// Serves /r/<n> as a redirect to /r/<n+1>, and any other path as one to /r/1.
ScriptedReply redirect_chain(const RecordedRequest& request) {
  const std::string target = request.target();
  const int n = target.rfind("/r/", 0) == 0 ? std::stoi(target.substr(3)) : 0;
  return ScriptedReply::redirect(302, "/r/" + std::to_string(n + 1));
}

TEST(Faults, EachEndsWithItsErrorLineAndStatus) {
  enum class Server { kPlain, kTlsGood, kTlsWrongName, kNone };
  struct Row {
    const char* what;
    Server server;
    std::optional<ScriptedReply> reply;  // else the handler answers
    TestServer::Handler handler;
    bool trust_ca;
    std::string err;  // "$BASE" stands for the base URL
  };
  const std::string sending = "error: Communication Error: error sending request for url ($BASE/intents/x)\n";
  const std::vector<Row> rows = {
      {"body cut short", Server::kPlain, ScriptedReply::cut_short("{\"sta", 20), nullptr, false,
       "error: Invalid Response Body Bytes: request or response body error\n"},
      {"connection reset", Server::kPlain, ScriptedReply::reset(), nullptr, false, sending},
      {"reset inside the body", Server::kPlain,
       ScriptedReply::raw("HTTP/1.1 200 OK\r\ncontent-length: 20\r\n\r\n{\"st").reset_connection(),
       nullptr, false, "error: Invalid Response Body Bytes: request or response body error\n"},
      {"closed inside the head", Server::kPlain,
       ScriptedReply::close_in_head("HTTP/1.1 200 OK\r\ncontent-len"), nullptr, false, sending},
      {"closed before the head", Server::kPlain, ScriptedReply().close(), nullptr, false, sending},
      {"11 redirects", Server::kPlain, std::nullopt, &redirect_chain, false,
       "error: Communication Error: error following redirect for url ($BASE/r/10)\n"},
      {"a redirect loop", Server::kPlain, std::nullopt,
       [](const RecordedRequest&) { return ScriptedReply::redirect(307, "/intents/x"); }, false,
       "error: Communication Error: error following redirect for url ($BASE/intents/x)\n"},
      {"a certificate from an unknown CA", Server::kTlsGood, ScriptedReply::status(200, {}, kExpired),
       nullptr, false, sending},
      {"a wrong host name", Server::kTlsWrongName, ScriptedReply::status(200, {}, kExpired), nullptr,
       true, sending},
      {"a refused port", Server::kNone, std::nullopt, nullptr, false, sending},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<TestServer> server;
    std::string base;
    switch (row.server) {
      case Server::kPlain:
        server.emplace();
        break;
      case Server::kTlsGood:
        server.emplace(ServerOptions{certs().good()});
        break;
      case Server::kTlsWrongName:
        server.emplace(ServerOptions{certs().wrong_name()});
        break;
      case Server::kNone:
        base = "http://127.0.0.1:" + std::to_string(testing::unused_port());
        break;
    }
    if (server) {
      base = server->base_url();
      if (row.reply) server->add(*row.reply);
      if (row.handler) server->set_handler(row.handler);
    }
    std::vector<std::string> env;
    if (row.trust_ca) env.push_back("SSL_CERT_FILE=" + certs().ca_file());

    const ProcessResult r = run(base, env);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, with_base(row.err, base));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
  }
}

// The client with limits of 300 ms: a stall ends at the limit, before or inside the body.
TEST(Faults, StallsEndAtTheLimits) {
  const testing::CleanNetworkEnv clean_env;
  struct Row {
    const char* what;
    ScriptedReply reply;
    std::string alternate;  // "$BASE" stands for the base URL
  };
  const std::vector<Row> rows = {
      {"stall before the head", ScriptedReply::stall_before_head(milliseconds(10000)),
       "Communication Error: error sending request for url ($BASE/intents/x): operation timed out"},
      {"stall in the body", ScriptedReply::stall_in_body("{\"sta", 20, milliseconds(10000)),
       "Invalid Response Body Bytes: request or response body error: operation timed out"},
      {"stall after a redirect", ScriptedReply::redirect(302, "/slow"),
       "Communication Error: error sending request for url ($BASE/slow): operation timed out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestServer server;
    server.add(row.reply);
    server.add(ScriptedReply::stall_before_head(milliseconds(10000)));
    const client::Client client =
        client::Client::create(server.base_url(), http::ClientLimits{milliseconds(300), milliseconds(300)});
    auto reply = client::IntentsGet(client).intent_id(client::IntentId("x")).send();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().display_alternate(), with_base(row.alternate, server.base_url()));
  }
}

// The one row that waits out the binary's own whole-request limit of 15 s; a test of its own, so
// that it runs beside the others.
TEST(Faults, StallBeforeTheHeadEndsAtTheBinarysRequestLimit) {
  TestServer server;
  server.add(ScriptedReply::stall_before_head(milliseconds(40000)));
  const ProcessResult r = run(server.base_url(), {}, milliseconds(30000));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.err, "error: Communication Error: error sending request for url (" +
                       server.url("/intents/x") + ")\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace corvane
