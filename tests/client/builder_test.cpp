// The two operations against the loopback test server: the request each sends, and how each
// outcome becomes a value or an ApiError.
#include "client/builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/client.h"
#include "json/writer.h"
#include "support/env.h"
#include "support/test_server.h"

namespace corvane::client {
namespace {

using corvane::testing::RecordedRequest;
using corvane::testing::CleanNetworkEnv;
using corvane::testing::ScriptedReply;
using corvane::testing::TestServer;
using std::chrono::milliseconds;

// Tests loop over both operations through this enum, so each expectation must hold for IntentsGet
// and ProofsGet alike.
enum class Operation { kIntents, kProofs };
constexpr Operation kBothOperations[] = {Operation::kIntents, Operation::kProofs};

// The path word each operation appends after the base URL. It fills the {c} placeholders and
// builds the expected targets.
std::string collection(Operation op) { return op == Operation::kIntents ? "intents" : "proofs"; }

// Writes a decoded value back to JSON text, so send can return one result type for both operations
// even though their value types differ.
template <class T>
std::string to_json(const T& value) {
  json::Writer w;
  value.serialize(w);
  return w.take();
}

// Runs one operation; a success becomes the value written back as JSON.
Result<std::string, ApiError> send(Operation op, const Client& client,
                                   std::optional<std::string> id) {
  // A generic lambda, so the same steps work on IntentsGet and ProofsGet. With id empty, no
  // intent_id is set, which the builder reports as MissingInput. send is called on an rvalue of
  // the builder.
  auto run = [&](auto builder) -> Result<std::string, ApiError> {
    if (id) builder.intent_id(IntentId(*id));
    auto reply = std::move(builder).send();
    // A failure passes the ApiError through unchanged; only a success is written back as JSON.
    if (!reply) return make_err(std::move(reply).error());
    return to_json(reply->value);
  };
  if (op == Operation::kIntents) return run(IntentsGet(client));
  return run(ProofsGet(client));
}

// Turns an unexpected success into a test failure plus a placeholder CustomFailure, so callers can
// go on reading an error value without crashing.
ApiError expect_error(Result<std::string, ApiError> r) {
  if (r) {
    ADD_FAILURE() << "unexpected success: " << r.value();
    return ApiError(CustomFailure{"(no error)"});
  }
  return std::move(r).error();
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

class OperationTest : public ::testing::Test {
 protected:
  // Short limits: a test that waits for one has gone wrong.
  static Client make_client(std::string base_url) {
    return Client::create(std::move(base_url), http::ClientLimits{milliseconds(2000), milliseconds(2000)});
  }

  // Built before each test body and destroyed after it, so whatever it sets covers every request a
  // test makes.
  CleanNetworkEnv env_;
};

TEST_F(OperationTest, ClientKeepsTheBaseUrlVerbatim) {
  // Whitespace, case, doubled slashes, a query and a fragment all survive create unchanged. An
  // unusable base such as "" is only refused at send, as TransportFailures shows.
  for (const std::string base : {"", " HTTP://Example.test//x/ ", "not a url", "http://h/?q#f"}) {
    EXPECT_EQ(Client::create(base).base_url(), base);
  }
}

TEST_F(OperationTest, RequestTargetAndHeaders) {
  struct Case {
    std::string base_suffix;  // after "http://127.0.0.1:<port>"
    std::string id;
    std::string target;  // {c} stands for the operation's collection word
  };
  // The id is appended as a percent-encoded path segment after a '/', even after a trailing slash
  // ("/" gives "//intents/abc") or a query ("/api?x=1" gives "/api?x=1/intents/abc"). A fragment
  // in the base is dropped. '%' itself is encoded, so "%2e" becomes "%252e" and is never read as a
  // dot.
  const std::vector<Case> cases = {
      {"", "abc", "/{c}/abc"},
      {"/", "abc", "//{c}/abc"},
      {"/api/v1", "abc", "/api/v1/{c}/abc"},
      {"/api?x=1", "abc", "/api?x=1/{c}/abc"},
      {"/api?x=1", "a/b c?d#e%f", "/api?x=1/{c}/a%2Fb%20c%3Fd%23e%25f"},
      {"/api#frag", "abc", "/api"},
      {"", "a/b c?d#e%f", "/{c}/a%2Fb%20c%3Fd%23e%25f"},
      {"", "\xc3\xa9", "/{c}/%C3%A9"},
      {"", "x.y@z:1+[2]|~", "/{c}/x.y@z:1+[2]|~"},
      // The id keeps '^', but the URL parser encodes it in a path.
      {"", "a^b", "/{c}/a%5Eb"},
      {"", "a\\b", "/{c}/a%5Cb"},
      {"", "\\", "/{c}/%5C"},
      {"", "", "/{c}/"},
      {"", "...", "/{c}/..."},
      {"", "%2e", "/{c}/%252e"},
  };
  // Every request gets a 404 ErrorResponse, so each send ends as a service error, which shows the
  // request reached the server.
  TestServer server;
  server.set_handler([](const RecordedRequest&) {
    return ScriptedReply::status(404, {}, R"({"message":"m"})");
  });
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  for (Operation op : kBothOperations) {
    for (const Case& c : cases) {
      const Client client = make_client(server.base_url() + c.base_suffix);
      // One server serves all cases, so the count is taken first and the new request is the one
      // recorded after it.
      const std::size_t before = server.requests().size();
      const ApiError e = expect_error(send(op, client, c.id));
      // A null here means the send failed before reaching the server; the message shows why.
      ASSERT_NE(e.service_response(), nullptr) << e.display();
      // Waits until the record exists before reading back(), so back() is this case's request and
      // not an earlier one.
      ASSERT_TRUE(server.wait_for_requests(before + 1));
      const RecordedRequest req = server.requests().back();
      std::string target = c.target;
      // Fills {c}. For example, kProofs with "/{c}/abc" gives "/proofs/abc".
      if (auto at = target.find("{c}"); at != std::string::npos) target.replace(at, 3, collection(op));
      EXPECT_EQ(req.request_line(), "GET " + target + " HTTP/1.1") << c.base_suffix << " " << c.id;
      // Exactly these three headers, lower-cased and in this order. User info in the base adds one
      // more, as the next test shows.
      EXPECT_EQ(req.header_lines(), (std::vector<std::string>{"accept: application/json",
                                                              "api-version: 0.1.0", "host: " + host}));
    }
  }
}

TEST_F(OperationTest, UserInfoBecomesTheFirstHeader) {
  TestServer server;
  server.set_handler([](const RecordedRequest&) {
    return ScriptedReply::status(500, {}, R"({"message":"m"})");
  });
  // User info in the base URL is sent as a Basic authorization header placed before all the
  // others, and the host header carries only host and port.
  const Client client = make_client("http://u:p@127.0.0.1:" + std::to_string(server.port()));
  // The result is ignored. Only the recorded headers matter here, and the 500 error is the
  // expected outcome.
  expect_error(send(Operation::kIntents, client, "a"));
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(server.requests()[0].header_lines(),
            (std::vector<std::string>{"authorization: Basic dTpw", "accept: application/json",
                                      "api-version: 0.1.0",
                                      "host: 127.0.0.1:" + std::to_string(server.port())}));
}

TEST_F(OperationTest, MissingInputSendsNothing) {
  struct Case {
    std::optional<std::string> id;
    std::string display;
  };
  // An absent id and the ids "." and ".." are refused as MissingInput. Other dot forms such as
  // "..." and "%2e" pass, as the target table shows.
  const std::vector<Case> cases = {
      {std::nullopt, "Invalid Request: intent_id was not initialized"},
      {".", "Invalid Request: intent_id \".\" cannot form a path segment"},
      {"..", "Invalid Request: intent_id \"..\" cannot form a path segment"},
  };
  TestServer server;
  const Client client = make_client(server.base_url());
  for (Operation op : kBothOperations) {
    for (const Case& c : cases) {
      const ApiError e = expect_error(send(op, client, c.id));
      EXPECT_EQ(e.kind(), ApiErrorKind::kMissingInput);
      EXPECT_EQ(e.display(), c.display);
      EXPECT_EQ(e.display_alternate(), c.display);
    }
  }
  // One server serves all six cases, so an empty record shows that no refused id opened a request.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OperationTest, TheLastIdSetIsSent) {
  TestServer server;
  server.add(ScriptedReply::status(404, {}, R"({"message":"m"})"));
  const Client client = make_client(server.base_url());
  IntentsGet builder(client);
  // intent_id returns the builder, so the calls chain. The first value ".." would be refused, but
  // only the last value set is checked and sent.
  builder.intent_id(IntentId("..")).intent_id(IntentId("second"));
  const Result<ApiResponse<IntentStatus>, ApiError> r = std::move(builder).send();
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(server.requests()[0].target(), "/intents/second");
}

TEST_F(OperationTest, OtherStatusesAreUnexpectedAndTheirBodiesUnread) {
  // None of these is 200, 404 or 500, the statuses the other tests see decoded. Each of them, from
  // 2xx through 5xx, must become UnexpectedStatus.
  for (int status : {201, 204, 302, 304, 400, 401, 403, 502, 503}) {
    TestServer server;
    // A body announced but never sent: reading it would run into the 2 s limit.
    server.add(ScriptedReply::raw("HTTP/1.1 " + std::to_string(status) +
                                  " Whatever\r\nX-One: 1\r\ncontent-length: 100\r\n\r\n")
                   .pause(milliseconds(10000)));
    const Client c = make_client(server.base_url());
    // The id "a b" makes the encoded target "/intents/a%20b", which the error text quotes as the
    // full URL.
    const ApiError e = expect_error(send(Operation::kIntents, c, "a b"));
    // Header names appear lower-cased in arrival order, and the "Whatever" reason phrase is not
    // shown. Reading the announced body would have hit the time limit and changed the kind, so the
    // kind check below shows the body was left unread.
    const std::string text = "Unexpected Response: Response { url: " +
                             quoted(server.url("/intents/a%20b")) + ", status: " +
                             std::to_string(status) +
                             ", headers: {\"x-one\": \"1\", \"content-length\": \"100\"} }";
    EXPECT_EQ(e.kind(), ApiErrorKind::kUnexpectedStatus) << status;
    EXPECT_EQ(e.display(), text);
    EXPECT_EQ(e.display_alternate(), text);
  }
}

TEST_F(OperationTest, ServiceErrorsAndUndecodableErrorBodies) {
  struct Case {
    int status;
    std::string body;
    std::string display;  // {h} stands for the header map view
  };
  // An error body may be an object, with unknown fields ignored, or a one-element array. A body
  // that fails to decode becomes BodyDecode carrying the raw bytes, not a service error, whatever
  // its status.
  const std::vector<Case> cases = {
      {404, R"({"code":7,"message":"no such intent","more":[{}]})",
       "Error Response: status: 404 Not Found; headers: {h}; value: ErrorResponse { message: "
       "\"no such intent\" }"},
      {500, R"(["database \"down\""])",
       "Error Response: status: 500 Internal Server Error; headers: {h}; value: ErrorResponse { "
       "message: \"database \\\"down\\\"\" }"},
      {500, "", "Invalid Response Payload (b\"\"): EOF while parsing a value at line 1 column 0"},
      {404, "<html>\n</html>",
       "Invalid Response Payload (b\"<html>\\n</html>\"): expected value at line 1 column 1"},
      {404, R"({"error":"x"})",
       "Invalid Response Payload (b\"{\\\"error\\\":\\\"x\\\"}\"): missing field `message` at line 1 "
       "column 13"},
      {500, "\n\n\xff\n",
       "Invalid Response Payload (b\"\\n\\n\\xff\\n\"): expected value at line 3 column 1"},
      {404, "{\"message\":\"m\"}\n\xff",
       "Invalid Response Payload (b\"{\\\"message\\\":\\\"m\\\"}\\n\\xff\"): trailing characters at "
       "line 2 column 1"},
  };
  for (Operation op : kBothOperations) {
    for (const Case& c : cases) {
      TestServer server;
      server.add(ScriptedReply::status(c.status, {{"content-type", "application/json"}}, c.body));
      const Client client = make_client(server.base_url());
      const ApiError e = expect_error(send(op, client, "a"));
      std::string expected = c.display;
      // Expected header view: content-type as scripted, then the content-length the reply carries.
      // For example, an empty body gives content-length "0".
      const std::string headers = "{\"content-type\": \"application/json\", \"content-length\": \"" +
                                  std::to_string(c.body.size()) + "\"}";
      // Only the service-error rows contain {h}. Decode failures show no headers.
      if (auto at = expected.find("{h}"); at != std::string::npos) expected.replace(at, 3, headers);
      EXPECT_EQ(e.display(), expected);
      EXPECT_EQ(e.display_alternate(), expected);
      // The two outcomes keep different things: a decoded error body keeps status and headers, and
      // a failed one keeps the body bytes unchanged.
      if (const ApiResponse<ErrorResponse>* r = e.service_response()) {
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->headers.debug_view(), headers);
      } else {
        ASSERT_EQ(e.kind(), ApiErrorKind::kBodyDecode) << e.display();
        EXPECT_EQ(e.get_if<BodyDecode>()->body, c.body);
      }
    }
  }
}

