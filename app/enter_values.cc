#include "app/enter_values.h"

#include <limits>

#include "console/console_input.h"
#include "console/console_output.h"
#include "console/io_status.h"
#include "core/raise.h"
#include "core/real.h"

double Mean = 0;
std::int32_t ValueCount = 0;

namespace {

// The sum and the count of the accepted values.
struct Totals {
  double Sum;
  std::int32_t Count;
};

// The run of lines that need no check (ReadLineRun), added up.  The totals
// come and go by value, so that no register holds their addresses.  Kept
// out of the entry loop, whose many values would crowd the run's registers:
// 0.5 instructions a line fewer on the benchmark's file of 10^6 lines
// (callgrind) than inlined.
__attribute__((noinline)) Totals TakeLineRun(Totals totals) {
  double sum = totals.Sum;
  // The values that the count can still take.
  std::int32_t room = std::numeric_limits<std::int32_t>::max() - totals.Count;
  ReadLineRun(ConsoleInput, [&](Extended value) {
    sum = SumOfDoubles(sum, ToDouble(value));
    return --room != 0;
  });
  return {sum, std::numeric_limits<std::int32_t>::max() - room};
}

}  // namespace

void EnterValues(double& mean, std::int32_t& count) {
  WriteText(ConsoleOutput, "ZADEJTE CISLA A UKONCETE ZAPORNYM");
  EndLine(ConsoleOutput);
  CheckIo(MEAN_RAISE_SITE());

  count = 0;
  double sum = +0.0;
  for (;;) {
    // Most lines come to a number whose store and sum cannot overflow, or to
    // a token that is no number, which drops its line: a run of them is
    // read first, then one line with every check.
    if (count < std::numeric_limits<std::int32_t>::max()) {
      const Totals totals = TakeLineRun({sum, count});
      sum = totals.Sum;
      count = totals.Count;
    }
    // A read that fails ends the run, wherever in the line it falls: what
    // it cut short is not what the input holds.
    const Extended number = ReadNumber(ConsoleInput);
    CheckRead(MEAN_RAISE_SITE());
    // The input has ended before any number: nothing more can come.
    if (ConsoleInput.NoToken) break;
    const double value = StoreDouble(number, MEAN_RAISE_SITE());
    SkipLine(ConsoleInput);
    CheckRead(MEAN_RAISE_SITE());
    // 0, or 106 for a token that is no number: that line is dropped.
    const std::int32_t status = TakeIoStatus();
    if (status == 0 && value >= 0) {
      sum = StoreDoubleSum(sum, value, MEAN_RAISE_SITE());
      if (count == std::numeric_limits<std::int32_t>::max()) RaiseIntOverflow(MEAN_RAISE_SITE());
      ++count;
    }
    if (status == 0 && value < 0) break;
  }
  if (count > 0) {
    mean =
        StoreDouble(static_cast<Extended>(sum) / static_cast<Extended>(count), MEAN_RAISE_SITE());
  }
}

void MeanProgram() {
  EnterValues(Mean, ValueCount);

  WriteText(ConsoleOutput, "ari. prumer je ");
  WriteFixed(ConsoleOutput, static_cast<Extended>(Mean), 8, 2);
  WriteText(ConsoleOutput, " z ");
  WriteInteger(ConsoleOutput, ValueCount);
  WriteText(ConsoleOutput, " hodnot");
  EndLine(ConsoleOutput);
  CheckIo(MEAN_RAISE_SITE());

  SkipLine(ConsoleInput);
  CheckIo(MEAN_RAISE_SITE());
}
