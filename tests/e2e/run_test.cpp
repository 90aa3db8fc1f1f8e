// The built binary running whole operations against the loopback test server: the reply's value
// on stdout byte for byte, or the one error line on stderr, and the exit status.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_server.h"

namespace corvane {
namespace {

using testing::ProcessResult;
using testing::ProcessSpec;
using testing::run_binary;
using testing::ScriptedReply;
using testing::StdoutMode;
using testing::TestCerts;
using testing::TestServer;
using testing::with_base;

// Wraps ScriptedReply::status with a JSON content-type, so each case gives only its code and body;
// the rows that need another content type build their replies directly.
ScriptedReply json_reply(int code, std::string body) {
  return ScriptedReply::status(code, {{"content-type", "application/json"}}, std::move(body));
}

// Keys come in an order other than the written one, so the output shows the records' own order.
const std::string kSuccessBody =
    R"({"proposal":{"url":"https://solver.test/p/7","intent_id":"int-7"},"status":"success",)"
    R"("intent":{"template_id":"swap\tv2","id":"int-7","attrs":{"fields":{"b":[true,null],"a":"Zürich"}}}})";
// Expected stdout for kSuccessBody: two-space indentation and a final newline. At the top level,
// status comes first, then intent, then proposal, whatever order the reply used. Inside intent the
// keys run attrs, id, template_id, and a comes before b. The tab comes back as the escape \t, and
// "Zürich" is written as the literal character.
const std::string kSuccessOut =
    "{\n"
    "  \"status\": \"success\",\n"
    "  \"intent\": {\n"
    "    \"attrs\": {\n"
    "      \"fields\": {\n"
    "        \"a\": \"Zürich\",\n"
    "        \"b\": [\n"
    "          true,\n"
    "          null\n"
    "        ]\n"
    "      }\n"
    "    },\n"
    "    \"id\": \"int-7\",\n"
    "    \"template_id\": \"swap\\tv2\"\n"
    "  },\n"
    "  \"proposal\": {\n"
    "    \"intent_id\": \"int-7\",\n"
    "    \"url\": \"https://solver.test/p/7\"\n"
    "  }\n"
    "}\n";

// Here the proposal arrives as the array ["int-8","u"] rather than as an object. The expected
// output shows it read by position into intent_id and url, with the reason's newline and quotes
// re-escaped.
const std::string kFailureBody =
    R"({"reason":"no solver\nmatched \"x\"","status":"failure","proposal":["int-8","u"]})";
const std::string kFailureOut =
    "{\n"
    "  \"status\": \"failure\",\n"
    "  \"proposal\": {\n"
    "    \"intent_id\": \"int-8\",\n"
    "    \"url\": \"u\"\n"
    "  },\n"
    "  \"reason\": \"no solver\\nmatched \\\"x\\\"\"\n"
    "}\n";

// Shared with TakesTheServerAddressAsGiven, where every successful row prints it because every
// server there answers expired.
const std::string kExpiredOut = "{\n  \"status\": \"expired\"\n}\n";

// A multi-signature over an Ed25519 and a Passkey signature; evidence numbers of every class the
// reader keeps (unsigned, negative, floating point in its text forms) next to empty containers.
const std::string kProofBody =
    R"({"sp1_proof":[7,-1,2147483647,-2147483648],)"
    R"("signed_intent":{"signature":{"Multisig":{"signatures":[)"
    R"({"Ed25519":{"pub_key":"ed-pk","signature":"ed-sig"}},)"
    R"({"Passkey":{"pub_key":"pk","signature":"ps","client_data":"{\"type\":\"webauthn.get\"}","authenticator_data":"ad"}}],)"
    R"("pub_key":{"threshold":2,"signers":{"bob":"b","alice":{"weight":1}}}}},)"
    R"("payload":{"id":"int-9","template_id":"t","attrs":{"fields":{}}}},)"
    R"("proposal":{"intent_id":"int-9","url":"https://solver.test/p/9"},)"
    R"("evidence":{"fields":{"u":18446744073709551615,"n":-9223372036854775808,"f":0.25,)"
    R"("big":1e16,"z":-0.0,"s":"tab\there/\u00e9 ✓","o":{},"a":[]}}})";
