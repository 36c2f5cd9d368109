// Fuzz entry: any bytes as one direction of a host connection, through the decoder that reads the
// host's replies. It must end with a value or an error, never a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gob/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limits a host connection uses, which are what is being checked.
  auto values = korvane::gob::decodeStream(std::span<const uint8_t>(data, size));
  (void)values;
  return 0;
}
