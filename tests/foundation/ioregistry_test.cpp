#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "foundation/text.h"
#include "ioregistry_fixture.h"
#include "regedit_file.h"

using found::RegValue;
using found::TExpImpSource;
using found::TRegistry;

namespace {

using IORegistry = IORegistryFixture;

using regfiletest::EditorText;
using regfiletest::EditorLines;
using regfiletest::kHeader;
using regfiletest::Utf16File;

std::vector<std::uint8_t> Text(const std::string& s) { return found::EncodeRegText(s); }

// Every key and value below `path`: relative key path -> value name -> value.
using Tree = std::map<std::string, std::map<std::string, RegValue>>;

void Walk(TRegistry& reg, const std::string& path, const std::string& rel, Tree& tree) {
  if (!reg.OpenKeyReadOnly(path)) return;
  auto& values = tree[rel];
  std::vector<std::string> names, subkeys;
  reg.GetValueNames(names);
  for (const auto& name : names) EXPECT_EQ(reg.ReadRaw(name, values[name]), found::QueryStatus::Ok);
  reg.GetKeyNames(subkeys);
  for (const auto& sub : subkeys) Walk(reg, path + "\\" + sub, rel + "\\" + sub, tree);
}

TEST(RootNames, ExactNamesOnly) {
  EXPECT_EQ(found::NameToRootKey("HKEY_LOCAL_MACHINE"), found::kHkeyLocalMachine);
  EXPECT_EQ(found::NameToRootKey("HKEY_DYN_DATA"), found::kHkeyDynData);
  EXPECT_EQ(found::NameToRootKey("hkey_local_machine"), found::kHkeyCurrentUser) << "case-sensitive";
  EXPECT_EQ(found::NameToRootKey(""), found::kHkeyCurrentUser);
  EXPECT_EQ(found::RootKeyToName(found::kHkeyUsers), "HKEY_USERS");
  EXPECT_EQ(found::RootKeyToName(0x12345678), "HKEY_CURRENT_USER");
}

TEST_F(IORegistry, ExportKey_WritesTheEditorsFileAndRestoresIt) {
  TRegistry reg(Store());
  ASSERT_TRUE(reg.OpenKey(Path("K"), true));
  reg.WriteString("Text", "C:\\Program Files\\x.exe");
  reg.WriteString("Folder", "C:\\Program Files\\");
  reg.WriteExpandString("Exp", "%A%");
  reg.WriteInteger("Num", 26);
  const unsigned char bytes[] = {0x01, 0x0A, 0xFF};
  reg.WriteBinaryData("Bin", bytes, 3);
  reg.WriteString("", "default");
  Tree before;
  Walk(reg, Path("K"), "", before);
  reg.CloseKey();

  auto io = MakeIO();
  ASSERT_TRUE(io.ExportKey("HKEY_CURRENT_USER", Path("K"), File("k.reg"), true));
  const std::vector<std::string> lines = EditorLines(ReadFile("k.reg"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "[HKEY_CURRENT_USER" + Path("K") + "]");
  EXPECT_EQ(lines[9], "") << "the editor's files end with an empty line";
  const std::set<std::string> values(lines.begin() + 3, lines.end() - 1);
  const std::set<std::string> expected = {
      "\"Text\"=\"C:\\\\Program Files\\\\x.exe\"", "\"Folder\"=\"C:\\\\Program Files\\\\\"",
      "\"Exp\"=hex(2):25,00,41,00,25,00,00,00", "\"Num\"=dword:0000001a", "\"Bin\"=hex:01,0a,ff",
      "@=\"default\""};
  EXPECT_EQ(values, expected);

  ASSERT_TRUE(reg.DeleteKey(Path("K")));
  ASSERT_TRUE(io.ImportRegistry(File("k.reg")));
  Tree after;
  Walk(reg, Path("K"), "", after);
  EXPECT_EQ(after, before);
}

TEST_F(IORegistry, ExportKey_WritesEveryValueInTheEditorsFormAndRestoresItBitForBit) {
  struct Case {
    const char* name;
    std::string valueName;
    RegValue value;
    std::string line;  // as written, without the name part
  };
  const std::vector<Case> cases = {
      {"plain text", "a", {found::kRegSz, Text("plain")}, "\"plain\""},
      {"backslashes", "b", {found::kRegSz, Text("C:\\A\\b.exe")}, "\"C:\\\\A\\\\b.exe\""},
      {"trailing backslash", "c", {found::kRegSz, Text("C:\\A\\")}, "\"C:\\\\A\\\\\""},
      {"quotation marks", "d", {found::kRegSz, Text("say \"hi\"")}, "\"say \\\"hi\\\"\""},
      {"tab", "e", {found::kRegSz, Text("a\tb")}, "\"a\tb\""},
      {"text like a number", "f", {found::kRegSz, Text("dword:00000001")}, "\"dword:00000001\""},
      {"text like a hex list", "g", {found::kRegSz, Text("hex:01,02")}, "\"hex:01,02\""},
      {"Chinese text", "h", {found::kRegSz, Text("\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC")},
       "\"\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC\""},
      {"Cyrillic text", "i", {found::kRegSz, Text("\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82")},
       "\"\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82\""},
      {"empty text", "j", {found::kRegSz, Text("")}, "\"\""},
      {"line break", "k", {found::kRegSz, Text("1\r\n2")}, "hex(1):31,00,0d,00,0a,00,32,00,00,00"},
      {"embedded NUL", "l", {found::kRegSz, {'x', 0, 0, 0, 'y', 0, 0, 0}}, "hex(1):78,00,00,00,79,00,00,00"},
      {"no terminating NUL", "m", {found::kRegSz, {'x', 0}}, "hex(1):78,00"},
      {"odd length", "n", {found::kRegSz, {'x', 0, 0}}, "hex(1):78,00,00"},
      {"no data", "o", {found::kRegSz, {}}, "hex(1):"},
      {"half a surrogate pair", "p", {found::kRegSz, {0x00, 0xD8, 0, 0}}, "hex(1):00,d8,00,00"},
      {"expandable", "q", {found::kRegExpandSz, Text("%A%\\b")}, "hex(2):25,00,41,00,25,00,5c,00,62,00,00,00"},
      {"multi-string", "r", {found::kRegMultiSz, {'a', 0, 0, 0, 0, 0}}, "hex(7):61,00,00,00,00,00"},
      {"qword", "s", {found::kRegQword, {1, 0, 0, 0, 0, 0, 0, 0x80}}, "hex(b):01,00,00,00,00,00,00,80"},
      {"none", "t", {found::kRegNone, {}}, "hex(0):"},
      {"unknown type", "u", {0x1234, {7}}, "hex(1234):07"},
      {"big-endian number", "v", {5, {0, 0, 0, 1}}, "hex(5):00,00,00,01"},
      {"2-byte dword", "w", {found::kRegDword, {1, 2}}, "hex(4):01,02"},
      {"dword -1", "x", {found::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}}, "dword:ffffffff"},
      {"empty binary", "y", {found::kRegBinary, {}}, "hex:"},
  };
  TRegistry reg(Store());
  ASSERT_TRUE(reg.OpenKey(Path("L"), true));
  for (const auto& c : cases) reg.WriteRaw(c.valueName, c.value);
  reg.CloseKey();

  auto io = MakeIO();
  ASSERT_TRUE(io.ExportKey("HKEY_CURRENT_USER", Path("L"), File("l.reg"), true));
  const std::vector<std::string> lines = EditorLines(ReadFile("l.reg"));
  ASSERT_TRUE(reg.DeleteKey(Path("L")));
  ASSERT_TRUE(io.ImportRegistry(File("l.reg")));

  ASSERT_TRUE(reg.OpenKey(Path("L"), false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "\"" + c.valueName + "\"=" + c.line;
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    RegValue back;
    ASSERT_EQ(reg.ReadRaw(c.valueName, back), found::QueryStatus::Ok);
    EXPECT_EQ(back, c.value);
  }
}

TEST_F(IORegistry, ExportKey_WritesAnyNameAsTheEditorEscapesIt) {
  const std::string chinese = "\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC";              // 记事本
  const std::string cyrillic = "\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82";  // Блокнот
  struct Case {
    const char* name;
    std::string valueName;
    std::string written;  // the quoted name as written
  };
  const std::vector<Case> cases = {
      {"quotation mark", "a\"b", "\"a\\\"b\""},
      {"equals sign", "a=b", "\"a=b\""},
      {"backslashes", "\\\\server\\x\\", "\"\\\\\\\\server\\\\x\\\\\""},
      {"Chinese", chinese, "\"" + chinese + "\""},
      {"Cyrillic", cyrillic, "\"" + cyrillic + "\""},
      {"blanks and a path", " C:\\x\\y.dll ", "\" C:\\\\x\\\\y.dll \""},
      {"an at sign", "@", "\"@\""},
      {"the default value", "", "@"},
  };
  TRegistry reg(Store());
  const std::string key = Path(chinese + "\\" + cyrillic + " 1.0\\Wow6432Node\\x]y");
  ASSERT_TRUE(reg.OpenKey(key, true));
  for (const auto& c : cases) reg.WriteString(c.valueName, c.name);
  reg.CloseKey();

  auto io = MakeIO();
  ASSERT_TRUE(io.ExportKey("HKEY_CURRENT_USER", Path(chinese), File("names.reg"), true));
  const std::vector<std::string> lines = EditorLines(ReadFile("names.reg"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[HKEY_CURRENT_USER" + key + "]"), lines.end())
      << "key names are written as they are";
  ASSERT_TRUE(reg.DeleteKey(Path(chinese)));
  ASSERT_TRUE(io.ImportRegistry(File("names.reg")));
  ASSERT_TRUE(reg.OpenKey(key, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.written + "=\"" + c.name + "\""), lines.end());
    EXPECT_EQ(reg.ReadString(c.valueName), c.name);
  }
}

// Measured with Wine's regedit: a line ends after the comma that reaches
// column 77, whatever the length of the name before it.
TEST_F(IORegistry, ExportKey_WrapsLongHexListsAsTheEditorDoes) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 58; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  const std::string longName = "long name that is really quite long indeed, more than seventy-seven characters long";
  TRegistry reg(Store());
  ASSERT_TRUE(reg.OpenKey(Path("W"), true));
  for (const char* name : {"b", "bbb", "bin16"}) reg.WriteRaw(name, RegValue{found::kRegBinary, bytes});
  reg.WriteRaw(longName, RegValue{found::kRegBinary, {1, 2, 3}});
  reg.WriteRaw("multi", RegValue{found::kRegMultiSz, Text("Line1Line2Line3")});
  reg.CloseKey();

  auto io = MakeIO();
  io.ExportDestination = TExpImpSource::eiProperty;
  ASSERT_TRUE(io.ExportKey("HKEY_CURRENT_USER", Path("W"), "", false));
  const std::string text = [&] {
    std::string t;
    for (const auto& line : io.RegistryData) t += line + "\n";
    return t;
  }();
  const char* expected[] = {
      "\"b\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
      "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\n"
      "  30,31,32,33,34,35,36,37,38,39\n",
      "\"bbb\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
      "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\n"
      "  30,31,32,33,34,35,36,37,38,39\n",
      "\"bin16\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
      "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\n"
      "  2f,30,31,32,33,34,35,36,37,38,39\n",
      "=hex:01,\\\n  02,03\n",
      "\"multi\"=hex(7):4c,00,69,00,6e,00,65,00,31,00,4c,00,69,00,6e,00,65,00,32,00,4c,\\\n"
      "  00,69,00,6e,00,65,00,33,00,00,00\n",
  };
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\nin\n" << text;

  ASSERT_TRUE(reg.DeleteKey(Path("W")));
  io.RegistryData.insert(io.RegistryData.begin(), kHeader);
  io.ImportSource = TExpImpSource::eiProperty;
  ASSERT_TRUE(io.ImportRegistry(""));
  ASSERT_TRUE(reg.OpenKey(Path("W"), false));
  for (const char* name : {"b", "bbb", "bin16"}) {
    RegValue back;
    ASSERT_EQ(reg.ReadRaw(name, back), found::QueryStatus::Ok);
    EXPECT_EQ(back, (RegValue{found::kRegBinary, bytes})) << name;
  }
}

TEST_F(IORegistry, ExportKey_ListsSubkeysGroupByGroup) {
  TRegistry reg(Store());
  for (const char* key : {"A\\B\\D", "A\\B\\E", "A\\C\\F"}) ASSERT_TRUE(reg.OpenKey(Path(key), true));
  ASSERT_TRUE(reg.OpenKey(Path("A"), false));
  reg.WriteString("own", "1");
  reg.CloseKey();

  auto io = MakeIO();
  io.ExportDestination = TExpImpSource::eiProperty;
  ASSERT_TRUE(io.ExportKey("HKEY_CURRENT_USER", Path("A"), "ignored.reg", true));
  const std::string k = "[HKEY_CURRENT_USER" + Path("A");
  const std::vector<std::string> expected = {"", k + "]", "\"own\"=\"1\"", "", k + "\\B]", "", k + "\\C]", "",
                                             k + "\\B\\D]", "", k + "\\B\\E]", "", k + "\\C\\F]"};
  EXPECT_EQ(io.RegistryData, expected) << "no header with eiProperty, the start key's values first";
  EXPECT_FALSE(platform_.files->FileExists(File("ignored.reg")));

  io.RegistryData.clear();
  ASSERT_TRUE(io.ExportKey("HKEY_CURRENT_USER", Path("A"), "", false));
  EXPECT_EQ(io.RegistryData, (std::vector<std::string>{"", k + "]", "\"own\"=\"1\""}))
      << "without subkeys only the start key";

  ASSERT_TRUE(io.SaveRegistryData(File("collected.reg")));
  EXPECT_EQ(EditorText(ReadFile("collected.reg")),
            std::string(kHeader) + "\r\n\r\n" + k + "]\r\n\"own\"=\"1\"\r\n\r\n");
}

// Only a line break or a NUL in a name: the editor's lines cannot hold them.
TEST_F(IORegistry, Export_RefusesOnlyNamesTheEditorCannotCarryAndDeliversNothing) {
  TRegistry reg(Store());
  struct Case {
    const char* name;
    std::string key;    // below the scratch key
    std::string value;  // a value made in it
  };
  const std::vector<Case> cases = {
      {"value name with a line feed", "Lf", "a\nb"},
      {"value name with a carriage return", "Cr", "a\rb"},
      {"key name with a line feed", "x\ny", "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(reg.OpenKey(Path("R\\" + c.key), true));
    reg.WriteString(c.value, "x");
    auto io = MakeIO();
    WriteFile("keep.reg", "previous backup");
    EXPECT_FALSE(io.ExportKey("HKEY_CURRENT_USER", Path("R"), File("keep.reg"), true));
    EXPECT_EQ(ReadFile("keep.reg"), "previous backup");
    io.ExportDestination = TExpImpSource::eiProperty;
    EXPECT_FALSE(io.ExportValue("HKEY_CURRENT_USER", Path("R\\" + c.key), c.value, ""));
    EXPECT_TRUE(io.RegistryData.empty());
    ASSERT_TRUE(reg.DeleteKey(Path("R")));
  }
  auto io = MakeIO();
  io.ExportDestination = TExpImpSource::eiProperty;
  EXPECT_FALSE(io.ExportKey("HKEY_CURRENT_USER", Path("Missing"), "", true));
  ASSERT_TRUE(reg.OpenKey(Path("V"), true));
  EXPECT_FALSE(io.ExportValue("HKEY_CURRENT_USER", Path("V"), "missing", "")) << "a missing value";
  EXPECT_TRUE(io.RegistryData.empty());
}

TEST_F(IORegistry, ExportValue_WritesThePathFromTheRootAndComesBack) {
  TRegistry reg(Store());
  ASSERT_TRUE(reg.OpenKey(Path("X"), true));
  reg.WriteString("v", "C:\\1");
  reg.WriteString("other", "2");

  auto io = MakeIO();
  ASSERT_TRUE(io.ExportValue("HKEY_CURRENT_USER", Path("X"), "v", File("v.reg")));
  EXPECT_EQ(EditorText(ReadFile("v.reg")),
            std::string(kHeader) + "\r\n\r\n[HKEY_CURRENT_USER" + Path("X") + "]\r\n\"v\"=\"C:\\\\1\"\r\n\r\n")
      << "the problem records' leading backslash is not doubled";

  ASSERT_TRUE(reg.DeleteValue("v"));
  reg.WriteString("other", "changed");
  ASSERT_TRUE(io.ImportRegistry(File("v.reg")));
  EXPECT_EQ(reg.ReadString("v"), "C:\\1");
  EXPECT_EQ(reg.ReadString("other"), "changed") << "only the value exported";
}

TEST_F(IORegistry, ImportRegistry_ReadsTheEditorsGrammar) {
  const std::string k = Path("E");
  std::ostringstream file;
  file << kHeader << "\r\n"
       << "; a comment\r\n"
       << "# another\r\n"
       << "\r\n"
       << "[HKEY_CURRENT_USER" << k << "]\r\n"
       << "\"path\"=\"C:\\\\Program Files\\\\App\\\\\"\r\n"
       << "\"quote\\\"d\"=\"say \\\"hi\\\"\"\r\n"
       << "\"a=b\\\\c\"=\"1\"\r\n"
       << "\"breaks\"=\"1\\r\\n2\"\r\n"
       << "\"dropped\"=\"x\\qy\"\r\n"
       << "\"looks like a number\"=\"dword:00000001\"\r\n"
       << "\"looks like hex\"=\"hex:01,02\"\r\n"
       << "  \"spaced\" = \"yes\"   ; a remark\r\n"
       << "@=\"default\"\r\n"
       << "\"mixed case\"=dword:0000Ff0a\r\n"
       << "\"short\"=dword:1a\r\n"
       << "\"exp\"=hex(2):25,00,41,00,\\\r\n"
       << "  25,00,00,00\r\n"
       << "\"sz\"=hex(1):78,00,00,00,79,00\r\n"
       << "\"odd\"=hex(1234):7,ff,\r\n"
       << "\"empty\"=hex:\r\n"
       << "\r\n"
       << "[hkey_current_user" << k << "\\Low\\]\r\n"
       << "\"x\"=\"lower-case root, closing backslash\"\r\n"
       << "[HKEY_CURRENT_USER]\r\n";
  WriteFile("in.reg", Utf16File(file.str()));
  auto io = MakeIO();
  ASSERT_TRUE(io.ImportRegistry(File("in.reg")));
  EXPECT_EQ(io.ErrorLine, 0);
  EXPECT_TRUE(sandbox_->messages.shown().empty());

  TRegistry reg(Store());
  ASSERT_TRUE(reg.OpenKey(k, false));
  EXPECT_EQ(reg.ReadString("path"), "C:\\Program Files\\App\\");
  EXPECT_EQ(reg.ReadString("quote\"d"), "say \"hi\"");
  EXPECT_EQ(reg.ReadString("a=b\\c"), "1");
  EXPECT_EQ(reg.ReadString("breaks"), "1\r\n2");
  EXPECT_EQ(reg.ReadString("dropped"), "xqy");
  EXPECT_EQ(reg.ReadString("looks like a number"), "dword:00000001");
  EXPECT_EQ(reg.ReadString("looks like hex"), "hex:01,02");
  EXPECT_EQ(reg.ReadString("spaced"), "yes");
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadInteger("mixed case"), 0xff0a);
  EXPECT_EQ(reg.ReadInteger("short"), 0x1a);
  const std::map<std::string, RegValue> raw = {
      {"exp", {found::kRegExpandSz, Text("%A%")}},
      {"sz", {found::kRegSz, {'x', 0, 0, 0, 'y', 0}}},
      {"odd", {0x1234, {7, 0xFF}}},
      {"empty", {found::kRegBinary, {}}},
  };
  for (const auto& [name, value] : raw) {
    RegValue back;
    ASSERT_EQ(reg.ReadRaw(name, back), found::QueryStatus::Ok) << name;
    EXPECT_EQ(back, value) << name;
  }
  ASSERT_TRUE(reg.OpenKey(k + "\\Low", false));
  EXPECT_EQ(reg.ReadString("x"), "lower-case root, closing backslash");
}

TEST_F(IORegistry, ImportRegistry_ReadsTheEditorsFormatInAnyOfItsEncodings) {
  const std::string k = Path("Enc");
  const std::string cafe = "caf\xC3\xA9";
  const std::string text = std::string(kHeader) + "\r\n\r\n[HKEY_CURRENT_USER" + k + "]\r\n\"v\"=\"C:\\\\" + cafe +
                           "\"\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"UTF-16LE", Utf16File(text)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
      {"the code page", *platform_.codePage->ToAnsi(text)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRegistry reg(Store());
    (void)reg.DeleteKey(k);
    WriteFile("enc.reg", c.bytes);
    auto io = MakeIO();
    ASSERT_TRUE(io.ImportRegistry(File("enc.reg")));
    ASSERT_TRUE(reg.OpenKey(k, false));
    EXPECT_EQ(reg.ReadString("v"), "C:\\" + cafe);
  }
}

// A restore reads the whole file first: a line it cannot read leaves the
// registry as it was, and the user learns which line.
TEST_F(IORegistry, ImportRegistry_AMalformedFileChangesNothingAndNamesTheLine) {
  const std::string k = "[HKEY_CURRENT_USER" + Path("M") + "]";
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int line;
  };
  const std::string h = kHeader;
  const std::vector<Case> cases = {
      {"bad number", {h, "", k, "\"first\"=\"new\"", "\"bad\"=dword:12zz"}, 5},
      {"number too long", {h, k, "\"bad\"=dword:123456789"}, 3},
      {"bad hex list", {h, k, "\"first\"=\"new\"", "\"bin\"=hex:01,0g"}, 4},
      {"missing comma", {h, k, "\"bin\"=hex:01 02"}, 3},
      {"bad type", {h, k, "\"bin\"=hex(1x):01"}, 3},
      {"value before any key", {h, "\"orphan\"=\"1\"", k}, 2},
      {"value below a deleted key", {h, "[-HKEY_CURRENT_USER\\Software\\Gone]", "\"v\"=\"1\""}, 3},
      {"continuation at the end", {h, k, "\"first\"=\"new\"", "\"bin\"=hex:01,\\"}, 4},
      {"continuation into an empty line", {h, k, "\"bin\"=hex:01,\\", "", "\"first\"=\"new\""}, 4},
      {"unterminated text", {h, k, "\"first\"=\"new"}, 3},
      {"text after the text", {h, k, "\"first\"=\"new\" x"}, 3},
      {"NUL escape", {h, k, "\"first\"=\"a\\0b\""}, 3},
      {"unknown root", {h, "[HKEY_NOWHERE\\Software]", "\"first\"=\"new\""}, 2},
      {"key line not closed", {h, "[HKEY_CURRENT_USER\\Software"}, 2},
      {"empty key name", {h, "[HKEY_CURRENT_USER\\Software\\\\x]"}, 2},
      {"unknown data", {h, k, "\"first\"=new"}, 3},
      {"unknown line", {h, k, "first=new"}, 3},
      {"simple grammar: bad number", {"REGEDIT4", k, "\"first\"=\"new\"", "\"bad\"=dword:12zz"}, 4},
      {"simple grammar: bad hex list", {k, "\"first\"=\"new\"", "\"bin\"=hex:0g"}, 3},
      {"simple grammar: unclosed type", {k, "\"bin\"=hex(1:00"}, 2},
      {"simple grammar: value before any key", {"REGEDIT4", "", "\"orphan\"=\"1\"", k}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRegistry reg(Store());
    ASSERT_TRUE(reg.OpenKey(Path("M"), true));
    reg.WriteString("first", "old");
    reg.CloseKey();
    Tree before;
    Walk(reg, "\\Software", "", before);

    std::string text;
    for (const auto& line : c.lines) text += line + "\r\n";
    const bool editor = c.lines.front() == kHeader;
    WriteFile("bad.reg", editor ? Utf16File(text) : text);
    found::SandboxMessages messages;
    found::Platform platform = platform_;
    platform.messages = &messages;
    found::TIORegistry io(platform);
    EXPECT_FALSE(io.ImportRegistry(File("bad.reg")));
    EXPECT_EQ(io.ErrorLine, c.line);
    EXPECT_EQ(messages.shown(), std::vector<std::string>{found::MalformedFileText(File("bad.reg"), c.line)});
    Tree after;
    Walk(reg, "\\Software", "", after);
    EXPECT_TRUE(after == before) << "the registry is untouched";
  }
  EXPECT_EQ(found::MalformedFileText("C:\\b.reg", 12),
            "File \"C:\\b.reg\" is not a valid registry file: line 12 cannot be read. Nothing was restored.");
}

TEST_F(IORegistry, ImportRegistry_SkipsLinesThatDeleteAndSaysHowMany) {
  const std::string k = "HKEY_CURRENT_USER" + Path("D");
  TRegistry reg(Store());
  ASSERT_TRUE(reg.OpenKey(Path("D\\Sub"), true));
  ASSERT_TRUE(reg.OpenKey(Path("D"), false));
  reg.WriteString("keep", "old");
  reg.WriteString("", "old default");

  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int skipped;
  };
  const std::vector<Case> cases = {
      {"editor's grammar",
       {kHeader, "", "[-" + k + "\\Sub]", "[" + k + "]", "\"keep\"=-", "@ = -", "\"new\"=\"1\"",
        "[-" + k + "]"},
       4},
      {"simple grammar", {"REGEDIT4", "[-" + k + "\\Sub]", "[" + k + "]", "\"keep\"=-", "\"new\"=\"1\""}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const auto& line : c.lines) text += line + "\r\n";
    WriteFile("del.reg", c.lines.front() == kHeader ? Utf16File(text) : text);
    found::SandboxMessages messages;
    found::Platform platform = platform_;
    platform.messages = &messages;
    found::TIORegistry io(platform);
    ASSERT_TRUE(io.ImportRegistry(File("del.reg")));
    EXPECT_EQ(io.SkippedDeletions, c.skipped);
    EXPECT_EQ(messages.shown(), std::vector<std::string>{found::SkippedDeletionsText(c.skipped)});
    EXPECT_TRUE(reg.KeyExists(Path("D\\Sub")));
    ASSERT_TRUE(reg.OpenKey(Path("D"), false));
    EXPECT_EQ(reg.ReadString("keep"), "old");
    EXPECT_EQ(reg.ReadString(""), "old default");
    EXPECT_EQ(reg.ReadString("new"), "1") << "the rest is restored";
    ASSERT_TRUE(reg.DeleteValue("new"));
  }
  EXPECT_EQ(found::SkippedDeletionsText(2), "Lines that delete keys or values are not restored: 2 skipped.");
}

TEST_F(IORegistry, ImportRegistry_ReadsFilesWithoutTheHeaderAsBefore) {
  const std::string k = Path("I");
  std::ostringstream file;
  file << "REGEDIT4\r\n"
       << "; a comment\r\n"
       << "\r\n"
       << "[HKEY_CURRENT_USER" << k << "]\r\n"
       << "\"a=b\"=\"c=d\"\r\n"                     // split at the first delimiter
       << "\"quoted\"=\"say \"hi\"\"\r\n"           // every quotation mark dropped
       << "\"path\"=\"C:\\Program Files\\\"\r\n"    // backslashes as they stand
       << "@=\"default\"\n"                         // the editor's default value
       << "\"lower\"=dword:0000ff0a\r"              // lower-case digits, CR line end
       << "\"empty\"=hex:\r\n"
       << "\"wrapped\"=hex(2):25,00,41,00,\\\r\n"  // the editor's wrapped hex list
       << "  25,00,00,00\r\n"
       << "  stray text is skipped\r\n"
       << "[HKEY_FOO" << k << "\\Foo]\r\n"          // unknown root: HKEY_CURRENT_USER
       << "\"x\"=\"1\"\r\n"
       << "[HKEY_USERS\\.DEFAULT" << k << "]\r\n"
       << "\"u\"=\"2\"";                            // no line end at the end
  WriteFile("in.reg", file.str());
  auto io = MakeIO();
  ASSERT_TRUE(io.ImportRegistry(File("in.reg")));

  TRegistry reg(Store());
  ASSERT_TRUE(reg.OpenKey(k, false));
  EXPECT_EQ(reg.ReadString("a"), "b=c=d");
  EXPECT_EQ(reg.ReadString("quoted"), "say hi");
  EXPECT_EQ(reg.ReadString("path"), "C:\\Program Files\\");
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadInteger("lower"), 0xff0a);
  RegValue empty, wrapped;
  ASSERT_EQ(reg.ReadRaw("empty", empty), found::QueryStatus::Ok);
  EXPECT_EQ(empty, (RegValue{found::kRegBinary, {}}));
  ASSERT_EQ(reg.ReadRaw("wrapped", wrapped), found::QueryStatus::Ok);
  EXPECT_EQ(wrapped, (RegValue{found::kRegExpandSz, Text("%A%")}));
  ASSERT_TRUE(reg.OpenKey(k + "\\Foo", false));
  EXPECT_EQ(reg.ReadString("x"), "1");

