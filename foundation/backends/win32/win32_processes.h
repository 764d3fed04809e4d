// The product's process start: CreateProcessW with the program named, and a
// job object, in which the copies of itself an uninstaller relaunches and the
// rest of what it started are found.
#pragma once

#include "foundation/platform.h"

namespace found {

class Win32Processes : public Processes {
 public:
  std::optional<std::uint32_t> RunAndWait(const RunRequest& request) override;
};

}  // namespace found
