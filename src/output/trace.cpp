#include "output/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "output/held_output.h"
#include "output/streams.h"
#include "text/visible.h"

namespace korvane::output::trace {
namespace {

enum class Target { Off, Stdout, File };

struct State {
  std::mutex mutex;
  Target target = Target::Off;
  int fd = -1;
};

State& state() {
  // Never destroyed: threads may still trace while the process ends.
  static State* s = new State;
  return *s;
}

void writeFd(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void setOutputFromText(std::string_view value) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.fd >= 0) {
    ::close(s.fd);
    s.fd = -1;
  }
  if (value.empty() || value == "false") {
    s.target = Target::Off;
  } else if (value == "true") {
    s.target = Target::Stdout;
  } else {
    const std::string path(value);
    s.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A trace file that cannot be opened leaves the trace off rather than failing the command.
    s.target = s.fd >= 0 ? Target::File : Target::Off;
  }
}

bool enabled() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.target != Target::Off;
}

namespace {

void writeEntry(std::string_view entry, bool fromService) {
  if (!enabled() || held::keepTraceEntry(entry, fromService)) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.target == Target::Off) return;
  std::string text =
      fromService && s.target == Target::Stdout ? text::visibleLines(entry) : std::string(entry);
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  if (s.target == Target::Stdout) {
    writeStdout(text);
  } else {
    writeFd(s.fd, text);
  }
}

}  // namespace

void write(std::string_view entry) {
  writeEntry(entry, false);
}

void writeFromService(std::string_view entry) {
  writeEntry(entry, true);
}

}  // namespace korvane::output::trace
