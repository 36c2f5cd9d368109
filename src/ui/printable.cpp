// Service text made harmless for the terminal.
#include "ui/printable.h"
#include "text/visible.h"

namespace korvane::ui {

std::string Printable(std::string_view text) {
  return text::visibleText(text);
}

}  // namespace korvane::ui
