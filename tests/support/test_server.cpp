/*
 * Implements the scripted server. The constructor binds a loopback listener and starts an acceptor
 * thread, which gives each connection its own worker running serve(). A worker reads request heads
 * and records them and their raw bytes under mu_. It then runs the steps of the next queued reply,
 * the handler's reply or a 599 fallback; with tunnelling on, a CONNECT to loopback is relayed
 * instead. Sockets time out every tick so loops can check stop_, which the destructor sets before
 * joining every thread.
 */
#include "support/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace corvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The longest any single wait of the server lasts: a test that forgets to send a request, or a
// client that never reads, cannot keep a thread alive past this.
constexpr milliseconds kIdleLimit(10000);
// The socket time-out and poll interval: how often blocked reads, writes and accepts return to
// check for a stop.
constexpr milliseconds kTick(20);

// Codes not listed here, such as the 599 fallback, get a placeholder phrase.
const char* reason_phrase(int code) {
  switch (code) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Whatever";
  }
}

// content-length goes after the caller's headers, and only when given; e.g. code 404, no headers,
// length 0 gives "HTTP/1.1 404 Not Found\r\ncontent-length: 0\r\n\r\n".
std::string head_text(int code, const std::vector<std::pair<std::string, std::string>>& headers,
                      std::optional<std::size_t> content_length) {
  std::string out = "HTTP/1.1 " + std::to_string(code) + " " + reason_phrase(code) + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  if (content_length) out += "content-length: " + std::to_string(*content_length) + "\r\n";
  out += "\r\n";
  return out;
}

