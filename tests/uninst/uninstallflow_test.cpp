// The uninstall and change workflows on the sandbox: the Windows Installer
// rewrite, judging a program gone, the error and folder forms, the folder
// kept for the next start, and protected folders.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/functions.h"
#include "foundation/registry.h"
#include "uninst/fake_uninstall_host.h"
#include "uninst/uninst_fixture.h"
#include "uninstaller/core/uninstallflow.h"

namespace {

using uninst::ProgramList;
using uninst::TResultData;
using uninsttest::FakeHost;

constexpr const char* kFolder = "C:\\Program Files\\Foo\\";
constexpr const char* kUninstaller = "\"C:\\Program Files\\Foo\\uninst.exe\"";

class UninstallFlow : public uninsttest::UninstFixture {
 protected:
  void SetUp() override {
    UninstFixture::SetUp();
    MakeFolder("C:\\Program Files\\Other");
    // The programs the commands name; a command is run only when its
    // program is found.
    MakeFile("C:\\Program Files\\Foo\\uninst.exe");
    MakeFile("C:\\WINDOWS\\system32\\msiexec.exe");
  }

  // The entry "Foo" at position 1 (after "Aaa") with its key.
  void AddFoo(const std::string& command = kUninstaller, int modifyMode = 3, const std::string& folder = kFolder) {
    list_.Append(uninsttest::Entry("Aaa"));
    MakeProgram("Foo", "Foo Program", command);
    auto e = uninsttest::Entry("Foo Program", 0, "Foo");
    e->UninstallCommand = command;
    e->ModifyMode = modifyMode;
    e->InstallFolder = folder;
    list_.Append(std::move(e));
  }
  void OnRun(const std::string& command, std::function<void()> effect, std::uint32_t exitCode = 0) {
    sandbox_.processes.Register(command, [effect, exitCode]() -> std::optional<std::uint32_t> {
      if (effect) effect();
      return exitCode;
    });
  }
  bool KeyExists(const std::string& keyName) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    return reg.KeyExists(uninst::EntryKeyPath(keyName));
  }
  void DeleteKey(const std::string& keyName) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.DeleteKey(uninst::EntryKeyPath(keyName)));
  }
  void DeleteDisplayName(const std::string& keyName) {
    auto reg = OpenEntry(keyName);
    ASSERT_TRUE(reg->DeleteValue("DisplayName"));
  }
  std::vector<std::string> Runs() {
    std::vector<std::string> out;
    for (const auto& r : sandbox_.processes.runs()) out.push_back(r.commandLine);
    return out;
  }
  // The stored "RemoveDir"; nullopt when the value is missing.
  std::optional<std::string> Pending() {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    if (!reg.OpenKey(uninst::kPendingKey, false) || !reg.ValueExists(uninst::kPendingValue)) return std::nullopt;
    return reg.ReadString(uninst::kPendingValue);
  }
  void SetPending(const std::string& folder) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::kPendingKey, true));
    reg.WriteString(uninst::kPendingValue, folder);
  }
  bool FolderExists(const std::string& path) { return sandbox_.files.DirectoryExists(path); }

  ProgramList list_;
  FakeHost host_;
};

// A machine of its own for the pending-folder cases: a lock cannot be undone.
// C:\Program Files\Foo holds a file; the pending folder's keys are read and
// written, and can refuse writing, as a standard user meets them.
struct FolderMachine {
  FolderMachine() {
    ready = sandbox.files.AddDrive('c');
    sandbox.Install();
    found::CurrentPlatform().registry = &registry;
    sandbox.system.SetEnvironment("ProgramFiles", "C:\\Program Files");
    sandbox.system.SetEnvironment("windir", "C:\\WINDOWS");
    found::InitGlobalVars();
    ready = ready && sandbox.files.CreateFolder("C:\\Program Files") &&
            sandbox.files.CreateFolder("C:\\Program Files\\Foo") &&
            sandbox.files.WriteFileReplace("C:\\Program Files\\Foo\\a.dat", "x");
  }
  ~FolderMachine() { found::CurrentPlatform().registry = previousRegistry; }
  bool Ready() const { return ready; }

