// The listing worker: entries handed to the window one by one in the
// registry's order, then the listing completed; nothing reaches a window
// that has let go of the worker.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "uninst_fixture.h"
#include "uninstaller/core/threadfindicon.h"

namespace {

using uninst::ProgramList;
using uninst::TFindIcon;
using uninst::TResultData;
using uninsttest::Date;

// The window's side: appends what it gets and records each call.
class RecordingListing : public uninst::ListingHost {
 public:
  ProgramList list;
  std::vector<int> progress;
  int done = 0;
  int countAtDone = -1;
  // Runs inside each AddEntry, after the entry was appended.
  std::function<void()> onAdd;

  void AddEntry(std::unique_ptr<TResultData> entry, int position) override {
    list.Append(std::move(entry));
    progress.push_back(position);
    if (onAdd) onAdd();
  }
  void ListingDone() override {
    ++done;
    countAtDone = list.Count();
  }
  void IconFound(std::uint64_t id, int index) override {
    iconsBeforeDone += done == 0;
    iconOrder.push_back(id);
    const int position = list.PositionOf(id);
    if (position >= 0) list.At(position)->IconIndex = index;
    if (onIcon) onIcon();
  }
  void IconsDone() override { ++iconsDone; }
  std::vector<std::uint64_t> VisibleEntries() override { return visible; }

  int iconsBeforeDone = 0, iconsDone = 0;
  std::vector<std::uint64_t> iconOrder;
  std::vector<std::uint64_t> visible;
  std::function<void()> onIcon;
};

class Listing : public uninsttest::UninstFixture {
 protected:
  // Starts a listing; `before` runs on the GUI thread right after creation,
  // before any hand-over was taken.
  void RunListing(std::function<void(TFindIcon&)> before = nullptr) { RunListingOn(gui_, before); }
  void RunListingOn(found::GuiDispatcher& gui, std::function<void(TFindIcon&)> before) {
    bool ended = false;
    worker_ = new TFindIcon(gui, &host_);
    worker_->FreeOnTerminate = true;
    worker_->OnTerminate = [&](found::TThread& t) {
      ended = true;
      fatal_ = t.FatalException();
      worker_ = nullptr;
    };
    if (before) before(*worker_);
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }));
  }

  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int i = 0; i < host_.list.Count(); ++i) keys.push_back(host_.list.At(i)->KeyName);
    return keys;
  }

  RecordingListing host_;
  TFindIcon* worker_ = nullptr;
  std::string fatal_;
};

TEST_F(Listing, HandsOverEveryProgramInRegistryOrderThenCompletes) {
  MakeProgram("Delta", "Delta App");
  MakeProgram("alpha", "Alpha App");
  SetText("Beta", "DisplayName", "Not a program");  // no command
  MakeProgram("Charlie", "Charlie App");
  MakeProgram("Echo", "");

  RunListing();
  EXPECT_EQ(fatal_, "");
  // The sandbox enumerates subkeys sorted regardless of case, as a hive does.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"alpha", "Charlie", "Delta", "Echo"}));
  EXPECT_EQ(host_.progress, (std::vector<int>{0, 40, 60, 80})) << "position i of 5 subkeys, Beta skipped";
  EXPECT_EQ(host_.done, 1);
  EXPECT_EQ(host_.countAtDone, 4) << "completed after the last entry";
}

TEST_F(Listing, EveryUninstallKeyIsListedEachEntryWithItsOwnKey) {
  MakeProgram("Same", "Machine Program");
  MakeProgram({found::kHkeyLocalMachine, uninst::kUninstallKey32, "Same"}, "32-bit Program");
  MakeProgram({found::kHkeyCurrentUser, uninst::kUninstallKey, "Mine"}, "User Program");
  RunListing();
  EXPECT_EQ(fatal_, "");
  ASSERT_EQ(host_.list.Count(), 3) << "a key name in two places is two entries";
  struct Expected {
    const char* name;
    found::RootHandle root;
    const char* place;
  };
  const Expected expected[] = {{"Machine Program", found::kHkeyLocalMachine, uninst::kUninstallKey},
                               {"32-bit Program", found::kHkeyLocalMachine, uninst::kUninstallKey32},
                               {"User Program", found::kHkeyCurrentUser, uninst::kUninstallKey}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    const TResultData& e = *host_.list.At(i);
    EXPECT_EQ(e.ProgramName, expected[i].name);
    EXPECT_EQ(e.Root, expected[i].root);
    EXPECT_EQ(e.Place, expected[i].place);
  }
  EXPECT_EQ(host_.progress, (std::vector<int>{0, 33, 67})) << "over the keys of every place";
}