void set_timeouts(int fd) {
  // After one tick recv, send and the TLS calls give up, and read_some reports kAgain.
  timeval tv{0, static_cast<suseconds_t>(kTick.count() * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool is_loopback_host(const std::string& host) {
  // Only these exact spellings count; a CONNECT to any other host gets a 502.
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

int connect_loopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// ---- ScriptedReply ----

ScriptedReply ScriptedReply::status(int code,
                                    std::vector<std::pair<std::string, std::string>> headers,
                                    std::string body) {
  ScriptedReply r;
  r.send(head_text(code, headers, body.size()) + body);
  return r;
}

ScriptedReply ScriptedReply::redirect(int code, std::string location) {
  return status(code, {{"location", std::move(location)}});
}

ScriptedReply ScriptedReply::raw(std::string bytes) {
  ScriptedReply r;
  r.send(std::move(bytes));
  return r;
}

ScriptedReply ScriptedReply::stall_before_head(milliseconds how_long) {
  ScriptedReply r;
  r.pause(how_long).close();
  return r;
}

ScriptedReply ScriptedReply::stall_in_body(std::string sent, std::size_t announced,
                                           milliseconds how_long) {
  ScriptedReply r;
  // Announcing more than `sent` leaves the client waiting; e.g. sent "abc" with announced 10
  // leaves 7 bytes owed during the pause.
  r.send(head_text(200, {}, announced) + sent).pause(how_long).close();
  return r;
}

ScriptedReply ScriptedReply::cut_short(std::string sent, std::size_t announced) {
  ScriptedReply r;
  r.send(head_text(200, {}, announced) + sent).close();
  return r;
}

ScriptedReply ScriptedReply::close_in_head(std::string partial_head) {
  ScriptedReply r;
  r.send(std::move(partial_head)).close();
  return r;
}

ScriptedReply ScriptedReply::reset() {
  ScriptedReply r;
  r.reset_connection();
  return r;
}

// The builders append a step and return *this, so calls chain as in send(...).pause(...).close().
ScriptedReply& ScriptedReply::send(std::string bytes) {
  steps_.push_back({Step::Kind::kSend, std::move(bytes), milliseconds(0)});
  return *this;
}
ScriptedReply& ScriptedReply::pause(milliseconds how_long) {
  steps_.push_back({Step::Kind::kPause, "", how_long});
  return *this;
}
ScriptedReply& ScriptedReply::close() {
  steps_.push_back({Step::Kind::kClose, "", milliseconds(0)});
  return *this;
}
ScriptedReply& ScriptedReply::reset_connection() {
  steps_.push_back({Step::Kind::kReset, "", milliseconds(0)});
  return *this;
}

// ---- RecordedRequest ----

std::string RecordedRequest::request_line() const { return head.substr(0, head.find("\r\n")); }

// Takes the text between the first and the last space: in "GET /x HTTP/1.1" a is 3 and b is 6,
// giving "/x". A line with a single space has a == b and gives an empty target.
std::string RecordedRequest::target() const {
  const std::string line = request_line();
  const std::size_t a = line.find(' ');
  const std::size_t b = line.rfind(' ');
  if (a == std::string::npos || b <= a) return "";
  return line.substr(a + 1, b - a - 1);
}

// Walks from CRLF to CRLF after the request line and stops at the empty line; "GET /
// HTTP/1.1\r\nA: 1\r\n\r\n" yields only "A: 1".
std::vector<std::string> RecordedRequest::header_lines() const {
  std::vector<std::string> out;
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    const std::size_t next = head.find("\r\n", pos + 2);
    if (next == std::string::npos || next == pos + 2) break;
    out.push_back(head.substr(pos + 2, next - pos - 2));
    pos = next;
  }
  return out;
}

// ---- TestServer ----

struct TestServer::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() {
    if (ctx) SSL_CTX_free(ctx);
  }
};

namespace {

// One accepted connection, plain or TLS, with reads that return every tick so that the caller
// can check for a stop.
class Conn {
 public:
  // Takes ownership of the socket and of `ssl`, which is null on plain connections.
  Conn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Conn() { close(); }

  enum : int { kEof = 0, kError = -1, kAgain = -2 };

  int read_some(char* buf, std::size_t n) {
    if (ssl_) {
      const int r = SSL_read(ssl_, buf, static_cast<int>(n));
      if (r > 0) return r;
      const int e = SSL_get_error(ssl_, r);
      // WANT_READ also comes back when the receive time-out expires, so it counts as a tick
      // without data.
      if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return kAgain;
      if (e == SSL_ERROR_ZERO_RETURN) return kEof;
      ERR_clear_error();
      return kError;
    }
    const ssize_t r = ::recv(fd_, buf, n, 0);
    if (r > 0) return static_cast<int>(r);
    if (r == 0) return kEof;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kAgain;
    return kError;
  }

  // Writes until every byte has gone out, dropping each written prefix. It returns false on a
  // stop, after kIdleLimit, or when the peer fails.
  bool write_all(std::string_view data, const std::function<bool()>& stopping) {
    const auto deadline = Clock::now() + kIdleLimit;
    while (!data.empty()) {
      if (stopping() || Clock::now() > deadline) return false;
      int w;
      if (ssl_) {
        w = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
        if (w <= 0) {
          const int e = SSL_get_error(ssl_, w);
          if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) continue;
          ERR_clear_error();
          return false;
        }
      } else {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t r = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (r < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
          return false;
        }
        w = static_cast<int>(r);
      }
      data.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
  }

  void close() {
    if (ssl_) {
      SSL_shutdown(ssl_);  // one close_notify, no wait for the peer's
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // No close_notify is sent. A zero linger makes close() discard unsent data and send a TCP RST.
  void reset() {
    if (ssl_) {
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (fd_ >= 0) {
      linger lg{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
      ::close(fd_);
    }
    fd_ = -1;
  }

  int fd() const { return fd_; }

 private:
  int fd_;
  SSL* ssl_;
};

// Copies bytes both ways between a tunnelled client connection and the origin until either side
// closes or the server stops.
void pump(Conn& client, int origin, const std::function<bool()>& stopping) {
  char buf[16384];
  auto idle_since = Clock::now();
  // Ends on a stop, after kIdleLimit with no traffic in either direction, or when either side
  // closes or fails.
  while (!stopping() && Clock::now() - idle_since < kIdleLimit) {
    pollfd fds[2] = {{client.fd(), POLLIN, 0}, {origin, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(kTick.count())) <= 0) continue;
    if (fds[0].revents) {
      const int r = client.read_some(buf, sizeof buf);
      if (r == Conn::kAgain) continue;
      // A short send to the origin ends the tunnel, just as a failure does.
      if (r <= 0 || ::send(origin, buf, static_cast<std::size_t>(r), MSG_NOSIGNAL) != r) return;
      idle_since = Clock::now();
    }
    if (fds[1].revents) {
      const ssize_t r = ::recv(origin, buf, sizeof buf, 0);
      if (r <= 0 || !client.write_all(std::string_view(buf, static_cast<std::size_t>(r)), stopping)) {
        return;
      }
      idle_since = Clock::now();
    }
  }
}

}  // namespace

TestServer::TestServer(ServerOptions options) : options_(std::move(options)) {
  // A client that hangs up while we write must not kill the test process.
  ::signal(SIGPIPE, SIG_IGN);
  if (options_.tls) {
    tls_ = std::make_unique<Tls>();
    // Loading the chain and the key here makes a bad file fail at construction, not at the first
    // handshake.
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    if (!tls_->ctx ||
        SSL_CTX_use_certificate_chain_file(tls_->ctx, options_.tls->cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->ctx, options_.tls->key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("test server: cannot load " + options_.tls->cert_file);
    }
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 lets the kernel choose an ephemeral port, which getsockname then reads back into addr.
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (listen_fd_ >= 0) ::close(listen_fd_);
    throw std::runtime_error(std::string("test server: cannot listen: ") + std::strerror(errno));
  }
  port_ = ntohs(addr.sin_port);
  // Started last, because the thread reads listen_fd_.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestServer::~TestServer() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under mu_, so waiters on cv_ see it once notified.
    stop_ = true;
  }
  cv_.notify_all();
  acceptor_.join();
  // No new workers can start now: only the acceptor adds them.
  for (std::thread& t : workers_) t.join();
  ::close(listen_fd_);
}

std::string TestServer::base_url() const {
  return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string TestServer::url(std::string_view path) const { return base_url() + std::string(path); }

void TestServer::add(ScriptedReply reply) {
  std::lock_guard<std::mutex> lock(mu_);
  queue_.push_back(std::move(reply));
}

void TestServer::set_handler(Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  handler_ = std::move(handler);
}

std::vector<RecordedRequest> TestServer::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

std::vector<std::string> TestServer::connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connections_;
}

bool TestServer::wait_for_requests(std::size_t count, milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate also wakes on stop_, so the size is checked again; a stop before `count`
  // requests gives false.
  return cv_.wait_for(lock, timeout, [&] { return requests_.size() >= count || stop_; }) &&
         requests_.size() >= count;
}

bool TestServer::stopping() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stop_;
}

bool TestServer::sleep_for(milliseconds d) const {
  std::unique_lock<std::mutex> lock(mu_);
  // wait_for is true only when stop_ was set, so the negation tells whether the whole time passed.
  return !cv_.wait_for(lock, d, [&] { return stop_; });
}

// Queued replies are used first. The handler is copied under the lock and called outside it, so it
// can call add() or requests() without deadlocking on mu_.
ScriptedReply TestServer::next_reply(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!queue_.empty()) {
      ScriptedReply r = std::move(queue_.front());
      queue_.pop_front();
      return r;
    }
    handler = handler_;
  }
  if (handler) return handler(request);
  ScriptedReply r = ScriptedReply::status(599, {}, "no reply scripted");
  r.close();
  return r;
}

void TestServer::accept_loop() {
  while (!stopping()) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(kTick.count())) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mu_);
    // Checked again under the lock that guards workers_, so no worker is added after the
    // destructor has set stop_.
    if (stop_) {
      ::close(fd);
      break;
    }
    // The slot in connections_ exists before the worker starts; the same index goes into each
    // RecordedRequest.
    const std::size_t index = connections_.size();
    connections_.emplace_back();
    workers_.emplace_back([this, fd, index] { serve(fd, index); });
  }
}

