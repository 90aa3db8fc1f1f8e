// Reading and writing a body of about 1 MB of mixed JSON values.
#include <benchmark/benchmark.h>

#include <string>

#include "client/types.h"
#include "json/reader.h"
#include "json/writer.h"

namespace {

// Appends one item object per pass until the items reach 1,000,000 bytes, so the body ends
// slightly over that. Item i puts i into its numbers, strings and ids, so no two items are the
// same.
std::string make_body() {
  std::string items;
  for (int i = 0; items.size() < 1'000'000; ++i) {
    // The comma goes before every item except the first, which keeps the array valid JSON.
    if (i) items += ",";
    std::string n = std::to_string(i);
    items += R"({"attrs":{"fields":{"amount":)" + n + R"(,"price":)" + n + R"(.25e-3,"neg":-)" + n +
             R"(,"flag":true,"none":null,"memo":"caf\u00e9 \"quoted\" line\nnext )" + n +
             R"(","tags":["a","b",[1,2,{"deep":[]}]]}},"id":"intent-)" + n +
             R"(","template_id":"tpl/)" + n + R"("})";
  }
  return R"({"fields":{"items":[)" + items + "]}}";
}

// The function-local static builds the body on the first call only; every later call returns the
// same string.
const std::string& body() {
  static const std::string b = make_body();
  return b;
}

void BM_ReadValue(benchmark::State& state) {
  for (auto _ : state) {
    auto v = corvane::json::read_body(body(), [](corvane::json::Reader& r) { return r.read_value(); });
    // A read failure ends this benchmark with the reader's message, so a failing parse is never
    // timed as a result.
    if (!v.ok()) state.SkipWithError(v.error().to_string().c_str());
    benchmark::DoNotOptimize(v);
  }
  // Throughput counts the input body once per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body().size()));
}
BENCHMARK(BM_ReadValue);

void BM_ReadInputMap(benchmark::State& state) {
  for (auto _ : state) {
    // The same body is read through InputMap::deserialize instead of the generic value reader.
    auto v = corvane::json::read_body(
        body(), [](corvane::json::Reader& r) { return corvane::client::InputMap::deserialize(r); });
    if (!v.ok()) state.SkipWithError(v.error().to_string().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body().size()));
}
BENCHMARK(BM_ReadInputMap);

void BM_Skip(benchmark::State& state) {
  for (auto _ : state) {
    // skip_value walks the same input without keeping a value, which gives a figure to set beside
    // BM_ReadValue.
    auto v = corvane::json::read_body(body(), [](corvane::json::Reader& r) { return r.skip_value(); });
    if (!v.ok()) state.SkipWithError(v.error().to_string().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body().size()));
}
BENCHMARK(BM_Skip);

void BM_WriteIndented(benchmark::State& state) {
  // The value is read once, before the timed loop, so each iteration measures only to_indented.
  auto v = corvane::json::read_body(body(), [](corvane::json::Reader& r) { return r.read_value(); });
  std::size_t out_size = 0;
  for (auto _ : state) {
    std::string text = corvane::json::to_indented(*v);
    out_size = text.size();
    benchmark::DoNotOptimize(text);
  }
  // Throughput here is the size of the written text rather than of the input body.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out_size));
}
BENCHMARK(BM_WriteIndented);

}  // namespace
