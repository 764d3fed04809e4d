// The pictures and icon compiled into cobaltine.exe.
#pragma once

namespace cleaner {

// Resource ids of cobaltine.rc; a program without them (the tests) simply
// shows no pictures.
inline constexpr int kIconMain = 1;
inline constexpr int kResBanner = 100;
inline constexpr int kResProgress = 101;
inline constexpr int kResHelp = 110;
inline constexpr int kResScan = 111;
inline constexpr int kResRepair = 112;
inline constexpr int kResRestore = 113;
inline constexpr int kResUninstall = 114;
inline constexpr int kResSectionFirst = 200;  // sections/00.png .. 23.png
inline constexpr int kSectionPictures = 24;

}  // namespace cleaner
