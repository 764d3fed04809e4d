#include "uninstaller/core/systemfilter.h"

#include "foundation/registry.h"

namespace uninst {

bool ReadShowSystemComponents() {
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyCurrentUser);
  if (!reg.OpenKeyReadOnly(kSettingsKey)) return true;
  found::RegValue value;
  if (reg.ReadRaw(kShowSystemValue, value) != found::QueryStatus::Ok) return true;
  return found::DwordOf(value).value_or(1) != 0;
}

bool WriteShowSystemComponents(bool show) {
  try {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyCurrentUser);
    if (!reg.OpenKey(kSettingsKey, true)) return false;
    reg.WriteInteger(kShowSystemValue, show ? 1 : 0);
    return true;
  } catch (const found::ERegistryException&) {
    return false;  // refused: the choice holds for this run only
  }
}

std::string ChoiceNotStoredText() {
  return "Your choice could not be saved: it holds until the Uninstall Manager closes.";
}

bool IsShown(const TResultData& entry, bool showSystem) { return showSystem || !entry.IsSystemComponent; }

void ApplySystemFilter(ProgramList& shown, ProgramList& hidden, bool showSystem) {
  for (int i = 0; i < shown.Count();) {
    if (IsShown(*shown.At(i), showSystem)) {
      ++i;
    } else {
      hidden.Append(shown.Take(i));
    }
  }
  for (int i = 0; i < hidden.Count();) {
    if (IsShown(*hidden.At(i), showSystem)) {
      shown.Append(hidden.Take(i));
    } else {
      ++i;
    }
  }
}

}  // namespace uninst
