#pragma once
// The release files as scripts/package.sh writes them into dist/ (KORVANE_DIST names the folder;
// scripts/test.sh sets it), and what every plug-in file among them must do when the host runs it.
#include <string>

#include "support/child_process.h"

namespace korvane::testing {

// The files of the release folder.
inline constexpr const char* kLinux64 = "korvane-linux64";
inline constexpr const char* kLinuxArm64 = "korvane-linuxarm64";
inline constexpr const char* kSimLinux64 = "korvane-sim-linux64";
inline constexpr const char* kOsx = "korvane-osx";

// The path of a file of the release folder; empty when KORVANE_DIST is not set. Fails the test when
// the folder is named but lacks the file.
std::string releaseFile(const std::string& name);

// What the host starts to run an arm64 plug-in file: the file itself on an arm64 machine, elsewhere
// a script in dir that runs it under user-mode emulation (qemu-aarch64-static: the file is static and
// needs nothing else).
std::string arm64Runner(const std::string& file, const TempDir& dir);

// Makes the plug-in throw and catch on each of its other threads, through the host emulator against
// the local service: korvane-show reading a malformed answer on the command's worker thread, and
// korvane-check-phase reading one on the waiting worker (its first poll, 10 seconds in). An
// unwinder that cannot find its tables ends the program with an abort instead of the error.
void expectErrorsCaughtOnWorkerThreads(const std::string& plugin);

}  // namespace korvane::testing
