// The product's process start: CreateProcessW with the program named, and a
// job object, so the wait covers every process the started one leaves behind.
#pragma once

#include "foundation/platform.h"

namespace found {

class Win32Processes : public Processes {
 public:
  std::optional<std::uint32_t> RunAndWait(const RunRequest& request) override;
};

}  // namespace found
