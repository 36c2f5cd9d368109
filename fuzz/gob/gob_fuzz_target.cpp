// Fuzz entry: any bytes as one direction of a host connection, through the decoder that reads the
// host's replies. It must end with a value or an error, never a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gob/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane::gob::DecoderLimits limits;
  limits.maxNodes = 1u << 16;  // keeps each run small; the cap itself is what is being checked
  auto values = korvane::gob::decodeStream(std::span<const uint8_t>(data, size), limits);
  (void)values;
  return 0;
}
