#pragma once
// The check that every option a command needs has a value.
#include "option_parser/flag_set.h"

namespace korvane::option_parser {

// Visits every option in order of name (long names and shorthands alike). For each whose value text
// is empty or "-1" and that is not one of description, d, label, l, wait, w, status, s, writes the
// translated "Missing value for argument -<name>: <usage>" line to standard output. If it wrote any
// line, ends the process with status 1; otherwise returns.
void checkArguments(const FlagSet& flagSet);

}  // namespace korvane::option_parser
