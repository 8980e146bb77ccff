// tintel-cli over real sites: values inside words counted and guarded, a diff safe for any
// name, declared encodings followed or refused, a file reached twice counted once, and the
// conventions of grep and sed (statuses, "-" as a filter, colours, the locale's language).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/code_page.h"
#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Whether the patch on this machine makes a file whose name holds a line end. GNU patch 2.8
// (Debian 13) refuses such names on purpose, with EILSEQ; 2.7 (Debian 12) takes them.
bool PatchTakesLineEndsInNames(const fs::path& folder) {
  const fs::path probe = folder / "probe";
  fs::create_directories(probe);
  Put(probe / "a\nb", "x\n");
  Put(folder / "probe.diff", "--- \"probe/a\\nb\"\n+++ \"probe/a\\nb\"\n@@ -1 +1 @@\n-x\n+y\n");
  const std::string command = "cd '" + folder.string() +
                              "' && patch -p0 -s --no-backup-if-mismatch < probe.diff 2>/dev/null";
  const bool takes = std::system(command.c_str()) == 0 && Get(probe / "a\nb") == "y\n";
  fs::remove_all(probe);
  fs::remove(folder / "probe.diff");
  return takes;
}

CliStart Input(std::string bytes) {
  CliStart how;
  how.input = std::move(bytes);
  return how;
}

CliStart InLocale(std::string locale) {
  CliStart how;
  how.locale = std::move(locale);
  return how;
}

// The documents' folder, work_, is the site; tintel-cli runs in the folder above it.
class CliSafetyTest : public CliFolderTest {
 protected:
  CliSafetyTest() : CliFolderTest("tintel-cli-safety-", "site") {}

  CliRun Cli(const std::vector<std::string>& args, CliStart how = {}) {
    how.directory = folder_;
    return Run(args, how);
  }

  void Add(const std::string& relative, const std::string& bytes) {
    const fs::path path = work_ / relative;
    fs::create_directories(path.parent_path());
    Put(path, bytes);
  }
};

TEST_F(CliSafetyTest, ValuesInsideWordsAndLinksAreCountedAndGuarded) {
  // The windows' search runs on from a COLOR to the next value, also inside words and links.
  const struct {
    const char* name;
    std::string page;
    const char* from;
    int changed;
    int inside;
    const char* word;  // the first word the dry run names
    int bounded;       // what the default reach, bounded to colours' places, changes
  } cases[] = {
      {"prose", "<p>Colored output is configured</p>", "red", 1, 1, "configured", 0},
      {"a class after a declaration", "<p style=\"color: #fff\">.registered</p>", "red", 1, 1,
       "registered", 0},
      {"an SVG icon into the next link",
       "<svg stroke=\"currentColor\"></svg><a href=\"#coredumpdirectory\">x</a>", "red", 1, 1,
       "coredumpdirectory", 0},
      {"a class name", "<td class=\"rowColor\"><b>cafe00x</b>", "CAFE00", 1, 1, "cafe00x", 0},
      {"an attribute", "<font color=red>x</font>", "red", 1, 0, "", 1},
      {"a declaration", "<p style=\"color:red;background:#fff\">", "red", 1, 0, "", 1},
      {"a hexadecimal code", "<font color=\"#ff0000\">", "FF0000", 1, 0, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work_);
    Add("page.html", c.page);
    const std::vector<std::string> change{"replace", "--from", c.from, "--to", "00FF00"};
    auto with = [&](std::vector<std::string> more) {
      std::vector<std::string> args = change;
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };

    const CliRun dry = Cli(with({"--dry-run", "site"}));
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("変える値 " + std::to_string(c.changed) + " 件のうち " +
                           std::to_string(c.inside) + " 件は単語の中にあります"),
              std::string::npos)
        << dry.out;
    if (c.inside > 0)
      EXPECT_NE(dry.out.find(": 単語の中: "s + c.word + "\n"), std::string::npos) << dry.out;
    else
      EXPECT_EQ(dry.out.find("単語の中: "), std::string::npos) << dry.out;

    // Over a folder, nothing is written while a value inside a word would change.
    const CliRun guarded = Cli(with({"--in-place", "site"}));
    if (c.inside > 0) {
      EXPECT_EQ(guarded.status, 2);
      EXPECT_NE(guarded.err.find("--yes"), std::string::npos) << guarded.err;
      EXPECT_EQ(Get(work_ / "page.html"), c.page);
      const CliRun yes = Cli(with({"--in-place", "--yes", "site"}));
      EXPECT_EQ(yes.status, 0) << yes.err;
    } else {
      EXPECT_EQ(guarded.status, 0) << guarded.err;
    }
    EXPECT_NE(Get(work_ / "page.html"), c.page);

    // The default reach takes values only where a colour can stand: words and links are left
    // alone, and nothing needs --yes.
    fs::remove_all(work_);
    Add("page.html", c.page);
    CliStart bounded;
    bounded.windowsReach = false;
    const CliRun safe = Cli(with({"--in-place", "site"}), bounded);
    EXPECT_EQ(safe.status, c.bounded > 0 ? 0 : 1) << safe.err;
    EXPECT_EQ(Get(work_ / "page.html") == c.page, c.bounded == 0);
  }
}

