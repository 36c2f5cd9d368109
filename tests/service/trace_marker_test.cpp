// The time-stamped markers of the trace.
#include "service/trace_marker.h"

#include <gtest/gtest.h>

#include <regex>

#include "output/trace.h"
#include "support/child_process.h"
#include "ui/color.h"

namespace korvane::service {
namespace {

TEST(TraceMarker, TimeStampedMarkerInTheTrace) {
  auto result = testing::runInChild([] {
    ui::setColorEnabledForTesting(false);
    RenderMessageWithTime("REQUEST");  // trace off: nothing anywhere
    output::trace::setOutputFromText("true");
    RenderMessageWithTime("RESPONSE");
    return 0;
  });
  // The pattern has to match the whole output, so it also proves that the REQUEST marker, sent
  // while the trace was off, left nothing. The zone may be Z or an offset, since the stamp depends
  // on the machine's time zone.
  EXPECT_TRUE(std::regex_match(
      result.out, std::regex(R"(RESPONSE: \[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)\]\n)")))
      << result.out;
}

}  // namespace
}  // namespace korvane::service
