// Service text made harmless for the terminal.
#include "base/visible.h"
#include "ui/terminal.h"

namespace korvane::ui {

std::string Printable(std::string_view text) {
  return visibleText(text);
}

}  // namespace korvane::ui
