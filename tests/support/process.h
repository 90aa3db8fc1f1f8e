// Runs a program as a child process with a controlled argument list, environment and standard
// streams, and collects what it wrote and how it ended. For end-to-end tests of the binary.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace corvane::testing {

/// What standard output of the child is connected to.
enum class StdoutMode {
  Captured,    ///< a pipe the test reads
  Closed,      ///< file descriptor 1 closed when the program starts
  ClosedPipe,  ///< a pipe whose reading end is already closed
};

struct ProcessSpec {
  std::string program;
  /// The full argument list, argv[0] included (it need not name the program file).
  std::vector<std::string> argv;
  /// The complete environment, "NAME=value" entries; nothing is inherited.
  std::vector<std::string> env;
  StdoutMode stdout_mode = StdoutMode::Captured;
  /// Standard error is a pipe whose reading end is already closed; nothing of it is captured.
  /// Needs a captured stdout: the time-out is kept while that pipe is read.
  bool stderr_unread = false;
  /// The child is killed after this long; the result then has `timed_out` set.
  std::chrono::milliseconds timeout{10000};
};

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_status = -1;  ///< the exit status, or -1 when the child ended by a signal
  int signal = 0;        ///< the signal that ended the child, or 0
  bool timed_out = false;
};

/// Starts the child, with standard input on /dev/null, and waits for it to end.
ProcessResult run_process(const ProcessSpec& proc);

/// The built binary of this project with `args` after its path (argv[0]), and `env` as its whole
/// environment; the other settings keep their defaults, for the caller to change.
ProcessSpec binary_process(std::vector<std::string> args, std::vector<std::string> env = {});

/// Runs the built binary as binary_process() describes, standard output connected as `mode`.
ProcessResult run_binary(std::vector<std::string> args, std::vector<std::string> env = {},
                         StdoutMode mode = StdoutMode::Captured);

}  // namespace corvane::testing
