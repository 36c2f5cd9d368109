#pragma once
// Requests and responses shown in the trace and in error texts.
#include <string>
#include <string_view>

#include "http/message.h"

namespace korvane::service {

using http::HeaderMap;
using http::HttpResponse;
using http::Request;

// The text that stands for the access token wherever a request is shown.
inline constexpr std::string_view kPrivateDataHidden = "[PRIVATE DATA HIDDEN]";

// The request itself when it has no Authorization header; otherwise a copy without body whose
// Authorization header holds only "[PRIVATE DATA HIDDEN]".
Request sanitize(const Request& request);

// "-H 'Name: value'" for every value of every header, joined by single blanks.
std::string getHeadersForCurl(const Request& request);

// "Name: v1, v2" for every header except Content-Type, Date, Connection, X-Client-Ip,
// X-Global-Transaction-Id and X-Cf-Requestid, joined by "; ". Empty when none is left.
std::string renderMeaningfulHeaders(const HeaderMap& headers);

}  // namespace korvane::service
