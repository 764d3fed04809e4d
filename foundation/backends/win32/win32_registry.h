// The real registry through the wide API.
#pragma once

#include "foundation/platform.h"

namespace found {

class Win32Registry : public RegistryStore {
 public:
  // The native view: under WOW64 a path means the 64-bit key it names, and
  // the 32-bit keys are seen at their real paths under Wow6432Node.
  Win32Registry();
  // extraAccess is or-ed into every open (a registry view flag, for one).
  explicit Win32Registry(unsigned long extraAccess) : extraAccess_(extraAccess) {}

  std::unique_ptr<RegKey> Open(RootHandle root, const std::string& path, RegAccess access,
                               bool create) override;
  [[nodiscard]] bool DeleteTree(RootHandle root, const std::string& path) override;
  bool HasWow32View() const override;

 private:
  unsigned long extraAccess_;
};

}  // namespace found
