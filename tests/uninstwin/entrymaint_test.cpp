// Keeping uninstall entries on Wine, over the test programs' real entries:
// backing one up and restoring it through the restore dialog, deleting a
// backup, removing an entry, the autofix of entries whose uninstaller is
// gone, the whole Uninstall key saved and restored, and the properties
// dialog. Every entry a test changes is put back as it was found.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cleanerwin/gui_driver.h"
#include "uninstwin/program_rows.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/globals.h"
#include "foundation/ioregistry.h"
#include "foundation/registry.h"
#include "installers/test_programs.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/win32/autofix.h"
#include "uninstaller/win32/entrycommands.h"
#include "uninstaller/win32/main.h"
#include "uninstaller/win32/modifyentry.h"
#include "uninstaller/win32/restoredeleted.h"
#include "widgets/application.h"
#include "regedit_file.h"

namespace {

namespace tp = test_programs;
using guidriver::Answerer;
using guidriver::Press;

using Snapshot = std::map<std::string, found::RegValue>;

void Collect(const std::string& path, Snapshot& values) {
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  if (!reg.OpenKeyReadOnly(path)) return;
  values[path + "\\"] = {};  // the key itself, so an empty key counts
  std::vector<std::string> names;
  reg.GetValueNames(names);
  for (const auto& name : names) {
    found::RegValue v;
    if (reg.ReadRaw(name, v) == found::QueryStatus::Ok) values[path + "|" + name] = v;
  }
  std::vector<std::string> keys;
  reg.GetKeyNames(keys);
  for (const auto& key : keys) Collect(path + "\\" + key, values);
}

// Every value of an entry's key and its subkeys as stored: type and bytes.
Snapshot SnapshotOf(const std::string& keyName) {
  Snapshot values;
  Collect(uninst::EntryKeyPath(keyName), values);
  return values;
}

std::string TempFile(const std::string& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return found::Narrow(temp) + name;
}

// Keeps a copy of an entry and puts it back at the end when it changed.
class EntryGuard {
 public:
  explicit EntryGuard(std::string keyName) : keyName_(std::move(keyName)), before_(SnapshotOf(keyName_)) {
    file_ = TempFile("cobalt-guard-" + keyName_ + ".reg");
    found::TIORegistry exporter;
    saved_ = exporter.ExportKey("HKEY_LOCAL_MACHINE", uninst::EntryKeyPath(keyName_), file_, true);
  }
  ~EntryGuard() {
    if (saved_ && SnapshotOf(keyName_) != before_) {
      (void)uninst::DeleteEntryKey(keyName_);
      found::TIORegistry importer;
      (void)importer.ImportRegistry(file_);
    }
    DeleteFileW(found::Widen(file_).c_str());
  }
  bool Saved() const { return saved_; }
  const Snapshot& Before() const { return before_; }

 private:
  std::string keyName_;
  Snapshot before_;
  std::string file_;
  bool saved_ = false;
};

// The rows of a report list: the texts of its first two columns.
std::vector<std::pair<std::string, std::string>> ListRows(HWND list) {
  std::vector<std::pair<std::string, std::string>> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::string texts[2];
    for (int column = 0; column < 2; ++column) {
      wchar_t buffer[1024] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = buffer;
      item.cchTextMax = 1024;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      texts[column] = found::Narrow(buffer);
    }
    rows.emplace_back(texts[0], texts[1]);
  }
  return rows;
}

std::function<void(HWND)> Click(const std::string& caption) {
  return [caption](HWND window) { PostMessageW(guidriver::FindChild(window, "Button", caption), BM_CLICK, 0, 0); };
}

class EntryMaintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.Install();
    found::InitGlobalVars();
    ASSERT_TRUE(main_.Create());
    main_.OnListingDone = [this] { ++listings_; };
    main_.Show();
    ASSERT_TRUE(guidriver::PumpUntil([this] { return listings_ == 1 && !main_.Listing(); }));
    for (const auto& row : uninst::ListEntryBackups(uninst::BackupFolder())) stampsBefore_.insert(row.stamp);
  }
  void TearDown() override {
    // The backups this test made go again; those of others stay.
    for (const std::string& stamp : NewStamps()) (void)uninst::DeleteEntryBackup(uninst::BackupFolder(), stamp);
  }

  std::vector<std::string> NewStamps() const {
    std::vector<std::string> stamps;
    for (const auto& row : uninst::ListEntryBackups(uninst::BackupFolder())) {
      if (!stampsBefore_.count(row.stamp)) stamps.push_back(row.stamp);
    }
    return stamps;
  }
  uninst::TResultData* Entry(const std::string& keyName) {
    return main_.Programs().At(uninsttest::PositionOfKey(main_.Programs(), keyName));
  }
  static bool KeyExists(const std::string& keyName) {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    return reg.KeyExists(uninst::EntryKeyPath(keyName));
  }
  static int RowOf(const uninst::TfrmRestore& dialog, const std::string& stamp) {
    for (int row = 0; row < dialog.ListView1.Count(); ++row) {
      if (dialog.StampOf(row) == stamp) return row;
    }
    return -1;
  }

  widgets::Application app_;
  found::Win32Platform platform_;
  uninst::TfrmUninstaller main_{app_.Dispatcher()};
  int listings_ = 0;
  std::set<std::string> stampsBefore_;
};

// "Remove this entry" backs the entry up before it deletes it, so the
// restore dialog brings it back.
TEST_F(EntryMaintenance, RestoreDialogBringsARemovedEntryBackBitForBit) {
  EntryGuard guard(tp::viewer::kKeyName);
  ASSERT_TRUE(guard.Saved());
  ASSERT_FALSE(guard.Before().empty());
  const uninst::TResultData* viewer = Entry(tp::viewer::kKeyName);
  ASSERT_NE(viewer, nullptr);

  Answerer remove({{"#32770",
                    "Are you sure you want to remove " + std::string(tp::viewer::kDisplayName) +
                        " from the installed programs list?",
                    Press(IDOK)}});
  ASSERT_TRUE(uninst::RemoveEntryCommand(viewer));
  ASSERT_TRUE(remove.AllAnswered());
  ASSERT_FALSE(KeyExists(tp::viewer::kKeyName));
  const std::vector<std::string> stamps = NewStamps();
  ASSERT_EQ(stamps.size(), 1u) << "the removal made its backup";

  uninst::TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&main_));
  EXPECT_EQ(guidriver::TextOf(dialog.Handle()), "Restore");
  const int row = RowOf(dialog, stamps[0]);
  ASSERT_EQ(row, 0) << "the newest backup comes first";
  EXPECT_EQ(dialog.ListView1.ItemText(row, 0), tp::viewer::kDisplayName);
  EXPECT_FALSE(dialog.ListView1.ItemText(row, 1).empty());
  dialog.ListView1.Select(row);
  Answerer answers({{"TfrmRestore", "", Click("Restore")},
                    {"#32770",
                     "Are you sure you want to restore the program entry " + std::string(tp::viewer::kDisplayName) +
                         " to the system registry?",
                     Press(IDYES)}});
  EXPECT_EQ(dialog.ShowModal(), widgets::ModalResult::Ok);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(SnapshotOf(tp::viewer::kKeyName), guard.Before());
  EXPECT_EQ(NewStamps(), stamps) << "restoring keeps the backup";
}

TEST_F(EntryMaintenance, RemoveAsksAndKeepsTheEntryOnCancel) {
  EntryGuard guard(tp::leftover::kKeyName);
  const uninst::TResultData* leftover = Entry(tp::leftover::kKeyName);
  ASSERT_NE(leftover, nullptr);
  Answerer cancel({{"#32770", "from the installed programs list?", Press(IDCANCEL)}});
  EXPECT_FALSE(uninst::RemoveEntryCommand(leftover));
  EXPECT_TRUE(cancel.AllAnswered());
  EXPECT_EQ(SnapshotOf(tp::leftover::kKeyName), guard.Before());
  EXPECT_FALSE(uninst::RemoveEntryCommand(nullptr));
}

