// The ignore list on 64-bit Windows (a 64-bit prefix): a class broken in both
// registry views, one view's copy ignored, is still found in the other; the
// ignore list's dialog says which view each entry lies in.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <string>
#include <vector>

#include "cleaner/app/win32/ignoredialog.h"
#include "cleaner/scan/ignorelist.h"
#include "foundation/regviews.h"
#include "scan/scan_fixture.h"
#include "widgets/application.h"
#include "wow64/wow64_fixture.h"

namespace {

using namespace wow64test;

using cleaner::IgnoredEntry;
using cleaner::IgnoreKind;
using found::kHkeyClassesRoot;

constexpr const char* kClass = "\\CLSID\\{C0BA1764-1600-4000-8000-0000000000F1}";
constexpr const char* kClass32 = "\\Wow6432Node\\CLSID\\{C0BA1764-1600-4000-8000-0000000000F1}";

class IgnoredViews : public Wow64 {
 protected:
  void SetUp() override {
    Wow64::SetUp();
    ASSERT_TRUE(found::HasWow32View());
    // The same class, broken, as a 64-bit and a 32-bit installer register it.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      ASSERT_TRUE(RawWriteText(kHkeyClassesRoot, found::Widen(std::string(kClass + 1) + "\\InprocServer32"), view,
                               L"", L"C:\\nowhere\\cobalt-ignored.dll"));
    }
    undo_.Key(kHkeyClassesRoot, kClass);
    undo_.Key(kHkeyClassesRoot, kClass32);
  }

  // Custom Controls, which reads the classes of both views, with `ignored`.
  void Scan(const cleaner::IgnoreList& ignored) {
    host_.problems.Clear();
    host_.items.clear();
    for (const auto& section : cleaner::kSections) host_.items.push_back({section.id, false, section.id == 4});
    bool ended = false;
    auto* scan = new cleaner::TScan(gui_, host_, &host_, ignored);
    scan->FreeOnTerminate = true;
    scan->OnTerminate = [&](found::TThread& t) {
      ended = true;
      ignoredCount_ = static_cast<cleaner::TScan&>(t).IgnoredCount();
      EXPECT_EQ(t.FatalException(), "");
    };
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }, std::chrono::minutes(10)));
  }
  bool Listed(const std::string& keyPath) const {
    bool listed = false;
    host_.problems.ForEach([&](cleaner::ProblemNode& node) {
      listed = listed || (node.parent && found::SameText(node.data.KeyPath, keyPath));
    });
    return listed;
  }

  found::QueueDispatcher gui_;
  scantest::RecordingHost host_;
  int ignoredCount_ = -1;
};

TEST_F(IgnoredViews, AClassIgnoredInOneViewIsStillFoundInTheOther) {
  Scan({});
  ASSERT_TRUE(Listed(kClass));
  ASSERT_TRUE(Listed(kClass32));
  for (const char* ignored : {kClass, kClass32}) {
    SCOPED_TRACE(ignored);
    cleaner::IgnoreList list;
    list.Add({IgnoreKind::Tree, kHkeyClassesRoot, ignored, "", 46000.5});
    Scan(list);
    EXPECT_EQ(Listed(kClass), ignored != kClass);
    EXPECT_EQ(Listed(kClass32), ignored != kClass32);
    EXPECT_EQ(ignoredCount_, 1);
  }
}

TEST_F(IgnoredViews, TheListsDialogShowsTheViewOfEachEntry) {
  const std::string file = found::GlobalVars.TempDir + "cobalt-ignore64.txt";
  undo_.Item(file);
  cleaner::IgnoreList list;
  list.Add({IgnoreKind::Key, kHkeyClassesRoot, kClass, "", 46000.5});
  list.Add({IgnoreKind::Key, kHkeyClassesRoot, kClass32, "", 46000.5});
  list.Add({IgnoreKind::Shortcut, 0, "C:\\users\\Public\\Desktop\\Old.lnk", "", 46000.5});
  ASSERT_TRUE(cleaner::SaveIgnoreList(file, list).ok());

  widgets::Application app;
  widgets::Form owner;
  ASSERT_TRUE(owner.Create({"Owner", 686, 500}));
  cleaner::TfrmIgnoreList dialog;
  ASSERT_TRUE(dialog.Create(&owner, file));
  ASSERT_TRUE(dialog.Load().ok());
  const HWND header = reinterpret_cast<HWND>(SendMessageW(dialog.ListView1.Handle(), LVM_GETHEADER, 0, 0));
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 5) << "location, value, what, view, added";
  std::vector<std::string> shown;
  for (int row = 0; row < dialog.ListView1.Count(); ++row) {
    shown.push_back(dialog.ListView1.ItemText(row, 0) + " " + dialog.ListView1.ItemText(row, 3));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"C:\\users\\Public\\Desktop\\Old.lnk ",
                                             "HKEY_CLASSES_ROOT" + std::string(kClass) + " 64-bit",
                                             "HKEY_CLASSES_ROOT" + std::string(kClass32) + " 32-bit"}));
}

}  // namespace
