// Our files and the real registry editor's (Wine's regedit) on one tree that
// holds every value type and the names and texts that are hard to carry:
// what we write, the editor imports bit for bit, and what the editor writes,
// we import as the editor itself does.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "foundation/backends/win32/wide.h"
#include "foundation/text.h"
#include "ioregistry_fixture.h"
#include "regedit_file.h"

using found::RegValue;
using found::TRegistry;

namespace {

using Tree = std::map<std::string, std::map<std::string, RegValue>>;  // relative key path -> values

void Walk(TRegistry& reg, const std::string& path, const std::string& rel, Tree& tree) {
  ASSERT_TRUE(reg.OpenKeyReadOnly(path)) << path;
  auto& values = tree[rel];
  std::vector<std::string> names, subkeys;
  ASSERT_TRUE(reg.GetValueNames(names));
  for (const auto& name : names) ASSERT_EQ(reg.ReadRaw(name, values[name]), found::QueryStatus::Ok) << name;
  ASSERT_TRUE(reg.GetKeyNames(subkeys));
  for (const auto& sub : subkeys) Walk(reg, path + "\\" + sub, rel + "\\" + sub, tree);
}

std::vector<std::uint8_t> Text(const std::string& s) { return found::EncodeRegText(s); }

// A multi-string: each text with its NUL, then the closing NUL.
std::vector<std::uint8_t> Multi(const std::vector<std::string>& texts) {
  std::vector<std::uint8_t> data;
  for (const std::string& t : texts) {
    const std::vector<std::uint8_t> one = Text(t);
    data.insert(data.end(), one.begin(), one.end());
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

const std::string kChinese = "\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC";                         // 记事本
const std::string kCyrillic = "\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82";  // Блокнот

struct Value {
  std::string key;  // below the tree's top
  std::string name;
  RegValue value;
  // Wine's regedit /e cannot write it as it is: a text it cuts at the first
  // NUL or to whole characters, a number it writes from 4 bytes it does not
  // have (Windows writes hex(4): there).
  bool editorExportKeeps = true;
  // The editor's import stores a NUL after a text that lacks one: the
  // platform's write adds it when the memory after the data holds a zero, as
  // the editor's buffer does.
  bool editorImportAddsNul = false;
};

std::vector<Value> TreeValues() {
  std::vector<std::uint8_t> longBinary;
  for (int i = 0; i < 300; ++i) longBinary.push_back(static_cast<std::uint8_t>(i * 7));
  const std::string deep = kChinese + "\\" + kCyrillic + " 2.0\\Wow6432Node\\Level 4\\Level 5\\Level 6\\Level 7";
  return {
      {"", "Program", {found::kRegSz, Text("C:\\Program Files\\App\\app.exe")}},
      {"", "Folder", {found::kRegSz, Text("C:\\Program Files\\App\\")}},
      {"", "Quoted", {found::kRegSz, Text("say \"hi\" \\\"there\\\"")}},
      {"", "Lines", {found::kRegSz, Text("one\r\ntwo\nthree\r")}},
      {"", "Number text", {found::kRegSz, Text("dword:00000001")}},
      {"", "Hex text", {found::kRegSz, Text("hex:01,02")}},
      {"", "Chinese text", {found::kRegSz, Text(kChinese + " " + kCyrillic)}},
      {"", "", {found::kRegSz, Text("default")}},
      {"", "Empty text", {found::kRegSz, Text("")}},
      {"", "Embedded NUL", {found::kRegSz, {'a', 0, 0, 0, 'b', 0, 0, 0}}, false},
      {"", "No terminator", {found::kRegSz, {'a', 0, 'b', 0}}, false, true},
      {"", "Expandable without terminator", {found::kRegExpandSz, {'%', 0, 'A', 0, '%', 0}}, true, true},
      {"", "No data", {found::kRegSz, {}}, false},
      {"", "Expandable", {found::kRegExpandSz, Text("%ProgramFiles%\\App\\" + kChinese)}},
      {"", "Empty expandable", {found::kRegExpandSz, {}}},
      {"", "Multi", {found::kRegMultiSz, Multi({"C:\\a\\", kCyrillic, "x\"y"})}},
      {"", "Empty multi", {found::kRegMultiSz, {}}},
      {"", "Number", {found::kRegDword, {0x1a, 0, 0, 0}}},
      {"", "Minus one", {found::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}}},
      {"", "Short number", {found::kRegDword, {1, 2}}, false},
      {"", "Binary", {found::kRegBinary, {1, 0x0A, 0xFF}}},
      {"", "Long binary", {found::kRegBinary, longBinary}},
      {"", "Empty binary", {found::kRegBinary, {}}},
      {"", "Qword", {found::kRegQword, {1, 2, 3, 4, 5, 6, 7, 0x80}}},
      {"", "None", {found::kRegNone, {'x', 0}}},
      {"", "Empty none", {found::kRegNone, {}}},
      {"", "Big endian", {5, {0, 0, 0, 1}}},
      {"", "Odd type", {0x1234, {7, 8, 9}}},
      {"", "Resource list", {8, {1, 0, 0, 0}}},
      {"", "quote\"in name", {found::kRegSz, Text("1")}},
      {"", "a=b", {found::kRegSz, Text("2")}},
      {"", "\\\\server\\share\\", {found::kRegSz, Text("3")}},
      {"", kChinese, {found::kRegSz, Text(kCyrillic)}},
      {"", kCyrillic + " " + kChinese, {found::kRegDword, {4, 0, 0, 0}}},
      {kChinese, kChinese, {found::kRegSz, Text(kChinese)}},
      {kChinese + "\\" + kCyrillic + " 2.0", "", {found::kRegExpandSz, Text("%TEMP%")}},
      {deep, "Deep", {found::kRegBinary, longBinary}},
      {deep, "", {found::kRegSz, Text("deep default")}},
      {"Empty key", "", {}},  // a key without values
      {"key with = and \"", "v", {found::kRegSz, Text("C:\\")}},
  };
}

// The value of `tree` that `v` names; a failure, and null, when it is missing.
const RegValue* Lookup(const Tree& tree, const Value& v) {
  const std::string key = v.key.empty() ? "" : "\\" + v.key;
  const auto k = tree.find(key);
  const auto it = k == tree.end() ? std::map<std::string, RegValue>::const_iterator() : k->second.find(v.name);
  if (k == tree.end() || it == k->second.end()) {
    ADD_FAILURE() << "missing: key" << key << " value " << v.name;
    return nullptr;
  }
  return &it->second;
}

// Text-typed data that does not end with a NUL character.
bool IsUnterminatedText(const RegValue& v) {
  const bool text = v.type == found::kRegSz || v.type == found::kRegExpandSz || v.type == found::kRegMultiSz;
  const size_t n = v.data.size();
  return text && n > 0 && (n % 2 != 0 || v.data[n - 2] != 0 || v.data[n - 1] != 0);
}

class RegeditInterop : public IORegistryFixture {
 protected:
  void SetUp() override {
    IORegistryFixture::SetUp();
    top_ = Path("Tree");
    TRegistry reg(Store());
    for (const Value& v : TreeValues()) {
      ASSERT_TRUE(reg.OpenKey(top_ + (v.key.empty() ? "" : "\\" + v.key), true)) << v.key;
      if (v.key != "Empty key") reg.WriteRaw(v.name, v.value);
    }
    Walk(reg, top_, "", original_);
  }

  // Runs the registry editor of the prefix and waits until it has ended.
  static void Regedit(const std::string& arguments) {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(windows) + L"\\regedit.exe\" " + found::Widen(arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << found::Narrow(command);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }

  std::string KeyName() const { return "HKEY_CURRENT_USER" + top_; }

  Tree Now() {
    TRegistry reg(Store());
    Tree tree;
    Walk(reg, top_, "", tree);
    return tree;
  }

  void DeleteTree() {
    TRegistry reg(Store());
    ASSERT_TRUE(reg.DeleteKey(top_));
    ASSERT_FALSE(reg.KeyExists(top_));
  }

  std::string top_;
  Tree original_;
};

TEST_F(RegeditInterop, OurExportImportedByTheEditorGivesBackEveryKeyAndValueBitForBit) {
  auto io = MakeIO();
  ASSERT_TRUE(io.ExportKey("HKEY_CURRENT_USER", top_, File("ours.reg"), true));
  DeleteTree();
  Regedit("/s \"" + File("ours.reg") + "\"");
  const Tree back = Now();
  EXPECT_EQ(back.size(), original_.size()) << "every key";
  size_t exact = 0, terminated = 0;
  for (const Value& v : TreeValues()) {
    if (v.key == "Empty key") continue;
    const RegValue* got = Lookup(back, v);
    if (!got) continue;
    RegValue expected = v.value;
    if (v.editorImportAddsNul) {
      expected.data.insert(expected.data.end(), {0, 0});
      ++terminated;
    } else {
      ++exact;
    }
    EXPECT_EQ(*got, expected) << v.name;
  }
  for (const auto& [key, values] : original_) EXPECT_EQ(back.at(key).size(), values.size()) << key;
  std::cout << "regedit /s of our export: " << original_.size() << " keys; " << exact << " values bit for bit, "
            << terminated << " texts without their NUL given one by the editor's import\n";
}

TEST_F(RegeditInterop, TheEditorsExportImportedByUsGivesWhatTheEditorsOwnImportGives) {
  Regedit("/e \"" + File("editor.reg") + "\" \"" + KeyName() + "\"");
  const std::string bytes = ReadFile("editor.reg");
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(regfiletest::EditorLines(bytes).front(), regfiletest::kHeader);

  DeleteTree();
  auto io = MakeIO();
  ASSERT_TRUE(io.ImportRegistry(File("editor.reg")));
  EXPECT_TRUE(sandbox_->messages.shown().empty());
  const Tree ours = Now();
  DeleteTree();
  Regedit("/s \"" + File("editor.reg") + "\"");
  const Tree editors = Now();
  // Read as the editor reads it; only the NUL its import stores after a text
  // without one differs, as in the other direction.
  ASSERT_EQ(ours.size(), editors.size());
  for (const auto& [key, values] : ours) {
    ASSERT_TRUE(editors.count(key)) << key;
    ASSERT_EQ(editors.at(key).size(), values.size()) << key;
    for (const auto& [name, value] : values) {
      SCOPED_TRACE("key" + key + " value " + name);
      ASSERT_TRUE(editors.at(key).count(name));
      RegValue terminated = value;
      terminated.data.insert(terminated.data.end(), {0, 0});
      const RegValue& theirs = editors.at(key).at(name);
      EXPECT_TRUE(theirs == value || (IsUnterminatedText(value) && theirs == terminated));
    }
  }

  // And that is the tree itself, but for what the editor's export cannot write.
  size_t kept = 0, lost = 0;
  for (const Value& v : TreeValues()) {
    if (v.key == "Empty key") continue;
    const RegValue* got = Lookup(ours, v);
    if (!got) continue;
    if (v.editorExportKeeps) {
      EXPECT_EQ(*got, v.value) << v.name;
      ++kept;
    } else {
      EXPECT_NE(*got, v.value) << v.name << ": the editor's export keeps it after all; mark it kept";
      ++lost;
    }
  }
  EXPECT_EQ(ours.size(), original_.size());
  std::cout << "our import of regedit /e: " << kept << " values bit for bit, " << lost
            << " as the editor's own export changed them\n";
}

// Read whole before anything is written: a dump of the user's registry by
// the editor is the same before and after.
TEST_F(RegeditInterop, AMalformedFileLeavesTheRegistryUntouched) {
  const std::string k = "[" + KeyName() + "]";
  const std::string text = std::string(regfiletest::kHeader) + "\r\n\r\n" + k + "\r\n\"Program\"=\"changed\"\r\n[" +
                           KeyName() + "\\New]\r\n\"v\"=\"1\"\r\n\"bad\"=hex:01,02,\\\r\n";
  WriteFile("bad.reg", regfiletest::Utf16File(text));
  Regedit("/e \"" + File("before.reg") + "\" HKEY_CURRENT_USER");
  auto io = MakeIO();
  EXPECT_FALSE(io.ImportRegistry(File("bad.reg")));
  EXPECT_EQ(io.ErrorLine, 7);
  EXPECT_EQ(sandbox_->messages.shown(), std::vector<std::string>{found::MalformedFileText(File("bad.reg"), 7)});
  Regedit("/e \"" + File("after.reg") + "\" HKEY_CURRENT_USER");
  const std::string before = ReadFile("before.reg");
  EXPECT_GT(before.size(), 1000u);
  EXPECT_TRUE(before == ReadFile("after.reg")) << "the editor's dump of HKEY_CURRENT_USER changed";
  EXPECT_TRUE(Now() == original_);
}

}  // namespace
#endif
