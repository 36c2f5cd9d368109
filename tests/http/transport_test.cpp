// The transport reads an answer as a client built on the standard library reads it: the same bytes,
// sent by a loopback server exactly as real servers and proxies send them, go to our transport and
// to the reference client (tests/http/http_oracle), and both must keep the same status, header
// fields, body and read error. Then what the user sees of such answers, through doRequest.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "http/raw_server.h"
#include "http/test_server.h"
#include "http/transport.h"
#include "model/records_json.h"
#include "output/streams.h"
#include "service/lookup.h"
#include "service/request.h"

namespace korvane::http {
namespace {

// The answers as the exchange reads them through the transport.
using service::ActionGet;
using service::doRequest;
using service::Exchange;
using service::readDeploySummaries;
using service::ResponseDecoder;

using testing::chunked;
using testing::gzipped;
using testing::RawAnswer;
using testing::rawAnswer;
using testing::RawServer;
// What the user sees of the answers goes through the service's exchange.
using service::ActionGet;
using service::doRequest;
using service::Exchange;
using service::readDeploySummaries;
using service::ResponseDecoder;

std::string hexText(std::string_view s) {
  if (s.empty()) return "-";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : s) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// One answer as the reference client prints it (see http_oracle/main.go).
std::string line(const TransportResult& r) {
  if (r.transportError) return "transport " + hexText(*r.transportError);
  std::vector<std::string> entries;
  for (const auto& [name, values] : r.response.Header.entries()) {
    std::string entry = name + ": ";
    for (std::size_t i = 0; i < values.size(); ++i) entry += (i ? ", " : "") + values[i];
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end());
  std::string fields;
  for (const auto& entry : entries) fields += (fields.empty() ? "" : "; ") + entry;
  return "answer " + std::to_string(r.response.StatusCode) + " " + hexText(fields) + " " +
         hexText(r.readError ? std::string_view() : std::string_view(r.body)) + " " +
         hexText(r.readError ? *r.readError : "");
}

const std::string kList = R"({"d1":{"_id":"d1","label":"web"},"d2":{"_id":"d2","label":"api"}})";
const std::string kPage = "<html><body>gone</body></html>";

std::string withLength(std::string_view status, std::vector<std::string> headers, std::string_view body,
                       std::size_t length) {
  headers.push_back("Content-Length: " + std::to_string(length));
  return rawAnswer(status, headers, body);
}

// Answers as servers and proxies send them; the body of a failed read is not compared, the bytes
// read before the failure being the client's own business.
const std::vector<RawAnswer>& answers() {
  static const std::vector<RawAnswer> all = [] {
    const std::string gz = gzipped(kList);
    std::string badChecksum = gz;
    badChecksum[badChecksum.size() - 6] ^= 1;
    // A gzip header that names a file, cut inside the name.
    const std::string namedHeader = std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03", 10) + "list.js";
    return std::vector<RawAnswer>{
        {"/chunked-with-length-past-the-cap",
         rawAnswer("200 OK", {"Transfer-Encoding: chunked", "Content-Length: 300000000"}, chunked(kList, 7))},
        {"/chunked-with-a-shorter-length",
         rawAnswer("200 OK", {"Content-Length: 3", "Transfer-Encoding: chunked"}, chunked(kList, 20))},
        {"/chunked-404", rawAnswer("404 Not Found", {"Content-Type: text/html", "Transfer-Encoding: chunked"},
                                   chunked(kPage, 9))},
        {"/chunked-404-with-a-trailer",
         rawAnswer("404 Not Found", {"Trailer: X-Extra", "X-Before: b", "Transfer-Encoding: chunked"},
                   chunked(kPage, 9, {"X-Extra: t"}))},
        {"/chunked-cut-short",
         rawAnswer("200 OK", {"Transfer-Encoding: chunked"}, chunked(kList, 10).substr(0, 30))},
        {"/shorter-than-its-length", withLength("200 OK", {}, kList.substr(0, 30), 500)},
        {"/gzip", withLength("200 OK", {"Content-Encoding: gzip"}, gz, gz.size())},
        {"/gzip-in-capitals", withLength("200 OK", {"Content-Encoding: GZIP"}, gz, gz.size())},
        {"/gzip-chunked",
         rawAnswer("200 OK", {"Content-Encoding: gzip", "Transfer-Encoding: chunked"}, chunked(gz, 5))},
        {"/gzip-two-members", withLength("200 OK", {"Content-Encoding: gzip"}, gz + gz, 2 * gz.size())},
        {"/x-gzip", withLength("200 OK", {"Content-Encoding: x-gzip"}, gz, gz.size())},
        {"/deflate", withLength("200 OK", {"Content-Encoding: deflate"}, gz.substr(10), gz.size() - 10)},
        {"/gzip-cut-short", withLength("200 OK", {"Content-Encoding: gzip"}, gz.substr(0, 25), 25)},
        {"/gzip-cut-in-its-header", withLength("200 OK", {"Content-Encoding: gzip"}, gz.substr(0, 6), 6)},
        {"/gzip-cut-in-its-file-name",
         withLength("200 OK", {"Content-Encoding: gzip"}, namedHeader, namedHeader.size())},
        {"/gzip-of-plain-text", withLength("200 OK", {"Content-Encoding: gzip"}, kList, kList.size())},
        {"/gzip-bad-checksum", withLength("200 OK", {"Content-Encoding: gzip"}, badChecksum, gz.size())},
        {"/gzip-then-a-byte", withLength("200 OK", {"Content-Encoding: gzip"}, gz + "\n", gz.size() + 1)},
        {"/gzip-then-text",
         withLength("200 OK", {"Content-Encoding: gzip"}, gz + "trailing text", gz.size() + 13)},
        {"/gzip-empty-chunked",
         rawAnswer("200 OK", {"Content-Encoding: gzip", "Transfer-Encoding: chunked"}, chunked("", 1))},
        {"/gzip-empty-with-length", withLength("503 Service Unavailable", {"Content-Encoding: gzip"}, "", 0)},
        {"/no-content-gzip", rawAnswer("204 No Content", {"Content-Encoding: gzip"}, "")},
        {"/folded-and-repeated-fields",
         withLength("409 Conflict", {"X-Note: first", "  second", "x-a: 1", "X-A:  2 ", "Set-Cookie: s=1"},
                    kPage, kPage.size())},
    };
  }();
  return all;
}

TEST(Transport, ReadsEachAnswerAsTheStandardLibraryClientDoes) {
  RawServer server(answers());
  std::vector<std::string> argv = {KORVANE_HTTP_ORACLE};
  for (const auto& a : answers()) argv.push_back(server.url(a.path));
  const auto oracle = testing::runProgram(argv);
  ASSERT_EQ(oracle.status, 0) << oracle.err;
  std::istringstream expected(oracle.out);
  for (const auto& a : answers()) {
    std::string want;
    ASSERT_TRUE(std::getline(expected, want)) << a.path;
    Request request;
    request.Method = "GET";
    request.Url = server.url(a.path);
    request.Header.Set("Accept", "application/json");
    request.Header.Set("Authorization", "bearer oracle");
    const TransportResult r = send(request, nullptr, {1 << 20, 1 << 20});
    EXPECT_EQ(line(r), want) << a.path;
    // The trace shows the answer's header block and nothing after it: a trailer is never a header.
    const std::string head = a.bytes.substr(0, a.bytes.find("\r\n\r\n") + 2);
    for (const auto& field : r.headerLines) {
      const std::string name = field.substr(0, field.find(':') + 1);
      EXPECT_NE(head.find("\r\n" + name), std::string::npos) << a.path << ": " << field;
    }
  }
}

// What the user sees of such answers. A success body is kept as it came (and checked); an error
// answer and a failed read give the texts below; "fatal:" marks a decoding failure, which ends the
// process.
TEST(Transport, WhatTheUserSeesOfTheseAnswers) {
  const std::string twoMegabytes(2'000'000, ' ');
  RawServer server({
      {"/v1/chunked-with-length-past-the-cap",
       rawAnswer("200 OK", {"Transfer-Encoding: chunked", "Content-Length: 300000000"}, chunked(kList, 7))},
      {"/v1/chunked-with-a-shorter-length",
       rawAnswer("200 OK", {"Transfer-Encoding: chunked", "Content-Length: 3"}, chunked(kList, 20))},
      {"/v1/chunked-404",
       rawAnswer("404 Not Found", {"Content-Type: text/html", "Transfer-Encoding: chunked"},
                 chunked(kPage, 9))},
      {"/v1/chunked-404-with-a-trailer",
       rawAnswer("404 Not Found", {"Trailer: X-Extra", "X-Before: b", "Transfer-Encoding: chunked"},
                 chunked(kPage, 9, {"X-Extra: t"}))},
      {"/v1/x-gzip",
       withLength("200 OK", {"Content-Encoding: x-gzip"}, gzipped(kList), gzipped(kList).size())},
      {"/v1/shorter-than-its-length", withLength("200 OK", {}, kList.substr(0, 30), 500)},
      // Past the limit of one record: declared and never sent (refused at once), and chunked (refused
      // as it arrives, the only way a chunked answer can be).
      {"/v1/declared-past-the-limit", withLength("200 OK", {}, "", twoMegabytes.size()), /*hold=*/true},
      {"/v1/chunked-past-the-limit",
       rawAnswer("200 OK", {"Transfer-Encoding: chunked"}, chunked(twoMegabytes, 65536))},
  });
  const Exchange exchange = testing::makeExchange(server.url(""));
  const std::string past = "Error reading response body: response body larger than 1048576 bytes";
  const struct {
    const char* path;
    std::string seen;  // the body as read, or the error text
  } cases[] = {
      {"/v1/chunked-with-length-past-the-cap", kList},
      {"/v1/chunked-with-a-shorter-length", kList},
      {"/v1/chunked-404", "Unexpected response using service endpoint (" + server.url("") +
                              "), error code = 404, message = " + kPage + " (headers = )"},
      {"/v1/chunked-404-with-a-trailer", "Unexpected response using service endpoint (" + server.url("") +
                                             "), error code = 404, message = " + kPage +
                                             " (headers = X-Before: b)"},
      {"/v1/x-gzip",
       "fatal: Error umarshalling response body: invalid character '\\x1f' looking for beginning of value\n"},
      {"/v1/shorter-than-its-length", "Error reading response body: unexpected EOF"},
      {"/v1/declared-past-the-limit", past},
      {"/v1/chunked-past-the-limit", past},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto child = testing::runInChild([&] {
      std::string body;
      const ResponseDecoder keep = [&](std::string& b) -> MaybeError {
        body = b;
        return model::decodeJson(b, *std::make_unique<model::UpdateServerInfo>());
      };
      const auto got = doRequest(exchange, ActionGet, std::string_view(c.path).substr(3), keep);
      output::writeStdout(got.err ? got.err->text() : body);
      return 0;
    });
    if (std::string_view(c.seen).starts_with("fatal: ")) {
      EXPECT_EQ(child.status, 1);
      EXPECT_EQ(child.out, c.seen.substr(7));
    } else {
      EXPECT_EQ(child.status, 0);
      EXPECT_EQ(child.out, c.seen);
    }
  }
}

// A list answer is read within bounds whatever it holds: a compressed answer that inflates to runs
// of white space between and inside its entries is read, and one that goes on past the list's limit
// (256 MiB) is refused there, while it streams. The bodies are gzip members one after the other, most
// of them 16 MiB of white space each.
TEST(Transport, AListAnswerOfWhiteSpaceIsReadWithinItsLimit) {
  const std::string blank = gzipped(std::string(16 << 20, ' '));
  const struct {
    std::string start;
    int blanks;
    std::string end;
    std::string read;  // the ids read, or the error
  } cases[] = {
      {R"({"a":{"_id":"1",)", 3, R"("label":"x"}, "b":{"_id":"2"}})", "1 2"},
      {R"({"a":{"_id":"1"},"b":{"_id":)", 17, R"("2"}})",
       "Error reading response body: response body larger than 268435456 bytes"},
  };
  for (const auto& c : cases) {
    std::string body = gzipped(c.start);
    for (int i = 0; i < c.blanks; ++i) body += blank;
    body += gzipped(c.end);
    RawServer server(
        {{"/v1/G/update/", withLength("200 OK", {"Content-Encoding: gzip"}, body, body.size())}});
    Exchange exchange = testing::makeExchange(server.url(""));
    exchange.spaceGuid = "G";
    std::string ids;
    const MaybeError err = readDeploySummaries(exchange, [&](std::size_t, model::DeploySummary* summary) {
      ids += (ids.empty() ? "" : " ") + summary->Id;
    });
    EXPECT_EQ(err ? err->text() : ids, c.read) << c.blanks;
  }
}

}  // namespace
}  // namespace korvane::http
