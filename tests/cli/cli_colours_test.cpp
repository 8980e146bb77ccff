// tintel-cli colours: the count of every written value over all the files, plain and as JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class CliColoursTest : public CliFolderTest {
 protected:
  CliColoursTest() : CliFolderTest("tintel-cli-colours-") {}

  void SetUp() override {
    CliFolderTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // pages would be written into a folder that may not exist.
    if (HasFatalFailure()) return;
    table_ = folder_ / "table.txt";
    Put(table_, "FF0000:RED\r\nC0C0C0:SILVER\r\n:NAVY\r\n");
    // The first page holds three values and the second four. FF0000 and RED occur in both, so
    // their counts must add up across files, and the spellings vary in case, quotes and the
    // leading #.
    a_ = folder_ / "a.html";
    b_ = folder_ / "b.html";
    // Line ends LF and CR LF; the column counts the Japanese characters once each.
    Put(a_, "<body bgcolor=\"#ff0000\">\n<p>日本語<font color=Red>x</font><b color=navy>");
    Put(b_, "<td color=FF0000>\r\n<font color=\"silver\"><td bgcolor=red><p color=#00ff00>");
  }

  // Puts the subcommand and the table before the given arguments and runs under a fixed UTF-8
  // locale, which the column count of the Japanese text relies on.
  CliRun Colours(std::vector<std::string> args) {
    args.insert(args.begin(), {"colours", "--table", table_.string()});
    CliStart how;
    how.locale = "C.UTF-8";
    return Run(args, how);
  }

  fs::path table_, a_, b_;
};

