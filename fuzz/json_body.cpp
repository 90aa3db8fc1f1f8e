// Feeds arbitrary bytes to the whole-body readers: the generic value reader, the skipper and the
// record readers. Any crash, sanitizer report or broken invariant is a finding; every failure must
// carry a non-empty message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/types.h"
#include "json/reader.h"
#include "json/writer.h"

namespace {

template <class Parsed>
void check(const Parsed& p) {
  if (!p.ok() && p.error().message.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  std::string_view body(reinterpret_cast<const char*>(data), size);

  auto value = json::read_body(body, [](json::Reader& r) { return r.read_value(); });
  check(value);
  if (value.ok()) {
    // What was written must read back. (Not always to the same double: the reader's one-step
    // conversion may land one bit away from the shortest digits that the writer chose.)
    std::string text = json::to_indented(*value);
    auto again = json::read_body(text, [](json::Reader& r) { return r.read_value(); });
    if (!again.ok()) __builtin_trap();
  }
  check(json::read_body(body, [](json::Reader& r) { return r.skip_value(); }));
  auto intent = json::read_body(body, [](json::Reader& r) { return client::Intent::deserialize(r); });
  check(intent);
  if (intent.ok()) {
    json::Writer w;
    intent->serialize(w);
  }
  check(json::read_body(body, [](json::Reader& r) { return client::Proposal::deserialize(r); }));
  return 0;
}