  void SetPending(found::RootHandle root, const std::string& folder) {
    found::TRegistry reg(registry);
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(uninst::kPendingKey, true));
    reg.WriteString(uninst::kPendingValue, folder);
  }
  void Refuse(found::RootHandle root) {
    found::TRegistry reg(registry);
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(uninst::kPendingKey, true));
    registry.DenyFullAccess(root, std::string(uninst::kPendingKey).substr(1));
  }
  // The stored "RemoveDir"; nullopt when the value is missing.
  std::optional<std::string> Pending(found::RootHandle root) {
    found::TRegistry reg(registry);
    reg.SetRootKey(root);
    if (!reg.OpenKeyReadOnly(uninst::kPendingKey) || !reg.ValueExists(uninst::kPendingValue)) return std::nullopt;
    return reg.ReadString(uninst::kPendingValue);
  }

  found::RegistryStore* previousRegistry = found::CurrentPlatform().registry;
  found::SandboxPlatform sandbox;
  found::SandboxRegistry registry;
  bool ready = false;
};

TEST(MsiRemoveCommand, RewritesOnlyAWindowsInstallerInstallCommand) {
  struct Case {
    const char* name;
    std::string command;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"as written", "MsiExec.exe /I{C0BA17E5-0000}", "MSIexec.exe /x{C0BA17E5-0000} /qb"},
      {"any case, blanks around", "  msiexec.exe /i{ABC} ", "MSIexec.exe /x{ABC} /qb"},
      {"already a remove command", "MsiExec.exe /X{ABC}", std::nullopt},
      {"another program", "\"C:\\Program Files\\Foo\\uninst.exe\"", std::nullopt},
      {"with a path", "C:\\WINDOWS\\system32\\MsiExec.exe /I{ABC}", std::nullopt},
      {"too short", "MsiExec.exe /", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uninst::MsiRemoveCommand(c.command), c.expected) << c.name;
  }
}

TEST_F(UninstallFlow, WindowsInstallerCommandOfModeTwoIsRewrittenAfterConfirmation) {
  const std::string msi = "MsiExec.exe /I{C0DE}";
  AddFoo(msi, 2, "");
  const std::string started = "\"C:\\WINDOWS\\system32\\MSIexec.exe\" /x{C0DE} /qb";
  OnRun(started, [this] { DeleteKey("Foo"); });
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_EQ(Runs(), std::vector<std::string>{started});
  EXPECT_EQ(host_.calls, (std::vector<std::string>{
                             "confirm:Are you sure you want to remove Foo Program from your computer?", "pause:1000",
                             "drop:1"}));
  EXPECT_EQ(sandbox_.processes.runs().at(0).showCommand, uninst::kShowNormal);
}

TEST_F(UninstallFlow, CancellingTheWindowsInstallerConfirmationRunsNothing) {
  AddFoo("MsiExec.exe /I{C0DE}", 2, "");
  host_.confirmAnswer = false;
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(KeyExists("Foo"));
  EXPECT_FALSE(host_.Called("drop"));
  EXPECT_FALSE(host_.Called("error form"));
}

TEST_F(UninstallFlow, AGivenCommandRunsInPlaceOfTheEntrysAndOfTheQuestion) {
  AddFoo("MsiExec.exe /I{C0DE}", 2, "");
  const std::string started = "\"C:\\WINDOWS\\system32\\MsiExec.exe\" /x{C0DE} /qn";
  OnRun(started, [this] { DeleteKey("Foo"); });
  uninst::UninstallEntry(list_, 1, host_, std::string("MsiExec.exe /x{C0DE} /qn"));
  EXPECT_EQ(Runs(), std::vector<std::string>{started});
  EXPECT_FALSE(host_.Called("confirm"));
  EXPECT_TRUE(host_.Called("drop:1"));
}

