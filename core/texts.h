// The program's texts for failures: the report format and the messages.
// They are listed once, in core/texts.def.  Where the system has string
// resources the texts are loaded from the program's own resources;
// elsewhere they are compiled in.
#pragma once

#include <cstddef>

// Every line the program writes ends in CR LF, on every system: the lines of
// standard output and the failure report.
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr std::size_t kLineEndLength = sizeof kLineEnd - 1;

enum class TextId {
  kEmpty,
#define MEAN_TEXT(name, resource, text) name,
#include "core/texts.def"
#undef MEAN_TEXT
};

// The text; "" for kEmpty.  With string resources, the messages are loaded
// on the first call (the run's start-up makes it) and the report format on
// every call.
const char* Text(TextId id);

// Loads every text from the string resources, where there are any.
void LoadTexts();
