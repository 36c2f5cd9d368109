#pragma once
// The phases of a deployment in Test, shared by the tests of the labels and of the detailed view:
// Initial and Rampup done, Test (900 s) running since 11:50 of 2016-03-01, Rampdown and Final to come.
#include <vector>

#include "model/records.h"

namespace korvane::render {

inline std::vector<model::PhaseInfo> phasesInTest() {
  return {
      {0, "2016-03-01T11:00:00Z", "2016-03-01T11:00:05Z", 0},
      {1, "2016-03-01T11:00:05Z", "2016-03-01T11:05:05Z", 300},
      {2, "2016-03-01T11:50:00Z", "", 900},
      {3, "", "", 300},
      {4, "", "", 0},
  };
}

}  // namespace korvane::render
