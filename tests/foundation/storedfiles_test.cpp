// Files the programs keep (backups, index.ini, Last.txt, reports) are written
// beside the old one and then put in its place: a write that fails half-way,
// or a program that dies half-way, leaves the old file whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/inifile.h"
#include "foundation/ioregistry.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "foundation/textfile.h"

#ifdef _WIN32
#include <windows.h>

#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_files.h"
#endif

namespace {

constexpr const char* kFolder = "C:\\Backups";
const std::string kFile = std::string(kFolder) + "\\stored";

std::vector<std::string> Names(found::FileSystem& files, const std::string& folder) {
  std::vector<found::DirEntry> entries;
  std::vector<std::string> names;
  if (!files.FindFiles(folder + "\\*", entries)) return names;
  for (const found::DirEntry& e : entries) {
    if (e.name != "." && e.name != "..") names.push_back(e.name);
  }
  return names;
}

// One writer of a stored file: it first writes a good file, then tries a
// longer one; each returns whether the platform reported success.
struct Writer {
  const char* name;
  std::function<bool(found::SandboxRegistry&, bool second)> write;
};

const Writer kWriters[] = {
    {"backup lines",
     [](found::SandboxRegistry&, bool second) {
       return found::SaveTextLines(kFile, second ? std::vector<std::string>{"", "[HKEY_CURRENT_USER\\\\Software\\Two]",
                                                                             "\"V\"=\"two\""}
                                                 : std::vector<std::string>{"", "[HKEY_CURRENT_USER\\\\Software\\One]"});
     }},
    {"report",
     [](found::SandboxRegistry&, bool second) {
       return found::SaveReportLines(kFile, {"Report created on 12/9/2025 by Quorvell Utilities.",
                                             second ? "a second, longer report" : "first"});
     }},
    {"index section added",
     [](found::SandboxRegistry&, bool second) {
       found::TIniFile index(kFile);
       return second ? index.WriteString("46001.5", "Date", "12/10/2025") : index.WriteString("46000.5", "Date", "12/9/2025");
     }},
    {"index section erased",
     [](found::SandboxRegistry&, bool second) {
       found::TIniFile index(kFile);
       if (!second) {
         return index.WriteString("46000.5", "Date", "12/9/2025") && index.WriteString("46000.75", "Date", "12/9/2025");
       }
       return index.EraseSection("46000.5");
     }},
    {"key export",
     [](found::SandboxRegistry& registry, bool second) {
       found::TRegistry reg(registry);
       if (!reg.OpenKey("\\Software\\Entry", true)) return false;
       reg.WriteString(second ? "Second" : "First", "a value that makes the file longer");
       found::TIORegistry exporter;
       exporter.ExportDestination = found::TExpImpSource::eiFile;
       return exporter.ExportKey("HKEY_CURRENT_USER", "\\Software\\Entry", kFile, true);
     }},
};

class StoredFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.Install();
    found::Platform p = found::CurrentPlatform();
    p.registry = &registry_;
    found::SetCurrentPlatform(p);
    ASSERT_TRUE(sandbox_.files.CreateFolder(kFolder));
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  found::SandboxPlatform sandbox_;
  found::SandboxRegistry registry_;
};

// Each writer gets a sandbox of its own: a fault stays for the sandbox's life.
class StoredFileFault : public ::testing::TestWithParam<bool> {};

