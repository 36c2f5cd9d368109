#pragma once
// The one REST exchange with the deployment service, and the helpers its callers use.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "model/records_json.h"
#include "service/exchange.h"
#include "service/request_text.h"

namespace korvane::service {

// How many bytes of an answer are read at most. An error answer (status 400 or more) is read up
// to its limit and the rest dropped; a longer success answer fails the request.
inline constexpr std::size_t kRecordAnswerLimit = std::size_t{1} << 20;  // one record
inline constexpr std::size_t kListAnswerLimit = std::size_t{256} << 20;  // the list of a space
inline constexpr std::size_t kErrorAnswerLimit = std::size_t{1} << 20;

// The HTTP method of a request.
using Action = std::string_view;
inline constexpr Action ActionGet = "GET";
inline constexpr Action ActionPost = "POST";
inline constexpr Action ActionPut = "PUT";
inline constexpr Action ActionDelete = "DELETE";

// Decodes a success body into the caller's record; returns the decoder's error. The body is the
// decoder's to keep or release.
using ResponseDecoder = std::function<MaybeError(std::string& body)>;

// A decoder that reads a success body while it arrives: feed takes its bytes in order (an error:
// the body cannot be read, and no more of it is wanted), finish returns the verdict once the whole
// body has come. While the trace shows answers, the body is received whole first and then fed at once.
struct StreamDecoder {
  std::function<MaybeError(std::string_view bytes)> feed;
  std::function<MaybeError()> finish;
};

// A decoder filling record (members absent from the body keep their values).
template <class T>
ResponseDecoder decodeInto(T& record) {
  return [&record](const std::string& body) { return model::decodeJson(body, record); };
}

// The JSON text of a request record (every member, compact), or none for no record.
template <class T>
std::optional<std::string> newRequestBody(const T* data) {
  if (data == nullptr) {
    return std::nullopt;
  }
  return model::encodeJson(*data);
}
inline std::optional<std::string> newRequestBody(std::nullptr_t) {
  return std::nullopt;
}

// Sends action on serviceEndpoint + "/v1" (+ "/" + space GUID when set) + path, with the headers
// Accept, Authorization (the access token as is), Accept-Language (first two characters of the
// locale, when set) and Content-Type (with a body), and writes the exchange to the trace with the
// token hidden.
// - Status below 400: no error; with a decoder, the body is decoded into its record. A body that
//   does not decode ends the process: "Error umarshalling response body: <error>" on standard
//   output, exit status 1 (held, with the trace, while the thread's output is held: held_output.h).
// - Status 400 or more: the response and an error whose text is the service's message (for 401
//   followed by "\nMay need to perform 'cf login'"), or the "Unexpected response using service
//   endpoint ..." text when the body is not an error record.
// - Transport failure: no response (StatusCode 0) and the client's error text.
// Text from the service in an error (message, body, header values, the client's text) has its
// controls shown as visible escapes, its line breaks and tabs kept (visibleLines); the answer's dump
// in the trace likewise when the trace goes to standard output.
// A URL that cannot be sent ends the process: "Error creating request: <error>", exit status 1.
// A success answer longer than answerLimit fails with "Error reading response body: response body
// larger than N bytes"; an error text shows at most kShownBodyBytes of a body that is no error
// record.
Result<HttpResponse> doRequest(const Exchange& exchange, Action action, std::string_view path,
                               const ResponseDecoder& response = nullptr,
                               const std::optional<std::string>& data = std::nullopt,
                               std::size_t answerLimit = kRecordAnswerLimit);

// The same with a body read while it arrives (a GET without a request body).
Result<HttpResponse> doRequest(const Exchange& exchange, Action action, std::string_view path,
                               const StreamDecoder& response, std::size_t answerLimit);

}  // namespace korvane::service
