// The line step alone (ReadLine, and SkipLine for a line whose rest it
// leaves), timed per form of line: over blocks that the stream holds read
// ahead, as from a regular file, and over a pipe that hands over one block
// of 128 bytes a read.  Its platform makes no system call: what it times is
// the reader's own work a line.
//
//   build/tests/console_input_perftest [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console_input.h"
#include "console/console_stream.h"
#include "platform/platform.h"

namespace {

// Hands out one text again and again, as reads of a file read ahead
// (`ahead`) or of a pipe; the end of the text ends the input.
class TextPlatform final : public platform::Platform {
 public:
  TextPlatform(const std::string& text, bool ahead) : text_(text), ahead_(ahead) {}

  void Rewind() {
    next_ = 0;
    taken_.store(0, std::memory_order_relaxed);
  }

  platform::Handle GetStdHandle(platform::StdHandle) override { return 0; }
  platform::FileType GetFileType(platform::Handle) override { return platform::FileType::kPipe; }
  void CloseHandle(platform::Handle) override {}
  std::atomic<std::int64_t>* TakenCount(platform::Handle) override {
    return ahead_ ? &taken_ : nullptr;
  }
  std::int32_t ReadFile(platform::Handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    return Hand(buffer, count, delivered);
  }
  std::int32_t ReadAhead(platform::Handle, void* buffer, std::int32_t, std::int32_t count,
                         std::int32_t* delivered) override {
    return Hand(buffer, count, delivered);
  }
  std::int32_t WriteFile(platform::Handle, const void*, std::int32_t) override { return 0; }

 private:
  std::int32_t Hand(void* buffer, std::int32_t count, std::int32_t* delivered) {
    const std::size_t left = text_.size() - next_;
    const std::size_t n = left < static_cast<std::size_t>(count) ? left : count;
    std::memcpy(buffer, text_.data() + next_, n);
    next_ += n;
    *delivered = static_cast<std::int32_t>(n);
    return 0;
  }

  const std::string& text_;
  const bool ahead_;
  std::size_t next_ = 0;
  std::atomic<std::int64_t> taken_{0};
};

// 20,000 lines of one form.
std::string Lines(const std::string& form) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += form;
  return text;
}

// Every line of the text, as the entry loop reads them; the values are
// summed, so that none is left unmade.
void ReadAllLines(benchmark::State& state, const std::string& text, bool ahead) {
  TextPlatform platform(text, ahead);
  std::int64_t lines = 0;
  for (auto _ : state) {
    platform.Rewind();
    TConsoleStream stream{platform};
    Extended sum = 0;
    for (;;) {
      const TLine line = ReadLine(stream);
      if (line.Kind == TLineKind::kEnd) break;
      if (!line.Ended) SkipLine(stream);
      sum = sum + line.Value;
      ++lines;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(lines);
}

struct Form {
  const char* name;
  std::string text;
};

const Form kForms[] = {
    {"short", Lines("4711.25\n123\n98.5\n")},
    {"twenty_digits", Lines("48625.556588464205561\n")},
    {"exponent", Lines("3.45e-2\n")},
    {"blanks_first", Lines("   123\n")},
    {"no_number", Lines("abc\n")},
    // Every token starts 4 bytes before the end of a block of 128.
    {"cut_by_block_end", "    " + Lines(std::string(120, ' ') + "1234567\n")},
};

void RegisterForms() {
  for (const Form& form : kForms) {
    for (const bool ahead : {true, false}) {
      const std::string name = std::string("ReadLine/") + form.name + (ahead ? "/buffer" : "/pipe");
      benchmark::RegisterBenchmark(name.c_str(), [&form, ahead](benchmark::State& state) {
        ReadAllLines(state, form.text, ahead);
      });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ResetArithmetic();
  RegisterForms();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
