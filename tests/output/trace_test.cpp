// The trace shows the service's answers harmlessly on standard output and byte for byte in a file,
// and a thread whose output is held writes nothing until it releases the hold.
#include "output/trace.h"

#include <gtest/gtest.h>

#include "output/exit.h"
#include "output/held_output.h"
#include "output/streams.h"
#include "support/child_process.h"

namespace korvane {
namespace {

using testing::ChildResult;
using testing::runInChild;

const std::string kAnswer =
    "HTTP/1.1 500 Internal Server Error\r\nX-Note: \xC2\x9B"
    "2J\r\n\r\n{\"message\":\"nope \x1b]0;pwned\x07\"}";

TEST(Trace, AnAnswerIsShownWithVisibleEscapesOnlyOnStandardOutput) {
  const ChildResult shown = runInChild([] {
    output::trace::setOutputFromText("true");
    output::trace::write("curl -s -L -X GET");
    output::trace::writeFromService(kAnswer);
    return 0;
  });
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out,
            "curl -s -L -X GET\n"
            "HTTP/1.1 500 Internal Server Error\r\nX-Note: \\u009b2J\r\n\r\n"
            "{\"message\":\"nope \\x1b]0;pwned\\x07\"}\n");

  testing::TempDir dir;
  const std::string file = dir.file("trace.log");
  const ChildResult filed = runInChild([&] {
    output::trace::setOutputFromText(file);
    output::trace::writeFromService(kAnswer);
    return 0;
  });
  EXPECT_EQ(filed.status, 0);
  EXPECT_EQ(filed.out, "");
  EXPECT_EQ(testing::readFile(file), kAnswer + "\n");  // a file is data
}

TEST(HeldOutput, WritesNothingUntilReleasedAndNothingWhenDropped) {
  // Released: the held entries in their order, then the held stop.
  const ChildResult released = runInChild([] {
    output::trace::setOutputFromText("true");
    output::HeldOutput held;
    output::trace::write("REQUEST");
    output::trace::writeFromService("answer \x1b[2J");
    output::failProcess("Error umarshalling response body: x\n");  // held: returns
    output::trace::write("after the stop");
    output::writeStderr("nothing written yet\n");
    held.release();
    return 0;
  });
  EXPECT_EQ(released.status, 1);
  EXPECT_EQ(released.out, "REQUEST\nanswer \\x1b[2J\nafter the stop\nError umarshalling response body: x\n");
  EXPECT_EQ(released.err, "nothing written yet\n");

  // Dropped: nothing of it shows and the status stays the program's; the thread writes as usual again.
  const ChildResult dropped = runInChild([] {
    output::trace::setOutputFromText("true");
    {
      output::HeldOutput held;
      output::trace::write("REQUEST");
      output::failProcess("Error umarshalling response body: x\n");
    }
    output::trace::write("timeout reached");
    return 0;
  });
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.out, "timeout reached\n");
}

}  // namespace
}  // namespace korvane
