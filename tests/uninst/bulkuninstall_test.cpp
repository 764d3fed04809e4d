// "Uninstall selected" on the sandbox: each chosen program through Remove's
// steps without its questions, quietly where asked and offered, every
// outcome noted and the next going on, "Stop after this one", the leftover
// folders offered (ticked inside Program Files, protected ones never) and
// the ticked ones sent to the recycle bin.
#include "uninstaller/core/bulkuninstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/registry.h"
#include "uninst/fake_uninstall_host.h"
#include "uninst/uninst_fixture.h"

namespace {

using uninst::BulkOutcome;
using uninst::BulkSummary;
using uninst::LeftoverOffer;

// One chosen program's entry.
struct Program {
  std::string key;
  std::string folder;   // its InstallFolder
  std::string command;  // the uninstall command as stored
  std::string quiet{};  // QuietUninstallCommand
  int modifyMode = 3;
};

class BulkUninstall : public uninsttest::UninstFixture {
 protected:
  void SetUp() override {
    UninstFixture::SetUp();
    MakeFile("C:\\WINDOWS\\system32\\msiexec.exe");
  }

  // Registers the entry, lists it ticked, and gives it a folder with a file
  // its uninstaller leaves behind.
  void Add(const Program& p) {
    MakeProgram(p.key, p.key + " Program", p.command);
    auto e = uninsttest::Entry(p.key + " Program", 0, p.key);
    e->UninstallCommand = p.command;
    e->QuietUninstallCommand = p.quiet;
    e->ModifyMode = p.modifyMode;
    e->InstallFolder = p.folder;
    e->Chosen = true;
    list_.Append(std::move(e));
    if (!p.folder.empty()) MakeFile(p.folder + "user.dat");
  }
  // The uninstaller's file, and what it does when started as `started`.
  void OnRun(const std::string& program, const std::string& started, std::function<void()> effect,
             std::optional<std::uint32_t> exitCode = 0) {
    if (!program.empty()) MakeFile(program);
    sandbox_.processes.Register(started, [effect, exitCode]() -> std::optional<std::uint32_t> {
      if (effect) effect();
      return exitCode;
    });
  }
  void DeleteKey(const std::string& keyName) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.DeleteKey(uninst::EntryKeyPath(keyName)));
  }
  BulkSummary Run(bool quietly) { return uninst::UninstallChosen(list_, uninst::ChosenEntries(list_), quietly, host_); }
  std::vector<std::string> Runs() {
    std::vector<std::string> out;
    for (const auto& r : sandbox_.processes.runs()) out.push_back(r.commandLine);
    return out;
  }
  std::vector<std::string> CallsStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : host_.calls) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }

  uninst::ProgramList list_;
  uninsttest::FakeHost host_;
};

