// Service text made harmless for the terminal.
#include "text/visible.h"
#include "ui/terminal.h"

namespace korvane::ui {

std::string Printable(std::string_view text) {
  return text::visibleText(text);
}

}  // namespace korvane::ui
