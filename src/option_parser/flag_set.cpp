// The option parser: the syntax and messages users of the host CLI know from its own commands.
#include "option_parser/flag_set.h"

#include <map>
#include <optional>

#include "output/exit.h"
#include "output/streams.h"
#include "text/bool_text.h"
#include "text/quote.h"

namespace korvane::option_parser {

// The storage behind an option, shared by its long name and shorthands. kind selects which one of
// the three value fields is meaningful; the others keep their initial state.
struct Flag::Value {
  explicit Value(FlagKind k) : kind(k) {}
  FlagKind kind;
  bool boolValue = false;
  std::string textValue;
  Duration durationValue{0};
};

// Held through a shared pointer, so copies of a FlagSet work on the same options and leftover
// arguments.
struct FlagSet::Impl {
  std::string name;
  std::map<std::string, Flag> flags;  // ordered by name, bytewise
  std::vector<std::string> args;
};

namespace {

std::string valueTextOf(const Flag::Value& v) {
  switch (v.kind) {
    case FlagKind::Bool:
      return v.boolValue ? "true" : "false";
    case FlagKind::Text:
      return v.textValue;
    case FlagKind::Duration:
      return time::durationText(v.durationValue);
  }
  return {};
}

// Defining the same name twice is a mistake in the command's own code, not in the user's input.
[[noreturn]] void programmingError(const std::string& setName, const std::string& message) {
  output::writeStderr(setName + " " + message + "\n");
  output::exitProcess(1);
}

}  // namespace

// A Flag without storage gives empty text.
std::string Flag::valueText() const {
  return value ? valueTextOf(*value) : std::string();
}

FlagSet::FlagSet(std::string name) : impl_(std::make_shared<Impl>()) {
  impl_->name = std::move(name);
}

void FlagSet::BoolVar(const std::string& name, bool defaultValue, const std::string& usage) {
  auto value = std::make_shared<Flag::Value>(FlagKind::Bool);
  value->boolValue = defaultValue;
  // The test must come before emplace, which leaves an existing entry in place and would silently
  // drop the second definition.
  if (impl_->flags.contains(name)) programmingError(impl_->name, "flag redefined: " + name);
  impl_->flags.emplace(name, Flag{name, FlagKind::Bool, usage, defaultValue ? "true" : "false", value});
}

void FlagSet::StringVar(const std::string& name, const std::string& defaultValue, const std::string& usage) {
  auto value = std::make_shared<Flag::Value>(FlagKind::Text);
  value->textValue = defaultValue;
  if (impl_->flags.contains(name)) programmingError(impl_->name, "flag redefined: " + name);
  impl_->flags.emplace(name, Flag{name, FlagKind::Text, usage, defaultValue, value});
}

void FlagSet::DurationVar(const std::string& name, Duration defaultValue, const std::string& usage) {
  auto value = std::make_shared<Flag::Value>(FlagKind::Duration);
  value->durationValue = defaultValue;
  if (impl_->flags.contains(name)) programmingError(impl_->name, "flag redefined: " + name);
  // The default's text is fixed here, so listings still show it after Parse has changed the value.
  impl_->flags.emplace(name, Flag{name, FlagKind::Duration, usage, time::durationText(defaultValue), value});
}

// The long option must be defined first, because its entry is looked up and copied here.
void FlagSet::Shorthand(const std::string& shortName, const std::string& longName,
                        const std::string* usageOverride) {
  const auto found = impl_->flags.find(longName);
  if (found == impl_->flags.end()) programmingError(impl_->name, "shorthand for undefined flag: " + longName);
  if (impl_->flags.contains(shortName)) programmingError(impl_->name, "flag redefined: " + shortName);
  // Copying the Flag copies its pointer, not the value behind it: setting either name changes what
  // both read.
  Flag shorthand = found->second;
  shorthand.name = shortName;
  shorthand.usage = usageOverride ? *usageOverride : found->second.usage + " (shorthand)";
  impl_->flags.emplace(shortName, std::move(shorthand));
}

// Works on a copy of the arguments, with next counting those consumed; they are cut off the front
// on return. With a text option d, {"-d", "x", "file", "-w"} stops at "file" with next at 2,
// leaving {"file", "-w"}. Values are not reset to their defaults first, so a second call builds on
// the results of the one before.
MaybeError FlagSet::Parse(const std::vector<std::string>& arguments) {
  auto& args = impl_->args;
  args = arguments;
  std::size_t next = 0;
  // Writes the parser's error line and the usage listing to standard error.
  const auto fail = [&](std::string text) -> MaybeError {
    output::writeStderr(text + "\n" + UsageListing());
    // An argument with bad syntax fails before next moves and so stays in Args(); an undefined
    // option is already counted and is removed.
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(next));
    return Error(std::move(text));
  };