TEST_F(OperationTest, SuccessDecodesTheRecordWithStatusAndHeaders) {
  // Whitespace around the JSON is accepted, and proposal is given here as an array rather than an
  // object.
  const std::string status_body = R"( {"reason":"late","status":"failure",)"
                                  R"("proposal":["i","u"]} )";
  const std::string proof_body =
      R"({"evidence":{"fields":{"b":1,"a":[true,null]}},"proposal":{"intent_id":"i","url":"u"},)"
      R"("signed_intent":{"payload":{"attrs":{"fields":{}},"id":"i","template_id":"t"},)"
      R"("signature":{"Ed25519":{"pub_key":"k","signature":"s"}}},"sp1_proof":[1,-2,2147483647]})";
  TestServer server;
  // Two headers that differ only in case are both kept, lower-cased and in order.
  server.add(ScriptedReply::status(200, {{"x-request", "1"}, {"X-Request", "2"}}, status_body));
  // Both replies are queued on one server and are used in order by the two sends below.
  server.add(ScriptedReply::status(200, {{"x-request", "3"}}, proof_body));
  const Client client = make_client(server.base_url());

  Result<ApiResponse<IntentStatus>, ApiError> status =
      IntentsGet(client).intent_id(IntentId("i")).send();
  ASSERT_TRUE(status.ok()) << status.error().display();
  EXPECT_EQ(status->status, 200);
  // Compared with the standalone body readers, so the client must decode exactly as those
  // functions do.
  EXPECT_EQ(status->value, read_intent_status_body(status_body).value());
  EXPECT_EQ(status->headers.debug_view(),
            "{\"x-request\": \"1\", \"x-request\": \"2\", \"content-length\": \"" +
                std::to_string(status_body.size()) + "\"}");

  Result<ApiResponse<Proof>, ApiError> proof = ProofsGet(client).intent_id(IntentId("i")).send();
  ASSERT_TRUE(proof.ok()) << proof.error().display();
  EXPECT_EQ(proof->status, 200);
  EXPECT_EQ(proof->value, read_proof_body(proof_body).value());
  // 2147483647 is the int32 maximum and must come back unchanged, as must the negative element.
  EXPECT_EQ(proof->value.sp1_proof, (decltype(Proof::sp1_proof){1, -2, 2147483647}));
}

