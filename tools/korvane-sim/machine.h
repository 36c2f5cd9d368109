#pragma once
// The state machine of a deployment: phases, statuses, group sizes and routes as service time goes by
// and as users step, pause, resume and roll back. Pure functions of their arguments, no clock of their
// own, so tests drive them with any times they like.
//
// Group sizes: group A starts with Environment::instances, B with none. Rampup and Rampdown take one
// scaling step per instance, spread evenly over the phase: "rb" starts B's instances during Rampup while
// A keeps all of its own, and removes A's during Rampdown; "rorb" starts one of B and stops one of A in
// each Rampup step, so Rampdown only unmaps A. B is mapped with its first instance, A is unmapped when
// Rampdown starts.
#include <optional>
#include <string>

#include "deployment.h"

namespace korvane::sim {

// A new deployment in the Initial phase at `now` (id and group GUIDs are left to the caller), not yet
// moved on: a failure for Initial can still be arranged before an automatic one leaves it.
Deployment newDeployment(const CreateSpec& spec, const Environment& env, const std::string& spaceId,
                         ServiceTime now);

// newDeployment moved on as far as `now` allows: an automatic one is already in Rampup.
Deployment startDeployment(const CreateSpec& spec, const Environment& env, const std::string& spaceId,
                           ServiceTime now);

// Moves the deployment on to `now`. Returns true when anything that the records show has changed.
bool advance(Deployment& d, ServiceTime now, const Environment& env);

// The user's step to the next phase; the deployment must have been advanced to `now` first.
std::optional<Refusal> step(Deployment& d, const StepSpec& spec, ServiceTime now);

// Starts a rollback from `fromPhase`, which must be the current phase or the one just before it.
std::optional<Refusal> abort(Deployment& d, int fromPhase, ServiceTime now);

// Pause freezes the deployment's clock; resume lets it run again.
std::optional<Refusal> pause(Deployment& d, ServiceTime now);
std::optional<Refusal> resume(Deployment& d, ServiceTime now);

// Whether the deployment may be deleted: finished ones always, others only with force.
std::optional<Refusal> checkDeletable(const Deployment& d, bool force);

// Ends the deployment as FAILED with a reason (seeded history, rehearsed failures).
void fail(Deployment& d, ServiceTime now, const std::string& reason);

// Refuses a phase a deployment cannot fail in (Final, which completes it, and any beyond).
std::optional<Refusal> checkFailPhase(int phase);

// Arranges that the deployment fails in `phase`: at once when it is in that phase now, else when it
// enters it. Refused when the deployment has finished or is past that phase.
std::optional<Refusal> failInPhase(Deployment& d, int phase, const std::string& reason, ServiceTime now);

// The start of a phase as the service reports it: for the phase a deployment is paused in, the service
// time it has been moved on to less the phase's running time, so that a pause, however long, counts
// as no time of the phase. Call after moving the deployment on.
std::optional<ServiceTime> reportedStart(const Deployment& d, int phase);

// The name used in messages: the label, or the id when there is no label.
std::string displayName(const Deployment& d);

}  // namespace korvane::sim
