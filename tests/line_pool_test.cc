// The entry's lines of a regular file read on many threads, against the
// reference reader written from the manual page's rules: random inputs of
// every shape the rules tell apart, cut into chunks of every size, read by
// two to six threads, with reads that fail at chosen bytes.  The entry must
// take the same lines, the same values to the bit, end where the rules end
// it, and leave the file where reads of 128 bytes would, both where the
// entry ends and after the wait for one more line.
#include "console/line_pool.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/console_input.h"
#include "console/console_stream.h"
#include "console/io_status.h"
#include "core/failures.h"
#include "core/real.h"
#include "tests/console_input_reference.h"
#include "tests/fake_file.h"
#include "tests/fake_platform.h"

namespace {

// What the entry loop takes of a line, and how the run ends.
struct Entered {
  enum class Kind { kNumber, kEnd, kFailed, kOverflow };
  Kind kind;
  std::uint64_t value_bits = 0;  // of a number, as stored into a Double
  std::int32_t code = 0;         // of a failed read
  friend bool operator==(const Entered&, const Entered&) = default;
};

std::string Describe(const std::vector<Entered>& lines) {
  static constexpr const char* kNames[] = {"number", "end", "failed", "overflow"};
  std::string text;
  for (const Entered& line : lines) {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%s %016llx %d; ", kNames[static_cast<int>(line.kind)],
                  static_cast<unsigned long long>(line.value_bits), line.code);
    text += shown;
  }
  return text;
}

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// What the entry loop does with a number: the store into a Double, which
// fails for a finite value beyond the range; false where the entry ends.
bool EnterNumber(Extended value, std::vector<Entered>& entered) {
  const double stored = ToDouble(value);
  if (std::isinf(stored) && !IsInfinite(value)) {
    entered.push_back({Entered::Kind::kOverflow});
    return false;
  }
  entered.push_back({Entered::Kind::kNumber, Bits(stored)});
  return !(stored < 0);
}

struct TEntryRun {
  std::vector<Entered> lines;
  std::int64_t offset_at_end = 0;  // when the entry has ended
  std::int64_t offset_after = 0;   // after the wait for one more line
};

// The entry over the reader with a pool of the given shape.
TEntryRun ByThePool(const std::string& input, const std::set<std::int64_t>& failing,
                    const TPoolShape& shape) {
  TEntryRun run;
  FakeFile file(input, failing);
  TConsoleStream stream{file};
  IoStatus = 0;
  bool ended_by_failure = false;
  try {
    // The run's record lives outside the entry's state, which has nothing.
    struct TNoState {
    } none;
    const auto enter_value = [&run](TNoState&, double value) {
      return EnterNumber(Extended(value), run.lines);
    };
    if (EnterPooled(stream, none, enter_value, shape)) {
      LineReader lines(stream);
      for (;;) {
        const TLine line = lines.Next();
        if (line.Kind == TLineKind::kFailed) {
          run.lines.push_back({Entered::Kind::kFailed, 0, line.Code});
          ended_by_failure = true;
          break;
        }
        if (line.Kind == TLineKind::kEnd) {
          run.lines.push_back({Entered::Kind::kEnd});
          break;
        }
        const bool going = line.Kind == TLineKind::kNotNumber || EnterNumber(line.Value, run.lines);
        if (!going && run.lines.back().kind == Entered::Kind::kOverflow) {
          ended_by_failure = true;
          break;
        }
        if (!line.Ended) {
          lines.SkipRest();
          if (IoStatus != 0) {
            run.lines.push_back({Entered::Kind::kFailed, 0, TakeIoStatus()});
            ended_by_failure = true;
            break;
          }
        }
        if (!going) break;
      }
    }
  } catch (const EOverflow&) {
    run.lines.push_back({Entered::Kind::kOverflow});
    ended_by_failure = true;
  }
  run.offset_at_end = file.Offset();
  if (!ended_by_failure) {
    SkipLine(stream);
    IoStatus = 0;
  }
  run.offset_after = file.Offset();
  return run;
}

// The same entry by the rules: reads of 128 bytes in order, the read of a
// block that holds a failing byte failing.
TEntryRun ByTheRules(const std::string& input, const std::set<std::int64_t>& failing) {
  TEntryRun run;
  FakePlatform fake;
  for (std::size_t at = 0; at < input.size(); at += 128) {
    const auto block = static_cast<std::int64_t>(at);
    const auto failing_byte = failing.lower_bound(block);
    if (failing_byte != failing.end() && *failing_byte < block + 128) {
      fake.reads.push_back({"", FakeFile::kFailure});
      break;
    }
    fake.reads.push_back({input.substr(at, 128)});
  }
  ReferenceReader reference{fake};
  bool ended_by_failure = false;
  for (;;) {
    const ReferenceReader::Line line = reference.ReadToken();
    if (line.kind == ReferenceReader::Kind::kFailed) {
      run.lines.push_back({Entered::Kind::kFailed, 0, line.code});
      ended_by_failure = true;
      break;
    }
    if (line.kind == ReferenceReader::Kind::kOverflow) {
      run.lines.push_back({Entered::Kind::kOverflow});
      ended_by_failure = true;
      break;
    }
    if (line.kind == ReferenceReader::Kind::kEnd) {
      run.lines.push_back({Entered::Kind::kEnd});
      break;
    }
    // The value is stored before the rest of the line is read.
    const bool going = line.kind == ReferenceReader::Kind::kNotNumber ||
                       EnterNumber(FromBits(line.value), run.lines);
    if (!going && run.lines.back().kind == Entered::Kind::kOverflow) {
      ended_by_failure = true;
      break;
    }
    if (!reference.SkipLine()) {
      run.lines.push_back({Entered::Kind::kFailed, 0, FakeFile::kFailure});
      ended_by_failure = true;
      break;
    }
    if (!going) break;
  }
  run.offset_at_end = fake.bytes_delivered;
  if (!ended_by_failure) reference.SkipLine();
  run.offset_after = fake.bytes_delivered;
  return run;
}

