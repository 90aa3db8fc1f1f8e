// What no input can make the client do: show the user information of a URL, send an id outside
// its one path segment, or talk to an https URL without verified TLS.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/builder.h"
#include "client/client.h"
#include "support/env.h"
#include "support/test_server.h"

namespace corvane::client {
namespace {

using corvane::testing::RecordedRequest;
using corvane::testing::ScopedEnv;
using corvane::testing::ScriptedReply;
using corvane::testing::ServerOptions;
using corvane::testing::TestCerts;
using corvane::testing::TestServer;
using std::chrono::milliseconds;

TestCerts& certs() { return TestCerts::shared(); }

class SecurityTest : public ::testing::Test {
 protected:
  // The display texts of the failure of one intents request, plain and alternate.
  static std::string failure_texts(const std::string& base_url, const std::string& id = "x",
                                   milliseconds limit = milliseconds(3000)) {
    const Client client = Client::create(base_url, http::ClientLimits{limit, limit});
    auto reply = IntentsGet(client).intent_id(IntentId(id)).send();
    if (reply) return "(success)";
    return reply.error().display() + "\n" + reply.error().display_alternate();
  }
  corvane::testing::CleanNetworkEnv env_;
};

TEST_F(SecurityTest, UserInfoNeverAppearsInAFailureText) {
  const std::string secret = "s3cret";
  // Every kind of failure a request with user information can end in, the URLs the texts show
  // included: the request URL, a redirect target, the URL of an unexpected reply.
  struct Case {
    const char* what;
    std::vector<ScriptedReply> replies;  // empty: no server at all
    std::string base_scheme = "http";
    std::string expected_start;          // the plain display text starts with this
  };
  const std::string refused_port = std::to_string(corvane::testing::unused_port());
  const std::vector<Case> cases = {
      {"refused", {}, "http", "Communication Error: error sending request for url (http://127.0.0.1:"},
      {"refused scheme", {}, "ftp", "Communication Error: builder error for url (ftp://127.0.0.1:"},
      {"unexpected status", {ScriptedReply::status(503, {{"x", "y"}}, "busy")}, "http",
       "Unexpected Response: Response { url: \"http://127.0.0.1:"},
      {"redirected, then unexpected status",
       {ScriptedReply::redirect(302, "/other"), ScriptedReply::status(503)}, "http",
       "Unexpected Response: Response { url: \"http://127.0.0.1:"},
      {"redirect target with its own user info, refused",
       {ScriptedReply::redirect(302, "http://other:" + secret + "@127.0.0.1:" + refused_port + "/")},
       "http", "Communication Error: error sending request for url (http://127.0.0.1:" + refused_port},
      {"service error", {ScriptedReply::status(404, {}, R"({"message":"gone"})")}, "http",
       "Error Response: status: 404 Not Found"},
      {"undecodable body", {ScriptedReply::status(200, {}, "{}")}, "http", "Invalid Response Payload"},
      {"body cut short", {ScriptedReply::cut_short("{", 10)}, "http", "Invalid Response Body Bytes"},
  };
  for (const Case& c : cases) {
    std::optional<TestServer> server;
    std::string authority = "127.0.0.1:" + refused_port;
    if (!c.replies.empty()) {
      server.emplace();
      authority = "127.0.0.1:" + std::to_string(server->port());
    }
    for (const std::string& userinfo : std::vector<std::string>{"user:" + secret, "user:s3%63ret", "us%65r", ":" + secret}) {
      if (server)
        for (const ScriptedReply& r : c.replies) server->add(r);
      const std::string texts = failure_texts(c.base_scheme + "://" + userinfo + "@" + authority);
      EXPECT_EQ(texts.rfind(c.expected_start, 0), 0u) << c.what << ": " << texts;
      for (const std::string& leak : {secret, std::string("s3%63ret"), std::string("user"),
                                       std::string("us%65r"), std::string("@")})
        EXPECT_EQ(texts.find(leak), std::string::npos) << c.what << " shows " << leak << ": " << texts;
    }
  }
}

TEST_F(SecurityTest, TheIdStaysInItsPathSegment) {
  struct Case {
    std::string id;
    std::string target;  // empty: refused, nothing is sent
  };
  const std::vector<Case> cases = {
      {".", ""},
      {"..", ""},
      {"/", "/intents/%2F"},
      {"\\", "/intents/%5C"},
      {"%2e%2e", "/intents/%252e%252e"},
      {"%2E", "/intents/%252E"},
      {"../admin", "/intents/..%2Fadmin"},
      {"..\\admin", "/intents/..%5Cadmin"},
      {"./", "/intents/.%2F"},
      {"a\r\nx-injected: 1", "/intents/a%0D%0Ax-injected:%201"},
      {"\r\n\r\nGET / HTTP/1.1", "/intents/%0D%0A%0D%0AGET%20%2F%20HTTP%2F1.1"},
      {std::string("\x01\t\x1f\x7f", 4), "/intents/%01%09%1F%7F"},
      {"?q=1#f", "/intents/%3Fq=1%23f"},
      {"\xc3\xa9\xff", "/intents/%C3%A9%FF"},
  };
  TestServer server;
  server.set_handler([](const RecordedRequest&) { return ScriptedReply::status(404, {}, R"({"message":"m"})"); });
  const std::string host_line = "host: 127.0.0.1:" + std::to_string(server.port());
  for (const Case& c : cases) {
    const std::size_t before = server.requests().size();
    const std::string texts = failure_texts(server.base_url(), c.id);
    if (c.target.empty()) {
      EXPECT_EQ(texts.rfind("Invalid Request: intent_id \"" + c.id + "\" cannot form a path segment", 0), 0u)
          << texts;
      EXPECT_EQ(server.requests().size(), before) << c.id;
      continue;
    }
    ASSERT_TRUE(server.wait_for_requests(before + 1)) << c.id;
    const RecordedRequest request = server.requests().back();
    EXPECT_EQ(request.request_line(), "GET " + c.target + " HTTP/1.1") << c.id;
    EXPECT_EQ(request.header_lines(),
              (std::vector<std::string>{"accept: application/json", "api-version: 0.1.0", host_line}))
        << c.id;
  }
  // One connection, one request per id: nothing was smuggled in as a second request.
  EXPECT_EQ(server.requests().size(), cases.size() - 2);
}

TEST_F(SecurityTest, HttpsIsNeverDowngradedNorUnverified) {
  // A plain HTTP server behind an https URL: the handshake fails and no request goes out in
  // plain text, whatever the case of the scheme. (The server waits for a request head that never
  // comes, so the short limit ends the handshake.)
  for (const char* scheme : {"https", "HTTPS", "hTTps"}) {
    TestServer plain;
    plain.set_handler([](const RecordedRequest&) { return ScriptedReply::status(200, {}, R"({"status":"expired"})"); });
    const std::string base = std::string(scheme) + "://127.0.0.1:" + std::to_string(plain.port());
    EXPECT_EQ(failure_texts(base, "x", milliseconds(300)).rfind("Communication Error: error sending request for url (https://127.0.0.1:", 0), 0u)
        << scheme;
    for (const std::string& bytes : plain.connections())
      EXPECT_EQ(bytes.find("GET "), std::string::npos) << scheme << ": " << bytes;
  }

  // The environment can point trust elsewhere but cannot switch verification off: trust sources
  // that do not exist, are empty or are not read at all leave the test CA untrusted.
  TestServer tls(ServerOptions{certs().good()});
  tls.set_handler([](const RecordedRequest&) { return ScriptedReply::status(200, {}, R"({"status":"expired"})"); });
  const std::string expected =
      "Communication Error: error sending request for url (" + tls.url("/intents/x") + ")";
  struct EnvCase {
    const char* name;
    std::string value;
  };
  const std::vector<EnvCase> env_cases = {
      {"SSL_CERT_FILE", "/nonexistent/ca.pem"},
      {"SSL_CERT_FILE", "/dev/null"},
      {"SSL_CERT_FILE", ""},
      {"SSL_CERT_DIR", "/nonexistent"},
      {"CURL_CA_BUNDLE", "/nonexistent/ca.pem"},
      {"CURL_CA_BUNDLE", certs().ca_file()},
      {"CURL_SSL_NO_VERIFY", "1"},
  };
  for (const EnvCase& e : env_cases) {
    ScopedEnv set(e.name, e.value);
    const std::string texts = failure_texts(tls.base_url());
    EXPECT_EQ(texts.substr(0, texts.find('\n')), expected) << e.name << "=" << e.value;
  }
  EXPECT_TRUE(tls.requests().empty());

  // The control: the same server is reached once its CA is trusted.
  ScopedEnv trust("SSL_CERT_FILE", certs().ca_file());
  EXPECT_EQ(failure_texts(tls.base_url()), "(success)");
}

}  // namespace
}  // namespace corvane::client
