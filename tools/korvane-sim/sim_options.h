#pragma once
// The command line of korvane-sim (see README.md beside this file).
#include <optional>
#include <string>

#include "deployment.h"
#include "http_api.h"

namespace korvane::sim {

struct SimOptions {
  int port = 0;      // 0: any free port
  int pagePort = 0;  // of the web page's plain HTTP listener beside HTTPS; 0: any free port
  bool https = true;
  std::string certDir;            // where to write ca.pem, server.pem, key.pem; empty: a new temporary folder
  std::string certFile, keyFile;  // given server certificate and key (both or neither)
  std::string caFile;             // given CA file, only printed
  double speed = 1.0;
  int seedCount = 0;
  std::string seedSpace;
  std::string statePath;
  std::string listBodyPath;  // file whose bytes answer every list request
  std::string loginDir;      // where to write cf's configuration (DIR/.cf/config.json); empty: nowhere
  std::string envFile;       // where to write the shell variables to source; empty: nowhere
  std::string user = "sim-user";
  std::string spaceGuid;    // GUID of the login's space; empty: one derived from the space name
  std::string tokenFile;    // the file whose first line is the token to expect
  std::string tokenEnv;     // the environment variable that holds the token to expect
  bool background = false;  // go into the background once listening and the files are written
  Environment env;
  ApiOptions api;
  bool help = false;
};

// Parses argv; on an error returns nullopt and sets `error` to the message for the user.
std::optional<SimOptions> parseOptions(int argc, char** argv, std::string& error);

// The usage text.
std::string usage();

}  // namespace korvane::sim
