// The case folding of the uninstall manager's own text rules (name order,
// Find Next, the command-line and link tests): only the letters a-z become
// upper case, every other byte stays, so positions in the folded text are
// positions in the original.
#pragma once

#include <string>
#include <string_view>

namespace uninst {

inline std::string UpperLatin(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace uninst
