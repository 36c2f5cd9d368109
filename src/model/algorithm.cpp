/*
 * Accepts a text only when it equals an entry of Algorithms, and otherwise puts those entries into
 * the error.
 */
#include "model/algorithm.h"

namespace korvane::model {

Result<std::string> ParseAlgorithm(std::string_view algorithmAsStringParam) {
  for (const auto name : Algorithms) {
    if (algorithmAsStringParam == name) {
      return {std::string(name), std::nullopt};
    }
  }
  std::string names;
  for (const auto name : Algorithms) {
    // No separator before the first name, giving "rb, rorb".
    names += names.empty() ? "" : ", ";
    names += name;
  }
  return {"unknown", Error("Could not parse algorithm string (" + std::string(algorithmAsStringParam) +
                           "), expected to be one of (" + names + ")")};
}

}  // namespace korvane::model
