/*
 * Drives HttpClient::get against the loopback TestServer: which statuses have their body read, the
 * exact request line and header lines, URL rejection, redirects with a cap of ten, and transport
 * and body failures. It also checks one deadline over a whole request. Each test builds a client
 * through make_client and calls get with the shared api_headers and api_statuses. It then inspects
 * either a Reply or an HttpError. A Reply holds the status, final url, headers and an optional
 * body that is itself a result. An HttpError holds a category, message and causes. Servers answer
 * from queued scripted replies or from a handler, and record every request they receive.
 */
#include "http/client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/api_request.h"
#include "support/env.h"
#include "support/test_server.h"

namespace corvane::http {
namespace {

using corvane::testing::api_headers;
using corvane::testing::api_statuses;
using corvane::testing::RecordedRequest;
using corvane::testing::ScriptedReply;
using corvane::testing::ServerOptions;
using corvane::testing::TestCerts;
using corvane::testing::TestServer;
using std::chrono::milliseconds;

class HttpClientTest : public ::testing::Test {
 protected:
  // Default limits unless a test needs short ones. In OneDeadlineAcrossRedirects the second limit
  // bounds the whole request, redirects included.
  static HttpClient make_client(ClientLimits limits = {}) {
    Result<HttpClient, std::string> built = HttpClient::build(limits);
    if (!built) throw std::runtime_error(built.error());
    return std::move(built).value();
  }

  // The api_statuses pointer names the statuses whose body is read; per the first test these
  // include 200, 404 and 500, but not 201, 300 or 503.
  static Result<Reply, HttpError> get(HttpClient& client, const std::string& url) {
    return client.get(url, api_headers(), &api_statuses);
  }

  // Joins the message and every cause with " | " for failure output.
  static std::string describe(const HttpError& e) {
    std::string out = e.message();
    for (const std::string& c : e.causes) out += " | " + c;
    return out;
  }

  // The reply, or a test failure naming the error.
  static Reply expect_reply(Result<Reply, HttpError> r) {
    // Records a non-fatal failure and returns a default Reply so the test goes on; later checks
    // then fail against its empty fields.
    if (!r) {
      ADD_FAILURE() << "unexpected error: " << describe(r.error());
      return Reply{};
    }
    return std::move(r).value();
  }

  // The mirror of expect_reply: a reply where an error was due is a failure, and the test goes on
  // with a default HttpError.
  static HttpError expect_error(Result<Reply, HttpError> r) {
    if (r) {
      ADD_FAILURE() << "unexpected reply with status " << r->status;
      return HttpError{};
    }
    return std::move(r).error();
  }

