/*
 * Makes remote calls to the host, one at a time, over a loopback connection opened on demand. A
 * call encodes a request header and an argument, sends them together, then reads a reply header
 * and a body. Socket bytes collect in an input buffer, are cut into length-prefixed messages and
 * are fed to the decoder until a value is complete. Encoder, decoder, sequence number and buffer
 * belong to one connection, so they are replaced together when a new one is made.
 */
#include "host/rpc_client.h"

#include <charconv>
#include <deque>

#include "gob/wire.h"
#include "host/wire_records.h"

namespace korvane::host {

namespace {

using Clock = std::chrono::steady_clock;

// Whole seconds read as such: 5000 ms gives "5s", while 1500 ms gives "1500ms".
std::string limitText(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + "s";
  return std::to_string(ms) + "ms";
}

}  // namespace

Result<LoopbackSocket> dialLoopback(std::string_view port, std::chrono::milliseconds limit) {
  const std::string address = "127.0.0.1:" + std::string(port);
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  // The whole text must be a number from 1 to 65535: "80x" stops before the end, and 70000 parses
  // but is out of range.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number == 0 ||
      number > 65535) {
    return {LoopbackSocket(), Error("dial tcp: address " + address + ": invalid port")};
  }
  return LoopbackSocket::dial(static_cast<std::uint16_t>(number), address, limit);
}

RpcClient::RpcClient(std::string port, RpcLimits limits) : port_(std::move(port)), limits_(limits) {}

RpcClient::~RpcClient() {
  disconnect();
}

MaybeError RpcClient::connect() {
  auto dialed = dialLoopback(port_, limits_.connect);
  if (!dialed.ok()) return dialed.err;
  // Reached after a successful dial, so a failed one leaves the old state untouched.
  socket_ = std::move(dialed.value);
  // Every connection is a fresh gob stream in both directions.
  encoder_ = std::make_unique<gob::Encoder>();
  decoder_ = std::make_unique<gob::Decoder>();
  seq_ = 0;
  // Bytes left from an earlier connection would be taken for the start of this stream.
  input_.clear();
  inputPos_ = 0;
  return std::nullopt;
}

// The codecs and the buffer keep their old state; call() sees the closed socket and has connect()
// replace them.
void RpcClient::disconnect() {
  socket_.close();
}

// Makes at least count unread bytes available from inputPos_ on, without consuming them.
MaybeError RpcClient::readExact(size_t count, Clock::time_point deadline) {
  while (input_.size() - inputPos_ < count) {
    // Drops consumed bytes before more are added, so the buffer does not grow with the life of the
    // connection.
    if (inputPos_ > 0) {
      input_.erase(0, inputPos_);
      inputPos_ = 0;
    }
    char buffer[16384];
    // May bring in more than was asked for; the surplus stays buffered for the next message.
    const auto got = socket_.receive(buffer, sizeof buffer, deadline);
    if (!got.ok()) return got.err;
    // Names the configured limit, since the deadline was set from it when the call began.
    if (got.value.timedOut) return Error("no answer within " + limitText(limits_.reply));
    if (got.value.count == 0) {
      return Error(input_.size() > inputPos_ ? "unexpected EOF in the middle of a message"
                                             : "unexpected EOF");
    }
    input_.append(buffer, got.value.count);
  }
  return std::nullopt;
}

Result<std::string> RpcClient::readMessage(Clock::time_point deadline) {
  Result<std::string> out;
  if (auto err = readExact(1, deadline)) {
    out.err = err;
    return out;
  }
  const auto first = static_cast<uint8_t>(input_[inputPos_]);
  // The prefix size follows from its first byte: 05 is a prefix of one byte, FE one of three. The
  // largest valid form is nine bytes, a count byte and eight more.
  const size_t prefix = first < 0x80 ? 1 : 1 + (256 - first);
  if (prefix > 9) {
    out.err = Error("gob: malformed message length");
    return out;
  }
  // The count includes the first byte, which has been looked at but not consumed.
  if (auto err = readExact(prefix, deadline)) {
    out.err = err;
    return out;
  }
  gob::Reader lengthReader(std::string_view(input_).substr(inputPos_, prefix));
  const uint64_t length = lengthReader.readUint();
  // Checked before the message is read, so an oversized reply costs nothing but its prefix.
  const uint64_t limit = decoder_->limits().maxMessageBytes;
  if (length == 0 || length > limit) {
    out.err = Error(length == 0 ? std::string("gob: empty message")
                                : "gob: message of " + std::to_string(length) +
                                      " bytes exceeds the limit of " + std::to_string(limit));
    return out;
  }
  if (auto err = readExact(prefix + static_cast<size_t>(length), deadline)) {
    out.err = err;
    return out;
  }
  // Copied out because the next readExact may erase or move the buffer.
  out.value = input_.substr(inputPos_ + prefix, static_cast<size_t>(length));
  inputPos_ += prefix + static_cast<size_t>(length);
  return out;
}

