// Writing whole texts to the standard streams. Output goes straight to the file descriptor, so
// nothing is left in a buffer when the process ends.
#pragma once

#include <string_view>

namespace corvane::cli {

/// Writes all of `text` to `fd`, resuming after partial writes and interruptions.
/// Returns 0 on success, else the errno of the failed write.
int write_all(int fd, std::string_view text);

/// Writes all of `text` to `fd`. A failure is a broken invariant (InvariantError)
/// "failed printing to <stream_name>: <the system's error text>".
void print_to(int fd, std::string_view stream_name, std::string_view text);

/// print_to on standard output ("stdout") and standard error ("stderr").
void print_stdout(std::string_view text);
void print_stderr(std::string_view text);

}  // namespace corvane::cli