  corvane::testing::CleanNetworkEnv env_;
};

// One client is reused across servers. For statuses outside the set, get must return after the
// head: the 5 s pause is longer than the 2 s limit, so reading that body would end in a time-out,
// not a Reply. Header names are lower-cased and repeats are grouped. X-One 1, x-two a, X-One 2 are
// listed as x-one 1, x-one 2, x-two a.
TEST_F(HttpClientTest, ReadsTheBodyOnlyOfWantedStatuses) {
  struct Case {
    int status;
    bool body_read;
  };
  const std::vector<Case> cases = {{200, true},  {404, true},  {500, true},  {201, false},
                                   {300, false}, {400, false}, {401, false}, {403, false},
                                   {502, false}, {503, false}};
  HttpClient client = make_client({milliseconds(2000), milliseconds(2000)});
  for (const Case& c : cases) {
    TestServer server;
    if (c.body_read) {
      server.add(ScriptedReply::status(c.status, {{"X-One", "1"}, {"x-two", "a"}, {"X-One", "2"}},
                                       "{\"message\":\"m\"}"));
    } else {
      // The head announces a body that never comes: reading it would run into the time limit.
      server.add(ScriptedReply::raw("HTTP/1.1 " + std::to_string(c.status) +
                                    " Whatever\r\nX-One: 1\r\nx-two: a\r\nX-One: 2\r\n"
                                    "content-length: 100\r\n\r\n")
                     .pause(milliseconds(5000)));
    }
    Reply reply = expect_reply(get(client, server.url("/s")));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.url, server.url("/s"));
    // Whether a body is present depends only on the status, not on the announced length.
    ASSERT_EQ(reply.body.has_value(), c.body_read) << c.status;
    if (c.body_read) {
      ASSERT_TRUE(reply.body->ok()) << describe(reply.body->error());
      EXPECT_EQ(reply.body->value(), "{\"message\":\"m\"}");
      EXPECT_EQ(reply.headers.debug_view(),
                R"({"x-one": "1", "x-one": "2", "x-two": "a", "content-length": "15"})");
    } else {
      EXPECT_EQ(reply.headers.debug_view(),
                R"({"x-one": "1", "x-one": "2", "x-two": "a", "content-length": "100"})");
    }
  }
}

// The interim 100 head is dropped with its header. The folded continuation line is joined to the
// one before it with a single space, giving "2 folded".
TEST_F(HttpClientTest, OnlyTheFinalHeadIsKept) {
  TestServer server;
  server.add(ScriptedReply::raw("HTTP/1.1 100 Continue\r\nx-early: 1\r\n\r\n"
                                "HTTP/1.1 200 OK\r\nx-late: 2\r\n\tfolded\r\ncontent-length: 2\r\n\r\nok"));
  HttpClient client = make_client();
  Reply reply = expect_reply(get(client, server.url("/")));
  EXPECT_EQ(reply.headers.debug_view(), R"({"x-late": "2 folded", "content-length": "2"})");
}

// The fragment never reaches the request line, and percent escapes in the path go out as written.
// User information, escapes included, leaves only as an authorization header and never appears in
// reply.url. A user without a password still gets the header. The scheme matches in any case, and
// dot segments are removed: /a/./b/../c becomes /a/c, while "//" is kept.
TEST_F(HttpClientTest, WireHeadersAndTarget) {
  TestServer server;
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  struct Case {
    std::string url;
    std::string request_line;
    std::vector<std::string> headers;
  };
  const std::vector<Case> cases = {
      {server.url("/intents/a%2Fb%5Cc%20d?q=1#frag"), "GET /intents/a%2Fb%5Cc%20d?q=1 HTTP/1.1",
       {"accept: application/json", "api-version: 0.1.0", "host: " + host}},
      {"http://us%65r:p%40ss:w@" + host + "/x//y/", "GET /x//y/ HTTP/1.1",
       {"authorization: Basic dXNlcjpwQHNzOnc=", "accept: application/json", "api-version: 0.1.0",
        "host: " + host}},
      {"http://user@" + host + "/", "GET / HTTP/1.1",
       {"authorization: Basic dXNlcjo=", "accept: application/json", "api-version: 0.1.0",
        "host: " + host}},
      {"HTTP://127.0.0.1:" + std::to_string(server.port()) + "/a/./b/../c", "GET /a/c HTTP/1.1",
       {"accept: application/json", "api-version: 0.1.0", "host: " + host}},
  };
  HttpClient client = make_client();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.add(ScriptedReply::status(200, {}, "{}"));
    Reply reply = expect_reply(get(client, cases[i].url));
    EXPECT_EQ(reply.url.find('@'), std::string::npos) << reply.url;
    // All cases share one server, so request i shows up as the (i+1)-th recorded request.
    ASSERT_TRUE(server.wait_for_requests(i + 1));
    const RecordedRequest req = server.requests()[i];
    EXPECT_EQ(req.request_line(), cases[i].request_line) << cases[i].url;
    EXPECT_EQ(req.header_lines(), cases[i].headers) << cases[i].url;
  }
}

TEST_F(HttpClientTest, DefaultAcceptOnlyWithoutOwn) {
  TestServer server;
  server.add(ScriptedReply::status(200));
  HttpClient client = make_client();
  HeaderMap headers;
  headers.append("api-version", "");
  expect_reply(client.get(server.url("/"), headers, &api_statuses));
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(server.requests()[0].header_lines(),
            (std::vector<std::string>{"api-version:", "accept: */*",
                                      "host: 127.0.0.1:" + std::to_string(server.port())}));
}