  while (next < args.size()) {
    const std::string arg = args[next];
    // The size test also guards arg[1] below, and makes an empty argument end the options.
    if (arg.size() < 2 || arg[0] != '-') break;  // a plain argument or "-" alone ends the options
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the options and is consumed
        ++next;
        break;
      }
    }
    std::string name = arg.substr(dashes);
    // Refuses forms such as "---x" and "-=x".
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + arg);
    ++next;

    bool hasValue = false;
    std::string value;
    // Splits at the first "=", so "-label=a=b" gives label the value "a=b". "-label=" sets
    // hasValue with an empty value, which keeps the next argument from being taken.
    if (const auto eq = name.find('=', 1); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasValue = true;
    }

    const auto found = impl_->flags.find(name);
    if (found == impl_->flags.end()) {
      // Reached only when the set has no option of that name, so a command may define its own "h".
      // Help comes back as an error, which callers can tell from others by its text.
      if (name == "help" || name == "h") {
        const std::string text = "flag: help requested";
        output::writeStderr(UsageListing());
        args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(next));
        return Error(text);
      }
      return fail("flag provided but not defined: -" + name);
    }
    Flag::Value& target = *found->second.value;

    // With "-v false", v becomes true and "false" is then a plain argument that ends the options.
    if (target.kind == FlagKind::Bool) {
      // A boolean never takes the next argument; only "=value" gives it a value.
      if (!hasValue) {
        target.boolValue = true;
        continue;
      }
      const auto parsed = text::parseBoolText(value);
      if (!parsed)
        return fail("invalid boolean value " + text::quote(value) + " for -" + name + ": parse error");
      target.boolValue = *parsed;
      continue;
    }

    if (!hasValue && next < args.size()) {
      // Even "--" or "-x" is taken as the value here, without ending the options or being parsed.
      value = args[next++];  // the next argument, whatever it looks like
      hasValue = true;
    }
    // Happens only when the option is the last argument.
    if (!hasValue) return fail("flag needs an argument: -" + name);
    if (target.kind == FlagKind::Text) {
      target.textValue = value;
    } else {
      const auto parsed = time::parseDuration(value);
      // A refused duration leaves this option's value as it was, but options set earlier in the
      // same call keep their new values.
      if (parsed.err) {
        return fail("invalid value " + text::quote(value) + " for flag -" + name + ": " + parsed.err->text());
      }
      target.durationValue = parsed.value;
    }
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(next));
  return std::nullopt;
}

// The reference points into the shared state, so the next Parse changes what it shows.
const std::vector<std::string>& FlagSet::Args() const {
  return impl_->args;
}

const std::string& FlagSet::Name() const {
  return impl_->name;
}

// The pointer stays valid as more options are added, since map entries do not move, but only while
// some copy of the set is alive.
const Flag* FlagSet::Lookup(std::string_view name) const {
  const auto found = impl_->flags.find(std::string(name));
  return found == impl_->flags.end() ? nullptr : &found->second;
}

// An option of another kind also gives false; the other getters treat a kind mismatch likewise,
// with "" and 0.
bool FlagSet::GetBool(std::string_view name) const {
  const Flag* flag = Lookup(name);
  return flag && flag->kind == FlagKind::Bool && flag->value->boolValue;
}

std::string FlagSet::GetString(std::string_view name) const {
  const Flag* flag = Lookup(name);
  return flag && flag->kind == FlagKind::Text ? flag->value->textValue : std::string();
}

// Zero may also be the option's real value; Lookup tells the cases apart.
Duration FlagSet::GetDuration(std::string_view name) const {
  const Flag* flag = Lookup(name);
  return flag && flag->kind == FlagKind::Duration ? flag->value->durationValue : Duration{0};
}

// Bytewise order puts upper case before lower case, and "l" before "label".
void FlagSet::VisitAll(const std::function<void(const Flag&)>& visit) const {
  for (const auto& [name, flag] : impl_->flags) visit(flag);
}

std::string FlagSet::DefaultsListing() const {
  std::string listing;
  for (const auto& [name, flag] : impl_->flags) {
    listing += "  -" + name + "=";
    // Quoting keeps an empty text default visible: a label with default "" and usage "Name" is
    // listed as -label="": Name.
    listing += flag.kind == FlagKind::Text ? text::quote(flag.defaultText) : flag.defaultText;
    listing += ": " + flag.usage + "\n";
  }
  return listing;
}

std::string FlagSet::UsageListing() const {
  return (impl_->name.empty() ? std::string("Usage:\n") : "Usage of " + impl_->name + ":\n") +
         DefaultsListing();
}

}  // namespace korvane::option_parser
