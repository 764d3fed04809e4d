// The size of one program: its "EstimatedSize", else its folder's files, as
// a megabyte text; and the size worker's hand-over to its own entry.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uninst_fixture.h"
#include "uninstaller/core/threadgetsize.h"

namespace {

using uninst::ProgramList;
using uninst::TGetSize;
using uninsttest::Entry;

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

class Size : public uninsttest::UninstFixture {};

TEST_F(Size, SizeText) {
  const std::string folder = "C:\\Program Files\\Sized\\";
  MakeFile(folder + "a.bin", 1048576);
  MakeFile(folder + "sub\\deeper\\b.bin", 524288);  // with a.bin: 1,572,864 bytes
  const std::string tiny = "C:\\Program Files\\Tiny\\";
  MakeFile(tiny + "t.txt", 300);
  const std::string empty = "C:\\Program Files\\Empty\\";
  MakeFolder(empty);

  struct Case {
    const char* name;
    std::function<void(const std::string& key)> set;
    std::string folder;
    std::string text;
  };
  const Case cases[] = {
      {"EstimatedSize in kilobytes", [&](const std::string& k) { SetDword(k, "EstimatedSize", 2048); }, "", "2.0MB"},
      {"EstimatedSize wins over the folder", [&](const std::string& k) { SetDword(k, "EstimatedSize", 2048); }, folder,
       "2.0MB"},
      {"one kilobyte shows as 0.0", [&](const std::string& k) { SetDword(k, "EstimatedSize", 1); }, "", "0.0MB"},
      {"EstimatedSize 0: the folder is measured", [&](const std::string& k) { SetDword(k, "EstimatedSize", 0); },
       folder, "1.5MB"},
      {"no EstimatedSize: the folder with its subfolders", [](const std::string&) {}, folder, "1.5MB"},
      {"EstimatedSize as text: the folder", [&](const std::string& k) { SetText(k, "EstimatedSize", "2048"); }, folder,
       "1.5MB"},
      {"a few hundred bytes", [](const std::string&) {}, tiny, "0.0MB"},
      {"an empty folder", [](const std::string&) {}, empty, ""},
      {"a missing folder", [](const std::string&) {}, "C:\\Gone\\", ""},
      {"no folder", [](const std::string&) {}, "", ""},
      {"a negative EstimatedSize: no size and no walk",
       [&](const std::string& k) { SetDword(k, "EstimatedSize", static_cast<std::int32_t>(0x80000000u)); }, folder, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "Size" + std::to_string(n++);
    MakeProgram(key, key);
    c.set(key);
    EXPECT_EQ(uninst::SizeTextFor(key, c.folder), c.text);
  }
  EXPECT_EQ(uninst::SizeTextFor("NoSuchKey", folder), std::nullopt) << "no result at all";
}

TEST_F(Size, FoldersOfTwoGibibytesAndMoreShowTheirSize) {
  const std::string folder = "C:\\Program Files\\Huge\\";
  MakeFile(folder + "disc1.img");
  MakeFile(folder + "data\\disc2.img");
  files_.SetSize(folder + "disc1.img", 3 * kGiB);
  files_.SetSize(folder + "data\\disc2.img", 2 * kGiB + 512 * 1024 * 1024);
  MakeProgram("Huge", "Huge");
  EXPECT_EQ(uninst::SizeTextFor("Huge", folder), "5632.0MB");

  files_.SetSize(folder + "data\\disc2.img", 0);
  files_.SetSize(folder + "disc1.img", 4 * kGiB);
  EXPECT_EQ(uninst::SizeTextFor("Huge", folder), "4096.0MB") << "not cut to its low 32 bits";
}

TEST_F(Size, MegabyteTextUsesTheUsersDecimalSeparator) {
  sandbox_.locale.SetDecimalSeparator(",");
  EXPECT_EQ(uninst::MegabyteText(1.5), "1,5MB");
  MakeProgram("Comma", "Comma");
  SetDword("Comma", "EstimatedSize", 1536);
  EXPECT_EQ(uninst::SizeTextFor("Comma", ""), "1,5MB");
  sandbox_.locale.SetDecimalSeparator("\xC2\xB7");  // a separator of more than one byte
  EXPECT_EQ(uninst::MegabyteText(12.0),
            "12\xC2\xB7"
            "0MB");
}

TEST_F(Size, MegabyteTextRounding) {
  struct Case {
    double megabytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.0MB"},       {0.04, "0.0MB"},    {0.05, "0.1MB"},
      {0.25, "0.3MB"},    {1.94, "1.9MB"},    {1.96, "2.0MB"},
      {99.95, "100.0MB"}, {5632, "5632.0MB"}, {2097151.9990234375, "2097152.0MB"},  // 2^31 - 1 kilobytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.megabytes);
    EXPECT_EQ(uninst::MegabyteText(c.megabytes), c.text);
  }
}

// The window's side: the size lands on the entry with that identity, if listed.
class RecordingSize : public uninst::SizeHost {
 public:
  explicit RecordingSize(ProgramList& list) : list_(list) {}
  std::vector<std::uint64_t> ids;
  void SizeFound(std::uint64_t entryId, const std::string& sizeText) override {
    ids.push_back(entryId);
    const int position = list_.PositionOf(entryId);
    if (position >= 0) list_.At(position)->SizeText = sizeText;
  }

 private:
  ProgramList& list_;
};

class SizeWorker : public uninsttest::UninstFixture {
 protected:
  // Starts a size worker for the entry at `position`; `before` runs on the
  // GUI thread before any hand-over is taken.
  void Measure(int position, std::function<void(TGetSize&)> before = nullptr) { MeasureOn(gui_, position, before); }
  void MeasureOn(found::GuiDispatcher& gui, int position, std::function<void(TGetSize&)> before) {
    bool ended = false;
    auto* worker = new TGetSize(gui, &host_, *list_.At(position));
    worker->FreeOnTerminate = true;
    worker->OnTerminate = [&](found::TThread&) { ended = true; };
    if (before) before(*worker);
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }));
  }

  ProgramList list_;
  RecordingSize host_{list_};
};