TEST_F(HttpClientTest, BuilderErrors) {
  struct Case {
    std::string url;
    std::string message;
    std::vector<std::string> causes;
  };
  const std::vector<Case> cases = {
      {"", "builder error", {"invalid URL"}},
      {"http://[::1", "builder error", {"invalid URL"}},
      {"localhost:8080/intents/x", "builder error for url (localhost:8080/intents/x)", {"URL has no host"}},
      {"mailto:someone@example.com", "builder error for url (mailto:someone@example.com)", {"URL has no host"}},
      {"ftp://u:p@127.0.0.1/x", "builder error for url (ftp://127.0.0.1/x)", {"URL scheme is not allowed"}},
      {"file:///etc/passwd", "builder error for url (file:///etc/passwd)", {"URL scheme is not allowed"}},
      {"WS://127.0.0.1:80/", "builder error for url (ws://127.0.0.1/)", {"URL scheme is not allowed"}},
  };
  HttpClient client = make_client();
  for (const Case& c : cases) {
    HttpError e = expect_error(get(client, c.url));
    EXPECT_EQ(e.category, ErrorCategory::kBuilder) << c.url;
    EXPECT_EQ(e.message(), c.message) << c.url;
    EXPECT_EQ(e.causes, c.causes) << c.url;
  }
}

// Serves /r/<n> as a redirect to /r/<n+1> and anything else as 200 "end".
void serve_redirect_chain(TestServer& server, int status = 302) {
  // Paths under /r/ redirect to the next number; std::stoi reads the digits after the prefix, so
  // /r/3 goes to /r/4.
  server.set_handler([status](const RecordedRequest& r) {
    const std::string t = r.target();
    if (t.rfind("/r/", 0) == 0) {
      return ScriptedReply::redirect(status, "/r/" + std::to_string(std::stoi(t.substr(3)) + 1));
    }
    return ScriptedReply::status(200, {}, "end");
  });
}

// For each redirect status, /r/0 to /r/10 is ten redirects and 11 requests, ending at 200, with
// reply.url the last URL. With the endless chain, the 11th reply is an 11th redirect, which is
// refused. The error names /r/10, the URL whose reply was refused.
TEST_F(HttpClientTest, FollowsTenRedirectsAndFailsOnTheEleventh) {
  for (int status : {301, 302, 303, 307, 308}) {
    TestServer server;
    server.set_handler([status](const RecordedRequest& r) {
      const int n = std::stoi(r.target().substr(3));
      return n < 10 ? ScriptedReply::redirect(status, "/r/" + std::to_string(n + 1))
                    : ScriptedReply::status(200, {{"x-n", std::to_string(n)}}, "end");
    });
    HttpClient client = make_client();
    Reply reply = expect_reply(get(client, server.url("/r/0")));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.url, server.url("/r/10"));
    EXPECT_EQ(reply.headers.values("x-n"), std::vector<std::string>{"10"});
    EXPECT_EQ(server.requests().size(), 11u) << status;
  }

  TestServer server;
  serve_redirect_chain(server);
  HttpClient client = make_client();
  HttpError e = expect_error(get(client, server.url("/r/0")));
  EXPECT_EQ(e.category, ErrorCategory::kRedirect);
  EXPECT_EQ(e.message(), "error following redirect for url (" + server.url("/r/10") + ")");
  EXPECT_EQ(e.causes, std::vector<std::string>{"too many redirects"});
  EXPECT_EQ(server.requests().size(), 11u);
}

