// Fuzz entry: any bytes as a whole argument list (arguments separated by NUL bytes), parsed by an
// option set with the kinds of options the commands declare (booleans, texts, durations, each with a
// shorthand), then every value read back and the defaults listed; and each argument through the
// duration and seconds readers on its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "option_parser/flag_set.h"
#include "split_input.h"
#include "time/duration.h"
#include "time/string_to_seconds.h"

namespace {

using namespace korvane;

// Keeps standard output and error quiet while the parser writes its messages and usage listings,
// which would otherwise fill the fuzzer's log. A crash still ends the run with a failure.
class QuietOutput {
 public:
  QuietOutput() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    out_ = ::dup(1);
    err_ = ::dup(2);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::close(null);
    }
  }
  ~QuietOutput() {
    if (out_ >= 0) ::dup2(out_, 1), ::close(out_);
    if (err_ >= 0) ::dup2(err_, 2), ::close(err_);
  }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int out_ = -1;
  int err_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto arguments = fuzz::splitAtNul<std::string>(text);

  for (const auto& argument : arguments) {
    (void)time::parseDuration(argument);
    (void)time::StringToSeconds(argument);
  }

  option_parser::FlagSet set("korvane-fuzz");
  set.StringVar("label", "", "label of the deployment");
  set.Shorthand("l", "label");
  set.StringVar("algorithm", "rb", "deployment algorithm");
  set.Shorthand("a", "algorithm");
  set.DurationVar("rampup", Duration(-1), "ramp-up time");
  set.Shorthand("ru", "rampup");
  set.DurationVar("timeout", Duration(0), "time limit");
  set.Shorthand("t", "timeout");
  set.BoolVar("quiet", false, "fewer lines");
  set.Shorthand("q", "quiet");
  set.BoolVar("debug", false, "trace the requests");
  {
    QuietOutput quiet;
    (void)set.Parse(arguments);
  }
  (void)set.Args();
  set.VisitAll([](const option_parser::Flag& flag) { (void)flag.valueText(); });
  (void)set.GetDuration("rampup");
  (void)set.GetString("label");
  (void)set.GetBool("quiet");
  (void)set.DefaultsListing();
  return 0;
}
