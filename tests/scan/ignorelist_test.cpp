// The ignore list itself: which rows an entry covers, and its file, which
// holds any name and is never written over when it cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/scan/ignorelist.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/text.h"
#include "foundation/textfile.h"

namespace {

using cleaner::IgnoredEntry;
using cleaner::IgnoreFileError;
using cleaner::IgnoreKind;
using cleaner::IgnoreList;
using cleaner::kKindDeleteFile;
using cleaner::kKindDeleteKey;
using cleaner::kKindDeleteValue;
using found::kHkeyClassesRoot;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;

constexpr double kMoment = 46004.5862268519;  // 2025-12-13 14:04:10

// One entry per matching rule. A Key entry covers only the key row at its exact path. A Value
// entry covers only that key's value of that name, and an empty name means the default value. A
// Tree entry covers its key and everything below a backslash boundary. A Shortcut entry covers
// only the file row at its path. Case never matters, but the root must agree, and a Wow6432Node
// path is a different place from its native twin.
TEST(IgnoreListMatch, EachEntryCoversItsOwnKindOfRowAtItsPlace) {
  IgnoreList list;
  list.Add({IgnoreKind::Key, kHkeyClassesRoot, "\\CLSID\\{A}", "", kMoment});
  list.Add({IgnoreKind::Value, kHkeyCurrentUser, "\\Software\\Run", "Tool", kMoment});
  list.Add({IgnoreKind::Value, kHkeyCurrentUser, "\\Software\\Defaults", "", kMoment});
  list.Add({IgnoreKind::Tree, kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B}", "", kMoment});
  // A shortcut entry carries root 0 and the file's full path as its key path, and the file rows it
  // matches carry the same.
  list.Add({IgnoreKind::Shortcut, 0, "C:\\Users\\Me\\Desktop\\Old.lnk", "", kMoment});
  struct Row {
    const char* name;
    std::uint32_t root;
    std::string keyPath, valueName;
    int kind;
    bool hidden;
  };
  // Each row is given as root, key path, value name and kind, plus whether it should be hidden.
  // Each false row differs from a hidden one in a single way: depth, view, root, name, kind, or a
  // suffix such as "{B}2" or "Old.lnk.lnk", which a bare prefix match would wrongly cover.
  const Row rows[] = {
      {"the key", kHkeyClassesRoot, "\\clsid\\{a}", "", kKindDeleteKey, true},
      {"a key below a key ignored alone", kHkeyClassesRoot, "\\CLSID\\{A}\\DefaultIcon", "", kKindDeleteKey, false},
      {"the key's 32-bit twin", kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{A}", "", kKindDeleteKey, false},
      {"the same path under another root", kHkeyLocalMachine, "\\CLSID\\{A}", "", kKindDeleteKey, false},
      {"the value, its name in another case", kHkeyCurrentUser, "\\SOFTWARE\\RUN", "tool", kKindDeleteValue, true},
      {"another value of the key", kHkeyCurrentUser, "\\Software\\Run", "Tool2", kKindDeleteValue, false},
      {"the value's key as a key row", kHkeyCurrentUser, "\\Software\\Run", "", kKindDeleteKey, false},
      {"the default value", kHkeyCurrentUser, "\\Software\\Defaults", "", kKindDeleteValue, true},
      {"a named value beside the default", kHkeyCurrentUser, "\\Software\\Defaults", "x", kKindDeleteValue, false},
      {"the 32-bit key ignored with its subtree", kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B}", "",
       kKindDeleteKey, true},
      {"below it", kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B}\\InprocServer32", "", kKindDeleteKey, true},
      {"its native twin", kHkeyClassesRoot, "\\CLSID\\{B}", "", kKindDeleteKey, false},
      {"a sibling that begins like it", kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B}2", "", kKindDeleteKey, false},
      {"the shortcut, in another case", 0, "c:\\users\\me\\desktop\\OLD.LNK", "", kKindDeleteFile, true},
      {"another shortcut beside it", 0, "C:\\Users\\Me\\Desktop\\Old.lnk.lnk", "", kKindDeleteFile, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(list.Hides(row.root, row.keyPath, row.valueName, row.kind), row.hidden);
  }
  // A default-constructed list hides nothing, not even a row the filled list hides.
  EXPECT_FALSE(IgnoreList().Hides(kHkeyClassesRoot, "\\CLSID\\{A}", "", kKindDeleteKey));
}

// An entry's identity is its kind, root, path and name, with case and a trailing backslash
// ignored, and not its moment. Add returns false for a repeat, and Remove returns false when
// nothing has that identity.
TEST(IgnoreListMatch, AnEntryIsKeptOnceAndRemovedByItsPlace) {
  IgnoreList list;
  EXPECT_TRUE(list.Add({IgnoreKind::Tree, kHkeyLocalMachine, "\\SOFTWARE\\Vendor", "", kMoment}));
  EXPECT_FALSE(list.Add({IgnoreKind::Tree, kHkeyLocalMachine, "\\software\\VENDOR\\", "", kMoment + 1}));
  EXPECT_TRUE(list.Add({IgnoreKind::Key, kHkeyLocalMachine, "\\SOFTWARE\\Vendor", "", kMoment}))
      << "the key alone is another entry";
  // Two entries: the refused repeat was not stored.
  EXPECT_EQ(list.Entries().size(), 2u);
  EXPECT_FALSE(list.Remove({IgnoreKind::Tree, kHkeyCurrentUser, "\\SOFTWARE\\Vendor", "", 0}));
  EXPECT_TRUE(list.Remove({IgnoreKind::Tree, kHkeyLocalMachine, "\\Software\\Vendor", "", 0}));
  // Once the Tree entry is gone, rows below Vendor are no longer hidden, while the Key entry still
  // covers Vendor's own key row.
  EXPECT_FALSE(list.Hides(kHkeyLocalMachine, "\\SOFTWARE\\Vendor\\App", "x", kKindDeleteValue));
  EXPECT_TRUE(list.Hides(kHkeyLocalMachine, "\\SOFTWARE\\Vendor", "", kKindDeleteKey));
}

// EntryOf maps a row's kind onto an entry kind and keeps the row's place, name and moment.
// KeyAndBelowOf turns the same value row into a Tree entry for its key and drops the value name.
TEST(IgnoreListMatch, TheRowsCommandsMakeTheirEntries) {
  cleaner::TRegData value;
  value.RootKey = kHkeyCurrentUser;
  value.KeyPath = "\\Software\\Run";
  value.ValueName = "Tool";
  value.Kind = kKindDeleteValue;
  const IgnoredEntry entry = cleaner::EntryOf(value, kMoment);
  EXPECT_EQ(entry.kind, IgnoreKind::Value);
  EXPECT_EQ(entry.valueName, "Tool");
  EXPECT_EQ(entry.added, kMoment);
  const IgnoredEntry below = cleaner::KeyAndBelowOf(value, kMoment);
  EXPECT_EQ(below.kind, IgnoreKind::Tree);
  EXPECT_EQ(below.keyPath, "\\Software\\Run");
  EXPECT_EQ(below.valueName, "");
  cleaner::TRegData shortcut;
  shortcut.KeyPath = "C:\\x.lnk";
  shortcut.Kind = kKindDeleteFile;
  EXPECT_EQ(cleaner::EntryOf(shortcut, kMoment).kind, IgnoreKind::Shortcut);
  // The shortcut entry comes out with root 0, the root that shortcut entries are matched with.
  EXPECT_EQ(cleaner::EntryOf(shortcut, kMoment).rootKey, 0u);
}

// InitGlobalVars runs after APPDATA is set, because IgnoreListFile is built from the application
// data folder it fills in. Clearing GlobalVars.AppDataDir later empties that path.
class IgnoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.files.AddDrive('c'));
    sandbox_.Install();
    sandbox_.system.SetEnvironment("APPDATA", "C:\\Users\\Me\\AppData\\Roaming");
    found::InitGlobalVars();
  }
  // Gives "(none)" when the file cannot be read, so a missing file fails a byte comparison
  // visibly.
  std::string Bytes(const std::string& path) {
    std::string bytes;
    if (!sandbox_.files.ReadWholeFile(path, bytes)) return "(none)";
    return bytes;
  }
  // Makes every folder up to the last backslash, then replaces the file whole, so any bytes can be
  // planted at path_.
  void Write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(found::ForceFolders(path.substr(0, path.rfind('\\') + 1)));
    ASSERT_TRUE(sandbox_.files.WriteFileReplace(path, bytes));
  }

  found::SandboxPlatform sandbox_;
  // The expected location below APPDATA. Its folders are made only when something is written.
  const std::string path_ = "C:\\Users\\Me\\AppData\\Roaming\\Quorvell\\Cobaltine\\IgnoreList.txt";
};

