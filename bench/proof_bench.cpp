// The large-proof path, for proof bodies of about 32 MB and 256 MB (random sp1_proof elements):
// reading the body, building the output text, and the whole way from the bytes arriving over
// loopback to the finished text. The peak resident set size of the process is reported as a
// counter (it only grows: read it from a run of one benchmark, e.g. --benchmark_filter=Receive/256).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "cli/config.h"
#include "client/builder.h"
#include "client/types.h"

namespace {

// The body size in MB, the benchmark's argument: 32 or 256.
std::string make_body(std::size_t megabytes) {
  std::string body =
      R"({"evidence":{"fields":{"k":1}},"proposal":{"intent_id":"i","url":"u"},"signed_intent":)"
      R"({"payload":{"attrs":{"fields":{}},"id":"n","template_id":"t"},)"
      R"("signature":{"Ed25519":{"pub_key":"k","signature":"s"}}},"sp1_proof":[)";
  std::mt19937 rng(42);
  const std::size_t target = megabytes << 20;
  for (bool first = true; body.size() < target; first = false) {
    if (!first) body += ',';
    body += std::to_string(static_cast<std::int32_t>(rng()));
  }
  body += "]}";
  return body;
}

const std::string& body(std::int64_t megabytes) {
  static std::map<std::int64_t, std::string> bodies;
  auto it = bodies.find(megabytes);
  if (it == bodies.end()) it = bodies.emplace(megabytes, make_body(static_cast<std::size_t>(megabytes))).first;
  return it->second;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_ReadProof(benchmark::State& state) {
  const std::string& b = body(state.range(0));
  for (auto _ : state) {
    auto p = corvane::client::read_proof_body(b);
    if (!p.ok()) state.SkipWithError(p.error().to_string().c_str());
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ReadProof)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

// The output text as the program builds it: measured, then written into a buffer of its size.
void BM_ProofText(benchmark::State& state) {
  auto p = corvane::client::read_proof_body(body(state.range(0)));
  std::size_t out = 0;
  for (auto _ : state) {
    std::string text = corvane::cli::json_line(p.value());
    out = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body(state.range(0)).size()));
  state.counters["output_MB"] = static_cast<double>(out) / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ProofText)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

// A loopback server that answers every request on its port with one 200 reply carrying `body`,
// until it is destroyed.
class ProofServer {
 public:
  explicit ProofServer(const std::string& body)
      : reply_("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(listener_);
      listener_ = -1;
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ProofServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  bool ok() const { return listener_ >= 0; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    while (!stop_) {
      const int conn = ::accept(listener_, nullptr, nullptr);
      if (conn < 0) return;
      // Reads the request head, then answers; the client sends one request per connection here.
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      std::string_view rest = reply_;
      while (!rest.empty()) {
        const ssize_t n = ::send(conn, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      ::close(conn);
    }
  }

  std::string reply_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// What one run of the proof operation does between the request and the write to standard output:
// the reply received over loopback, decoded, the body released, the text built.
void BM_ReceiveToText(benchmark::State& state) {
  ProofServer server(body(state.range(0)));
  if (!server.ok()) {
    state.SkipWithError("no loopback port");
    return;
  }
  for (auto _ : state) {
    const auto client = corvane::client::Client::create(server.url());
    auto reply = corvane::client::ProofsGet(client).intent_id(corvane::client::IntentId("p")).send();
    if (!reply.ok()) {
      state.SkipWithError("the request failed");
      break;
    }
    std::string text = corvane::cli::json_line(reply.value().value);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body(state.range(0)).size()));
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ReceiveToText)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
