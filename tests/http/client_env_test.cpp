// The client's settings that come from the environment: proxies and trusted certificates. Each
// test sets the variables before it builds the client, which reads them once.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/client.h"
#include "support/api_request.h"
#include "support/env.h"
#include "support/test_server.h"

namespace corvane::http {
namespace {

using corvane::testing::api_headers;
using corvane::testing::api_statuses;
using corvane::testing::CleanNetworkEnv;
using corvane::testing::ScopedEnv;
using corvane::testing::ScriptedReply;
using corvane::testing::ServerOptions;
using corvane::testing::TestCerts;
using corvane::testing::TestServer;
using std::chrono::milliseconds;

// Every test sets its variables through env_ or a ScopedEnv before calling make_client, since the
// client reads them when it is built.
class ClientEnvTest : public ::testing::Test {
 protected:
  // Builds a client with 3 s limits and throws on a build error, so a test stops at once instead
  // of using an unbuilt client.
  static HttpClient make_client() {
    Result<HttpClient, std::string> built = HttpClient::build({milliseconds(3000), milliseconds(3000)});
    if (!built) throw std::runtime_error(built.error());
    return std::move(built).value();
  }
  static TestCerts& certs() { return TestCerts::shared(); }

  CleanNetworkEnv env_;
};

// Each case starts an origin and a proxy, sets the listed variables with "P" replaced by the
// proxy's URL, then sees which body came back. Upper case wins even when empty, and HTTPS_PROXY is
// ignored for http. NO_PROXY and no_proxy exempt the origin. With REQUEST_METHOD set, HTTP_PROXY
// is skipped but http_proxy is still used.
TEST_F(ClientEnvTest, PlainProxyChoice) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    bool via_proxy;
  };
  // "P" stands for the proxy's address.
  const std::vector<Case> cases = {
      {"none", {}, false},
      {"HTTP_PROXY", {{"HTTP_PROXY", "P"}}, true},
      {"http_proxy", {{"http_proxy", "P"}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", "P"}}, true},
      {"all_proxy", {{"all_proxy", "P"}}, true},
      {"HTTPS_PROXY is for https only", {{"HTTPS_PROXY", "P"}}, false},
      {"upper case wins, even empty", {{"HTTP_PROXY", ""}, {"http_proxy", "P"}}, false},
      {"NO_PROXY", {{"HTTP_PROXY", "P"}, {"NO_PROXY", "127.0.0.1"}}, false},
      {"no_proxy", {{"HTTP_PROXY", "P"}, {"no_proxy", "*"}}, false},
      {"CGI ignores HTTP_PROXY", {{"HTTP_PROXY", "P"}, {"REQUEST_METHOD", "GET"}}, false},
      {"CGI keeps http_proxy", {{"http_proxy", "P"}, {"REQUEST_METHOD", "GET"}}, true},
  };
  for (const Case& c : cases) {
    TestServer origin;
    TestServer proxy;
    origin.add(ScriptedReply::status(200, {}, "origin"));
    proxy.add(ScriptedReply::status(200, {}, "proxy"));
    // The variables stay set until the end of the iteration, after the client has been built and
    // has used them.
    std::vector<std::unique_ptr<ScopedEnv>> scoped;
    for (const auto& [name, value] : c.env) {
      scoped.push_back(std::make_unique<ScopedEnv>(name, value == "P" ? proxy.base_url() : value));
    }
    HttpClient client = make_client();
    Result<Reply, HttpError> r = client.get(origin.url("/x"), api_headers(), &api_statuses);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message();
    ASSERT_TRUE(r->body && r->body->ok()) << c.what;
    EXPECT_EQ(r->body->value(), c.via_proxy ? "proxy" : "origin") << c.what;
    // Even through the proxy, the reply's url is the origin's.
    EXPECT_EQ(r->url, origin.url("/x")) << c.what;
    if (c.via_proxy) {
      ASSERT_EQ(proxy.requests().size(), 1u) << c.what;
      // Through a plain proxy the request line carries the absolute origin URL, and the host
      // header still names the origin, not the proxy.
      EXPECT_EQ(proxy.requests()[0].request_line(), "GET " + origin.url("/x") + " HTTP/1.1");
      EXPECT_EQ(proxy.requests()[0].header_lines(),
                (std::vector<std::string>{"accept: application/json", "api-version: 0.1.0",
                                          "host: 127.0.0.1:" + std::to_string(origin.port())}))
          << c.what;
    }
  }
}

TEST_F(ClientEnvTest, HttpsWithTheTestCa) {
  TestServer server(ServerOptions{certs().good()});
  server.add(ScriptedReply::status(200, {}, "secure"));
  env_.set("SSL_CERT_FILE", certs().ca_file());
  HttpClient client = make_client();
  Result<Reply, HttpError> r = client.get(server.url("/s"), api_headers(), &api_statuses);
  ASSERT_TRUE(r.ok()) << r.error().message() << " | " << r.error().causes.at(0);
  EXPECT_EQ(r->body->value(), "secure");
  ASSERT_TRUE(server.wait_for_requests(1));
  // The host header is the last line the client sends.
  EXPECT_EQ(server.requests()[0].header_lines().back(),
            "host: 127.0.0.1:" + std::to_string(server.port()));
}

// Two cases: a wrong-name certificate with the CA trusted, and a good certificate without it. Both
// end in the generic sending error with one cause mentioning SSL, and no request is recorded
// because the handshake fails first.
TEST_F(ClientEnvTest, HttpsRefusesUntrustedOrWrongName) {
  struct Case {
    const char* what;
    bool wrong_name;
    bool trust_ca;
  };
  // Each case sets SSL_CERT_FILE only when trust_ca is true, and the ScopedEnv ends with the
  // iteration.
  for (const Case& c : {Case{"wrong name", true, true}, Case{"unknown CA", false, false}}) {
    TestServer server(ServerOptions{c.wrong_name ? certs().wrong_name() : certs().good()});
    server.add(ScriptedReply::status(200, {}, "secure"));
    std::optional<ScopedEnv> ca;
    if (c.trust_ca) ca.emplace("SSL_CERT_FILE", certs().ca_file());
    HttpClient client = make_client();
    Result<Reply, HttpError> r = client.get(server.url("/s"), api_headers(), &api_statuses);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), "error sending request for url (" + server.url("/s") + ")")
        << c.what;
    ASSERT_EQ(r.error().causes.size(), 1u);
    EXPECT_NE(r.error().causes[0].find("SSL"), std::string::npos) << r.error().causes[0];
    EXPECT_TRUE(server.requests().empty()) << c.what;
  }
}

