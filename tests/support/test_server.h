// A scripted HTTP/1.1 server on 127.0.0.1 for tests: plain or TLS, one thread per connection,
// every wait bounded, stopped and joined by its destructor. It records the raw bytes of every
// request and answers each with the next scripted reply. It lives in the test process, so it
// serves both in-process clients and the built program run as a child process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::testing {

using std::chrono::milliseconds;

/// What the server does to answer one request: steps run in order. Unless a step closes or
/// resets the connection, the server then waits on the same connection for the next request.
class ScriptedReply {
 public:
  struct Step {
    enum class Kind { kSend, kPause, kClose, kReset };
    Kind kind;
    std::string bytes;       // kSend
    milliseconds pause{0};   // kPause
  };

  /// A complete reply: status line, `headers` in order, then "content-length" and `body`.
  static ScriptedReply status(int code, std::vector<std::pair<std::string, std::string>> headers = {},
                              std::string body = "");
  /// A reply with status `code` and "location: <location>", no body.
  static ScriptedReply redirect(int code, std::string location);
  /// Exactly these bytes; nothing is added.
  static ScriptedReply raw(std::string bytes);
  /// Nothing is sent for `pause`, then the connection is closed.
  static ScriptedReply stall_before_head(milliseconds pause);
  /// A head announcing `announced` body bytes, then `sent` (fewer), then a pause and a close.
  static ScriptedReply stall_in_body(std::string sent, std::size_t announced, milliseconds pause);
  /// A head announcing `announced` body bytes, then `sent` (fewer), then a close.
  static ScriptedReply cut_short(std::string sent, std::size_t announced);
  /// Part of a head, then a close.
  static ScriptedReply close_in_head(std::string partial_head);
  /// A TCP reset (no reply at all).
  static ScriptedReply reset();

  ScriptedReply& send(std::string bytes);
  ScriptedReply& pause(milliseconds how_long);
  ScriptedReply& close();
  ScriptedReply& reset_connection();

  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

/// One request as it arrived.
struct RecordedRequest {
  std::size_t connection = 0;  ///< index of the connection it came on, from 0
  std::string head;            ///< the raw bytes up to and including the empty line

  /// The first line without CRLF, e.g. "GET /x HTTP/1.1".
  std::string request_line() const;
  /// The request target of the first line.
  std::string target() const;
  /// The header lines after the first, without CRLF, in wire order.
  std::vector<std::string> header_lines() const;
};

struct TlsFiles {
  std::string cert_file;  ///< PEM, the server certificate (chain)
  std::string key_file;   ///< PEM, its private key
};

struct ServerOptions {
  std::optional<TlsFiles> tls;
  /// Answer CONNECT to a loopback address by opening a tunnel to it (for proxy tests).
  bool tunnel = false;
};

class TestServer {
 public:
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  /// Listens on 127.0.0.1 on an ephemeral port and starts serving. A failure to set up the
  /// listener or the TLS context is a broken test environment: it throws std::runtime_error.
  explicit TestServer(ServerOptions options = {});
  /// Stops accepting, ends every connection (pauses are cut short) and joins all threads.
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const { return port_; }
  /// "http://127.0.0.1:<port>" (https with TLS), without a trailing slash.
  std::string base_url() const;
  /// base_url() followed by `path`.
  std::string url(std::string_view path) const;

  /// Queues `reply` for the next request that finds the queue's earlier entries used up.
  void add(ScriptedReply reply);
  /// Answers requests once the queue is empty. Without a handler they get a 599 and a close.
  void set_handler(Handler handler);

  /// Every request received so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  /// All bytes received on each connection so far, by connection index.
  std::vector<std::string> connections() const;
  /// Waits until `count` requests have arrived or `timeout` passed; true when they arrived.
  bool wait_for_requests(std::size_t count, milliseconds timeout = milliseconds(5000)) const;

 private:
  struct Tls;
  void accept_loop();
  void serve(int fd, std::size_t index);
  ScriptedReply next_reply(const RecordedRequest& request);
  bool stopping() const;
  /// Waits `d` or until the server stops; false when it stopped.
  bool sleep_for(milliseconds d) const;

  ServerOptions options_;
  std::unique_ptr<Tls> tls_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool stop_ = false;
  std::deque<ScriptedReply> queue_;
  Handler handler_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::string> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

/// A CA, a server certificate for 127.0.0.1 and localhost, and one for another name, all made by
/// the openssl command in a fresh temporary directory that the destructor removes.
class TestCerts {
 public:
  /// Makes the files; returns nullptr after writing the reason into `*error`.
  static std::unique_ptr<TestCerts> make(std::string* error);
  ~TestCerts();
  TestCerts(const TestCerts&) = delete;
  TestCerts& operator=(const TestCerts&) = delete;

  std::string ca_file() const { return dir_ + "/ca.pem"; }
  /// Valid for IP 127.0.0.1 and DNS localhost.
  TlsFiles good() const { return {dir_ + "/good.pem", dir_ + "/good.key"}; }
  /// Signed by the same CA for DNS wrong.example only.
  TlsFiles wrong_name() const { return {dir_ + "/wrong.pem", dir_ + "/wrong.key"}; }

  /// One set for the whole test process, made on first use; failing to make it is a broken test
  /// environment and throws std::runtime_error.
  static TestCerts& shared();

 private:
  explicit TestCerts(std::string dir) : dir_(std::move(dir)) {}
  std::string dir_;
};

/// `text` with every "$BASE" replaced by `base`: for expected texts that quote a server's URL.
std::string with_base(std::string text, const std::string& base);

/// A TCP port on 127.0.0.1 that was free a moment ago and has nothing listening on it.
std::uint16_t unused_port();

}  // namespace corvane::testing