TEST_F(UninstallFlow, WindowsInstallerCommandOfModeOneRunsAsStoredWithoutQuestion) {
  AddFoo("MsiExec.exe /I{C0DE}", 1, "");
  const std::string started = "\"C:\\WINDOWS\\system32\\MsiExec.exe\" /I{C0DE}";
  OnRun(started, [this] { DeleteKey("Foo"); });
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_EQ(Runs(), std::vector<std::string>{started});
  EXPECT_FALSE(host_.Called("confirm"));
  EXPECT_TRUE(host_.Called("drop:1"));
}

TEST_F(UninstallFlow, WhatTheUninstallerLeftDecidesWhetherTheProgramIsGone) {
  struct Case {
    const char* name;
    std::function<void()> uninstaller;
    std::uint32_t exitCode;
    bool gone;
  };
  const Case cases[] = {
      {"key deleted", [this] { DeleteKey("Foo"); }, 0, true},
      {"only the display name removed", [this] { DeleteDisplayName("Foo"); }, 0, true},
      {"key intact (cancelled)", [] {}, 0, false},
      {"key intact, failure code", [] {}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    host_ = FakeHost();
    sandbox_.processes.Register(kUninstaller, [&c]() -> std::optional<std::uint32_t> {
      c.uninstaller();
      return c.exitCode;
    });
    AddFoo(kUninstaller, 3, "");
    EXPECT_EQ(uninst::ProgramGone("Foo"), false);
    uninst::UninstallEntry(list_, 1, host_);
    EXPECT_EQ(uninst::ProgramGone("Foo"), c.gone);
    EXPECT_EQ(KeyExists("Foo"), !c.gone) << "the whole key goes with the program";
    EXPECT_EQ(host_.Called("drop:1"), c.gone);
    EXPECT_FALSE(host_.Called("error form")) << "no message either way";
  }
}

// A standard user may read the machine's Uninstall keys but not open them for
// full access: an uninstaller cancelled there leaves the program installed,
// and nothing of it may be taken away.
TEST_F(UninstallFlow, AProgramWhoseKeyTheUserMayOnlyReadIsNotTakenForGone) {
  AddFoo();
  MakeFile(std::string(kFolder) + "foo.exe");
  registry_.DenyFullAccess(found::kHkeyLocalMachine, uninst::EntryKeyPath("Foo").substr(1));
  OnRun(kUninstaller, nullptr);
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_FALSE(uninst::ProgramGone("Foo"));
  EXPECT_TRUE(KeyExists("Foo"));
  EXPECT_TRUE(FolderExists(kFolder));
  EXPECT_EQ(host_.calls, std::vector<std::string>{}) << "no backup, folder form, shortcut cleanup or drop";
}

// The uninstaller runs while a listing may end: its sort moves the entry, or
// a new listing replaces every record. The row dropped is the entry's own.
TEST_F(UninstallFlow, TheDroppedRowIsTheEntrysWhereverTheListMovedIt) {
  struct Case {
    const char* name;
    std::function<void(ProgramList&)> meanwhile;
    std::vector<std::string> expectedDrops;
  };
  const Case cases[] = {
      {"unchanged", [](ProgramList&) {}, {"drop:1"}},
      {"sorted to the top", [](ProgramList& l) { l.Sort(uninst::SortKey::InstallDate); }, {"drop:0"}},
      {"listed anew",
       [](ProgramList& l) {
         l.Clear();
         l.Append(uninsttest::Entry("Aaa"));
         l.Append(uninsttest::Entry("Foo Program", 0, "Foo"));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    host_ = FakeHost();
    AddFoo(kUninstaller, 3, "");
    list_.At(1)->InstalledOn = 46000;
    OnRun(kUninstaller, [&] {
      DeleteKey("Foo");
      c.meanwhile(list_);
    });
    uninst::UninstallEntry(list_, 1, host_);
    std::vector<std::string> drops;
    for (const std::string& call : host_.calls) {
      if (call.rfind("drop:", 0) == 0) drops.push_back(call);
    }
    EXPECT_EQ(drops, c.expectedDrops);
  }
}

TEST_F(UninstallFlow, KeyLeftWithoutDisplayNameIsBackedUpBeforeItIsDeleted) {
  AddFoo(kUninstaller, 3, "");
  OnRun(kUninstaller, [this] { DeleteDisplayName("Foo"); });
  bool existedAtBackup = false;
  host_.onBackup = [&](const TResultData&) { existedAtBackup = KeyExists("Foo"); };
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_TRUE(existedAtBackup);
  EXPECT_FALSE(KeyExists("Foo"));

  // Without a backup the key stays, and the user is told; the program is gone
  // all the same: its folder is offered, its shortcuts cleaned, its row goes.
  list_.Clear();
  host_ = FakeHost();
  host_.backupResult = false;
  host_.deleteFolderAnswer = true;
  MakeFile("C:\\Program Files\\Foo\\data\\user.dat");
  AddFoo(kUninstaller, 3, kFolder);
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_TRUE(KeyExists("Foo"));
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"backup:Foo", "failure:The entry of Foo Program could not be backed up.",
                                                   "pause:1000", "folder form:Foo Program", "shortcuts", "drop:1"}));
  EXPECT_FALSE(FolderExists(kFolder));
  EXPECT_EQ(host_.shortcutFolder, kFolder);
}