TEST_F(Listing, ProgressIsRoundedToTheNearestPercent) {
  for (const char* key : {"k0", "k1", "k2", "k3", "k4", "k5", "k6"}) MakeProgram(key, key);
  RunListing();
  // i * 100 / 7: 14.29, 28.57, 42.86, 57.14, 71.43, 85.71
  EXPECT_EQ(host_.progress, (std::vector<int>{0, 14, 29, 43, 57, 71, 86}));
}

TEST_F(Listing, DateTextAndNewMarkAreSetOnTheGuiThread) {
  sandbox_.locale.SetNow(Date(2025, 12, 5, 12));
  sandbox_.locale.SetShortDateFormat("dd.MM.yyyy");
  ASSERT_TRUE(sandbox_.files.CreateFolder("C:\\Documents and Settings\\user\\Application Data\\Quorvell"));
  ASSERT_TRUE(sandbox_.files.CreateFolder("C:\\Documents and Settings\\user\\Application Data\\Quorvell\\Tidewell"));
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(uninst::SnapshotPath(), "..Known..\r\n..Recent..\r\n"));

  MakeProgram("Known", "Known");
  SetText("Known", "InstallDate", "20060315");
  MakeProgram("Recent", "Recent");
  SetText("Recent", "InstallDate", "20251204");
  MakeProgram("Unknown", "Unknown");

  RunListing();
  ASSERT_EQ(Keys(), (std::vector<std::string>{"Known", "Recent", "Unknown"}));
  const TResultData& known = *host_.list.At(0);
  const TResultData& recent = *host_.list.At(1);
  const TResultData& unknown = *host_.list.At(2);
  EXPECT_EQ(known.InstalledOnText, "15.03.2006");
  EXPECT_FALSE(known.IsNew);
  EXPECT_EQ(recent.InstalledOnText, "04.12.2025");
  EXPECT_TRUE(recent.IsNew) << "installed yesterday";
  EXPECT_EQ(unknown.InstalledOnText, "") << "no date, no text";
  EXPECT_TRUE(unknown.IsNew) << "not in the snapshot";
  EXPECT_FALSE(unknown.Expanded);
}

TEST_F(Listing, WithoutAnUninstallKeyOnlyCompletes) {
  RunListing();
  EXPECT_EQ(host_.list.Count(), 0);
  EXPECT_EQ(host_.done, 1);
}

TEST_F(Listing, ReadAccessIsEnoughToListButAnUnreadableKeyListsNothing) {
  // A user without administrative rights may read the machine's entries.
  MakeProgram("Foo", "Foo");
  registry_.DenyFullAccess(found::kHkeyLocalMachine, std::string(uninst::kUninstallKey).substr(1));
  registry_.DenyFullAccess(found::kHkeyLocalMachine, uninst::EntryKeyPath("Foo").substr(1));
  RunListing();
  EXPECT_EQ(host_.list.Count(), 1);
  EXPECT_EQ(host_.done, 1);

  host_ = {};
  registry_.DenyRead(found::kHkeyLocalMachine, std::string(uninst::kUninstallKey).substr(1));
  RunListing();
  EXPECT_EQ(host_.list.Count(), 0);
  EXPECT_EQ(host_.done, 1);
}

TEST_F(Listing, AnErrorEndsTheWalkButTheListingStillCompletes) {
  for (const char* key : {"a", "b", "c", "d"}) MakeProgram(key, key);
  host_.onAdd = [&] {
    if (host_.list.Count() == 2) throw std::runtime_error("list full");
  };
  RunListing();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(host_.done, 1);
  EXPECT_EQ(host_.countAtDone, 2);
  EXPECT_EQ(fatal_, "list full") << "the error still reaches the thread's own handling";
}

