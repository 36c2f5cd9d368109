// Standard output on Windows: bytes as they are to a pipe (no "\r\n"), and a reader that went away
// told from other failures, so the exit path stays quiet for `| more` as for `| head` on Linux.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "output/console.h"

namespace korvane::output::console {
namespace {

// Standard output taken over by a pipe for the life of the object.
class PipedStdout {
 public:
  PipedStdout() {
    CreatePipe(&read_, &write_, nullptr, 1 << 16);
    saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, write_);
  }
  ~PipedStdout() {
    SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    CloseHandle(write_);
    if (read_ != nullptr) CloseHandle(read_);
  }
  std::string take() {
    char buffer[256];
    DWORD got = 0;
    ReadFile(read_, buffer, sizeof buffer, &got, nullptr);
    return std::string(buffer, got);
  }
  void closeReader() {
    CloseHandle(read_);
    read_ = nullptr;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE saved_ = nullptr;
};

TEST(Console, APipeGetsTheBytesAsTheyAre) {
  PipedStdout pipe;
  const std::string text = "line one\nd\xc3\xa9j\xc3\xa0 \xe6\x97\xa5\n\x1b[1;32mOK\x1b[0m\n";
  EXPECT_EQ(writeAll(Stream::Out, text), 0);
  EXPECT_EQ(pipe.take(), text);
  EXPECT_FALSE(stdoutShowsColors());  // a pipe is no console
}

TEST(Console, AReaderThatWentAwayIsAClosedPipe) {
  PipedStdout pipe;
  pipe.closeReader();
  const int failure = writeAll(Stream::Out, "lost\n");
  EXPECT_NE(failure, 0);
  EXPECT_TRUE(isClosedPipe(failure)) << failure << ": " << failureText(failure);
  EXPECT_FALSE(isClosedPipe(ERROR_DISK_FULL));
  EXPECT_FALSE(failureText(ERROR_DISK_FULL).empty());
}

}  // namespace
}  // namespace korvane::output::console
