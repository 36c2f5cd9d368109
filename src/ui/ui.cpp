#include "ui/ui.h"

#include <string>

#include "output/streams.h"

namespace korvane::ui {

UI::UI() : sink_(output::writeStdout) {}

UI::UI(Sink sink) : sink_(std::move(sink)) {}

void UI::Say(std::string_view text) {
  // One write per line, so lines from two threads never mix.
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line += '\n';
  sink_(line);
}

void UI::SayLines(std::string_view lines) {
  if (!lines.empty()) sink_(lines);
}

}  // namespace korvane::ui