TEST_F(OperationTest, UndecodableSuccessBodies) {
  struct Case {
    Operation op;
    std::string body;
    std::string display;
  };
  // A 200 body that fails to decode becomes BodyDecode. Text after a complete value counts as a
  // failure, and its position is reported.
  const std::vector<Case> cases = {
      {Operation::kIntents, "",
       "Invalid Response Payload (b\"\"): EOF while parsing a value at line 1 column 0"},
      {Operation::kProofs, "",
       "Invalid Response Payload (b\"\"): EOF while parsing a value at line 1 column 0"},
      {Operation::kIntents, "{\"status\":\"expired\"} x",
       "Invalid Response Payload (b\"{\\\"status\\\":\\\"expired\\\"} x\"): trailing characters at "
       "line 1 column 22"},
      {Operation::kIntents, "{\"status\":\"expired\"}\n\xff\n",
       "Invalid Response Payload (b\"{\\\"status\\\":\\\"expired\\\"}\\n\\xff\\n\"): trailing "
       "characters at line 2 column 1"},
      {Operation::kProofs, "{\"message\":\"not here\"}",
       "Invalid Response Payload (b\"{\\\"message\\\":\\\"not here\\\"}\"): missing field `evidence` "
       "at line 1 column 22"},
      {Operation::kProofs, "7",
       "Invalid Response Payload (b\"7\"): invalid type: integer `7`, expected struct Proof at line "
       "1 column 1"},
  };
  for (const Case& c : cases) {
    TestServer server;
    server.add(ScriptedReply::status(200, {}, c.body));
    const Client client = make_client(server.base_url());
    const ApiError e = expect_error(send(c.op, client, "a"));
    EXPECT_EQ(e.kind(), ApiErrorKind::kBodyDecode);
    EXPECT_EQ(e.display(), c.display);
    EXPECT_EQ(e.display_alternate(), c.display);
  }
}