void TestServer::serve(int fd, std::size_t index) {
  // Set before the handshake, so SSL_accept also returns on every tick.
  set_timeouts(fd);
  const std::function<bool()> stop = [this] { return stopping(); };
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_->ctx);
    SSL_set_fd(ssl, fd);
    const auto deadline = Clock::now() + kIdleLimit;
    // Retries while SSL_accept only wants more I/O, within kIdleLimit; any other error drops the
    // connection unrecorded.
    for (;;) {
      const int r = SSL_accept(ssl);
      if (r == 1) break;
      const int e = SSL_get_error(ssl, r);
      ERR_clear_error();
      if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || stop() ||
          Clock::now() > deadline) {
        SSL_free(ssl);
        ::close(fd);
        return;
      }
    }
  }
  // From here on conn owns fd and ssl, and its destructor closes them on every return.
  Conn conn(fd, ssl);
  // Bytes read past one head stay here and begin the next head, so back-to-back requests on one
  // connection are each found.
  std::string pending;
  char buf[16384];
  for (;;) {
    // Read one request head.
    auto deadline = Clock::now() + kIdleLimit;
    std::size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      if (stop() || Clock::now() > deadline) return;
      const int r = conn.read_some(buf, sizeof buf);
      if (r == Conn::kAgain) continue;
      if (r <= 0) return;
      pending.append(buf, static_cast<std::size_t>(r));
      std::lock_guard<std::mutex> lock(mu_);
      connections_[index].append(buf, static_cast<std::size_t>(r));
    }
    // end is where "\r\n\r\n" starts: for "GET / HTTP/1.1\r\n\r\nX" end is 14, the head is 18
    // bytes, and "X" stays pending.
    RecordedRequest request{index, pending.substr(0, end + 4)};
    pending.erase(0, end + 4);
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(request);
    }
    cv_.notify_all();

    // rfind at position 0 tests only for the prefix "CONNECT ".
    if (options_.tunnel && request.request_line().rfind("CONNECT ", 0) == 0) {
      const std::string authority = request.target();
      const std::size_t colon = authority.rfind(':');
      const std::string host = authority.substr(0, colon);
      const int port = colon == std::string::npos ? 0 : std::atoi(authority.c_str() + colon + 1);
      const int origin = is_loopback_host(host) && port > 0 && port < 65536
                             ? connect_loopback(static_cast<std::uint16_t>(port))
                             : -1;
      if (origin < 0) {
        conn.write_all("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 0\r\n\r\n", stop);
        return;
      }
      // A tunnel ends the connection: no further request is read on it.
      if (conn.write_all("HTTP/1.1 200 Connection established\r\n\r\n", stop)) pump(conn, origin, stop);
      ::close(origin);
      return;
    }

    const ScriptedReply reply = next_reply(request);
    for (const ScriptedReply::Step& step : reply.steps()) {
      switch (step.kind) {
        case ScriptedReply::Step::Kind::kSend:
          if (!conn.write_all(step.bytes, stop)) return;
          break;
        case ScriptedReply::Step::Kind::kPause:
          // A stop during a pause ends the worker at once.
          if (!sleep_for(step.pause)) return;
          break;
        case ScriptedReply::Step::Kind::kClose:
          conn.close();
          return;
        case ScriptedReply::Step::Kind::kReset:
          conn.reset();
          return;
      }
    }
  }
}

