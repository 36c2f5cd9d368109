/*
 * Builds a translated marker from the coloured message and the local time; request.cpp writes one
 * before sending, another after an answer.
 */
#include "service/trace_marker.h"

#include "i18n/i18n.h"
#include "output/trace.h"
#include "time/local_time.h"
#include "ui/color.h"

namespace korvane::service {

void RenderMessageWithTime(std::string_view commandMessage) {
  output::trace::write(
      i18n::myT("{{.CommandMessage}}: [{{.Time}}]",
                {{"CommandMessage", ui::HeaderColor(commandMessage)}, {"Time", time::rfc3339LocalNow()}}));
}

}  // namespace korvane::service
