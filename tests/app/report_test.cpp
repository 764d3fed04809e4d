// The problem report: its lines, the file name it is saved under, and the
// bytes written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/app/report.h"
#include "foundation/backends/sandbox/sandbox_system.h"

namespace {

using cleaner::kKindDeleteFile;
using cleaner::kKindDeleteKey;
using cleaner::kKindDeleteValue;
using cleaner::ProblemNode;
using cleaner::ProblemTree;
using cleaner::TRegData;
using found::CheckState;

const std::string kRule(70, '-');

ProblemNode* AddSection(ProblemTree& tree, const std::string& caption, int count) {
  TRegData d;
  d.Caption = caption;
  d.ProblemCount = count;
  return tree.Add(nullptr, d, CheckState::Checked);
}

ProblemNode* AddProblem(ProblemTree& tree, ProblemNode* section, int kind, std::uint32_t root,
                        const std::string& keyPath, const std::string& reason, CheckState check = CheckState::Checked,
                        const std::string& valueName = "") {
  TRegData d;
  d.Kind = kind;
  d.RootKey = root;
  d.KeyPath = keyPath;
  d.ValueName = valueName;
  d.Reason = reason;
  return tree.Add(section, d, check);
}

TEST(ReportLines, TwoSectionsWithThreeAndOneProblemsGiveTwentyTwoLines) {
  ProblemTree tree;
  ProblemNode* a = AddSection(tree, "Registry Integrity", 3);
  AddProblem(tree, a, kKindDeleteKey, found::kHkeyLocalMachine, "\\Software\\Classes\\CLSID\\{0001}",
             "Missing class");
  AddProblem(tree, a, kKindDeleteValue, found::kHkeyCurrentUser, "\\Software\\Run", "Missing file",
             CheckState::Unchecked, "Starter");
  AddProblem(tree, a, kKindDeleteKey, found::kHkeyClassesRoot, "\\.xyz", "Empty key");
  ProblemNode* b = AddSection(tree, "ShortCuts", 1);
  AddProblem(tree, b, kKindDeleteFile, found::kHkeyLocalMachine, "C:\\Documents and Settings\\user\\Desktop\\Old.lnk",
             "Missing target");

  const std::vector<std::string> expected = {
      "Report created on 12/9/2025 by Quorvell Utilities.",
      "",
      "Problems found on your computer: ",
      kRule,
      "Registry Integrity(3 Problems found)",
      "",
      "Section: HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{0001}",
      "Reason : Missing class",
      "",
      "Section: HKEY_CURRENT_USER\\Software\\Run",
      "Reason : Missing file",
      "",
      "Section: HKEY_CLASSES_ROOT\\.xyz",
      "Reason : Empty key",
      "",
      "ShortCuts(1 Problems found)",
      "",
      "Section: C:\\Documents and Settings\\user\\Desktop\\Old.lnk",
      "Reason : Missing target",
      "",
      kRule,
      "Problems found on your computer (Total 4 Problems):",
  };
  EXPECT_EQ(cleaner::ReportLines(tree, "12/9/2025"), expected);
}

TEST(ReportLines, TicksAndCorrectionsDoNotShow) {
  const auto build = [](ProblemTree& tree, CheckState check, int correction) {
    ProblemNode* s = AddSection(tree, "MRU and History Lists", 2);
    for (const char* path : {"\\Software\\A", "\\Software\\B"}) {
      AddProblem(tree, s, kKindDeleteValue, found::kHkeyCurrentUser, path, "Missing file", check)->data.Correction =
          correction;
    }
    s->check = check;
  };
  ProblemTree ticked, unticked;
  build(ticked, CheckState::Checked, 1);
  build(unticked, CheckState::Unchecked, 2);
  const std::vector<std::string> lines = cleaner::ReportLines(unticked, "1/1/2026");
  EXPECT_EQ(lines, cleaner::ReportLines(ticked, "1/1/2026"));
  ASSERT_EQ(lines.size(), 4u + 2 + 2 * 3 + 2);
  EXPECT_EQ(lines[6], "Section: HKEY_CURRENT_USER\\Software\\A");
  EXPECT_EQ(lines.back(), "Problems found on your computer (Total 2 Problems):");
}

TEST(ReportLines, LocationNamesTheRootOnlyForRegistryProblems) {
  struct Case {
    const char* name;
    int kind;
    std::uint32_t root;
    std::string keyPath, valueName, expected;
  };
  const std::vector<Case> cases = {
      {"key under HKLM", kKindDeleteKey, found::kHkeyLocalMachine, "\\Software\\Classes\\CLSID\\{…}", "",
       "Section: HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{…}"},
      {"value without its name", kKindDeleteValue, found::kHkeyCurrentUser, "\\Software\\Run", "Starter",
       "Section: HKEY_CURRENT_USER\\Software\\Run"},
      {"key under HKU", kKindDeleteKey, found::kHkeyUsers, "\\.DEFAULT\\Software\\X", "",
       "Section: HKEY_USERS\\.DEFAULT\\Software\\X"},
      {"shortcut with a root set", kKindDeleteFile, found::kHkeyLocalMachine, "C:\\Start Menu\\Old.lnk", "",
       "Section: C:\\Start Menu\\Old.lnk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemTree tree;
    ProblemNode* s = AddSection(tree, "S", 1);
    AddProblem(tree, s, c.kind, c.root, c.keyPath, "R", CheckState::Checked, c.valueName);
    const std::vector<std::string> lines = cleaner::ReportLines(tree, "d");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[6], c.expected);
    EXPECT_EQ(lines[7], "Reason : R");
  }
}

TEST(ReportLines, SectionCountIsTheRowsFieldAndTheTotalCountsWrittenProblems) {
  ProblemTree tree;
  // After a repair the count is what the repair left, not the rows shown.
  AddProblem(tree, AddSection(tree, "Fonts", 7), kKindDeleteValue, found::kHkeyLocalMachine, "\\F", "R");
  AddSection(tree, "Help Files", 0);
  const std::vector<std::string> lines = cleaner::ReportLines(tree, "d");
  ASSERT_EQ(lines.size(), 4u + 2 + 3 + 2 + 2);
  EXPECT_EQ(lines[4], "Fonts(7 Problems found)");
  EXPECT_EQ(lines[9], "Help Files(0 Problems found)");
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], kRule);
  EXPECT_EQ(lines[12], "Problems found on your computer (Total 1 Problems):");

  const std::vector<std::string> empty = cleaner::ReportLines(ProblemTree{}, "d");
  EXPECT_EQ(empty, (std::vector<std::string>{"Report created on d by Quorvell Utilities.", "",
                                              "Problems found on your computer: ", kRule, kRule,
                                              "Problems found on your computer (Total 0 Problems):"}));
}

