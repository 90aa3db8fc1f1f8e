// Broken internal invariants. They are the only failures that travel as exceptions: thrown where
// the check fails, caught once in main, which releases what exists on the way out, prints a
// diagnostic containing the text on standard error and ends the process with status 101.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

class InvariantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Throws InvariantError with `text`.
[[noreturn]] inline void invariant_failed(const std::string& text) { throw InvariantError(text); }

}  // namespace corvane