TEST_F(IgnoreFile, LivesBesideTheBackupsAndStartsEmpty) {
  EXPECT_EQ(cleaner::IgnoreListFile(), path_);
  IgnoreList list;
  list.Add({IgnoreKind::Key, kHkeyClassesRoot, "\\CLSID\\{A}", "", kMoment});
  // Loading replaces the list's contents, so the Key entry added above is gone after reading a
  // file that does not exist.
  const auto read = cleaner::LoadIgnoreList(path_, list);
  EXPECT_TRUE(read.ok());
  EXPECT_TRUE(list.Empty()) << "no file: nothing is ignored";
  EXPECT_FALSE(sandbox_.files.DirectoryExists("C:\\Users\\Me\\AppData\\Roaming\\Quorvell")) << "reading makes nothing";

  IgnoreList saved;
  const IgnoredEntry entry{IgnoreKind::Value, kHkeyCurrentUser, "\\Software\\Run", "Tool", kMoment};
  ASSERT_TRUE(cleaner::AddToIgnoreList(path_, entry, saved).ok());
  ASSERT_TRUE(cleaner::AddToIgnoreList(path_, entry, saved).ok()) << "twice is once";
  EXPECT_EQ(saved.Entries().size(), 1u);
  // A file is a three-byte mark, the format line and a comment, then one line per entry, each
  // ending in CR LF. An entry line holds the kind word, the moment to the second, the root name
  // joined to the key path, and the value name, separated by tabs.
  EXPECT_EQ(Bytes(path_),
            "\xEF\xBB\xBF" "Cobaltine ignore list 1\r\n"
            "; What is ignored, when it was added, where, and a value's name, separated by tabs.\r\n"
            "value\t2025-12-13 14:04:10\tHKEY_CURRENT_USER\\Software\\Run\tTool\r\n");
  // RemoveFromIgnoreList takes several entries at once. With its only entry removed, the file
  // loads back empty.
  ASSERT_TRUE(cleaner::RemoveFromIgnoreList(path_, {entry}, saved).ok());
  EXPECT_TRUE(saved.Empty());
  ASSERT_TRUE(cleaner::LoadIgnoreList(path_, list).ok());
  EXPECT_TRUE(list.Empty());

  // Without an application data folder nothing is read, and nothing is
  // written anywhere else.
  found::GlobalVars.AppDataDir.clear();
  // With no folder there is no path. Loading from an empty path is no error and gives an empty
  // list, but adding fails as Unwritable, so no file lands anywhere else.
  EXPECT_EQ(cleaner::IgnoreListFile(), "");
  ASSERT_TRUE(cleaner::LoadIgnoreList(cleaner::IgnoreListFile(), list).ok());
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(cleaner::AddToIgnoreList(cleaner::IgnoreListFile(), entry, saved).error, IgnoreFileError::Unwritable);
}