TEST_F(OperationTest, BodyReadFailures) {
  // A body cut short, a connection closed after part of a 404 body, and one reset after part of a
  // 500 body. Each must become BodyRead, not a decode of the partial bytes.
  const std::vector<ScriptedReply> replies = {
      ScriptedReply::cut_short("{\"status\"", 40),
      ScriptedReply::raw("HTTP/1.1 404 Not Found\r\ncontent-length: 30\r\n\r\n{\"mess").close(),
      ScriptedReply::raw("HTTP/1.1 500 Internal Server Error\r\ncontent-length: 30\r\n\r\n{")
          .reset_connection(),
  };
  for (const ScriptedReply& reply : replies) {
    TestServer server;
    server.add(reply);
    const Client client = make_client(server.base_url());
    const ApiError e = expect_error(send(Operation::kIntents, client, "a"));
    ASSERT_EQ(e.kind(), ApiErrorKind::kBodyRead) << e.display();
    EXPECT_EQ(e.display(), "Invalid Response Body Bytes: request or response body error");
    // The alternate form names the cause the HTTP layer found.
    EXPECT_EQ(e.display_alternate().rfind(e.display() + ": ", 0), 0u) << e.display_alternate();
  }

  TestServer server;
  // The body stalls for 10 s against a 300 ms limit. The timeout must surface as BodyRead, with
  // the cause named in the alternate text.
  server.add(ScriptedReply::stall_in_body("{", 40, milliseconds(10000)));
  const Client client =
      Client::create(server.base_url(), http::ClientLimits{milliseconds(300), milliseconds(300)});
  const ApiError e = expect_error(send(Operation::kProofs, client, "a"));
  EXPECT_EQ(e.display_alternate(),
            "Invalid Response Body Bytes: request or response body error: operation timed out");
}