TEST_F(HttpClientTest, RedirectTargets) {
  TestServer other;
  other.set_handler([](const RecordedRequest&) { return ScriptedReply::status(200, {}, "other"); });
  TestServer server;
  const std::string other_url = other.url("/there?x=1");
  // The handler captures other_url by reference; the string lives until the end of the test, which
  // outlasts the server.
  server.set_handler([&](const RecordedRequest& r) {
    const std::string t = r.target();
    if (t == "/a/b") return ScriptedReply::redirect(302, "c?d=%2F#f");
    if (t == "/away") return ScriptedReply::redirect(307, other_url);
    if (t == "/ftp") return ScriptedReply::redirect(301, "ftp://127.0.0.1/file");
    if (t == "/bad") return ScriptedReply::redirect(302, "http://[oops");
    if (t == "/none") return ScriptedReply::status(302, {}, "no location");
    return ScriptedReply::status(200, {}, "here");
  });
  HttpClient client = make_client();

  Reply relative = expect_reply(get(client, server.url("/a/b")));
  // The relative "c?d=%2F#f" resolves against /a/b to /a/c. The fragment stays in reply.url but is
  // left out of the request line.
  EXPECT_EQ(relative.url, server.url("/a/c?d=%2F#f"));
  EXPECT_EQ(server.requests().back().request_line(), "GET /a/c?d=%2F HTTP/1.1");

  // Credentials go with the request only while scheme, host and port stay the same.
  const std::string with_user = "http://u:p@127.0.0.1:" + std::to_string(server.port());
  Reply away = expect_reply(get(client, with_user + "/away"));
  EXPECT_EQ(away.url, other_url);
  EXPECT_EQ(away.body->value(), "other");
  // The first request carried the credentials; the redirect to the other server's port arrives
  // without them.
  EXPECT_EQ(server.requests().back().header_lines()[0], "authorization: Basic dTpw");
  EXPECT_EQ(other.requests().back().header_lines(),
            (std::vector<std::string>{"accept: application/json", "api-version: 0.1.0",
                                      "host: 127.0.0.1:" + std::to_string(other.port())}));
  expect_reply(get(client, with_user + "/a/b"));
  EXPECT_EQ(server.requests().back().header_lines()[0], "authorization: Basic dTpw");

  // A redirect to a disallowed scheme fails like a bad URL, naming the Location target.
  HttpError ftp = expect_error(get(client, server.url("/ftp")));
  EXPECT_EQ(ftp.message(), "builder error for url (ftp://127.0.0.1/file)");
  EXPECT_EQ(ftp.causes, std::vector<std::string>{"URL scheme is not allowed"});

  // A redirect status without a usable Location is the final reply.
  for (const char* path : {"/bad", "/none"}) {
    Reply reply = expect_reply(get(client, server.url(path)));
    EXPECT_EQ(reply.status, 302) << path;
    // 302 is outside api_statuses, so these final replies carry no body.
    EXPECT_FALSE(reply.body.has_value()) << path;
  }
}

// All are kRequest errors whose message names the requested URL. Only the stall, 3 s against a 500
// ms limit, gives "operation timed out"; the others give one other non-empty cause.
TEST_F(HttpClientTest, TransportFailuresBeforeTheFinalHead) {
  struct Case {
    const char* what;
    ScriptedReply reply;
    std::vector<std::string> causes;  // empty: any one non-empty cause
  };
  const std::vector<Case> cases = {
      {"stall before the head", ScriptedReply::stall_before_head(milliseconds(3000)),
       {"operation timed out"}},
      {"closed inside the head", ScriptedReply::close_in_head("HTTP/1.1 200 OK\r\nContent-Le"), {}},
      {"closed before anything", ScriptedReply().close(), {}},
      {"reset", ScriptedReply::reset(), {}},
      {"not HTTP", ScriptedReply::raw("hello\r\n\r\n").close(), {}},
  };
  HttpClient client = make_client({milliseconds(500), milliseconds(500)});
  for (const Case& c : cases) {
    TestServer server;
    server.add(c.reply);
    HttpError e = expect_error(get(client, server.url("/x")));
    EXPECT_EQ(e.category, ErrorCategory::kRequest) << c.what;
    EXPECT_EQ(e.message(), "error sending request for url (" + server.url("/x") + ")") << c.what;
    if (c.causes.empty()) {
      ASSERT_EQ(e.causes.size(), 1u) << c.what;
      EXPECT_FALSE(e.causes[0].empty()) << c.what;
      EXPECT_NE(e.causes[0], "operation timed out") << c.what;
    } else {
      EXPECT_EQ(e.causes, c.causes) << c.what;
    }
  }

  // A port nobody listens on fails the same way, with the message naming the URL.
  const std::uint16_t port = corvane::testing::unused_port();
  const std::string refused = "http://127.0.0.1:" + std::to_string(port) + "/";
  HttpError e = expect_error(get(client, refused));
  EXPECT_EQ(e.message(), "error sending request for url (" + refused + ")");
}

