// The read-ahead of a file that both backends share, over a scripted file
// whose block reads and moves fail where a case says: every byte is handed
// in order from where the stream's own reads would stand, a failure is
// handed on only where those reads fail or the file cannot be put there, and
// the file is put back once.
#include "platform/file_read_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr std::int32_t kPiece = 128;
constexpr std::int32_t kAhead = 32 * kPiece;
constexpr std::int32_t kReadError = platform::kErrorIoDevice;
constexpr std::int32_t kMoveError = platform::kErrorAccessDenied;

// The file's bytes and position, and the calls that fail, counted from 1.
struct FileState {
  std::string content;
  std::int64_t at = 0;
  std::set<int> failing_reads;
  std::set<int> failing_moves;
  int reads = 0;
  std::vector<std::int64_t> moves;  // every position asked for, failed or not
};

struct ScriptedFile {
  FileState* state = nullptr;

  std::int32_t Take(void* to, std::size_t count, std::size_t* got) const {
    const std::size_t rest = state->content.size() - static_cast<std::size_t>(state->at);
    *got = count < rest ? count : rest;
    state->content.copy(static_cast<char*>(to), *got, static_cast<std::size_t>(state->at));
    state->at += static_cast<std::int64_t>(*got);
    return 0;
  }
  std::int32_t ReadBlock(void* to, std::size_t count, std::size_t* got) const {
    if (state->failing_reads.count(++state->reads) != 0) return kReadError;
    return Take(to, count, got);
  }
  std::int32_t ReadPiece(void* to, std::int32_t count, std::int32_t* delivered) const {
    std::size_t got = 0;
    Take(to, static_cast<std::size_t>(count), &got);
    *delivered = static_cast<std::int32_t>(got);
    return 0;
  }
  std::int32_t MoveTo(std::int64_t position) const {
    state->moves.push_back(position);
    if (state->failing_moves.count(static_cast<int>(state->moves.size())) != 0) return kMoveError;
    state->at = position;
    return 0;
  }
};

using ReadAhead = platform::FileReadAhead<ScriptedFile>;

// 300 bytes, each telling its own place.
std::string Content() {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('!' + i % 90);
  return bytes;
}

struct Step {
  std::int32_t code;
  std::int32_t bytes;
};

struct HandCase {
  const char* name;
  std::set<int> failing_reads;
  std::set<int> failing_moves;
  std::vector<Step> steps;  // each call of Hand, until the end of the file
  std::vector<std::int64_t> moves;
};

void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class FileReadAheadTest : public ::testing::TestWithParam<HandCase> {};

// The stream takes every piece it is handed.
TEST_P(FileReadAheadTest, HandsEveryByteFromWhereTheStreamsReadsStand) {
  const HandCase& c = GetParam();
  FileState file;
  file.content = Content();
  file.failing_reads = c.failing_reads;
  file.failing_moves = c.failing_moves;
  const auto ahead = std::make_unique<ReadAhead>();
  ahead->Start(ScriptedFile{&file}, 0);
  std::string taken;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    char buffer[kAhead];
    std::int32_t delivered = -1;
    EXPECT_EQ(ahead->Hand(buffer, kPiece, kAhead, &delivered), c.steps[i].code);
    EXPECT_EQ(delivered, c.steps[i].bytes);
    if (delivered <= 0) continue;
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(delivered)),
              file.content.substr(taken.size(), static_cast<std::size_t>(delivered)));
    taken.append(buffer, static_cast<std::size_t>(delivered));
    ahead->Taken()->fetch_add(delivered);
  }
  EXPECT_EQ(taken, file.content);
  EXPECT_EQ(file.moves, c.moves);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FileReadAheadTest,
    ::testing::Values(
        // Whole pieces while more follow, then the short rest, then the end.
        HandCase{"None", {}, {}, {{0, 256}, {0, 44}, {0, 0}}, {}},
        // The stream's own read takes over where the block read fails.
        HandCase{"BlockReadFails", {2}, {}, {{0, 256}, {0, 44}, {0, 0}}, {256}},
        HandCase{"FirstBlockReadFails", {1}, {}, {{0, 128}, {0, 128}, {0, 44}, {0, 0}}, {0}},
        // The file cannot be put where that read would stand: the move's
        // failure is the read's, and the next call puts the file there
        // first.
        HandCase{"BlockReadAndPutBackFail",
                 {2},
                 {1},
                 {{0, 256}, {kMoveError, 0}, {0, 44}, {0, 0}},
                 {256, 256}},
        HandCase{"PutBackFailsTwice",
                 {2},
                 {1, 2},
                 {{0, 256}, {kMoveError, 0}, {kMoveError, 0}, {0, 44}, {0, 0}},
                 {256, 256, 256}}),
    [](const ::testing::TestParamInfo<HandCase>& param_info) { return param_info.param.name; });

// At the end the file stands where the stream's own reads leave it: the
// start plus what the stream took, not what was read ahead.
TEST(FileReadAheadPutBackTest, PutsTheFileBackOnceAfterTheBytesTaken) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the put-back fails" : "the put-back succeeds");
    FileState file;
    file.content = "skipped" + Content();
    file.at = 7;
    if (fails) file.failing_moves = {1};
    const auto ahead = std::make_unique<ReadAhead>();
    ahead->Start(ScriptedFile{&file}, 7);
    char buffer[kAhead];
    std::int32_t delivered = 0;
    ASSERT_EQ(ahead->Hand(buffer, kPiece, kAhead, &delivered), 0);
    ASSERT_EQ(delivered, 256);
    ahead->Taken()->fetch_add(kPiece);  // one of the two pieces taken
    EXPECT_EQ(ahead->PutBack(), fails ? kMoveError : 0);
    EXPECT_FALSE(ahead->Active());
    EXPECT_EQ(ahead->PutBack(), 0);
    EXPECT_EQ(file.moves, std::vector<std::int64_t>{7 + kPiece});
    EXPECT_EQ(file.at, fails ? 307 : 7 + kPiece);
  }
}

}  // namespace