TEST_F(OperationTest, TransportFailures) {
  // A port nothing listens on, so the connection is refused and the request is never answered.
  const std::string refused = "http://127.0.0.1:" + std::to_string(corvane::testing::unused_port());
  struct Case {
    std::string base;
    std::string display;
    std::string alternate;  // empty: only checked to start with the display and a cause
  };
  // With "" there is no URL at all. "localhost:8080" and the ftp base do form a URL, but the
  // builder rejects them and still names that URL. Only the refused base gets as far as sending.
  const std::vector<Case> cases = {
      {refused, "Communication Error: error sending request for url (" + refused + "/proofs/a)", ""},
      {"", "Communication Error: builder error", ""},
      {"localhost:8080", "Communication Error: builder error for url (localhost:8080/proofs/a)", ""},
      {"ftp://127.0.0.1", "Communication Error: builder error for url (ftp://127.0.0.1/proofs/a)",
       "Communication Error: builder error for url (ftp://127.0.0.1/proofs/a): URL scheme is not "
       "allowed"},
  };
  for (const Case& c : cases) {
    const Client client = make_client(c.base);
    const ApiError e = expect_error(send(Operation::kProofs, client, "a"));
    EXPECT_EQ(e.kind(), ApiErrorKind::kTransport);
    EXPECT_EQ(e.display(), c.display);
    if (!c.alternate.empty()) {
      EXPECT_EQ(e.display_alternate(), c.alternate);
    } else {
      EXPECT_EQ(e.display_alternate().rfind(c.display + ": ", 0), 0u) << e.display_alternate();
    }
  }
}