const std::string kProofOut =
    "{\n"
    "  \"evidence\": {\n"
    "    \"fields\": {\n"
    "      \"a\": [],\n"
    "      \"big\": 1e+16,\n"
    "      \"f\": 0.25,\n"
    "      \"n\": -9223372036854775808,\n"
    "      \"o\": {},\n"
    "      \"s\": \"tab\\there/é ✓\",\n"
    "      \"u\": 18446744073709551615,\n"
    "      \"z\": -0.0\n"
    "    }\n"
    "  },\n"
    "  \"proposal\": {\n"
    "    \"intent_id\": \"int-9\",\n"
    "    \"url\": \"https://solver.test/p/9\"\n"
    "  },\n"
    "  \"signed_intent\": {\n"
    "    \"payload\": {\n"
    "      \"attrs\": {\n"
    "        \"fields\": {}\n"
    "      },\n"
    "      \"id\": \"int-9\",\n"
    "      \"template_id\": \"t\"\n"
    "    },\n"
    "    \"signature\": {\n"
    "      \"Multisig\": {\n"
    "        \"pub_key\": {\n"
    "          \"signers\": {\n"
    "            \"alice\": {\n"
    "              \"weight\": 1\n"
    "            },\n"
    "            \"bob\": \"b\"\n"
    "          },\n"
    "          \"threshold\": 2\n"
    "        },\n"
    "        \"signatures\": [\n"
    "          {\n"
    "            \"Ed25519\": {\n"
    "              \"pub_key\": \"ed-pk\",\n"
    "              \"signature\": \"ed-sig\"\n"
    "            }\n"
    "          },\n"
    "          {\n"
    "            \"Passkey\": {\n"
    "              \"authenticator_data\": \"ad\",\n"
    "              \"client_data\": \"{\\\"type\\\":\\\"webauthn.get\\\"}\",\n"
    "              \"pub_key\": \"pk\",\n"
    "              \"signature\": \"ps\"\n"
    "            }\n"
    "          }\n"
    "        ]\n"
    "      }\n"
    "    }\n"
    "  },\n"
    "  \"sp1_proof\": [\n"
    "    7,\n"
    "    -1,\n"
    "    2147483647,\n"
    "    -2147483648\n"
    "  ]\n"
    "}\n";

// A proof with a single Ed25519 signature and empty evidence fields, payload fields and sp1_proof.
// It is also served by VerifiesTheServerAgainstTheConfiguredCa, where only trust is at stake.
const std::string kSmallProofBody =
    R"({"evidence":{"fields":{}},"proposal":{"intent_id":"i","url":"u"},"signed_intent":)"
    R"({"payload":{"attrs":{"fields":{}},"id":"i","template_id":"t"},)"
    R"("signature":{"Ed25519":{"pub_key":"k","signature":"s"}}},"sp1_proof":[]})";
const std::string kSmallProofOut =
    "{\n"
    "  \"evidence\": {\n"
    "    \"fields\": {}\n"
    "  },\n"
    "  \"proposal\": {\n"
    "    \"intent_id\": \"i\",\n"
    "    \"url\": \"u\"\n"
    "  },\n"
    "  \"signed_intent\": {\n"
    "    \"payload\": {\n"
    "      \"attrs\": {\n"
    "        \"fields\": {}\n"
    "      },\n"
    "      \"id\": \"i\",\n"
    "      \"template_id\": \"t\"\n"
    "    },\n"
    "    \"signature\": {\n"
    "      \"Ed25519\": {\n"
    "        \"pub_key\": \"k\",\n"
    "        \"signature\": \"s\"\n"
    "      }\n"
    "    }\n"
    "  },\n"
    "  \"sp1_proof\": []\n"
    "}\n";