// Seven programs chosen, one of each fate, in one run: each is noted as it
// went and the run goes on to the next; nothing is asked.
TEST_F(BulkUninstall, EveryProgramsOutcomeIsNotedAndTheNextGoesOn) {
  const auto pf = [](const std::string& name) { return "C:\\Program Files\\" + name + "\\"; };
  const auto uninstaller = [&](const std::string& name) { return pf(name) + "uninst.exe"; };
  const auto quoted = [&](const std::string& name) { return "\"" + uninstaller(name) + "\""; };
  struct Row {
    const char* name;
    std::string key;
    bool uninstallerThere;
    std::function<void()> effect;
    std::optional<std::uint32_t> exitCode;
    BulkOutcome outcome;
    std::uint32_t expectedCode;
    bool keyStays;
    bool dropped;
  };
  const std::vector<Row> rows = {
      {"removes its key", "Gone1", true, [this] { DeleteKey("Gone1"); }, 0, BulkOutcome::Removed, 0, false, true},
      {"fails with exit code 3", "Fails", true, nullptr, 3, BulkOutcome::Failed, 3, true, false},
      {"uninstaller missing", "Missing", false, nullptr, 0, BulkOutcome::UninstallerMissing, 0, true, false},
      {"cancelled: ends with 0, keeps the program", "Kept", true, nullptr, 0, BulkOutcome::Cancelled, 0, true, false},
      {"would not start", "Broken", true, nullptr, std::nullopt, BulkOutcome::NotStarted, 0, true, false},
      {"already gone before its turn", "Early", true, nullptr, 0, BulkOutcome::AlreadyGone, 0, false, true},
      {"removes only its name: the key is backed up and deleted", "Named", true,
       [this] {
         auto reg = OpenEntry("Named");
         ASSERT_TRUE(reg->DeleteValue("DisplayName"));
       },
       0, BulkOutcome::Removed, 0, false, true},
  };
  for (const Row& r : rows) {
    Add({r.key, pf(r.key), quoted(r.key)});
    if (r.uninstallerThere) OnRun(uninstaller(r.key), quoted(r.key), r.effect, r.exitCode);
  }
  DeleteKey("Early");
  const BulkSummary summary = Run(false);

  ASSERT_EQ(summary.results.size(), rows.size());
  std::vector<std::string> expectedRuns, expectedProgress;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(summary.results[i].programName, r.key + " Program");
    EXPECT_EQ(summary.results[i].outcome, r.outcome);
    EXPECT_EQ(summary.results[i].exitCode, r.expectedCode);
    EXPECT_FALSE(summary.results[i].quiet);
    EXPECT_FALSE(summary.results[i].entryKept);
    EXPECT_EQ(EntryExists(r.key), r.keyStays);
    if (r.uninstallerThere && r.outcome != BulkOutcome::AlreadyGone) expectedRuns.push_back(quoted(r.key));
    expectedProgress.push_back("progress:" + std::to_string(i + 1) + "/7:" + r.key + " Program");
  }
  EXPECT_EQ(Runs(), expectedRuns);
  EXPECT_EQ(CallsStarting("progress:"), expectedProgress);
  // Removed and already gone: dropped where they stand, their shortcuts
  // cleaned; the backup only for the key a program left.
  EXPECT_EQ(CallsStarting("drop:"), (std::vector<std::string>{"drop:0", "drop:5", "drop:6"}));
  EXPECT_EQ(host_.shortcutFolders, (std::vector<std::string>{pf("Gone1"), pf("Early"), pf("Named")}));
  EXPECT_EQ(CallsStarting("backup:"), std::vector<std::string>{"backup:Named"});
  for (const char* question : {"confirm", "error form", "folder form", "later", "failure", "find program", "refresh"}) {
    EXPECT_FALSE(host_.Called(question)) << question;
  }
  ASSERT_EQ(summary.folders.size(), 3u) << "the folders of the three that went";
  EXPECT_EQ(summary.folders[0].folder, pf("Gone1"));
  EXPECT_EQ(summary.folders[1].folder, pf("Early"));
  EXPECT_EQ(summary.folders[2].programName, "Named Program");
}

TEST_F(BulkUninstall, AnEntryThatCannotBeBackedUpStaysAndTheProgramCountsAsRemoved) {
  const std::string command = "\"C:\\Program Files\\Foo\\uninst.exe\"";
  Add({"Foo", "C:\\Program Files\\Foo\\", command});
  OnRun("C:\\Program Files\\Foo\\uninst.exe", command, [this] {
    auto reg = OpenEntry("Foo");
    ASSERT_TRUE(reg->DeleteValue("DisplayName"));
  });
  host_.backupResult = false;
  const BulkSummary summary = Run(false);
  ASSERT_EQ(summary.results.size(), 1u);
  EXPECT_EQ(summary.results[0].outcome, BulkOutcome::Removed);
  EXPECT_TRUE(summary.results[0].entryKept);
  EXPECT_TRUE(EntryExists("Foo"));
  EXPECT_FALSE(host_.Called("failure")) << "told in the summary, not in a box mid-run";
  EXPECT_EQ(uninst::BulkOutcomeText(summary.results[0]),
            "Removed; what was left of its entry could not be backed up and stays");
}

