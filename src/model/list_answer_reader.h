#pragma once
// The list answer read while it arrives: the receiving thread cuts it into parts between members
// (json/list_splitter.h) and a thread of its own reads them (SummaryStream, summary_stream.h), at
// most 8 waiting, so the visits run there while the rest arrives and memory stays bounded whatever
// the answer holds. An answer of one part is read on the calling thread and starts no thread.
#include <cstddef>
#include <string_view>

#include "errors/error.h"
#include "json/list_splitter.h"
#include "model/summary_stream.h"
#include "threads/background_worker.h"

namespace korvane::model {

class ListAnswerReader {
 public:
  static constexpr std::size_t kPartBytes = std::size_t{128} << 10;

  // memberLimit: the most one member of the answer, one deployment, may take (its white space aside).
  ListAnswerReader(SummaryStream::Visit visit, SummaryStream::Reading reading, std::size_t memberLimit,
                   std::size_t partBytes = kPartBytes);

  // The next bytes of the body, split anywhere. An error when the answer cannot be read: a member
  // past the limit ("an entry of the list is larger than N bytes"); no more bytes are wanted then.
  MaybeError feed(std::string_view bytes);

  // The end of the body: once every part is read, the verdict on the whole body (see SummaryStream).
  // The visits are all over when it returns. Without it (a transfer that failed), what waits is
  // dropped when the object goes.
  MaybeError finish();

 private:
  std::size_t memberLimit_;
  SummaryStream stream_;
  threads::BackgroundWorker<json::ListPart> reader_;
  json::ListSplitter splitter_;
};

}  // namespace korvane::model
