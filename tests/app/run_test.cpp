/*
 * Checks the exit status for each outcome. Checks that run_guarded turns a broken invariant into
 * status 101 with a one-line diagnostic on the given descriptor. Checks that a failed print names
 * its stream. A descriptor opened read-only on /dev/null makes writes fail with EBADF.
 */
#include "app/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cli/output.h"
#include "invariant.h"

namespace corvane::app {
namespace {

TEST(ExitStatus, OneStatusPerOutcome) {
  const std::vector<std::pair<Outcome, int>> cases = {
      {Outcome::Completed, 0},       {Outcome::HelpShown, 0}, {Outcome::VersionShown, 0},
      {Outcome::OperationFailed, 1}, {Outcome::Rejected, 2}, {Outcome::InvariantBroken, 101},
  };
  for (const auto& [outcome, status] : cases) {
    EXPECT_EQ(exit_status(outcome), status) << static_cast<int>(outcome);
  }
}

/// Reads what was written into a pipe so far, after closing its writing end.
std::string drain(int fds[2]) {
  ::close(fds[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return text;
}

TEST(RunGuarded, BrokenInvariantIsReportedWithStatus101) {
  struct Case {
    const char* name;
    std::function<Outcome()> body;
    int status;
    std::string diagnostic;
  };
  // Bodies that return normally give their outcome's status and write nothing. The two that throw
  // give 101 and a message that starts with the program name and "internal error: ".
  const std::vector<Case> cases = {
      {"normal end", [] { return Outcome::Completed; }, 0, ""},
      {"rejected", [] { return Outcome::Rejected; }, 2, ""},
      {"invariant",
       []() -> Outcome { invariant_failed("no entry found for key"); },
       101, "corvane-verifier: internal error: no entry found for key\n"},
      {"failed print",
       []() -> Outcome {
         // Writing to a read-only descriptor fails, so print_to throws. The catch closes the
         // descriptor before rethrowing, so no descriptor is left open.
         const int read_only = ::open("/dev/null", O_RDONLY);
         try {
           cli::print_to(read_only, "stdout", "x");
         } catch (...) {
           ::close(read_only);
           throw;
         }
         return Outcome::Completed;
       },
       101, "corvane-verifier: internal error: failed printing to stdout: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // run_guarded writes any diagnostic to fds[1]. drain then closes that end, so its read loop
    // stops at end of file.
    EXPECT_EQ(run_guarded(fds[1], c.body), c.status);
    EXPECT_EQ(drain(fds), c.diagnostic);
  }
}

TEST(Output, ReportsFailuresWithTheStreamName) {
  const int read_only = ::open("/dev/null", O_RDONLY);
  EXPECT_EQ(cli::write_all(read_only, "x"), EBADF);
  try {
    cli::print_to(read_only, "stderr", "x");
    ADD_FAILURE() << "no invariant failure";
  } catch (const InvariantError& e) {
    EXPECT_STREQ(e.what(), "failed printing to stderr: Bad file descriptor");
  }
  ::close(read_only);
}

}  // namespace
}  // namespace corvane::app
