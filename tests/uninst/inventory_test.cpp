// The entry list with its identities and two sort orders, the snapshot file
// and the rule that marks new programs.
#include <string>
#include <vector>

#include "foundation/textfile.h"
#include "uninst_fixture.h"

namespace {

using uninst::ProgramList;
using uninst::SortKey;
using uninsttest::Date;
using uninsttest::Entry;

// Names in list order, so a whole order is compared in one check.
std::vector<std::string> Names(const ProgramList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.At(i)->ProgramName);
  return names;
}
std::vector<std::string> Keys(const ProgramList& list) {
  std::vector<std::string> keys;
  for (int i = 0; i < list.Count(); ++i) keys.push_back(list.At(i)->KeyName);
  return keys;
}

// Append returns the new position; identities are nonzero and distinct, follow their entry to a
// new position after another is removed, and are never reused after Clear.
TEST(ProgramList, IdentitiesAreUniqueAndFollowTheirEntryThroughRemovalAndClear) {
  ProgramList list;
  EXPECT_EQ(list.Append(Entry("A")), 0);
  EXPECT_EQ(list.Append(Entry("B")), 1);
  EXPECT_EQ(list.Append(Entry("C")), 2);
  const std::uint64_t a = list.At(0)->Id, b = list.At(1)->Id, c = list.At(2)->Id;
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);

  list.Remove(0);
  EXPECT_EQ(list.PositionOf(a), -1);
  EXPECT_EQ(list.PositionOf(b), 0);
  EXPECT_EQ(list.PositionOf(c), 1);
  // Positions outside 0..Count-1 are ignored by Remove and give nullptr from At.
  list.Remove(5);  // outside: nothing happens
  list.Remove(-1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(list.At(2), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.Append(Entry("D"));
  EXPECT_EQ(list.PositionOf(b), -1) << "a cleared entry's identity names nothing";
  EXPECT_EQ(list.PositionOf(c), -1);
  const std::uint64_t d = list.At(0)->Id;
  EXPECT_TRUE(d != a && d != b && d != c) << "identities are never reused";
}

// Only ASCII letters are folded and the rest is compared as bytes: '7' (0x37) sorts before 'A'
// (0x41), "Alpha" before "alpha2" as its prefix, and the É bytes (C3 89) before the é bytes (C3
// A9) since 0x89 < 0xA9.
TEST(ProgramList, NameOrderFoldsOnlyLettersAndComparesBytes) {
  const std::string eclair =
      "\xC3\xA9"
      "clair";  // é: C3 A9
  const std::string etude =
      "\xC3\x89"
      "tude";  // É: C3 89, not folded to é nor é to É
  ProgramList list;
  for (const std::string& name :
       {std::string("beta"), std::string("_under"), eclair, std::string("Zulu"), etude, std::string("alpha2"),
        std::string("7-Zip"), std::string("Alpha"), std::string("[x]")}) {
    list.Append(Entry(name));
  }
  list.Sort(SortKey::Name);
  // "_" (0x5F) and "[" (0x5B) follow "Z" (0x5A); bytes above 0x7F come last.
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"7-Zip", "Alpha", "alpha2", "beta", "Zulu", "[x]", "_under", etude, eclair}));
}

TEST(ProgramList, SortKeepsEqualEntriesInTheirOrderAndCollapsesEveryRow) {
  // Enough rows that an unstable sort would show it.
  ProgramList list;
  std::vector<std::string> sameKeys;
  const char* spellings[] = {"Same", "SAME", "same", "sAmE"};
  for (int i = 0; i < 40; ++i) {
    const std::string key = "k" + std::to_string(i);
    // Keys k0, k5 through k35 get "Other"; the other 32 keys get "Same" in four casings, which
    // fold equal and sort after "Other" since 'o' < 's'.
    if (i % 5 == 0) {
      list.Append(Entry("Other", 0, key));
    } else {
      list.Append(Entry(spellings[i % 4], 0, key));
      sameKeys.push_back(key);
    }
  }
  std::vector<std::string> others;
  for (int i = 0; i < 40; i += 5) others.push_back("k" + std::to_string(i));
  // The expected order is the eight "Other" keys and then the rest, each group in insertion order,
  // which only a stable sort gives.
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), sameKeys.begin(), sameKeys.end());

  // Sorting must collapse every expanded row, under either sort key.
  for (int i = 0; i < list.Count(); ++i) list.At(i)->Expanded = true;
  list.Sort(SortKey::Name);
  EXPECT_EQ(Keys(list), expected);
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.At(i)->Expanded) << i;

  list.At(0)->Expanded = true;
  // Every date is zero, so the date sort must keep the name sort's order.
  list.Sort(SortKey::InstallDate);
  EXPECT_EQ(Keys(list), expected) << "all undated: order kept";
  EXPECT_FALSE(list.At(0)->Expanded);
}

// Newest first and zero dates last in insertion order; moments less than a millisecond apart count
// as equal and keep their order, so "moment" stays before "moment+0.6ms" while "moment+2.5ms"
// moves ahead of both.
TEST(ProgramList, InstallDateOrderIsNewestFirstWithUndatedLastAndAMillisecondTolerance) {
  constexpr double kMs = 1.0 / 86400000;
  const double d = Date(2006, 3, 15, 10, 30);
  ProgramList list;
  list.Append(Entry("undated1", 0));
  list.Append(Entry("old", Date(1999, 1, 1)));
  list.Append(Entry("moment", d));
  list.Append(Entry("moment+0.6ms", d + 0.6 * kMs));  // the same moment read twice
  list.Append(Entry("undated2", 0));
  list.Append(Entry("new", Date(2025, 12, 1)));
  list.Append(Entry("moment+2.5ms", d + 2.5 * kMs));
  list.Sort(SortKey::InstallDate);
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"new", "moment+2.5ms", "moment", "moment+0.6ms", "old", "undated1", "undated2"}));
}

