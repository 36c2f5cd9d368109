#pragma once
// A command's option set, parsed the way users of the host CLI know: long and short names sharing one
// value, boolean, text and duration options, "--" ending the options, continue-on-error (a parse
// error is returned, never fatal).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "time/duration.h"

namespace korvane::option_parser {

enum class FlagKind { Bool, Text, Duration };

// One name of an option. A shorthand is a second Flag bound to the same value as its long option.
struct Flag {
  std::string name;
  FlagKind kind;
  std::string usage;
  std::string defaultText;        // the default as the defaults listing shows it (text options unquoted)
  std::string valueText() const;  // the current value as text (bool "true"/"false", durations as text)
  struct Value;
  std::shared_ptr<Value> value;
};

class FlagSet {
 public:
  explicit FlagSet(std::string name);
  // A set without a name and without options.
  FlagSet() : FlagSet(std::string()) {}

  // Defining a name twice, or a shorthand for an undefined name, is a mistake in the command's code:
  // it writes the reason to standard error and ends the process with status 1.
  void BoolVar(const std::string& name, bool defaultValue, const std::string& usage);
  void StringVar(const std::string& name, const std::string& defaultValue, const std::string& usage);
  void DurationVar(const std::string& name, Duration defaultValue, const std::string& usage);
  // Adds shortName bound to the value of longName; its usage is the long option's usage followed by
  // " (shorthand)" unless usageOverride is given (then usageOverride is used as written).
  void Shorthand(const std::string& shortName, const std::string& longName,
                 const std::string* usageOverride = nullptr);

  // Parses the arguments: "-name", "--name", "-name=value"; a boolean takes only "=value", a text or
  // duration option "=value" or else the next argument; "--" ends the options and is consumed, a
  // plain argument or "-" alone ends them and is left over; the last value given wins. On a parser
  // error writes the error text and a line break (not for a help request) and the usage listing to
  // standard error, and returns the error whose text is the parser's message, for example
  // "flag provided but not defined: -x"; Args() then holds the arguments not yet looked at.
  MaybeError Parse(const std::vector<std::string>& arguments);

  // Arguments left over after the options.
  const std::vector<std::string>& Args() const;

  const std::string& Name() const;
  // Null when no option of that name exists.
  const Flag* Lookup(std::string_view name) const;
  bool GetBool(std::string_view name) const;           // false when undefined
  std::string GetString(std::string_view name) const;  // "" when undefined
  Duration GetDuration(std::string_view name) const;   // 0 when undefined

  // Every option, long names and shorthands alike, in order of name.
  void VisitAll(const std::function<void(const Flag&)>& visit) const;

  // One line per option in order of name: two spaces, "-", name, "=", default (quoted with escapes
  // for text options), ": ", usage, line break.
  std::string DefaultsListing() const;

  // What a parser error is followed by on standard error: "Usage of <name>:" (or "Usage:" for a set
  // without a name), a line break and the defaults listing.
  std::string UsageListing() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace korvane::option_parser
