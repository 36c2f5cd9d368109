#pragma once
// A gzip body undone while it arrives, read as the service's other clients read one: members that
// follow one another make one stream, an empty body is an empty stream, and a broken one fails with
// their words: "gzip: invalid header", "gzip: invalid checksum", "flate: corrupt input before offset
// N" or "unexpected EOF".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvane::http {

class GzipStream {
 public:
  // Takes the bytes undone, in order; returns false to stop.
  using Output = std::function<bool(std::string_view bytes)>;

  GzipStream();
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Undoes the next bytes of the body, handing what they give to output. Returns false when the data
  // is broken (error() says why) or output asked to stop. An exception of output passes through.
  bool write(std::string_view bytes, const Output& output);
  // The end of the body: false when it ends where the data cannot (error() says why).
  bool finish();

  const std::string& error() const { return error_; }

 private:
  enum class State { Header, Deflate, Trailer, Broken };

  bool readHeader();
  bool inflateSome(std::string_view& bytes, const Output& output);
  bool readTrailer();
  bool broken(std::string why);

  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  State state_ = State::Header;
  std::string pending_;         // bytes of a header or trailer not complete yet
  std::uint32_t crc_ = 0;       // of the member's data undone so far
  std::uint32_t size_ = 0;      // its length, modulo 2^32
  std::uint64_t memberIn_ = 0;  // compressed bytes of the member's data read so far
  std::string error_;
};

}  // namespace korvane::http
