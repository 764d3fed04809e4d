// Where 64-bit Windows keeps the 32-bit copy of a key, told from its path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "foundation/regviews.h"

namespace {

using found::kHkeyClassesRoot;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;
using found::kHkeyUsers;
using found::RegView;

struct Case {
  const char* name;
  found::RootHandle root;
  std::string path;
  std::optional<std::string> wow32;  // nullopt: shared, or in the 32-bit view already
  RegView view;
  bool sharedCopy;
};

TEST(RegViews, EachPathHasItsCopyInThe32BitViewUnlessTheViewsShareIt) {
  const Case cases[] = {
      {"machine software", kHkeyLocalMachine, "\\SOFTWARE\\Northwind", "\\SOFTWARE\\Wow6432Node\\Northwind",
       RegView::Native, false},
      {"software itself", kHkeyLocalMachine, "SOFTWARE", "SOFTWARE\\Wow6432Node", RegView::Native, false},
      {"uninstall entries", kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X",
       "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X", RegView::Native, false},
      {"case kept", kHkeyLocalMachine, "\\software\\microsoft\\windows\\currentversion\\run",
       "\\software\\Wow6432Node\\microsoft\\windows\\currentversion\\run", RegView::Native, false},
      {"app paths are shared", kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\a.exe",
       std::nullopt, RegView::Native, false},
      {"NT fonts are shared", kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
       std::nullopt, RegView::Native, false},
      {"the other fonts are not", kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\fonts",
       "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\fonts", RegView::Native, false},
      {"a shared key's parent is not", kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
       "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion", RegView::Native, false},
      {"policies", kHkeyLocalMachine, "\\SOFTWARE\\Policies\\Vendor", std::nullopt, RegView::Native, false},
      {"a name that only begins like a shared one", kHkeyLocalMachine, "\\SOFTWARE\\PoliciesOfMine",
       "\\SOFTWARE\\Wow6432Node\\PoliciesOfMine", RegView::Native, false},
      {"machine classes: a class id", kHkeyLocalMachine, "\\SOFTWARE\\Classes\\CLSID\\{1}",
       "\\SOFTWARE\\Classes\\Wow6432Node\\CLSID\\{1}", RegView::Native, false},
      {"machine classes: a file type", kHkeyLocalMachine, "\\SOFTWARE\\Classes\\.txt", std::nullopt, RegView::Native,
       false},
      {"classes root: class ids", kHkeyClassesRoot, "\\CLSID\\{1}\\InprocServer32",
       "\\Wow6432Node\\CLSID\\{1}\\InprocServer32", RegView::Native, false},
      {"classes root: interfaces", kHkeyClassesRoot, "\\Interface\\{2}", "\\Wow6432Node\\Interface\\{2}",
       RegView::Native, false},
      {"classes root: the list itself", kHkeyClassesRoot, "\\CLSID", "\\Wow6432Node\\CLSID", RegView::Native,
       false},
      {"classes root: type libraries are shared", kHkeyClassesRoot, "\\TypeLib\\{3}", std::nullopt, RegView::Native,
       false},
      {"classes root: a ProgID is shared", kHkeyClassesRoot, "\\txtfile\\CLSID", std::nullopt, RegView::Native,
       false},
      {"classes root: the root", kHkeyClassesRoot, "\\", std::nullopt, RegView::Native, false},
      {"a user's class ids", kHkeyCurrentUser, "\\Software\\Classes\\CLSID\\{1}",
       "\\Software\\Classes\\Wow6432Node\\CLSID\\{1}", RegView::Native, false},
      {"a user's software is shared", kHkeyCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
       std::nullopt, RegView::Native, false},
      {"another user's class ids", kHkeyUsers, "\\S-1-5-21-1\\Software\\Classes\\Interface\\{2}",
       "\\S-1-5-21-1\\Software\\Classes\\Wow6432Node\\Interface\\{2}", RegView::Native, false},
      {"another user's class hive", kHkeyUsers, "\\S-1-5-21-1_Classes\\CLSID\\{1}",
       "\\S-1-5-21-1_Classes\\Wow6432Node\\CLSID\\{1}", RegView::Native, false},
      {"the system key is shared", kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\X", std::nullopt,
       RegView::Native, false},
      {"32-bit view: software", kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Northwind", std::nullopt, RegView::Wow32,
       false},
      {"32-bit view: its own key", kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node", std::nullopt, RegView::Wow32, false},
      {"32-bit view: a class id", kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{1}", std::nullopt, RegView::Wow32, false},
      {"32-bit view: a user's class id", kHkeyCurrentUser, "\\Software\\Classes\\Wow6432Node\\CLSID\\{1}",
       std::nullopt, RegView::Wow32, false},
      {"shared copy: policies", kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Policies\\Vendor", std::nullopt,
       RegView::Wow32, true},
      {"shared copy: the classes link", kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Classes", std::nullopt,
       RegView::Wow32, true},
      {"shared copy: type libraries", kHkeyClassesRoot, "\\Wow6432Node\\TypeLib", std::nullopt, RegView::Wow32, true},
      {"shared copy: machine type libraries", kHkeyLocalMachine, "\\SOFTWARE\\Classes\\Wow6432Node\\TypeLib\\{3}",
       std::nullopt, RegView::Wow32, true},
      {"shared copy: app paths", kHkeyLocalMachine,
       "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths", std::nullopt, RegView::Wow32, true},
      {"no shared copy: class ids", kHkeyClassesRoot, "\\Wow6432Node\\CLSID", std::nullopt, RegView::Wow32, false},
      {"no shared copy: a vendor", kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Northwind", std::nullopt,
       RegView::Wow32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found::Wow32PathOf(c.root, c.path), c.wow32);
    EXPECT_EQ(found::ViewOf(c.root, c.path), c.view);
    EXPECT_EQ(found::IsSharedCopy(c.root, c.path), c.sharedCopy);
  }
}

// The current platform's registry is a sandbox, with one view until a test
// gives it two.
class RegViewsOnASandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    found::Platform platform = saved_;
    platform.registry = &registry_;
    found::SetCurrentPlatform(platform);
  }
  void TearDown() override { found::SetCurrentPlatform(saved_); }

  found::SandboxRegistry registry_;
  const found::Platform saved_ = found::CurrentPlatform();
};

TEST_F(RegViewsOnASandbox, AMachineWithOneViewReadsEachKeyOnce) {
  const std::string run = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  EXPECT_EQ(found::ViewPathsOf(kHkeyLocalMachine, run), std::vector<std::string>{run});

  registry_.SetWow32View(true);
  EXPECT_EQ(found::ViewPathsOf(kHkeyLocalMachine, run),
            (std::vector<std::string>{run, "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"}));
  const std::string appPaths = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
  EXPECT_EQ(found::ViewPathsOf(kHkeyLocalMachine, appPaths), std::vector<std::string>{appPaths});
}

TEST_F(RegViewsOnASandbox, AClassRegisteredInEitherViewExists) {
  found::TRegistry reg(registry_);
  reg.SetRootKey(kHkeyClassesRoot);
  ASSERT_TRUE(reg.OpenKey("\\CLSID\\{64}", true));
  ASSERT_TRUE(reg.OpenKey("\\Wow6432Node\\CLSID\\{32}", true));
  reg.CloseKey();

  struct Probe {
    const char* path;
    bool oneView, twoViews;
  };
  for (const Probe& p : {Probe{"\\CLSID\\{64}", true, true}, Probe{"\\CLSID\\{32}", false, true},
                         Probe{"clsid\\{32}", false, true}, Probe{"\\CLSID\\{none}", false, false}}) {
    SCOPED_TRACE(p.path);
    registry_.SetWow32View(false);
    EXPECT_EQ(found::KeyExistsInEitherView(reg, p.path), p.oneView);
    registry_.SetWow32View(true);
    EXPECT_EQ(found::KeyExistsInEitherView(reg, p.path), p.twoViews);
  }
}

}  // namespace