// A message may hold just a type definition, which yields no value, so messages are read until one
// does. The deadline is shared by all of them.
Result<gob::Value> RpcClient::readValue(Clock::time_point deadline) {
  Result<gob::Value> out;
  for (;;) {
    auto message = readMessage(deadline);
    if (!message.ok()) {
      out.err = message.err;
      return out;
    }
    // Messages that continue a value (after a definition inside an interface value) are kept here
    // until the value is complete.
    std::deque<std::string> continued;
    // The callback can only return "no more" to the decoder, so the reason is kept here.
    MaybeError continuationError;
    const gob::MoreMessages more = [&]() -> std::optional<std::span<const uint8_t>> {
      auto next = readMessage(deadline);
      if (!next.ok()) {
        continuationError = next.err;
        return std::nullopt;
      }
      // Appending to a deque leaves existing elements in place, so spans handed out earlier stay
      // valid; a vector could move its strings.
      continued.push_back(std::move(next.value));
      return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(continued.back().data()),
                                      continued.back().size());
    };
    auto decoded = decoder_->decodeMessage(
        {reinterpret_cast<const uint8_t*>(message.value.data()), message.value.size()}, more);
    // Checked first, because the read error is the cause and the decoder's complaint would be its
    // consequence.
    if (continuationError) {
      out.err = continuationError;
      return out;
    }
    if (!decoded.ok()) {
      out.err = decoded.err;
      return out;
    }
    if (decoded.value) {
      out.value = std::move(*decoded.value);
      return out;
    }
  }
}

// Connects if needed and runs one complete exchange. Failures that go through fail() close the
// connection, so the next call starts on a new one.
Result<gob::Value> RpcClient::call(std::string_view serviceMethod, const gob::TypePtr& argType,
                                   const gob::Value& arg) {
  Result<gob::Value> out;
  const std::string name(serviceMethod);
  auto fail = [&](const std::string& what) {
    // A request cut short or a reply half read leaves the stream out of step, and the encoder may
    // count definitions as sent that never left. Closing forces a fresh start for both.
    disconnect();
    out.err = Error("rpc: call to " + name + " failed: " + what);
    return out;
  };
  if (!socket_.isOpen()) {
    if (auto err = connect()) {
      out.err = err;
      return out;
    }
  }
  // Numbers start at 0 on each connection.
  const uint64_t seq = seq_++;
  std::string request;
  if (auto err = encoder_->encode(wire::requestType(), wire::requestValue(serviceMethod, seq), request))
    return fail(err->text());
  // Appended to the same string, so header and argument go out in one send, with the header first.
  if (auto err = encoder_->encode(argType, arg, request)) return fail(err->text());
  // One deadline covers sending and both reads; dialling has its own limit.
  const auto deadline = Clock::now() + limits_.reply;
  if (auto err = socket_.sendAll(request, deadline)) return fail(err->text());

  auto header = readValue(deadline);
  if (!header.ok()) return fail("reading the reply header: " + header.err->text());
  auto response = wire::toResponseHeader(header.value);
  if (!response.ok()) return fail("reading the reply header: " + response.err->text());
  // With one call outstanding at a time, another number means the stream is out of step.
  if (response.value.Seq != seq) {
    return fail("reply for call " + std::to_string(response.value.Seq) + " while waiting for call " +
                std::to_string(seq));
  }
  // Read even when the header reports an error, so that the stream stands at the next reply's
  // header.
  auto body = readValue(deadline);
  if (!response.value.Error.empty()) {
    // The body of an error reply is a placeholder; the host's text is what counts.
    if (!body.ok()) disconnect();
    // The connection stays open if the body was read, since the call failed in the host and the
    // stream is still in step.
    out.err = Error(response.value.Error);
    return out;
  }
  if (!body.ok()) return fail("reading the reply: " + body.err->text());
  out.value = std::move(body.value);
  return out;
}

}  // namespace korvane::host
