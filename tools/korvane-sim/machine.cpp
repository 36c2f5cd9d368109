/*
 * Carries one deployment through its phases by changing the Deployment it is given, at times
 * handed in by the caller. advance() is the engine: it turns the time since `lastTick` into phase
 * or rollback time, takes the scaling steps due and goes from phase to phase until that time is
 * used up. The user's step, pause, resume and abort check the status, then set `lastTick` to their
 * own `now`, so advance() must have run up to that `now` or the time between is lost. A refusal
 * comes back as a value and leaves the deployment as it was. What happens is told in
 * `statusMessages`, in order.
 */
#include "machine.h"

#include <algorithm>

namespace korvane::sim {
namespace {

// Relies on the phases being numbered without gaps. Not for Final, which has no successor; the
// callers here act only on a phase that can still be left.
Phase next(Phase p) {
  return static_cast<Phase>(static_cast<int>(p) + 1);
}

// Follows `currentPhase`, so a caller that changes the phase must do that before asking for its
// record.
PhaseRecord& current(Deployment& d) {
  return d.phases[static_cast<std::size_t>(d.currentPhase)];
}

std::string route(const Deployment& d) {
  return d.routes.empty() ? std::string("its route") : d.routes.front();
}

// Scaling steps that the current phase takes in all.
int stepsOf(const Deployment& d) {
  // The initial size and not the current one: "rorb" shrinks group A during Rampup, and the number
  // of steps must stay fixed while it does.
  const int n = d.groupA.initialSize;
  switch (d.currentPhase) {
    case Phase::Rampup:
      return n;
    case Phase::Rampdown:
      return d.algorithm == Algorithm::Rb ? n : 0;
    default:
      return 0;
  }
}

void say(Deployment& d, std::string message) {
  d.statusMessages.push_back(std::move(message));
}

void scalingStep(Deployment& d) {
  // Counted first, so messages number instances from 1. With 4 instances and "rorb", the first
  // step leaves B with 1 and A with 3.
  const int k = ++d.scalingStepsDone;
  const int n = stepsOf(d);
  if (d.currentPhase == Phase::Rampup) {
    d.groupB.currentSize++;
    std::string msg =
        "Started instance " + std::to_string(k) + " of " + std::to_string(n) + " of " + d.groupB.label;
    if (d.algorithm == Algorithm::Rorb && d.groupA.currentSize > 0) {
      d.groupA.currentSize--;
      msg += " and stopped one of " + d.groupA.label + " (" + std::to_string(d.groupA.currentSize) + " left)";
    }
    say(d, msg);
    // Mapped only after the first instance has been counted, so the route never leads to a group B
    // without instances.
    if (!d.groupB.mapped) {
      d.groupB.mapped = true;
      say(d, "Mapped " + route(d) + " to " + d.groupB.label);
    }
  } else if (d.currentPhase == Phase::Rampdown && d.groupA.currentSize > 0) {
    d.groupA.currentSize--;
    say(d, "Stopped instance " + std::to_string(k) + " of " + std::to_string(n) + " of " + d.groupA.label);
  }
}

// Takes the scaling steps that `fraction` of the phase (0..1) calls for.
bool scaleTo(Deployment& d, double fraction) {
  const int n = stepsOf(d);
  // The small addition makes up for rounding: 0.29 of 100 steps multiplies to 28.999999999999996
  // and must still count as 29. Half of 4 steps gives 2, and the minimum keeps a fraction above 1
  // from going past the last step.
  const int due = std::min(n, static_cast<int>(fraction * n + 1e-9));
  bool changed = false;
  // One call may owe several steps when the service was not asked for a while; each is taken
  // singly and gets its own message.
  while (d.scalingStepsDone < due) {
    scalingStep(d);
    changed = true;
  }
  return changed;
}

// The current phase stops running at `now` (rolled back or failed in): it ran what it ran, and a pause
// just before does not count.
void stopRunning(Deployment& d, ServiceTime now) {
  PhaseRecord& p = current(d);
  // A phase that finished its work and waited for a step keeps its recorded start and running
  // time.
  if (p.completion) return;
  // Moves the start so that start plus running time is `now`: after 30 s of running and 60 s of
  // pause it becomes `now` less 30 s. Needs the status from before the change, so callers run this
  // first.
  if (d.status == Status::Paused) p.start = now - d.phaseActive;
  p.ran = d.phaseActive;
}

// `at` may lie before the caller's present: advance() passes the moment the last phase ended, and
// the time since then counts towards this one through `lastTick`.
void enterPhase(Deployment& d, Phase p, ServiceTime at) {
  d.currentPhase = p;
  d.phaseActive = Nanos(0);
  d.scalingStepsDone = 0;
  d.lastTick = at;
  PhaseRecord& rec = current(d);
  rec.start = at;
  rec.completion.reset();
  rec.ran = Nanos(0);
  // Final has no work of its own: it starts and completes in the same instant, and the deployment
  // with it.
  if (p == Phase::Final) {
    rec.completion = at;
    d.status = Status::Completed;
    say(d, "Deployment completed: " + d.groupB.label + " serves " + route(d));
    return;
  }
  say(d, std::string("Phase ") + phaseName(p) + " started");
  if (p == Phase::Rampdown && d.groupA.mapped) {
    d.groupA.mapped = false;
    say(d, "Unmapped " + route(d) + " from " + d.groupA.label);
  }
}

// Ends the current phase at `at` with all its scaling done; `early` when a fast-forward step cut it short.
void completePhase(Deployment& d, ServiceTime at, bool early) {
  // Takes the steps still owed, so a phase cut short leaves the same group sizes as one that ran
  // in full: with 1 of 4 instances started, the other 3 start here.
  scaleTo(d, 1.0);
  current(d).completion = at;
  // The time really run, which is less than planned after a fast-forward; advance() sets
  // `phaseActive` to the full length before it calls this.
  current(d).ran = d.phaseActive;
  std::string msg = std::string("Phase ") + phaseName(d.currentPhase);
  if (early)
    msg += " ended early by a fast-forward step";
  else
    msg += " completed";
  if (!early && !d.autoTransition)
    msg += "; waiting for a step to " + std::string(phaseName(next(d.currentPhase)));
  say(d, msg);
}

// The second half of a rollback. abort() has already restored group A and its route, so only group
// B's instances are left to stop.
void finishAbort(Deployment& d, ServiceTime at) {
  d.groupB.currentSize = 0;
  d.groupB.mapped = false;
  // A phase that was over before the rollback began keeps its own completion time.
  if (!current(d).completion) current(d).completion = at;
  d.status = Status::Aborted;
  d.lastTick = at;
  say(d, "Stopped all instances of " + d.groupB.label);
  say(d, "Rollback completed: " + d.groupA.label + " serves " + route(d) + " again");
}

Refusal conflict(std::string message) {
  return Refusal{409, "IllegalStateException", std::move(message)};
}

// Each status in the service's form and in the words of the service's messages.
struct StatusNames {
  Status status;
  const char* text;
  const char* word;
};
constexpr StatusNames kStatuses[] = {
    {Status::InProgress, "IN_PROGRESS", "in progress"}, {Status::Paused, "PAUSED", "paused"},
    {Status::Completed, "COMPLETED", "completed"},      {Status::Failed, "FAILED", "failed"},
    {Status::Aborting, "ABORTING", "rolling back"},     {Status::Aborted, "ABORTED", "rolled back"},
};

const StatusNames& namesOf(Status s) {
  for (const StatusNames& n : kStatuses)
    if (n.status == s) return n;
  return kStatuses[0];  // every status is in the table
}

std::string statusWord(Status s) {
  return namesOf(s).word;
}

}  // namespace

const char* phaseName(Phase p) {
  static const char* const names[] = {"Initial", "Rampup", "Test", "Rampdown", "Final"};
  const int i = static_cast<int>(p);
  // Needed because checkFailPhase casts an unchecked number to Phase for its message: 7 reads
  // "Unknown" instead of indexing past the table.
  return i >= 0 && i < kPhaseCount ? names[i] : "Unknown";
}

const char* statusText(Status s) {
  return namesOf(s).text;
}

// Matches the service's form exactly: "PAUSED" is found, "paused" is not.
std::optional<Status> parseStatus(const std::string& text) {
  for (const StatusNames& n : kStatuses)
    if (text == n.text) return n.status;
  return std::nullopt;
}

// Aborting is not finished: group B still has to be stopped, so deleting then needs force.
bool isFinished(Status s) {
  return s == Status::Completed || s == Status::Aborted || s == Status::Failed;
}

const char* algorithmText(Algorithm a) {
  return a == Algorithm::Rb ? "rb" : "rorb";
}

std::optional<ServiceTime> reportedStart(const Deployment& d, int phase) {
  const PhaseRecord& p = d.phases[static_cast<std::size_t>(phase)];
  // While paused, advance() moves `lastTick` but not `phaseActive`, so their difference slides
  // along with the pause: 30 s run stay 30 s, however late the question comes.
  if (p.start && !p.completion && d.status == Status::Paused && phase == static_cast<int>(d.currentPhase))
    return d.lastTick - d.phaseActive;
  return p.start;
}

std::string displayName(const Deployment& d) {
  return d.label.empty() ? d.id : d.label;
}

Deployment newDeployment(const CreateSpec& spec, const Environment& env, const std::string& spaceId,
                         ServiceTime now) {
  Deployment d;
  d.spaceId = spaceId;
  d.space = env.spaceName;
  d.org = env.org;
  d.backend = Backend{env.backendName, env.backendType, env.cloudBackend};
  d.label = spec.label;
  d.description = spec.description;
  d.autoTransition = spec.autoTransition;
  d.algorithm = spec.algorithm;
  d.routes = {spec.groupA + "." + env.domain};
  // Group A's size is given twice, as current and as initial; the initial one later sets the
  // number of scaling steps and the size a rollback restores.
  d.groupA = Group{"", spec.groupA + "." + env.domain, spec.groupA, env.instances, env.instances, true};
  d.groupB = Group{"", spec.groupB + "." + env.domain, spec.groupB, 0, 0, false};
  // The three durations belong to phases 1 to 3 (Rampup, Test, Rampdown); Initial and Final keep
  // the default of their records.
  for (int i = 0; i < 3; ++i)
    d.phases[static_cast<std::size_t>(i + 1)].desiredSeconds = spec.durations[static_cast<std::size_t>(i)];
  say(d, "Deployment created: " + spec.groupA + " (" + std::to_string(env.instances) + " instances) to " +
             spec.groupB + ", algorithm " + algorithmText(spec.algorithm) +
             (spec.autoTransition ? ", automatic transitions" : ", manual transitions"));
  d.currentPhase = Phase::Initial;
  d.phases[0].start = now;
  d.lastTick = now;
  return d;
}

Deployment startDeployment(const CreateSpec& spec, const Environment& env, const std::string& spaceId,
                           ServiceTime now) {
  Deployment d = newDeployment(spec, env, spaceId, now);
  advance(d, now, env);
  return d;
}

// Each turn of the loop takes at most one phase to its end and leaves the rest of the time to the
// next turn. Called 25 s late with Rampup at 10 s and Test at 20 s, an automatic deployment
// completes Rampup at second 10 and is 15 s into Test, as if it had been asked all along.
bool advance(Deployment& d, ServiceTime now, const Environment& env) {
  bool changed = false;
  for (;;) {
    // A `now` before `lastTick` gives zero, not a negative amount that would take running time
    // away.
    const Nanos avail = std::max(Nanos(0), std::chrono::duration_cast<Nanos>(now - d.lastTick));
    switch (d.status) {
      case Status::Paused:
      case Status::Completed:
      case Status::Failed:
      case Status::Aborted:
        // No time is used in these statuses, yet `lastTick` moves on: reportedStart counts on it
        // for a paused phase.
        d.lastTick = std::max(d.lastTick, now);
        return changed;
      case Status::Aborting: {
        const Nanos remaining = env.rollbackDuration - d.abortElapsed;
        if (avail >= remaining) {
          d.abortElapsed = env.rollbackDuration;
          // Dated when the rollback was due to end, not when someone asked: with 5 s needed and 60
          // s gone by, it ends at second 5.
          finishAbort(d, d.lastTick + remaining);
          changed = true;
          continue;
        }
        d.abortElapsed += avail;
        d.lastTick = now;
        return changed;
      }
      case Status::InProgress: {
        // Looked at before any time is spent, so the failure falls at the phase's entry even when
        // the time at hand would cover the whole phase.
        if (d.failAtPhase && *d.failAtPhase == static_cast<int>(d.currentPhase)) {
          const ServiceTime at = d.lastTick;
          fail(d, at, d.failReason);
          // fail() has set `lastTick` to the moment of the failure; this brings it up to the
          // present.
          d.lastTick = std::max(at, now);
          return true;
        }
        if (current(d).completion) {  // finished its work, waiting for a step
          d.lastTick = std::max(d.lastTick, now);
          return changed;
        }
        // A negative planned length counts as none.
        const Nanos desired = seconds(std::max(0, current(d).desiredSeconds));
        const Nanos remaining = desired - d.phaseActive;
        if (avail >= remaining) {
          const ServiceTime at = d.lastTick + std::max(Nanos(0), remaining);
          d.phaseActive = desired;
          d.lastTick = at;
          completePhase(d, at, false);
          changed = true;
          // Without automatic transitions the phase stays current, and the next turn finds its
          // completion set and waits.
          if (d.autoTransition) enterPhase(d, next(d.currentPhase), at);
          continue;
        }
        d.phaseActive += avail;
        d.lastTick = now;
        // The division is never by zero: a phase of no length has nothing remaining and completed
        // above.
        const double fraction =
            static_cast<double>(d.phaseActive.count()) / static_cast<double>(desired.count());
        // scaleTo stands first because || would skip it, and the steps due with it, once `changed`
        // is true.
        return scaleTo(d, fraction) || changed;
      }
    }
    return changed;
  }
}

std::optional<Refusal> step(Deployment& d, const StepSpec& spec, ServiceTime now) {
  const std::string name = displayName(d);
  if (d.status == Status::Paused)
    return conflict("Deployment " + name + " is paused; resume it before stepping");
  if (d.status != Status::InProgress)
    return conflict("Deployment " + name + " is " + statusWord(d.status) + "; it cannot be stepped");
  if (spec.fromPhase != static_cast<int>(d.currentPhase))
    return conflict("Step from phase " + std::to_string(spec.fromPhase) + " refused: deployment " + name +
                    " is in phase " + phaseName(d.currentPhase) + " (" +
                    std::to_string(static_cast<int>(d.currentPhase)) + ")");
  // `fromPhase` is known to be the current phase here, and never Final, whose entry completes the
  // deployment and is refused above.
  if (spec.toPhase != spec.fromPhase + 1)
    return Refusal{400, "IllegalArgumentException",
                   "A step goes to the next phase only: from_phase " + std::to_string(spec.fromPhase) +
                       " needs to_phase " + std::to_string(spec.fromPhase + 1)};
  const bool done = current(d).completion.has_value();
  if (spec.type == StepType::Normal) {
    if (d.autoTransition)
      return conflict("Deployment " + name +
                      " moves from phase to phase by itself; only a fast-forward step can move it");
    if (!done) {
      const Nanos desired = seconds(std::max(0, current(d).desiredSeconds));
      return conflict(std::string("Phase ") + phaseName(d.currentPhase) + " of deployment " + name +
                      " has not finished (" + formatDuration(d.phaseActive) + " of " +
                      formatDuration(desired) + "); a fast-forward step ends it now");
    }
  }
  // Must come before enterPhase, which moves `currentPhase` and clears the running time. A
  // fast-forward out of a phase already done skips it and keeps the first completion time.
  if (!done) completePhase(d, now, true);
  enterPhase(d, next(d.currentPhase), now);
  return std::nullopt;
}

// A failed deployment may still be rolled back; only Aborting, Aborted and Completed are refused.
// Group A is restored at once, while B keeps its instances until advance() has counted the
// rollback's duration: "rorb" stopped at 2 and 2 of 4 goes to A 4 and B 2, then B 0.
std::optional<Refusal> abort(Deployment& d, int fromPhase, ServiceTime now) {
  const std::string name = displayName(d);
  if (d.status == Status::Aborting) return conflict("Deployment " + name + " is already rolling back");
  if (d.status == Status::Aborted || d.status == Status::Completed)
    return conflict("Deployment " + name + " is " + statusWord(d.status) + "; it cannot be rolled back");
  // The phase may have moved on between the client's read and its abort: whoever aborts wants out, so
  // the phase just before the current one is accepted too.
  const int currentPhase = static_cast<int>(d.currentPhase);
  // In phase 2 this accepts 2 and 1, and refuses 0 and 3.
  if (fromPhase != currentPhase && fromPhase != currentPhase - 1)
    return conflict("Rollback from phase " + std::to_string(fromPhase) + " refused: deployment " + name +
                    " is in phase " + phaseName(d.currentPhase) + " (" +
                    std::to_string(static_cast<int>(d.currentPhase)) + ")");
  // Before the status changes, since it looks for Paused.
  stopRunning(d, now);
  d.status = Status::Aborting;
  d.abortElapsed = Nanos(0);
  d.lastTick = now;
  say(d, std::string("Rollback started in phase ") + phaseName(d.currentPhase));
  // Group A is scaled, then mapped, and only then is B unmapped, so the messages tell of no moment
  // when the route leads nowhere.
  if (d.groupA.currentSize != d.groupA.initialSize) {
    d.groupA.currentSize = d.groupA.initialSize;
    say(d, "Scaled " + d.groupA.label + " back to " + std::to_string(d.groupA.initialSize) + " instances");
  }
  if (!d.groupA.mapped) {
    d.groupA.mapped = true;
    say(d, "Mapped " + route(d) + " to " + d.groupA.label);
  }
  if (d.groupB.mapped) {
    d.groupB.mapped = false;
    say(d, "Unmapped " + route(d) + " from " + d.groupB.label);
  }
  return std::nullopt;
}

// `phaseActive` must already hold the time run up to `now`; from here on advance() adds nothing to
// it.
std::optional<Refusal> pause(Deployment& d, ServiceTime now) {
  if (d.status == Status::Paused) return conflict("Deployment " + displayName(d) + " is already paused");
  if (d.status != Status::InProgress)
    return conflict("Deployment " + displayName(d) + " is " + statusWord(d.status) + "; it cannot be paused");
  d.status = Status::Paused;
  d.lastTick = now;
  say(d, std::string("Paused in phase ") + phaseName(d.currentPhase));
  return std::nullopt;
}

std::optional<Refusal> resume(Deployment& d, ServiceTime now) {
  if (d.status != Status::Paused)
    return conflict("Deployment " + displayName(d) + " is " + statusWord(d.status) +
                    ", not paused; it cannot be resumed");
  // The phase goes on where it stopped: its start moves on by the pause, so that start plus running
  // time is now, and a client's elapsed and remaining time count no paused time.
  if (!current(d).completion) current(d).start = now - d.phaseActive;
  d.status = Status::InProgress;
  d.lastTick = now;
  say(d, std::string("Resumed in phase ") + phaseName(d.currentPhase));
  return std::nullopt;
}

std::optional<Refusal> checkDeletable(const Deployment& d, bool force) {
  if (force || isFinished(d.status)) return std::nullopt;
  return conflict("Deployment " + displayName(d) + " has not finished (status " + statusText(d.status) +
                  "); roll it back first or delete it with force=true");
}

// Checks no status itself: failInPhase refuses finished deployments before it comes here, and
// advance() calls it only for one in progress.
void fail(Deployment& d, ServiceTime now, const std::string& reason) {
  // First, while the old status and an open completion can still be seen.
  stopRunning(d, now);
  d.failAtPhase.reset();
  d.failedIn = static_cast<int>(d.currentPhase);
  // `reason` may be this same field, as when advance() calls; assigning a std::string to itself
  // leaves it unchanged.
  d.failReason = reason;
  d.status = Status::Failed;
  if (!current(d).completion) current(d).completion = now;
  d.lastTick = now;
  say(d, reason);
}

std::optional<Refusal> checkFailPhase(int phase) {
  if (phase >= 0 && phase < static_cast<int>(Phase::Final)) return std::nullopt;
  return Refusal{400, "IllegalArgumentException",
                 std::string("A deployment cannot fail in phase ") + phaseName(static_cast<Phase>(phase)) +
                     ": it fails in Initial, Rampup, Test or Rampdown (0 to 3); entering Final completes it"};
}

std::optional<Refusal> failInPhase(Deployment& d, int phase, const std::string& reason, ServiceTime now) {
  const std::string name = displayName(d);
  // Comes first, so the phase is known to be 0 to 3 in all that follows.
  if (auto refusal = checkFailPhase(phase)) return refusal;
  if (isFinished(d.status) || d.status == Status::Aborting)
    return conflict("Deployment " + name + " is " + statusWord(d.status) + "; it cannot fail any more");
  const int currentPhase = static_cast<int>(d.currentPhase);
  if (phase < currentPhase)
    return conflict("Deployment " + name + " is already past phase " + phaseName(static_cast<Phase>(phase)) +
                    "; it is in phase " + phaseName(d.currentPhase));
  // Until Test the successor group is still starting and may have no instance yet to crash.
  const std::string phaseText = phaseName(static_cast<Phase>(phase));
  // Kept now even for a failure that lies ahead, because advance() reads it when the phase is
  // entered. `failedIn` and not this text tells that the failure has happened.
  d.failReason = !reason.empty() ? reason
                 : phase < static_cast<int>(Phase::Test)
                     ? d.groupB.label + " failed to start in phase " + phaseText
                     : "Instance 1 of " + d.groupB.label + " crashed in phase " + phaseText;
  if (phase == currentPhase) {
    fail(d, now, d.failReason);
    return std::nullopt;
  }
  // Only advance() on a deployment in progress acts on this, so a rollback begun earlier wins. A
  // second call replaces the phase and the reason.
  d.failAtPhase = phase;
  return std::nullopt;
}

}  // namespace korvane::sim
