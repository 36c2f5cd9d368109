#pragma once
// What a command is, written once: its word, its body, what the host's catalogue says of it and the
// options it declares with their defaults. The dispatcher, the catalogue and option processing all
// read the same descriptor.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace korvane::shell {

struct MultiCmd;

// A command body: runs one command and returns its error, none on success.
using CommandBody = MaybeError (*)(MultiCmd&);

// One option of a command besides the ones every command shares, always with a shorthand. Plain
// data, so that a command's descriptor is a constant and describing the commands costs nothing at
// run time.
struct OptionDescriptor {
  enum class Kind { Bool, Text };

  std::string_view name{};
  std::string_view shorthand{};
  Kind kind = Kind::Text;
  std::string_view defaultValue{};  // as a user would type it ("300s", "rb"); "true" or "false" for a boolean
  // The usage in the defaults listing and the missing-value line; the shorthand's is the same
  // followed by " (shorthand)" unless shorthandUsage is given.
  std::string_view usage{};
  std::string_view shorthandUsage{};
  // Makes the usage instead, for one made of other texts (made only when the option is declared,
  // never for the catalogue).
  std::string (*makeUsage)() = nullptr;

  // The catalogue's entry: "-name, -shorthand" and, when there is one, a blank and the placeholder
  // ("TIME"), described by help, whose lines ("\n" between them) the catalogue lines up under the
  // first; when helpNamesDefault, a last line "(If not specified, <default> will be used.)".
  std::string_view placeholder{};
  std::string_view help{};
  bool helpNamesDefault = false;
};

struct CommandDescriptor {
  std::string_view word{};  // the command word, without the "korvane-" prefix
  CommandBody body = nullptr;
  std::string_view help{};   // the catalogue's help text
  std::string_view usage{};  // the catalogue's usage text, also shown by option errors
  int positionalArgs = 0;    // exact number of positional arguments
  bool needsSpace = true;    // option processing reads and requires the target space
  // list returns an option processing error as it is; every other command adds a line break.
  bool optionErrorEndsLine = true;
  std::span<const OptionDescriptor> options{};
};

// Every command, in the order the catalogue announces them.
using CommandTable = std::vector<CommandDescriptor>;

}  // namespace korvane::shell