// Names survive a round trip whatever they hold. A value name starting with " ;" is not taken for
// a comment, and an empty name stays empty. Varied roots and moments check the other fields:
// HKEY_USERS, root 0 for the shortcut, kMoment + 1 and 1.0.
TEST_F(IgnoreFile, HoldsAnyNameAndReadsBackWhatWasWritten) {
  const std::string chinese = "\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC";         // 记事本
  const std::string cyrillic = "\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82";  // Блокнот
  const std::string loneSurrogate = "\xED\xA0\x80";  // a name only the registry's own API makes
  IgnoreList list;
  const std::vector<IgnoredEntry> entries = {
      {IgnoreKind::Value, kHkeyCurrentUser, "\\Software\\" + chinese, cyrillic, kMoment},
      {IgnoreKind::Value, kHkeyCurrentUser, "\\Software\\Odd", std::string("tab\there\r\nline%41 end ") + '\0' + "nul",
       kMoment},
      {IgnoreKind::Value, kHkeyCurrentUser, "\\Software\\Odd", "", kMoment},
      {IgnoreKind::Value, kHkeyCurrentUser, "\\Software\\Odd", " ; not a comment", kMoment},
      {IgnoreKind::Key, kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{A}" + loneSurrogate, "", kMoment + 1},
      {IgnoreKind::Tree, found::kHkeyUsers, "\\S-1-5-21-7\\Software\\100% " + chinese, "", 1.0},
      {IgnoreKind::Shortcut, 0, "C:\\Users\\Me\\Desktop\\" + cyrillic + ".lnk", "", kMoment},
  };
  for (const IgnoredEntry& e : entries) ASSERT_TRUE(list.Add(e));
  ASSERT_TRUE(cleaner::SaveIgnoreList(path_, list).ok());
  const std::string bytes = Bytes(path_);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // One line for the format, one for the comment, then one per entry. Any line break left
  // unescaped would raise the count.
  EXPECT_EQ(found::SplitLines(bytes).size(), 2 + entries.size()) << "one line each:\n" << bytes;
  // Tab becomes %09 and CR LF becomes %0D%0A. The "%" of the literal "%41" becomes %25, so reading
  // restores the text "%41" rather than decoding it. NUL becomes %00, so the name is not cut
  // short.
  EXPECT_NE(bytes.find("tab%09here%0D%0Aline%2541 end %00nul"), std::string::npos) << bytes;

  IgnoreList back;
  ASSERT_TRUE(cleaner::LoadIgnoreList(path_, back).ok());
  ASSERT_EQ(back.Entries().size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const IgnoredEntry& got = back.Entries()[i];
    EXPECT_EQ(got.kind, entries[i].kind);
    EXPECT_EQ(got.rootKey, entries[i].rootKey);
    EXPECT_EQ(got.keyPath, entries[i].keyPath);
    EXPECT_EQ(got.valueName, entries[i].valueName);
    // The file keeps the moment only to the whole second, so the comparison allows a difference of
    // 1/86400.
    EXPECT_NEAR(got.added, entries[i].added, 1.0 / 86400);
  }

  // By hand: no mark, comments, blank lines, LF line ends.
  Write(path_, "Cobaltine ignore list 1\n; mine\n\nkey\t2025-01-02 03:04:05\tHKEY_LOCAL_MACHINE\\SOFTWARE\\X\n");
  // back already holds seven entries, and afterwards it holds only the file's one, so a load
  // replaces rather than merges.
  ASSERT_TRUE(cleaner::LoadIgnoreList(path_, back).ok());
  ASSERT_EQ(back.Entries().size(), 1u);
  EXPECT_TRUE(back.Hides(kHkeyLocalMachine, "\\SOFTWARE\\X", "", kKindDeleteKey));
}

TEST_F(IgnoreFile, AFileThatCannotBeReadIsReportedAndNeverWrittenOver) {
  const std::string entry = "value\t2025-12-13 14:04:10\tHKEY_CURRENT_USER\\Software\\Run\tTool\r\n";
  const std::string head = "\xEF\xBB\xBF" "Cobaltine ignore list 1\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int line;
  };
  const std::vector<Case> cases = {
      {"another file", "[index]\r\nDate=1/1/2025\r\n", 1},
      {"an entry before the header", entry + head, 1},
      {"an unknown kind", head + entry + "folder\t2025-12-13 14:04:10\tC:\\x\r\n", 3},
      {"a day the month does not have", head + "key\t2025-02-30 10:00:00\tHKEY_CLASSES_ROOT\\CLSID\\{A}\r\n", 2},
      {"no root", head + "key\t2025-12-13 14:04:10\t\\CLSID\\{A}\r\n", 2},
      {"a root the scan does not use", head + "key\t2025-12-13 14:04:10\tHKEY_CURRENT_CONFIG\\X\r\n", 2},
      {"a value without its name", head + "value\t2025-12-13 14:04:10\tHKEY_CURRENT_USER\\Software\\Run\r\n", 2},
      {"a field too many", head + "key\t2025-12-13 14:04:10\tHKEY_CLASSES_ROOT\\CLSID\\{A}\tx\r\n", 2},
      {"an escape that is no number", head + entry + "key\t2025-12-13 14:04:10\tHKEY_CLASSES_ROOT\\A%G1\r\n", 3},
      {"an escape cut short", head + "key\t2025-12-13 14:04:10\tHKEY_CLASSES_ROOT\\A%4\r\n", 2},
      {"bytes that are no UTF-8", head + entry + entry + "key\t2025-12-13 14:04:10\tHKEY_CLASSES_ROOT\\\xE9t\xE9\r\n",
       4},
  };
  // Put into each list before its load, so the test can tell that the failed load left it in
  // place.
  const IgnoredEntry added{IgnoreKind::Key, kHkeyClassesRoot, "\\CLSID\\{New}", "", kMoment};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(path_, c.bytes);
    IgnoreList list;
    list.Add(added);
    const auto read = cleaner::LoadIgnoreList(path_, list);
    EXPECT_EQ(read.error, IgnoreFileError::Damaged);
    EXPECT_EQ(read.line, c.line);
    EXPECT_EQ(list.Entries().size(), 1u) << "the list in hand is kept";
    IgnoreList saved;
    // Add and remove read the file first, so they meet the same damage and stop before any write.
    EXPECT_EQ(cleaner::AddToIgnoreList(path_, added, saved).error, IgnoreFileError::Damaged);
    EXPECT_EQ(cleaner::RemoveFromIgnoreList(path_, {added}, saved).error, IgnoreFileError::Damaged);
    EXPECT_EQ(Bytes(path_), c.bytes) << "left as it is";
    // The damage text names both the path and the failing line.
    EXPECT_EQ(cleaner::IgnoreFileErrorText(path_, read),
              "File \"" + path_ + "\" is not a valid ignore list: line " + std::to_string(c.line) +
                  " cannot be read.");
  }

  // A folder where the file should be is no empty list.
  ASSERT_TRUE(sandbox_.files.DeleteOneFile(path_));
  // ForceFolders on the full path makes a directory with the file's own name.
  ASSERT_TRUE(found::ForceFolders(path_));
  IgnoreList saved;
  const auto folder = cleaner::AddToIgnoreList(path_, added, saved);
  EXPECT_EQ(folder.error, IgnoreFileError::Unreadable);
  EXPECT_EQ(cleaner::IgnoreFileErrorText(path_, folder), "File \"" + path_ + "\" cannot be read.");
  // The failed add neither removed nor replaced the folder.
  EXPECT_TRUE(sandbox_.files.DirectoryExists(path_));
}

