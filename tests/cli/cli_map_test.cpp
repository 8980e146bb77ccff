// replace --map and colours --map-template: the print, edit, dry-run, apply workflow over a site,
// a map refused before any file is touched, and --reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// Each test builds a site under work_ and keeps its map files beside it in folder_, so a map is
// neither walked as a document nor part of the Tree(work_) snapshots that show whether the site
// changed.
class CliMapTest : public CliFolderTest {
 protected:
  CliMapTest() : CliFolderTest("tintel-cli-map-", "site") {}

  CliRun Cli(const std::vector<std::string>& args) {
    CliStart how;
    // The run starts in the folder above the site, which is what makes relative arguments such as
    // "site" and "site.map" resolve.
    how.directory = folder_;
    return Run(args, how);
  }
  void Add(const std::string& relative, const std::string& bytes) {
    const fs::path path = work_ / relative;
    fs::create_directories(path.parent_path());
    Put(path, bytes);
  }
};

TEST_F(CliMapTest, PrintEditDryRunApplySwapsTheColoursOfASite) {
  Add("a.html", "<body bgcolor=#ffffff text=x><font color=#FF0000>a</font><p color=red>");
  Add("b/c.html", "<td bgcolor=\"ff0000\"><font color=\"#0000ff\">");
  const CliRun printed = Cli({"colours", "--map-template", "site"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  // "#FF0000" in a.html and the bare "ff0000" in b/c.html share one line with a count of 2, as
  // neither case nor "#" tells them apart. The name red gets its own line in this reach.
  EXPECT_NE(printed.out.find("#FF0000 #FF0000  # 2\n"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("#0000FF #0000FF  # 1\n"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("RED #FF0000  # 1\n"), std::string::npos) << printed.out;

  // Unedited, the map changes nothing.
  Put(folder_ / "site.map", printed.out);
  const CliRun unchanged = Cli({"replace", "--map", "site.map", "--dry-run", "site"});
  EXPECT_EQ(unchanged.status, 1) << unchanged.err;  // nothing would change
  EXPECT_NE(unchanged.out.find("2 個のファイルのうち 0 個で 0 件"), std::string::npos)
      << unchanged.out;

  // Red and blue swapped, white to a chain's start: each value converted once.
  Put(folder_ / "site.map",
      "# the new palette\n#FF0000 #0000FF  # the old accent\n0000ff ff0000\n"
      "ffffff 0000FF\nred 00aa00\n");
  // Serves twice: as proof that --dry-run and --diff write nothing, and as the source from which
  // the pages are restored below.
  const auto original = Tree(work_);
  const CliRun dry = Cli({"replace", "--map", "site.map", "--dry-run", "site"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "site/a.html: 3 件置換します\n"
            "site/b/c.html: 2 件置換します\n"
            "合計: 2 個のファイルのうち 2 個で 5 件置換します\n"
            "変える値 5 件のうち 0 件は単語の中にあります (すぐ前か後ろが英字か数字)\n");
  const CliRun diff = Cli({"replace", "--map", "site.map", "--diff", "--color=never", "site"});
  EXPECT_EQ(diff.status, 0) << diff.err;
  // The page decides whether "#" is written, not the map: the first value stays bare although its
  // line says "#0000FF", and the second keeps its "#" although its line says "ff0000".
  EXPECT_NE(diff.out.find("+<td bgcolor=\"0000FF\"><font color=\"#FF0000\">"), std::string::npos)
      << diff.out;
  EXPECT_EQ(Tree(work_), original);

  for (const char* jobs : {"-j1", "-j4"}) {
    // The previous pass converted the pages in place, so each job count must start from the
    // originals. Otherwise the second pass would swap again, and the body's #0000FF would become
    // #FF0000.
    Add("a.html", original.at("a.html"));
    Add("b/c.html", original.at("b/c.html"));
    const CliRun applied = Cli({"replace", "--map", "site.map", "--in-place", jobs, "site"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    // White stops at 0000FF although the map also sends 0000FF to FF0000. The name red follows its
    // own line, not the one for #FF0000, and its replacement gets no "#".
    EXPECT_EQ(Get(work_ / "a.html"),
              "<body bgcolor=#0000FF text=x><font color=#0000FF>a</font><p color=00AA00>");
    EXPECT_EQ(Get(work_ / "b/c.html"), "<td bgcolor=\"0000FF\"><font color=\"#FF0000\">");
  }

  // One file to standard output, as with --from and --to.
  Add("a.html", original.at("a.html"));
  const CliRun out = Cli({"replace", "--map", "site.map", "site/a.html"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "<body bgcolor=#0000FF text=x><font color=#0000FF>a</font><p color=00AA00>");
}

// In the CSS reach the map has a line for each colour code, whatever its values' forms, and
// used unedited it changes nothing.
TEST_F(CliMapTest, TheCssReachsMapHasALineForEachColour) {
  // "#f00", "red" and the style's "#FF0000" are one colour, hence the count of 3 below, and rgb(0
  // 0 255) gives the single 0000FF. The "#00ff00" is plain text, not a colour's place, so it must
  // have no line.
  Add("a.css", "a { color: #f00; background: red } b { color: rgb(0 0 255) }");
  Add("b.html", "<p style='color: #FF0000'>#00ff00</p>");
  const CliRun printed = Cli({"colours", "--reach", "css", "--map-template", "site"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  // Below the comment lines that say how to use it.
  std::string lines;
  for (std::size_t at = 0; at < printed.out.size();) {
    const std::size_t end = printed.out.find('\n', at) + 1;
    // A colour line also begins with "#", but a digit or letter follows it. Comparing two
    // characters, "# ", drops only the instructions.
    if (printed.out.compare(at, 2, "# ") != 0) lines += printed.out.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(lines, "#FF0000 #FF0000  # 3\n#0000FF #0000FF  # 1\n") << printed.out;
  Put(folder_ / "site.map", printed.out);
  const CliRun unchanged =
      Cli({"replace", "--reach", "css", "--map", "site.map", "--dry-run", "site"});
  EXPECT_EQ(unchanged.status, 1) << unchanged.err;
  EXPECT_NE(unchanged.out.find("2 個のファイルのうち 0 個で 0 件"), std::string::npos)
      << unchanged.out;
}

TEST_F(CliMapTest, ABadMapIsRefusedWithItsLinesBeforeAnyFileIsTouched) {
  Add("a.html", "<font color=#ff0000>");
  const auto original = Tree(work_);
  Put(folder_ / "bad.map", "ff0000 00ff00\n\nnot a line\n#FF0000 123456\nblue 12345\n");
  const CliRun run = Cli({"replace", "--map", "bad.map", "--in-place", "site"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("bad.map」の 3 行目"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bad.map」の 4 行目"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 行目にもあります"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bad.map」の 5 行目"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("どのファイルも変換していません"), std::string::npos) << run.err;
  // The page holds ff0000, which the good first line would convert, so an equal tree shows that no
  // part of the map was applied.
  EXPECT_EQ(Tree(work_), original);

  const CliRun missing = Cli({"replace", "--map", "no.map", "--in-place", "site"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no.map"), std::string::npos) << missing.err;
  EXPECT_EQ(Tree(work_), original);
}

TEST_F(CliMapTest, OptionsThatDoNotGoTogetherAndTheReach) {
  Add("a.html", "<font color=#ff0000>");
  // The map names the page's only colour, so the accepted dry runs have something to change and
  // end with 0 rather than 1.
  Put(folder_ / "m.map", "ff0000 00ff00\n");
  struct {
    std::vector<std::string> args;
    int status;
    // Text that standard error must contain. An empty string is found in any output, so the
    // accepted cases are held to their status alone.
    const char* said;
  } cases[] = {
      {{"replace", "--map", "m.map", "--from", "ff0000", "--dry-run", "site"},
       2,
       "--map と --from"},
      {{"replace", "--map", "m.map", "--to", "ff0000", "--dry-run", "site"}, 2, "--map と --to"},
      {{"colours", "--map-template", "--json", "site"}, 2, "--map-template と --json"},
      {{"list", "--reach", "all", "site"},
       2,
       "--reach の値が正しくありません: 「all」(color、css)"},
      {{"list", "--reach", "css", "site"}, 0, ""},
      {{"replace", "--reach", "css", "--map", "m.map", "--dry-run", "site"}, 0, ""},
      {{"replace", "--reach=color", "--map", "m.map", "--dry-run", "site"}, 0, ""},
      {{"list", "--reach", "color", "site"}, 0, ""},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[1] << " " << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tintel::testing
