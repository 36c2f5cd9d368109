#pragma once
// The file a trace is appended to (trace_file_posix.cpp, trace_file_windows.cpp).
#include <memory>
#include <string_view>

namespace korvane::output::trace {

class TraceFile {
 public:
  // The file at path (UTF-8), created with permissions for its owner alone when missing (POSIX: mode
  // 0600; Windows: a protected access list whose one entry lets the owner in), opened to append; none
  // when it cannot be opened.
  static std::unique_ptr<TraceFile> open(std::string_view path);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Appends the text whole; a failure is ignored (the trace is not the command's output).
  void write(std::string_view text);

 private:
  explicit TraceFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace korvane::output::trace
