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

// The rest of a line that goes on past the buffer: a read that fails there
// ends the run too.
void FinishLine(LineReader& lines) {
  lines.SkipRest();
  CheckIo(MEAN_RAISE_SITE());
}

}  // namespace

void EnterValues(double& mean, std::int32_t& count) {
  WriteText(ConsoleOutput, "ZADEJTE CISLA A UKONCETE ZAPORNYM");
  EndLine(ConsoleOutput);
  CheckIo(MEAN_RAISE_SITE());

  count = 0;
  // The loop's own sum and count; the count reaches `count` when the entry
  // ends.
  double sum = +0.0;
  std::int32_t values = 0;
  LineReader lines(ConsoleInput);
  // What the entry does with a line: false where it ends.
  const auto enter = [&](const TLine& line) __attribute__((always_inline)) {
    if (line.Kind != TLineKind::kNumber) {
      // A read that fails ends the run, wherever in the line it falls: what
      // it cut short is not what the input holds.
      if (line.Kind == TLineKind::kFailed) RaiseInOutError(line.Code, MEAN_RAISE_SITE());
      // The input has ended before any number: nothing more can come.
      if (line.Kind == TLineKind::kEnd) return false;
      // A token that is no number drops its line.
      if (!line.Ended) FinishLine(lines);
      return true;
    }
    // The value is stored before the rest of the line is read.  A small one
    // passes the largest Double neither alone nor added to a finite sum:
    // near that Double it lies below half the last place of the Extended
    // sum (2^960).  So its store and its sum go unchecked, 17 instructions a
    // line fewer on the mixed numbers (bench/run.sh (c)).
    const bool unchecked = line.Small;
    const double value =
        unchecked ? ToDouble(line.Value) : StoreDouble(line.Value, MEAN_RAISE_SITE());
    if (!line.Ended) FinishLine(lines);
    if (value < 0) return false;
    sum = unchecked ? RoundedSum(sum, value) : StoreSum(sum, value, MEAN_RAISE_SITE());
    if (values == std::numeric_limits<std::int32_t>::max()) {
      // Every value before this one is counted; the count would wrap.
      count = values;
      RaiseIntOverflow(MEAN_RAISE_SITE());
    }
    ++values;
    return true;
  };
  if (lines.EnterPooled(enter)) {
    while (enter(lines.Next())) {
    }
  }
  count = values;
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
