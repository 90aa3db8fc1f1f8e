// Reading a proof reply body of about 256 MB (24 million random sp1_proof elements) and writing it
// in the indented layout. The peak resident set size of the process is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <string>

#include "client/types.h"
#include "json/writer.h"

namespace {

constexpr std::size_t kElements = 24'000'000;

std::string make_body() {
  std::string body =
      R"({"evidence":{"fields":{"k":1}},"proposal":{"intent_id":"i","url":"u"},"signed_intent":)"
      R"({"payload":{"attrs":{"fields":{}},"id":"n","template_id":"t"},)"
      R"("signature":{"Ed25519":{"pub_key":"k","signature":"s"}}},"sp1_proof":[)";
  std::mt19937 rng(42);
  for (std::size_t i = 0; i < kElements; ++i) {
    if (i) body += ',';
    body += std::to_string(static_cast<std::int32_t>(rng()));
  }
  body += "]}";
  return body;
}

const std::string& body() {
  static const std::string b = make_body();
  return b;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_ReadProofBody(benchmark::State& state) {
  const std::string& b = body();
  for (auto _ : state) {
    auto p = corvane::client::read_proof_body(b);
    if (!p.ok()) state.SkipWithError(p.error().to_string().c_str());
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
  state.counters["body_MB"] = static_cast<double>(b.size()) / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ReadProofBody)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteProofIndented(benchmark::State& state) {
  auto p = corvane::client::read_proof_body(body());
  std::size_t out = 0;
  for (auto _ : state) {
    corvane::json::Writer w;
    p->serialize(w);
    out = w.text().size();
    benchmark::DoNotOptimize(w);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body().size()));
  state.counters["output_MB"] = static_cast<double>(out) / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_WriteProofIndented)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole path of a proof reply: body in, indented text out. Bytes are those of the body.
void BM_ReadAndWriteProof(benchmark::State& state) {
  const std::string& b = body();
  for (auto _ : state) {
    auto p = corvane::client::read_proof_body(b);
    if (!p.ok()) state.SkipWithError(p.error().to_string().c_str());
    corvane::json::Writer w;
    p->serialize(w);
    benchmark::DoNotOptimize(w);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ReadAndWriteProof)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
