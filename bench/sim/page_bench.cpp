// korvane-sim's web page in headless Chromium with many deployments: how long until the first
// deployments are drawn (from the start of navigation, median of several loads), the bytes of that
// first load, and the bytes the page fetches each second while the seeded deployments run and while
// nothing changes (the clock held).
//
//   bench_sim_page [SIM_BINARY] [COUNT...]   (default: this build's korvane-sim; 1000 and 10000)
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "browser.h"

namespace {

using korvane::browser::Browser;

const int kLoads = 5;
const int kSeconds = 10;  // how long the bytes per second are counted

// Marks the moment the page has drawn its first deployments and a frame has been painted.
const char* const kFirstRender = R"js(
  window.firstRender = 0;
  new MutationObserver(function (changes, observer) {
    if (!document.querySelector('article.deployment')) return;
    observer.disconnect();
    requestAnimationFrame(function () { setTimeout(function () { window.firstRender = performance.now(); }, 0); });
  }).observe(document, { childList: true, subtree: true });
)js";

// korvane-sim with `count` deployments of history, over HTTPS with the page's own plain listener, in
// the background (its token from a file, never on a command line).
class Service {
 public:
  Service(const std::string& program, int count) {
    char tmpl[] = "/tmp/korvane-bench-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("no scratch folder");
    dir_ = tmpl;
    std::ofstream(dir_ + "/token") << "bench\n";
    const std::string command = quoted(program) + " --background --seed " + std::to_string(count) +
                                " --cert-dir " + quoted(dir_ + "/certs") + " --token-file " +
                                quoted(dir_ + "/token");
    FILE* out = popen(command.c_str(), "r");
    if (!out) throw std::runtime_error("cannot start " + program);
    char buf[4096];
    while (std::fgets(buf, sizeof buf, out)) {
      std::string line(buf);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      take(line, "listening on ", endpoint_);
      take(line, "ca file: ", caFile_);
      take(line, "web page: ", page_);
      if (line.rfind("pid: ", 0) == 0) pid_ = std::stoi(line.substr(5));
    }
    if (pclose(out) != 0 || pid_ <= 0) throw std::runtime_error("korvane-sim did not start");
  }
  ~Service() {
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::filesystem::remove_all(dir_);
  }
  const std::string& page() const { return page_; }
  void holdClock() {
    httplib::Client client(endpoint_);
    client.set_ca_cert_path(caFile_.c_str());
    client.enable_server_certificate_verification(true);
    auto r = client.Post("/control/clock", {{"Authorization", "bearer bench"}}, R"({"action":"hold"})",
                         "application/json");
    if (!r || r->status != 200) throw std::runtime_error("the clock was not held");
  }

 private:
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  static void take(const std::string& line, const std::string& prefix, std::string& into) {
    if (line.rfind(prefix, 0) == 0) into = line.substr(prefix.size());
  }

  pid_t pid_ = -1;
  std::string dir_, endpoint_, caFile_, page_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void measure(const std::string& program, const std::string& chromium, int count) {
  Service service(program, count);
  Browser browser(chromium, 1280, 900);
  browser.addScriptToEveryDocument(kFirstRender);
  std::vector<double> renders;
  long long firstLoadBytes = 0;
  for (int i = 0; i < kLoads; ++i) {
    browser.takeBytesReceived();
    browser.navigate(service.page());
    if (!browser.waitFor("window.firstRender > 0", std::chrono::seconds(120)))
      throw std::runtime_error("the page did not draw within 120 s");
    renders.push_back(browser.evaluate("window.firstRender").get<double>());
    firstLoadBytes = browser.takeBytesReceived();
  }
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  const double running = static_cast<double>(browser.takeBytesReceived()) / kSeconds;
  service.holdClock();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the change of the clock reaches the page
  browser.takeBytesReceived();
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  const double still = static_cast<double>(browser.takeBytesReceived()) / kSeconds;
  std::printf(
      "  %d deployments: first render %.0f ms after navigation start (median of %d; %.0f to %.0f ms)\n",
      count, median(renders), kLoads, *std::min_element(renders.begin(), renders.end()),
      *std::max_element(renders.begin(), renders.end()));
  std::printf(
      "    first load %.1f KB; then %.2f KB a second while the seeded deployments run, %.2f KB a second "
      "while nothing changes\n",
      static_cast<double>(firstLoadBytes) / 1000, running / 1000, still / 1000);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : KORVANE_BINARY_DIR "/tools/korvane-sim/korvane-sim";
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};
  const std::string chromium = korvane::browser::findChromium();
  if (chromium.empty()) {
    std::cerr << "bench_sim_page: chromium is not installed (scripts/install-deps.sh installs it)\n";
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  std::printf("korvane-sim's web page in headless Chromium (%u cores)\n",
              std::thread::hardware_concurrency());
  try {
    for (int count : counts) measure(program, chromium, count);
  } catch (const std::exception& e) {
    std::cerr << "bench_sim_page: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
