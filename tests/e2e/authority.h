#pragma once
// A certificate authority of a test's own, and server certificates it issues for korvane-sim.
#include <string>
#include <vector>

#include "support/child_process.h"

namespace korvane::testing {

class Authority {
 public:
  Authority();
  std::string caFile() const { return dir_.file("ca.pem"); }

  // korvane-sim options serving a certificate for subjectAltName (e.g. "IP:127.0.0.1"), valid in every
  // other respect, and naming this authority as the one to trust. With no subjectAltName the
  // certificate names its server in the Common Name alone.
  std::vector<std::string> serverFor(const std::string& name, const std::string& subjectAltName) const;

 private:
  TempDir dir_;
};

}  // namespace korvane::testing
