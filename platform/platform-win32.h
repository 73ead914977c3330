// The Windows backend's part in line, and what only Windows has: code
// pages and string resources.  Written texts go through the ANSI code page,
// the failure report through the OEM code page, and the failure texts come
// from the program's string resources.  Number tokens need no code page: a
// token that fits the number syntax is made of ASCII bytes, which are the
// same characters in every ANSI code page.  And `/?` asks a console tool
// for its usage text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

#define MEAN_CODE_PAGES 1
#define MEAN_STRING_RESOURCES 1
#define MEAN_SLASH_OPTIONS 1

namespace platform {

// Notes the system's ANSI code page, which the conversion below uses.
void NoteAnsiCodePage();
// The bytes of an ASCII text in the ANSI code page, at most capacity of
// them; returns their count.
int TextToAnsi(const char* text, int count, char* bytes, int capacity);

// Loads the program's string resource number id as text (UTF-8), at most
// capacity bytes with the terminating zero; "" when there is none.
void LoadText(unsigned id, char* text, std::size_t capacity);

inline std::int32_t Platform::Read(Handle handle, bool, void* buffer, std::int32_t count,
                                   std::int32_t* delivered) {
  return ReadFile(handle, buffer, count, delivered);
}

}  // namespace platform
