// tintel-cli over folders: the walk, --files-from, the dry run, the diff, declared encodings
// and files that fail among others.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The documents' folder, work_, is the site.
class CliFoldersTest : public CliFolderTest {
 protected:
  CliFoldersTest() : CliFolderTest("tintel-cli-folders-", "site") {}

  // Runs tintel-cli in the temporary folder (so "site" names the site) in the C locale, with
  // standard input from input when given.
  CliRun Cli(const std::vector<std::string>& args,
             const std::optional<std::string>& input = std::nullopt) {
    // CliStart's other defaults stand: the locale is ja_JP.UTF-8, which is why the tests below
    // look for Japanese messages, and windowsReach makes StartCli add --reach color to list,
    // replace and colours.
    CliStart how;
    how.directory = folder_;
    // Without input the child keeps the test's own standard input. An empty string is something
    // else: the child then reads an empty file and meets its end at once.
    how.input = input;
    return Run(args, how);
  }

  void Add(const std::string& relative, const std::string& bytes) {
    const fs::path path = work_ / relative;
    // Makes the folders in between and does nothing where they exist, so pages can be added in any
    // order, also after the whole site has been removed.
    fs::create_directories(path.parent_path());
    Put(path, bytes);
  }

  // The paths that list prints, one per value found, in order.
  static std::vector<std::string> ListedPaths(const std::string& out) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < out.size()) {
      const std::size_t end = out.find('\n', start);
      const std::string line = out.substr(start, end - start);
      paths.push_back(line.substr(0, line.find(':')));
      // A last line without LF leaves end at npos. Adding 1 to that would wrap round to 0 and
      // start over, so the end of the text is set by hand.
      start = end == std::string::npos ? out.size() : end + 1;
    }
    return paths;
  }
};