// ---- TestCerts ----

std::unique_ptr<TestCerts> TestCerts::make(std::string* error) {
  // mkdtemp fills in the trailing XXXXXX in place, so tmpl becomes the path of the new directory.
  std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-certs-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    *error = "mkdtemp failed";
    return nullptr;
  }
  // Returning nullptr after a later failure destroys certs, whose destructor removes the
  // directory.
  std::unique_ptr<TestCerts> certs(new TestCerts(tmpl));
  const std::string& d = certs->dir_;
  const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // Every command appends to one log, which is quoted in *error when a command fails.
  const std::string log = " >>'" + d + "/openssl.log' 2>&1";
  std::vector<std::string> commands = {
      "openssl req -x509" + key + " -keyout '" + d + "/ca.key' -out '" + d +
          "/ca.pem' -days 2 -subj '/CN=corvane test CA'"
          " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" +
          log,
  };
  const std::pair<const char*, const char*> leaves[] = {
      {"good", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
      {"wrong", "subjectAltName=DNS:wrong.example"},
  };
  for (const auto& [name, san] : leaves) {
    const std::string base = d + "/" + name;
    std::ofstream(base + ".ext") << san << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    commands.push_back("openssl req -new" + key + " -keyout '" + base + ".key' -out '" + base +
                       ".csr' -subj '/CN=" + name + "'" + log);
    commands.push_back("openssl x509 -req -in '" + base + ".csr' -CA '" + d + "/ca.pem' -CAkey '" + d +
                       "/ca.key' -CAcreateserial -days 2 -out '" + base + ".pem' -extfile '" + base +
                       ".ext'" + log);
  }
  // Runs in order: the CA first, then each leaf's request and its signing by that CA.
  for (const std::string& c : commands) {
    if (std::system(c.c_str()) != 0) {
      std::ifstream in(d + "/openssl.log");
      *error = "openssl failed: " + c + "\n" +
               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      return nullptr;
    }
  }
  return certs;
}

TestCerts& TestCerts::shared() {
  // Made on the first call; if make fails, the exception leaves the static uninitialised, so a
  // later call tries again.
  static const std::unique_ptr<TestCerts> made = [] {
    std::string error;
    std::unique_ptr<TestCerts> certs = make(&error);
    if (!certs) throw std::runtime_error(error);
    return certs;
  }();
  return *made;
}

TestCerts::~TestCerts() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(dir_, ec);
}

// ---- with_base, unused_port ----

std::string with_base(std::string text, const std::string& base) {
  const std::string token = "$BASE";
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
    text.replace(at, token.size(), base);
    at += base.size();
  }
  return text;
}

std::uint16_t unused_port() {
  // Binding port 0 makes the kernel pick a free port; after close nothing listens on it, though
  // another process may claim it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace corvane::testing
