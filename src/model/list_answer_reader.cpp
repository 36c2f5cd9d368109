/*
 * Passes body bytes to the splitter, whose parts go through the background reader to the stream.
 */
#include "model/list_answer_reader.h"

#include <string>
#include <utility>

namespace korvane::model {

// The callbacks capture this, so the object must keep its address while they can run.
ListAnswerReader::ListAnswerReader(SummaryStream::Visit visit, SummaryStream::Reading reading,
                                   std::size_t memberLimit, std::size_t partBytes)
    : memberLimit_(memberLimit),
      stream_(std::move(visit), reading),
      reader_([this](json::ListPart& part) { stream_.read(part); }),
      splitter_(
          [this](json::ListPart&& part) {
            // The last part ends the reader's queue, so no push may follow it.
            if (part.last) {
              reader_.finish(std::move(part));
            } else {
              reader_.push(std::move(part));
            }
          },
          partBytes, memberLimit) {}

MaybeError ListAnswerReader::feed(std::string_view bytes) {
  if (splitter_.feed(bytes)) return std::nullopt;
  return Error("an entry of the list is larger than " + std::to_string(memberLimit_) + " bytes");
}

MaybeError ListAnswerReader::finish() {
  // The splitter must end before the stream is asked for its verdict.
  splitter_.finish();
  return stream_.finish();
}

}  // namespace korvane::model