TEST_F(EntryMaintenance, RestoreDialogDeleteRemovesTheBackupAndStaysOpen) {
  const uninst::TResultData* editor = Entry(tp::editor::kKeyName);
  ASSERT_NE(editor, nullptr);
  uninst::BackupEntryCommand(editor);
  uninst::BackupEntryCommand(editor);
  const std::vector<std::string> stamps = NewStamps();
  ASSERT_EQ(stamps.size(), 2u) << "two backups, two stamps";

  uninst::TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&main_));
  const int rows = dialog.ListView1.Count();
  const int row = RowOf(dialog, stamps[0]);
  ASSERT_GE(row, 0);
  dialog.ListView1.Select(row);
  Answerer answers({{"TfrmRestore", "", Click("Delete")}, {"TfrmRestore", "", Click("Cancel")}});
  EXPECT_EQ(dialog.ShowModal(), widgets::ModalResult::Cancel);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(dialog.ListView1.Count(), rows - 1);
  EXPECT_EQ(RowOf(dialog, stamps[0]), -1);
  EXPECT_EQ(NewStamps(), std::vector<std::string>{stamps[1]});
  EXPECT_EQ(GetFileAttributesW(found::Widen(uninst::BackupFolder() + stamps[0]).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(EntryMaintenance, RestoreCommandCancelledAsksForNoRefresh) {
  Answerer answers({{"TfrmRestore", "", Click("Cancel")}});
  EXPECT_FALSE(uninst::RestoreRemovedCommand(main_));
  EXPECT_TRUE(answers.AllAnswered());
}

TEST_F(EntryMaintenance, AutofixListsAndDeletesOnlyTheBrokenEntriesThenTheyComeBackFromTheirBackups) {
  const std::vector<uninst::AutofixRow> invalid = uninst::InvalidEntries(main_.Programs());
  std::vector<std::string> ours;
  std::vector<std::unique_ptr<EntryGuard>> guards;
  for (const auto& row : invalid) {
    if (row.key.name.rfind(tp::kKeyPrefix, 0) == 0) ours.push_back(row.key.name);
    guards.push_back(std::make_unique<EntryGuard>(row.key.name));
  }
  ASSERT_EQ(ours, std::vector<std::string>{tp::gone::kKeyName});
  const Snapshot gone = SnapshotOf(tp::gone::kKeyName);

  std::vector<std::pair<std::string, std::string>> shown;
  bool ticked = false;
  std::string label;
  Answerer answers({{"TfrmAutofix", "Invalid entries found", [&](HWND window) {
                       shown = ListRows(guidriver::FindChild(window, "SysListView32"));
                       ticked = SendMessageW(guidriver::FindChild(window, "Button",
                                                                  "Backup these entries before deleting."),
                                             BM_GETCHECK, 0, 0) == BST_CHECKED;
                       label = guidriver::TextOf(guidriver::FindChild(
                           window, "Static",
                           "The following invalid entries have been found.Would you like to delete these registry "
                           "entires?(You can also delete them manually later)"));
                       Click("Delete")(window);
                     }}});
  EXPECT_TRUE(uninst::AutofixCommand(main_, main_.Programs()));
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(label.empty());
  ASSERT_EQ(shown.size(), invalid.size());
  for (size_t i = 0; i < invalid.size(); ++i) {
    EXPECT_EQ(shown[i].first, invalid[i].name) << i;
    EXPECT_EQ(shown[i].second, invalid[i].command) << i;
  }
  const auto gonePos = std::find_if(shown.begin(), shown.end(), [](const auto& r) {
    return r.first == tp::gone::kDisplayName && r.second == tp::gone::kUninstallString;
  });
  EXPECT_NE(gonePos, shown.end());
  for (const auto& row : invalid) EXPECT_FALSE(KeyExists(row.key.name)) << row.key.name;
  EXPECT_TRUE(KeyExists(tp::editor::kKeyName)) << "valid entries stay";

  // Each deleted entry has its own backup; restoring them puts them back.
  const std::vector<std::string> stamps = NewStamps();
  ASSERT_EQ(stamps.size(), invalid.size());
  for (const std::string& stamp : stamps) EXPECT_TRUE(uninst::RestoreEntryBackup(uninst::BackupFolder(), stamp));
  EXPECT_EQ(SnapshotOf(tp::gone::kKeyName), gone);
}

TEST_F(EntryMaintenance, AutofixCancelledDeletesNothing) {
  EntryGuard guard(tp::gone::kKeyName);
  Answerer answers({{"TfrmAutofix", "", Click("Cancel")}});
  EXPECT_FALSE(uninst::AutofixCommand(main_, main_.Programs()));
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(SnapshotOf(tp::gone::kKeyName), guard.Before());
  EXPECT_TRUE(NewStamps().empty());
}

// An entry whose copy cannot be made keeps its key, and the user is told.
TEST_F(EntryMaintenance, AutofixNamesTheEntriesItCouldNotBackUp) {
  uninst::ProgramList list;
  auto entry = std::make_unique<uninst::TResultData>();
  entry->KeyName = "CobaltTestNoSuchKey";
  entry->ProgramName = "Cobalt Nowhere";
  entry->UninstallCommand = "C:\\nowhere\\cobalt-gone.exe";
  list.Append(std::move(entry));
  Answerer answers({{"TfrmAutofix", "Invalid entries found", Click("Delete")},
                    {"#32770", uninst::BackupFailedText("Cobalt Nowhere"), Press(IDOK)}});
  EXPECT_TRUE(uninst::AutofixCommand(main_, list));
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_TRUE(NewStamps().empty());
}

TEST_F(EntryMaintenance, AutofixWithNothingInvalidSaysSo) {
  uninst::ProgramList list;
  Answerer answers({{"#32770", "All programs installed on your system are OK,no invalid entries found.", Press(IDOK)}});
  EXPECT_FALSE(uninst::AutofixCommand(main_, list));
  EXPECT_TRUE(answers.AllAnswered());
}

TEST_F(EntryMaintenance, BackupAllThenRestoreAllBringsBackADeletedEntryBitForBit) {
  EntryGuard guard(tp::twins::kKeyNameA);
  const std::string typed = TempFile("cobalt-uninstall-info");
  const std::string file = typed + ".reg";
  DeleteFileW(found::Widen(file).c_str());
  Answerer save({{"#32770", "Save", guidriver::TypeFileName(typed)},
                 {"#32770", "Uninstall information saved to: " + file, Press(IDOK)}});
  uninst::BackupAllCommand();
  ASSERT_TRUE(save.AllAnswered());
  ASSERT_NE(GetFileAttributesW(found::Widen(file).c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(uninst::DeleteEntryKey(tp::twins::kKeyNameA));
  Answerer restore({{"#32770", "Open", guidriver::TypeFileName(file)},
                    {"#32770", "Uninstall information restored from " + file, Press(IDOK)}});
  EXPECT_TRUE(uninst::RestoreAllCommand());
  EXPECT_TRUE(restore.AllAnswered());
  EXPECT_EQ(SnapshotOf(tp::twins::kKeyNameA), guard.Before());
  DeleteFileW(found::Widen(file).c_str());
}

// An entry named outside every code page (a Chinese program's, common in
// Uninstall keys): its own backup and the whole Uninstall key's both hold it
// and restore it bit for bit.
TEST_F(EntryMaintenance, AnEntryNamedInChineseIsBackedUpAndRestoredBitForBit) {
  const std::string name = "\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC";  // 记事本
  const std::string display = name + " \xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82 1.0";
  struct Cleanup {
    std::string key;
    ~Cleanup() { (void)uninst::DeleteEntryKey(key); }
  } cleanup{name};
  {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath(name), true));
    reg.WriteString("DisplayName", display);
    reg.WriteString("UninstallString", "\"C:\\Program Files\\" + name + "\\uninst.exe\"");
    reg.WriteExpandString("DisplayIcon", "%ProgramFiles%\\" + name + "\\app.exe,0");
    ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath(name) + "\\" + name, true));
    reg.WriteString(name, "C:\\" + name + "\\");
  }
  const Snapshot before = SnapshotOf(name);
  ASSERT_EQ(before.size(), 6u);

  uninst::TResultData entry;
  entry.KeyName = name;
  entry.ProgramName = display;
  ASSERT_TRUE(uninst::BackupEntryCommand(&entry));
  const std::vector<std::string> stamps = NewStamps();
  ASSERT_EQ(stamps.size(), 1u);
  ASSERT_TRUE(uninst::DeleteEntryKey(name));
  uninst::TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&main_));
  const int row = RowOf(dialog, stamps[0]);
  ASSERT_GE(row, 0);
  dialog.ListView1.Select(row);
  Answerer answers({{"TfrmRestore", "", Click("Restore")},
                    {"#32770", "Are you sure you want to restore the program entry", Press(IDYES)}});
  EXPECT_EQ(dialog.ShowModal(), widgets::ModalResult::Ok);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(SnapshotOf(name), before);

  const std::string file = TempFile("cobalt-chinese") + ".reg";
  DeleteFileW(found::Widen(file).c_str());
  Answerer save({{"#32770", "Save", guidriver::TypeFileName(file)},
                 {"#32770", "Uninstall information saved to: " + file, Press(IDOK)}});
  uninst::BackupAllCommand();
  ASSERT_TRUE(save.AllAnswered());
  ASSERT_TRUE(uninst::DeleteEntryKey(name));
  Answerer restore({{"#32770", "Open", guidriver::TypeFileName(file)},
                    {"#32770", "Uninstall information restored from " + file, Press(IDOK)}});
  EXPECT_TRUE(uninst::RestoreAllCommand());
  EXPECT_TRUE(restore.AllAnswered());
  EXPECT_EQ(SnapshotOf(name), before);
  DeleteFileW(found::Widen(file).c_str());
}

