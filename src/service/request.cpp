#include "service/request.h"

#include "http/transport.h"
#include "i18n/i18n.h"
#include "output/exit.h"
#include "output/trace.h"
#include "service/cut_text.h"
#include "service/path_segment.h"
#include "service/trace_marker.h"
#include "text/ascii.h"
#include "text/visible.h"

namespace korvane::service {

using http::BodySink;
using http::RequestHeadersHook;
using http::TransportResult;

namespace {

constexpr std::string_view kLoginHint = "May need to perform 'cf login'";

// One trace entry: the text followed by two line breaks.
void debug(std::string_view data) {
  output::trace::write(std::string(data) + "\n\n");
}

// The same for an answer's dump: its controls shown as visible escapes when the trace goes to
// standard output.
void debugFromService(std::string_view data) {
  output::trace::writeFromService(std::string(data) + "\n\n");
}

// The request header block as sent, with the value of every Authorization line hidden.
std::string hideAuthorization(std::string_view block) {
  std::string out;
  std::size_t pos = 0;
  while (pos < block.size()) {
    std::size_t end = block.find('\n', pos);
    end = end == std::string_view::npos ? block.size() : end + 1;
    const std::string_view line = block.substr(pos, end - pos);
    if (text::startsWithIgnoringCase(line, "Authorization:")) {
      out += "Authorization: ";
      out += kPrivateDataHidden;
      out += line.substr(line.size() >= 2 && line[line.size() - 2] == '\r' ? line.size() - 2
                         : line.back() == '\n'                             ? line.size() - 1
                                                                           : line.size());
    } else {
      out += line;
    }
    pos = end;
  }
  return out;
}

// The request as it would go on the wire, for the trace when nothing was sent at all.
std::string requestDump(const Request& request) {
  std::string_view rest = request.Url;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
  }
  const auto slash = rest.find('/');
  const std::string_view host = rest.substr(0, slash);
  const std::string_view target = slash == std::string_view::npos ? "/" : rest.substr(slash);
  std::string out =
      request.Method + " " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(host) + "\r\n";
  for (const auto& [name, values] : request.Header.entries()) {
    for (const auto& value : values) {
      out += name + ": " + value + "\r\n";
    }
  }
  return out + "\r\n";
}

std::string responseDump(const TransportResult& r) {
  std::string out = r.statusLine + "\r\n";
  for (const auto& line : r.headerLines) {
    out += line + "\r\n";
  }
  out += "\r\n";
  out += r.body;
  return out;
}

bool isJsonNull(std::string_view body) {
  const auto b = body.find_first_not_of(" \t\r\n");
  const auto e = body.find_last_not_of(" \t\r\n");
  return b != std::string_view::npos && body.substr(b, e - b + 1) == "null";
}

// The exchange behind both forms of doRequest: exactly one of buffered and streamed may be set.
Result<HttpResponse> exchange(const Exchange& settings, Action action, std::string_view path,
                              const ResponseDecoder* buffered, const StreamDecoder* streamed,
                              const std::optional<std::string>& data, std::size_t answerLimit) {
  Request request;
  request.Method = std::string(action);
  request.Url = settings.serviceEndpoint + "/v1";
  if (!settings.spaceGuid.empty()) {
    request.Url += '/';
    request.Url += pathSegment(settings.spaceGuid);
  }
  request.Url += path;
  request.Body = data;
  if (auto bad = http::checkUrl(request.Url)) {
    const std::string text = "Error creating request: " + *bad;
    output::failProcess(text + "\n");
    return {HttpResponse{}, Error(text)};  // only while a waiting worker holds its output
  }

  request.Header.Set("Accept", "application/json");
  request.Header.Set("Authorization", settings.accessToken);
  if (!settings.locale.empty()) {
    request.Header.Set("Accept-Language", settings.locale.substr(0, 2));
  }
  if (data) {
    request.Header.Set("Content-Type", "application/json");
  }

  // The trace copies the request and the whole response; none of it is built unless it is shown.
  const bool tracing = output::trace::enabled();
  std::optional<Request> shown;
  if (tracing) {
    shown = sanitize(request);
    const std::string dataPart = data ? "--data '" + *data + "'" : "";
    debug("curl -s -L -X " + request.Method + " " + getHeadersForCurl(*shown) + " " + dataPart + " " +
          request.Url);
  }
  RenderMessageWithTime("REQUEST");

  RequestHeadersHook showRequest;
  bool requestShown = false;
  if (tracing) {
    showRequest = [&](std::string_view block) {
      requestShown = true;
      debug(hideAuthorization(block));
    };
  }
  // The trace shows the whole answer, so it is then received whole before it is read.
  const BodySink* sink = streamed != nullptr && !tracing ? &streamed->feed : nullptr;
  TransportResult sent = http::send(request, showRequest, {answerLimit, kErrorAnswerLimit}, sink);
  if (showRequest && !requestShown) {
    debug(requestDump(*shown));
  }
  // From here on every text that comes from the service (an error record's message, a page, header
  // values, even the client's texts, which can quote an address the service redirected to) is put
  // into the error with its controls made visible and its lines kept, once for every caller.
  if (sent.transportError) {
    return {HttpResponse{}, Error(text::visibleLines(*sent.transportError))};
  }

  RenderMessageWithTime("RESPONSE");
  if (tracing) {
    debugFromService(responseDump(sent));
  }
  const auto readError = [](std::string_view why) {
    return Error(i18n::T("Error reading response body: {{.Err}}", {{"Err", text::visibleLines(why)}}));
  };
  if (sent.readError) {
    return {HttpResponse{}, readError(*sent.readError)};
  }

  const HttpResponse& got = sent.response;
  if (got.StatusCode >= 400) {
    model::UpdateServerError errorRecord;
    // A body of null decodes without filling anything; it carries no message either, so it is
    // reported like any other body that is not an error record.
    const MaybeError bad =
        isJsonNull(sent.body) ? MaybeError(Error("null")) : model::decodeJson(sent.body, errorRecord);
    if (bad) {
      return {got, Error(i18n::T(
                       "Unexpected response using service endpoint ({{.EndPoint}}), error "
                       "code = {{.StatusCode}}, message = {{.Body}} (headers = "
                       "{{.Headers}})",
                       {{"EndPoint", settings.serviceEndpoint},
                        {"StatusCode", got.StatusCode},
                        {"Body", text::visibleLines(cutText(sent.body, kShownBodyBytes, sent.bodyLeftOut))},
                        {"Headers", text::visibleLines(renderMeaningfulHeaders(got.Header))}}))};
    }
    std::string text = text::visibleLines(errorRecord.Message);
    if (got.StatusCode == 401) {
      text += "\n";
      text += kLoginHint;
    }
    return {got, Error(std::move(text))};
  }

  MaybeError bad;
  if (buffered != nullptr && *buffered) {
    bad = (*buffered)(sent.body);
  } else if (streamed != nullptr) {
    if (sink == nullptr) {
      const MaybeError refused = streamed->feed(sent.body);
      std::string().swap(sent.body);
      if (refused) return {HttpResponse{}, readError(refused->text())};
    }
    bad = streamed->finish();
  }
  if (bad) {
    // "umarshalling" is misspelt on purpose: scripts match the line as users of the service know it.
    const std::string text = "Error umarshalling response body: " + text::visibleLines(bad->text());
    output::failProcess(text + "\n");
    return {got, Error(text)};  // only while a waiting worker holds its output
  }
  return {got, std::nullopt};
}

}  // namespace

Result<HttpResponse> doRequest(const Exchange& settings, Action action, std::string_view path,
                               const ResponseDecoder& response, const std::optional<std::string>& data,
                               std::size_t answerLimit) {
  return exchange(settings, action, path, &response, nullptr, data, answerLimit);
}

Result<HttpResponse> doRequest(const Exchange& settings, Action action, std::string_view path,
                               const StreamDecoder& response, std::size_t answerLimit) {
  return exchange(settings, action, path, nullptr, &response, std::nullopt, answerLimit);
}

}  // namespace korvane::service
