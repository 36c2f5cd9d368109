// The colour switch and the colour wrappers. The switch is decided once, on first use, so nothing
// runs at start-up.
#include <atomic>

#include "environment/environment.h"
#include "output/console.h"
#include "ui/color.h"
#include "ui/printable.h"

namespace korvane::ui {
namespace {

// -1: not decided yet; 0: off; 1: on.
std::atomic<int> colorState{-1};

bool decideFromEnvironment() {
  const auto setting = environment::lookup("CF_COLOR");
  if (setting == "false") return false;
  if (setting == "true") {
    output::console::enableColorsOnConsole();
    return true;
  }
  return output::console::stdoutShowsColors();
}

// Appends what write() appends to out, between the sequences that set and reset the colour of code
// when colours are on.
template <class Write>
void appendColored(std::string& out, std::string_view code, Write&& write) {
  const bool colored = colorEnabled();
  if (colored) out.append("\x1b[1;").append(code).append("m");
  write();
  if (colored) out.append("\x1b[0m");
}

std::string colorize(std::string_view text, std::string_view code) {
  std::string out;
  out.reserve(text.size() + 12);
  appendColored(out, code, [&] { out.append(text); });
  return out;
}

constexpr std::string_view kEntityName = "36";

}  // namespace

bool colorEnabled() {
  int state = colorState.load(std::memory_order_acquire);
  if (state < 0) {
    // Two threads deciding at once reach the same answer; the first stored wins.
    int decided = decideFromEnvironment() ? 1 : 0;
    colorState.compare_exchange_strong(state, decided, std::memory_order_acq_rel);
    state = colorState.load(std::memory_order_acquire);
  }
  return state == 1;
}

void setColorEnabledForTesting(bool enabled) {
  colorState.store(enabled ? 1 : 0, std::memory_order_release);
}

void resetColorSwitchForTesting() {
  colorState.store(-1, std::memory_order_release);
}

std::string HeaderColor(std::string_view text) {
  return colorize(text, "38");
}
std::string TableContentHeaderColor(std::string_view text) {
  return colorize(text, "36");
}
std::string EntityNameColor(std::string_view text) {
  return colorize(text, kEntityName);
}
std::string SuccessColor(std::string_view text) {
  return colorize(text, "32");
}
std::string FailureColor(std::string_view text) {
  return colorize(text, "31");
}
std::string CrashedColor(std::string_view text) {
  return colorize(text, "31");
}
std::string WarningColor(std::string_view text) {
  return colorize(text, "35");
}

void AppendEntityName(std::string& out, std::string_view text) {
  appendColored(out, kEntityName, [&] { AppendPrintable(out, text); });
}

}  // namespace korvane::ui