bool Asked(const std::vector<std::string>& folders, const std::string& folder) {
  return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

TEST_F(Listing, ADetachedWindowGetsNoFurtherEntryAndNoCompletionAndTheWalkStops) {
  uninsttest::EachEntryInItsTurn inTurn;
  for (const char* key : {"a", "b", "c", "d"})
    MakeProgram(key, key, std::string("C:\\Program Files\\") + key + "\\u.exe");
  host_.onAdd = [&] {
    if (host_.list.Count() == 2) worker_->Detach();  // the window closes during a hand-over
  };
  RunListing();
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(host_.done, 0);
  EXPECT_EQ(fatal_, "");
  const std::vector<std::string> asked = files_.FoldersAsked();
  EXPECT_TRUE(Asked(asked, "C:\\Program Files\\b\\"));
  EXPECT_FALSE(Asked(asked, "C:\\Program Files\\c\\")) << "the next entry is not read";
}

// The list is complete before its icons: every entry arrives in walk order
// with the default picture, the listing is done, and only then does each
// entry get its own icon; a window that goes gets nothing further.
TEST_F(Listing, TheListIsCompleteBeforeItsIconsAndEachEndsWithItsOwn) {
  const int count = 12;
  const auto key = [](int i) { return "p" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
  for (int i = 0; i < count; ++i) {
    const std::string extension = ".e" + std::to_string(i);
    MakeFile("C:\\Icons\\" + key(i) + extension);
    sandbox_.shell.SetIconIndex(extension, 100 + i);
    MakeProgram(key(i), key(i));
    SetText(key(i), "DisplayIcon", "C:\\Icons\\" + key(i) + extension);
  }
  std::vector<int> iconsAtDone;
  RunListing();
  ASSERT_EQ(host_.list.Count(), count);
  EXPECT_EQ(host_.countAtDone, count) << "the listing is done with every entry";
  EXPECT_EQ(host_.iconsBeforeDone, 0) << "no icon holds an entry back";
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(host_.list.At(i)->KeyName, key(i));
    EXPECT_EQ(host_.list.At(i)->IconIndex, 100 + i) << key(i);
  }
  EXPECT_EQ(host_.done, 1);
  EXPECT_EQ(host_.iconsDone, 1);

  // The window goes while the icons come: no further icon reaches it.
  host_.list.Clear();
  host_.done = host_.iconsDone = 0;
  host_.iconOrder.clear();
  host_.onIcon = [&] {
    if (host_.iconOrder.size() == 2) worker_->Detach();
  };
  RunListing();
  EXPECT_EQ(host_.list.Count(), count);
  EXPECT_EQ(host_.iconOrder.size(), 2u);
  EXPECT_EQ(host_.iconsDone, 0);
}

// The icons of the entries the window shows come first, the rest in walk order.
TEST_F(Listing, TheShownEntriesGetTheirIconsFirst) {
  const int count = 40;
  const auto key = [](int i) { return "q" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
  for (int i = 0; i < count; ++i) {
    MakeFile("C:\\Icons\\" + key(i) + ".ico");
    MakeProgram(key(i), key(i));
    SetText(key(i), "DisplayIcon", "C:\\Icons\\" + key(i) + ".ico");
  }
  // The window shows the last three entries once the list is complete.
  std::vector<std::uint64_t> shown;
  host_.onAdd = [&] {
    if (host_.list.Count() > count - 3) shown.push_back(host_.list.At(host_.list.Count() - 1)->Id);
  };
  host_.onIcon = [&] { host_.visible = shown; };
  host_.visible = {};
  RunListing();
  ASSERT_EQ(host_.iconOrder.size(), static_cast<size_t>(count));
  // The first step of lookups was chosen before the window said what it shows.
  const std::vector<std::uint64_t> later(host_.iconOrder.begin() + 16, host_.iconOrder.begin() + 19);
  std::vector<std::uint64_t> expected = shown;
  EXPECT_EQ(later, expected) << "after the first step, the shown entries first";
}

TEST_F(Listing, ADetachWhileTheFirstHandOverWaitsDeliversNothing) {
  uninsttest::EachEntryInItsTurn inTurn;
  for (const char* key : {"a", "b", "c"}) MakeProgram(key, key, std::string("C:\\Program Files\\") + key + "\\u.exe");
  RunListingOn(counting_, [&](TFindIcon& worker) {
    ASSERT_TRUE(counting_.AwaitFirstHandOver());
    worker.Detach();
  });
  EXPECT_EQ(host_.list.Count(), 0);
  EXPECT_EQ(host_.done, 0);
  EXPECT_FALSE(Asked(files_.FoldersAsked(), "C:\\Program Files\\b\\"));
}

}  // namespace
