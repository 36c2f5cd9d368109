/*
 * Undoes gzip data as it arrives: a state machine goes from a member's header to its deflate data
 * to its trailer and back, so that members in a row join into one output. Header and trailer bytes
 * collect in pending_ until they are complete, while deflate data goes straight to zlib. crc_ and
 * size_ run over the current member's output and are compared with its trailer. Broken is final,
 * and finish belongs after the last write, because a cut-off body shows only there.
 */
#include "http/gzip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace korvane::http {
namespace {

constexpr unsigned char kFlagHeaderCrc = 1 << 1;
constexpr unsigned char kFlagExtra = 1 << 2;
constexpr unsigned char kFlagName = 1 << 3;
constexpr unsigned char kFlagComment = 1 << 4;
// A name or a comment ends within this many bytes, its terminating zero included.
constexpr std::size_t kMaxHeaderText = 512;
constexpr std::size_t kOutputBytes = std::size_t{64} << 10;

// Reads from the last byte to the first, so that the last weighs most: the bytes 0x34 0x12 give
// 0x12 << 8 | 0x34 = 0x1234.
std::uint32_t littleEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes) {
  return static_cast<std::uint32_t>(
      ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Where the bytes of a member's header stand.
struct HeaderParse {
  enum class Status { Complete, Incomplete, Broken } status;
  std::size_t length = 0;  // Complete: the header's length
};

// Reads a member header from its first bytes, as far as they go: the ten fixed bytes, then the extra
// field, name, comment and header checksum that its flags announce.
HeaderParse parseHeader(std::string_view h) {
  using Status = HeaderParse::Status;
  if (h.size() < 10) return {Status::Incomplete};
  if (static_cast<unsigned char>(h[0]) != 0x1f || static_cast<unsigned char>(h[1]) != 0x8b || h[2] != 8) {
    return {Status::Broken};
  }
  const auto flags = static_cast<unsigned char>(h[3]);
  std::size_t at = 10;
  if (flags & kFlagExtra) {
    if (h.size() < at + 2) return {Status::Incomplete};
    const std::size_t length = littleEndian(h.substr(at, 2));
    at += 2;
    if (h.size() < at + length) return {Status::Incomplete};
    at += length;
  }
  for (const unsigned char flag : {kFlagName, kFlagComment}) {
    if (!(flags & flag)) continue;
    const std::string_view text = h.substr(at, kMaxHeaderText);
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) {
      // A full window of 512 bytes without a zero is refused, since more input could not bring the
      // end within the limit; a shorter one may still end in the next bytes.
      return {text.size() == kMaxHeaderText ? Status::Broken : Status::Incomplete};
    }
    at += end + 1;
  }
  if (flags & kFlagHeaderCrc) {
    if (h.size() < at + 2) return {Status::Incomplete};
    // The checksum is the low 16 bits of the CRC-32 of all header bytes before it, so at moves
    // past it only after the comparison.
    if (littleEndian(h.substr(at, 2)) != (crc32Of(0, h.substr(0, at)) & 0xffff)) return {Status::Broken};
    at += 2;
  }
  return {Status::Complete, at};
}

}  // namespace

