// What the listing works out for one uninstall entry: whether it is a
// program, its folder, icon, install date, support flag and buttons.
#include <functional>
#include <string>
#include <vector>

#include "uninst_fixture.h"
#include "uninstaller/core/threadfindicon.h"

namespace {

using uninsttest::Date;
using uninsttest::UninstFixture;

class Details : public UninstFixture {
 protected:
  // An entry's values, read as the listing reads them for its rules.
  uninst::EntryValues Values(const std::string& keyName) { return uninst::EntryValues(*OpenEntry(keyName)); }
};

TEST_F(Details, FolderFromUninstallCommand) {
  struct Case {
    const char* name;
    const char* command;
    const char* folder;
  };
  const Case cases[] = {
      {"InstallShield log file, quoted", "C:\\WINDOWS\\IsUninst.exe -f\"C:\\Program Files\\Foo\\Uninst.isu\"",
       "C:\\Program Files\\Foo\\"},
      {"InstallShield log file, unquoted", "C:\\WINDOWS\\IsUninst.exe -fC:\\Program Files\\Foo\\Uninst.isu",
       "C:\\Program Files\\Foo\\"},
      {"InstallShield with a second -c path",
       "C:\\WINDOWS\\IsUninst.exe -f\"C:\\Program Files\\Foo\\Uninst.isu\" -c\"C:\\Program Files\\Foo\\_ISREG32.DLL\"",
       "C:\\Program Files\\Foo\\"},
      {"InstallShield in lower case, log on drive D", "c:\\windows\\isuninst.exe -f\"D:\\Apps\\Bar\\DeIsL1.isu\"",
       "D:\\Apps\\Bar\\"},
      {"InstallShield without a drive in its log path", "IsUninst.exe -f Uninst.isu", ""},
      // The first p characters go, p being where the name starts, counted from 1.
      {"InstallShield log path without a drive keeps what follows the name's first letter",
       "IsUninst.exe -f\"Logs\\Uninst.isu\"", "sUninst.exe -fLogs\\"},
      {"UNVISE32 script", "C:\\WINDOWS\\UNVISE32.EXE C:\\Program Files\\Baz\\INSTALL.LOG", "C:\\Program Files\\Baz\\"},
      {"UNVISE32QT script", "C:\\WINDOWS\\UNVISE32QT.EXE C:\\Program Files\\Qux\\INSTALL.LOG",
       "C:\\Program Files\\Qux\\"},
      {"Windows Installer command", "MsiExec.exe /I{4A03706F-666A-4037-7777-5F2748764D10}", ""},
      {"Windows Installer from system32", "C:\\WINDOWS\\system32\\MsiExec.exe /X{4A03706F-666A-4037-7777-5F2748764D10}",
       ""},
      {"uninstaller kept in the Windows folder", "C:\\WINDOWS\\Uninstall Foo.exe", ""},
      {"Windows folder in another letter case", "c:\\windows\\FooUninst.exe /u", ""},
      {"uninstaller in the program's folder", "C:\\Program Files\\Foo\\uninstall.exe /S", "C:\\Program Files\\Foo\\"},
      {"quoted path with arguments", "\"C:\\Program Files\\Foo Bar\\unins000.exe\" /SILENT",
       "C:\\Program Files\\Foo Bar\\"},
      {"comma ends the command", "C:\\Program Files\\Foo\\remove.exe,\\Other\\Place\\x", "C:\\Program Files\\Foo\\"},
      {"doubled backslashes", "C:\\\\Program Files\\\\Foo\\\\uninst.exe", "C:\\Program Files\\Foo\\"},
      {"a second path on another drive is cut off", "C:\\Program Files\\Foo\\uninst.exe D:\\Logs\\foo.log",
       "C:\\Program Files\\Foo\\"},
      {"a drive path after a bare program name leaves no folder", "RunDll32 C:\\PROGRA~1\\Common\\Ctor.dll,LaunchSetup",
       ""},
      {"a leading blank puts the drive's colon third: one character is kept", " C:\\Foo\\uninst.exe", ""},
      {"no folder at all", "uninst.exe /x", ""},
      {"empty command", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uninst::FolderFromUninstallCommand(c.command), c.folder);
  }
}

TEST_F(Details, FolderFromUninstallCommandWithoutAWindowsFolderRefusesNothing) {
  found::GlobalVars.WindowsDir.clear();
  EXPECT_EQ(uninst::FolderFromUninstallCommand("C:\\WINDOWS\\Uninstall Foo.exe"), "C:\\WINDOWS\\");
}

TEST_F(Details, InstallFolderRule) {
  MakeFolder("C:\\Program Files\\Long Name App");
  MakeFolder("C:\\Program Files\\Derived");
  const std::string longShort = *sandbox_.files.ShortPathName("C:\\Program Files\\Long Name App");
  const std::string derivedShort = *sandbox_.files.ShortPathName("C:\\Program Files\\Derived");
  ASSERT_NE(longShort, "C:\\Program Files\\Long Name App");

  struct Case {
    const char* name;
    std::string installLocation, innoPath, command;
    std::string folder;
  };
  const Case cases[] = {
      {"InstallLocation gets its backslash", "D:\\Games\\Foo", "C:\\Inno", "C:\\Other\\u.exe", "D:\\Games\\Foo\\"},
      {"InstallLocation in the Windows folder is kept", "C:\\WINDOWS\\Foo\\", "", "", "C:\\WINDOWS\\Foo\\"},
      {"InstallLocation in short form becomes long", longShort, "", "", "C:\\Program Files\\Long Name App\\"},
      {"Inno Setup's path when InstallLocation is empty", "", "C:\\Inno App", "C:\\Other\\u.exe", "C:\\Inno App\\"},
      {"derived from the command, in long form", "", "", derivedShort + "\\uninst.exe", "C:\\Program Files\\Derived\\"},
      {"derived from an InstallShield command", "", "",
       "C:\\WINDOWS\\IsUninst.exe -f\"C:\\Program Files\\Foo\\Uninst.isu\"", "C:\\Program Files\\Foo\\"},
      {"Windows Installer entry without InstallLocation", "", "", "MsiExec.exe /I{4A03706F-666A}", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "Folder" + std::to_string(n++);
    if (!c.installLocation.empty()) SetText(key, "InstallLocation", c.installLocation);
    if (!c.innoPath.empty()) SetText(key, "Inno Setup: App Path", c.innoPath);
    SetText(key, "UninstallString", c.command);
    EXPECT_EQ(uninst::InstallFolderRule(Values(key)), c.folder);
  }
}

TEST_F(Details, InstallFolderRuleReadsAValueOfAnotherTypeAsEmpty) {
  SetDword("Typed", "InstallLocation", 5);
  SetText("Typed", "UninstallString", "C:\\Program Files\\Typed\\u.exe");
  EXPECT_EQ(uninst::InstallFolderRule(Values("Typed")), "C:\\Program Files\\Typed\\");
}

TEST_F(Details, IconFileOfAFolderIsItsLargestVisibleExeOrIco) {
  const std::string dir = "C:\\Program Files\\Icons\\";
  MakeFile(dir + "small.exe", 10);
  MakeFile(dir + "App.ICO", 30);
  MakeFile(dir + "readme.txt", 100);
  MakeFile(dir + "notes.exe.txt", 100);
  MakeFile(dir + "hidden.exe", 500);
  files_.AddAttributes(dir + "hidden.exe", found::kAttrHidden);
  MakeFolder(dir + "huge.exe");
  MakeFile(dir + "huge.exe\\inner.exe", 900);
  EXPECT_EQ(uninst::IconFileOfFolder(dir), dir + "App.ICO");
  EXPECT_EQ(uninst::IconFileOfFolder("C:\\Program Files\\Icons"), dir + "App.ICO") << "backslash added";

  const std::string same = "C:\\Program Files\\Same\\";
  MakeFile(same + "b.exe", 20);
  MakeFile(same + "a.EXE", 20);
  MakeFile(same + "c.ico", 20);
  EXPECT_EQ(uninst::IconFileOfFolder(same), same + "a.EXE") << "of equal sizes the first listed";

  const std::string readOnly = "C:\\Program Files\\Sys\\";
  MakeFile(readOnly + "sys.exe", 5);
  files_.AddAttributes(readOnly + "sys.exe", found::kAttrReadOnly | found::kAttrSystem);
  EXPECT_EQ(uninst::IconFileOfFolder(readOnly), readOnly + "sys.exe");

  MakeFolder("C:\\Program Files\\NoIcon");
  MakeFile("C:\\Program Files\\NoIcon\\data.dll", 50);
  EXPECT_EQ(uninst::IconFileOfFolder("C:\\Program Files\\NoIcon\\"), "");
  EXPECT_EQ(uninst::IconFileOfFolder("C:\\Missing\\"), "");
  EXPECT_EQ(uninst::IconFileOfFolder(""), "");
}

TEST_F(Details, IconRule) {
  const std::string app = "C:\\Program Files\\App\\";
  MakeFile(app + "app.exe", 40);
  const std::string cache = "C:\\WINDOWS\\Installer\\{MSI-KEY}\\";
  MakeFile(cache + "product.ico", 10);

  struct Case {
    const char* name;
    const char* key;
    std::string displayIcon;
    bool windowsInstaller;
    std::string folder;
    std::string icon;
  };
  const Case cases[] = {
      {"DisplayIcon with an index keeps the path", "Plain", "C:\\Program Files\\Foo\\foo.exe,3", false, app,
       "C:\\Program Files\\Foo\\foo.exe"},
      {"DisplayIcon wins over the folder", "Plain", "D:\\x.ico", false, app, "D:\\x.ico"},
      {"no DisplayIcon: the folder's icon file", "Plain", "", false, app, app + "app.exe"},
      {"no DisplayIcon and no folder", "Plain", "", false, "", ""},
      {"no DisplayIcon and a missing folder", "Plain", "", false, "C:\\Gone\\", ""},
      {"Installer entry: the cache folder only", "{MSI-KEY}", "", true, app, cache + "product.ico"},
      {"Installer entry without a cache folder never uses the folder", "{NO-CACHE}", "", true, app, ""},
      {"Installer entry with a DisplayIcon", "{MSI-KEY}", "C:\\p.exe,0", true, app, "C:\\p.exe"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key name decides the cache folder; each case gets a fresh key under it.
    const std::string keyName = c.key;
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey("\\Scratch\\Case" + std::to_string(n++), true));
    if (!c.displayIcon.empty()) reg.WriteString("DisplayIcon", c.displayIcon);
    if (c.windowsInstaller) reg.WriteInteger("WindowsInstaller", 1);
    EXPECT_EQ(uninst::IconRule(uninst::EntryValues(reg), keyName, c.folder), c.icon);
  }
}

TEST_F(Details, InstallDateRule) {
  const std::string folder = "C:\\Program Files\\Dated\\";
  MakeFolder(folder);
  const std::uint64_t created = found::UnixToFileTime(1136073600, 0);  // 2006-01-01 00:00 UTC
  ASSERT_TRUE(sandbox_.files.SetCreationTime(folder, created));
  const double folderTime = found::FileTimeToDateTime(created);
  ASSERT_NE(folderTime, 0);

  struct Case {
    const char* name;
    const char* installDate;  // null: no value
    std::string folder;
    double date;
  };
  const Case cases[] = {
      {"YYYYMMDD", "20060315", folder, Date(2006, 3, 15)},
      {"longer text: the first eight characters", "200603151200", "", Date(2006, 3, 15)},
      {"leap day", "20080229", "", Date(2008, 2, 29)},
      {"written with hyphens: no date, no fallback", "2006-03-15", folder, 0},
      {"month 13", "20061315", "", 0},
      {"30 February", "20060230", "", 0},
      {"29 February of a common year", "20070229", "", 0},
      {"seven characters", "2006031", "", 0},
      {"letters", "abcdefgh", "", 0},
      {"year 0", "00000101", "", 0},
      {"missing: the folder's creation time", nullptr, folder, folderTime},
      {"missing, with no folder", nullptr, "", 0},
      {"missing, with a missing folder", nullptr, "C:\\Gone\\", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "Date" + std::to_string(n++);
    SetText(key, "DisplayName", "x");
    if (c.installDate) SetText(key, "InstallDate", c.installDate);
    EXPECT_DOUBLE_EQ(uninst::InstallDateRule(Values(key), c.folder), c.date);
  }

  SetDword("DwordDate", "InstallDate", 20060315);
  EXPECT_DOUBLE_EQ(uninst::InstallDateRule(Values("DwordDate"), folder), folderTime)
      << "a value of another type reads as empty";
}

TEST_F(Details, ModifyModeRule) {
  struct Case {
    const char* name;
    std::function<void(const std::string& key)> set;
    int mode;
  };
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, 1},
      {"ModifyPath", [&](const std::string& k) { SetText(k, "ModifyPath", "setup.exe /modify"); }, 2},
      {"empty ModifyPath", [&](const std::string& k) { SetText(k, "ModifyPath", ""); }, 1},
      {"ModifyPath of another type", [&](const std::string& k) { SetDword(k, "ModifyPath", 1); }, 1},
      {"NoModify 1 with ModifyPath",
       [&](const std::string& k) {
         SetText(k, "ModifyPath", "setup.exe /modify");
         SetDword(k, "NoModify", 1);
       },
       3},
      {"NoModify 1 alone", [&](const std::string& k) { SetDword(k, "NoModify", 1); }, 3},
      {"NoModify as the text 1",
       [&](const std::string& k) {
         SetText(k, "ModifyPath", "setup.exe /modify");
         SetText(k, "NoModify", "1");
       },
       2},
      {"NoModify 0",
       [&](const std::string& k) {
         SetText(k, "ModifyPath", "setup.exe");
         SetDword(k, "NoModify", 0);
       },
       2},
      {"NoModify 2", [&](const std::string& k) { SetDword(k, "NoModify", 2); }, 1},
      {"NoModify binary", [&](const std::string& k) { SetBinary(k, "NoModify"); }, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "Modify" + std::to_string(n++);
    SetText(key, "DisplayName", "x");
    c.set(key);
    EXPECT_EQ(uninst::ModifyModeRule(Values(key)), c.mode);
  }
}

TEST_F(Details, HasSupportInfoRule) {
  SetText("Bare", "DisplayName", "x");
  EXPECT_FALSE(uninst::HasSupportInfoRule(Values("Bare"), ""));
  EXPECT_TRUE(uninst::HasSupportInfoRule(Values("Bare"), "C:\\Program Files\\X\\")) << "a folder is enough";

  int n = 0;
  for (const char* value : {"Publisher", "DisplayVersion", "Contact", "Helplink", "Readme", "UrlupdateInfo", "Comments",
                            "ProductId", "RegCompany", "RegOwner"}) {
    SCOPED_TRACE(value);
    const std::string key = "Support" + std::to_string(n++);
    SetText(key, value, "something");
    EXPECT_TRUE(uninst::HasSupportInfoRule(Values(key), ""));
  }
  SetText("Other", "URLInfoAbout", "http://example.com");
  SetText("Other", "Publisher", "");
  SetDword("Other", "Contact", 7);
  EXPECT_FALSE(uninst::HasSupportInfoRule(Values("Other"), ""))
      << "values outside the list, empty ones and ones of another type do not count";
}

TEST_F(Details, WhichKeysArePrograms) {
  struct Case {
    const char* name;
    std::function<void(const std::string& key)> set;
    bool listed;
    const char* programName;
  };
  const Case cases[] = {
      {"name and command", [&](const std::string& k) { MakeProgram(k, "Foo"); }, true, "Foo"},
      {"empty name is still a program", [&](const std::string& k) { MakeProgram(k, ""); }, true, ""},
      {"name of another type is still a program",
       [&](const std::string& k) {
         SetDword(k, "DisplayName", 3);
         SetText(k, "UninstallString", "u.exe");
       },
       true, ""},
      {"empty command", [&](const std::string& k) { MakeProgram(k, "Foo", ""); }, false, ""},
      {"command of another type",
       [&](const std::string& k) {
         SetText(k, "DisplayName", "Foo");
         SetDword(k, "UninstallString", 1);
       },
       false, ""},
      {"no name", [&](const std::string& k) { SetText(k, "UninstallString", "u.exe"); }, false, ""},
      {"no command", [&](const std::string& k) { SetText(k, "DisplayName", "Foo"); }, false, ""},
      {"a key that refuses full access but may be read",
       [&](const std::string& k) {
         MakeProgram(k, "Foo");
         registry_.DenyFullAccess(found::kHkeyLocalMachine, uninst::EntryKeyPath(k).substr(1));
       },
       true, "Foo"},
      {"a key that cannot be read",
       [&](const std::string& k) {
         MakeProgram(k, "Foo");
         registry_.DenyRead(found::kHkeyLocalMachine, uninst::EntryKeyPath(k).substr(1));
       },
       false, ""},
      {"an unreadable name",
       [&](const std::string& k) {
         MakeProgram(k, "Foo");
         registry_.MakeUnreadable(found::kHkeyLocalMachine, uninst::EntryKeyPath(k).substr(1), "DisplayName");
       },
       false, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "Key" + std::to_string(n++);
    c.set(key);
    const std::optional<uninst::TResultData> entry = uninst::ReadEntry(key);
    ASSERT_EQ(entry.has_value(), c.listed);
    if (entry) {
      EXPECT_EQ(entry->KeyName, key);
      EXPECT_EQ(entry->ProgramName, c.programName);
    }
  }
  EXPECT_FALSE(uninst::ReadEntry("NoSuchKey").has_value());
}

TEST_F(Details, ReadEntryFillsEveryField) {
  const std::string folder = "C:\\Program Files\\Full App\\";
  MakeFile(folder + "full.exe", 20);
  sandbox_.shell.SetIconIndex(".exe", 7);
  MakeProgram("FullApp", "Full App", "\"" + folder + "unins000.exe\" /SILENT");
  SetText("FullApp", "InstallDate", "20060315");
  SetText("FullApp", "ModifyPath", "setup.exe /modify");

  const std::optional<uninst::TResultData> e = uninst::ReadEntry("FullApp");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->KeyName, "FullApp");
  EXPECT_EQ(e->ProgramName, "Full App");
  EXPECT_EQ(e->UninstallCommand, "\"" + folder + "unins000.exe\" /SILENT");
  EXPECT_EQ(e->InstallFolder, folder);
  EXPECT_EQ(e->IconIndex, 7);
  EXPECT_DOUBLE_EQ(e->InstalledOn, Date(2006, 3, 15));
  EXPECT_TRUE(e->HasSupportInfo);
  EXPECT_EQ(e->ModifyCommand, "setup.exe /modify");
  EXPECT_EQ(e->ModifyMode, 2);
  EXPECT_EQ(e->InstalledOnText, "") << "formatted on the GUI thread";
  EXPECT_FALSE(e->IsNew);
  EXPECT_EQ(e->Id, 0u);

  MakeProgram("NoIcon", "No Icon", "MsiExec.exe /X{1}");
  const std::optional<uninst::TResultData> bare = uninst::ReadEntry("NoIcon");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->IconIndex, -1) << "no icon file found";
  EXPECT_EQ(bare->InstallFolder, "");
  EXPECT_EQ(bare->InstalledOn, 0);
  EXPECT_FALSE(bare->HasSupportInfo);
  EXPECT_EQ(bare->ModifyMode, 1);

  SetText("UnknownIcon", "DisplayIcon", "C:\\x\\icon.xyz");
  MakeProgram("UnknownIcon", "Unknown", "MsiExec.exe /X{2}");
  EXPECT_EQ(uninst::ReadEntry("UnknownIcon")->IconIndex, -1) << "the shell finds no icon";
}

// The quiet command and the system-component mark, as the listing reads them
// from the real values Windows and installers write.
TEST_F(Details, QuietCommandAndSystemComponentRules) {
  const std::string code = "{C0BA17E5-7E57-4A11-9000-0000000A51C0}";
  struct Case {
    const char* name;
    std::string key;
    std::function<void(const std::string& key)> set;
    std::string quiet;
    bool system;
  };
  const Case cases[] = {
      {"nothing", "Plain", [](const std::string&) {}, "", false},
      {"QuietUninstallString as stored", "Nsis",
       [&](const std::string& k) { SetText(k, "QuietUninstallString", "\"C:\\Program Files\\A\\uninst.exe\" /S"); },
       "\"C:\\Program Files\\A\\uninst.exe\" /S", false},
      {"a blank QuietUninstallString is none", "Blank",
       [&](const std::string& k) { SetText(k, "QuietUninstallString", "  "); }, "", false},
      {"a Windows Installer product", code, [&](const std::string& k) { SetDword(k, "WindowsInstaller", 1); },
       "msiexec /x " + code + " /qn", false},
      {"its own quiet command comes first", "{00000000-0000-0000-0000-000000000001}",
       [&](const std::string& k) {
         SetDword(k, "WindowsInstaller", 1);
         SetText(k, "QuietUninstallString", "own.exe /quiet");
       },
       "own.exe /quiet", false},
      {"Windows Installer, but the key is no product code", "CobaltTestMsi",
       [&](const std::string& k) { SetDword(k, "WindowsInstaller", 1); }, "", false},
      {"a product code, not marked as Windows Installer", "{00000000-0000-0000-0000-000000000002}",
       [&](const std::string& k) { SetDword(k, "WindowsInstaller", 0); }, "", false},
      {"WindowsInstaller stored as text", "{00000000-0000-0000-0000-000000000003}",
       [&](const std::string& k) { SetText(k, "WindowsInstaller", "1"); }, "", false},
      {"a system component", "Sys", [&](const std::string& k) { SetDword(k, "SystemComponent", 1); }, "", true},
      {"SystemComponent 0", "NotSys", [&](const std::string& k) { SetDword(k, "SystemComponent", 0); }, "", false},
      {"SystemComponent as text", "TextSys", [&](const std::string& k) { SetText(k, "SystemComponent", "1"); }, "",
       false},
      {"an update naming its parent's key", "Update1",
       [&](const std::string& k) { SetText(k, "ParentKeyName", "Office"); }, "", true},
      {"an update naming its parent", "Update2",
       [&](const std::string& k) { SetText(k, "ParentDisplayName", "Microsoft Office"); }, "", true},
      {"an empty parent name names none", "Update3", [&](const std::string& k) { SetText(k, "ParentKeyName", ""); }, "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeProgram(c.key, c.name);
    c.set(c.key);
    const std::optional<uninst::TResultData> e = uninst::ReadEntry(c.key);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->QuietUninstallCommand, c.quiet);
    EXPECT_EQ(e->IsSystemComponent, c.system);
  }
  for (const char* notCode : {"{C0BA17E5-7E57-4A11-9000-0000000A51C}", "C0BA17E5-7E57-4A11-9000-0000000A51C0",
                              "{C0BA17E5-7E57-4A11-9000-0000000A51CG}", "{C0BA17E5+7E57-4A11-9000-0000000A51C0}"}) {
    EXPECT_FALSE(uninst::IsProductCode(notCode)) << notCode;
  }
  EXPECT_TRUE(uninst::IsProductCode("{c0ba17e5-7e57-4a11-9000-0000000a51c0}"));
}

}  // namespace