// A disk that fills up half-way (the writer cleans up) or a program that dies
// half-way (its half-written new file stays): the old file is whole and is
// what the next read gives.
TEST_P(StoredFileFault, HalfWrittenNewFileNeverReplacesTheOldOne) {
  const bool crash = GetParam();
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    found::SandboxPlatform sandbox;
    sandbox.Install();
    found::SandboxRegistry registry;
    found::Platform p = found::CurrentPlatform();
    p.registry = &registry;
    found::SetCurrentPlatform(p);
    ASSERT_TRUE(sandbox.files.CreateFolder(kFolder));
    ASSERT_TRUE(writer.write(registry, false));
    std::string before;
    ASSERT_TRUE(sandbox.files.ReadWholeFile(kFile, before));
    ASSERT_GT(before.size(), 4u);

    sandbox.files.FailWritesAfter(kFile, 4, crash);
    EXPECT_FALSE(writer.write(registry, true));
    std::string after;
    ASSERT_TRUE(sandbox.files.ReadWholeFile(kFile, after));
    EXPECT_EQ(after, before);
    const std::vector<std::string> names = Names(sandbox.files, kFolder);
    if (crash) {
      // The half-written file is beside it, under a name nobody reads.
      ASSERT_EQ(names.size(), 2u);
      std::string partial;
      ASSERT_TRUE(sandbox.files.ReadWholeFile(std::string(kFolder) + "\\" + (names[0] == "stored" ? names[1] : names[0]),
                                              partial));
      EXPECT_EQ(partial.size(), 4u);
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"stored"});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, StoredFileFault, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("CrashMidWrite") : std::string("DiskFullMidWrite");
                         });

TEST_F(StoredFiles, ADiskWithRoomForTheWholeFileWritesIt) {
  sandbox_.files.FailWritesAfter(kFile, 16);
  EXPECT_TRUE(found::SaveTextLines(kFile, {"fits"}));
  EXPECT_EQ(Read(kFile), "fits\r\n");
  EXPECT_FALSE(found::SaveTextLines(kFile, {"does not fit in sixteen bytes"}));
  EXPECT_EQ(Read(kFile), "fits\r\n");
}

TEST_F(StoredFiles, AnIndexACrashCutShortStillListsItsSections) {
  const std::string path = std::string(kFolder) + "\\index.ini";
  found::TIniFile index(path);
  ASSERT_TRUE(index.WriteString("46000.5", "Date", "12/9/2025"));
  sandbox_.files.FailWritesAfter(path, 12, true);
  EXPECT_FALSE(index.WriteString("46001.5", "Date", "12/10/2025"));
  EXPECT_EQ(index.ReadSections(), std::vector<std::string>{"46000.5"});
  EXPECT_EQ(index.ReadString("46000.5", "Date", ""), "12/9/2025");
  EXPECT_EQ(Names(sandbox_.files, kFolder).size(), 2u) << "the cut-short file is left beside it";
}

#ifdef _WIN32
// The product's replace: a target that another program holds open without
// letting it be deleted cannot be replaced; the old file stays whole and the
// new file written beside it is removed again.
TEST(Win32StoredFile, ReplaceOfAFileInUseKeepsItAndLeavesNoNewFile) {
  wchar_t temp[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH, temp);
  const std::string folder = found::Narrow(temp) + "cobalt-stored-" + std::to_string(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(found::Widen(folder).c_str(), nullptr));
  const std::string path = folder + "\\index.ini";
  found::Win32FileSystem files;
  ASSERT_TRUE(files.WriteFileReplace(path, "[46000.5]\r\nDate=12/9/2025\r\n"));

  const HANDLE held = ::CreateFileW(found::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const bool replaced = files.WriteFileReplace(path, "[46001.5]\r\nDate=12/10/2025\r\n");
  ::CloseHandle(held);
  EXPECT_FALSE(replaced);
  std::string bytes;
  ASSERT_TRUE(files.ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "[46000.5]\r\nDate=12/9/2025\r\n");
  EXPECT_EQ(Names(files, folder), std::vector<std::string>{"index.ini"});

  // Once it is free the replace goes through, again without a leftover.
  EXPECT_TRUE(files.WriteFileReplace(path, "[46001.5]\r\n"));
  ASSERT_TRUE(files.ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "[46001.5]\r\n");
  EXPECT_EQ(Names(files, folder), std::vector<std::string>{"index.ini"});
  ::DeleteFileW(found::Widen(path).c_str());
  ::RemoveDirectoryW(found::Widen(folder).c_str());
}
#endif

}  // namespace