// Whether a write stops after 20 bytes or is refused outright, the earlier file must stay byte for
// byte. The result is Unwritable, and saved mirrors the file rather than the entry that failed to
// go in.
TEST_F(IgnoreFile, AWriteThatFailsLeavesTheOldFileWhole) {
  const IgnoredEntry first{IgnoreKind::Key, kHkeyClassesRoot, "\\CLSID\\{A}", "", kMoment};
  IgnoreList saved;
  ASSERT_TRUE(cleaner::AddToIgnoreList(path_, first, saved).ok());
  const std::string before = Bytes(path_);
  for (const bool fillsUp : {true, false}) {
    SCOPED_TRACE(fillsUp ? "the disk fills up" : "writing is refused");
    if (fillsUp) {
      // Only 20 bytes of a write to path_ go through. That is fewer than the 28 of the mark and
      // header line, so writing in place would leave a cut-off file.
      sandbox_.files.FailWritesAfter(path_, 20);
    } else {
      sandbox_.files.RefuseWrites(path_);
    }
    const auto result =
        cleaner::AddToIgnoreList(path_, {IgnoreKind::Key, kHkeyClassesRoot, "\\CLSID\\{B}", "", kMoment}, saved);
    EXPECT_EQ(result.error, IgnoreFileError::Unwritable);
    EXPECT_EQ(cleaner::IgnoreFileErrorText(path_, result), "File \"" + path_ + "\" cannot be written.");
    EXPECT_EQ(saved.Entries().size(), 1u) << "what the file still holds";
    EXPECT_EQ(Bytes(path_), before);
  }
}

}  // namespace
