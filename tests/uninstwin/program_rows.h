// Where an entry stands in the uninstall manager's list, by its key name.
#pragma once

#include <string>

#include "uninstaller/core/resultdata.h"

namespace uninsttest {

// The position of the entry with this key name, -1 when it is not listed.
inline int PositionOfKey(const uninst::ProgramList& list, const std::string& keyName) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.At(i)->KeyName == keyName) return i;
  }
  return -1;
}

}  // namespace uninsttest