// The files all hold the same value, so the paths listed show exactly which of them were taken:
// .HTM and .Css count whatever their case, while names that start with a dot, and what lies below
// such a folder, stay out.
TEST_F(CliFoldersTest, TheWalkTakesPagesAndStyleSheetsInPathOrderAndNothingElse) {
  const std::string value = "<p color=#ff0000>\n";
  for (const char* name :
       {"index.html", "b/page.HTM", "b/a/deep.shtml", "b/c.xhtml", "style.Css", ".hidden.html",
        ".git/config.html", "notes.txt", "image.png", "html", "b/.html"})
    Add(name, value);
  // A link to a folder would walk in a loop; a link to a page is a page.
  fs::create_directory_symlink("..", work_ / "b" / "up");
  // A link's target is resolved from the folder the link is in: from site/b, "../index.html" is
  // site/index.html, and ".." above is the site itself.
  fs::create_symlink("../index.html", work_ / "b" / "linked.html");

  const CliRun run = Cli({"list", "site"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListedPaths(run.out),
            (std::vector<std::string>{"site/b/a/deep.shtml", "site/b/c.xhtml", "site/b/linked.html",
                                      "site/b/page.HTM", "site/index.html", "site/style.Css"}));

  // --ext takes the place of the usual endings: notes.txt comes in, while page.HTM, deep.shtml,
  // c.xhtml and style.Css drop out. An ending may be given with its dot and in capitals. b/.html
  // stays out even with --hidden, since a name whose only dot is its first character has no
  // extension. The slash after site is not doubled in the paths printed.
  const CliRun hidden = Cli({"list", "--hidden", "--ext", "txt,.HTML", "site/"});
  EXPECT_EQ(hidden.status, 0) << hidden.err;
  EXPECT_EQ(ListedPaths(hidden.out),
            (std::vector<std::string>{"site/.git/config.html", "site/.hidden.html",
                                      "site/b/linked.html", "site/index.html", "site/notes.txt"}));

  // A file named is taken whatever its name; a path named twice is worked on once.
  const CliRun named = Cli({"list", "site/notes.txt", "site/b", "site/b/c.xhtml"});
  EXPECT_EQ(named.status, 0) << named.err;
  // The arguments are merged into one path order, so notes.txt comes last although it was named
  // first.
  EXPECT_EQ(ListedPaths(named.out),
            (std::vector<std::string>{"site/b/a/deep.shtml", "site/b/c.xhtml", "site/b/linked.html",
                                      "site/b/page.HTM", "site/notes.txt"}));
}

// The run with one thread is the yardstick: list, colours and replace with eight threads must give
// the same bytes, both on their outputs and in the files.
TEST_F(CliFoldersTest, OutputIsTheSameWhateverTheNumberOfThreads) {
  // Pages of different lengths, so that threads finish out of order.
  for (int i = 0; i < 60; ++i) {
    std::string page;
    // Lengths go up and down rather than grow: page 10 has 370 + 1 = 371 lines, page 11 has 407 %
    // 400 + 1 = 8. A short page is thus often done before a longer one ahead of it.
    for (int k = 0; k < (i * 37) % 400 + 1; ++k) page += "<td bgcolor=#ff0000 color=#123456>\n";
    // Appended piece by piece: GCC 12 warns of an overlap that cannot happen in "f" + string.
    std::string path = "f";
    path += std::to_string(i % 7);
    path += "/p";
    path += std::to_string(i);
    path += ".html";
    Add(path, page);
  }
  const fs::path copy = folder_ / "copy";
  // Copied before anything is replaced, so that the two in-place runs below start from the same
  // bytes.
  fs::copy(work_, copy, fs::copy_options::recursive);

  const CliRun one = Cli({"list", "-j", "1", "site"});
  const CliRun many = Cli({"list", "-j8", "site"});
  EXPECT_EQ(one.status, 0) << one.err;
  // Two empty outputs would be equal as well, so the comparison means something only when there is
  // output.
  EXPECT_FALSE(one.out.empty());
  // EXPECT_TRUE rather than EXPECT_EQ, since a failure would otherwise print both long texts.
  EXPECT_TRUE(one.out == many.out);
  EXPECT_EQ(Cli({"colours", "--json", "--jobs=8", "site"}).out,
            Cli({"colours", "--json", "--jobs", "1", "site"}).out);

  const CliRun inPlace =
      Cli({"replace", "--in-place", "-j", "8", "--from", "FF0000", "--to", "00FF00", "site"});
  const CliRun inPlaceOne =
      Cli({"replace", "--in-place", "-j", "1", "--from", "FF0000", "--to", "00FF00", "copy"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(inPlaceOne.status, 0) << inPlaceOne.err;
  // Tree keys files by their path below the folder given, so site and copy can be compared
  // although their names differ.
  EXPECT_TRUE(Tree(work_) == Tree(copy));
  // The per-file lines come in path order too.
  std::string expected;
  // The map goes through its keys as text, not by number: f0/p14.html comes before f0/p7.html.
  // That is the order the program has to keep.
  for (const auto& [path, bytes] : Tree(copy)) {
    (void)bytes;
    expected += "site/" + path + ": ";
  }
  std::string got;
  for (std::size_t at = 0; at < inPlace.err.size();) {
    const std::size_t colon = inPlace.err.find(": ", at);
    const std::size_t end = inPlace.err.find('\n', at);
    // Only lines that begin with site/ count, and of those just the path with its colon and space,
    // so that the messages themselves do not matter here.
    if (inPlace.err.compare(at, 5, "site/") == 0) got += inPlace.err.substr(at, colon + 2 - at);
    // Relies on LF at the end of the lines: after the last one, at equals the size of the text and
    // the loop ends.
    at = end + 1;
  }
  EXPECT_EQ(got, expected);
}

// A file is read to its end, not to the length it had when it was opened: files under /proc
// say they are empty.
TEST_F(CliFoldersTest, AFileLongerThanItsStatedLengthIsReadWhole) {
  Add("a.html", "<p color=#123456>");
  CliStart how;
  how.directory = folder_;
  how.environment = {"TINTEL_TEST_PAGE=<p color=#ff0000>"};
  const CliRun run = Run({"list", "site/a.html", "/proc/self/environ"}, how);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("/proc/self/environ:1:")) << run.out;
  // The column in environ is left open because it depends on what stands before the value. In
  // a.html it is 11: columns count from 1, and "<p color=#" takes up ten.
  EXPECT_NE(run.out.find(": ff0000\tFF0000\nsite/a.html:1:11: 123456\t123456\n"), std::string::npos)
      << run.out;
}

TEST_F(CliFoldersTest, FilesFromReadsLinesOrNulSeparatedPathsFromAFileOrStandardInput) {
  Add("a.html", "<p color=#ff0000>");
  Add("b c.html", "<p color=#ff0000>");
  Add("d/e.html", "<p color=#ff0000>");
  Add("notes.txt", "<p color=#ff0000>");
  const std::vector<std::string> expected{"site/a.html", "site/b c.html", "site/notes.txt"};

  // Out of order, with an empty line and a path with a space: the list must come out sorted, the
  // empty line must be skipped and the space must not split the path.
  Put(folder_ / "list", "site/notes.txt\nsite/b c.html\n\nsite/a.html\n");
  CliRun run = Cli({"list", "--files-from", "list"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListedPaths(run.out), expected);

  // The s suffix keeps the NULs; a plain literal turned into a string would end at the first one.
  // The last path has no NUL after it and must count all the same.
  run = Cli({"list", "--null", "--files-from=-"}, "site/a.html\0site/notes.txt\0site/b c.html"s);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListedPaths(run.out), expected);

  // Listed folders are walked; paths given beside the list count too.
  run = Cli({"list", "--files-from", "-", "site/a.html"}, "site/d\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListedPaths(run.out), (std::vector<std::string>{"site/a.html", "site/d/e.html"}));

  run = Cli({"replace", "--in-place", "--from", "ff0000", "--to", "00ff00", "--files-from", "-"},
            "site/a.html\nsite/gone.html\n");
  // A listed file that is missing makes the status 2 but does not stop the others: a.html is
  // replaced, and its new value is written in capitals although --to gave it in small letters.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("site/gone.html"), std::string::npos) << run.err;
  EXPECT_EQ(Get(work_ / "a.html"), "<p color=#00FF00>");

  run = Cli({"list", "--files-from", "no-such-list"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("パスの一覧「no-such-list」を読めません"), std::string::npos) << run.err;
}

// Pages whose recolouring tests the diff: line ends of each kind, a last line without LF,
// changes far apart and close together, a page in its declared Shift_JIS, one with nothing to
// replace.
void AddDiffPages(const std::function<void(const std::string&, const std::string&)>& add) {
  std::string longPage;
  for (int i = 0; i < 40; ++i)
    longPage += i % 13 == 0 || i == 15 ? "<td bgcolor=\"#FF0000\">\n"
                                       : "<td>line " + std::to_string(i) + "\n";
  add("long.html", longPage);
  add("crlf.html", "<html>\r\n<body bgcolor=ff0000>\r\n</html>\r\n");
  // There is no LF in this page, so to a tool that splits at LF it is one single line, and also a
  // last line without LF.
  add("cr.htm", "<p>\r<font color=#ff0000>\r</p>");
  add("no-eol.html", "<p>\n<p>\n<p color=#Ff0000>");
  // The last character's second byte, 5C, is the backslash in ASCII, so the page also shows that
  // such a byte pair comes through unchanged.
  add("sub/sjis.html",
      "<meta charset=\"shift_jis\">\n<p>\x93\xFA\x96\x7B\x8C\xEA</p>\n<font "
      "color=ff0000>\x83\x5C</font>\n");
  add("sub/none.css", "a { color: #123456 }\n");
}

TEST_F(CliFoldersTest, TheDiffAppliedWithPatchGivesWhatInPlaceWrites) {
  AddDiffPages([&](const std::string& name, const std::string& bytes) { Add(name, bytes); });
  const auto original = Tree(work_);

  const CliRun diff = Cli({"replace", "--diff", "--from", "FF0000", "--to", "00FF00", "site"});
  EXPECT_EQ(diff.status, 0) << diff.err;
  EXPECT_EQ(Tree(work_), original);
  EXPECT_EQ(diff.out.find('\x1b'), std::string::npos);
  // Both header lines give the path as it is, with no a/ or b/ before it, which is what -p0 below
  // relies on.
  EXPECT_NE(diff.out.find("--- site/crlf.html\n+++ site/crlf.html\n"), std::string::npos);
  // The CR belongs to the line's content and stays ahead of the LF; without it patch could not
  // match the page or give back its CRLF.
  EXPECT_NE(diff.out.find("-<body bgcolor=ff0000>\r\n+<body bgcolor=00FF00>\r\n"),
            std::string::npos);
  EXPECT_NE(diff.out.find("+<p color=#00FF00>\n\\ No newline at end of file\n"), std::string::npos);
  EXPECT_EQ(diff.out.find("none.css"), std::string::npos);
  // Five values in long.html and one each in crlf.html, cr.htm, no-eol.html and sjis.html make 9
  // in 5 files; none.css is the sixth. The total goes to standard error, since standard output is
  // the patch.
  EXPECT_NE(diff.err.find("合計: 6 個のファイルのうち 5 個で 9 件置換します"), std::string::npos)
      << diff.err;
  // Kept beside the site and not in it, so that Tree does not count it and remove_all below does
  // not take it away.
  Put(folder_ / "site.diff", diff.out);

  const CliRun inPlace =
      Cli({"replace", "--in-place", "--from", "FF0000", "--to", "00FF00", "site"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_NE(inPlace.err.find("変更したファイル 5 個、置換 9 件、失敗したファイル 0 個"),
            std::string::npos)
      << inPlace.err;
  const auto converted = Tree(work_);
  // Makes sure that the in-place run changed something, or the comparison after patch would prove
  // nothing.
  EXPECT_NE(converted, original);
  EXPECT_EQ(converted.at("sub/sjis.html"),
            "<meta charset=\"shift_jis\">\n<p>\x93\xFA\x96\x7B\x8C\xEA</p>\n<font "
            "color=00FF00>\x83\x5C</font>\n");

  // The original site again, patched.
  fs::remove_all(work_);
  AddDiffPages([&](const std::string& name, const std::string& bytes) { Add(name, bytes); });
  // The paths in the diff start at site, hence the cd. A backup file left by patch would turn up
  // in Tree and break the comparison, so none may be made.
  const std::string patch =
      "cd '" + folder_.string() + "' && patch -p0 -s --no-backup-if-mismatch < site.diff";
  ASSERT_EQ(std::system(patch.c_str()), 0);
  EXPECT_TRUE(Tree(work_) == converted);

  // Colours only when asked for (standard output here is a file).
  const CliRun coloured =
      Cli({"replace", "--diff", "--color=always", "--from", "00FF00", "--to", "FF0000", "site"});
  // The site now holds 00FF00, so this diff goes the other way. The colour ends after the line's
  // CR and before its LF.
  EXPECT_NE(coloured.out.find("\x1b[31m-<body bgcolor=00FF00>\r\x1b[m\n"), std::string::npos)
      << coloured.out;
  EXPECT_NE(coloured.out.find("\x1b[32m+<body bgcolor=FF0000>\r\x1b[m\n"), std::string::npos);
  EXPECT_EQ(
      Cli({"replace", "--diff", "--color", "never", "--from", "00FF00", "--to", "FF0000", "site"})
          .out.find('\x1b'),
      std::string::npos);
}

TEST_F(CliFoldersTest, ADryRunCountsPerFileAndInAllAndChangesNothing) {
  Add("a.html", "<p color=#ff0000><font color=FF0000>");
  Add("b/c.html", "<p color=#123456>");
  Add("b/d.css", "p { color: #ff0000 }");
  const fs::path a = work_ / "a.html";
  // The first entry is the access time, the second the modification time. With a time long past,
  // any write to a.html would show as a newer one.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), old, 0), 0);
  const auto original = Tree(work_);

  const CliRun run = Cli({"replace", "--dry-run", "--from", "ff0000", "--to", "00ff00", "site"});
  EXPECT_EQ(run.status, 0) << run.err;
  // 2 + 0 + 1 values make 3, in 2 of the 3 files; a file with nothing to replace still gets its
  // line. Here the report is the output proper, so it goes to standard output.
  EXPECT_EQ(run.out,
            "site/a.html: 2 件置換します\n"
            "site/b/c.html: 0 件置換します\n"
            "site/b/d.css: 1 件置換します\n"
            "合計: 3 個のファイルのうち 2 個で 3 件置換します\n"
            "変える値 3 件のうち 0 件は単語の中にあります (すぐ前か後ろが英字か数字)\n");
  EXPECT_EQ(Tree(work_), original);
  struct stat info{};
  ASSERT_EQ(::stat(a.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, old[1].tv_sec);
}

TEST_F(CliFoldersTest, EachPageIsReadInTheCharsetItDeclares) {
  // "日本" then a value: its column counts the two characters as two only when they are read
  // in the right code page.
  const std::string sjis = "\x93\xFA\x96\x7B", eucjp = "\xC6\xFC\xCB\xDC", utf8 = "日本";
  // The cases settle which declaration counts: a byte order mark beats the meta element, an
  // unknown charset is passed over for the next one, and @charset counts in a style sheet, where a
  // meta element does not. A declaration in a comment, or one after 1100 spaces, is not used.
  const struct {
    const char* name;
    std::string head;
    std::string japanese;
    int characters;  // that the Japanese takes up when read
  } cases[] = {
      {"meta-charset.html", "<meta charset=Shift_JIS>", sjis, 2},
      {"x-sjis.html", "<META CHARSET='x-sjis'>", sjis, 2},
      {"windows-31j.html",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-31j\">", sjis, 2},
      {"euc-jp.html", "<meta http-equiv=content-type content='text/html;charset=EUC-JP'>", eucjp,
       2},
      {"utf-8.html", "<meta charset=\"utf-8\">", utf8, 2},
      {"bom.html", "\xEF\xBB\xBF<meta charset=shift_jis>", utf8, 2},
      // Without http-equiv a content attribute declares nothing; the locale's (here UTF-8)
      // then keeps each undecodable byte as one character.
      {"no-pragma.html", "<meta content=\"text/html; charset=shift_jis\">", sjis, 4},
      {"in-comment.html", "<!-- <meta charset=shift_jis> -->", sjis, 4},
      {"late.html", std::string(1100, ' ') + "<meta charset=shift_jis>", sjis, 4},
      {"unknown.html", "<meta charset=bogus><meta charset=euc-jp>", eucjp, 2},
      {"sheet.css", "@charset \"EUC-JP\";", eucjp, 2},
      {"meta-in.css", "<meta charset=euc-jp>", eucjp, 4},
  };
  for (const auto& c : cases) Add(c.name, c.head + "\n" + c.japanese + "<p color=ff0000>\n");
  const CliRun run = Cli({"list", "-j", "4", "site"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const auto& c : cases) {
    // The value follows the Japanese and the nine characters of "<p color=", so it starts at
    // characters + 10: column 12 when the two characters are read as two, 14 when their four bytes
    // count singly.
    const std::string line =
        std::string("site/") + c.name + ":2:" + std::to_string(c.characters + 10) + ": ff0000\t";
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }

  // A forced code page is one for all, and "auto" may be written.
  const CliRun forced = Cli({"list", "--encoding", "EUC-JP", "site/meta-charset.html"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  // The page declares Shift_JIS, and column 12 would mean that its declaration had won over the
  // option.
  EXPECT_EQ(forced.out.find(":2:12:"), std::string::npos) << forced.out;
  EXPECT_EQ(Cli({"list", "--encoding", "AUTO", "site/euc-jp.html"}).out,
            "site/euc-jp.html:2:12: ff0000\tFF0000\n");
}

TEST_F(CliFoldersTest, AFileThatFailsIsNamedAndTheOthersAreStillDone) {
  Add("a.html", "<p color=#ff0000>");
  Add("b/locked.html", "<p color=#ff0000>");
  Add("c.html", "<p color=#ff0000>");
  // Only the file is read-only, its folder is not, so a new file could still be put in its place.
  // The page must be refused and keep its bytes all the same.
  ASSERT_EQ(::chmod((work_ / "b" / "locked.html").c_str(), 0444), 0);

  const CliRun run = Cli(
      {"replace", "--in-place", "--from", "ff0000", "--to", "00ff00", "site", "missing-folder"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(
      run.err.find("「missing-folder」を開けません: そのようなファイルやディレクトリはありません"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("site/b/locked.html"), std::string::npos) << run.err;
  // The one failed file is locked.html. missing-folder has its own message and makes the status 2
  // too, but it is not counted among the files.
  EXPECT_NE(run.err.find("変更したファイル 2 個、置換 2 件、失敗したファイル 1 個"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Get(work_ / "a.html"), "<p color=#00FF00>");
  EXPECT_EQ(Get(work_ / "b" / "locked.html"), "<p color=#ff0000>");
  EXPECT_EQ(Get(work_ / "c.html"), "<p color=#00FF00>");
}

TEST_F(CliFoldersTest, AnUnreadableSubfolderIsReportedAndTheWalkGoesOn) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  Add("a.html", "<p color=#ff0000>");
  Add("closed/b.html", "<p color=#ff0000>");
  Add("z.html", "<p color=#ff0000>");
  ASSERT_EQ(::chmod((work_ / "closed").c_str(), 0), 0);
  const CliRun run = Cli({"list", "site"});
  ::chmod((work_ / "closed").c_str(), 0700);
  // A folder it could not read is an error, as grep counts one: status 2, the rest still listed.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("フォルダー「site/closed」を読めません: 許可がありません"),
            std::string::npos)
      << run.err;
  // z.html comes after closed in path order, so its line shows that the walk went past the folder
  // it could not read.
  EXPECT_EQ(ListedPaths(run.out), (std::vector<std::string>{"site/a.html", "site/z.html"}));
}

TEST_F(CliFoldersTest, WrongOptionsAreRefusedBeforeAnyFileIsTouched) {
  Add("a.html", "<p color=#ff0000>");
  const std::vector<std::string> replace{"replace", "--from", "ff0000", "--to", "00ff00"};
  // Adds to a replace command that is otherwise complete, so that what is refused is the added
  // part and not a missing --from or --to.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = replace;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {with({"--dry-run", "--in-place", "site"}), "--in-place と --dry-run は一緒に指定できません"},
      {with({"--diff", "--dry-run", "site"}), "--dry-run と --diff は一緒に指定できません"},
      {with({"site"}), "「site」はフォルダーです"},
      {with({"--files-from", "-"}), "1 つだけ"},
      {with({"--diff", "--color=sometimes", "site"}), "--color の値が正しくありません"},
      {{"list", "--ext", "html,,css", "site"}, "--ext の値が正しくありません"},
      {{"list", "--ext", "*.html", "site"}, "--ext の値が正しくありません"},
      {{"list", "-j", "0", "site"}, "-j の値が正しくありません"},
      {{"list", "-jx", "site"}, "-j の値が正しくありません"},
      {{"list", "--dry-run", "site"}, "不明なオプションです: --dry-run"},
  };
  for (const auto& c : cases) {
    // The empty input is for the case with --files-from -: its list ends at once instead of
    // waiting on the test's own standard input.
    const CliRun run = Cli(c.args, "");
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  // The page holds the very value that the replace commands look for, so a run that went ahead in
  // place would show here.
  EXPECT_EQ(Get(work_ / "a.html"), "<p color=#ff0000>");
}

}  // namespace
}  // namespace tintel::testing
