/*
 * Drives a headless Chromium over two pipes with DevTools messages, each a JSON text ended by a
 * zero byte. send() writes a command with a fresh id, then reads until the answer with that id
 * comes, passing events met on the way to handleEvent. Nothing reads the pipe between commands, so
 * events wait there until the next one. The constructor must attach to a page before call() can be
 * used, since call() addresses that session; the destructor ends the process and removes its
 * profile folder.
 */
#include "browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace korvane::browser {
namespace {

using nlohmann::json;

// A descriptor at 10 or above, closed on exec: the browser's ends must become 3 and 4 without
// clashing with them.
int high(int fd) {
  // Takes the lowest free number from 10 up. If the write end were itself 3, copying the read end
  // onto 3 would destroy it before it could be copied to 4.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  if (moved < 0) throw std::runtime_error("cannot set up the browser's pipe");
  return moved;
}

std::string base64Decode(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t d = digits.find(c);
    if (d == std::string::npos) continue;  // padding
    // Old bits run off the top of value unharmed, since only the lowest ones are used. "TQ=="
    // gives 19 and 16, so value is 1232 with 12 bits; shifted right by 4 it is 77, "M", and the 4
    // bits left over are dropped.
    value = (value << 6) | static_cast<unsigned>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

}  // namespace

std::string findChromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The name is the outer loop, so "chromium" in a late folder is preferred to "chromium-browser"
  // in an early one.
  for (const char* name : {"chromium", "chromium-browser"}) {
    std::size_t pos = 0;
    while (pos <= dirs.size()) {
      // The last folder has no colon after it, so the end of the text stands in: for
      // "/usr/bin:/bin" colon is 8, then 13, and pos becomes 14, which ends the loop.
      const std::size_t colon = std::min(dirs.find(':', pos), dirs.size());
      const std::string candidate = dirs.substr(pos, colon - pos) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      pos = colon + 1;
    }
  }
  return "";
}

Browser::Browser(const std::string& program, int width, int height) {
  char tmpl[] = "/tmp/korvane-browser-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a profile folder for the browser");
  profile_ = tmpl;
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("cannot make the browser's pipes");
  const int browserReads = high(in[0]), browserWrites = high(out[1]);
  toBrowser_ = high(in[1]);
  fromBrowser_ = high(out[0]);
  std::vector<std::string> args = {program,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-extensions",
                                   "--disable-default-apps",
                                   "--disable-client-side-phishing-detection",
                                   "--mute-audio",
                                   "--hide-scrollbars",
                                   "--user-data-dir=" + profile_,
                                   "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                                   "--remote-debugging-pipe",
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                   "about:blank"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = profile_ + "/browser.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child. The copies at 3 and 4 lose the close-on-exec flag
  // and survive, while the originals close; standard error can follow standard output only once
  // that is the log.
  posix_spawn_file_actions_adddup2(&actions, browserReads, 3);
  posix_spawn_file_actions_adddup2(&actions, browserWrites, 4);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our copy of the browser's write end closed, its exit shows as an end of file in
  // readMessage instead of a wait until the deadline.
  close(browserReads);
  close(browserWrites);
  // posix_spawn returns the error number itself, and pid_ must not keep a value that the
  // destructor would signal.
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }
  // The page the browser opened, and a session of our own on it.
  std::string target;
  const json targets = send("Target.getTargets", json::object(), false);
  for (const json& t : targets.at("targetInfos"))
    if (t.at("type") == "page") target = t.at("targetId");
  if (target.empty()) target = send("Target.createTarget", {{"url", "about:blank"}}, false).at("targetId");
  // Flat mode lets commands for the page travel on the same pipe, told apart by their sessionId.
  // Until this answer arrives session_ is empty, so the commands before it go to the browser
  // itself.
  session_ = send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false).at("sessionId");
  call("Page.enable");
  // Without this no Network.loadingFinished events come and the byte count stays at zero.
  call("Network.enable");
  resize(width, height);
}

