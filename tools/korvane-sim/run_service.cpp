#include "run_service.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <utility>

#include "certificates.h"
#include "login.h"
#include "private_files.h"
#include "seed.h"
#include "sim_server.h"
#include "store.h"

namespace korvane::sim {
namespace {

std::string absolutePath(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// The lines that tell a script the service is ready: its address first, then what else it offers.
void announce(const SimOptions& o, const std::string& url, const std::string& pageUrl,
              const std::optional<CertificateFiles>& tls) {
  std::cout << "listening on " << url << std::endl;
  if (tls && !tls->caFile.empty()) std::cout << "ca file: " << tls->caFile << std::endl;
  std::cout << "web page: " << pageUrl << std::endl;
  if (!o.loginDir.empty())
    std::cout << "cf login: " << absolutePath(o.loginDir) << "/.cf/config.json" << std::endl;
  if (!o.envFile.empty()) std::cout << "environment: " << o.envFile << std::endl;
  if (!o.statePath.empty()) std::cout << "state file: " << o.statePath << std::endl;
  if (o.seedCount > 0)
    std::cout << "seeded " << o.seedCount << " deployments in space " << o.seedSpace << std::endl;
  if (const std::string note = fastClockNote(o.speed); !note.empty())
    std::cerr << "korvane-sim: note: " << note << std::endl;
}

// Writes the environment file, if asked for, naming the process that serves.
void writeEnvironment(const SimOptions& o, const std::string& url, const std::optional<CertificateFiles>& tls,
                      long pid) {
  if (o.envFile.empty()) return;
  writeNewFile(o.envFile,
               environmentScript(ShellEnvironment{o.loginDir.empty() ? "" : absolutePath(o.loginDir), url,
                                                  tls ? absolutePath(tls->caFile) : "", o.api.token, pid}));
}

// The token to expect, from --token-file or --token-env; empty when neither is given.
std::string givenToken(const SimOptions& o) {
  std::string token;
  if (!o.tokenFile.empty()) {
    std::ifstream in(o.tokenFile);
    if (!in) throw std::runtime_error("cannot read the token file " + o.tokenFile);
    std::getline(in, token);
    if (!token.empty() && token.back() == '\r') token.pop_back();
    if (token.empty())
      throw std::runtime_error("the token file " + o.tokenFile + " starts with an empty line");
  } else if (!o.tokenEnv.empty()) {
    const char* value = std::getenv(o.tokenEnv.c_str());
    if (!value || !*value)
      throw std::runtime_error("the environment variable " + o.tokenEnv + " holds no token");
    token = value;
  }
  return token;
}

// A folder this process made for itself, removed whenever the process leaves runService: after a stop,
// and after a start that failed (a port in use), so no private key is left behind. The parent of a
// service gone into the background leaves by _exit and so keeps the folder for its child.
class OwnFolder {
 public:
  OwnFolder() = default;
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  ~OwnFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

int runService(SimOptions o) {
  // A file the user names is the file itself: a link there is refused, not replaced.
  if (!o.envFile.empty()) refuseLink(o.envFile, "--env-file");
  o.api.token = givenToken(o);
  const std::string loginSpace = o.spaceGuid.empty() ? nameGuid("space " + o.env.spaceName) : o.spaceGuid;
  if (o.seedCount > 0 && o.seedSpace.empty()) o.seedSpace = loginSpace;
  if (!o.listBodyPath.empty()) {
    std::ifstream in(o.listBodyPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + o.listBodyPath);
    o.api.service.listBody = std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::optional<SavedState> saved;
  std::optional<FileLock> stateLock;  // one service to a state file
  if (!o.statePath.empty()) {
    stateLock.emplace(o.statePath + ".lock", "state file " + o.statePath);
    saved = readStateFile(o.statePath);
  }
  // A restart resumes service time as if the service had kept running (or where it was held).
  const ServiceTime wallNow = std::chrono::system_clock::now();
  ServiceTime start = wallNow;
  if (saved) start = resumedServiceTime(saved->serviceTime, saved->wallTime, saved->held, wallNow, o.speed);
  ScaledClock clock(start, o.speed, wallNow);
  if (saved && saved->held) clock.hold();
  Store store(clock, o.env, o.statePath);
  if (saved) store.restore(std::move(*saved));
  if (o.seedCount > 0) seedDeployments(store, o.seedSpace, o.seedCount, clock.now());

  std::optional<CertificateFiles> tls;
  OwnFolder ownCertDir;  // a temporary folder made here
  if (o.https) {
    if (!o.certFile.empty()) {
      tls = CertificateFiles{o.caFile, o.certFile, o.keyFile};
    } else {
      std::string dir = o.certDir;
      if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvane-sim-XXXXXX";
        if (!mkdtemp(tmpl.data()))
          throw std::runtime_error("cannot create a temporary folder for certificates");
        dir = ownCertDir.path = tmpl;
      }
      tls = createCertificates(dir);
    }
  }

  // Without a token of the user's, nobody but the holder of the login can drive the service.
  if (o.api.token.empty()) o.api.token = makeAccessToken(o.user, wallNow);
  Api api(store, o.api, &clock);
  SimServer server(api, tls ? &*tls : nullptr);
  const int port = server.bind(o.port);
  const int pagePort = server.bindPage(o.pagePort);
  const std::string scheme = o.https ? "https" : "http";
  const std::string url = scheme + "://127.0.0.1:" + std::to_string(port);
  const std::string pageUrl = (pagePort ? "http://127.0.0.1:" + std::to_string(pagePort) : url) + "/ui/";
  api.setAddress(scheme, port, pagePort);
  if (!o.loginDir.empty()) {
    const std::string& t = o.api.token;
    const bool hasScheme = t.size() > 7 && (t.rfind("bearer ", 0) == 0 || t.rfind("Bearer ", 0) == 0);
    const LoginIdentity who{o.user, o.env.org, nameGuid(o.env.org), o.env.spaceName, loginSpace};
    writeCfLogin(o.loginDir, url, hasScheme ? t.substr(7) : t, who);
  }

  // Going into the background happens before any thread starts, so the child is a whole process.
  if (o.background) {
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot go into the background");
    if (child > 0) {
      try {
        writeEnvironment(o, url, tls, child);
      } catch (...) {
        kill(child, SIGTERM);
        throw;
      }
      announce(o, url, pageUrl, tls);
      std::cout << "pid: " << child << std::endl;
      _exit(0);
    }
    if (stateLock) stateLock->recordHolder();
    // Detached from the terminal and from whoever reads its output (a script's $(...) would wait).
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (null > 2) close(null);
    }
  } else {
    writeEnvironment(o, url, tls, getpid());
    announce(o, url, pageUrl, tls);
  }

  // A dedicated thread waits for the stop signals, so the server is stopped outside a signal handler.
  std::thread signals([&server] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    int sig = 0;
    sigwait(&set, &sig);
    server.stop();
  });
  signals.detach();
  server.run();
  store.persist();
  return 0;
}

}  // namespace korvane::sim
