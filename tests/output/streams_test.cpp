// A write to standard output that fails is never taken for success: the process ends with status 1
// and says why on standard error, or stays quiet when the reader has just gone away.
#include "output/streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "output/exit.h"
#include "support/child_process.h"

namespace korvane {
namespace {

using testing::ChildResult;
using testing::runInChild;

constexpr const char* kFull = "korvane: writing the output failed: No space left on device\n";

// Standard output on a device that takes nothing.
void stdoutToFullDevice() {
  const int fd = ::open("/dev/full", O_WRONLY);
  ::dup2(fd, 1);
  ::close(fd);
}

// Standard output on a pipe whose reader has gone.
void stdoutToClosedPipe() {
  int ends[2];
  if (::pipe(ends) != 0) _exit(99);
  ::close(ends[0]);
  ::dup2(ends[1], 1);
  ::close(ends[1]);
}

TEST(Output, AFailedWriteEndsTheProcessWithStatusOneAndOneLine) {
  const struct {
    const char* name;
    void (*setUp)();
    int bodyStatus;  // what the program would have ended with
    int status;
    std::string out, err;
  } cases[] = {
      {"written", [] {}, 0, 0, "one\ntwo\n", ""},
      {"written, failing anyway", [] {}, 1, 1, "one\ntwo\n", ""},
      {"full device", stdoutToFullDevice, 0, 1, "", kFull},
      {"full device, failing anyway", stdoutToFullDevice, 1, 1, "", kFull},  // still one line
      {"closed pipe, signal ignored",
       [] {
         ::signal(SIGPIPE, SIG_IGN);
         stdoutToClosedPipe();
       },
       0, 1, "", ""},
      // The usual end of `| head -1`: the signal ends the process, a failure status without a word.
      {"closed pipe",
       [] {
         ::signal(SIGPIPE, SIG_DFL);
         stdoutToClosedPipe();
       },
       0, 128 + SIGPIPE, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult r = runInChild([&] {
      c.setUp();
      output::writeStdout("one\n");
      output::writeStdout("two\n");
      return c.bodyStatus;  // ends through exitProcess
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// The fatal stops write their line and end with status 1; a line that cannot be written is reported.
TEST(Output, AFailingStopSaysWhy) {
  const ChildResult written = runInChild([] {
    output::failProcess("Error umarshalling response body: unexpected end of JSON input\n");
    return 0;
  });
  EXPECT_EQ(written.status, 1);
  EXPECT_EQ(written.out, "Error umarshalling response body: unexpected end of JSON input\n");
  EXPECT_EQ(written.err, "");

  const ChildResult full = runInChild([] {
    stdoutToFullDevice();
    output::failProcess("Error creating request: parse \"x\"\n");
    return 0;
  });
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, kFull);
}

}  // namespace
}  // namespace korvane