std::string FirstDifference(std::uint32_t seed, int trials) {
  ResetArithmetic();
  input_reference::InputMaker maker(seed);
  std::mt19937 random(seed);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int trial = 0; trial < trials; ++trial) {
    std::vector<std::size_t> edges;
    std::string input = maker.Make(edges);
    // Now and then a long run of empty lines, so that chunks hold no line.
    if (pick(0, 3) == 0)
      input.insert(static_cast<std::size_t>(pick(0, static_cast<int>(input.size()))),
                   static_cast<std::size_t>(pick(50, 700)), '\n');
    std::set<std::int64_t> failing;
    if (!input.empty() && pick(0, 5) == 0)
      failing.insert(pick(0, static_cast<int>(input.size()) - 1));
    TPoolShape shape;
    shape.ChunkBytes = pick(1, 300);
    shape.TailBytes = pick(1, 100);
    shape.LeastBytes = 0;
    shape.Threads = pick(2, 6);
    const TEntryRun expected = ByTheRules(input, failing);
    const TEntryRun got = ByThePool(input, failing, shape);
    const auto where = [&] {
      return "trial " + std::to_string(trial) + " (" + std::to_string(input.size()) +
             " bytes, chunks of " + std::to_string(shape.ChunkBytes) + ", tails of " +
             std::to_string(shape.TailBytes) + ", " + std::to_string(shape.Threads) + " threads" +
             (failing.empty() ? "" : ", failing at " + std::to_string(*failing.begin())) + "): ";
    };
    if (!(got.lines == expected.lines)) {
      return where() + "the pool entered " + Describe(got.lines) + "\nthe rules " +
             Describe(expected.lines);
    }
    if (got.offset_at_end != expected.offset_at_end || got.offset_after != expected.offset_after) {
      std::string shown;
      for (unsigned char c : input) {
        char b[8];
        std::snprintf(b, sizeof b, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02X", c);
        shown += b;
      }
      return "[" + shown + "] " + where() + "offsets " + std::to_string(got.offset_at_end) +
             " and " + std::to_string(got.offset_after) + ", by the rules " +
             std::to_string(expected.offset_at_end) + " and " +
             std::to_string(expected.offset_after);
    }
  }
  return "";
}

TEST(LinePoolTest, AgreesWithTheRulesOnRandomInputsInChunksOfEverySize) {
  EXPECT_EQ(FirstDifference(20270105, 3000), "");
}

// A file of nothing but numbers, large enough to run through many chunks of
// the program's own size: every value in order, the count and the offsets.
TEST(LinePoolTest, TakesEveryLineOfALargeFileInOrder) {
  ResetArithmetic();
  std::string input;
  for (int i = 0; i < 300000; ++i)
    input += std::to_string(i % 1000) + "." + std::to_string(i % 7) + "\n";
  input += "-1\n7\n";
  TPoolShape shape;
  shape.Threads = 4;
  shape.LeastBytes = 0;
  const TEntryRun expected = ByTheRules(input, {});
  const TEntryRun got = ByThePool(input, {}, shape);
  ASSERT_EQ(got.lines.size(), expected.lines.size());
  EXPECT_TRUE(got.lines == expected.lines);
  EXPECT_EQ(got.offset_at_end, expected.offset_at_end);
  EXPECT_EQ(got.offset_after, expected.offset_after);
}

// Where it would not pay, no pool starts: one thread, a short file, a
// handle not read ahead, a stream read already.  Where it pays, one does.
TEST(LinePoolTest, StartsOnlyWhereItPays) {
  const auto starts = [](platform::Platform& host, const TPoolShape& shape, bool read) {
    TConsoleStream stream{host};
    if (read) ReadLine(stream);
    const std::unique_ptr<TLinePool> pool(TLinePool::Start(stream, shape));
    return pool != nullptr;
  };
  TPoolShape pays;
  pays.Threads = 2;
  pays.LeastBytes = 1000;
  TPoolShape one_thread = pays;
  one_thread.Threads = 1;
  TPoolShape short_file = pays;
  short_file.LeastBytes = 1001;
  const std::string lines(1000, '\n');
  FakeFile file(lines);
  EXPECT_TRUE(starts(file, pays, false));
  FakeFile one(lines);
  EXPECT_FALSE(starts(one, one_thread, false));
  FakeFile short_one(lines);
  EXPECT_FALSE(starts(short_one, short_file, false));
  FakeFile read(lines);
  EXPECT_FALSE(starts(read, pays, true)) << "a stream read already";
  FakePlatform pipe;
  pipe.reads.push_back({lines});
  EXPECT_FALSE(starts(pipe, pays, false)) << "a handle not read ahead";
}

}  // namespace
