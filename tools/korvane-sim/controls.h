#pragma once
// The rehearsal controls under /control/, behind the service's token: fail a deployment when it
// reaches a phase, hold and step the clock, set or clear a fault.
#include <string>
#include <vector>

#include "faults.h"
#include "reply.h"
#include "sim_time.h"
#include "store.h"

namespace korvane::sim {

class Controls {
 public:
  // `clock` is the service clock the controls hold and step; null: the clock controls are refused.
  Controls(Store& store, ScaledClock* clock, FaultPlan& faults);

  // Answers a request under /control/ whose token has been checked; `segments` are the decoded
  // segments of the path after "/control/".
  Reply handle(const std::string& method, const std::vector<std::string>& segments, const std::string& body);

 private:
  Store& store_;
  ScaledClock* clock_;
  FaultPlan& faults_;
};

}  // namespace korvane::sim
