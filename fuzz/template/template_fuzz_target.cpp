// Fuzz entry: any bytes as a message template followed by placeholder names and values (all
// separated by NUL bytes: template, name, value, name, value, ...), filled on its own and as an
// identifier looked up in the message catalogue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/i18n.h"
#include "split_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parts = korvane::fuzz::splitAtNul(text);
  korvane::i18n::TemplateData values;
  for (size_t i = 1; i + 1 < parts.size(); i += 2) values.emplace_back(std::string(parts[i]), parts[i + 1]);
  (void)korvane::i18n::myT(parts[0], values);
  (void)korvane::i18n::T(parts[0], values);
  return 0;
}
