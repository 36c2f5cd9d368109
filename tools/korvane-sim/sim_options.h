#pragma once
// The command line of korvane-sim (see README.md beside this file).
#include <optional>
#include <string>

#include "deployment.h"
#include "http_api.h"

namespace korvane::sim {

struct SimOptions {
  int port = 0;  // 0: any free port
  bool https = true;
  std::string certDir;            // where to write ca.pem, server.pem, key.pem; empty: a new temporary folder
  std::string certFile, keyFile;  // given server certificate and key (both or neither)
  std::string caFile;             // given CA file, only printed
  double speed = 1.0;
  int seedCount = 0;
  std::string seedSpace;
  std::string statePath;
  std::string listBodyPath;  // file whose bytes answer every list request
  Environment env;
  ApiOptions api;
  bool help = false;
};

// Parses argv; on an error returns nullopt and sets `error` to the message for the user.
std::optional<SimOptions> parseOptions(int argc, char** argv, std::string& error);

// The usage text.
std::string usage();

}  // namespace korvane::sim
