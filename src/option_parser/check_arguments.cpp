/*
 * Stops the process when options lack a required value, after naming them on standard output.
 */
#include "option_parser/check_arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "i18n/i18n.h"
#include "output/exit.h"
#include "output/streams.h"

namespace korvane::option_parser {
namespace {

// Options whose value may be empty; "-1" given to them is a value like any other.
constexpr std::array<std::string_view, 8> kMayBeEmpty = {"description", "d", "label",  "l",
                                                         "wait",        "w", "status", "s"};

}  // namespace

void checkArguments(const FlagSet& flagSet) {
  bool missing = false;
  flagSet.VisitAll([&](const Flag& flag) {
    const std::string value = flag.valueText();
    // The current value is tested, so an untouched default of "" or "-1" counts as missing, while
    // a boolean's "false" passes.
    if (value != "" && value != "-1") return;
    if (std::find(kMayBeEmpty.begin(), kMayBeEmpty.end(), flag.name) != kMayBeEmpty.end()) return;
    output::writeStdout(i18n::T("Missing value for argument -{{.Name}}: {{.Usage}}",
                                {{"Name", flag.name}, {"Usage", flag.usage}}) +
                        "\n");
    missing = true;
  });
  // Exiting after the visit lets one run report all missing options; a shorthand and its long name
  // each get a line.
  if (missing) output::exitProcess(1);
}

}  // namespace korvane::option_parser
