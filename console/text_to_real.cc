/*
 * Turns a long digit string into an Extended in two passes over the same runs: whole words in
 * exact integers, then single rounded steps.
 */
#include "console/text_to_real.h"

#include <algorithm>

namespace number_scan {

Extended RoundedDigits(TScanPointer whole, std::int32_t whole_digits,
                       std::int32_t fraction_digits) {
  // The digits in the order written.
  struct Run {
    TScanPointer at;
    std::int32_t count;
  };
  // The + 1 skips the point; a run of count 0 is never read.
  Run runs[] = {{whole, whole_digits}, {whole + whole_digits + 1, fraction_digits}};
  std::uint64_t exact = 0;
  std::int32_t taken = 0;
  // By reference, so that the second pass resumes where this one stops.
  for (Run& run : runs) {
    while (run.count > 0 && taken < kExactDigits) {
      const TDigitWord word(run.at);
      // 12 whole and 10 fraction digits give n = 8, 4, 7, leaving 3 to round.
      const std::int32_t n = std::min({word.Count(), run.count, kExactDigits - taken});
      exact = exact * kPowersOfTen[n] + word.Value(n);
      run.at += n;
      run.count -= n;
      taken += n;
    }
  }
  Extended rounded = static_cast<Extended>(exact);
  for (Run& run : runs) {
    for (; run.count > 0; --run.count, ++run.at) {
      rounded = rounded * 10;
      rounded = rounded + static_cast<int>(DigitOf(*run.at));
    }
  }
  return rounded;
}

}  // namespace number_scan