// The head arrives intact, so get itself succeeds; the failure lives in reply.body as a kBody
// error with one cause.
TEST_F(HttpClientTest, BodyFailuresAfterTheFinalHead) {
  struct Case {
    const char* what;
    ScriptedReply reply;
    std::string cause;  // empty: any non-empty cause other than the time-out
  };
  const std::vector<Case> cases = {
      {"stall in the body", ScriptedReply::stall_in_body("{\"me", 20, milliseconds(3000)),
       "operation timed out"},
      {"cut short", ScriptedReply::cut_short("{\"me", 20), ""},
      {"reset in the body", ScriptedReply::raw("HTTP/1.1 404 Not Found\r\ncontent-length: 9\r\n\r\n{")
                                .reset_connection(),
       ""},
      // Far more than any buffer made ready up front: the little that comes is still cut short.
      {"announced in petabytes", ScriptedReply::cut_short("{\"me", std::size_t{1} << 50), ""},
  };
  HttpClient client = make_client({milliseconds(500), milliseconds(500)});
  for (const Case& c : cases) {
    TestServer server;
    server.add(c.reply);
    Reply reply = expect_reply(get(client, server.url("/x")));
    ASSERT_TRUE(reply.body.has_value()) << c.what;
    ASSERT_FALSE(reply.body->ok()) << c.what;
    const HttpError& e = reply.body->error();
    EXPECT_EQ(e.category, ErrorCategory::kBody) << c.what;
    EXPECT_EQ(e.message(), "request or response body error") << c.what;
    ASSERT_EQ(e.causes.size(), 1u) << c.what;
    if (c.cause.empty()) {
      EXPECT_NE(e.causes[0], "operation timed out") << c.what;
      EXPECT_FALSE(e.causes[0].empty()) << c.what;
    } else {
      EXPECT_EQ(e.causes[0], c.cause) << c.what;
    }
  }
}

// The announced length only makes the body's room ready before it arrives; the body read is the
// same whether the head announces it or the connection's end delimits it, also for a body of
// several megabytes, whose room is made ready on huge pages.
TEST_F(HttpClientTest, BodiesArriveWholeWithOrWithoutAnnouncedLength) {
  // 6 << 20 is 6,291,456 bytes. Byte i is 'a' + (i*7 % 26); for i = 4 that is 28 % 26 = 2, so 'c'.
  // A lost or misplaced chunk then shows as a mismatch.
  std::string large(6 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i * 7 % 26);
  struct Case {
    const char* what;
    const std::string* body;
    bool announced;
  };
  const std::string small = "{\"message\":\"m\"}";
  const Case cases[] = {
      {"small, announced", &small, true},
      {"small, until the end", &small, false},
      {"large, announced", &large, true},
      {"large, until the end", &large, false},
  };
  HttpClient client = make_client({milliseconds(5000), milliseconds(5000)});
  for (const Case& c : cases) {
    TestServer server;
    // With content-length announced, the head gives the size. Otherwise connection: close is sent,
    // and the server closing the connection ends the body.
    const std::string head = c.announced ? "HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(c.body->size()) + "\r\n\r\n"
                                         : "HTTP/1.1 200 OK\r\nconnection: close\r\n\r\n";
    server.add(ScriptedReply::raw(head + *c.body).close());
    Reply reply = expect_reply(get(client, server.url("/s")));
    ASSERT_TRUE(reply.body.has_value()) << c.what;
    ASSERT_TRUE(reply.body->ok()) << c.what << ": " << describe(reply.body->error());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing megabytes of body.
    EXPECT_TRUE(reply.body->value() == *c.body) << c.what;
  }
}

// The second limit is 450 ms and each hop pauses 300 ms. The first hop ends near 300 ms, and the
// second would end near 600 ms. The time-out therefore strikes inside the second hop, and the
// error names /next.
TEST_F(HttpClientTest, OneDeadlineAcrossRedirects) {
  // Each hop alone fits the limit; together they do not.
  TestServer server;
  server.add(ScriptedReply().pause(milliseconds(300)).send(
      "HTTP/1.1 302 Found\r\nlocation: /next\r\ncontent-length: 0\r\n\r\n"));
  server.add(ScriptedReply().pause(milliseconds(300)).send(
      "HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n"));
  HttpClient client = make_client({milliseconds(2000), milliseconds(450)});
  HttpError e = expect_error(get(client, server.url("/first")));
  EXPECT_EQ(e.message(), "error sending request for url (" + server.url("/next") + ")");
  EXPECT_EQ(e.causes, std::vector<std::string>{"operation timed out"});
}

}  // namespace
}  // namespace corvane::http
