// The whole run over a fake platform: arbitrary input bytes delivered in
// arbitrary read sizes (1 to 128 bytes), with arbitrary read and write
// failures injected.  Without failures, the standard output, the exit status
// and the report do not depend on how the input was split.  With failures,
// every run still ends, and a run whose output could not be written, or
// whose input could not be read, never ends as a success.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/enter_values.h"
#include "console/console_input.h"
#include "console/console_output.h"
#include "console/console_stream.h"
#include "console/io_status.h"
#include "core/failures.h"
#include "core/real.h"
#include "fuzz/finding.h"
#include "tests/fake_platform.h"

namespace {

struct RunOutcome {
  std::string out;
  int status = 0;
  std::string failure;  // the reported class, with the I/O code of an EInOutError
  friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

std::string FailureOf(const Exception& failure) {
  std::string text = failure.ClassName();
  if (const auto* io = dynamic_cast<const EInOutError*>(&failure)) {
    text += " " + std::to_string(io->IoCode);
  }
  return text;
}

// The program over the fake, in the run frame's order: the program, then on
// a failure the write-out of the pending output (whose own failure is the
// one reported) and the report; else the close of the streams, where output
// that cannot be written is a failure too.
RunOutcome Run(FakePlatform& fake) {
  ResetArithmetic();
  IoStatus = 0;
  Mean = 0;
  ValueCount = 0;
  ConsoleInput = TConsoleStream(fake);
  ConsoleOutput = TConsoleStream(fake);
  RunOutcome outcome;
  bool failed = false;
  try {
    MeanProgram();
  } catch (const RunDoesNotEnd&) {
    Finding("a run that does not end", "");
  } catch (const Exception& failure) {
    failed = true;
    outcome.failure = FailureOf(failure);
  }
  if (failed) {
    FlushOutput(ConsoleOutput);
    if (IoStatus != 0) outcome.failure = "EInOutError " + std::to_string(TakeIoStatus());
  } else {
    CloseInput(ConsoleInput);
    CloseStream(ConsoleOutput);
    if (IoStatus != 0) {
      failed = true;
      outcome.failure = "EInOutError " + std::to_string(TakeIoStatus());
    }
  }
  outcome.status = failed ? 1 : 0;
  outcome.out = fake.written;
  return outcome;
}

std::string Describe(const RunOutcome& o) {
  return "status " + std::to_string(o.status) + " [" + o.failure + "] out: " + Escaped(o.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first 16 bytes choose the device, the read sizes and the failures;
  // the rest is the input.
  const std::size_t config_size = size < 16 ? size : 16;
  FuzzedDataProvider provider(data, config_size);
  const auto output_choice = provider.ConsumeIntegralInRange<int>(0, 2);
  const platform::FileType output_type = output_choice == 0   ? platform::FileType::kPipe
                                         : output_choice == 1 ? platform::FileType::kChar
                                                              : platform::FileType::kDisk;
  std::vector<std::int32_t> sizes(provider.ConsumeIntegralInRange<std::size_t>(1, 8));
  for (std::int32_t& s : sizes) s = provider.ConsumeIntegralInRange<std::int32_t>(1, 128);
  // System codes a failed transfer can bring: broken pipe (the end of the
  // input when reading), no data, disk full, I/O device error, invalid handle.
  static constexpr std::int32_t kCodes[] = {109, 232, 112, 1117, 6, 5};
  std::vector<std::pair<int, std::int32_t>> failing_reads(
      provider.ConsumeIntegralInRange<int>(0, 3));
  for (auto& [at, code] : failing_reads) {
    at = provider.ConsumeIntegralInRange<int>(0, 40);
    code = kCodes[provider.ConsumeIntegralInRange<int>(0, 5)];
  }
  std::vector<std::pair<int, std::int32_t>> failing_writes(
      provider.ConsumeIntegralInRange<int>(0, 2));
  for (auto& [at, code] : failing_writes) {
    at = provider.ConsumeIntegralInRange<int>(0, 3);
    code = kCodes[provider.ConsumeIntegralInRange<int>(1, 5)];
  }
  const std::string input(reinterpret_cast<const char*>(data) + config_size, size - config_size);
  if (input.size() > 8192) return 0;

  FakePlatform whole;
  whole.reads = FakePlatform::Script(input, {128}, {});
  whole.output_type = output_type;
  const RunOutcome reference = Run(whole);

  FakePlatform split;
  split.reads = FakePlatform::Script(input, sizes, {});
  split.output_type = output_type;
  const RunOutcome split_outcome = Run(split);
  if (!(split_outcome == reference)) {
    Finding("the outcome depends on how the input was split",
            "input: " + Escaped(input) + "\nwhole: " + Describe(reference) +
                "\nsplit: " + Describe(split_outcome));
  }

  FakePlatform failing;
  failing.reads = FakePlatform::Script(input, sizes, failing_reads);
  failing.output_type = output_type;
  for (const auto& [at, code] : failing_writes) {
    if (failing.writes.size() <= static_cast<std::size_t>(at)) {
      failing.writes.resize(static_cast<std::size_t>(at) + 1, 0);
    }
    failing.writes[static_cast<std::size_t>(at)] = code;
  }
  const RunOutcome failed = Run(failing);
  if (failing.failed_writes > 0 && failed.status == 0) {
    Finding("a failed write ended as a success",
            "input: " + Escaped(input) + "\n" + Describe(failed));
  }
  if (failing.failed_reads > 0 && failed.status == 0) {
    Finding("a failed read ended as a success",
            "input: " + Escaped(input) + "\n" + Describe(failed));
  }
  if (failed.status == 0 && failed.failure != "") {
    Finding("a success with a failure", Describe(failed));
  }
  if (failed.status != 0 && failed.failure == "") Finding("a failure without its class", "");
  return 0;
}
