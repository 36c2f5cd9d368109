#pragma once
// Lines for the user, byte for byte as the host CLI writes them.
#include <functional>
#include <string_view>

namespace korvane::ui {

using Sink = std::function<void(std::string_view)>;

class UI {
 public:
  // Writes to standard output unless given another sink (tests capture output this way).
  UI();
  explicit UI(Sink sink);
  // Writes the text and a line break, in one write.
  void Say(std::string_view text);
  // Writes lines that already end in line breaks, all in one write (what Say would write for each,
  // without a system call per line).
  void SayLines(std::string_view lines);

 private:
  Sink sink_;
};

}  // namespace korvane::ui