TEST_F(CliColoursTest, PrintsCountCodeAndValueMostCountedFirst) {
  const CliRun run = Colours({a_.string(), b_.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // Ties in the order of the values' bytes; a name with no code has an empty code.
  EXPECT_EQ(run.out,
            "2\tFF0000\tFF0000\n"
            "2\tFF0000\tRED\n"
            "1\t00FF00\t00FF00\n"
            "1\t\tNAVY\n"
            "1\tC0C0C0\tSILVER\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CliColoursTest, JsonGivesEachValueItsFirstPlace) {
  const CliRun run = Colours({"--json", a_.string(), b_.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string a = a_.string(), b = b_.string();
  EXPECT_EQ(
      run.out,
      "[\n"
      "  {\"value\": \"FF0000\", \"code\": \"FF0000\", \"count\": 2, \"first\": {\"path\": \"" +
          a +
          "\", \"line\": 1, \"column\": 17}},\n"
          "  {\"value\": \"RED\", \"code\": \"FF0000\", \"count\": 2, \"first\": {\"path\": \"" +
          a +
          "\", \"line\": 2, \"column\": 19}},\n"
          "  {\"value\": \"00FF00\", \"code\": \"00FF00\", \"count\": 1, \"first\": "
          "{\"path\": \"" +
          b +
          "\", \"line\": 2, \"column\": 48}},\n"
          "  {\"value\": \"NAVY\", \"code\": \"\", \"count\": 1, \"first\": {\"path\": \"" +
          a +
          "\", \"line\": 2, \"column\": 40}},\n"
          "  {\"value\": \"SILVER\", \"code\": \"C0C0C0\", \"count\": 1, \"first\": "
          "{\"path\": \"" +
          b + "\", \"line\": 2, \"column\": 14}}\n]\n");
}

TEST_F(CliColoursTest, CountsTheReadableFilesAndFailsForTheOthers) {
  const fs::path missing = folder_ / "missing.html";
  const CliRun run = Colours({missing.string(), b_.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(missing.string()), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "1\t00FF00\t00FF00\n1\tFF0000\tFF0000\n1\tFF0000\tRED\n1\tC0C0C0\tSILVER\n");

  const CliRun empty = Colours({"--json", table_.string()});
  EXPECT_EQ(empty.status, 1) << empty.err;  // no value: as grep finding nothing
  EXPECT_EQ(empty.out, "[]\n");

  const CliRun wrong = Colours({"--in-place", b_.string()});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
}

// Found or not, as grep says it, in either reach and with one document or several (each counted
// by a path of its own).
TEST_F(CliColoursTest, TheStatusSaysWhetherAColourWasFoundInEitherReach) {
  const fs::path none = folder_ / "none.html";
  const fs::path sheet = folder_ / "one.css";
  std::ofstream(none) << "<p>no colour here</p>\n";
  std::ofstream(sheet) << "a { color: red }\n";
  struct Case {
    const char* reach;
    std::vector<fs::path> files;
    int status;
  };
  const Case cases[] = {
      {"css", {none}, 1},        {"css", {none, none}, 1}, {"css", {sheet}, 0},
      {"css", {none, sheet}, 0}, {"color", {none}, 1},     {"color", {none, none}, 1},
      {"color", {none, b_}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--reach", c.reach};
    std::string names;
    for (const fs::path& file : c.files) {
      args.push_back(file.string());
      names += " " + file.filename().string();
    }
    const CliRun run = Colours(args);
    EXPECT_EQ(run.status, c.status) << "--reach " << c.reach << names << ": " << run.err;
  }
}

// A page large enough to be mapped and counted in many parts of its scan: the count and the first
// places, far into the page, are those of the whole text on one thread and on several, and the
// same for the page in Shift_JIS (decoded, not mapped).
TEST_F(CliColoursTest, ALargePageIsCountedInPartsAsAWhole) {
  constexpr int kLines = 200000;  // about 9 MiB
  std::string page = "<html><body>\n";
  for (int i = 0; i < kLines; ++i)
    page += "<p style='color: #f00'>\xE6\x97\xA5 <font color=red>x\n";
  page += "<b style='color: rgb(1 2 3)'><font color=#123456>\n";
  const fs::path utf8 = folder_ / "large.html";
  Put(utf8, page);
  const fs::path sjis = folder_ / "large-sjis.html";
  std::string encoded = "<meta charset=shift_jis>" + page;
  for (std::size_t at = 0; (at = encoded.find("\xE6\x97\xA5", at)) != std::string::npos;)
    encoded.replace(at, 3, "\x93\xFA");
  Put(sjis, encoded);
  const std::string expected = std::to_string(2 * kLines) + "\tFF0000\t#f00 " +
                               std::to_string(kLines) + ", red " + std::to_string(kLines) +
                               "\n1\t010203\trgb(1 2 3) 1\n1\t123456\t#123456 1\n";
  for (const fs::path& file : {utf8, sjis}) {
    for (const char* jobs : {"-j1", "-j4"}) {
      const CliRun run = Colours({"--reach", "css", jobs, file.string()});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, expected) << file << " " << jobs;
      const CliRun json = Colours({"--reach", "css", "--json", jobs, file.string()});
      const std::string line = std::to_string(kLines + 2);
      EXPECT_NE(json.out.find("\"line\": " + line + ", \"column\": 18}"), std::string::npos)
          << file << " " << jobs << json.out;
      EXPECT_NE(json.out.find("\"line\": 2, \"column\": 18}"), std::string::npos) << json.out;
      // The windows' reach, its bytes given back as its count goes too.
      const CliRun color = Colours({"--reach", "color", "--json", jobs, file.string()});
      EXPECT_NE(color.out.find("\"value\": \"123456\", \"code\": \"123456\", \"count\": 1, "
                               "\"first\": {\"path\": \"" +
                               file.string() + "\", \"line\": " + line + ", \"column\": 43}"),
                std::string::npos)
          << file << " " << jobs << color.out;
    }
  }
}

TEST_F(CliColoursTest, TiesInTheCssReachComeInTheOrderFirstMetOnEveryNumberOfThreads) {
  // Each code three times, each form once: the codes and the forms by where they were first met,
  // the paths taken in order whichever thread counts them.
  Put(folder_ / "a.css", ".x { color: #00f }\n.y { color: #f00 }\n");
  Put(folder_ / "b.css", ".z { color: rgb(255 0 0) }\n.w { color: #00F }\n");
  Put(folder_ / "c.css", ".v { color: #0000ff; background: #FF0000 }\n");
  const std::string expected =
      "3\t0000FF\t#00f 1, #00F 1, #0000ff 1\n"
      "3\tFF0000\t#f00 1, rgb(255 0 0) 1, #FF0000 1\n";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const CliRun run = Colours({"--reach", "css", "-j", jobs, (folder_ / "c.css").string(),
                                (folder_ / "b.css").string(), (folder_ / "a.css").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
  // Many files, each form counted a different number of times in each.
  fs::create_directory(folder_ / "many");
  for (int i = 0; i < 40; ++i) {
    std::string sheet;
    for (int k = 0; k < (i * 7) % 5 + 1; ++k) sheet += ".a { color: #abc }\n";
    for (int k = 0; k < (i * 3) % 4; ++k) sheet += ".b { color: #AABBCC; fill: #aabbcc }\n";
    sheet += ".c { color: #" + std::to_string(100000 + i % 9) + " }\n";
    Put(folder_ / "many" / ("s" + std::to_string(100 + i) + ".css"), sheet);
  }
  const std::string many = (folder_ / "many").string();
  const CliRun one = Colours({"--reach", "css", "--json", "-j", "1", many});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("\"#abc\""), std::string::npos) << one.out;
  EXPECT_EQ(Colours({"--reach", "css", "--json", "-j", "8", many}).out, one.out);
  EXPECT_EQ(Colours({"--reach", "css", "-j", "8", many}).out,
            Colours({"--reach", "css", "-j", "1", many}).out);
}

}  // namespace
}  // namespace tintel::testing
