// The third-party programs that the fixture uninst_programs puts into the
// Wine session (tests/installers): their Uninstall entries, folders and files
// as the programs under test see them. Folders end with a backslash, like an
// entry's install folder.
#pragma once

namespace test_programs {

// Below HKEY_LOCAL_MACHINE; an entry's key is this + its key name.
inline constexpr const char* kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Every key name below starts with this.
inline constexpr const char* kKeyPrefix = "CobaltTest";
inline constexpr const char* kPublisher = "Cobalt Test Software";
// Written into the TEMP folder by a payload started with "/modify".
inline constexpr const char* kModifyMarker = "CobaltTestModify.txt";

// NSIS programs: payload, readme.txt and uninst.exe in the folder, a shortcut
// "<display name>.lnk" on the current user's Desktop and in the Start Menu's
// Programs\<display name>\ folder (current user). Silent: setup.exe /S and
// uninst.exe /S.
namespace editor {
inline constexpr const char* kKeyName = "CobaltTestEditor";
inline constexpr const char* kDisplayName = "Cobalt Test Editor";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt Test Editor\\";
inline constexpr const char* kProgram = "C:\\Program Files\\Cobalt Test Editor\\editor.exe";
inline constexpr const char* kUninstallString = "\"C:\\Program Files\\Cobalt Test Editor\\uninst.exe\"";
inline constexpr const char* kInstallLocation = "C:\\Program Files\\Cobalt Test Editor";
inline constexpr const char* kDisplayIcon = "C:\\Program Files\\Cobalt Test Editor\\editor.exe,0";
inline constexpr const char* kDisplayVersion = "2.4.1";
inline constexpr const char* kUrlInfoAbout = "http://www.example.com/editor";
inline constexpr const char* kHelpLink = "http://www.example.com/editor/help";
inline constexpr unsigned kEstimatedSize = 2048;  // kilobytes: "2.0MB"
inline constexpr const char* kInstallDate = "20240115";
inline constexpr unsigned kNoModify = 1;  // one "Remove" button
inline constexpr const char* kShortcut = "Cobalt Test Editor.lnk";
}  // namespace editor

// No InstallLocation: the folder follows from the uninstall command. No
// EstimatedSize: the size is measured from the folder.
namespace viewer {
inline constexpr const char* kKeyName = "CobaltTestViewer";
inline constexpr const char* kDisplayName = "Cobalt Test Viewer";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt Test Viewer\\";
inline constexpr const char* kProgram = "C:\\Program Files\\Cobalt Test Viewer\\viewer.exe";
inline constexpr const char* kUninstallString = "\"C:\\Program Files\\Cobalt Test Viewer\\uninst.exe\"";
inline constexpr const char* kModifyPath = "\"C:\\Program Files\\Cobalt Test Viewer\\viewer.exe\" /modify";
inline constexpr const char* kReadme = "C:\\Program Files\\Cobalt Test Viewer\\readme.txt";
inline constexpr const char* kComments = "Views nothing; installed for tests.";
inline constexpr const char* kShortcut = "Cobalt Test Viewer.lnk";
}  // namespace viewer

// Minimal entry, with a "QuietUninstallString" (uninst.exe /S). Its
// uninstaller deletes the entry, the payload, readme and itself, but keeps
// kLeftoverFile (so the folder stays) and both shortcuts.
namespace leftover {
inline constexpr const char* kKeyName = "CobaltTestLeftover";
inline constexpr const char* kDisplayName = "Cobalt Test Leftover";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt Test Leftover\\";
inline constexpr const char* kProgram = "C:\\Program Files\\Cobalt Test Leftover\\leftover.exe";
inline constexpr const char* kUninstallString = "\"C:\\Program Files\\Cobalt Test Leftover\\uninst.exe\"";
inline constexpr const char* kLeftoverFile = "C:\\Program Files\\Cobalt Test Leftover\\data\\user.dat";
inline constexpr const char* kShortcut = "Cobalt Test Leftover.lnk";
}  // namespace leftover

// Programs a test installs for itself (not the fixture), with quiet
// uninstallers: "QuietUninstallString" is "uninst.exe /S", which shows no
// window. Like leftover, the uninstaller keeps data\user.dat and forgets the
// shortcuts. Installed with "cobalt-<kSetup>-setup.exe /S" (quietaway with
// "/D=" kFolder as well).
namespace quiet {
inline constexpr const char* kSetup = "quiet";
inline constexpr const char* kKeyName = "CobaltTestQuiet";
inline constexpr const char* kDisplayName = "Cobalt Test Quiet";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt Test Quiet\\";
inline constexpr const char* kShortcut = "Cobalt Test Quiet.lnk";
}  // namespace quiet

// The same program outside Program Files.
namespace quietaway {
inline constexpr const char* kSetup = "quietaway";
inline constexpr const char* kKeyName = "CobaltTestQuietAway";
inline constexpr const char* kDisplayName = "Cobalt Test Quiet Away";
inline constexpr const char* kFolder = "C:\\Cobalt Quiet Away\\";
inline constexpr const char* kShortcut = "Cobalt Test Quiet Away.lnk";
}  // namespace quietaway

// Handmade entries (handmade.reg). The programs they name are copies of the
// payload: "/uninstall <key name>" deletes that entry, other arguments do
// nothing.

// InstallShield's shared uninstaller in the Windows folder; the folder
// follows from the script named by -f and holds Uninst.isu.
namespace installshield {
inline constexpr const char* kKeyName = "CobaltTestInstallShield";
inline constexpr const char* kDisplayName = "Cobalt IS Test";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt IS Test\\";
inline constexpr const char* kUninstallString =
    "C:\\windows\\IsUninst.exe -f\"C:\\Program Files\\Cobalt IS Test\\Uninst.isu\"";
}  // namespace installshield

// Windows Installer style, no InstallLocation: no folder. ModifyPath equals
// the uninstall command, as Windows Installer writes it. The product is not
// really installed: msiexec fails on it without removing anything.
namespace msi {
inline constexpr const char* kKeyName = "CobaltTestMsi";
inline constexpr const char* kDisplayName = "Cobalt MSI Test";
inline constexpr const char* kProductCode = "{C0BA17E5-7E57-4A11-9000-00000000C0DE}";
inline constexpr const char* kUninstallString = "MsiExec.exe /I{C0BA17E5-7E57-4A11-9000-00000000C0DE}";
inline constexpr const char* kModifyPath = "MsiExec.exe /I{C0BA17E5-7E57-4A11-9000-00000000C0DE}";
inline constexpr const char* kDisplayVersion = "1.0.0";
}  // namespace msi

// The uninstaller and its folder do not exist: the only invalid entry.
namespace gone {
inline constexpr const char* kKeyName = "CobaltTestGone";
inline constexpr const char* kDisplayName = "Cobalt Gone Test";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt Gone\\";
inline constexpr const char* kUninstallString = "\"C:\\Program Files\\Cobalt Gone\\uninst.exe\" /S";
}  // namespace gone

// Empty DisplayName, listed with an empty name.
namespace noname {
inline constexpr const char* kKeyName = "CobaltTestNoName";
inline constexpr const char* kDisplayName = "";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt No Name\\";
inline constexpr const char* kUninstallString =
    "\"C:\\Program Files\\Cobalt No Name\\noname.exe\" /uninstall CobaltTestNoName";
}  // namespace noname

// Empty UninstallString: not listed.
namespace nouninstall {
inline constexpr const char* kKeyName = "CobaltTestNoUninstall";
inline constexpr const char* kDisplayName = "Cobalt Unlisted Test";
}  // namespace nouninstall

// Two keys, one display name: two rows.
namespace twins {
inline constexpr const char* kDisplayName = "Cobalt Twin Test";
inline constexpr const char* kKeyNameA = "CobaltTestTwinA";
inline constexpr const char* kFolderA = "C:\\Program Files\\Cobalt Twin A\\";
inline constexpr const char* kUninstallStringA =
    "\"C:\\Program Files\\Cobalt Twin A\\twin.exe\" /uninstall CobaltTestTwinA";
inline constexpr const char* kKeyNameB = "CobaltTestTwinB";
inline constexpr const char* kFolderB = "C:\\Program Files\\Cobalt Twin B\\";
inline constexpr const char* kUninstallStringB =
    "\"C:\\Program Files\\Cobalt Twin B\\twin.exe\" /uninstall CobaltTestTwinB";
}  // namespace twins

// All registered key names; the listed ones are all but nouninstall.
inline constexpr const char* kAllKeyNames[] = {
    editor::kKeyName, viewer::kKeyName,  leftover::kKeyName, installshield::kKeyName,
    msi::kKeyName,    gone::kKeyName,    noname::kKeyName,   nouninstall::kKeyName,
    twins::kKeyNameA, twins::kKeyNameB};
inline constexpr int kListedCount = 9;

// A real Windows Installer product (msi/product.wxs), installed by
// "msiexec /i cobalt-msi-real.msi /qn". Windows Installer writes its entry
// under the product code, so it is outside kKeyPrefix and kAllKeyNames. Its
// uninstall and modify commands name the product code and no folder; the
// payload is its one file.
namespace msireal {
inline constexpr const char* kPackage = "cobalt-msi-real.msi";
inline constexpr const char* kProductCode = "{C0BA17E5-7E57-4A11-9000-0000000A51C0}";
inline constexpr const char* kKeyName = kProductCode;
inline constexpr const char* kDisplayName = "Cobalt MSI Real";
inline constexpr const char* kUninstallString = "MsiExec.exe /I{C0BA17E5-7E57-4A11-9000-0000000A51C0}";
inline constexpr const char* kFolder = "C:\\Program Files\\Cobalt MSI Real\\";
inline constexpr const char* kProgram = "C:\\Program Files\\Cobalt MSI Real\\msireal.exe";
}  // namespace msireal

}  // namespace test_programs
