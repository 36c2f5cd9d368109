#include "e2e/authority.h"

#include <stdexcept>

namespace korvane::testing {
namespace {

void openssl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ChildResult r = runProgram(argv);
  if (r.status != 0) throw std::runtime_error("openssl failed: " + r.err);
}

}  // namespace

// RSA keys: wine's check of an ECDSA signature refuses one whose r or s is shorter than the curve's
// size (about one signature in a hundred for P-256), and the Windows file's tests would then see a
// trusted authority as unknown now and then.
Authority::Authority() {
  // A name of its own (its folder's), so that a store holding the authorities of other tests (the
  // Windows store under wine) never takes one of them for this one.
  const std::string name = "/CN=Korvane Test CA " + dir_.path().substr(dir_.path().rfind('/') + 1);
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir_.file("ca.key"), "-out", caFile(),
           "-days", "2", "-subj", name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
           "keyUsage=critical,keyCertSign,cRLSign"});
}

std::vector<std::string> Authority::serverFor(const std::string& name,
                                              const std::string& subjectAltName) const {
  const std::string key = dir_.file(name + ".key"), cert = dir_.file(name + ".pem");
  dir_.write(name + ".ext", (subjectAltName.empty() ? "" : "subjectAltName=" + subjectAltName + "\n") +
                                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", dir_.file(name + ".csr"), "-subj",
           "/CN=" + name});
  openssl({"x509", "-req", "-in", dir_.file(name + ".csr"), "-CA", caFile(), "-CAkey", dir_.file("ca.key"),
           "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", dir_.file(name + ".ext")});
  return {"--cert", cert, "--key", key, "--ca", caFile()};
}

}  // namespace korvane::testing