Browser::~Browser() {
  if (pid_ > 0) {
    try {
      send("Browser.close", json::object(), false);
    } catch (const std::exception&) {
      // It goes by the signal below.
    }
    int status = 0;
    // Up to 100 waits of 50 ms, so about five seconds to leave by itself. Once waitpid has reaped
    // it, the signal 0 below finds no process and the kill is skipped.
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kill(pid_, 0) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  if (toBrowser_ >= 0) close(toBrowser_);
  if (fromBrowser_ >= 0) close(fromBrowser_);
  std::error_code ignored;
  // Done after the process has ended, as it writes its profile and log here; the error code keeps
  // a failed removal from throwing out of the destructor.
  if (!profile_.empty()) std::filesystem::remove_all(profile_, ignored);
}

json Browser::readMessage(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // One read may bring several messages or a part of one, so what follows the zero byte stays in
    // pending_ for the next call.
    const std::size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      json message = json::parse(pending_.substr(0, end));
      pending_.erase(0, end + 1);
      return message;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fromBrowser_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("the browser did not answer in time (its log: " + profile_ + "/browser.log)");
    char buf[65536];
    const ssize_t n = read(fromBrowser_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the browser went away");
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

void Browser::handleEvent(const json& event) {
  if (event.value("method", "") == "Network.loadingFinished")
    bytesReceived_ += static_cast<long long>(event.at("params").value("encodedDataLength", 0.0));
}

json Browser::send(const std::string& method, const json& params, bool toPage) {
  const long long id = nextId_++;
  json message{{"id", id}, {"method", method}, {"params", params}};
  if (toPage) message["sessionId"] = session_;
  // dump() escapes control characters, so the zero byte at the end is the only one in the text.
  const std::string text = message.dump() + '\0';
  // A pipe may take only a part of a long message; the loop goes on from where the last write
  // stopped.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(toBrowser_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the browser went away");
    done += static_cast<std::size_t>(n);
  }
  // Set once for the whole wait, so a steady flow of events cannot prolong it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    const json answer = readMessage(deadline);
    if (!answer.contains("id")) {
      handleEvent(answer);
      continue;
    }
    // An answer with another id belongs to an earlier command, such as one that ran out of time,
    // and is dropped.
    if (answer.at("id") != id) continue;
    if (answer.contains("error")) throw std::runtime_error(method + " failed: " + answer.at("error").dump());
    return answer.value("result", json::object());
  }
}

json Browser::call(const std::string& method, const json& params) {
  return send(method, params, true);
}

void Browser::navigate(const std::string& url) {
  // The answer to this command does not mean that the page has loaded, hence the polling.
  call("Page.navigate", {{"url", url}});
  if (!waitFor("document.readyState === 'complete'", std::chrono::seconds(30)))
    throw std::runtime_error("the page " + url + " did not load");
}

json Browser::evaluate(const std::string& expression) {
  // By value gives the result as JSON rather than a handle to an object in the page; a promise is
  // awaited and its result returned.
  const json result =
      call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
  if (result.contains("exceptionDetails"))
    throw std::runtime_error("the page's script failed on " + expression + ": " +
                             result.at("exceptionDetails").dump());
  // An expression that yields undefined has no "value" and comes back as null.
  return result.at("result").value("value", json());
}

bool Browser::waitFor(const std::string& expression, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Any truthy value counts, but a promise is truthy at once, so the expression must not be one.
    // It is tried at least once, even with a timeout of zero, and a script error throws instead of
    // counting as false.
    if (evaluate("Boolean(" + expression + ")") == true) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Browser::resize(int width, int height) {
  // A scale factor of 1 makes one CSS pixel one pixel of the screenshot, whatever the machine's
  // display.
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

std::string Browser::screenshot() {
  // The picture comes as base64 text inside the JSON answer; the caller gets the bytes of the PNG
  // file.
  return base64Decode(
      call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}}).at("data"));
}

long long Browser::takeBytesReceived() {
  call("Runtime.evaluate", {{"expression", "0"}});  // takes in the events that came meanwhile
  // Reading resets the count, so each call tells what came since the one before. A request still
  // loading is counted once it finishes.
  const long long bytes = bytesReceived_;
  bytesReceived_ = 0;
  return bytes;
}

void Browser::addScriptToEveryDocument(const std::string& source) {
  // Takes effect from the next document on; the one already open does not run it.
  call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}});
}

}  // namespace korvane::browser