// Each case runs the binary once against a fresh server holding one scripted reply. A success
// exits 0 with an empty stderr; a failure exits 1 with nothing on stdout.
TEST(RunOperation, PrintsTheValueOrOneErrorLine) {
  struct Case {
    const char* name;
    const char* group;
    ScriptedReply reply;
    std::string out;
    std::string err;  // "$BASE" stands for the server's base URL
    int status;
  };
  // In "message over lines" the body is a JSON array whose first element is taken as the message.
  // That text already ends in a newline, and the binary adds its own, giving the double newline.
  // In "unexpected status" the headers appear in arrival order with content-length listed last,
  // and the control byte \x01 is shown as \x1.
  const std::vector<Case> cases = {
      // Values: written in the records' own order and layout, whatever the reply's.
      {"intent succeeded", "intents", json_reply(200, kSuccessBody), kSuccessOut, "", 0},
      {"intent failed", "intents", json_reply(200, kFailureBody), kFailureOut, "", 0},
      {"intent expired", "intents", json_reply(200, R"( {"status":"expired"} )"), kExpiredOut,
       "", 0},
      {"proof", "proofs", json_reply(200, kProofBody), kProofOut, "", 0},
      {"proof with empty parts", "proofs", json_reply(200, kSmallProofBody), kSmallProofOut, "",
       0},

      // The service's message alone, exactly as it came.
      {"not found", "intents", json_reply(404, R"({"message":"intent not found","code":7})"), "",
       "error: intent not found\n", 1},
      {"empty message", "proofs", json_reply(500, R"({"message":""})"), "", "error: \n", 1},
      {"message over lines", "intents", json_reply(500, R"(["disk full\nretry later\n"])"), "",
       "error: disk full\nretry later\n\n", 1},

      // Every other failure: its display text, never the status, headers or causes.
      {"error body that is not JSON", "proofs",
       ScriptedReply::status(500, {{"content-type", "text/html"}}, "<h1>Oops</h1>\n"), "",
       "error: Invalid Response Payload (b\"<h1>Oops</h1>\\n\"): expected value at line 1 "
       "column 1\n",
       1},
      {"value of the other operation", "proofs", json_reply(200, R"({"status":"expired"})"), "",
       "error: Invalid Response Payload (b\"{\\\"status\\\":\\\"expired\\\"}\"): missing field "
       "`evidence` at line 1 column 20\n",
       1},
      {"unexpected status", "intents",
       ScriptedReply::status(503, {{"retry-after", "5"}, {"x-trace", "a\x01\""}}, "busy"), "",
       "error: Unexpected Response: Response { url: \"$BASE/intents/abc\", status: 503, headers: "
       "{\"retry-after\": \"5\", \"x-trace\": \"a\\x1\\\"\", \"content-length\": \"4\"} }\n",
       1},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.add(c.reply);
    // Each case gets a new server on its own port, so "$BASE" in the expected error is filled in
    // by with_base from that server's URL.
    const ProcessResult result = run_binary({server.base_url(), c.group, "get", "--intent-id", "abc"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, with_base(c.err, server.base_url()));
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_FALSE(result.timed_out);
    // Exactly one request per case: no retry after a 5xx reply or an undecodable body.
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// The id is cut into percent escapes byte by byte. "/" becomes %2F, space %20, "?" %3F, the two
// UTF-8 bytes of é become %C3%A9, "#" becomes %23 and "%" becomes %25. The trailing ".." stays
// literal because it is part of one larger segment, not a dot segment.
TEST(RunOperation, SendsOneRequestForTheEncodedId) {
  for (const std::string group : {"intents", "proofs"}) {
    SCOPED_TRACE(group);
    TestServer server;
    server.add(json_reply(404, R"({"message":"gone"})"));
    const ProcessResult result =
        run_binary({server.base_url(), group, "get", "--intent-id", "a/b c?\xC3\xA9#%.."});
    EXPECT_EQ(result.err, "error: gone\n");
    ASSERT_EQ(server.requests().size(), 1u);
    const testing::RecordedRequest request = server.requests()[0];
    EXPECT_EQ(request.request_line(),
              "GET /" + group + "/a%2Fb%20c%3F%C3%A9%23%25.. HTTP/1.1");
    // The three header lines come in a fixed order (accept, api-version, host), and no other
    // header is sent.
    EXPECT_EQ(request.header_lines(),
              (std::vector<std::string>{"accept: application/json", "api-version: 0.1.0",
                                        "host: 127.0.0.1:" + std::to_string(server.port())}));
  }
}

// The address comes from the first argument or, when that is absent, from VERIFIER_URL, and the
// argument wins. The address is joined to the path as plain text: a trailing slash yields
// "//intents/abc", and a path such as "/v1" stays in front of it.
TEST(RunOperation, TakesTheServerAddressAsGiven) {
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testing::unused_port());
  const std::vector<std::string> get = {"intents", "get", "--intent-id", "abc"};
  // Builds argv with the address first, only when one is given, followed by the fixed operation
  // words.
  auto args = [&](std::optional<std::string> address) {
    std::vector<std::string> all;
    if (address) all.push_back(*address);
    all.insert(all.end(), get.begin(), get.end());
    return all;
  };

  struct Case {
    const char* name;
    std::optional<std::string> given;     // "$BASE" stands for the server's base URL
    std::optional<std::string> variable;  // VERIFIER_URL
    std::string target;                   // the request target, "" when nothing reaches the server
    std::string err;
    int status;
  };
  // In "the command line over the variable" the variable points at a refused port, so a success
  // proves the argument was used. "nobody listening" reverses the two, and the server must then
  // see no request at all.
  const std::vector<Case> cases = {
      {"from the command line", "$BASE", std::nullopt, "/intents/abc", "", 0},
      {"from the variable", std::nullopt, "$BASE", "/intents/abc", "", 0},
      {"the command line over the variable", "$BASE", refused, "/intents/abc", "", 0},
      {"a trailing slash kept", "$BASE/", std::nullopt, "//intents/abc", "", 0},
      {"a path kept", std::nullopt, "$BASE/v1", "/v1/intents/abc", "", 0},
      {"nobody listening", refused, "$BASE", "",
       "error: Communication Error: error sending request for url (" + refused +
           "/intents/abc)\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.add(json_reply(200, R"({"status":"expired"})"));
    std::vector<std::string> env;
    // Either source may hold "$BASE", which is swapped for the live server's URL.
    if (c.variable) env.push_back("VERIFIER_URL=" + with_base(*c.variable, server.base_url()));
    std::optional<std::string> given;
    if (c.given) given = with_base(*c.given, server.base_url());

    const ProcessResult result = run_binary(args(given), env);
    // Every server here answers expired, so each successful run prints kExpiredOut.
    EXPECT_EQ(result.out, c.status == 0 ? kExpiredOut : "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.status);
    if (c.target.empty()) {
      EXPECT_TRUE(server.requests().empty());
    } else {
      ASSERT_EQ(server.requests().size(), 1u);
      EXPECT_EQ(server.requests()[0].target(), c.target);
    }
  }
}

// One TLS server holds two queued replies, one for each run. The runs differ only in
// SSL_CERT_FILE: first the test CA, then /dev/null.
TEST(RunOperation, VerifiesTheServerAgainstTheConfiguredCa) {
  const TestCerts& certs = TestCerts::shared();
  TestServer server(testing::ServerOptions{certs.good(), false});
  server.add(json_reply(200, kSmallProofBody));
  server.add(json_reply(200, kSmallProofBody));
  const std::vector<std::string> args = {server.base_url(), "proofs", "get", "--intent-id", "i"};

  ProcessResult result = run_binary(args, {"SSL_CERT_FILE=" + certs.ca_file()});
  EXPECT_EQ(result.out, kSmallProofOut);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);

  // Without the CA the same server is not trusted: a Transport failure, nothing on stdout.
  result = run_binary(args, {"SSL_CERT_FILE=/dev/null"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "error: Communication Error: error sending request for url (" +
                            server.base_url() + "/proofs/i)\n");
  EXPECT_EQ(result.exit_status, 1);
}

// Both rows expect signal 0. With a pipe that has no reader, the process must exit 101 with a
// message on stderr rather than be killed by SIGPIPE.
TEST(RunOperation, UnwritableStdout) {
  struct Case {
    const char* name;
    StdoutMode mode;
    std::string err;
    int status;
  };
  const std::vector<Case> cases = {
      // A stream closed at start is opened on the null device: the value is written there.
      {"closed at start", StdoutMode::Closed, "", 0},
      // A write into a pipe nobody reads fails instead of killing the process.
      {"pipe without a reader", StdoutMode::ClosedPipe,
       "corvane-verifier: internal error: failed printing to stdout: Broken pipe\n", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.add(json_reply(200, kSuccessBody));
    const ProcessResult result =
        run_binary({server.base_url(), "intents", "get", "--intent-id", "abc"}, {}, c.mode);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

// The 404 makes the binary write its error line to a stderr nobody reads. The process still ends
// by exit status 101, not by a signal, and stderr itself is not checked.
TEST(RunOperation, UnwritableStderrOnTheErrorLine) {
  TestServer server;
  server.add(json_reply(404, R"({"message":"intent not found"})"));
  ProcessSpec proc = testing::binary_process({server.base_url(), "intents", "get", "--intent-id", "a"});
  proc.stderr_unread = true;
  const ProcessResult result = run_process(proc);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_status, 101);
}

}  // namespace
}  // namespace corvane