TEST_F(CliSafetyTest, PatchAppliesTheDiffOfAnyNamesAsInPlaceWritesIt) {
  std::vector<std::string> names = {
      "sp ace.html", "t\tab.html", "new\nline.html", "-dash.html", "--dashes.html", "quo\"te.html",
      "back\\slash.html", "caf\xC3\xA9.html", "cr\r.html",
      // A name that, written raw, would be headers of its own for a file outside the tree.
      "x.html\n+++ victim.html\n+++ victim.html", "d ir/in side.html"};
  const fs::path victim = folder_ / "victim.html";
  const std::string craftedHeader = "--- \"site/x.html\\n+++ victim.html\\n+++ victim.html\"\n";
  const bool lineEnds = PatchTakesLineEndsInNames(folder_);
  if (!lineEnds) {
    // This patch refuses every name with a line end: it must refuse the crafted one too and
    // write nothing outside the tree. The rest of the tree is then held to the same test below.
    Add("x.html\n+++ victim.html\n+++ victim.html", "<p>\n<font color=#ff0000>\n</p>\n");
    Put(victim, "<p>\n<font color=#ff0000>\n</p>\n");
    const CliRun crafted = Cli({"replace", "--diff", "--from", "FF0000", "--to", "00FF00", "site"});
    EXPECT_NE(crafted.out.find(craftedHeader), std::string::npos) << crafted.out;
    Put(folder_ / "crafted.diff", crafted.out);
    const std::string apply =
        "cd '" + folder_.string() + "' && patch -p0 -s --no-backup-if-mismatch < crafted.diff";
    EXPECT_NE(std::system(apply.c_str()), 0);
    EXPECT_EQ(Get(victim), "<p>\n<font color=#ff0000>\n</p>\n");
    fs::remove_all(work_);
    std::erase_if(names, [](const std::string& name) { return name.find('\n') != name.npos; });
  }
  const auto addAll = [&] {
    for (const std::string& name : names) Add(name, "<p>\n<font color=#ff0000>\n</p>\n");
  };
  addAll();
  Put(victim, "<p>\n<font color=#ff0000>\n</p>\n");

  const std::vector<std::string> change{"--from", "FF0000", "--to", "00FF00", "site"};
  std::vector<std::string> args{"replace", "--diff"};
  args.insert(args.end(), change.begin(), change.end());
  const CliRun diff = Cli(args);
  ASSERT_EQ(diff.status, 0) << diff.err;
  EXPECT_NE(diff.out.find("--- \"site/sp ace.html\"\n+++ \"site/sp ace.html\"\n"),
            std::string::npos);
  if (lineEnds) {
    EXPECT_NE(diff.out.find(craftedHeader), std::string::npos);
  }
  EXPECT_NE(diff.out.find("--- \"site/caf\\303\\251.html\"\n"), std::string::npos);
  EXPECT_NE(diff.out.find("--- site/-dash.html\n"), std::string::npos);
  Put(folder_ / "site.diff", diff.out);

  args = {"replace", "--in-place", "--yes"};
  args.insert(args.end(), change.begin(), change.end());
  ASSERT_EQ(Cli(args).status, 0);
  const auto converted = Tree(work_);

  fs::remove_all(work_);
  addAll();
  const std::string patch =
      "cd '" + folder_.string() + "' && patch -p0 -s --no-backup-if-mismatch < site.diff";
  ASSERT_EQ(std::system(patch.c_str()), 0);
  EXPECT_EQ(Tree(work_), converted);
  EXPECT_EQ(Get(victim), "<p>\n<font color=#ff0000>\n</p>\n");
  EXPECT_FALSE(fs::exists(folder_ / "victim.html.orig"));
}

