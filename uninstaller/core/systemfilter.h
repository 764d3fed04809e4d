// View > "Show system components and updates": whether the list shows the
// entries Windows counts as parts of itself or as updates of another product
// (TResultData::IsSystemComponent). The choice is the user's and lasts
// between runs; with it ticked, as it is at first, every entry is listed.
#pragma once

#include <string>

#include "uninstaller/core/resultdata.h"

namespace uninst {

// Below HKEY_CURRENT_USER: a DWORD, 1 shows them, 0 hides them.
inline constexpr const char* kSettingsKey = "\\Software\\Quorvell\\Tidewell";
inline constexpr const char* kShowSystemValue = "ShowSystemComponents";

// The stored choice; true when none is stored or it is no DWORD.
bool ReadShowSystemComponents();
// Stores the choice; false when it could not be written.
[[nodiscard]] bool WriteShowSystemComponents(bool show);

// What the user is told when the choice could not be stored.
std::string ChoiceNotStoredText();

// Whether the list shows the entry under the choice.
bool IsShown(const TResultData& entry, bool showSystem);

// Moves records between the list and those it does not show, so that `shown`
// holds exactly the entries shown under the choice. Records that stay keep
// their order; those coming back are appended (the caller sorts).
void ApplySystemFilter(ProgramList& shown, ProgramList& hidden, bool showSystem);

}  // namespace uninst
