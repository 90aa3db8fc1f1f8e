#include "http/url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"
#include "json/value.h"

namespace corvane::http {
namespace {

// A conformance data file: a JSON array whose objects are the cases and whose strings are
// comments between them. A file that does not read is a broken checkout: it throws.
json::Array read_cases(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  json::Parsed<json::Value> data =
      json::read_body(text, [](json::Reader& r) { return r.read_value(); });
  if (!data) throw std::runtime_error(path + ": " + data.error().to_string());
  const json::Array* items = data->as_array();
  if (!items) throw std::runtime_error(path + ": not an array");
  return *items;
}

// The member `key` of a case object, or nullptr when it has none.
const json::Value* member(const json::Value& test, std::string_view key) {
  const json::Object& members = *test.as_object();
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

// The string member `key`; a case without it, or with another type there, is broken data.
const std::string& text_of(const json::Value& test, std::string_view key) {
  const json::Value* value = member(test, key);
  const std::string* text = value ? value->as_string() : nullptr;
  if (!text) throw std::runtime_error("case without the string member " + std::string(key));
  return *text;
}

// The URL's parts as the web platform's URL object shows them, so that conformance data can be
// compared part by part.
struct Parts {
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
};

Parts parts_of(const Url& url) {
  Parts p;
  p.href = url.href();
  p.protocol = url.scheme + ":";
  p.username = url.username;
  p.password = url.password;
  p.hostname = url.host.value_or("");
  p.port = url.port ? std::to_string(*url.port) : "";
  p.host = p.hostname + (url.port ? ":" + p.port : "");
  p.pathname = url.path_text();
  p.search = url.query && !url.query->empty() ? "?" + *url.query : "";
  p.hash = url.fragment && !url.fragment->empty() ? "#" + *url.fragment : "";
  return p;
}

// Describes how `url` differs from the expected parts in `expected`; empty when it does not.
std::string mismatch(const Url& url, const json::Value& expected) {
  const Parts p = parts_of(url);
  const std::pair<const char*, const std::string*> fields[] = {
      {"href", &p.href},     {"protocol", &p.protocol}, {"username", &p.username}, {"password", &p.password},
      {"host", &p.host},     {"hostname", &p.hostname}, {"port", &p.port},         {"pathname", &p.pathname},
      {"search", &p.search}, {"hash", &p.hash},
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!member(expected, name)) continue;
    const std::string& want = text_of(expected, name);
    if (*value != want) out += std::string(" ") + name + ": got \"" + *value + "\" want \"" + want + "\";";
  }
  return out;
}

// The conformance cases this client does not run, and why. Empty: every case applies.
std::string skip_reason(const json::Value& /*test*/) { return {}; }

TEST(UrlConformance, UrlTestData) {
  const json::Array data = read_cases(CORVANE_TESTDATA_DIR "/wpt-url/urltestdata.json");
  int passed = 0;
  int skipped = 0;
  std::vector<std::string> failures;
  for (const json::Value& test : data) {
    if (!test.as_object()) continue;  // comments between the cases
    if (!skip_reason(test).empty()) {
      ++skipped;
      continue;
    }
    const std::string& input = text_of(test, "input");
    std::optional<Url> base;
    if (const json::Value* base_text = member(test, "base"); base_text && !base_text->is_null()) {
      base = parse_url(text_of(test, "base"));
      if (!base) {
        failures.push_back("base does not parse: " + text_of(test, "base"));
        continue;
      }
    }
    const std::optional<Url> url = parse_url(input, base ? &*base : nullptr);
    const json::Value* failure = member(test, "failure");
    const bool want_failure = failure && failure->as_bool() && *failure->as_bool();
    std::string problem;
    if (want_failure) {
      if (url) problem = " parsed as \"" + url->href() + "\" but should fail";
    } else if (!url) {
      problem = " failed, want \"" + text_of(test, "href") + "\"";
    } else {
      problem = mismatch(*url, test);
      // The serialisation must be stable: it parses back to itself.
      const auto again = parse_url(url->href());
      if (!again || again->href() != url->href()) problem += " href does not parse back to itself;";
    }
    if (problem.empty()) {
      ++passed;
    } else {
      failures.push_back("\"" + input + "\"" + problem);
    }
  }
  for (const auto& f : failures) ADD_FAILURE() << f;
  std::printf("urltestdata: %d passed, %zu failed, %d skipped\n", passed, failures.size(), skipped);
}

// Domains whose IDNA status changed after the Unicode version of the IDNA table in Debian's ICU
// (72, Unicode 15.0): newer tables map U+1E9E to "\u00df" instead of "ss", make U+180E and
// U+206B ignored, and U+04C0, U+2F868 and U+2183 valid or mapped. We pass them through ICU unchanged rather
// than patch its table, so these follow the system's ICU.
std::string toascii_skip_reason(const std::string& input) {
  static const char* const kNewerIdnaTable[] = {
      "look\u180eout.net", "look\u206bout.net", "\u04c0.com",     "\U0002f868.com",
      "\u2183.com",        "\u1e9e.com",        "\u1e9e.foo.com",
  };
  for (const char* text : kNewerIdnaTable) {
    if (input == text) return "IDNA table newer than ICU 72";
  }
  return {};
}

// Each domain is tried as the host of an https URL, as the data intends.
TEST(UrlConformance, ToAscii) {
  const json::Array data = read_cases(CORVANE_TESTDATA_DIR "/wpt-url/toascii.json");
  int passed = 0;
  int skipped = 0;
  for (const json::Value& test : data) {
    if (!test.as_object()) continue;
    const std::string& input = text_of(test, "input");
    if (!toascii_skip_reason(input).empty()) {
      ++skipped;
      continue;
    }
    const json::Value* output = member(test, "output");
    if (!output) throw std::runtime_error("case without an output: " + input);
    const auto url = parse_url("https://" + input + "/x");
    if (output->is_null()) {
      EXPECT_FALSE(url) << input << " parsed as " << url->href();
    } else if (!url) {
      ADD_FAILURE() << input << " failed, want " << text_of(test, "output");
    } else {
      EXPECT_EQ(url->host.value_or("<none>"), text_of(test, "output")) << input;
      EXPECT_EQ(url->path_text(), "/x") << input;
    }
    ++passed;
  }
  std::printf("toascii: %d checked, %d skipped\n", passed, skipped);
  EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace corvane::http

namespace corvane::http {
namespace {

struct ParseCase {
  const char* input;
  const char* href;  // nullptr: the input must not parse
};

// Parses each input, against `base` when one is given: it must serialise to its href, or not
// parse at all.
void expect_hrefs(std::span<const ParseCase> cases, const Url* base = nullptr) {
  for (const ParseCase& c : cases) {
    const auto url = parse_url(c.input, base);
    if (c.href == nullptr) {
      EXPECT_FALSE(url) << "\"" << c.input << "\" parsed as " << url->href();
    } else if (!url) {
      ADD_FAILURE() << "\"" << c.input << "\" did not parse";
    } else {
      EXPECT_EQ(url->href(), c.href) << c.input;
    }
  }
}

// Request URLs and near misses as users type them into the server address.
TEST(UrlParse, AbsoluteUrls) {
  const ParseCase cases[] = {
      {"http://user:p%40ss@127.0.0.1:80/a/../b?q#f", "http://user:p%40ss@127.0.0.1/b?q#f"},
      {"HTTP://EXAMPLE.com:8080//x", "http://example.com:8080//x"},
      {"localhost:8080/intents/x", "localhost:8080/intents/x"},
      {"", nullptr},
      {"http://", nullptr},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"https://b\xc3\xbc"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
      {"ftp://h/x", "ftp://h/x"},
      {"http://h/a b", "http://h/a%20b"},
      // Surrounding C0 controls and spaces go, tabs and newlines anywhere go.
      {" \x01http://h/\tx\n?y\r \x1f", "http://h/x?y"},
      {"http://h", "http://h/"},
      {"https://h:443/", "https://h/"},
      {"http://h:0080/", "http://h/"},
      {"http://h:8080?q", "http://h:8080/?q"},
      {"http://h:65535/", "http://h:65535/"},
      {"http://h:65536/", nullptr},
      {"http://h:8o/", nullptr},
      {"http://h:/", "http://h/"},
      {"http://:8080/", nullptr},
      {"http://@h/", "http://h/"},
      {"http://u@/", nullptr},
      {"http://a@b@h/", "http://a%40b@h/"},
      {"http://u:p:q@h/", "http://u:p%3Aq@h/"},
      {"http://u ser:p\"w@h/", "http://u%20ser:p%22w@h/"},
      {"http:\\\\h\\a\\b", "http://h/a/b"},
      {"http:h/x", "http://h/x"},
      {"http://h/a/./b/../../c", "http://h/c"},
      {"http://h/a/%2e%2E/b/%2e", "http://h/b/"},
      {"http://h/a/..", "http://h/"},
      {"http://h/../../x", "http://h/x"},
      {"http://h/{x}^`|", "http://h/%7Bx%7D%5E%60|"},
      {"http://h/?a b'\"<>#c d`", "http://h/?a%20b%27%22%3C%3E#c%20d%60"},
      {"http://h/%zz%41", "http://h/%zz%41"},
      {"http://h/\xc3\xa9", "http://h/%C3%A9"},
      {"http://h/#\xc3\xa9", "http://h/#%C3%A9"},
      {"http://H%41st.Example/", "http://hast.example/"},
      {"http://h%00/", nullptr},
      {"http://h st/", nullptr},
      {"http://h<st/", nullptr},
      {"http://ex%ample/", nullptr},
      {"http://xn--a.example/", "http://xn--a.example/"},
      {"http://\xe2\x80\x8d.example/", nullptr},
      {"http://a..b/", "http://a..b/"},
      {"http://-x.example./", "http://-x.example./"},
      {"ws://h/", "ws://h/"},
      {"wss://h:443/", "wss://h/"},
      {"ftp://h:21/", "ftp://h/"},
      {"file:///etc/hosts", "file:///etc/hosts"},
      {"file://localhost/x", "file:///x"},
      {"file:c:\\x", "file:///c:/x"},
      {"mailto:a@b", "mailto:a@b"},
      {"foo://H%41/x", "foo://H%41/x"},
      {"foo://h:1/", "foo://h:1/"},
      {"foo:/a/../b", "foo:/b"},
      {"foo:/.//p", "foo:/.//p"},
      {"foo:text ?q", "foo:text%20?q"},
      {"foo:a b", "foo:a b"},
      {"foo://", "foo://"},
      {"1http://h/", nullptr},
      {"//h/x", nullptr},
      {"/x", nullptr},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, Components) {
  const auto url = parse_url("http://user:p%40ss@127.0.0.1:80/a/../b?q#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->username, "user");
  EXPECT_EQ(url->password, "p%40ss");
  EXPECT_EQ(percent_decode(url->password), "p@ss");
  EXPECT_TRUE(url->has_credentials());
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, std::nullopt);
  EXPECT_EQ(url->port_or_default(), 80);
  EXPECT_EQ(url->path, (std::vector<std::string>{"b"}));
  EXPECT_EQ(url->query, "q");
  EXPECT_EQ(url->fragment, "f");
  EXPECT_EQ(url->request_target(), "/b?q");
  EXPECT_EQ(url->href(true), "http://user:p%40ss@127.0.0.1/b?q");

  // A scheme without a "//" reads the rest as an opaque path, with no host.
  const auto opaque = parse_url("localhost:8080/intents/x");
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->scheme, "localhost");
  EXPECT_FALSE(opaque->host);
  EXPECT_TRUE(opaque->opaque_path);
  EXPECT_EQ(opaque->path_text(), "8080/intents/x");
  EXPECT_FALSE(opaque->is_special());
  EXPECT_EQ(opaque->port_or_default(), std::nullopt);

  // An empty query and fragment are kept apart from absent ones.
  const auto empty = parse_url("https://h:8443/x?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->query, "");
  EXPECT_EQ(empty->fragment, "");
  EXPECT_EQ(empty->port_or_default(), 8443);
  EXPECT_EQ(empty->request_target(), "/x?");
  EXPECT_EQ(empty->href(), "https://h:8443/x?#");
  EXPECT_FALSE(empty->has_credentials());
}

TEST(UrlParse, HostNumbers) {
  const ParseCase cases[] = {
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/", "http://127.0.0.1/"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://127.0.1/", "http://127.0.0.1/"},
      {"http://0x7F000001/", "http://127.0.0.1/"},
      {"http://0x/", "http://0.0.0.0/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://4294967296/", nullptr},
      {"http://256.0.0.0/", nullptr},
      {"http://1.2.3.256/", nullptr},
      {"http://1.2.65536/", nullptr},
      {"http://1.2.3.4.5/", nullptr},
      {"http://1.2.3.09/", nullptr},
      {"http://99999999999999999999999/", nullptr},
      {"http://1.2.3.x/", "http://1.2.3.x/"},  // not ending in a number: a domain
      {"http://0x1g/", "http://0x1g/"},
      {"foo://1.2/", "foo://1.2/"},  // opaque hosts are never numbers
      {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[1:0:2:0:3:0:4:0]/", "http://[1:0:2:0:3:0:4:0]/"},
      {"http://[0:0:1::]/", "http://[0:0:1::]/"},
      {"http://[::]/", "http://[::]/"},
      {"http://[ABCD::EF]/", "http://[abcd::ef]/"},
      {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
      {"http://[1:2:3:4:5:6:7:8]:81/", "http://[1:2:3:4:5:6:7:8]:81/"},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr},
      {"http://[1::2::3]/", nullptr},
      {"http://[:1]/", nullptr},
      {"http://[1:]/", nullptr},
      {"http://[::1.2.3]/", nullptr},
      {"http://[::01.2.3.4]/", nullptr},
      {"http://[::1/", nullptr},
      {"http://[12345::]/", nullptr},
  };
  expect_hrefs(cases);
}

// Bytes that are not UTF-8 become U+FFFD, one per maximal invalid subsequence.
TEST(UrlParse, InvalidUtf8) {
  const ParseCase cases[] = {
      {"http://h/\xff", "http://h/%EF%BF%BD"},
      {"http://h/\xe2\x82", "http://h/%EF%BF%BD"},
      {"http://h/\xe2\x82x", "http://h/%EF%BF%BDx"},
      {"http://h/\xed\xa0\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"http://h/\xc0\xaf", "http://h/%EF%BF%BD%EF%BF%BD"},
      {"http://h/?\xf4\x90\x80\x80", "http://h/?%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"http://h/#\xf0\x9f\x98", "http://h/#%EF%BF%BD"},
      {"http://\xff/", nullptr},
      {"http://h%ff/", nullptr},  // a decoded host must be UTF-8 too
  };
  expect_hrefs(cases);
  // A NUL inside the input is data like any other byte, not the end of it.
  const auto with_nul = parse_url(std::string_view("http://h/a\0b", 12));
  ASSERT_TRUE(with_nul);
  EXPECT_EQ(with_nul->href(), "http://h/a%00b");
}

// Redirect targets are resolved against the URL that was requested.
TEST(UrlParse, AgainstBase) {
  const auto base = parse_url("http://u:p@h:8080/api/v1/intents?x#y");
  ASSERT_TRUE(base);
  const ParseCase cases[] = {
      {"../x", "http://u:p@h:8080/api/x"},
      {"x", "http://u:p@h:8080/api/v1/x"},
      {"./", "http://u:p@h:8080/api/v1/"},
      {"../../../../x", "http://u:p@h:8080/x"},
      {"//other/y", "http://other/y"},
      {"//other:81", "http://other:81/"},
      {"/z", "http://u:p@h:8080/z"},
      {"\\z", "http://u:p@h:8080/z"},
      {"?q2", "http://u:p@h:8080/api/v1/intents?q2"},
      {"#f2", "http://u:p@h:8080/api/v1/intents?x#f2"},
      {"", "http://u:p@h:8080/api/v1/intents?x"},
      {"http:z", "http://u:p@h:8080/api/v1/z"},
      {"https://s/t", "https://s/t"},
      {"https:t", "https://t/"},
      {"foo:bar", "foo:bar"},
      {"//", nullptr},
      {"//@/", nullptr},
  };
  expect_hrefs(cases, &*base);
  // A base with an opaque path takes only a fragment.
  const auto opaque = parse_url("localhost:8080/x");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(parse_url("y", &*opaque));
  const auto frag = parse_url("#z", &*opaque);
  ASSERT_TRUE(frag);
  EXPECT_EQ(frag->href(), "localhost:8080/x#z");
}

TEST(UrlParse, PercentDecode) {
  const std::pair<const char*, std::string> cases[] = {
      {"", ""},     {"a%40b", "a@b"}, {"%2f%2F", "//"}, {"%", "%"},
      {"%4", "%4"}, {"%zz", "%zz"},   {"%%41", "%A"},   {"%00%ff", std::string("\0\xff", 2)},
  };
  for (const auto& [input, want] : cases) EXPECT_EQ(percent_decode(input), want) << input;
}

}  // namespace
}  // namespace corvane::http

namespace corvane::http {
namespace {

std::string json_quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// node's URL class is an independent implementation of the same standard: each input must give
// the same href, or fail in both. Skipped where node is not installed.
TEST(UrlParse, SameAsNode) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  const std::vector<std::string> inputs = {
      "http://127.0.0.1:8080/intents/abc",
      "https://verifier.example/intents/a%2Fb",
      "http://user:p%40ss@127.0.0.1:80/a/../b?q#f",
      "http://user:pa ss@h/",
      "HTTP://EXAMPLE.com:8080//x",
      "http://EXAMPLE.com./intents/",
      "localhost:8080/intents/x",
      "127.0.0.1:8080/intents/x",
      "",
      "http://",
      "https:///x",
      "http://[::1]:8080/",
      "http://[0:0:0:0:0:ffff:7f00:1]/",
      "http://0x7f.1/",
      "http://0300.0250.1.1/",
      "http://3232235777/",
      "http://1.2.3.4.5/",
      "https://b\xc3\xbc"
      "cher.example/",
      "https://\xe2\x98\x83.example/",
      "ftp://h/x",
      "file:///tmp/x",
      "ws://h:80/",
      "http://h/a b",
      "http://h/%2e%2E/x/%2e/",
      "http://h/a\\b\\..\\c",
      "http://h/\xc3\xa9?\xc3\xa9#\xc3\xa9",
      "http://h/p?q='x'&r=<y>",
      "http://h:99999/",
      "http://h:/x",
      "  http://h/x  ",
      "http://h/\tx\ny",
      "http://a b/",
      "http://a%20b/",
      "http://%41.com/",
      "foo://h/x y",
      "mailto:someone@example.com",
  };
  // Where the machine keeps temporary files (TMPDIR), as the test certificates do.
  std::string path = (std::filesystem::temp_directory_path() / "corvane-url-XXXXXX").string();
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  std::string json = "[";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (i != 0) json += ',';
    json += json_quoted(inputs[i]);
  }
  json += "]";
  FILE* file = fdopen(fd, "w");
  ASSERT_NE(file, nullptr);
  std::fwrite(json.data(), 1, json.size(), file);
  std::fclose(file);

  const std::string command = std::string("node -e '") +
                              "const a = JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\"));"
                              "for (const s of a) { let r; try { r = new URL(s).href; } catch (e) { r = "
                              "\"<failure>\"; } console.log(r); }"
                              "' '" +
                              path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, got);
  const int status = pclose(pipe);
  std::remove(path.c_str());
  ASSERT_EQ(status, 0) << output;

  std::size_t start = 0;
  for (const std::string& input : inputs) {
    const std::size_t end = output.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "node gave fewer lines than inputs";
    const std::string want = output.substr(start, end - start);
    start = end + 1;
    const auto url = parse_url(input);
    EXPECT_EQ(url ? url->href() : "<failure>", want) << "\"" << input << "\"";
  }
}

}  // namespace
}  // namespace corvane::http
