// Replies of about 4 MB shaped to make the decoder allocate far more than they weigh: each must be
// refused with a clear error while the memory the decoder holds stays small. The executable counts
// every allocation made through operator new, so it lives apart from the other gob tests.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "gob/decoder.h"
#include "gob/wire.h"

namespace {

std::atomic<size_t> heldBytes{0};
std::atomic<size_t> peakBytes{0};

void* counted(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = heldBytes += malloc_usable_size(p);
  size_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void uncounted(void* p) noexcept {
  if (p == nullptr) return;
  heldBytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(size_t size) {
  return counted(size);
}
void* operator new[](size_t size) {
  return counted(size);
}
void operator delete(void* p) noexcept {
  uncounted(p);
}
void operator delete[](void* p) noexcept {
  uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
  uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
  uncounted(p);
}

namespace korvane::gob {
namespace {

constexpr size_t kReplyBytes = 4u << 20;
constexpr size_t kMessageBytes = (1u << 20) - 16;  // just inside the message limit

std::string intText(int64_t v) {
  std::string out;
  appendInt(out, v);
  return out;
}
std::string uintText(uint64_t v) {
  std::string out;
  appendUint(out, v);
  return out;
}

// id: a slice of elem.
std::string sliceDefinition(int64_t id, int64_t elem) {
  return intText(-id) + uintText(2) + uintText(1) + uintText(2) + intText(id) + uintText(0) + uintText(1) +
         intText(elem) + uintText(0) + uintText(0);
}

// 65: struct T with one int field whose name is `name`.
std::string structDefinition(const std::string& name) {
  std::string out = intText(-65) + uintText(3) + uintText(1) + uintText(1);
  appendBytes(out, "T");
  out += uintText(1) + intText(65) + uintText(0) + uintText(1) + uintText(1) + uintText(1);
  appendBytes(out, name);
  out += uintText(1) + intText(2) + uintText(0) + uintText(0) + uintText(0);
  return out;
}

// Messages of one value each, repeated until the reply weighs about 4 MB.
std::string reply(const std::vector<std::string>& definitions, const std::string& value) {
  std::string out;
  for (const auto& d : definitions) appendMessage(out, d);
  while (out.size() + value.size() < kReplyBytes) appendMessage(out, value);
  return out;
}

std::string padded(std::string payload, char filler) {
  payload.resize(std::max(payload.size(), kMessageBytes), filler);
  return payload;
}

struct Outcome {
  std::string error;
  size_t peak = 0;  // bytes held at most while decoding, above what was held before
};

// Reads the reply as the host connection does: one message after another with one decoder, each
// value dropped once decoded, until the first error. Every message reaches the decoder, whatever its
// length: the decoder's own limits are what is tested here.
Outcome decodeReply(const std::string& bytes) {
  const std::span<const uint8_t> stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const size_t before = heldBytes.load();
  peakBytes = before;
  Outcome outcome;
  {
    Decoder decoder;
    Reader r(stream);
    while (r.remaining() > 0 && outcome.error.empty()) {
      const uint64_t length = r.readUint();
      const auto payload = r.take(length);
      if (r.failed()) {
        outcome.error = r.error();
        break;
      }
      auto decoded = decoder.decodeMessage(payload);
      if (!decoded.ok()) outcome.error = decoded.err->text();
    }
  }
  outcome.peak = peakBytes.load() - before;
  return outcome;
}

TEST(GobHostileReply, FourMegabytesFailFastInLittleMemory) {
  // A slice of slices of ... of itself, every level claiming as many elements as bytes are left.
  std::string nested = intText(65) + uintText(0);
  for (int level = 0; level < 200; ++level) nested += uintText(100000);
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"one message of 4 MB",
       [] {
         std::string out;
         appendMessage(out, sliceDefinition(65, 2));
         appendMessage(out, intText(65) + uintText(0) + uintText(kReplyBytes - 16) +
                                std::string(kReplyBytes - 16, '\x02'));
         return out;
       }(),
       "bytes exceeds the limit of 1048576"},
      {"a million one-byte integers per message",
       reply({sliceDefinition(65, 2)},
             padded(intText(65) + uintText(0) + uintText(kMessageBytes - 8), '\x02')),
       "more than 131072 values"},
      {"slices nested 200 deep, each claiming 100000 elements",
       reply({sliceDefinition(65, 65)}, padded(nested, '\0')), "nested deeper than 100 levels"},
      {"structs repeating the longest field name allowed, one more than the value cap holds",
       reply({structDefinition(std::string(128, 'f')), sliceDefinition(66, 65)},
             [] {
               std::string value = intText(66) + uintText(0) + uintText(65536);
               for (int i = 0; i < 65536; ++i) value += uintText(1) + intText(1) + uintText(0);
               return value;
             }()),
       "more than 131072 values"},
      {"a field name longer than allowed", reply({}, structDefinition(std::string(100000, 'f'))),
       "name of 100000 bytes"},
  };
  for (const auto& c : cases) {
    ASSERT_GE(c.bytes.size(), kReplyBytes - kMessageBytes) << c.what;
    const Outcome outcome = decodeReply(c.bytes);
    EXPECT_NE(outcome.error.find(c.error), std::string::npos) << c.what << ": " << outcome.error;
    EXPECT_LT(outcome.peak, size_t{48} << 20) << c.what;
    std::printf("%s: %zu bytes held at most\n", c.what, outcome.peak);
  }
}

}  // namespace
}  // namespace korvane::gob
