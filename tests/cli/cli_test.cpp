// Runs the built tintel-cli as a user would and checks what it prints, writes and returns.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// TINTEL_TEST_DATA must be a string naming the folder of the shared sample documents. Tests treat
// those as read-only: one that converts in place first copies the bytes into work_, as the CP932
// test does.
std::string Fixture(const std::string& name) { return std::string(TINTEL_TEST_DATA) + "/" + name; }

// Builds the expected text independently of the program under test. The match is byte for byte and
// case-sensitive, so "ff0000" and "FF0000" need a call each. The search goes on one byte after the
// start of the last replacement, not behind it, so `to` must not contain `from` anywhere after its
// first byte, or the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
    text.replace(at, from.size(), to);
  return text;
}

// Tests put documents in work_ and helper files such as a colour table in folder_. The split
// matters because WorkEntries() is compared with an exact set of names, where a stray helper file
// would count as a leftover.
class CliTest : public CliFolderTest {
 protected:
  CliTest() : CliFolderTest("tintel-cli-", "work") {}

  // Runs tintel-cli with args in the C locale.
  CliRun Cli(const std::vector<std::string>& args) { return Run(args); }
};

TEST_F(CliTest, ListPrintsEachValueWithLineColumnAndCode) {
  const fs::path table = folder_ / "table.txt";
  // The :NAVY entry has a name but no code. The value navy is therefore still listed, with nothing
  // after the tab, instead of being dropped.
  Put(table, "FF0000:RED\r\nC0C0C0:SILVER\r\n:NAVY\r\n");
  const fs::path page = work_ / "page.html";
  // Line ends LF, CR LF and a lone CR; columns count the Japanese characters once each.
  Put(page,
      "<body bgcolor=\"#ff0000\">\r\n"
      "<p>日本語<font color=Red>x</font>\n"
      "<font color=\"silver\"><b color=navy>\r"
      "<td bgcolor=#00FF00 color=\"#1a2b3c\">");
  const CliRun run = Cli({"list", "--table", table.string(), page.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string p = page.string();
  EXPECT_EQ(run.out, p + ":1:17: ff0000\tFF0000\n" +      //
                         p + ":2:19: Red\tFF0000\n" +     //
                         p + ":3:14: silver\tC0C0C0\n" +  //
                         p + ":3:31: navy\t\n" +          //
                         p + ":4:14: 00FF00\t00FF00\n" +  //
                         p + ":4:29: 1a2b3c\t1A2B3C\n");
  EXPECT_EQ(run.err, "");
}

// No --table is given, so RED can only get its code from the default table; without one, names are
// not listed at all.
TEST_F(CliTest, ListUsesTheTableBesideTheProgram) {
  const CliRun run = Cli({"list", Fixture("cli_colours.html")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("cli_colours.html:4:14: RED\tFF0000\n"), std::string::npos) << run.out;
}

TEST_F(CliTest, ReplaceWritesTheConvertedDocumentToStandardOutput) {
  const std::string original = Get(Fixture("cli_colours.html"));
  // The blanks around the new code are dropped and its letters come out in upper case, hence
  // 00FF00 in the expected text.
  const CliRun run =
      Cli({"replace", "--from", "ff0000", "--to", " 00ff00 ", Fixture("cli_colours.html")});
  EXPECT_EQ(run.status, 0) << run.err;
  // The two written as codes change; the name RED and other colours stay.
  EXPECT_EQ(run.out, ReplaceAll(original, "ff0000", "00FF00"));
  EXPECT_NE(run.out.find("\"RED\""), std::string::npos);
  // The count goes to standard error, which keeps standard output an exact copy of the converted
  // document.
  EXPECT_NE(run.err.find("2 件置換しました"), std::string::npos) << run.err;
  EXPECT_EQ(Get(Fixture("cli_colours.html")), original);
}

TEST_F(CliTest, InPlaceReplacesEachFileAndKeepsItsPermissionBits) {
  const fs::path a = work_ / "a.html", b = work_ / "b.html", none = work_ / "none.html";
  Put(a, "<font color=#ff0000>\r\n<td bgcolor=\"FF0000\">");
  Put(b, "<p color=ff0000>");
  Put(none, "<p color=#123456>");
  // Two different modes, so that a rewrite giving every file the same default permissions fails
  // for at least one of them.
  ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(b.c_str(), 0755), 0);
  // Also covers the --option=value spelling, and a FROM whose case differs from the document's.
  const CliRun run = Cli({"replace", "--in-place", "--from=FF0000", "--to=abcdef", a.string(),
                          b.string(), none.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Get(a), "<font color=#ABCDEF>\r\n<td bgcolor=\"ABCDEF\">");
  EXPECT_EQ(Get(b), "<p color=ABCDEF>");
  EXPECT_EQ(Get(none), "<p color=#123456>");
  struct stat info{};
  ASSERT_EQ(::stat(a.c_str(), &info), 0);
  // The mask removes the file type bits, which st_mode holds as well.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(b.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // An exact set of names: a temporary file left behind by the rewrite would show up here.
  EXPECT_EQ(WorkEntries(), (std::set<std::string>{"a.html", "b.html", "none.html"}));
  EXPECT_NE(run.err.find(a.string() + ": 2 件置換しました"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(b.string() + ": 1 件置換しました"), std::string::npos) << run.err;
  // The counts name only what changed.
  EXPECT_EQ(run.err.find(none.string()), std::string::npos) << run.err;
}

TEST_F(CliTest, InPlaceLeavesAFileWithNothingToReplaceUntouched) {
  // Through the mapped UTF-8 path and the decoding one; the page holds other colours, a name
  // among them, and (in CP932) Japanese bytes; or values already written as the new code,
  // which convert-all replaces by the same bytes.
  const struct {
    const char* encoding;
    std::string bytes;
    const char* from;
  } cases[] = {
      {"UTF-8", "<p color=#123456>\xe8\x89\xb2</p><font color=navy>\r\n", "FF0000"},
      {"CP932", "<p color=#123456>\x90\x46</p><font color=navy>\r\n", "FF0000"},
      {"UTF-8", "<p color=#00FF00>\xe8\x89\xb2</p><font color=00FF00>\r\n", "00ff00"},
      {"CP932", "<p color=#00FF00>\x90\x46</p><font color=00FF00>\r\n", "00FF00"},
  };
  // A time long past with a fraction of a second: a write would move it to now, and putting it
  // back in whole seconds would lose the nanoseconds.
  const timespec old[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const fs::path page = work_ / "page.html";
    Put(page, c.bytes);
    // Must come after Put, which sets a fresh modification time on each round.
    ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), old, 0), 0);
    struct stat before{};
    ASSERT_EQ(::stat(page.c_str(), &before), 0);

    const CliRun run = Cli({"replace", "--encoding", c.encoding, "--in-place", "--from", c.from,
                            "--to", "00FF00", page.string()});
    // Exit status 1 sets "nothing replaced" apart from success (0) and from an error (2).
    EXPECT_EQ(run.status, 1) << run.err;  // nothing changed
    EXPECT_NE(run.err.find("変更したファイル 0 個、置換 0 件"), std::string::npos) << run.err;

    struct stat after{};
    ASSERT_EQ(::stat(page.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, old[1].tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, old[1].tv_nsec);
    // Not written anew either: the same file, not an identical copy put in its place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Compared inside EXPECT_TRUE, so a failure does not print the CP932 bytes, which are not
    // valid UTF-8.
    EXPECT_TRUE(Get(page) == c.bytes);
    EXPECT_EQ(WorkEntries(), std::set<std::string>{"page.html"});
  }
}

TEST_F(CliTest, AnInvalidCodeExitsWithTwoAndTouchesNoFile) {
  const fs::path a = work_ / "a.html";
  Put(a, "<p color=ff0000>");
  // Wrong lengths, and six characters with one that is not allowed. Blanks are dropped only at the
  // ends, so "00 FF0" is refused although " 00ff00 " is accepted elsewhere.
  for (const char* code : {"12345", "1234567", "00FF0!", "00 FF0", ""}) {
    const CliRun run = Cli({"replace", "--in-place", "--from", "ff0000", "--to", code, a.string()});
    EXPECT_EQ(run.status, 2) << code;
    EXPECT_EQ(run.err, "tintel-cli: 変更後の色の指定が間違っています。\n") << code;
    EXPECT_EQ(Get(a), "<p color=ff0000>");
  }
  // Letters beyond F pass the code test, as in the palette.
  const CliRun run = Cli({"replace", "--from", "ff0000", "--to", "zzzzzz", a.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "<p color=ZZZZZZ>");
}

TEST_F(CliTest, WrongCommandLinesAndFilesAreReportedWithoutOutput) {
  const fs::path a = work_ / "a.html";
  Put(a, "<p color=ff0000>");
  const std::string missing = (work_ / "missing.html").string();
  // message needs to be only a part of what is printed. Two files without --in-place are refused
  // because standard output takes a single document, and --in-place itself is unknown to list.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{}, 2, "コマンドがありません"},
      {{"paint", a.string()}, 2, "不明なコマンドです: paint"},
      {{"list", "--colour", a.string()}, 2, "不明なオプションです: --colour"},
      {{"list"}, 2, "ファイルの指定がありません"},
      {{"list", "--table"}, 2, "オプション --table の値がありません"},
      {{"list", "--in-place", a.string()}, 2, "不明なオプションです: --in-place"},
      {{"replace", "--to", "00FF00", a.string()}, 2, "--from"},
      {{"replace", "--from", "ff0000", a.string()}, 2, "--to"},
      {{"replace", "--from", "ff0000", "--to", "00FF00", a.string(), a.string()}, 2, "1 つだけ"},
      {{"list", "--encoding", "NO-SUCH-CODE", a.string()},
       2,
       "文字コード「NO-SUCH-CODE」は使えません"},
      {{"list", missing},
       2,
       "ファイル「" + missing + "」を開けません: そのようなファイルやディレクトリはありません"},
      {{"list", "/dev/null"}, 2, "/dev/null」を開けません: 通常のファイルではありません"},
      {{"list", "--table", missing, a.string()}, 2, "ファイル「" + missing + "」を開けません"},
      {{"replace", "--from", "ff0000", "--to", "00FF00", missing}, 2, "を開けません"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    // Set after the run, since the trace shows that run's own error text.
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Get(a), "<p color=ff0000>");
  EXPECT_EQ(WorkEntries(), std::set<std::string>{"a.html"});
}

TEST_F(CliTest, OneUnreadableFileDoesNotStopTheOthers) {
  const fs::path a = work_ / "a.html";
  Put(a, "<p color=ff0000>");
  const std::string missing = (work_ / "missing.html").string();
  // The missing file comes first, so stopping at the first failure would leave a.html unconverted.
  // The status is still 2, though the other file was changed.
  const CliRun run =
      Cli({"replace", "--in-place", "--from", "ff0000", "--to", "00FF00", missing, a.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
  EXPECT_EQ(Get(a), "<p color=00FF00>");
}

TEST_F(CliTest, ACp932DocumentKeepsItsJapaneseBytes) {
  const std::string original = Get(Fixture("cli_cp932.html"));
  // Both spellings occur in the document, and the program matches either one with a single --from.
  const std::string expected =
      ReplaceAll(ReplaceAll(original, "ff0000", "00FF00"), "FF0000", "00FF00");
  const fs::path page = work_ / "cp932.html";
  Put(page, original);

  const CliRun listed = Cli({"list", "--encoding", "CP932", page.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            page.string() + ":1:16: ff0000\tFF0000\n" + page.string() + ":3:15: FF0000\tFF0000\n");

  // With the right code page, and in UTF-8, where the same bytes do not decode.
  for (const char* encoding : {"CP932", "UTF-8"}) {
    // Restores the page, which the previous round has already converted.
    Put(page, original);
    const CliRun run = Cli({"replace", "--encoding", encoding, "--in-place", "--from", "FF0000",
                            "--to", "00FF00", page.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // In both rounds only the colour codes may differ from the original; a lossy decode and
    // re-encode would alter the Japanese bytes.
    EXPECT_TRUE(Get(page) == expected) << encoding;
  }
}

TEST_F(CliTest, HelpShowsBothCommands) {
  const CliRun run = Cli({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("tintel-cli list"), std::string::npos);
  EXPECT_NE(run.out.find("tintel-cli replace --from TEXT --to CODE"), std::string::npos);
  // Help after a command wins over the checks for --from, --to and a file, whose absence would
  // otherwise give status 2.
  EXPECT_EQ(Cli({"replace", "--help"}).status, 0);
}

}  // namespace
}  // namespace tintel::testing