TEST_F(SizeWorker, TheSizeLandsOnItsOwnEntryAfterTheListWasSorted) {
  MakeProgram("Zed", "Zed");
  SetDword("Zed", "EstimatedSize", 3072);
  MakeProgram("Abc", "Abc");
  SetDword("Abc", "EstimatedSize", 1024);
  list_.Append(Entry("Zed"));
  list_.Append(Entry("Abc"));
  const std::uint64_t zed = list_.At(0)->Id;

  Measure(0, [&](TGetSize&) { list_.Sort(uninst::SortKey::Name); });
  EXPECT_EQ(host_.ids, std::vector<std::uint64_t>{zed});
  EXPECT_EQ(list_.At(0)->ProgramName, "Abc");
  EXPECT_EQ(list_.At(0)->SizeText, "");
  EXPECT_EQ(list_.At(1)->SizeText, "3.0MB");
}

TEST_F(SizeWorker, EachEntryIsMeasuredFromItsOwnKey) {
  const auto places = uninsttest::EntryPlaces("Same");
  for (size_t i = 0; i < places.size(); ++i) {
    MakeProgram(places[i].key, places[i].name);
    SetDword(places[i].key, "EstimatedSize", 1024 * static_cast<std::int32_t>(i + 1));
    list_.Append(uninsttest::ListedEntry(places[i].key, places[i].name));
  }
  for (size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(places[i].name);
    Measure(static_cast<int>(i));
    EXPECT_EQ(list_.At(static_cast<int>(i))->SizeText, std::to_string(i + 1) + ".0MB");
  }
}

TEST_F(SizeWorker, ASizeForAnEntryThatIsGoneLandsNowhere) {
  MakeProgram("Old", "Old");
  SetDword("Old", "EstimatedSize", 1024);
  list_.Append(Entry("Old"));
  Measure(0, [&](TGetSize&) {
    list_.Clear();  // a Refresh
    list_.Append(Entry("New"));
  });
  ASSERT_EQ(host_.ids.size(), 1u);
  EXPECT_EQ(list_.At(0)->SizeText, "") << "the new entry at the old position keeps no foreign size";
}

TEST_F(SizeWorker, TheFolderTakenAtCreationIsMeasured) {
  MakeProgram("Folder", "Folder");
  MakeFile("C:\\Program Files\\Folder\\f.bin", 1572864);
  list_.Append(Entry("Folder"));
  list_.At(0)->InstallFolder = "C:\\Program Files\\Folder\\";
  Measure(0, [&](TGetSize&) { list_.At(0)->InstallFolder = "C:\\Elsewhere\\"; });
  EXPECT_EQ(list_.At(0)->SizeText, "1.5MB");
}

TEST_F(SizeWorker, AKeyThatCannotBeOpenedGivesNoHandOver) {
  list_.Append(Entry("Deleted"));
  list_.At(0)->SizeText = "9.9MB";
  Measure(0);
  EXPECT_TRUE(host_.ids.empty());
  EXPECT_EQ(list_.At(0)->SizeText, "9.9MB") << "kept as it was";
}

TEST_F(SizeWorker, ADetachedWindowGetsNoSize) {
  MakeProgram("Prog", "Prog");
  SetDword("Prog", "EstimatedSize", 1024);
  list_.Append(Entry("Prog"));
  MeasureOn(counting_, 0, [&](TGetSize& worker) {
    ASSERT_TRUE(counting_.AwaitFirstHandOver());  // the size is known and waits for the GUI thread
    worker.Detach();
  });
  EXPECT_TRUE(host_.ids.empty());
  EXPECT_EQ(list_.At(0)->SizeText, "");
}

}  // namespace
