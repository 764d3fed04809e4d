// The pictures and icon compiled into uninstaller.exe.
#pragma once

namespace uninst {

// Resource ids of uninstaller.rc; a program without them (the tests) simply
// shows no pictures.
inline constexpr int kIconMain = 1;
inline constexpr int kResBanner = 100;
// The task pictures in the order of the task pane; the uninstall picture is
// also the icon of a program without one of its own.
inline constexpr int kResTaskFirst = 110;  // uninstall, modify, autofix, restore, search, refresh
inline constexpr int kTaskPictures = 6;

}  // namespace uninst