// Moments 0.6 ms apart: each is "equal" to its neighbour, yet the chain spans
// 4.2 ms. No entry may end up after one it is a millisecond or more newer than.
TEST(ProgramList, InstallDateOrderHoldsAcrossAChainOfNearMoments) {
  constexpr double kMs = 1.0 / 86400000;
  const double d = Date(2006, 3, 15, 10, 30);
  ProgramList list;
  // Step 4 is appended before step 3, so the input is not already in order.
  for (int step : {0, 1, 2, 4, 3, 5, 6, 7}) list.Append(Entry("m" + std::to_string(step), d + 0.6 * step * kMs));
  list.Sort(SortKey::InstallDate);
  for (int i = 0; i < list.Count(); ++i) {
    for (int j = i + 1; j < list.Count(); ++j) {
      // For each pair, the entry listed later must be less than a millisecond newer than the one
      // listed before it.
      EXPECT_LT(list.At(j)->InstalledOn - list.At(i)->InstalledOn, kMs)
          << list.At(j)->ProgramName << " is listed after the older " << list.At(i)->ProgramName;
    }
  }
}

TEST(IsNewEntry, SnapshotAndDateRules) {
  // The key is searched for as a plain, case-sensitive substring, so "Foo" is found inside
  // "..FooBar..".
  const std::string snapshot = "..FooBar..\r\n..Known..\r\n";
  struct Case {
    const char* name;
    std::string snapshot;
    std::string key;
    double installedOn;
    double today;
    bool isNew;
  };
  const double today = Date(2025, 12, 5, 9);
  // With a snapshot, a key missing from it is new; with an empty one, only the date decides. A
  // date in today's month and year is new if it is at most two days back or later in the month
  // (3rd vs 5th new, 3rd vs 6th not); a date in another month or year is not new, and a matching
  // date makes even a known key new.
  const Case cases[] = {
      {"missing from the snapshot", snapshot, "Other", 0, today, true},
      {"known key", snapshot, "Known", 0, today, false},
      {"a bare substring of a longer key counts as known", snapshot, "Foo", 0, today, false},
      {"the search is case-sensitive", snapshot, "known", 0, today, true},
      {"first run: no snapshot, no date", "", "Other", 0, today, false},
      {"dated the 3rd, today the 5th", "", "Other", Date(2025, 12, 3), today, true},
      {"dated the 3rd late, today the 5th early", "", "Other", Date(2025, 12, 3, 23, 59), Date(2025, 12, 5, 0, 1),
       true},
      {"dated the 3rd, today the 6th", "", "Other", Date(2025, 12, 3), Date(2025, 12, 6), false},
      {"dated the 30th of last month, today the 1st", "", "Other", Date(2025, 11, 30), Date(2025, 12, 1), false},
      {"dated later this month", "", "Other", Date(2025, 12, 20), today, true},
      {"same day a year ago", "", "Other", Date(2024, 12, 5), today, false},
      {"known but installed yesterday", snapshot, "Known", Date(2025, 12, 4), today, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uninst::IsNewEntry(c.snapshot, c.key, c.installedOn, c.today), c.isNew);
  }
}

class Snapshot : public uninsttest::UninstFixture {};

TEST_F(Snapshot, WrittenAsOneDottedLinePerEntryAndReadBackWhole) {
  // The snapshot lives under the application-data root, and a missing file reads as empty text.
  EXPECT_EQ(uninst::SnapshotPath(), std::string(uninsttest::kAppData) + "Quorvell\\Tidewell\\Last.txt");
  EXPECT_EQ(uninst::ReadSnapshot(), "") << "missing file";

  ProgramList list;
  list.Append(Entry("B prog", 0, "{GUID-B}"));
  list.Append(Entry("A prog", 0, "Akey"));
  ASSERT_TRUE(uninst::WriteSnapshot(list)) << "the folders are made";
  std::string bytes;
  ASSERT_TRUE(sandbox_.files.ReadWholeFile(uninst::SnapshotPath(), bytes));
  // Each key is written as "..key.." plus CRLF, in list order and unsorted.
  EXPECT_EQ(bytes, "..{GUID-B}..\r\n..Akey..\r\n");
  EXPECT_EQ(uninst::ReadSnapshot(), "..{GUID-B}..\r\n..Akey..\r\n");

  // The entries the list does not show are known all the same.
  ProgramList hidden;
  hidden.Append(Entry("C prog", 0, "Ckey"));
  // Keys from the second list follow those of the shown list.
  ASSERT_TRUE(uninst::WriteSnapshot(list, &hidden));
  EXPECT_EQ(uninst::ReadSnapshot(), "..{GUID-B}..\r\n..Akey..\r\n..Ckey..\r\n");

  list.Clear();
  // An empty list rewrites the file to zero bytes, leaving no old content.
  ASSERT_TRUE(uninst::WriteSnapshot(list));
  ASSERT_TRUE(sandbox_.files.ReadWholeFile(uninst::SnapshotPath(), bytes));
  EXPECT_EQ(bytes, "") << "rewritten whole";
}

}  // namespace