TEST_F(OperationTest, TenRedirectsAreFollowedAndTheEleventhFails) {
  // /hop/N/... redirects to /hop/N+1 until N reaches `last`, which answers with an ErrorResponse.
  auto serve_chain = [](TestServer& server, int last) {
    // The hop number is read after "/hop/" (substr(5)), and stoi stops at the next '/'. So
    // "/hop/0/intents/a" gives 0, and each redirect drops the rest of the path.
    server.set_handler([last](const RecordedRequest& r) {
      const int n = std::stoi(r.target().substr(5));
      if (n < last) return ScriptedReply::redirect(302, "/hop/" + std::to_string(n + 1));
      return ScriptedReply::status(404, {}, R"({"message":"arrived"})");
    });
  };
  for (Operation op : kBothOperations) {
    TestServer server;
    serve_chain(server, 10);
    // The base carries /hop/0, so the first request is /hop/0/<collection>/a and each redirect
    // moves to /hop/N+1.
    const Client client = make_client(server.url("/hop/0"));
    const ApiError e = expect_error(send(op, client, "a"));
    ASSERT_NE(e.service_response(), nullptr) << e.display();
    EXPECT_EQ(e.service_response()->value.message, "arrived");
    EXPECT_EQ(server.requests().front().target(), "/hop/0/" + collection(op) + "/a");
    // One initial request plus ten followed redirects: 11 requests.
    EXPECT_EQ(server.requests().size(), 11u);
  }
  TestServer server;
  // With last set to 11, /hop/10 answers with an eleventh redirect. The client refuses to follow
  // it, sends nothing more, and names the URL of the last request it made.
  serve_chain(server, 11);
  const Client client = make_client(server.url("/hop/0"));
  const ApiError e = expect_error(send(Operation::kIntents, client, "a"));
  const std::string text =
      "Communication Error: error following redirect for url (" + server.url("/hop/10") + ")";
  EXPECT_EQ(e.kind(), ApiErrorKind::kTransport);
  EXPECT_EQ(e.display(), text);
  EXPECT_EQ(e.display_alternate(), text + ": too many redirects");
  EXPECT_EQ(server.requests().size(), 11u);
}

}  // namespace
}  // namespace corvane::client