  reg.SetRootKey(found::kHkeyUsers);
  ASSERT_TRUE(reg.OpenKey("\\.DEFAULT" + k, false));
  EXPECT_EQ(reg.ReadString("u"), "2");
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("\\.DEFAULT\\Software\\CobaltineTests"));
}

// Backups written before the editor's format, kept as they were written: a
// repair's (no header, the value blocks' doubled backslash after the root)
// and an uninstall entry's ("REGEDIT4"), both with the typed hex lists.
TEST_F(IORegistry, ImportRegistry_BackupsOfTheOldFormatRestoreBitForBit) {
  const std::string reporter = "\\Software\\Northwind Tools\\Reporter";
  const std::string entry = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Northwind Reporter";
  struct Expected {
    found::RootHandle root;
    std::string key;
    std::string name;
    RegValue value;
  };
  const std::vector<Expected> expected = {
      {found::kHkeyCurrentUser, reporter, "InstallDir", {found::kRegSz, Text("C:\\Program Files\\Northwind\\")}},
      {found::kHkeyCurrentUser, reporter, "", {found::kRegSz, Text("Reporter")}},
      {found::kHkeyCurrentUser, reporter, "Cache", {found::kRegExpandSz, Text("%TEMP%\\nw")}},
      {found::kHkeyCurrentUser, reporter, "Runs", {found::kRegDword, {26, 0, 0, 0}}},
      {found::kHkeyCurrentUser, reporter, "Layout", {found::kRegBinary, {1, 0x0A, 0xFF}}},
      {found::kHkeyCurrentUser, reporter, "Recent", {found::kRegMultiSz, Text("a.nwr")}},
      {found::kHkeyCurrentUser, reporter, "Files", {found::kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}},
      {found::kHkeyCurrentUser, reporter, "Stamp", {found::kRegQword, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {found::kHkeyCurrentUser, reporter, "Quoted", {found::kRegSz, Text("say \"hi\"")}},
      {found::kHkeyCurrentUser, reporter, "Caf\xC3\xA9", {found::kRegSz, Text("\xE6\x97\xA5\xE6\x9C\xAC")}},
      {found::kHkeyCurrentUser, reporter, "Lines", {found::kRegSz, Text("one\r\ntwo")}},
      {found::kHkeyCurrentUser, reporter, "Number text", {found::kRegSz, Text("dword:00000001")}},
      {found::kHkeyCurrentUser, reporter, "Nothing", {found::kRegNone, {}}},
      {found::kHkeyCurrentUser, reporter, "Odd", {0x1234, {7}}},
      {found::kHkeyCurrentUser, reporter, "Short", {found::kRegDword, {1, 2}}},
      {found::kHkeyCurrentUser, reporter + "\\Plugins\\Chart", "Path",
       {found::kRegSz, Text("C:\\Program Files\\Northwind\\chart.dll")}},
      {found::kHkeyCurrentUser, reporter + "\\Recent", "File1", {found::kRegSz, Text("C:\\Users\\me\\report 1.nwr")}},
      {found::kHkeyCurrentUser, reporter + "\\Recent", "MRUList", {found::kRegSz, Text("a")}},
      {found::kHkeyLocalMachine, entry, "DisplayName", {found::kRegSz, Text("Northwind Reporter 2.1")}},
      {found::kHkeyLocalMachine, entry, "UninstallString",
       {found::kRegSz, Text("\"C:\\Program Files\\Northwind\\uninst.exe\" /S")}},
      {found::kHkeyLocalMachine, entry, "InstallLocation", {found::kRegSz, Text("C:\\Program Files\\Northwind\\")}},
      {found::kHkeyLocalMachine, entry, "NoModify", {found::kRegDword, {1, 0, 0, 0}}},
      {found::kHkeyLocalMachine, entry, "EstimatedSize", {found::kRegDword, {0, 0x10, 0, 0}}},
      {found::kHkeyLocalMachine, entry, "DisplayIcon",
       {found::kRegExpandSz, Text("%ProgramFiles%\\Northwind\\nw.exe,0")}},
      {found::kHkeyLocalMachine, entry + "\\Components", "List",
       {found::kRegMultiSz, {'c', 0, 'o', 0, 'r', 0, 'e', 0, 0, 0, 0, 0}}},
  };
  TRegistry reg(Store());
  const auto cleanUp = [&] {
    reg.SetRootKey(found::kHkeyCurrentUser);
    (void)reg.DeleteKey("\\Software\\Northwind Tools");
    reg.SetRootKey(found::kHkeyLocalMachine);
    (void)reg.DeleteKey(entry);
  };
  cleanUp();
  for (const char* fixture : {"repair-no-header", "entry-regedit4"}) {
    std::ifstream in(std::string(COBALT_TEST_DATA) + "/backups/" + fixture, std::ios::binary);
    ASSERT_TRUE(in) << fixture;
    WriteFile(fixture, std::string(std::istreambuf_iterator<char>(in), {}));
    auto io = MakeIO();
    ASSERT_TRUE(io.ImportRegistry(File(fixture))) << fixture;
  }
  for (const auto& e : expected) {
    SCOPED_TRACE(e.key + " " + e.name);
    reg.SetRootKey(e.root);
    ASSERT_TRUE(reg.OpenKey(e.key, false));
    RegValue back;
    ASSERT_EQ(reg.ReadRaw(e.name, back), found::QueryStatus::Ok);
    EXPECT_EQ(back, e.value);
  }
  cleanUp();
}

TEST_F(IORegistry, ImportRegistry_MissingFileTellsTheUser) {
  auto io = MakeIO();
  EXPECT_FALSE(io.ImportRegistry(File("none.reg")));
  EXPECT_EQ(sandbox_->messages.shown(),
            std::vector<std::string>{"File \"" + File("none.reg") + "\" not found."});
}

}  // namespace
