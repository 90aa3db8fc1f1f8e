#include "http/client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "huge_pages.h"
#include "http/url.h"
#include "utf8.h"

namespace corvane::http {
namespace {

constexpr int kMaxRedirects = 10;
// The room given up front to a body whose length the reply announces: up to this much the body
// is never copied while it grows. A header that lies costs at most this much address space, most
// of it never touched.
constexpr std::size_t kMaxBodyReserve = std::size_t{512} << 20;
constexpr const char* kTimedOut = "operation timed out";

// Reads a proxy variable: the upper-case name wins when set, even when set to the empty text.
std::string env_upper_then_lower(const char* upper, const char* lower) {
  if (const char* v = std::getenv(upper)) return v;
  if (const char* v = std::getenv(lower)) return v;
  return "";
}

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The length a head announces for its body: one Content-Length of digits alone, else 0 (unknown).
std::size_t announced_length(const HeaderMap& headers) {
  const std::vector<std::string> values = headers.values("content-length");
  if (values.size() != 1 || values.front().empty() || values.front().size() > 18) return 0;
  std::size_t n = 0;
  for (const char c : values.front()) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

bool is_redirect_status(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string trim_ows(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

bool has_line_break_or_nul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The URL as we show and request it: user info removed.
Url without_credentials(Url url) {
  url.username.clear();
  url.password.clear();
  return url;
}

bool same_origin_parts(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port_or_default() == b.port_or_default();
}

// What one hop (one curl_easy_perform) saw and decided while the reply head came in.
struct Hop {
  enum class Stop { kNone, kRedirect, kNoBody, kTooManyRedirects, kFailed };

  const Url* url = nullptr;
  const BodyWanted* want_body = nullptr;
  int redirects_so_far = 0;

  std::uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> lines;  // the head being read
  HeaderMap headers;  // the last complete head
  bool final_head = false;  // a head with status >= 200 that we did not follow
  Stop stop = Stop::kNone;
  std::optional<Url> next;  // the redirect target when stop == kRedirect
  std::string body;
  std::string failure;  // set with stop == kFailed
};

// One complete header line per call (libcurl guarantees that), CRLF included. Returning anything
// but `size * nitems` makes libcurl end the transfer with CURLE_WRITE_ERROR: that is how we stop
// after a head whose body we do not want, and at a redirect.
size_t on_header(char* data, size_t size, size_t nitems, void* userdata) {
  auto* hop = static_cast<Hop*>(userdata);
  const size_t n = size * nitems;
  try {
    if (hop->final_head) return n;  // trailers after a wanted body are not part of the head
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

    if (line.substr(0, 5) == "HTTP/") {
      // A new head begins (after 1xx heads too): only the last head's headers count.
      hop->lines.clear();
      hop->status = 0;
      const std::size_t sp = line.find(' ');
      if (sp != std::string_view::npos && line.size() >= sp + 4) {
        unsigned v = 0;
        for (std::size_t i = sp + 1; i < sp + 4; ++i) {
          if (line[i] < '0' || line[i] > '9') return n;  // libcurl refuses such a line itself
          v = v * 10 + static_cast<unsigned>(line[i] - '0');
        }
        hop->status = static_cast<std::uint16_t>(v);
      }
      return n;
    }
    if (!line.empty()) {
      if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded continuation line: joined to the previous value with one space.
        if (!hop->lines.empty()) {
          const std::string more = trim_ows(line);
          std::string& value = hop->lines.back().second;
          if (!more.empty()) value += (value.empty() ? "" : " ") + more;
        }
        return n;
      }
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) return n;
      hop->lines.emplace_back(trim_ows(line.substr(0, colon)), trim_ows(line.substr(colon + 1)));
      return n;
    }

    // The empty line: the end of a head.
    if (hop->status < 200) return n;  // informational; the real head follows
    for (auto& [name, value] : hop->lines) hop->headers.append(name, std::move(value));
    hop->lines.clear();
    if (is_redirect_status(hop->status)) {
      const std::vector<std::string> locations = hop->headers.values("location");
      // A Location that is not a URL leaves the reply as the final one.
      if (!locations.empty() && is_valid_utf8(locations.front())) {
        if (std::optional<Url> target = parse_url(locations.front(), hop->url)) {
          if (hop->redirects_so_far >= kMaxRedirects) {
            hop->stop = Hop::Stop::kTooManyRedirects;
          } else {
            hop->stop = Hop::Stop::kRedirect;
            hop->next = std::move(target);
          }
          return 0;
        }
      }
    }
    hop->final_head = true;
    if (!(*hop->want_body)(hop->status)) {
      hop->stop = Hop::Stop::kNoBody;
      return 0;
    }
    try {
      reserve_on_huge_pages(hop->body, std::min(announced_length(hop->headers), kMaxBodyReserve));
    } catch (const std::bad_alloc&) {
      // Only a hint: the body then grows as it arrives.
    }
    return n;
  } catch (const std::bad_alloc&) {
    hop->stop = Hop::Stop::kFailed;
    hop->failure = "out of memory";
    return 0;
  }
}

size_t on_body(char* data, size_t size, size_t nmemb, void* userdata) {
  auto* hop = static_cast<Hop*>(userdata);
  const size_t n = size * nmemb;
  try {
    if (hop->final_head) hop->body.append(data, n);
    return n;
  } catch (const std::bad_alloc&) {
    hop->stop = Hop::Stop::kFailed;
    hop->failure = "out of memory";
    return 0;
  }
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool slist_add(Slist& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (!next) return false;
  list.release();
  list.reset(next);
  return true;
}

// One header as libcurl wants it: "name: value", or "name;" for an empty value ("name:" alone
// would tell libcurl to remove the header).
std::string curl_header_line(const std::string& name, const std::string& value) {
  return value.empty() ? name + ";" : name + ": " + value;
}

HttpError make_error(ErrorCategory category, std::optional<std::string> url,
                     std::vector<std::string> causes) {
  return HttpError{category, std::move(url), std::move(causes)};
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                            static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

struct HttpClient::Impl {
  CURL* curl = nullptr;
  ClientLimits limits;
  std::string all_proxy;
  std::string http_proxy;
  std::string https_proxy;
  std::string no_proxy;
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Impl() {
    if (curl) curl_easy_cleanup(curl);
  }

  const std::string& proxy_for(const std::string& scheme) const {
    const std::string& own = scheme == "https" ? https_proxy : http_proxy;
    return own.empty() ? all_proxy : own;
  }

  // A short text for a failed transfer: libcurl's own detail when it wrote one, else the text of
  // its error code.
  std::string cause_of(CURLcode rc) const {
    if (rc == CURLE_OPERATION_TIMEDOUT) return kTimedOut;
    if (errbuf[0] != '\0') return errbuf;
    return curl_easy_strerror(rc);
  }
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient, std::string> HttpClient::build(ClientLimits limits) {
  // The process-wide setup belongs to the runtime, which main holds for the whole run; a second
  // reference taken here would keep the runtime's release at the end from ever taking effect.
  // Without a runtime (tests), curl_easy_init performs that setup itself.
  auto impl = std::make_unique<Impl>();
  impl->limits = limits;
  impl->curl = curl_easy_init();
  if (!impl->curl) return make_err(std::string("HTTP handle could not be created"));

  impl->all_proxy = env_upper_then_lower("ALL_PROXY", "all_proxy");
  // Under CGI a request header "Proxy:" arrives as HTTP_PROXY; only the lower-case name, which no
  // request can set, is trusted there.
  impl->http_proxy = std::getenv("REQUEST_METHOD") ? env_or_empty("http_proxy")
                                                    : env_upper_then_lower("HTTP_PROXY", "http_proxy");
  impl->https_proxy = env_upper_then_lower("HTTPS_PROXY", "https_proxy");
  impl->no_proxy = env_upper_then_lower("NO_PROXY", "no_proxy");

  CURL* c = impl->curl;
  std::string failed;
  auto set = [&](const char* what, CURLcode rc) {
    if (rc != CURLE_OK && failed.empty()) {
      failed = std::string("HTTP option ") + what + " could not be set: " + curl_easy_strerror(rc);
    }
  };
  set("NOSIGNAL", curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  set("ERRORBUFFER", curl_easy_setopt(c, CURLOPT_ERRORBUFFER, impl->errbuf));
  set("FOLLOWLOCATION", curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L));
  set("PROTOCOLS_STR", curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"));
  set("REDIR_PROTOCOLS_STR", curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set("HTTP_VERSION", curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set("HTTPGET", curl_easy_setopt(c, CURLOPT_HTTPGET, 1L));
  // The request target is our URL parser's serialisation, byte for byte.
  set("PATH_AS_IS", curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L));
  set("CONNECTTIMEOUT_MS",
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count())));
  set("SSL_VERIFYPEER", curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
  set("SSL_VERIFYHOST", curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
  set("SSLVERSION", curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
  set("PROXY_SSL_VERIFYPEER", curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYPEER, 1L));
  set("PROXY_SSL_VERIFYHOST", curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYHOST, 2L));
  // libcurl does not read the OpenSSL variables by itself; users and tests rely on them to trust
  // a private CA.
  const std::string cert_file = env_or_empty("SSL_CERT_FILE");
  const std::string cert_dir = env_or_empty("SSL_CERT_DIR");
  if (!cert_file.empty()) {
    set("CAINFO", curl_easy_setopt(c, CURLOPT_CAINFO, cert_file.c_str()));
    set("PROXY_CAINFO", curl_easy_setopt(c, CURLOPT_PROXY_CAINFO, cert_file.c_str()));
  }
  if (!cert_dir.empty()) {
    set("CAPATH", curl_easy_setopt(c, CURLOPT_CAPATH, cert_dir.c_str()));
    set("PROXY_CAPATH", curl_easy_setopt(c, CURLOPT_PROXY_CAPATH, cert_dir.c_str()));
  }
  // Bodies are handed over as they arrive: no content decoding, none asked for.
  set("HTTP_CONTENT_DECODING", curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L));
  // Our headers go to the origin only, never to a CONNECT proxy; the proxy's own tunnel reply
  // must not look like a reply head to us.
  set("HEADEROPT", curl_easy_setopt(c, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE)));
  set("SUPPRESS_CONNECT_HEADERS", curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  // Larger reads than the default 16 KiB: a large body arrives in fewer calls.
  set("BUFFERSIZE", curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024));
  set("HEADERFUNCTION", curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header));
  set("WRITEFUNCTION", curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body));
  if (!failed.empty()) return make_err(std::move(failed));
  return HttpClient(std::move(impl));
}

Result<Reply, HttpError> HttpClient::get(std::string_view url_text, const HeaderMap& headers,
                                         const BodyWanted& want_body) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + impl_->limits.total;
  CURL* c = impl_->curl;

  std::optional<Url> parsed = parse_url(url_text);
  if (!parsed) return make_err(make_error(ErrorCategory::kBuilder, std::nullopt, {"invalid URL"}));
  std::optional<std::string> authorization;
  if (parsed->has_credentials()) {
    authorization = "Basic " + base64_encode(percent_decode(parsed->username) + ":" +
                                             percent_decode(parsed->password));
  }
  Url url = without_credentials(std::move(*parsed));
  if (!url.host) {
    return make_err(make_error(ErrorCategory::kBuilder, url.href(), {"URL has no host"}));
  }
  for (const Header& h : headers.entries()) {
    if (h.name.empty() || has_line_break_or_nul(h.name) || h.name.find(':') != std::string::npos ||
        has_line_break_or_nul(h.value)) {
      return make_err(make_error(ErrorCategory::kBuilder, url.href(), {"invalid header"}));
    }
  }

  for (int redirects = 0;; ++redirects) {
    if (url.scheme != "http" && url.scheme != "https") {
      return make_err(
          make_error(ErrorCategory::kBuilder, url.href(), {"URL scheme is not allowed"}));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return make_err(make_error(ErrorCategory::kRequest, url.href(), {kTimedOut}));
    }

    Slist list;
    bool ok = true;
    if (authorization) ok = ok && slist_add(list, "authorization: " + *authorization);
    for (const Header& h : headers.entries()) ok = ok && slist_add(list, curl_header_line(h.name, h.value));
    // The client's one default header, for a request that brings no "accept" of its own.
    if (!headers.contains("accept")) ok = ok && slist_add(list, "accept: */*");
    // The empty "Host:" keeps libcurl from writing its own Host line where it likes; ours goes last.
    std::string host = *url.host;
    if (url.port) host += ":" + std::to_string(*url.port);
    ok = ok && slist_add(list, "Host:") && slist_add(list, "host: " + host);
    if (!ok) throw std::bad_alloc();

    Slist proxy_headers;
    if (!slist_add(proxy_headers, "Proxy-Connection:")) throw std::bad_alloc();

    Hop hop;
    hop.url = &url;
    hop.want_body = &want_body;
    hop.redirects_so_far = redirects;

    const std::string target = url.href(/*exclude_fragment=*/true);
    impl_->errbuf[0] = '\0';
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_PROXYHEADER, proxy_headers.get());
    curl_easy_setopt(c, CURLOPT_PROXY, impl_->proxy_for(url.scheme).c_str());
    curl_easy_setopt(c, CURLOPT_NOPROXY, impl_->no_proxy.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
    const CURLcode rc = curl_easy_perform(c);
    // The lists die with this iteration; libcurl must not keep pointers to them.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_PROXYHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);

    switch (hop.stop) {
      case Hop::Stop::kTooManyRedirects:
        return make_err(make_error(ErrorCategory::kRedirect, url.href(), {"too many redirects"}));
      case Hop::Stop::kRedirect: {
        Url next = without_credentials(std::move(*hop.next));
        if (!same_origin_parts(url, next)) authorization.reset();
        url = std::move(next);
        continue;
      }
      case Hop::Stop::kNoBody:
        return Reply{hop.status, url.href(), std::move(hop.headers), std::nullopt};
      case Hop::Stop::kFailed:
        if (hop.final_head) break;
        return make_err(make_error(ErrorCategory::kRequest, url.href(), {hop.failure}));
      case Hop::Stop::kNone:
        break;
    }

    if (!hop.final_head) {
      // A connection closed inside the head can end the transfer without an error code.
      std::string cause = rc == CURLE_OK ? "connection closed before the reply head"
                                         : impl_->cause_of(rc);
      return make_err(make_error(ErrorCategory::kRequest, url.href(), {std::move(cause)}));
    }
    Reply reply{hop.status, url.href(), std::move(hop.headers), std::nullopt};
    if (rc == CURLE_OK && hop.stop == Hop::Stop::kNone) {
      reply.body.emplace(std::move(hop.body));
    } else {
      std::string cause = hop.stop == Hop::Stop::kFailed ? hop.failure : impl_->cause_of(rc);
      reply.body.emplace(make_err(make_error(ErrorCategory::kBody, std::nullopt, {std::move(cause)})));
    }
    return reply;
  }
}

}  // namespace corvane::http