TEST(ReportFileName, AppendsTxtUnlessTheExtensionIsTxt) {
  const struct {
    const char* name;
    std::string chosen, expected;
  } cases[] = {
      {"no extension", "C:\\report", "C:\\report.txt"},
      {"other extension", "C:\\report.log", "C:\\report.log.txt"},
      {"txt in mixed case", "C:\\x.TxT", "C:\\x.TxT"},
      {"txt", "report.txt", "report.txt"},
      {"dot in a folder only", "C:\\a.txt\\report", "C:\\a.txt\\report.txt"},
      {"dot in a folder, forward slash", "C:/a.txt/report", "C:/a.txt/report.txt"},
      {"txt not at the end", "C:\\report.txt.bak", "C:\\report.txt.bak.txt"},
      {"trailing dot", "C:\\report.", "C:\\report..txt"},
      {"longer extension", "C:\\report.txts", "C:\\report.txts.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cleaner::ReportFileName(c.chosen), c.expected);
  }
}

class WriteReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.files.AddDrive('c'));
    sandbox_.Install();
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  found::SandboxPlatform sandbox_;
};

TEST_F(WriteReportTest, WritesCodePageLinesEachEndedByCrLf) {
  ASSERT_TRUE(sandbox_.files.WriteFileReplace("C:\\report.txt", "an older, longer report\r\n"));
  std::string error = "untouched";
  // "é" and "€" have a form in the code page, "Ω" and "😀" have none.
  ASSERT_TRUE(cleaner::WriteReport("C:\\report.txt", {"Caf\xC3\xA9 \xE2\x82\xAC", "", "\xCE\xA9x\xF0\x9F\x98\x80y"},
                                   error));
  EXPECT_EQ(Read("C:\\report.txt"), "Caf\xE9 \x80\r\n\r\n?x?y\r\n");
  EXPECT_EQ(error, "untouched");
}

TEST_F(WriteReportTest, WrittenReportHoldsTheListLines) {
  ProblemTree tree;
  AddProblem(tree, AddSection(tree, "S", 1), kKindDeleteFile, 0, "C:\\x.lnk", "R");
  const std::vector<std::string> lines = cleaner::ReportLines(tree, "12/9/2025");
  std::string error;
  ASSERT_TRUE(cleaner::WriteReport("C:\\r.txt", lines, error));
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(Read("C:\\r.txt"), expected);
  EXPECT_EQ(expected.substr(expected.size() - 4), "):\r\n") << "the last line is ended too";
}

TEST_F(WriteReportTest, FailureNamesTheFileAndWritesNothing) {
  std::string error;
  EXPECT_FALSE(cleaner::WriteReport("C:\\missing folder\\report.txt", {"line"}, error));
  EXPECT_EQ(error, "Cannot create file \"C:\\missing folder\\report.txt\".");
  EXPECT_FALSE(sandbox_.files.FileExists("C:\\missing folder\\report.txt"));

  // A file that cannot be replaced keeps its content.
  ASSERT_TRUE(sandbox_.files.WriteFileReplace("C:\\locked.txt", "old"));
  ASSERT_TRUE(sandbox_.files.Lock("C:\\locked.txt"));
  error.clear();
  EXPECT_FALSE(cleaner::WriteReport("C:\\locked.txt", {"new"}, error));
  EXPECT_EQ(error, "Cannot create file \"C:\\locked.txt\".");
  EXPECT_EQ(Read("C:\\locked.txt"), "old");
}

}  // namespace
