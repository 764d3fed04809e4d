// Find Next over the list, the exported list of programs, and the rows of
// the support information window.
#include "uninstaller/core/listservices.h"

#include <string>
#include <vector>

#include "uninst_fixture.h"

// Row comparison and printing for the expectations, found by argument lookup.
namespace uninst {
bool operator==(const SupportRow& a, const SupportRow& b) {
  return a.stepRows == b.stepRows && a.caption == b.caption && a.value == b.value && a.link == b.link &&
         a.trailingRows == b.trailingRows;
}
std::ostream& operator<<(std::ostream& os, const SupportRow& r) {
  return os << "{" << r.stepRows << ", \"" << r.caption << "\", \"" << r.value << "\", \"" << r.link << "\", "
            << r.trailingRows << "}";
}
}  // namespace uninst

namespace {

using uninst::ProgramList;
using uninst::SupportRow;
using uninsttest::Entry;

const std::string kRule(70, '-');

ProgramList ListOf(const std::vector<std::string>& names) {
  ProgramList list;
  for (const std::string& name : names) list.Append(Entry(name));
  return list;
}

TEST(FindNextProgram, StepsThroughMatchesFoldingOnlyLetters) {
  const ProgramList list = ListOf({"Zip Tool", "Canada Tax", "Readme", "ADAPTER Setup", "ad a", "Adam",
                                   "\xC3\x89"
                                   "diteur"});
  int start = 0;
  std::vector<int> found;
  while (const std::optional<int> at = uninst::FindNextProgram(list, "ada", start, list.Count())) {
    found.push_back(*at);
    start = *at + 1;
  }
  EXPECT_EQ(found, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(uninst::FindNextProgram(list, "ada", 0, list.Count()), 1) << "the next search starts over from the top";
  EXPECT_EQ(uninst::FindNextProgram(list, "ADA", 2, list.Count()), 3);
  EXPECT_EQ(uninst::FindNextProgram(list,
                                    "\xC3\xA9"
                                    "dit",
                                    0, list.Count()),
            std::nullopt)
      << "only a-z fold";
  EXPECT_EQ(uninst::FindNextProgram(list,
                                    "\xC3\x89"
                                    "DIT",
                                    0, list.Count()),
            6);
  EXPECT_EQ(uninst::FindNextProgram(list, "", 0, list.Count()), std::nullopt) << "an empty text matches nothing";
  EXPECT_EQ(uninst::FindNextProgram(list, "zip", 7, list.Count()), std::nullopt) << "past the end";
  EXPECT_EQ(uninst::FindNextProgram(list, "zip", -3, list.Count()), 0);
  EXPECT_EQ(uninst::FindNextProgram(ProgramList(), "a", 0, 0), std::nullopt);
}

// While a listing runs the list shows its first rows only: a program beyond
// them is not found (it would be selected unseen), nor one past the list.
TEST(FindNextProgram, FindsOnlyAmongTheRowsShown) {
  const ProgramList list = ListOf({"Alpha", "Beta", "Gamma Tool", "Delta Tool"});
  EXPECT_EQ(uninst::FindNextProgram(list, "tool", 0, 3), 2);
  EXPECT_EQ(uninst::FindNextProgram(list, "delta", 0, 3), std::nullopt);
  EXPECT_EQ(uninst::FindNextProgram(list, "delta", 0, 4), 3);
  EXPECT_EQ(uninst::FindNextProgram(list, "delta", 0, 9), 3);
  EXPECT_EQ(uninst::FindNextProgram(list, "alpha", 0, 0), std::nullopt);
}

TEST(ExportList, EmptyListGivesTheHeaderBothRulesAndTotalZero) {
  EXPECT_EQ(uninst::ExportListLines(ProgramList(), "3/15/2006"),
            (std::vector<std::string>{"Report created on 3/15/2006 by Quorvell Utilities.", "",
                                      "Programs installed on your computer (Total 0 Programs):", kRule, kRule,
                                      "Programs installed on your computer (Total 0 Programs):"}));
}

TEST(ExportList, NamesInTheListsCurrentOrder) {
  ProgramList list = ListOf({"Beta", "alpha", "", "Gamma"});
  list.Sort(uninst::SortKey::Name);
  EXPECT_EQ(
      uninst::ExportListLines(list, "15.03.2006"),
      (std::vector<std::string>{"Report created on 15.03.2006 by Quorvell Utilities.", "",
                                "Programs installed on your computer (Total 4 Programs):", kRule, "", "alpha", "Beta",
                                "Gamma", kRule, "Programs installed on your computer (Total 4 Programs):"}));
}

TEST(ExportList, FileNameGetsTxtUnlessItHasIt) {
  struct Case {
    const char* chosen;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\list.txt", "C:\\list.txt"},
      {"C:\\list.TxT", "C:\\list.TxT"},
      {"C:\\list", "C:\\list.txt"},
      {"C:\\list.log", "C:\\list.log.txt"},
      {"C:\\my.txt\\list", "C:\\my.txt\\list.txt"},
      {"C:\\list.txt.bak", "C:\\list.txt.bak.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(uninst::ExportFileName(c.chosen), c.name);
  }
}

TEST(IsLinkText, LinkRules) {
  struct Case {
    const char* text;
    bool link;
  };
  const Case cases[] = {
      {"http://www.example.com", true},
      {"Visit HTTP://EXAMPLE.COM/help", true},
      {"hTtP://x", true},
      {"https://secure.example.com", true},
      {"Visit HTTPS://EXAMPLE.COM/help", true},
      {"httpsx://example.com", false},
      {"C:\\Program Files\\Foo\\readme.txt", true},
      {"  d:\\setup\\readme.txt ", true},
      {"C:readme.txt", false},
      {"\\\\server\\share\\readme.txt", false},
      {"file://server/share/doc.htm", true},
      {"FILE:///C:/doc.htm", true},
      {"www.example.com", true},
      {"WwW.example.com", true},
      {"   www.example.com", true},
      {"example.com", false},
      {"support@example.com", false},
      {"Call www.example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(uninst::IsLinkText(c.text), c.link);
  }
}

class SupportInfo : public uninsttest::UninstFixture {
 protected:
  uninst::TResultData EntryFor(const std::string& key, const std::string& folder = "") {
    uninst::TResultData e;
    e.KeyName = key;
    e.InstallFolder = folder;
    return e;
  }
};

TEST_F(SupportInfo, NameAndFolderOnlyGiveOneFolderRowAfterABlankRow) {
  SetText("Foo", "DisplayName", "Foo Editor");
  const uninst::SupportInfo info = uninst::ReadSupportInfo(EntryFor("Foo", "C:\\Program Files\\Foo\\"));
  EXPECT_TRUE(info.keyOpened);
  EXPECT_EQ(info.displayName, "Foo Editor");
  EXPECT_EQ(info.rows,
            (std::vector<SupportRow>{{2, "InstallLocation:", "C:\\Program Files\\Foo", "C:\\Program Files\\Foo", 1}}));
  EXPECT_EQ(info.stoppedAt, "");
}

TEST_F(SupportInfo, EveryRowInOrderWithItsStepAndLink) {
  SetText("Full", "DisplayName", "Full");
  SetText("Full", "Publisher", "Foo Corp");
  SetText("Full", "URLInfoAbout", " HTTP://Foo.example ");
  SetText("Full", "DisplayVersion", "1.2");
  SetText("Full", "Contact", "support@foo.example");
  SetText("Full", "Helplink", "www.foo.example/help");
  SetText("Full", "Readme", "C:\\Program Files\\Foo\\readme.txt");
  SetText("Full", "UrlupdateInfo", "foo.example/update");
  SetText("Full", "Comments", "Nice");
  SetText("Full", "ProductId", "123-456");
  SetText("Full", "RegCompany", "Acme");
  SetText("Full", "RegOwner", "Jo");
  const uninst::SupportInfo info = uninst::ReadSupportInfo(EntryFor("Full", "D:\\Foo\\"));
  EXPECT_EQ(info.rows,
            (std::vector<SupportRow>{
                {0, "Publisher:", "Foo Corp", "HTTP://Foo.example", 0},
                {1, "Version:", "1.2", "", 0},
                {1, "Contact:", "support@foo.example", "", 0},
                {1, "Support Information:", "www.foo.example/help", "www.foo.example/help", 0},
                {1, "Readme:", "C:\\Program Files\\Foo\\readme.txt", "C:\\Program Files\\Foo\\readme.txt", 0},
                {1, "Product Updates:", "foo.example/update", "", 0},
                {2, "Comments:", "Nice", "", 0},
                {2, "Product ID:", "123-456", "", 0},
                {1, "Registered Company:", "Acme", "", 0},
                {1, "Registered Owner:", "Jo", "", 0},
                {2, "InstallLocation:", "D:\\Foo", "D:\\Foo", 1},
            }));
}

TEST_F(SupportInfo, PublisherLinkComesFromTheAboutAddress) {
  struct Case {
    const char* name;
    const char* about;  // null: no value
    const char* link;
  };
  const Case cases[] = {
      {"web address in any case", "hTTp://foo.example", "hTTp://foo.example"},
      {"no address", nullptr, ""},
      {"empty address", "", ""},
      {"an address that passes no test", "foo.example", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "Pub" + std::to_string(n++);
    SetText(key, "Publisher", "http://publisher.example");
    if (c.about) SetText(key, "URLInfoAbout", c.about);
    const uninst::SupportInfo info = uninst::ReadSupportInfo(EntryFor(key));
    EXPECT_EQ(info.rows, (std::vector<SupportRow>{{0, "Publisher:", "http://publisher.example", c.link, 0}}));
    EXPECT_EQ(info.displayName, "") << "the window keeps its placeholder names";
  }
}

TEST_F(SupportInfo, ComesFromTheEntrysOwnKey) {
  const auto places = uninsttest::EntryPlaces("Same");
  for (const auto& p : places) {
    SetText(p.key, "DisplayName", p.name);
    SetText(p.key, "DisplayVersion", std::string(p.name) + " 1.0");
  }
  for (const auto& p : places) {
    SCOPED_TRACE(p.name);
    const uninst::SupportInfo info = uninst::ReadSupportInfo(*uninsttest::ListedEntry(p.key, p.name));
    EXPECT_TRUE(info.keyOpened);
    EXPECT_EQ(info.displayName, p.name);
    EXPECT_EQ(info.rows, (std::vector<SupportRow>{{1, "Version:", std::string(p.name) + " 1.0", "", 0}}));
  }
}

TEST_F(SupportInfo, RegistrationBlockOpensWithABlankRowBeforeItsFirstRow) {
  SetText("Owner", "RegOwner", "Jo");
  SetText("Owner", "Comments", "");
  EXPECT_EQ(uninst::ReadSupportInfo(EntryFor("Owner")).rows,
            (std::vector<SupportRow>{{2, "Registered Owner:", "Jo", "", 0}}));
  SetText("Company", "RegCompany", "Acme");
  SetText("Company", "RegOwner", "Jo");
  EXPECT_EQ(
      uninst::ReadSupportInfo(EntryFor("Company")).rows,
      (std::vector<SupportRow>{{2, "Registered Company:", "Acme", "", 0}, {1, "Registered Owner:", "Jo", "", 0}}));
}

TEST_F(SupportInfo, AValueThatIsNotTextEndsTheFilling) {
  struct Case {
    const char* name;
    const char* notText;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"Readme", "Readme", {"Publisher:", "Version:"}},
      {"the about address: its publisher row is not added", "URLInfoAbout", {}},
      {"RegCompany after a product id",
       "RegCompany",
       {"Publisher:", "Version:", "Readme:", "Product Updates:", "Product ID:"}},
      {"DisplayName", "DisplayName", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "Typed" + std::to_string(n++);
    SetText(key, "DisplayName", "Typed");
    SetText(key, "Publisher", "Foo Corp");
    SetText(key, "URLInfoAbout", "http://foo.example");
    SetText(key, "DisplayVersion", "1.0");
    SetText(key, "Readme", "readme.txt");
    SetText(key, "UrlupdateInfo", "http://foo.example/update");
    SetText(key, "ProductId", "123");
    SetText(key, "RegCompany", "Acme");
    SetText(key, "RegOwner", "Jo");
    SetDword(key, c.notText, 1);
    const uninst::SupportInfo info = uninst::ReadSupportInfo(EntryFor(key, "C:\\Program Files\\Typed\\"));
    std::vector<std::string> captions;
    for (const SupportRow& row : info.rows) captions.push_back(row.caption);
    EXPECT_EQ(captions, c.captions) << "no install folder row either";
    EXPECT_EQ(info.stoppedAt, c.notText);
  }
}

TEST_F(SupportInfo, AKeyThatCannotBeOpenedShowsNothing) {
  const uninst::SupportInfo info = uninst::ReadSupportInfo(EntryFor("Gone", "C:\\Program Files\\Gone\\"));
  EXPECT_FALSE(info.keyOpened);
  EXPECT_EQ(info.displayName, "");
  EXPECT_TRUE(info.rows.empty());
}

}  // namespace
