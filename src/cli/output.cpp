/*
 * Writes texts to the standard streams with raw write calls: write_all loops until every byte is
 * out, and print_to turns its errno into an InvariantError naming the stream.
 */
#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "invariant.h"

namespace corvane::cli {

int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      // The write was interrupted by a signal; the same remaining text is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void print_to(int fd, std::string_view stream_name, std::string_view text) {
  const int error = write_all(fd, text);
  if (error != 0) {
    invariant_failed("failed printing to " + std::string(stream_name) + ": " +
                     std::strerror(error));
  }
}

void print_stdout(std::string_view text) { print_to(STDOUT_FILENO, "stdout", text); }
void print_stderr(std::string_view text) { print_to(STDERR_FILENO, "stderr", text); }

}  // namespace corvane::cli