TEST_F(CliSafetyTest, AFileReachedThroughSeveralNamesIsConvertedAndCountedOnce) {
  Add("a.html", "<p color=#ff0000><font color=ff0000>");
  for (const char* link : {"b.html", "c.html", "d/e.html"}) {
    fs::create_directories((work_ / link).parent_path());
    fs::create_hard_link(work_ / "a.html", work_ / link);
  }
  fs::create_symlink("a.html", work_ / "f.html");
  // A link first in path order: the diff still names the file itself, which patch writes.
  fs::create_symlink("a.html", work_ / "0link.html");
  const CliRun diff = Cli({"replace", "--diff", "--from", "FF0000", "--to", "00FF00", "site"});
  EXPECT_NE(diff.out.find("--- site/a.html\n"), std::string::npos) << diff.out;
  EXPECT_EQ(diff.out.find("0link"), std::string::npos) << diff.out;

  const CliRun run = Cli(
      {"replace", "--in-place", "--from", "FF0000", "--to", "00FF00", "--files-from", "-", "site"},
      Input("site/a.html\nsite/b.html\nsite/c.html\nsite/d/e.html\nsite/f.html\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("変更したファイル 1 個、置換 2 件"), std::string::npos) << run.err;
  EXPECT_EQ(Get(work_ / "d" / "e.html"), "<p color=#00FF00><font color=00FF00>");

  const CliRun colours = Cli({"colours", "site"});
  EXPECT_EQ(colours.out, "2\t00FF00\t00FF00\n");
}

TEST_F(CliSafetyTest, StatusesAreGreps) {
  Add("red.html", "<font color=red>");
  Add("plain.html", "<p>no colour</p>");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"list", "site/red.html"}, 0},
      {{"list", "site/plain.html"}, 1},
      {{"list", "site/plain.html", "site/missing.html"}, 2},
      {{"colours", "site"}, 0},
      {{"colours", "site/plain.html"}, 1},
      {{"replace", "--from", "red", "--to", "00FF00", "site/red.html"}, 0},
      {{"replace", "--from", "blue", "--to", "00FF00", "site/red.html"}, 1},
      {{"replace", "--dry-run", "--from", "red", "--to", "00FF00", "site"}, 0},
      {{"replace", "--diff", "--from", "00FF00", "--to", "00FF00", "site"}, 1},
      {{"replace", "--bogus", "--from", "red", "--to", "00FF00", "site"}, 2},
      // A --from that no value can be written as is refused as a wrong --to is.
      {{"replace", "--from", "", "--to", "00FF00", "site/red.html"}, 2},
      {{"replace", "--from", "fff000x", "--to", "00FF00", "site/red.html"}, 2},
      {{"replace", "--from", "nosuchname", "--to", "00FF00", "site/red.html"}, 2},
      {{"-V"}, 0},
      {{"list", "-V"}, 0},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + ' ';
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << shown << run.err;
  }
  const CliRun wrongFrom =
      Cli({"replace", "--from", "nosuchname", "--to", "00FF00", "site/red.html"});
  EXPECT_NE(wrongFrom.err.find("--from の色が正しくありません: 「nosuchname」"), std::string::npos)
      << wrongFrom.err;
  EXPECT_EQ(wrongFrom.out, "");
  EXPECT_EQ(Cli({"-V"}).out, Cli({"--version"}).out);
}

