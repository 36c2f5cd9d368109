// Prints the time and the peak memory of decoding a list answer of deployment summaries, the
// largest body the plug-in reads, read as the plug-in reads it (ListAnswerReader), arriving 16 KiB at
// a time. Usage: bench_json_summaries [count] [repetitions] [whole|shown|ids]: the reading of each
// summary, whole by default; shown is the table's, ids that of korvane-list -q.
// With --write FILE [count] it writes the list answer to FILE instead, for a service to serve
// (bench/list/run.sh).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/list_answer_reader.h"

namespace {

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One summary as the service writes it, about 1.2 KB.
void appendSummary(std::string& out, int i) {
  const std::string id = "5f1e2d3c4b5a6978" + std::to_string(100000 + i);
  out += "\"" + id + "\":{\"_id\":\"" + id + "\",\"label\":\"release-" + std::to_string(i) +
         "\",\"description\":\"Rolling out build " + std::to_string(i) +
         " of the storefront with the new checkout flow and the reworked search index\","
         "\"status\":\"IN_PROGRESS\",\"org_id\":\"0b7a3c2e-9d41-4f7e-8a55-6c1d2e3f4a5b\","
         "\"org\":\"retail-org\",\"space_id\":\"7e6d5c4b-3a29-4817-9f6e-5d4c3b2a1908\","
         "\"space\":\"production\",\"group_A\":{\"label\":\"storefront-v" +
         std::to_string(i) +
         "\",\"initial_size\":6,\"current_size\":3,\"mapped\":true},"
         "\"group_B\":{\"label\":\"storefront-v" +
         std::to_string(i + 1) + "\",\"initial_size\":0,\"current_size\":4,\"mapped\":true},\"phases\":[";
  const char* const times[] = {"2024-05-01T10:00:00Z", "2024-05-01T10:05:00.250Z", "2024-05-01T10:15:00Z",
                               "2024-05-01T10:45:00.125Z"};
  for (int p = 0; p < 5; ++p) {
    out += p ? "," : "";
    out += "{\"id\":" + std::to_string(p) + ",\"start_time\":\"" + (p < 4 ? times[p] : "") +
           "\",\"completion_time\":\"" + (p < 3 ? times[p + 1] : "") +
           "\",\"desired_duration\":" + std::to_string(p * 300) + "}";
  }
  out +=
      "],\"backends\":{\"nubivex_backend\":\"nbx-eu-de-1\",\"type\":\"CF\","
      "\"cloud_backend\":\"eu-de\"},\"routes\":[\"storefront.retail.example.com\","
      "\"shop.retail.example.com\",\"checkout.retail.example.com\"],\"current_phase\":2}";
}

// The list answer of `count` summaries, keyed by id.
std::string listAnswer(int count) {
  std::string body = "{";
  for (int i = 0; i < count; ++i) {
    if (i) body += ",";
    appendSummary(body, i);
  }
  body += "}";
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--write") == 0) {
    const std::string body = listAnswer(argc > 3 ? std::atoi(argv[3]) : 10000);
    std::ofstream out(argv[2], std::ios::binary);
    out << body;
    return out.flush() ? 0 : 1;
  }
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
  using Reading = korvane::model::SummaryStream::Reading;
  const std::string readingName = argc > 3 ? argv[3] : "whole";
  const Reading reading = readingName == "shown" ? Reading::Shown
                          : readingName == "ids" ? Reading::IdOnly
                                                 : Reading::Whole;

  const std::string body = listAnswer(count);
  const long beforeKiB = peakKiB();

  std::vector<double> millis;
  std::size_t decoded = 0;
  for (int r = 0; r < repetitions; ++r) {
    std::size_t visited = 0;
    const auto start = std::chrono::steady_clock::now();
    korvane::model::ListAnswerReader list(
        [&](std::size_t, korvane::model::DeploySummary* summary) { visited += summary != nullptr; }, reading,
        /*memberLimit=*/1 << 20);
    korvane::MaybeError err;
    for (std::size_t at = 0; at < body.size() && !err; at += 16384) {
      err = list.feed(std::string_view(body).substr(at, 16384));
    }
    if (!err) err = list.finish();
    const auto end = std::chrono::steady_clock::now();
    if (err) {
      std::fprintf(stderr, "decoding failed: %s\n", err->text().c_str());
      return 1;
    }
    decoded = visited;
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(millis.begin(), millis.end());
  const long peak = peakKiB();
  std::printf(
      "summaries=%zu body_bytes=%zu runs=%d median_ms=%.1f min_ms=%.1f max_ms=%.1f "
      "peak_rss_kib=%ld body_built_rss_kib=%ld decode_extra_kib=%ld kernel=%s\n",
      decoded, body.size(), repetitions, millis[millis.size() / 2], millis.front(), millis.back(), peak,
      beforeKiB, peak - beforeKiB, std::string(korvane::json::Document::kernel()).c_str());
  return 0;
}
