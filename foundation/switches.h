// The switches a program takes on its command line: "/name" or "/name:value",
// names in any letter case, the value everything after the first colon (so
// "/report:C:\x.json" names a file). Each program lists the switches it knows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace found {

struct SwitchInfo {
  const char* name;  // lower case, without the "/"
  bool takesValue;
};

class Switches {
 public:
  // False, with `error` naming the argument, for an argument that is no
  // switch, a switch not in `known`, one given twice, a value missing or
  // empty, or a value given to a switch that takes none. On failure nothing
  // of an earlier parse is kept.
  [[nodiscard]] bool Parse(const std::vector<std::string>& args, const std::vector<SwitchInfo>& known,
                           std::string& error);

  bool Has(std::string_view name) const;
  // The value given with the switch; empty when it was not given.
  std::string Value(std::string_view name) const;
  bool Empty() const { return given_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> given_;  // name, value
};

// A file name given as a switch's value with every %NAME% of a set
// environment variable replaced by its value (names in any letter case), so
// that "/report:\\server\share\%COMPUTERNAME%.json" names each machine's
// file even when the tool that starts the program passes it unexpanded. Any
// other percent sign stays as written.
std::string ExpandEnvironmentNames(std::string_view text);

}  // namespace found
