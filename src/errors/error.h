#pragma once
// Errors are values that carry the complete text the user sees.
#include <optional>
#include <string>
#include <utility>

namespace korvane::errors {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// None on success.
using MaybeError = std::optional<Error>;

// A value and an error; the value may be partly filled when the error is set.
template <class T>
struct Result {
  T value{};
  MaybeError err;
  bool ok() const { return !err.has_value(); }
};

}  // namespace korvane::errors

namespace korvane {
// Every folder speaks of errors: the three names are also known in korvane itself.
using errors::Error;
using errors::MaybeError;
using errors::Result;
}  // namespace korvane
