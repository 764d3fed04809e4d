// 64-bit Windows keeps parts of the registry twice: once for 64-bit programs
// (the native view, in which we open every key) and once for 32-bit ones.
// From the native view the 32-bit copies are reached at paths of their own,
// the paths the registry editor shows:
//   HKLM\SOFTWARE\Vendor   ->  HKLM\SOFTWARE\Wow6432Node\Vendor
//   HKCR\CLSID\{...}       ->  HKCR\Wow6432Node\CLSID\{...}
// Keys both views share (file types and ProgIDs, TypeLib, App Paths, the
// Windows NT fonts, ...) exist once. The table is that of Windows 7 and later.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/platform.h"

namespace found {

class TRegistry;

enum class RegView { Native, Wow32 };

// Whether the registry of the current platform has a 32-bit view of its own.
bool HasWow32View();

// Where the native view reaches the 32-bit copy of root\path, written as
// path is (with or without its leading "\"); nullopt when the views share the
// key or path lies in the 32-bit view already. Asks nothing of the machine.
std::optional<std::string> Wow32PathOf(RootHandle root, const std::string& path);

// The copies of root\path a section reads: path, then its 32-bit copy when
// this machine keeps one apart.
std::vector<std::string> ViewPathsOf(RootHandle root, const std::string& path);

// The view a location lies in, told by its path.
RegView ViewOf(RootHandle root, const std::string& path);

// A 32-bit-view path of a key both views share (Wow6432Node\Policies, the
// classes' Wow6432Node\TypeLib): the native key reached a second time through
// a link, never a key of its own.
bool IsSharedCopy(RootHandle root, const std::string& path);

// Whether either view holds the key: a class, interface or library counts as
// registered when one of the views has it. Paths as TRegistry takes them.
bool KeyExistsInEitherView(TRegistry& registry, const std::string& path);

}  // namespace found