TEST_F(CliSafetyTest, StandardInputIsAFilterForEveryCommand) {
  const std::string page = "<font color=red><p style=\"color:#FF0000\">";
  const CliRun replaced = Cli({"replace", "--from", "FF0000", "--to", "00AA00", "-"}, Input(page));
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "<font color=red><p style=\"color:#00AA00\">");
  EXPECT_EQ(Cli({"list", "-"}, Input(page)).out, "-:1:13: red\tFF0000\n-:1:34: FF0000\tFF0000\n");
  EXPECT_EQ(Cli({"colours", "-"}, Input(page)).out, "1\tFF0000\tFF0000\n1\tFF0000\tRED\n");

  // --encoding as for files, and a page's own declaration.
  const std::string sjis = "<p>\x93\xFA\x96\x7B</p><font color=red>";
  EXPECT_EQ(
      Cli({"replace", "--encoding", "CP932", "--from", "red", "--to", "00AA00", "-"}, Input(sjis))
          .out,
      "<p>\x93\xFA\x96\x7B</p><font color=00AA00>");
  const std::string jis = "<meta charset=iso-2022-jp><p>\x1b$B0E9f\x1b(B</p><font color=red>";
  EXPECT_EQ(Cli({"replace", "--from", "red", "--to", "00AA00", "-"}, Input(jis)).out,
            "<meta charset=iso-2022-jp><p>\x1b$B0E9f\x1b(B</p><font color=00AA00>");

  // Not where files are written or gathered.
  const CliRun inPlace =
      Cli({"replace", "--in-place", "--from", "red", "--to", "00AA00", "-"}, Input(page));
  EXPECT_EQ(inPlace.status, 2);
  EXPECT_EQ(inPlace.out, "");
}

