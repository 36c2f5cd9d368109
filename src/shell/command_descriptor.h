#pragma once
// What a command is, written once: its word, its body, what the host's catalogue says of it and the
// options it declares with their defaults. The dispatcher, the catalogue and option processing all
// read the same descriptor.
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace korvane::shell {

struct MultiCmd;

// A command body: runs one command and returns its error, none on success.
using CommandBody = MaybeError (*)(MultiCmd&);

// One option of a command besides the ones every command shares, always with a shorthand.
struct OptionDescriptor {
  enum class Kind { Bool, Text };

  std::string_view name{};
  std::string_view shorthand{};
  Kind kind = Kind::Text;
  std::string_view defaultValue{};  // as a user would type it ("300s", "rb"); "true" or "false" for a boolean
  // The usage in the defaults listing and the missing-value line; the shorthand's is the same
  // followed by " (shorthand)" unless shorthandUsage is given.
  std::string usage{};
  std::string_view shorthandUsage{};
  // Computes the usage instead, for a text that costs something to make (it is made only when the
  // option is declared, never for the catalogue).
  std::string (*makeUsage)() = nullptr;

  // The catalogue's entry: "-name, -shorthand" and, when there is one, a blank and the placeholder
  // ("TIME"), described by the lines of help; when helpNamesDefault, a last line
  // "(If not specified, <default> will be used.)".
  std::string_view placeholder{};
  std::vector<std::string_view> help{};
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
  std::vector<OptionDescriptor> options{};
};

// Every command, in the order the catalogue announces them.
using CommandTable = std::vector<CommandDescriptor>;

}  // namespace korvane::shell