// "Restore Uninstall Info" of a file damaged since it was saved: the user
// learns the line, is not told it was restored, and the Uninstall key is as
// it was.
TEST_F(EntryMaintenance, RestoreUninstallInfoOfAMalformedFileChangesNothing) {
  EntryGuard guard(tp::twins::kKeyNameA);
  Snapshot before;
  Collect(uninst::kUninstallKey, before);
  const std::string entryKey = "[HKEY_LOCAL_MACHINE" + uninst::EntryKeyPath(tp::twins::kKeyNameA) + "]";
  const std::string text = std::string(regfiletest::kHeader) + "\r\n\r\n" + entryKey +
                           "\r\n\"DisplayName\"=\"Changed\"\r\n\"EstimatedSize\"=dword:10000000000\r\n";
  const std::string file = TempFile("cobalt-damaged") + ".reg";
  {
    const std::string bytes = regfiletest::Utf16File(text);
    const HANDLE h = CreateFileW(found::Widen(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(h);
  }
  Answerer restore({{"#32770", "Open", guidriver::TypeFileName(file)},
                    {"#32770", found::MalformedFileText(file, 5), Press(IDOK)}});
  EXPECT_FALSE(uninst::RestoreAllCommand());
  EXPECT_TRUE(restore.AllAnswered());
  for (const std::string& seen : restore.Seen()) {
    EXPECT_EQ(seen.find("Uninstall information restored"), std::string::npos) << seen;
  }
  Snapshot after;
  Collect(uninst::kUninstallKey, after);
  EXPECT_EQ(after, before);
  DeleteFileW(found::Widen(file).c_str());
}

// A copy the user asked for and did not get is never reported as made.
TEST_F(EntryMaintenance, BackupsThatCannotBeWrittenAreToldNotReportedAsSaved) {
  uninst::TResultData missing;
  missing.KeyName = "CobaltTestNoSuchKey";
  missing.ProgramName = "Cobalt Nowhere";
  Answerer warned({{"#32770", uninst::BackupFailedText("Cobalt Nowhere"), Press(IDOK)}});
  EXPECT_FALSE(uninst::BackupEntryCommand(&missing));
  EXPECT_TRUE(warned.AllAnswered());
  EXPECT_TRUE(NewStamps().empty());

  // The chosen file is held open by another program: it cannot be replaced.
  const std::string file = TempFile("cobalt-held") + ".reg";
  const HANDLE held = CreateFileW(found::Widen(file).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Answerer save({{"#32770", "Save", guidriver::TypeFileName(file)},
                 {"#32770", "already exists", Press(IDYES)},
                 {"#32770", uninst::SaveAllFailedText(file), Press(IDOK)}});
  uninst::BackupAllCommand();
  CloseHandle(held);
  EXPECT_TRUE(save.AllAnswered());
  for (const std::string& text : save.Seen()) {
    EXPECT_EQ(text.find("Uninstall information saved to"), std::string::npos) << text;
  }
  DeleteFileW(found::Widen(file).c_str());
}

TEST_F(EntryMaintenance, PropertiesWriteBothValuesTrimmedAndTheCommandIntoTheList) {
  EntryGuard guard(tp::editor::kKeyName);
  uninst::TResultData* editor = Entry(tp::editor::kKeyName);
  ASSERT_NE(editor, nullptr);
  const std::string oldName = editor->ProgramName;
  uninst::TfrmModify dialog;
  ASSERT_TRUE(dialog.Create(&main_, *editor));
  EXPECT_EQ(guidriver::TextOf(dialog.Handle()), "Properties");
  EXPECT_EQ(dialog.Edit1.Text(), tp::editor::kDisplayName);
  EXPECT_EQ(dialog.Edit2.Text(), tp::editor::kUninstallString);
  dialog.Edit1.SetText("  Cobalt Renamed  ");
  dialog.Edit2.SetText(std::string(" ") + tp::editor::kUninstallString + "  ");
  Answerer answers({{"TfrmModify", "", Click("OK")}});
  EXPECT_EQ(dialog.ShowModal(), widgets::ModalResult::Ok);
  EXPECT_TRUE(answers.AllAnswered());

  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly(uninst::EntryKeyPath(tp::editor::kKeyName)));
  EXPECT_EQ(reg.ReadString("DisplayName"), "Cobalt Renamed");
  EXPECT_EQ(reg.ReadString("UninstallString"), tp::editor::kUninstallString);
  EXPECT_EQ(editor->UninstallCommand, tp::editor::kUninstallString);
  EXPECT_EQ(editor->ProgramName, oldName) << "the new name shows after a refresh";
}

TEST_F(EntryMaintenance, PropertiesWarnAboutAMissingProgramAndCancelKeepsTheDialogOpen) {
  EntryGuard guard(tp::editor::kKeyName);
  uninst::TResultData* editor = Entry(tp::editor::kKeyName);
  ASSERT_NE(editor, nullptr);
  const std::string command = editor->UninstallCommand;
  const char* warning = "The Command Line you entered may be invalid.Are you sure you still want to continue?";
  uninst::TfrmModify dialog;
  ASSERT_TRUE(dialog.Create(&main_, *editor));
  dialog.Edit2.SetText("\"C:\\Program Files\\Cobalt Nowhere\\uninst.exe\" /S");
  Answerer answers({{"TfrmModify", "", Click("OK")},
                    {"#32770", warning, Press(IDCANCEL)},
                    {"TfrmModify", "", Click("Cancel")}});
  EXPECT_EQ(dialog.ShowModal(), widgets::ModalResult::Cancel);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(SnapshotOf(tp::editor::kKeyName), guard.Before());
  EXPECT_EQ(editor->UninstallCommand, command);

  uninst::TfrmModify again;
  ASSERT_TRUE(again.Create(&main_, *editor));
  again.Edit2.SetText("");
  Answerer save({{"TfrmModify", "", Click("OK")}, {"#32770", warning, Press(IDOK)}});
  EXPECT_EQ(again.ShowModal(), widgets::ModalResult::Ok);
  EXPECT_TRUE(save.AllAnswered());
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly(uninst::EntryKeyPath(tp::editor::kKeyName)));
  EXPECT_EQ(reg.ReadString("UninstallString"), "");
  EXPECT_EQ(editor->UninstallCommand, "");
}

}  // namespace
