#pragma once
// The rehearsal controls under /control/, behind the service's token: show what is set, fail a
// deployment when it reaches a phase (or cancel that), hold and step the clock, set, add and cancel
// faults.
#include <string>
#include <vector>

#include "faults.h"
#include "reply.h"
#include "sim_time.h"
#include "store.h"
#include "wire.h"

namespace korvane::sim {

class Controls {
 public:
  // `clock` is the service clock the controls hold and step; null: the clock controls are refused.
  Controls(Store& store, ScaledClock* clock, FaultPlan& faults);

  // Answers a request under /control/ whose token has been checked; `segments` are the decoded
  // segments of the path after "/control/".
  Reply handle(const std::string& method, const std::vector<std::string>& segments, const std::string& body);

  // What is set: {"clock":{"service_time","held","speed"} (null without a clock), "faults":[...],
  // "armed":[...]}, as GET /control/ answers and the web page shows it.
  Json status();

 private:
  Reply clock(const std::string& method, const Json& body);
  Reply fault(const std::string& method, const std::vector<std::string>& segments, const Json& body);
  Reply fail(const std::string& method, const std::vector<std::string>& segments, const Json& body);
  Json faultList();

  Store& store_;
  ScaledClock* clock_;
  FaultPlan& faults_;
};

}  // namespace korvane::sim
