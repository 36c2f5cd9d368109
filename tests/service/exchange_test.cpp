/*
 * Drives doRequest against a local HTTPS server and checks what goes over the wire, what comes
 * back and what the user gets to read. A fixture test registers canned answers on server_, sends
 * through exchange_, then inspects the result and the requests the server recorded. Calls that end
 * the process or trace to standard output run in a child, whose exit status and output are
 * compared. The trace destination is shared by the whole process, so it is changed either in such
 * a child or through TraceToFile, which undoes it. The transfer callbacks and the cutting of long
 * texts are tested directly, without doRequest.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "http/test_server.h"
#include "http/transport.h"
#include "model/records_json.h"
#include "output/trace.h"
#include "service/cut_text.h"
#include "service/request.h"
#include "ui/color.h"

namespace korvane::service {
namespace {

using testing::CannedResponse;
using testing::runInChild;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestServer;
using testing::TrustTestCa;

// The trace and error tests search for the fragment "s3cr3t", so a changed token must still
// contain it or those checks would pass without proving anything.
constexpr const char* kToken = "bearer s3cr3t-t0ken";

// Sends the trace to a file for the lifetime of the object.
class TraceToFile {
 public:
  TraceToFile() { output::trace::setOutputFromText(dir_.file("trace.log")); }
  // The destructor body runs before dir_ is destroyed, so tracing has left the file by the time
  // its folder goes.
  ~TraceToFile() { output::trace::setOutputFromText(""); }
  std::string text() const { return testing::readFile(dir_.file("trace.log")); }

 private:
  TempDir dir_;
};

// Member order matters: exchange_ is initialised from server_.endpoint(), so server_ has to be
// declared before it. gtest builds a new fixture object for each test, which lets tests change
// exchange_ freely.
class Exchange : public ::testing::Test {
 protected:
  void SetUp() override { ui::setColorEnabledForTesting(false); }

  TrustTestCa trust_;
  TestServer server_;
  service::Exchange exchange_ = testing::makeExchange(server_.endpoint());
};

TEST_F(Exchange, RequestsGoOutWithTheFixedHeadersAndTheExactBody) {
  server_.answer("/v1/info/", {200, R"({"version":"1.2"})"});
  model::UpdateServerInfo info;
  auto got = doRequest(exchange_, ActionGet, "/info/", decodeInto(info));
  ASSERT_FALSE(got.err) << got.err->text();
  EXPECT_EQ(got.value.StatusCode, 200);
  EXPECT_EQ(got.value.Status, "200 OK");
  EXPECT_EQ(info.Version, "1.2");

  for (const char* path : {"/v1/space-guid/update/d1/action/step/", "/v1/space-guid/update/d1/action/pause/",
                           "/v1/space-guid/update/d1/"}) {
    // An empty body is enough here, because the three calls below pass no decoder and so expect no
    // record.
    server_.answer(path, {200, ""});
  }
  // From here on the space appears in the path, between "/v1" and the rest. The locale shows up as
  // its language part: "en_US" is sent as "en", and the first request, made before a locale was
  // set, has no such header at all.
  exchange_.spaceGuid = "space-guid";
  exchange_.locale = "en_US";
  const model::CmdStep step{model::PhaseRampup, model::PhaseTest, "normal"};
  EXPECT_FALSE(
      doRequest(exchange_, ActionPut, "/update/d1/action/step/", nullptr, newRequestBody(&step)).err);
  exchange_.locale = "fr";
  EXPECT_FALSE(doRequest(exchange_, ActionPut, "/update/d1/action/pause/").err);
  EXPECT_FALSE(doRequest(exchange_, ActionDelete, "/update/d1/?force=true").err);

  const auto received = server_.received();
  // Has to be an ASSERT: the loop below runs over the received requests and indexes expected[],
  // which has four rows.
  ASSERT_EQ(received.size(), 4u);
  struct Expected {
    const char* method;
    const char* target;
    const char* language;  // nullptr: no Accept-Language header
    const char* contentType;
    std::string body;
  };
  const Expected expected[] = {
      {"GET", "/v1/info/", nullptr, nullptr, ""},
      {"PUT", "/v1/space-guid/update/d1/action/step/", "en", "application/json",
       R"({"from_phase":1,"to_phase":2,"step_type":"normal"})"},
      {"PUT", "/v1/space-guid/update/d1/action/pause/", "fr", nullptr, ""},
      {"DELETE", "/v1/space-guid/update/d1/?force=true", "fr", nullptr, ""},
  };
  for (std::size_t i = 0; i < received.size(); ++i) {
    const auto& r = received[i];
    const auto& e = expected[i];
    SCOPED_TRACE(e.target);
    EXPECT_EQ(r.method, e.method);
    EXPECT_EQ(r.target, e.target);
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Authorization"), kToken);  // the token exactly as the host gave it
    // Presence is checked apart from the value, so that a header sent empty is not taken for one
    // left out. Content-Type is expected just on the request that carries a body.
    EXPECT_EQ(r.hasHeader("Accept-Language"), e.language != nullptr);
    if (e.language) {
      EXPECT_EQ(r.header("Accept-Language"), e.language);
    }
    EXPECT_EQ(r.hasHeader("Content-Type"), e.contentType != nullptr);
    if (e.contentType) {
      EXPECT_EQ(r.header("Content-Type"), e.contentType);
    }
    EXPECT_EQ(r.body, e.body);
    // With an Expect header a client may hold the body back until the server sends an interim
    // answer.
    EXPECT_FALSE(r.hasHeader("Expect"));
    // Only the compression the service's other clients ask for.
    EXPECT_EQ(r.header("Accept-Encoding"), "gzip");
  }
  // Index 2 is the pause request: a PUT without a body still states its length.
  EXPECT_EQ(received[2].header("Content-Length"), "0");
}

TEST_F(Exchange, ErrorResponsesBecomeTheTextsUsersSee) {
  const std::string html = "<html><body><h1>404 Not Found</h1>100% gone</body></html>";
  struct Case {
    const char* path;
    CannedResponse answer;
    std::string error;  // "" with headers: the unexpected-response text is checked below
  };
  // The 401 and 403 rows carry the same message, so the login hint must come from the status
  // alone. A record without a message still gets the hint, after an empty first line, and the
  // capitalised "Message" key is accepted too. The 500 row is a readable record with no message:
  // the error is set although its text is empty.
  const Case cases[] = {
      {"/v1/e401", {401, R"({"message":"Token expired"})"}, "Token expired\nMay need to perform 'cf login'"},
      {"/v1/e401bare", {401, R"({"statusText":"Unauthorized"})"}, "\nMay need to perform 'cf login'"},
      {"/v1/e403", {403, R"({"message":"Token expired"})"}, "Token expired"},
      {"/v1/e409", {409, R"({"Message":"label in use"})"}, "label in use"},
      {"/v1/e500", {500, R"({"statusText":"Internal Server Error"})"}, ""},
  };
  for (const auto& c : cases) {
    server_.answer(c.path, c.answer);
    // Cuts off the leading "/v1", which doRequest puts in front itself: "/v1/e401" is requested as
    // "/e401".
    const std::string path = std::string(c.path).substr(3);
    auto got = doRequest(exchange_, ActionGet, path);
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(got.err);
    EXPECT_EQ(got.err->text(), c.error);
    EXPECT_EQ(got.value.StatusCode, c.answer.status);
  }

  // The headers the user sees are the ones the server sent, less the everyday ones (type, date,
  // connection, request ids) and those of the compression the client undid.
  struct Unexpected {
    const char* path;
    CannedResponse answer;
    const char* headers;
  };
  // Three ways for a body not to be an error record: no JSON at all, a JSON null, and a message of
  // the wrong type. Each falls back to the general text with the body quoted as it came. The
  // percent sign in the page must survive, so the body may not be used as a format string.
  const Unexpected unexpected[] = {
      {"/v1/html404",
       {404, html, "text/html", {{"X-Backside-Transport", "FAIL FAIL"}, {"X-Global-Transaction-Id", "abc"}}},
       "Keep-Alive: timeout=5, max=5; X-Backside-Transport: FAIL FAIL"},
      {"/v1/null400", {400, "null"}, "Keep-Alive: timeout=5, max=5"},
      {"/v1/wrongtype", {422, R"({"message":42})"}, "Keep-Alive: timeout=5, max=5"},
  };
  for (const auto& c : unexpected) {
    server_.answer(c.path, c.answer);
    auto got = doRequest(exchange_, ActionGet, std::string(c.path).substr(3));
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(got.err);
    EXPECT_EQ(got.err->text(), "Unexpected response using service endpoint (" + server_.endpoint() +
                                   "), error code = " + std::to_string(c.answer.status) +
                                   ", message = " + c.answer.body + " (headers = " + c.headers + ")");
  }
}

TEST_F(Exchange, AnswersPastTheirLimit) {
  // An error answer is read up to its limit; the text shows its start and counts the rest.
  const std::string page = "<p>" + std::string((1 << 20) + 5000, 'x');
  server_.answer("/v1/huge-error", {502, page});
  auto failed = doRequest(exchange_, ActionGet, "/huge-error");
  ASSERT_TRUE(failed.err);
  EXPECT_EQ(failed.value.StatusCode, 502);
  // The count is taken from the full page size, so bytes beyond the read limit must be counted as
  // well and not just those cut from the part that was kept.
  const std::string shown = page.substr(0, kShownBodyBytes) + " [... " +
                            std::to_string(page.size() - kShownBodyBytes) + " more bytes not shown]";
  // A failure prints the first 200 characters, as the whole text would flood the log.
  EXPECT_NE(failed.err->text().find("message = " + shown + " (headers = "), std::string::npos)
      << failed.err->text().substr(0, 200);

  // A success answer past its limit fails whole: no record is filled.
  const std::string big = R"({"version":"v","update_gui_url":")" + std::string((1 << 20) + 10, 'u') + R"("})";
  server_.answer("/v1/big-info", {200, big});
  model::UpdateServerInfo info;
  auto refused = doRequest(exchange_, ActionGet, "/big-info", decodeInto(info));
  ASSERT_TRUE(refused.err);
  EXPECT_EQ(refused.err->text(), "Error reading response body: response body larger than 1048576 bytes");
  // "version" stands at the very start of the body, so decoding while the data arrives would
  // already have filled it. Empty means that the size is settled before the record is touched.
  EXPECT_EQ(info.Version, "");
  // The same answer within a larger limit decodes.
  EXPECT_FALSE(
      doRequest(exchange_, ActionGet, "/big-info", decodeInto(info), std::nullopt, kListAnswerLimit).err);
  EXPECT_EQ(info.Version, "v");
}

TEST_F(Exchange, AnEmptySuccessBodyIsFatalOnlyWhenARecordIsExpected) {
  server_.answer("/v1/empty", {200, ""});
  EXPECT_FALSE(doRequest(exchange_, ActionGet, "/empty").err);

  // With a decoder given, an undecodable answer makes doRequest print and exit, which would take
  // the test program with it. The return 0 is reached if the call comes back, and then the status
  // check fails.
  const auto child = runInChild([&] {
    model::Deployment d;
    doRequest(exchange_, ActionGet, "/empty", decodeInto(d));
    return 0;
  });
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(child.out, "Error umarshalling response body: unexpected end of JSON input\n");

  // This body is valid JSON with text where a number belongs. The message must name the record,
  // the JSON key and the expected type.
  server_.answer("/v1/phase-as-text", {200, R"({"current_phase":"Test"})"});
  const auto wrongType = runInChild([&] {
    model::Deployment d;
    doRequest(exchange_, ActionGet, "/phase-as-text", decodeInto(d));
    return 0;
  });
  EXPECT_EQ(wrongType.status, 1);
  EXPECT_EQ(wrongType.out,
            "Error umarshalling response body: json: cannot unmarshal string into Go struct field "
            "Deployment.current_phase of type int64\n");
}

TEST_F(Exchange, AnEndpointThatIsNoUrlEndsTheProcess) {
  const auto child = runInChild([&] {
    exchange_.serviceEndpoint = "ht tp://bad endpoint";
    doRequest(exchange_, ActionGet, "/info/");
    return 0;
  });
  EXPECT_EQ(child.status, 1);
  // rfind with position 0 matches at the start or not at all, so it serves as a prefix test here
  // and in the tests below. The parser's own reason follows the prefix and is left open.
  EXPECT_EQ(child.out.rfind("Error creating request: parse \"ht tp://bad endpoint/v1/info/\": ", 0), 0u)
      << child.out;
  EXPECT_EQ(server_.received().size(), 0u);
}

TEST_F(Exchange, TraceShowsTheExchangeWithTheTokenHidden) {
  exchange_.spaceGuid = "G";
  server_.answer("/v1/G/update/", {201, R"({"_id":"d-1","label":"50% done"})"});
  model::CmdBegin begin;
  // The percent sign goes through both the request and the answer, and must reach the trace
  // unchanged.
  begin.Label = "50% done";
  begin.GroupA = "web-v1";
  begin.GroupB = "web-v2";
  begin.Algorithm = "rb";
  model::Deployment created;
  // Declared outside the block because the file has to be read while TraceToFile is alive, whereas
  // the checks come after tracing has been switched back.
  std::string trace;
  {
    TraceToFile file;
    auto got = doRequest(exchange_, ActionPost, "/update/", decodeInto(created), newRequestBody(&begin));
    ASSERT_FALSE(got.err);
    EXPECT_EQ(got.value.StatusCode, 201);
    trace = file.text();
  }
  EXPECT_EQ(created.Id, "d-1");
  EXPECT_EQ(trace.find("s3cr3t"), std::string::npos) << trace;

  const std::string url = server_.endpoint() + "/v1/G/update/";
  // The trace opens with an equivalent curl command in which the token is replaced. The body is
  // taken from model::encodeJson, so this checks where the JSON appears and not which fields it
  // has.
  const std::string curlLine =
      "curl -s -L -X POST -H 'Accept: application/json' -H 'Authorization: [PRIVATE DATA HIDDEN]' "
      "-H 'Content-Type: application/json' --data '" +
      model::encodeJson(begin) + "' " + url + "\n\n";
  ASSERT_EQ(trace.rfind(curlLine, 0), 0u) << trace;
  std::size_t at = curlLine.size();
  // Each search starts where the last match ended, which checks the order of the pieces and not
  // merely their presence. The ASSERT leaves just the lambda: on a failure `at` stays where it was
  // and the test goes on with the next piece.
  auto expectNext = [&](const std::string& piece) {
    const auto found = trace.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\nin:\n" << trace;
    at = found + piece.size();
  };
  expectNext("REQUEST: [");
  expectNext("POST /v1/G/update/ HTTP/1.1\r\n");
  expectNext("Authorization: [PRIVATE DATA HIDDEN]\r\n");
  // The blank line closing the headers is followed directly by two line feeds, so the request dump
  // does not repeat the body already shown in the curl line.
  expectNext("\r\n\r\n\n\n");
  expectNext("RESPONSE: [");
  expectNext("HTTP/1.1 201 Created\r\n");
  expectNext("\r\n\r\n{\"_id\":\"d-1\",\"label\":\"50% done\"}\n\n");
  // Nothing may follow the answer's body and its two line feeds.
  EXPECT_EQ(at, trace.size());
}

TEST_F(Exchange, TraceOnStandardOutputForAGet) {
  server_.answer("/v1/info/", {200, R"({"version":"1"})"});
  const auto child = runInChild([&] {
    // The setting changes in the child process alone, so there is nothing to undo in this one.
    output::trace::setOutputFromText("true");
    doRequest(exchange_, ActionGet, "/info/");
    return 0;
  });
  EXPECT_EQ(child.status, 0);
  // A GET has no data part: two blanks before the URL.
  EXPECT_EQ(child.out.rfind("curl -s -L -X GET -H 'Accept: application/json' -H 'Authorization: "
                            "[PRIVATE DATA HIDDEN]'  " +
                                server_.endpoint() + "/v1/info/\n\n",
                            0),
            0u)
      << child.out;
  EXPECT_NE(child.out.find("GET /v1/info/ HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(child.out.find("{\"version\":\"1\"}\n\n"), std::string::npos);
  EXPECT_EQ(child.out.find("s3cr3t"), std::string::npos);
}

TEST_F(Exchange, ProxySettingsInTheEnvironmentAreIgnored) {
  server_.answer("/v1/info/", {200, "{}"});
  ScopedEnv a("https_proxy", "http://127.0.0.1:9");
  ScopedEnv b("HTTPS_PROXY", "http://127.0.0.1:9");
  ScopedEnv c("ALL_PROXY", "http://127.0.0.1:9");
  // Overridden as well, since an exemption inherited from the environment could let the request
  // bypass the proxies and prove nothing.
  ScopedEnv d("NO_PROXY", "");
  auto got = doRequest(exchange_, ActionGet, "/info/");
  EXPECT_FALSE(got.err) << got.err->text();
  EXPECT_EQ(server_.received().size(), 1u);
}

TEST_F(Exchange, ServerCertificatesAreAlwaysVerified) {
  server_.answer("/v1/info/", {200, "{}"});
  // Takes away the test authority, leaving the server's certificate without a known issuer.
  ScopedEnv noTestCa("SSL_CERT_FILE", nullptr);
  auto got = doRequest(exchange_, ActionGet, "/info/");
  ASSERT_TRUE(got.err);
  // Status 0 stands for no HTTP answer at all, as opposed to an error answer from the service.
  EXPECT_EQ(got.value.StatusCode, 0);
  EXPECT_EQ(got.err->text().rfind("Get \"" + server_.endpoint() + "/v1/info/\": ", 0), 0u) << got.err->text();
  EXPECT_NE(got.err->text().find("certificate"), std::string::npos) << got.err->text();
  // The handshake fails before a request is sent, so the token does not leave the client either.
  EXPECT_EQ(server_.received().size(), 0u);
}

TEST_F(Exchange, ACertificateFolderNamedBySslCertDirIsTrusted) {
  // The way a company authority is usually installed: a folder of certificates under hash names.
  server_.answer("/v1/info/", {200, "{}"});
  TempDir folder;
  folder.write("company-ca.pem", testing::readFile(testing::testPki().caFile));
  // OpenSSL finds a certificate in a folder by a name derived from its subject's hash. "rehash"
  // creates those names; without it, company-ca.pem would not be looked at.
  ASSERT_EQ(testing::runProgram({"/usr/bin/openssl", "rehash", folder.path()}).status, 0);
  // With the file variable out of the way, the folder is what has to supply the trust.
  ScopedEnv noFile("SSL_CERT_FILE", nullptr);
  ScopedEnv dir("SSL_CERT_DIR", folder.path().c_str());
  auto got = doRequest(exchange_, ActionGet, "/info/");
  EXPECT_FALSE(got.err) << got.err->text();
}

TEST_F(Exchange, ATransportFailureReturnsTheClientError) {
  exchange_.serviceEndpoint = "https://127.0.0.1:1";
  auto got = doRequest(exchange_, ActionGet, "/info/");
  ASSERT_TRUE(got.err);
  EXPECT_EQ(got.value.StatusCode, 0);
  EXPECT_EQ(got.err->text().rfind("Get \"https://127.0.0.1:1/v1/info/\": ", 0), 0u) << got.err->text();
  EXPECT_EQ(got.err->text().find("s3cr3t"), std::string::npos);
}

TEST_F(Exchange, TheTokenStaysWithTheHostTheUserNamed) {
  // Same host: the redirect keeps the token. Other host name (same server): it is dropped.
  server_.answer("/v1/same", {302, "", "text/plain", {{"Location", "/v1/target"}}});
  // The same server is reached under another host name, so it can record the second hop while the
  // client sees a different host.
  server_.answer("/v1/other",
                 {302, "", "text/plain", {{"Location", server_.endpointByName() + "/v1/target"}}});
  server_.answer("/v1/target", {200, R"({"version":"moved"})"});
  for (const char* path : {"/same", "/other"}) {
    model::UpdateServerInfo info;
    auto got = doRequest(exchange_, ActionGet, path, decodeInto(info));
    ASSERT_FALSE(got.err) << got.err->text();
    EXPECT_EQ(info.Version, "moved");
  }
  const auto received = server_.received();
  // Each call produces two requests, giving the order same, target, other, target. Indexes 1 and 3
  // are therefore the requests made by following the redirects.
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[1].target, "/v1/target");
  EXPECT_EQ(received[1].header("Authorization"), kToken);
  EXPECT_EQ(received[3].target, "/v1/target");
  // Shows that the last hop really went to the other name; otherwise the missing token below would
  // say nothing about a change of host.
  EXPECT_NE(received[3].header("Host").find("localhost"), std::string::npos);
  EXPECT_FALSE(received[3].hasHeader("Authorization"));
}

TEST_F(Exchange, ARedirectFromHttpsToHttpIsNotFollowed) {
  // The token and the body would travel in clear: the exchange fails before anything is sent there.
  const std::string insecure = "http://127.0.0.1:" + std::to_string(server_.port()) + "/v1/target";
  server_.answer("/v1/downgrade", {302, "", "text/plain", {{"Location", insecure}}});
  server_.answer("/v1/target", {200, R"({"version":"moved"})"});
  auto got = doRequest(exchange_, ActionGet, "/downgrade");
  ASSERT_TRUE(got.err);
  // The error names the address that was refused and not the one first asked for.
  EXPECT_EQ(got.err->text(),
            "Get \"" + insecure + "\": refused to follow a redirect from HTTPS to plain HTTP");
  EXPECT_EQ(server_.received().size(), 1u);
}

TEST_F(Exchange, AnAnswerThatRedirectsToItselfStopsAfterTenRedirects) {
  server_.answer("/v1/loop", {302, "", "text/plain", {{"Location", "/v1/loop"}}});
  auto got = doRequest(exchange_, ActionGet, "/loop");
  ASSERT_TRUE(got.err);
  // The last 302 is not handed back as an answer; too many redirects count as a failed transfer.
  EXPECT_EQ(got.value.StatusCode, 0);
  EXPECT_EQ(got.err->text(), "Get \"" + server_.endpoint() + "/v1/loop\": stopped after 10 redirects");
  EXPECT_EQ(server_.received().size(), 11u);  // the request and ten redirects followed
}

TEST_F(Exchange, CompressedBodiesAreDecoded) {
  std::string many = "[";
  for (int i = 0; i < 2000; ++i) {
    // Puts a comma before each name but the first, giving a list of 2000 similar names.
    many += (i ? ",\"" : "\"") + std::string("backend-") + std::to_string(i) + "\"";
  }
  many += "]";
  server_.answer("/v1/info/", {200, R"({"cloud_backends":)" + many + "}"});
  model::UpdateServerInfo info;
  // Must exist before the request, as the exchange is traced while it runs.
  TraceToFile file;
  ASSERT_FALSE(doRequest(exchange_, ActionGet, "/info/", decodeInto(info)).err);
  ASSERT_EQ(info.CloudBackends.size(), 2000u);
  EXPECT_EQ(info.CloudBackends[1999], "backend-1999");
  // The dump shows the decoded body, without the encoding header that no longer applies.
  EXPECT_NE(file.text().find("\"backend-1999\"]}"), std::string::npos);
  EXPECT_EQ(file.text().find("Content-Encoding"), std::string::npos);
}

// A failure inside the transfer's callbacks (here the trace hook) never unwinds through the HTTP
// library: the transfer stops and the failure comes back as the client's error.
TEST_F(Exchange, AFailingCallbackEndsTheTransferWithAClearError) {
  // The server has a good answer ready, so a failure can come from the hook alone.
  server_.answer("/v1/info/", {200, R"({"version":"1.2"})"});
  Request request;
  request.Method = "GET";
  request.Url = server_.endpoint() + "/v1/info/";
  const struct {
    const char* what;
    http::RequestHeadersHook hook;
    const char* error;
  } cases[] = {
      {"hook throws", [](std::string_view) { throw std::runtime_error("trace file is full"); },
       "trace file is full"},
      {"out of memory", [](std::string_view) { throw std::bad_alloc(); }, "out of memory"},
  };
  // Both exceptions must come back as ordinary errors with the usual method and address in front.
  // bad_alloc gets a fixed text, since its what() differs between standard libraries.
  for (const auto& c : cases) {
    const http::TransportResult sent = http::send(request, c.hook, {1 << 20, 1 << 20});
    ASSERT_TRUE(sent.transportError) << c.what;
    EXPECT_EQ(*sent.transportError, "Get \"" + request.Url + "\": " + c.error) << c.what;
    EXPECT_EQ(sent.response.StatusCode, 0) << c.what;
    EXPECT_TRUE(sent.body.empty()) << c.what;
  }
}

// Text from the service never drives the user's terminal: wherever an exchange puts it into an error
// (an error record's message, an unexpected page, its header values) or into the trace on standard
// output, its controls arrive as visible escapes; a trace file keeps the answer byte for byte.

// ESC ] (retitle) ... BEL, ESC [2J (clear the screen), and the C1 control CSI in UTF-8.
const std::string kHostile =
    "nope \x1b]0;pwned\x07\x1b[2J \xC2\x9B"
    "31m";
const std::string kShown = "nope \\x1b]0;pwned\\x07\\x1b[2J \\u009b31m";

TEST_F(Exchange, ServiceTextInAnErrorIsShownWithVisibleEscapesOurOwnIsNot) {
  // The controls are written as JSON escapes and come into being on decoding, so they must be made
  // visible after that step. Tabs, line feeds and a carriage return before a line feed are kept. A
  // lone carriage return becomes \x0d, since it would let later text overwrite the line.
  const struct {
    const char* path;
    CannedResponse answer;
    std::string error;
  } cases[] = {
      {"/v1/e500", {500, R"({"message":"nope \u001b]0;pwned\u0007\u001b[2J \u009b31m"})"}, kShown},
      // The hint and its line break are ours; the message's own lines are kept.
      {"/v1/e401",
       {401, R"({"message":"expired\r\n\u0085"})"},
       "expired\r\n\\u0085\nMay need to perform 'cf login'"},
      {"/v1/e409",
       {409, R"({"message":"line one\nline\ttwo\rhidden\u001b[1m"})"},
       "line one\nline\ttwo\\x0dhidden\\x1b[1m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server_.answer(c.path, c.answer);
    const auto got = doRequest(exchange_, ActionGet, std::string(c.path).substr(3));
    ASSERT_TRUE(got.err);
    EXPECT_EQ(got.err->text(), c.error);
  }

  // A page keeps its lines, as people read it, and shows its controls escaped.
  server_.answer("/v1/page", {502,
                              "<html>\n<title>" + kHostile + "</title>\n</html>",
                              "text/html",
                              {{"X-Upstream",
                                "gw \xC2\x9B"
                                "1m"}}});
  const auto page = doRequest(exchange_, ActionGet, "/page");
  ASSERT_TRUE(page.err);
  const std::string& text = page.err->text();
  // The check is split because other headers may stand before X-Upstream: a fixed prefix, then a
  // search behind it, then the closing bracket.
  const std::string start = "Unexpected response using service endpoint (" + server_.endpoint() +
                            "), error code = 502, message = <html>\n<title>" + kShown +
                            "</title>\n</html> (headers = ";
  EXPECT_EQ(text.rfind(start, 0), 0u) << text;
  EXPECT_NE(text.find("X-Upstream: gw \\u009b1m", start.size()), std::string::npos) << text;
  EXPECT_EQ(text.back(), ')');
}

TEST_F(Exchange, TheTraceShowsTheAnswerEscapedOnStandardOutputAndAsItCameInAFile) {
  const std::string body = R"({"message":")" + kHostile + R"("})";
  server_.answer("/v1/e500", {500, body});
  const auto shown = runInChild([&] {
    output::trace::setOutputFromText("true");
    doRequest(exchange_, ActionGet, "/e500");
    return 0;
  });
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("HTTP/1.1 500 Internal Server Error\r\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\r\n\r\n{\"message\":\"" + kShown + "\"}\n\n"), std::string::npos) << shown.out;
  // Besides the escapes being there, none of the raw controls may be left anywhere in the output,
  // headers and curl line included.
  for (const char* control : {"\x1b", "\x07", "\xC2\x9B"}) {
    EXPECT_EQ(shown.out.find(control), std::string::npos) << shown.out;
  }

  TraceToFile file;
  doRequest(exchange_, ActionGet, "/e500");
  EXPECT_NE(file.text().find("\r\n\r\n" + body + "\n\n"), std::string::npos);
}

}  // namespace
}  // namespace korvane::service

// The shown part of a long body ends on a whole character, and the marker counts every byte left out.
TEST(CutText, EndsOnAWholeCharacterAndCountsWhatIsLeftOut) {
  // `dropped` is what was lost before the text got here, and it is added to what the cut leaves
  // out. In the emoji row the limit of 4 falls inside the character, so just "a" is kept; 5 of the
  // 6 bytes remain, and with 10 dropped the marker says 15. There is no marker when nothing is
  // missing.
  const struct {
    std::string text;
    std::size_t limit, dropped;
    std::string shown;
  } cases[] = {
      {"abc", 3, 0, "abc"},
      {"abc", 3, 5, "abc [... 5 more bytes not shown]"},
      {"abcdef", 4, 0, "abcd [... 2 more bytes not shown]"},
      {"ab\xC3\xA9z", 3, 0, "ab [... 3 more bytes not shown]"},                // é split after its lead
      {"a\xE2\x82\xACz", 3, 0, "a [... 4 more bytes not shown]"},              // € split in its middle
      {"a\xF0\x9F\x98\x80z", 4, 10, "a [... 15 more bytes not shown]"},        // an emoji split
      {"a\xE2\x82\xACz", 4, 0, "a\xE2\x82\xAC [... 1 more bytes not shown]"},  // € kept whole
      {"ab\x80\x80z", 3, 0, "ab\x80 [... 2 more bytes not shown]"},            // stray bytes stand alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korvane::service::cutText(c.text, c.limit, c.dropped), c.shown) << c.text;
  }
}
