// The process around the command-line task: standard streams, signals and the HTTP runtime.
#pragma once

namespace corvane::app {

/// Makes the process safe to write from: a write to a closed pipe fails with EPIPE instead of
/// killing the process, and any of the three standard streams that is closed is opened on
/// /dev/null, so that no file opened later can take its number. Call first thing in main.
void prepare_standard_streams();

/// The process-wide HTTP machinery, set up once for the whole run and released at its end.
/// The request runs on the calling (main) thread; name lookups run on the HTTP library's own
/// resolver threads. There is no pool of worker threads: one run sends one request.
class Runtime {
 public:
  /// Throws InvariantError "Failed building the Runtime: <reason>" when the setup fails.
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
};

/// The whole run: builds the runtime, runs the command-line task on `argv` with the process
/// environment, and returns the exit status.
int run_process(int argc, char** argv);

}  // namespace corvane::app
