// The names of the fixed-width integer types in failure texts ("invalid value: integer `3000000000`,
// expected i32"). One spelling each, used by every reader of such a field.
#pragma once

#include <string_view>

namespace corvane::client {

/// The signed 64-bit integer type (`threshold` of a multisig public key).
inline constexpr std::string_view kI64Name = "i64";
/// The signed 32-bit integer type (the elements of `sp1_proof`).
inline constexpr std::string_view kI32Name = "i32";

}  // namespace corvane::client