TEST_F(UninstallFlow, KeyAlreadyGoneRefreshesInsteadOfRunning) {
  AddFoo();
  DeleteKey("Foo");
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_EQ(host_.calls, std::vector<std::string>{"refresh"});
  EXPECT_TRUE(Runs().empty());
}

TEST_F(UninstallFlow, NoSelectedRowDoesNothing) {
  AddFoo();
  uninst::UninstallEntry(list_, -1, host_);
  uninst::ChangeEntry(list_, -1, host_);
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_TRUE(Runs().empty());
}

TEST_F(UninstallFlow, MissingUninstallerLeadsToTheErrorForm) {
  struct Case {
    const char* name;
    bool removeEntry;
    bool backupBox;
    bool backupResult;
    std::vector<std::string> calls;
    bool keyStays;
    bool keyRefusesDeletion = false;
  };
  const Case cases[] = {
      {"cancel", false, true, true, {"error form:Foo Program"}, true},
      {"remove with backup", true, true, true, {"error form:Foo Program", "backup:Foo", "drop:1"}, false},
      {"remove without backup", true, false, true, {"error form:Foo Program", "drop:1"}, false},
      {"backup failed",
       true,
       true,
       false,
       {"error form:Foo Program", "backup:Foo", "failure:The entry of Foo Program could not be backed up."},
       true},
      {"the key refuses its deletion",
       true,
       false,
       true,
       {"error form:Foo Program", "failure:The entry of Foo Program could not be removed."},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    host_ = FakeHost();
    host_.removeEntryAnswer = c.removeEntry;
    host_.backupBox = c.backupBox;
    host_.backupResult = c.backupResult;
    bool existedAtBackup = false;
    host_.onBackup = [&](const TResultData&) { existedAtBackup = KeyExists("Foo"); };
    AddFoo("\"C:\\Program Files\\Gone\\uninst.exe\" /S");
    registry_.DenyFullAccess(found::kHkeyLocalMachine, uninst::EntryKeyPath("Foo").substr(1), c.keyRefusesDeletion);
    uninst::UninstallEntry(list_, 1, host_);
    EXPECT_EQ(host_.calls, c.calls);
    EXPECT_EQ(KeyExists("Foo"), c.keyStays);
    if (host_.Called("backup")) {
      EXPECT_TRUE(existedAtBackup);
    }
  }
}

TEST_F(UninstallFlow, ExitCodeMinusOneCountsAsNotStarted) {
  AddFoo();
  OnRun(kUninstaller, nullptr, 0xFFFFFFFFu);
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_TRUE(host_.Called("error form:Foo Program"));
}

TEST_F(UninstallFlow, LeftoverFolderIsOfferedDeletedAndItsShortcutsCleaned) {
  MakeFile("C:\\Program Files\\Foo\\data\\user.dat");
  AddFoo();
  OnRun(kUninstaller, [this] { DeleteKey("Foo"); });
  host_.deleteFolderAnswer = true;
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"pause:1000", "folder form:Foo Program", "shortcuts", "drop:1"}));
  EXPECT_EQ(host_.folderShown, "C:\\Program Files\\Foo\\");
  EXPECT_EQ(host_.shortcutFolder, kFolder);
  EXPECT_FALSE(FolderExists("C:\\Program Files\\Foo"));
  EXPECT_EQ(Pending(), std::nullopt);
}

