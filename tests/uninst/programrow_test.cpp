// The texts of a program's row: the date and size lines it draws and the
// name a screen reader says for it.
#include <gtest/gtest.h>

#include <string>

#include "uninstaller/core/programrow.h"

namespace {

using uninst::TResultData;

TEST(ProgramRow, AccessibleNameJoinsTheNameMarkDateAndSizeTheRowShows) {
  struct Case {
    const char* name;
    std::string program;
    bool isNew;
    std::string date;
    std::string size;
    std::string expected;
  };
  const Case cases[] = {
      {"name alone", "Foo Editor", false, "", "", "Foo Editor"},
      {"with its date", "Foo Editor", false, "03/04/2024", "", "Foo Editor, Installed On: 03/04/2024"},
      {"date and size", "Foo Editor", false, "03/04/2024", "2.0MB", "Foo Editor, Installed On: 03/04/2024, Size: 2.0MB"},
      {"size without a date", "Foo Editor", false, "", "0.5MB", "Foo Editor, Size: 0.5MB"},
      {"marked new", "Foo Editor", true, "03/04/2024", "", "Foo Editor new!, Installed On: 03/04/2024"},
      {"no name: the lines alone", "", false, "03/04/2024", "1.0MB", "Installed On: 03/04/2024, Size: 1.0MB"},
      {"no name, new", "", true, "", "", "new!"},
      {"nothing at all", "", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TResultData entry;
    entry.ProgramName = c.program;
    entry.IsNew = c.isNew;
    entry.InstalledOnText = c.date;
    entry.SizeText = c.size;
    EXPECT_EQ(uninst::RowAccessibleName(entry), c.expected);
    EXPECT_EQ(uninst::InstalledOnLine(entry), c.date.empty() ? "" : "Installed On: " + c.date);
    EXPECT_EQ(uninst::SizeLine(entry), c.size.empty() ? "" : "Size: " + c.size);
  }
}

}  // namespace
