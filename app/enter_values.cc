#include "app/enter_values.h"

#include <limits>

#include "console/console_input.h"
#include "console/console_output.h"
#include "console/io_status.h"
#include "console/line_pool.h"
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

// The entry's own sum and count; the count reaches the program's when the
// entry ends.
struct TEntry {
  double Sum = +0.0;
  std::int32_t Values = 0;
};

// Adds a number's value, stored and not negative, to the entry.  A small
// one (TLine::Small) passes the largest Double neither alone nor added to a
// finite sum: near that Double it lies below half the last place of the
// Extended sum (2^960).  So its store and its sum go unchecked, 17
// instructions a line fewer on the mixed numbers (bench/run.sh (c)).  Where
// the loop waits on the sum alone (chained), the sum takes the step whose
// chain is short.
[[gnu::always_inline]] inline void AddValue(TEntry& entry, double value, bool small, bool chained,
                                            std::int32_t& count) {
  if (!small) {
    entry.Sum = StoreSum(entry.Sum, value, MEAN_RAISE_SITE());
  } else {
    entry.Sum = chained ? ChainedRoundedSum(entry.Sum, value) : RoundedSum(entry.Sum, value);
  }
  if (entry.Values == std::numeric_limits<std::int32_t>::max()) {
    // Every value before this one is counted; the count would wrap.
    count = entry.Values;
    RaiseIntOverflow(MEAN_RAISE_SITE());
  }
  ++entry.Values;
}

// The entry's lines from the stream.  A function of its own, which keeps
// the reader and the entry in registers whatever the rest of the entry
// does: 3 to 4 instructions a line fewer ((c)).
[[gnu::noinline]] TEntry EnterLines(TEntry entry, std::int32_t& count) {
  LineReader lines(ConsoleInput);
  for (;;) {
    // Not const: GCC keeps a const object that a call's result is built in
    // in memory, 10 instructions a line more on the short lines ((c)).
    TLine line = lines.Next();
    if (line.Kind != TLineKind::kNumber) {
      // A read that fails ends the run, wherever in the line it falls: what
      // it cut short is not what the input holds.
      if (line.Kind == TLineKind::kFailed) RaiseInOutError(line.Code, MEAN_RAISE_SITE());
      // The input has ended before any number: nothing more can come.
      if (line.Kind == TLineKind::kEnd) break;
      // A token that is no number drops its line.
      if (!line.Ended) FinishLine(lines);
      continue;
    }
    // The value is stored before the rest of the line is read.
    const double value =
        line.Small ? ToDouble(line.Value) : StoreDouble(line.Value, MEAN_RAISE_SITE());
    if (!line.Ended) FinishLine(lines);
    // A negative number ends the entry.
    if (value < 0) break;
    // This loop waits on its reads, not on the sum: RoundedSum, 11
    // instructions a line fewer than the short chain on the x87 ((c)).
    AddValue(entry, value, line.Small, false, count);
  }
  return entry;
}

}  // namespace

void EnterValues(double& mean, std::int32_t& count) {
  WriteText(ConsoleOutput, "ZADEJTE CISLA A UKONCETE ZAPORNYM");
  EndLine(ConsoleOutput);
  CheckIo(MEAN_RAISE_SITE());

  count = 0;
  TEntry entry;
  // A regular file's lines on every core: each value is small and not
  // negative, and the loop over them waits on the sum, so it takes the
  // short sum chain: 0.013 s less on every core (bench/run.sh (g)).
  const auto enter_pooled = [&count](TEntry& state, double value) {
    AddValue(state, value, true, true, count);
    return true;
  };
  if (EnterPooled(ConsoleInput, entry, enter_pooled)) entry = EnterLines(entry, count);
  count = entry.Values;
  if (count > 0) {
    mean = StoreDouble(static_cast<Extended>(entry.Sum) / static_cast<Extended>(count),
                       MEAN_RAISE_SITE());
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