TEST_F(UninstallFlow, LeftoverFolderKeptWhenTheUserDeclines) {
  MakeFile("C:\\Program Files\\Foo\\data\\user.dat");
  AddFoo();
  OnRun(kUninstaller, [this] { DeleteKey("Foo"); });
  uninst::UninstallEntry(list_, 1, host_);
  EXPECT_TRUE(host_.Called("folder form"));
  EXPECT_TRUE(FolderExists("C:\\Program Files\\Foo"));
  EXPECT_TRUE(host_.Called("shortcuts"));
  EXPECT_TRUE(host_.Called("drop:1"));
}

TEST_F(UninstallFlow, ProtectedInstallFolderIsNeverOfferedNorCleaned) {
  for (const std::string folder : {"C:\\Program Files\\", "C:\\", "C:\\WINDOWS\\", "C:\\Documents and Settings\\"}) {
    SCOPED_TRACE(folder);
    list_.Clear();
    host_ = FakeHost();
    host_.deleteFolderAnswer = true;
    host_.removeLaterAnswer = true;
    AddFoo(kUninstaller, 3, folder);
    OnRun(kUninstaller, [this] { DeleteKey("Foo"); });
    uninst::UninstallEntry(list_, 1, host_);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"pause:1000", "drop:1"}));
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(FolderExists("C:\\Program Files\\Other"));
    EXPECT_EQ(Pending(), std::nullopt);
  }
}

TEST_F(UninstallFlow, RemoveFolderStates) {
  const std::string foo = "C:\\Program Files\\Foo\\";
  struct Case {
    const char* name;
    std::string folder;          // given to RemoveFolder
    std::optional<std::string> pendingBefore;
    bool inUse;
    bool answerYes;
    bool asked;
    bool folderStays;
    std::optional<std::string> pendingAfter;
  };
  const Case cases[] = {
      {"deleted, older pending folder forgotten", foo, "C:\\Old\\", false, false, false, false, std::nullopt},
      {"in use, Yes keeps it for the next start", foo, std::nullopt, true, true, true, true, foo},
      {"in use, Yes replaces an older one", foo, "C:\\Old\\", true, true, true, true, foo},
      {"in use, No forgets it", foo, "C:\\Old\\", true, false, true, true, std::nullopt},
      {"start-up retries the pending folder", "", foo, false, false, false, false, std::nullopt},
      {"start-up with nothing pending", "", std::nullopt, false, false, false, true, std::nullopt},
      {"start-up with an empty value", "", "", false, false, false, true, ""},
      {"pending folder no longer exists", "", "C:\\Missing\\", false, false, false, true, "C:\\Missing\\"},
      {"start-up, still in use, asked again", "", foo, true, true, true, true, foo},
      {"protected folder given", "C:\\Program Files\\", "C:\\Old\\", true, true, false, true, "C:\\Old\\"},
      {"protected folder pending", "", "C:\\Program Files", true, true, false, true, "C:\\Program Files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderMachine m;
    ASSERT_TRUE(m.Ready());
    if (c.inUse) {
      ASSERT_TRUE(m.sandbox.files.Lock("C:\\Program Files\\Foo\\a.dat"));
    }
    if (c.pendingBefore) m.SetPending(found::kHkeyLocalMachine, *c.pendingBefore);
    std::vector<std::string> asked, told;
    uninst::RemoveFolder(
        c.folder,
        [&](const std::string& text) {
          asked.push_back(text);
          return c.answerYes;
        },
        [&](const std::string& text) { told.push_back(text); });
    EXPECT_EQ(!asked.empty(), c.asked);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], "Cannot remove folder " + foo +
                              " ,It is being used by another person or program.Would you like to remove it at next start?");
    }
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(m.sandbox.files.DirectoryExists("C:\\Program Files\\Foo"), c.folderStays);
    EXPECT_TRUE(m.sandbox.files.DirectoryExists("C:\\Program Files"));
    EXPECT_EQ(m.Pending(found::kHkeyLocalMachine), c.pendingAfter);
    EXPECT_EQ(m.Pending(found::kHkeyCurrentUser), std::nullopt);
  }
}