TEST_F(CliSafetyTest, AnIso2022JpPageIsReadAsDeclaredAndComesBackWhole) {
  // Read as ASCII, the escape sequences' Japanese would be values: "B0E9f2" here.
  const std::string page =
      "<html><head><meta charset=\"iso-2022-jp\"></head>\r\n"
      "<p style=\"color:#fff\">SSL/TLS \x1b$B0E9f2=\x1b(B</p>\r\n"
      "<font color=#123456>\x1b$B$\"$$$&\x1b(B</font>\n";
  Add("jis.html", page);
  const CliRun listed = Cli({"list", "site"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "site/jis.html:3:14: 123456\t123456\n");

  const CliRun replaced =
      Cli({"replace", "--in-place", "--from", "123456", "--to", "ABCDEF", "site/jis.html"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  std::string expected = page;
  expected.replace(expected.find("123456"), 6, "ABCDEF");
  EXPECT_EQ(Get(work_ / "jis.html"), expected);
  // Back again: every byte as it was.
  Cli({"replace", "--in-place", "--from", "ABCDEF", "--to", "123456", "site/jis.html"});
  EXPECT_EQ(Get(work_ / "jis.html"), page);

  // A page whose bytes are not what it declares is refused, and says which code page.
  const std::string stray = "<meta charset=\"iso-2022-jp\"><p color=#123456>\xA4\xA2</p>";
  Add("stray.html", stray);
  for (const char* command : {"list", "replace"}) {
    std::vector<std::string> args{command, "site/stray.html"};
    if (std::string(command) == "replace")
      args.insert(args.end(), {"--in-place", "--from", "123456", "--to", "ABCDEF"});
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_NE(run.err.find("site/stray.html"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ISO-2022-JP"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Get(work_ / "stray.html"), stray);
}

// A terminal for standard output: the child writes to the name, the test reads the master.
struct Terminal {
  int master = -1;
  std::string name;
  Terminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) name = ::ptsname(master);
  }
  ~Terminal() {
    if (master >= 0) ::close(master);
  }
  // What has been written so far (the child has ended).
  std::string Read() const {
    std::string got;
    char buffer[4096];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
  }
};

TEST_F(CliSafetyTest, TheDiffIsColouredOnATerminalUnlessTheEnvironmentSaysNo) {
  Add("a.html", "<font color=red>\n");
  const struct {
    std::vector<std::string> environment;
    const char* when;
    bool coloured;
  } cases[] = {
      {{"NO_COLOR", "TERM=xterm"}, "auto", true},   {{"NO_COLOR=1", "TERM=xterm"}, "auto", false},
      {{"NO_COLOR=", "TERM=xterm"}, "auto", true},  // empty: not set
      {{"NO_COLOR", "TERM=dumb"}, "auto", false},   {{"NO_COLOR=1", "TERM=dumb"}, "always", true},
      {{"NO_COLOR", "TERM=xterm"}, "never", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment[0] + " " + c.environment[1] + " --color=" + c.when);
    const Terminal terminal;
    ASSERT_FALSE(terminal.name.empty());
    CliStart how;
    how.environment = c.environment;
    how.output = terminal.name;
    const CliRun run =
        Cli({"replace", "--diff", "--color="s + c.when, "--from", "red", "--to", "00FF00", "site"},
            how);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string out = terminal.Read();
    EXPECT_NE(out.find("00FF00"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[") != std::string::npos, c.coloured) << out;
  }
}

TEST_F(CliSafetyTest, MessagesAreInTheLocalesLanguageAndEncoding) {
  const struct {
    const char* locale;
    const char* encoding;  // of the message
    std::string message;   // in UTF-8
  } cases[] = {
      {"C", "UTF-8", "tintel-cli: file 'missing.html' cannot be opened: no such file or folder\n"},
      {"en_GB.UTF-8", "UTF-8", "tintel-cli: file 'missing.html' cannot be opened"},
      {"ja_JP.UTF-8", "UTF-8",
       "tintel-cli: ファイル「missing.html」を開けません: そのようなファイルやディレクトリはあり"
       "ません\n"},
      {"ja_JP.eucJP", "EUC-JP", "tintel-cli: ファイル「missing.html」を開けません"},
      {"ja_JP.SJIS", "CP932", "tintel-cli: ファイル「missing.html」を開けません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const CliRun run = Cli({"list", "missing.html"}, InLocale(c.locale));
    EXPECT_EQ(run.status, 2);
    const std::string err = CodePage::Named(c.encoding)->Decode(run.err);
    EXPECT_EQ(err.find(c.message), 0u) << err;
    // The help too.
    const CliRun help = Cli({"--help"}, InLocale(c.locale));
    const std::string text = CodePage::Named(c.encoding)->Decode(help.out);
    const bool japanese = std::string(c.locale).starts_with("ja");
    EXPECT_EQ(text.find(japanese ? "使い方:" : "Usage:"), 0u) << text;
  }
}

TEST_F(CliSafetyTest, LongAndInvisibleValuesAreShownShortAndVisible) {
  // As long as one argument may be (the system's limit is 128 KiB).
  const std::string huge(100000, 'x');
  const CliRun option = Cli({"list", "--color=" + huge, "site"}, InLocale("C"));
  EXPECT_EQ(option.status, 2);
  EXPECT_LT(option.err.size(), 1000u);
  EXPECT_NE(option.err.find("bytes left out"), std::string::npos) << option.err;

  // A name iconv would have taken for the locale's is refused, and shown.
  const CliRun encoding = Cli({"list", "--encoding", "\xff", "site"}, InLocale("C"));
  EXPECT_EQ(encoding.status, 2);
  EXPECT_NE(encoding.err.find("unknown encoding '\\xFF'"), std::string::npos) << encoding.err;

  Add("a.html", "<font color=red>");
  CliStart how = Input("site/a.html\r\n");
  how.locale = "C";
  const CliRun list = Cli({"list", "--files-from", "-"}, how);
  EXPECT_EQ(list.status, 2);
  EXPECT_NE(list.err.find("'site/a.html\\r' cannot be opened"), std::string::npos) << list.err;
  EXPECT_EQ(list.err.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace tintel::testing
