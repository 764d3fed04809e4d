// View > "Show system components and updates": which entries the list shows
// under the choice, and the choice kept for the user between runs.
#include "uninstaller/core/systemfilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/registry.h"
#include "uninst/uninst_fixture.h"

namespace {

using uninst::ProgramList;

std::vector<std::string> Names(const ProgramList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.At(i)->ProgramName);
  return names;
}

TEST(SystemFilter, HidingMovesExactlyTheMarkedEntriesAndShowingBringsThemBack) {
  ProgramList shown, hidden;
  for (const char* name : {"App", "KB1", "Suite", "KB2", "Tool"}) {
    auto e = uninsttest::Entry(name);
    e->IsSystemComponent = std::string(name).rfind("KB", 0) == 0;
    shown.Append(std::move(e));
  }
  uninst::ApplySystemFilter(shown, hidden, true);
  EXPECT_EQ(Names(shown), (std::vector<std::string>{"App", "KB1", "Suite", "KB2", "Tool"})) << "the default lists all";
  EXPECT_EQ(hidden.Count(), 0);

  uninst::ApplySystemFilter(shown, hidden, false);
  EXPECT_EQ(Names(shown), (std::vector<std::string>{"App", "Suite", "Tool"})) << "in their order";
  EXPECT_EQ(Names(hidden), (std::vector<std::string>{"KB1", "KB2"}));
  uninst::ApplySystemFilter(shown, hidden, false);
  EXPECT_EQ(shown.Count(), 3) << "again: nothing moves";

  const std::uint64_t kb1 = hidden.At(0)->Id;
  uninst::ApplySystemFilter(shown, hidden, true);
  EXPECT_EQ(Names(shown), (std::vector<std::string>{"App", "Suite", "Tool", "KB1", "KB2"}));
  EXPECT_EQ(hidden.Count(), 0);
  EXPECT_EQ(shown.PositionOf(kb1), 3) << "the same record, identity and all";
}

class ShowSystemSetting : public uninsttest::UninstFixture {
 protected:
  void Store(const std::function<void(found::TRegistry&)>& write) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyCurrentUser);
    ASSERT_TRUE(reg.OpenKey(uninst::kSettingsKey, true));
    write(reg);
  }
};

TEST_F(ShowSystemSetting, ShownUnlessTheUserStoredOtherwise) {
  EXPECT_TRUE(uninst::ReadShowSystemComponents()) << "nothing stored";
  Store([](found::TRegistry& reg) { reg.WriteString(uninst::kShowSystemValue, "0"); });
  EXPECT_TRUE(uninst::ReadShowSystemComponents()) << "no DWORD";

  ASSERT_TRUE(uninst::WriteShowSystemComponents(false));
  EXPECT_FALSE(uninst::ReadShowSystemComponents());
  found::TRegistry reg(registry_);
  reg.SetRootKey(found::kHkeyCurrentUser);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Quorvell\\Tidewell"));
  EXPECT_EQ(reg.GetDataType("ShowSystemComponents"), found::TRegDataType::rdInteger);
  EXPECT_EQ(reg.ReadInteger("ShowSystemComponents"), 0);
  ASSERT_TRUE(uninst::WriteShowSystemComponents(true));
  EXPECT_TRUE(uninst::ReadShowSystemComponents());
  EXPECT_EQ(reg.ReadInteger("ShowSystemComponents"), 1);

  registry_.DenyFullAccess(found::kHkeyCurrentUser, std::string(uninst::kSettingsKey).substr(1));
  EXPECT_FALSE(uninst::WriteShowSystemComponents(false)) << "a refused write is told";
  EXPECT_TRUE(uninst::ReadShowSystemComponents());
}

}  // namespace
