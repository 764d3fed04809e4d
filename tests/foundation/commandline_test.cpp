// What both programs' command lines share: the switches, the csv and json
// documents, and which stream a line goes to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/console.h"
#include "foundation/records.h"
#include "foundation/switches.h"
#include "recording_console.h"

namespace {

// The switch table the parse tests use: each pair is a name and whether that switch needs a value,
// so report needs one and scan and quiet must have none.
const std::vector<found::SwitchInfo> kKnown = {{"scan", false}, {"report", true}, {"quiet", false}};

TEST(Switches, Parse_TableOfArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    std::string error;  // a piece of the message
  };
  // On failure only a fragment of the message is checked. The value is everything after the first
  // colon, so later colons stay in the path. A blank value counts as missing. On a switch that
  // takes no value, even an empty value after the colon is refused.
  const Case cases[] = {
      {"none", {}, true, ""},
      {"plain", {"/scan"}, true, ""},
      {"any letter case", {"/SCAN", "/Quiet"}, true, ""},
      {"value after the first colon", {"/report:C:\\x\\r.json"}, true, ""},
      {"not a switch", {"scan"}, false, "\"scan\" is not a switch"},
      {"a lone slash", {"/"}, false, "is not a switch"},
      {"dash is not a switch", {"-scan"}, false, "is not a switch"},
      {"unknown", {"/scna"}, false, "Unknown switch \"/scna\""},
      {"twice", {"/scan", "/SCAN"}, false, "given twice"},
      {"value missing", {"/report"}, false, "needs a value"},
      {"value empty", {"/report:"}, false, "needs a value"},
      {"value blank", {"/report:  "}, false, "needs a value"},
      {"value not taken", {"/scan:yes"}, false, "takes no value"},
      {"colon only on a plain switch", {"/quiet:"}, false, "takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    found::Switches switches;
    std::string error;
    // Parse's result is checked in every case, but the error text is only searched when failure is
    // expected.
    EXPECT_EQ(switches.Parse(c.args, kKnown, error), c.ok);
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(Switches, Parse_GivesNamesAndValues_AndForgetsThemOnFailure) {
  found::Switches switches;
  std::string error;
  // Names match in any letter case, so "/Report" and "/SCAN" are found by Has and Value under
  // lower-case names. The value is split at the first colon only, so "D:\a:b.csv" keeps both of
  // its colons.
  ASSERT_TRUE(switches.Parse({"/Report:D:\\a:b.csv", "/SCAN"}, kKnown, error));
  EXPECT_TRUE(switches.Has("scan"));
  EXPECT_FALSE(switches.Has("quiet"));
  EXPECT_EQ(switches.Value("report"), "D:\\a:b.csv");
  // A switch that takes no value gives the empty string from Value.
  EXPECT_EQ(switches.Value("scan"), "");
  // A failing Parse drops everything stored, including scan from the earlier successful call, not
  // only what it read this time.
  ASSERT_FALSE(switches.Parse({"/quiet", "/bogus"}, kKnown, error));
  EXPECT_FALSE(switches.Has("scan"));
  EXPECT_FALSE(switches.Has("quiet"));
  EXPECT_TRUE(switches.Empty());
}

TEST(Switches, ExpandEnvironmentNames_OnlySetVariables) {
  // Install comes before the variables are set, and the expected results rely on
  // ExpandEnvironmentNames reading this sandbox's environment.
  found::SandboxPlatform sandbox;
  sandbox.Install();
  sandbox.system.SetEnvironment("COMPUTERNAME", "PC-7");
  sandbox.system.SetEnvironment("Empty", "");
  struct Case {
    const char* name;
    std::string in, out;
  };
  // Only a set name between two percent signs is replaced. Unset names and lone signs are left as
  // written. In "5%%COMPUTERNAME%" the "%%" holds no name, so the second sign then opens
  // %COMPUTERNAME%, giving "5%PC-7".
  const Case cases[] = {
      {"a share per machine", "\\\\server\\share\\%COMPUTERNAME%.json", "\\\\server\\share\\PC-7.json"},
      {"any letter case, twice", "%computername%-%ComputerName%", "PC-7-PC-7"},
      {"set but empty", "a%EMPTY%b", "ab"},
      {"not set stays", "100%NOPE%.txt", "100%NOPE%.txt"},
      {"a lone sign stays", "50% done", "50% done"},
      {"the second sign may open one", "5%%COMPUTERNAME%", "5%PC-7"},
      {"empty name", "%%", "%%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found::ExpandEnvironmentNames(c.in), c.out);
  }
}

// Format names match in any letter case; an unknown or empty name gives nullopt rather than a
// default format.
TEST(Records, ReportFormatNamed) {
  EXPECT_EQ(found::ReportFormatNamed("JSON"), found::ReportFormat::Json);
  EXPECT_EQ(found::ReportFormatNamed("Csv"), found::ReportFormat::Csv);
  EXPECT_EQ(found::ReportFormatNamed("text"), found::ReportFormat::Text);
  EXPECT_EQ(found::ReportFormatNamed("xml"), std::nullopt);
  EXPECT_EQ(found::ReportFormatNamed(""), std::nullopt);
}

TEST(Records, JsonString_EscapesWhatJsonMust) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "abc", "\"abc\""},
      {"quote and backslash", "C:\\a \"b\"", "\"C:\\\\a \\\"b\\\"\""},
      {"line ends and tab", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {"other controls", std::string("a\x01" "b\x7f", 4) + std::string(1, '\0'), "\"a\\u0001b\\u007f\\u0000\""},
      {"non-ASCII stays UTF-8", "Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80", "\"Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80\""},
      // A registry name may hold a lone surrogate (kept as WTF-8 inside).
      {"lone surrogate", "a\xED\xA0\x80z", "\"a\\ud800z\""},
      {"invalid byte", "a\xFFz", "\"a\xEF\xBF\xBDz\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found::JsonString(c.in), c.out);
  }
}

TEST(Records, CsvDocument_QuotesEveryField_DoublesQuotes_KeepsLineBreaks) {
  const std::vector<found::Record> rows = {
      {found::TextField("a", "x,y"), found::TextField("b", "say \"hi\"")},
      {found::TextField("a", "two\r\nlines"), found::BoolField("b", true)},
      {found::TextField("a", "lone \xED\xB0\x80"), found::NumberField("b", -3)},
  };
  // The true argument adds the three leading bytes seen in the first expectation and missing from
  // the last; the header row is built from the column names.
  const std::string csv = found::CsvDocument(rows, {"a", "b"}, true);
  // Every field is quoted, numbers and booleans too. Inner quotes are doubled, a CR LF inside a
  // field stays raw within its quotes, and each record ends in CR LF. Unlike in JSON, a lone
  // surrogate half is replaced here.
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF\"a\",\"b\"\r\n"
            "\"x,y\",\"say \"\"hi\"\"\"\r\n"
            "\"two\r\nlines\",\"true\"\r\n"
            "\"lone \xEF\xBF\xBD\",\"-3\"\r\n");
  // With no rows only the header line is written.
  EXPECT_EQ(found::CsvDocument({}, {"a"}, false), "\"a\"\r\n");
}

TEST(Records, JsonDocument_HeadRowsTail) {
  const found::Record head = {found::TextField("computer", "PC-1")};
  const found::Record tail = {found::NumberField("total", 2)};
  const std::vector<found::Record> rows = {{found::TextField("k", "v"), found::BoolField("ok", false)},
                                           {found::TextField("k", "w"), found::BoolField("ok", true)}};
  // Head fields come first, then the named array with one object per line, then tail fields. Every
  // line ends in CR LF, and the last item of each list has no comma.
  EXPECT_EQ(found::JsonDocument(head, "rows", rows, tail),
            "{\r\n"
            "  \"computer\": \"PC-1\",\r\n"
            "  \"rows\": [\r\n"
            "    {\"k\": \"v\", \"ok\": false},\r\n"
            "    {\"k\": \"w\", \"ok\": true}\r\n"
            "  ],\r\n"
            "  \"total\": 2\r\n"
            "}\r\n");
  // Empty head and tail add no lines, and an empty row list prints as [].
  EXPECT_EQ(found::JsonDocument({}, "rows", {}, {}), "{\r\n  \"rows\": []\r\n}\r\n");
}

TEST(Records, IsoDates) {
  // The whole part counts days and the fraction is the time of day: 0.5 gives 12:00:00 and, below,
  // 0.25 gives 06:00:00. IsoDate drops the time, so 0.99999 does not round up to the next day.
  EXPECT_EQ(found::IsoDateTime(46000.5), "2025-12-09T12:00:00");
  EXPECT_EQ(found::IsoDate(46000.99999), "2025-12-09");
  EXPECT_EQ(found::IsoDateTime(2.25), "1900-01-01T06:00:00");
}

TEST(CommandLog, StreamsByWhatCarriesTheReport) {
  struct Case {
    const char* name;
    bool quiet, reportOnOut;
    std::string out, err;
  };
  // Errors always reach standard error. Progress goes to standard output unless the report is
  // there, in which case it moves to standard error. Quiet silences progress, and with it the
  // report never reaches the console either. The report text gets no line break added.
  const Case cases[] = {
      {"progress on standard output", false, false, "step\r\nREPORT", "bad\r\n"},
      {"progress aside while the report is on standard output", false, true, "REPORT", "step\r\nbad\r\n"},
      {"quiet: nothing but errors", true, false, "", "bad\r\n"},
      {"quiet, report on standard output: still nothing but errors", true, true, "", "bad\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testconsole::RecordingConsole console;
    found::CommandLog log(console, c.quiet);
    // The routing is chosen before any line is written, so it applies to all three calls below.
    if (c.reportOnOut) log.ReportOnStandardOutput();
    log.Line("step");
    log.Error("bad");
    log.Report("REPORT");
    EXPECT_EQ(console.Out(), c.out);
    EXPECT_EQ(console.Err(), c.err);
  }
}

TEST(CommandLog, MessagesScope_RoutesTheCoresMessagesToErrors_ThenPutsTheOldBack) {
  testconsole::RecordingConsole console;
  // The log is quiet, yet the message still appears on standard error, so core messages go the way
  // of errors, which quiet does not silence.
  found::CommandLog log(console, true);
  found::ConsoleMessages messages(log);
  // Kept so the pointer can be compared once the scope has ended.
  found::UserMessages* before = found::CurrentPlatform().messages;
  {
    // While the scope lives, the platform's messages point at the console adapter; leaving the
    // block puts the earlier pointer back, as checked just after.
    const found::MessagesScope scope(messages);
    found::CurrentPlatform().messages->ShowMessage("File \"x\" not found.");
  }
  EXPECT_EQ(found::CurrentPlatform().messages, before);
  EXPECT_EQ(console.Err(), "File \"x\" not found.\r\n");
  EXPECT_EQ(console.Out(), "");
}

}  // namespace