// Quietly: the quiet command where there is one whose program is there, and
// otherwise the command Remove runs, the Windows Installer rewrite included
// (not asked about again).
TEST_F(BulkUninstall, QuietlyRunsTheQuietCommandWhereTheProgramAllowsIt) {
  const std::string uninstaller = "C:\\Program Files\\Foo\\uninst.exe";
  const std::string normal = "\"" + uninstaller + "\"";
  const std::string silent = "\"" + uninstaller + "\" /S";
  const std::string msiQuiet = "msiexec /x {C0BA17E5-7E57-4A11-9000-0000000A51C0} /qn";
  const std::string msiQuietStarted =
      "\"C:\\WINDOWS\\system32\\msiexec.exe\" /x {C0BA17E5-7E57-4A11-9000-0000000A51C0} /qn";
  struct Case {
    const char* name;
    bool quietly;
    std::string command;
    std::string quiet;
    int modifyMode;
    std::string started;
    bool ranQuietly;
  };
  const Case cases[] = {
      {"quiet command", true, normal, silent, 3, silent, true},
      {"the box not ticked", false, normal, silent, 3, normal, false},
      {"no quiet command", true, normal, "", 3, normal, false},
      {"the quiet command's program is missing", true, normal, "\"C:\\Program Files\\Foo\\gone.exe\" /S", 3, normal,
       false},
      {"a Windows Installer product", true, "MsiExec.exe /I{C0DE}", msiQuiet, 2, msiQuietStarted, true},
      {"a Windows Installer product, not quietly", false, "MsiExec.exe /I{C0DE}", msiQuiet, 2,
       "\"C:\\WINDOWS\\system32\\MSIexec.exe\" /x{C0DE} /qb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    host_ = uninsttest::FakeHost();
    found::SandboxProcesses processes;
    found::CurrentPlatform().processes = &processes;
    Add({"Foo", "", c.command, c.quiet, c.modifyMode});
    MakeFile(uninstaller);
    processes.Register(c.started, [this]() -> std::optional<std::uint32_t> {
      DeleteKey("Foo");
      return 0;
    });
    const BulkSummary summary = Run(c.quietly);
    ASSERT_EQ(processes.runs().size(), 1u);
    EXPECT_EQ(processes.runs()[0].commandLine, c.started);
    EXPECT_EQ(processes.runs()[0].showCommand, uninst::kShowNormal);
    EXPECT_EQ(processes.runs()[0].scope, found::WaitScope::ProgramAndItsCopies);
    ASSERT_EQ(summary.results.size(), 1u);
    EXPECT_EQ(summary.results[0].outcome, BulkOutcome::Removed);
    EXPECT_EQ(summary.results[0].quiet, c.ranQuietly);
    EXPECT_FALSE(host_.Called("confirm"));
    found::CurrentPlatform().processes = &sandbox_.processes;
  }
}

// "Stop after this one" while the second uninstaller runs: it finishes, the
// rest are not started and are noted as stopped.
TEST_F(BulkUninstall, StopAfterThisOneLetsTheRunningUninstallerFinish) {
  for (const char* key : {"A", "B", "C", "D"}) {
    const std::string folder = std::string("C:\\Program Files\\") + key + "\\";
    const std::string command = "\"" + folder + "uninst.exe\"";
    Add({key, folder, command});
    OnRun(folder + "uninst.exe", command, [this, key] { DeleteKey(key); });
  }
  host_.stopAfter = 2;
  const BulkSummary summary = Run(false);
  EXPECT_EQ(Runs(),
            (std::vector<std::string>{"\"C:\\Program Files\\A\\uninst.exe\"", "\"C:\\Program Files\\B\\uninst.exe\""}));
  ASSERT_EQ(summary.results.size(), 4u);
  EXPECT_EQ(summary.results[1].outcome, BulkOutcome::Removed);
  EXPECT_EQ(summary.results[2].outcome, BulkOutcome::Stopped);
  EXPECT_EQ(summary.results[3].outcome, BulkOutcome::Stopped);
  EXPECT_TRUE(EntryExists("C"));
  EXPECT_EQ(CallsStarting("progress:").size(), 2u);
  EXPECT_EQ(uninst::BulkOutcomeText(summary.results[3]), "Not removed: stopped before its turn");
}

// The folders the removed programs left are offered once each, ticked only
// inside a Program Files folder; protected folders, folders of programs that
// stay and folders a later uninstaller took are not offered.
TEST_F(BulkUninstall, LeftoverFoldersAreOfferedTickedOnlyInsideProgramFiles) {
  struct Row {
    std::string key;
    std::string folder;
    bool removed;
    std::function<void()> alsoDoes;
  };
  const std::vector<Row> rows = {
      {"InPf", "C:\\Program Files\\In Pf\\", true, nullptr},
      {"Elsewhere", "C:\\Apps\\Elsewhere\\", true, nullptr},
      {"Shares", "C:\\Program Files\\In Pf\\", true, nullptr},
      {"Protected", "C:\\Program Files\\", true, nullptr},
      {"Stays", "C:\\Program Files\\Stays\\", false, nullptr},
      {"Taken", "C:\\Apps\\Taken\\", true, nullptr},
      {"Taker", "C:\\Apps\\Taker\\", true, [this] { ASSERT_TRUE(found::DeletePath("C:\\Apps\\Taken", false)); }},
  };
  for (const Row& r : rows) {
    const std::string program = "C:\\Uninstallers\\" + r.key + ".exe";
    Add({r.key, r.folder, "\"" + program + "\""});
    OnRun(program, "\"" + program + "\"", [this, r] {
      if (r.removed) DeleteKey(r.key);
      if (r.alsoDoes) r.alsoDoes();
    });
  }
  const BulkSummary summary = Run(false);
  std::vector<std::string> offered;
  for (const LeftoverOffer& o : summary.folders)
    offered.push_back(o.folder + (o.ticked ? " ticked" : "") + " by " + o.programName);
  EXPECT_EQ(offered, (std::vector<std::string>{"C:\\Program Files\\In Pf\\ ticked by InPf Program",
                                               "C:\\Apps\\Elsewhere\\ by Elsewhere Program",
                                               "C:\\Apps\\Taker\\ by Taker Program"}));
  EXPECT_TRUE(sandbox_.files.DirectoryExists("C:\\Program Files\\Stays"));
  EXPECT_EQ(std::count(host_.shortcutFolders.begin(), host_.shortcutFolders.end(), "C:\\Program Files\\"), 0)
      << "no shortcut cleanup for a protected folder";
}

TEST_F(BulkUninstall, InsideProgramFilesMeansBelowEitherProgramFilesFolder) {
  const std::string saved64 = found::GlobalVars.ProgramFiles64Dir;
  found::GlobalVars.ProgramFiles64Dir = "C:\\Program Files (x64)\\";
  struct Case {
    const char* folder;
    bool inside;
  };
  for (const Case& c : {Case{"C:\\Program Files\\App\\", true}, Case{"c:\\program files\\app\\sub", true},
                        Case{"C:\\Program Files (x64)\\App\\", true}, Case{"C:\\Program Files\\", false},
                        Case{"C:\\Program Files (x64)", false}, Case{"C:\\Program Files Old\\App\\", false},
                        Case{"C:\\Apps\\Program Files\\App\\", false}, Case{"D:\\Program Files\\App\\", false}}) {
    EXPECT_EQ(uninst::InsideProgramFiles(c.folder), c.inside) << c.folder;
  }
  found::GlobalVars.ProgramFiles64Dir = saved64;
}

// The ticked folders go to the recycle bin; unticked ones and protected ones
// stay, and a folder in use is named as one that stays.
TEST_F(BulkUninstall, TickedFoldersGoToTheRecycleBin) {
  MakeFile("C:\\Program Files\\Ticked\\data\\user.dat");
  MakeFile("C:\\Apps\\Unticked\\user.dat");
  MakeFile("C:\\Program Files\\InUse\\user.dat");
  ASSERT_TRUE(sandbox_.files.Lock("C:\\Program Files\\InUse\\user.dat"));
  const std::vector<LeftoverOffer> offers = {
      {"C:\\Program Files\\Ticked\\", "T", true},   {"C:\\Apps\\Unticked\\", "U", false},
      {"C:\\Program Files\\InUse\\", "I", true},    {"C:\\Program Files\\", "P", true},
      {"C:\\Program Files\\Vanished\\", "V", true},
  };
  EXPECT_EQ(uninst::RecycleFolders(offers),
            (std::vector<std::string>{"C:\\Program Files\\InUse\\", "C:\\Program Files\\"}));
  EXPECT_FALSE(sandbox_.files.DirectoryExists("C:\\Program Files\\Ticked"));
  EXPECT_EQ(sandbox_.shell.RecycledNames(), std::vector<std::string>{"Ticked"});
  EXPECT_TRUE(sandbox_.files.DirectoryExists("C:\\Apps\\Unticked"));
  EXPECT_TRUE(sandbox_.files.FileExists("C:\\Program Files\\InUse\\user.dat"));
  EXPECT_TRUE(sandbox_.files.DirectoryExists("C:\\Program Files"));
  EXPECT_EQ(uninst::FoldersNotRecycledText({"C:\\A\\", "C:\\B\\"}),
            "These folders could not be moved to the Recycle Bin and stay:\r\nC:\\A\\\r\nC:\\B\\");
}

TEST_F(BulkUninstall, ChosenEntriesAreTheTickedOnesInListOrder) {
  for (const char* name : {"A", "B", "C"}) list_.Append(uninsttest::Entry(name));
  list_.At(0)->Chosen = true;
  list_.At(2)->Chosen = true;
  list_.At(2)->QuietUninstallCommand = "\"C:\\Program Files\\C\\uninst.exe\" /S";
  MakeFile("C:\\Program Files\\C\\uninst.exe");
  const std::vector<std::uint64_t> chosen = uninst::ChosenEntries(list_);
  EXPECT_EQ(chosen, (std::vector<std::uint64_t>{list_.At(0)->Id, list_.At(2)->Id}));
  EXPECT_EQ(uninst::QuietCapableCount(list_, chosen), 1);
}

TEST(BulkTexts, AreWordForWord) {
  EXPECT_EQ(uninst::BulkProgressText(3, 7, "Foo"), "Uninstalling 3 of 7: Foo");
  const auto text = [](BulkOutcome outcome, std::uint32_t code = 0, bool quiet = false) {
    uninst::BulkResult r;
    r.outcome = outcome;
    r.exitCode = code;
    r.quiet = quiet;
    return uninst::BulkOutcomeText(r);
  };
  EXPECT_EQ(text(BulkOutcome::Removed), "Removed");
  EXPECT_EQ(text(BulkOutcome::Removed, 0, true), "Removed quietly");
  EXPECT_EQ(text(BulkOutcome::AlreadyGone), "Already removed: its entry was gone before its turn");
  EXPECT_EQ(text(BulkOutcome::UninstallerMissing), "Not removed: its uninstaller is missing");
  EXPECT_EQ(text(BulkOutcome::NotStarted), "Not removed: its uninstaller could not be started");
  EXPECT_EQ(text(BulkOutcome::Failed, 1603), "Not removed: its uninstaller ended with exit code 1603");
  EXPECT_EQ(text(BulkOutcome::Cancelled), "Not removed: its uninstaller ended without removing it (cancelled)");
  EXPECT_EQ(uninst::QuietCapableText(1, 1), "It can be removed quietly.");
  EXPECT_EQ(uninst::QuietCapableText(0, 1), "It cannot be removed quietly: its uninstaller will ask its questions.");
  EXPECT_EQ(uninst::QuietCapableText(3, 3), "All 3 can be removed quietly.");
  EXPECT_EQ(uninst::QuietCapableText(0, 4),
            "None of them can be removed quietly: their uninstallers will ask their questions.");
  EXPECT_EQ(uninst::QuietCapableText(2, 5),
            "2 of these 5 programs can be removed quietly; the other uninstallers will ask their questions.");
}

}  // namespace
