#include "i18n/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace korvane::i18n {
namespace {

// A path in double quotes with \ and " escaped and control bytes as \xNN.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", byte);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

Result<std::string> failure(std::string_view path, std::string_view why) {
  return {{}, Error("Read " + quoted(path) + ": " + std::string(why))};
}

}  // namespace

Result<std::string> gunzip(std::string_view path, std::string_view data) {
  if (data.empty()) return failure(path, "EOF");
  if (data.size() < 10 || static_cast<unsigned char>(data[0]) != 0x1f ||
      static_cast<unsigned char>(data[1]) != 0x8b || data[2] != 8) {
    return failure(path, data.size() < 10 ? "unexpected EOF" : "gzip: invalid header");
  }
  if (data.size() > std::numeric_limits<uInt>::max()) return failure(path, "gzip: data too large");

  z_stream stream{};
  // 16 + MAX_WBITS: expect a gzip header and trailer, and check the trailer's CRC and length.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return failure(path, "gzip: cannot start decompression");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());

  // The trailer's last four bytes give the uncompressed size (modulo 2^32): a good first guess for
  // the buffer, capped so that damaged data cannot ask for much.
  const auto tail = reinterpret_cast<const unsigned char*>(data.data() + data.size() - 4);
  const size_t expected =
      tail[0] | (size_t{tail[1]} << 8) | (size_t{tail[2]} << 16) | (size_t{tail[3]} << 24);
  std::string out(std::min<size_t>(expected, size_t{1} << 24) + 1, '\0');
  size_t produced = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (produced == out.size()) out.resize(out.size() * 2);
    const size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    rc = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    // Out of input before the end of the stream: the data was cut short.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) {
      rc = Z_BUF_ERROR;
      break;
    }
  }
  out.resize(produced);
  const std::string message = stream.msg ? stream.msg : "";
  inflateEnd(&stream);

  switch (rc) {
    case Z_STREAM_END:
      return {std::move(out), std::nullopt};
    case Z_BUF_ERROR:
      return failure(path, "unexpected EOF");
    case Z_DATA_ERROR:
      if (message.find("check") != std::string::npos || message.find("length") != std::string::npos) {
        return failure(path, "gzip: invalid checksum");
      }
      return failure(path, "flate: corrupt input" + (message.empty() ? "" : " (" + message + ")"));
    case Z_MEM_ERROR:
      return failure(path, "out of memory");
    default:
      return failure(path, "gzip: " + (message.empty() ? std::string("decompression failed") : message));
  }
}

}  // namespace korvane::i18n
