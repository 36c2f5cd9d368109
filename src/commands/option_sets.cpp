/*
 * Declares each command's own options on the FlagSet its caller passes in, which is the only state
 * changed here. The declaring functions go through two helpers, one for text options and one for
 * on/off options, that register a long name and its shorthand together. Durations are declared as
 * plain text, so nothing here checks them.
 */
#include "commands/option_sets.h"

#include <string>

#include "options/startup_values.h"

namespace korvane::commands {
namespace {

// Used by create, list, check-phase and check-status, so a new wording shows in all four.
const std::string kQuietUsage = "On success, return limited information, e.g. the new deployment's uuid";
const std::string kWaitUsage =
    "Wait for up to TIME for phase to be reached.  Can be specified using 's', 'm', or 'h'.";
const std::string kForceShorthandUsage = "Force regardless of deployment state. (shorthand)";
// Starts with a space because it is appended straight after the full stop of another sentence.
const std::string kTimeFashion =
    " Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours and "
    "30 minutes, 100s for 100 seconds.";

// The long name is registered first, since the shorthand is then tied to it by that name.
void text(options::FlagSet& fs, const std::string& name, const std::string& shortName, const std::string& def,
          const std::string& usage) {
  fs.StringVar(name, def, usage);
  fs.Shorthand(shortName, name);
}

// shorthandUsage stays null unless the shorthand has a text of its own, as force does. It is
// passed on as a pointer, so callers give it the address of a constant that lives for the whole
// run.
void flag(options::FlagSet& fs, const std::string& name, const std::string& shortName, bool def,
          const std::string& usage, const std::string* shorthandUsage = nullptr) {
  fs.BoolVar(name, def, usage);
  fs.Shorthand(shortName, name, shorthandUsage);
}

}  // namespace

void declareCreateOptions(options::FlagSet& fs) {
  text(fs, "rampup", "u", "300s", "The duration of the rampup phase of SUCCESSOR.");
  text(fs, "test", "t", "900s", "The duration, in seconds, of the test phase of SUCCESSOR." + kTimeFashion);
  text(fs, "rampdown", "w", "300s",
       "The duration, in seconds, of the rampdown phase of SUCCESSOR." + kTimeFashion);
  text(fs, "label", "l", "", "A label to refer to the deployment in subsequent commands.");
  text(fs, "description", "d", "", " Freeform text describing the deployment.");
  flag(fs, "manual", "m", false,
       "Wait for `cf korvane-advance` to transition to the next phase.  Turn off auto-transition.");
  flag(fs, "quiet", "q", false, kQuietUsage);
  // The default appears twice, as the value "rb" and in the last line of the usage text; change
  // both together.
  text(fs, "algorithm", "a", "rb",
       "Specifies how the origin/destination apps or container groups are scaled during the rampup phase.\n"
       " Possible values are:\n"
       "  rb:   red/black. You need the resources for 2*n instances. Since original version and new version "
       "run "
       "all instances at the same time.\n"
       "  rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever an instance "
       "of "
       "the new version is started, an instance of the original version is removed.\n"
       " (If not specified, rb will be used.)");
}

void declareAdvanceOptions(options::FlagSet& fs) {
  flag(fs, "force", "f", false, "Will force a step even if autotransition is true (fast-forward behavior)",
       &kForceShorthandUsage);
}

void declareListOptions(options::FlagSet& fs) {
  flag(fs, "quiet", "q", false, kQuietUsage);
  flag(fs, "all", "a", true, "Show all deployments, including the completed ones.");
}

void declareDeleteOptions(options::FlagSet& fs) {
  flag(fs, "force", "f", false, "Allow deletion of deployments that have not yet finished.",
       &kForceShorthandUsage);
}

// Shorthands belong to one FlagSet: w means wait here and in check-status, but rampdown in create.
void declareCheckPhaseOptions(options::FlagSet& fs) {
  text(fs, "phase", "p", "rampup", options::phaseHelp());
  text(fs, "wait", "w", "1m", kWaitUsage);
  flag(fs, "quiet", "q", false, kQuietUsage);
}

void declareCheckStatusOptions(options::FlagSet& fs) {
  text(fs, "status", "s", "", "a deployment status such as in_progress, or rolled_back");
  text(fs, "wait", "w", "", kWaitUsage);
  flag(fs, "quiet", "q", false, kQuietUsage);
}

}  // namespace korvane::commands
