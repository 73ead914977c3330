#include "core/texts.h"

#include "platform/platform.h"

namespace {

// The string resource number of each text, in the order of TextId.
constexpr unsigned kResources[] = {
    0,
#define MEAN_TEXT(name, resource, text) resource,
#include "core/texts.def"
#undef MEAN_TEXT
};

// A resource compiler keeps one of two texts with the same number and drops
// the other without a word.
constexpr bool ResourcesAreDistinct() {
  for (const unsigned a : kResources) {
    int same = 0;
    for (const unsigned b : kResources) same += a == b ? 1 : 0;
    if (same != 1) return false;
  }
  return true;
}
static_assert(ResourcesAreDistinct(), "two texts share a string resource number");
static_assert(kResources[static_cast<int>(TextId::kReportFormat)] == 65510,
              "the report format is string resource 65510");

}  // namespace

#if MEAN_STRING_RESOURCES

namespace {

constexpr int kTextCount = sizeof kResources / sizeof kResources[0];
// Room for the longest text with its terminating zero.
constexpr std::size_t kTextCapacity = 256;
char loaded[kTextCount][kTextCapacity];
bool texts_loaded = false;

void LoadText(TextId id) {
  const int i = static_cast<int>(id);
  platform::LoadText(kResources[i], loaded[i], kTextCapacity);
}

}  // namespace

void LoadTexts() {
  for (int i = 1; i < kTextCount; ++i) LoadText(static_cast<TextId>(i));
  texts_loaded = true;
}

const char* Text(TextId id) {
  if (id == TextId::kEmpty) return "";
  if (!texts_loaded) LoadTexts();
  // The report reads its format afresh each time.
  if (id == TextId::kReportFormat) LoadText(id);
  return loaded[static_cast<int>(id)];
}

#else

void LoadTexts() {}

const char* Text(TextId id) {
  static constexpr const char* kTexts[] = {
      "",
#define MEAN_TEXT(name, resource, text) text,
#include "core/texts.def"
#undef MEAN_TEXT
  };
  static_assert(sizeof kTexts / sizeof kTexts[0] == sizeof kResources / sizeof kResources[0]);
  return kTexts[static_cast<int>(id)];
}

#endif
