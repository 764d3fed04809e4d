#include "foundation/switches.h"

#include <algorithm>

#include "foundation/platform.h"
#include "foundation/text.h"

namespace found {

namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool Switches::Parse(const std::vector<std::string>& args, const std::vector<SwitchInfo>& known,
                     std::string& error) {
  given_.clear();
  std::vector<std::pair<std::string, std::string>> given;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg[0] != '/') {
      error = "\"" + arg + "\" is not a switch; switches begin with \"/\".";
      return false;
    }
    const size_t colon = arg.find(':');
    const std::string name = LowerAscii(arg.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
    const auto info = std::find_if(known.begin(), known.end(), [&](const SwitchInfo& s) { return name == s.name; });
    if (info == known.end()) {
      error = "Unknown switch \"" + arg + "\".";
      return false;
    }
    const auto already = std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first == name; });
    if (already != given.end()) {
      error = "The switch /" + name + " is given twice.";
      return false;
    }
    std::string value = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
    if (info->takesValue && Trim(value).empty()) {
      error = "The switch /" + name + " needs a value: /" + name + ":...";
      return false;
    }
    if (!info->takesValue && colon != std::string::npos) {
      error = "The switch /" + name + " takes no value.";
      return false;
    }
    given.emplace_back(name, std::move(value));
  }
  given_ = std::move(given);
  return true;
}

bool Switches::Has(std::string_view name) const {
  return std::any_of(given_.begin(), given_.end(), [&](const auto& g) { return g.first == name; });
}

std::string Switches::Value(std::string_view name) const {
  for (const auto& [n, v] : given_) {
    if (n == name) return v;
  }
  return {};
}

std::string ExpandEnvironmentNames(std::string_view text) {
  SystemInfo* system = CurrentPlatform().system;
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    const std::string name(text.substr(open + 1, close - open - 1));
    const std::optional<std::string> value = system && !name.empty() ? system->Environment(name) : std::nullopt;
    out += text.substr(at, open - at);
    if (value) {
      out += *value;
      at = close + 1;
    } else {
      // Not a variable: the first sign stays, the second may open one.
      out += '%';
      at = open + 1;
    }
  }
  out += text.substr(at);
  return out;
}

}  // namespace found
