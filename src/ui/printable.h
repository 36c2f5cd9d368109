#pragma once
// Service text made harmless for the terminal.
#include <string>
#include <string_view>

namespace korvane::ui {

// Text that comes from the service, made harmless for the terminal (text::visibleText):
// C0 controls other than tab, DEL and C1 controls become visible escapes such as \x1b or \u009b, so
// a label written by someone else cannot move the cursor, recolour or retitle the terminal. Every
// service text of a record passes through it once, in the presentation functions that turn records
// into lines (render/), never in the command bodies.
std::string Printable(std::string_view text);

}  // namespace korvane::ui
