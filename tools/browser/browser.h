#pragma once
// Headless Chromium driven over its DevTools protocol on a pipe (--remote-debugging-pipe), for the
// tests and benchmarks of korvane-sim's web page. The browser gets a new empty profile, resolves no
// name but 127.0.0.1 and fetches nothing of its own (no updates, no sync, no background networking),
// so it reaches nothing but the page it is sent to.
#include <sys/types.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace korvane::browser {

// The browser program: chromium (or chromium-browser) on PATH; empty when there is none.
std::string findChromium();

class Browser {
 public:
  // Starts `program` headless with a page of width x height CSS pixels. Throws std::runtime_error.
  Browser(const std::string& program, int width, int height);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Sends a command to the page and returns its result; throws std::runtime_error for an error
  // answer, or when none comes within a minute.
  nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object());

  // Opens `url` and waits until it has loaded.
  void navigate(const std::string& url);
  // The value of a JavaScript expression in the page (a promise is awaited).
  nlohmann::json evaluate(const std::string& expression);
  // Evaluates `expression` every 20 ms until it is true or `timeout` has passed; whether it became true.
  bool waitFor(const std::string& expression, std::chrono::milliseconds timeout);
  // Makes the page width x height CSS pixels.
  void resize(int width, int height);
  // A PNG of the whole page.
  std::string screenshot();
  // Bytes the page has received over the network (as they came, headers included) since the last call.
  long long takeBytesReceived();
  // Runs `source` in every document the page opens from now on, before its own scripts.
  void addScriptToEveryDocument(const std::string& source);

 private:
  nlohmann::json send(const std::string& method, const nlohmann::json& params, bool toPage);
  nlohmann::json readMessage(std::chrono::steady_clock::time_point deadline);
  void handleEvent(const nlohmann::json& event);

  pid_t pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  std::string profile_;
  std::string session_;
  std::string pending_;  // bytes read after the last whole message
  long long nextId_ = 1;
  long long bytesReceived_ = 0;
};

}  // namespace korvane::browser