struct GzipStream::Inflater {
  Inflater() {
    // Negative window bits make zlib expect bare deflate data; the gzip header and trailer around
    // it are read here.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&stream); }
  // Zeroed before the constructor's body runs: inflateInit2 reads the allocator fields, and null
  // ones select zlib's own allocator.
  z_stream stream{};
  std::string out = std::string(kOutputBytes, '\0');
};

// Defined here and not in the header because unique_ptr can destroy an Inflater only where the
// type is complete.
GzipStream::GzipStream() = default;
GzipStream::~GzipStream() = default;

bool GzipStream::broken(std::string why) {
  state_ = State::Broken;
  error_ = std::move(why);
  return false;
}

// An incomplete header also returns true, with state_ unchanged, which write takes as the sign to
// wait for more bytes.
bool GzipStream::readHeader() {
  const HeaderParse parsed = parseHeader(pending_);
  if (parsed.status == HeaderParse::Status::Broken) return broken("gzip: invalid header");
  if (parsed.status == HeaderParse::Status::Incomplete) return true;
  pending_.erase(0, parsed.length);
  if (!inflater_) {
    inflater_ = std::make_unique<Inflater>();
  } else {
    // A later member reuses the first one's zlib state and output buffer; the reset keeps the raw
    // deflate setting.
    inflateReset(&inflater_->stream);
  }
  crc_ = 0;
  size_ = 0;
  memberIn_ = 0;
  state_ = State::Deflate;
  return true;
}

bool GzipStream::inflateSome(std::string_view& bytes, const Output& output) {
  z_stream& z = inflater_->stream;
  while (!bytes.empty()) {
    // Capped because avail_in is a uInt, which could not hold every size_t; the loop takes the
    // rest in further rounds.
    const std::size_t given = std::min<std::size_t>(bytes.size(), 1u << 30);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(given);
    z.next_out = reinterpret_cast<Bytef*>(inflater_->out.data());
    z.avail_out = static_cast<uInt>(inflater_->out.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t used = given - z.avail_in;
    bytes.remove_prefix(used);
    memberIn_ += used;
    const std::size_t produced = inflater_->out.size() - z.avail_out;
    if (produced > 0) {
      const std::string_view data(inflater_->out.data(), produced);
      crc_ = crc32Of(crc_, data);
      size_ += static_cast<std::uint32_t>(produced);
      // A stop asked for by output leaves error_ empty, which tells it from broken data.
      if (!output(data)) return false;
    }
    switch (rc) {
      case Z_STREAM_END:
        state_ = State::Trailer;
        return true;
      case Z_OK:
        break;
      case Z_BUF_ERROR:  // no progress: every byte given is taken in
        if (used == 0 && produced == 0) return true;
        break;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:
        return broken("flate: corrupt input before offset " + std::to_string(memberIn_));
    }
  }
  return true;
}

bool GzipStream::readTrailer() {
  if (pending_.size() < 8) return true;
  // The CRC-32 comes first, then the length modulo 2^32: a member of 2^32 + 5 bytes stores 5, and
  // size_ has wrapped to 5 as well.
  if (littleEndian(std::string_view(pending_).substr(0, 4)) != crc_ ||
      littleEndian(std::string_view(pending_).substr(4, 4)) != size_) {
    return broken("gzip: invalid checksum");
  }
  pending_.erase(0, 8);
  state_ = State::Header;
  return true;
}

bool GzipStream::write(std::string_view bytes, const Output& output) {
  while (state_ != State::Broken) {
    switch (state_) {
      case State::Header:
      case State::Trailer: {
        // The fixed parts are gathered in pending_; once complete, what follows goes on to the data.
        if (bytes.empty() && pending_.empty()) return true;
        pending_.append(bytes);
        bytes = {};
        const bool header = state_ == State::Header;
        if (!(header ? readHeader() : readTrailer())) return false;
        if (state_ == (header ? State::Header : State::Trailer)) return true;  // more is needed
        if (state_ == State::Deflate && !pending_.empty()) {
          // The bytes move to a string of their own, which keeps view valid while pending_ is
          // refilled with what follows the deflate data.
          std::string rest = std::move(pending_);
          pending_.clear();
          std::string_view view = rest;
          if (!inflateSome(view, output)) return false;
          if (state_ == State::Trailer) pending_.assign(view);
        }
        continue;
      }
      case State::Deflate:
        if (bytes.empty()) return true;
        if (!inflateSome(bytes, output)) return false;
        if (state_ == State::Trailer) {
          // What follows the deflate data becomes pending_, and bytes is emptied so that the next
          // round does not append it a second time.
          pending_.assign(bytes);
          bytes = {};
        }
        continue;
      case State::Broken:
        break;
    }
  }
  return false;
}

bool GzipStream::finish() {
  switch (state_) {
    case State::Header:
      if (pending_.empty()) return true;  // an empty body, or nothing after the last member
      return broken("unexpected EOF");
    case State::Deflate:
    case State::Trailer:
      return broken("unexpected EOF");
    case State::Broken:
      break;
  }
  return false;
}

}  // namespace korvane::http
