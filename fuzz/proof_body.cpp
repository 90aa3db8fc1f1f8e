// Reads arbitrary bytes as a proof reply body. Any crash, sanitizer report, broken invariant,
// failure without a message, or value that does not survive writing and reading back is a
// finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/types.h"
#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  corvane::fuzzing::check_round_trip(body, corvane::client::read_proof_body);
  return 0;
}
