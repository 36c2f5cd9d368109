#pragma once
// A compact JSON writer for request bodies: members in the order written, no white space, strings
// escaped like the service's other clients do (", \, control characters, <, >, & and U+2028/U+2029
// as escapes; invalid UTF-8 replaced by U+FFFD).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::json {

class Writer {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // Writes the separator when needed, then the key and ':'; the next call writes the value.
  void key(std::string_view name);
  void string(std::string_view text);
  void number(std::int64_t n);
  void boolean(bool b);
  void null();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void beforeValue();

  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

// text as a JSON string literal, quotes included.
void appendQuoted(std::string& out, std::string_view text);

}  // namespace korvane::json
