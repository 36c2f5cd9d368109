/*
 * Routes trace entries to the chosen target under one mutex that covers both switching and
 * writing, so a file is not closed while an entry goes into it. While the trace is on, an entry is
 * first offered to the calling thread's hold; on release it passes through writeEntry again and is
 * formatted for the target of that moment.
 */
#include "output/trace.h"

#include <memory>
#include <mutex>
#include <string>

#include "output/held_output.h"
#include "output/streams.h"
#include "output/trace_file.h"
#include "text/visible.h"

namespace korvane::output::trace {
namespace {

enum class Target { Off, Stdout, File };

struct State {
  std::mutex mutex;
  Target target = Target::Off;
  std::unique_ptr<TraceFile> file;
};

State& state() {
  // Never destroyed: threads may still trace while the process ends.
  static State* s = new State;
  return *s;
}

}  // namespace

void setOutputFromText(std::string_view value) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Closes the previous file first; each branch then sets target anew, so Target::File implies a
  // non-null file.
  s.file.reset();
  if (value.empty() || value == "false") {
    s.target = Target::Off;
  } else if (value == "true") {
    s.target = Target::Stdout;
  } else {
    s.file = TraceFile::open(value);
    // A trace file that cannot be opened leaves the trace off rather than failing the command.
    s.target = s.file ? Target::File : Target::Off;
  }
}

bool enabled() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.target != Target::Off;
}

namespace {

void writeEntry(std::string_view entry, bool fromService) {
  // enabled takes the same non-recursive mutex, so it has to run before the lock below; target is
  // checked again because it may change in between.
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
    s.file->write(text);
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
