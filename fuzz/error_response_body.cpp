// Feeds arbitrary bytes to the ErrorResponse body reader, the body of a 404 or 500 reply. The
// record is never written back, so the checks are on what reaches the error line: a failure
// carries a message, a message read is valid UTF-8, and its debug view can be built.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/types.h"
#include "client/types/error_response.h"
#include "invariant.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto reply = client::read_error_response_body(body);
  if (!reply.ok()) {
    if (reply.error().message.empty()) invariant_failed("failure without a message");
    return 0;
  }
  if (!is_valid_utf8(reply->message)) invariant_failed("message is not UTF-8");
  if (reply->debug_view().empty()) invariant_failed("empty debug view");
  return 0;
}
