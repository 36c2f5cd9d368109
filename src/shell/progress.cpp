/*
 * Fills message templates from the invocation record and sends them two ways: the opening line
 * goes to the user through cmd.ui, which must be set by then, and the time-stamped marker goes to
 * the trace log. Both functions report success whatever happens to the output.
 */
#include "shell/progress.h"

#include <cstdio>
#include <ctime>

#include "i18n/i18n.h"
#include "time/local_time.h"

namespace korvane {

MaybeError RenderCommandIndicator(const MultiCmd& cmd, std::string_view commandMessage) {
  cmd.ui->Say(i18n::myT("{{.CommandMessage}} in org {{.OrgName}} / space {{.SpaceName}} as {{.UserName}}...",
                        {{"CommandMessage", commandMessage},
                         {"OrgName", cmd.EntityNameColor(cmd.orgName)},
                         {"SpaceName", cmd.EntityNameColor(cmd.spaceName)},
                         {"UserName", cmd.EntityNameColor(cmd.userName)}}));
  return std::nullopt;
}

MaybeError RenderMessageWithTime(const MultiCmd& cmd, std::string_view commandMessage) {
  cmd.traceLoggerPrintf(
      i18n::myT("{{.CommandMessage}}: [{{.Time}}]",
                {{"CommandMessage", cmd.HeaderColor(commandMessage)}, {"Time", rfc3339LocalNow()}}));
  return std::nullopt;
}

std::string rfc3339LocalNow() {
  const time::LocalTime local = time::localNow();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local.fields);
  std::string text = stamp;
  long offset = local.offsetSeconds;
  if (offset == 0) return text + "Z";
  char zone[40];
  const char sign = offset < 0 ? '-' : '+';
  // The sign is taken first, because division and remainder of a negative offset would put minus
  // signs into the digits. An offset of -12600 s becomes 12600, giving 3 hours and 1800 / 60 = 30
  // minutes: "-03:30".
  if (offset < 0) offset = -offset;
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 3600, (offset % 3600) / 60);
  return text + zone;
}

}  // namespace korvane
