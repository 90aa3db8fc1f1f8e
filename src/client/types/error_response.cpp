/*
 * Reads the error-reply body through the shared record reader and renders its debug view.
 */
#include "client/types/error_response.h"

#include "client/texts.h"
#include "json/record.h"

namespace corvane::client {

json::Parsed<ErrorResponse> ErrorResponse::deserialize(json::Reader& r) {
  static constexpr std::string_view kFields[] = {"message"};
  static constexpr json::RecordShape kShape{"struct ErrorResponse",
                                            "struct ErrorResponse with 1 element", kFields};
  ErrorResponse e;
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](json::Reader& r, std::size_t) -> json::Status {
    // There is only one field, so the index is ignored; a message that is no string fails through
    // read_owned_string.
    return json::assign(e.message, r.read_owned_string());
  }));
  return e;
}

std::string ErrorResponse::debug_view() const {
  return "ErrorResponse { message: " + debug_quote(message) + " }";
}

json::Parsed<ErrorResponse> read_error_response_body(std::string_view body) {
  // read_body allows only whitespace around the value and reports trailing characters.
  return json::read_body(body, [](json::Reader& r) { return ErrorResponse::deserialize(r); });
}

}  // namespace corvane::client