// HTTP_PROXY points at port 9 and would make the request fail if it were used for https. The proxy
// must see only a CONNECT naming the origin's authority. The credentials in the URL reach the
// origin inside the tunnel as the first header.
TEST_F(ClientEnvTest, HttpsThroughAConnectProxy) {
  TestServer origin(ServerOptions{certs().good()});
  origin.add(ScriptedReply::status(200, {}, "tunnelled"));
  TestServer proxy(ServerOptions{std::nullopt, /*tunnel=*/true});
  env_.set("SSL_CERT_FILE", certs().ca_file());
  env_.set("HTTPS_PROXY", proxy.base_url());
  env_.set("HTTP_PROXY", "http://127.0.0.1:9");  // never used for https
  HttpClient client = make_client();
  Result<Reply, HttpError> r = client.get("https://u:p@127.0.0.1:" + std::to_string(origin.port()) + "/t",
                                          api_headers(), &api_statuses);
  ASSERT_TRUE(r.ok()) << r.error().message() << " | " << r.error().causes.at(0);
  EXPECT_EQ(r->body->value(), "tunnelled");
  ASSERT_EQ(proxy.requests().size(), 1u);
  const std::string authority = "127.0.0.1:" + std::to_string(origin.port());
  EXPECT_EQ(proxy.requests()[0].request_line(), "CONNECT " + authority + " HTTP/1.1");
  // Our own headers and the credentials are for the origin only.
  for (const std::string& line : proxy.requests()[0].header_lines()) {
    EXPECT_EQ(line.find("authorization"), std::string::npos) << line;
    EXPECT_EQ(line.find("api-version"), std::string::npos) << line;
  }
  ASSERT_EQ(origin.requests().size(), 1u);
  EXPECT_EQ(origin.requests()[0].header_lines(),
            (std::vector<std::string>{"authorization: Basic dTpw", "accept: application/json",
                                      "api-version: 0.1.0", "host: " + authority}));
}

}  // namespace
}  // namespace corvane::http
