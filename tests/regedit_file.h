// Files of the registry editor's format in tests: their bytes as UTF-8 text
// and lines, and UTF-8 text as such a file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text.h"

namespace regfiletest {

inline constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

// The text of a file of the editor's format; a failure unless it has the
// byte-order mark and whole UTF-16LE units.
inline std::string EditorText(const std::string& bytes) {
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "byte-order mark";
  EXPECT_EQ(bytes.size() % 2, 0u) << "whole UTF-16 units";
  std::u16string wide;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return found::Utf16ToUtf8(wide);
}

// Its lines, each of which must end with CR LF.
inline std::vector<std::string> EditorLines(const std::string& bytes) {
  const std::string text = EditorText(bytes);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string Utf16File(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : found::Utf8ToUtf16(utf8)) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace regfiletest
