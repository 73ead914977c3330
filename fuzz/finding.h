// How a fuzz harness reports a finding: what broke, with the input shown.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Ends the fuzz run with a finding.
[[noreturn]] inline void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "FINDING: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// The bytes shown with C escapes, for the finding's text.
inline std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}