// A standard user may not write below HKEY_LOCAL_MACHINE: the folder is kept
// for the next start in the user's key, both keys are retried at start, and
// when neither takes it the user is told.
TEST_F(UninstallFlow, APendingFolderGoesWhereItCanBeKept) {
  const std::string foo = "C:\\Program Files\\Foo\\";
  const std::string bar = "C:\\Program Files\\Bar\\";
  struct Case {
    const char* name;
    std::string folder;  // given to RemoveFolder
    bool fooInUse;
    bool machineRefuses, userRefuses;
    std::optional<std::string> machineBefore, userBefore;
    std::optional<std::string> machineAfter, userAfter;
    bool told;
    bool fooStays, barStays;
  };
  const Case cases[] = {
      {"the machine's key is refused: the user's keeps it", foo, true, true, false, std::nullopt, std::nullopt,
       std::nullopt, foo, false, true, true},
      {"both refused: the user is told", foo, true, true, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       true, true, true},
      {"start-up retries both keys", "", false, false, false, bar, foo, std::nullopt, std::nullopt, false, false, false},
      {"start-up, in use again: kept where it was", "", true, false, false, std::nullopt, foo, std::nullopt, foo, false,
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderMachine m;
    ASSERT_TRUE(m.Ready());
    ASSERT_TRUE(m.sandbox.files.CreateFolder("C:\\Program Files\\Bar"));
    if (c.fooInUse) {
      ASSERT_TRUE(m.sandbox.files.Lock("C:\\Program Files\\Foo\\a.dat"));
    }
    if (c.machineBefore) m.SetPending(found::kHkeyLocalMachine, *c.machineBefore);
    if (c.userBefore) m.SetPending(found::kHkeyCurrentUser, *c.userBefore);
    if (c.machineRefuses) m.Refuse(found::kHkeyLocalMachine);
    if (c.userRefuses) m.Refuse(found::kHkeyCurrentUser);
    std::vector<std::string> told;
    uninst::RemoveFolder(c.folder, [](const std::string&) { return true; },
                         [&](const std::string& text) { told.push_back(text); });
    EXPECT_EQ(m.Pending(found::kHkeyLocalMachine), c.machineAfter);
    EXPECT_EQ(m.Pending(found::kHkeyCurrentUser), c.userAfter);
    EXPECT_EQ(told, c.told ? std::vector<std::string>{uninst::PendingNotStoredText(foo)} : std::vector<std::string>{});
    EXPECT_EQ(m.sandbox.files.DirectoryExists(foo), c.fooStays);
    EXPECT_EQ(m.sandbox.files.DirectoryExists(bar), c.barStays);
    EXPECT_EQ(uninst::PendingFolder(), c.machineAfter ? *c.machineAfter : c.userAfter.value_or(""));
  }
  EXPECT_EQ(uninst::PendingNotStoredText("C:\\A\\"),
            "The folder C:\\A\\ could not be noted for removal at next start. Please delete it yourself when it is no "
            "longer in use.");
}

TEST_F(UninstallFlow, EveryStepWorksOnTheEntrysOwnKey) {
  const auto places = uninsttest::EntryPlaces("Same");
  struct Case {
    const char* name;
    bool uninstallerThere;  // else the error form, answered "Remove Entry" without backup
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"the uninstaller leaves its key without a name", true, {"backup:Same", "pause:1000", "drop:0"}},
      {"the uninstaller is gone", false, {"error form:Place Program", "drop:0"}},
  };
  for (const Case& c : cases) {
    for (const auto& p : places) {
      SCOPED_TRACE(std::string(c.name) + ", " + p.name);
      list_.Clear();
      host_ = FakeHost();
      host_.removeEntryAnswer = true;
      host_.backupBox = false;
      const std::string command = c.uninstallerThere ? kUninstaller : "\"C:\\Gone\\uninst.exe\"";
      for (const auto& q : places) MakeProgram(q.key, "Place Program", command);
      OnRun(kUninstaller, [&] {
        found::TRegistry reg(registry_);
        reg.SetRootKey(p.key.root);
        ASSERT_TRUE(reg.OpenKey(p.key.Path(), false));
        ASSERT_TRUE(reg.DeleteValue("DisplayName"));
      });
      list_.Append(uninsttest::ListedEntry(p.key, "Place Program", command));
      uninst::UninstallEntry(list_, 0, host_);
      EXPECT_EQ(host_.calls, c.calls);
      for (const auto& q : places) {
        EXPECT_EQ(EntryExists(q.key), &q != &p) << q.name;
      }
    }
  }
}

TEST_F(UninstallFlow, ChangeOnTheEntrysOwnVanishedKeyRefreshes) {
  const auto places = uninsttest::EntryPlaces("Same");
  for (const auto& p : places) {
    SCOPED_TRACE(p.name);
    list_.Clear();
    host_ = FakeHost();
    for (const auto& q : places) MakeProgram(q.key, "Place Program");
    found::TRegistry reg(registry_);
    reg.SetRootKey(p.key.root);
    ASSERT_TRUE(reg.DeleteKey(p.key.Path()));
    auto e = uninsttest::ListedEntry(p.key, "Place Program");
    e->ModifyCommand = "\"C:\\Program Files\\Foo\\foo.exe\" /modify";
    list_.Append(std::move(e));
    uninst::ChangeEntry(list_, 0, host_);
    EXPECT_EQ(host_.calls, std::vector<std::string>{"refresh"});
  }
  EXPECT_TRUE(Runs().empty());
}

TEST_F(UninstallFlow, ChangeRunsTheModifyCommandOrOffersAnother) {
  struct Case {
    const char* name;
    std::string modifyCommand;
    bool starts;
    std::vector<std::string> calls;
    size_t runs;
  };
  MakeFile("C:\\Program Files\\Foo\\foo.exe");
  MakeFile("C:\\Program Files\\Foo\\broken.exe");
  const Case cases[] = {
      {"runs", "\"C:\\Program Files\\Foo\\foo.exe\" /modify", true, {}, 1},
      {"cannot start", "\"C:\\Program Files\\Foo\\broken.exe\" /modify", false, {"find program:Foo Program"}, 1},
      {"no such program: nothing is started", "\"C:\\Program Files\\Foo\\missing.exe\" /modify", false,
       {"find program:Foo Program"}, 0},
      {"no modify command", "", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    host_ = FakeHost();
    found::SandboxProcesses processes;
    found::CurrentPlatform().processes = &processes;
    if (c.starts) {
      processes.Register(c.modifyCommand, []() -> std::optional<std::uint32_t> { return 0; });
    }
    AddFoo(kUninstaller, 2);
    list_.At(1)->ModifyCommand = c.modifyCommand;
    uninst::ChangeEntry(list_, 1, host_);
    EXPECT_EQ(host_.calls, c.calls);
    EXPECT_EQ(processes.runs().size(), c.runs);
    if (!c.calls.empty()) {
      EXPECT_EQ(host_.findProgramCommand, c.modifyCommand);
    }
    EXPECT_TRUE(KeyExists("Foo")) << "nothing changes in the registry";
    found::CurrentPlatform().processes = &sandbox_.processes;
  }
}

// The program the command-line routines found is started, named as the
// program (C:\Program.exe lies in the way of the unquoted command). While it
// runs the windows take no input and their messages are handled; an
// uninstall waits for the uninstaller's copies of itself, a change does not.
TEST_F(UninstallFlow, CommandsRunAsJudgedWhileTheWindowsHoldInput) {
  MakeFile("C:\\Program.exe");
  MakeFile("C:\\Program Files\\Foo\\foo.exe");
  const std::string uninstall = "C:\\Program Files\\Foo\\uninst.exe /S";
  const std::string modify = "C:\\Program Files\\Foo\\foo.exe /modify";
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string program;
    std::string commandLine;
    found::WaitScope scope;
    std::uint32_t othersMilliseconds;
  };
  const Case cases[] = {
      {"uninstall", [&] { uninst::UninstallEntry(list_, 1, host_); }, "C:\\Program Files\\Foo\\uninst.exe",
       "\"C:\\Program Files\\Foo\\uninst.exe\" /S", found::WaitScope::ProgramAndItsCopies, found::kOtherProcessesWaitMs},
      {"Windows Installer", [&] {
         list_.At(1)->UninstallCommand = "MsiExec.exe /I{C0DE}";
         list_.At(1)->ModifyMode = 2;
         uninst::UninstallEntry(list_, 1, host_);
       },
       "C:\\WINDOWS\\system32\\MSIexec.exe", "\"C:\\WINDOWS\\system32\\MSIexec.exe\" /x{C0DE} /qb",
       found::WaitScope::ProgramAndItsCopies, found::kOtherProcessesWaitMs},
      {"change", [&] { uninst::ChangeEntry(list_, 1, host_); }, "C:\\Program Files\\Foo\\foo.exe",
       "\"C:\\Program Files\\Foo\\foo.exe\" /modify", found::WaitScope::Program, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    host_ = FakeHost();
    found::SandboxProcesses processes;
    found::CurrentPlatform().processes = &processes;
    AddFoo(uninstall, 2, "");
    list_.At(1)->ModifyCommand = modify;
    bool heldWhileRunning = false;
    processes.Register(c.commandLine, [&]() -> std::optional<std::uint32_t> {
      heldWhileRunning = host_.holding;
      return 0;
    });
    c.act();
    const auto runs = processes.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, c.program);
    EXPECT_EQ(runs[0].commandLine, c.commandLine);
    EXPECT_EQ(runs[0].scope, c.scope);
    EXPECT_EQ(runs[0].othersMilliseconds, c.othersMilliseconds);
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_GE(host_.pumpedWhileHolding, 1);
    EXPECT_FALSE(host_.holding) << "input is given back";
    found::CurrentPlatform().processes = &sandbox_.processes;
  }
}

TEST_F(UninstallFlow, ChangeOnAVanishedKeyRefreshes) {
  AddFoo(kUninstaller, 2);
  list_.At(1)->ModifyCommand = "foo.exe";
  DeleteKey("Foo");
  uninst::ChangeEntry(list_, 1, host_);
  EXPECT_EQ(host_.calls, std::vector<std::string>{"refresh"});
}

TEST(UninstallTexts, AreWordForWord) {
  EXPECT_EQ(uninst::RemoveEntryErrorText("Foo"),
            "A error occurred while trying to remove Foo.It may have already been uninstalled.Would you like to "
            "remove Foo from the installed programs list?");
  EXPECT_EQ(uninst::RemoveEntryFolderText("C:\\A\\"),
            "There are still files left in the installation directory \"C:\\A\\\". To be sure not to remove useful "
            "data files, you can browse the directory by clicking \"Browse the directory\" button.If you are sure "
            "they are useless,click \"Delete All\" button.");
  EXPECT_EQ(uninst::FindProgramText("Foo", "x.exe"),
            "An error occurred while trying to remove Foo.You do not have access to x.exe.\r\nYou can specify the new "
            "uninstall program below.");
}

}  // namespace
