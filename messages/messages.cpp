#include "messages/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "colour/reach.h"

namespace tintel::messages {

namespace {

// The parts one after the other. Built by appending: GCC 12 warns falsely (-Wrestrict) on a
// chain of operator+.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// "ファイル「name」" and what follows.
std::string AboutFile(const std::filesystem::path& file,
                      std::initializer_list<std::string_view> rest) {
  std::string text = Joined({"ファイル「", file.string()});
  for (std::string_view part : rest) text += part;
  return text;
}

}  // namespace

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "そのようなファイルやディレクトリはありません";
    case EACCES:
      return "許可がありません";
    case EPERM:
      return "操作は許可されていません";
    case EISDIR:
      return "ディレクトリです";
    case ENOTDIR:
      return "ディレクトリではありません";
    case ENOSPC:
      return "デバイスに空き領域がありません";
    case EDQUOT:
      return "ディスク使用量の制限を超えました";
    case EFBIG:
      return "ファイルが大きすぎます";
    case EROFS:
      return "読み込み専用ファイルシステムです";
    case EIO:
      return "入力/出力エラーです";
    case ENOMEM:
      return std::string(kOutOfMemory);
    case ENAMETOOLONG:
      return "ファイル名が長すぎます";
    case ELOOP:
      return "シンボリックリンクの階層が多すぎます";
    case EMFILE:
    case ENFILE:
      return "開いているファイルが多すぎます";
    case EBUSY:
      return "デバイスまたはリソースがビジー状態です";
    case ETXTBSY:
      return "テキストファイルが使用中です";
    case EXDEV:
      return "別のファイルシステムにまたがっています";
    case EEXIST:
      return "ファイルが存在します";
    case EINVAL:
      return "引数が無効です";
    default:
      // Rare errors keep the system's own wording beside their number.
      return Joined({"システムエラー ", std::to_string(error), " (", std::strerror(error), ")"});
  }
}

std::string OutOfMemory() { return Joined({kOutOfMemory, "。"}); }

std::string CannotOpen(const std::filesystem::path& file, std::string_view why) {
  return AboutFile(file, {"」を開けません: ", why});
}

std::string CannotRead(const std::filesystem::path& file, std::string_view why) {
  return AboutFile(file, {"」を読めません: ", why});
}

std::string CannotWrite(const std::filesystem::path& file, std::string_view why) {
  return AboutFile(file, {"」に書き込めません: ", why});
}

std::string CharacterNotInCodePage(std::size_t line, std::size_t column, std::string_view character,
                                   char32_t codePoint, std::string_view codePage) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(codePoint));
  return Joined({std::to_string(line), " 行 ", std::to_string(column), " 文字目の文字「", character,
                 "」(U+", hex, ") は ", codePage, " で書けません。"});
}

std::string NoConverterFor(std::string_view codePage) {
  return Joined({codePage, " の文字コード変換を使えません。"});
}

std::string NotExactOnRead(std::string_view codePage) {
  return Joined({codePage,
                 " で読むと、保存したときに元のバイトに戻りません"
                 " (別の文字コードを指定してください)"});
}

std::string NotExactOnWrite(std::string_view codePage) {
  return Joined({codePage, " で書くと、読み直したときに文字が変わります。"});
}

std::string UnknownSettingsEncoding(std::string_view name, const std::filesystem::path& settings,
                                    std::string_view used) {
  return Joined({"unknown encoding \"", name, "\" in ", settings.string(), "; using ", used});
}

std::string WithoutColorTable(std::string_view failure) {
  return Joined({failure, " (色名は探さず、6 桁の色コードだけを探します)"});
}

const std::string_view kCliHelp =
    "使い方:\n"
    "  tintel-cli list [OPTION...] PATH...\n"
    "  tintel-cli replace --from TEXT --to CODE [OPTION...] PATH...\n"
    "  tintel-cli replace --map FILE [OPTION...] PATH...\n"
    "  tintel-cli colours [--json | --map-template] [OPTION...] PATH...\n"
    "  tintel-cli COMMAND -h|--help\n"
    "  tintel-cli --version\n"
    "\n"
    "list     文書の先頭から「次の色」を繰り返して選ばれる色の値を、1 行に 1 つずつ\n"
    "         「パス:行:桁: 値<TAB>色コード」の形で出力します (行と桁は 1 から、\n"
    "         桁は文字数で数えます)。\n"
    "replace  --from の色と同じに書かれた値をすべて --to の色コードに変えます\n"
    "         (同色を一括変換)。--in-place、--dry-run、--diff のどれもなければ FILE は\n"
    "         1 つだけで、結果を標準出力に書きます。置換した数は標準エラーに出ます。\n"
    "         --map FILE は FILE の「変更前 変更後」の行 (1 行に 1 色、# と空白から行末は\n"
    "         注釈) をすべて同時に 1 回で変えます。入れ替え (A→B と B→A) もでき、\n"
    "         値を 2 度変えることはありません。誤りのある表はどのファイルにも触れずに\n"
    "         行番号とともに断ります。\n"
    "colours  すべての FILE で「次の色」が選ぶ値を、書き方 (大文字にしたもの) ごとに\n"
    "         数え、「数<TAB>色コード<TAB>値」の形で多い順に出力します。\n"
    "         --map-template はそれを replace --map の表 (「変更前 変更前  # 数」の行)\n"
    "         として出力します。変更後を書き換えた行だけが色を変えます。\n"
    "\n"
    "PATH はファイルかフォルダーです。フォルダーはその下をすべてたどり、名前が\n"
    ".html、.htm、.shtml、.xhtml、.css で終わるファイルを扱います。\n"
    "\n"
    "どのコマンドにも使えるオプション:\n"
    "  --table FILE       色名の表。既定はプログラムと同じフォルダーの color_table.txt。\n"
    "                     書き込めないフォルダーにインストールされたときは\n"
    "                     ~/.config/tintel/color_table.txt があればそれ、なければ\n"
    "                     インストールされた表 (/usr/share/tintel/color_table.txt)\n"
    "  --encoding NAME    文書の文字コード (例: CP932、EUC-JP、UTF-8)。既定の auto は\n"
    "                     ファイルごとに BOM、ページが宣言する charset、ロケールの\n"
    "                     文字コードの順に決めます\n"
    "  --ext LIST         フォルダーの中で扱う拡張子をコンマ区切りで (例: html,htm)\n"
    "  --hidden           名前が . で始まるファイルとフォルダーも扱う\n"
    "  --files-from FILE  PATH を FILE から 1 行に 1 つずつ読む (- は標準入力)\n"
    "  --null             --files-from の PATH を改行でなく NUL で区切る\n"
    "  -j N, --jobs N     N 個のスレッドで処理する (1 から 1024。既定は使えるコアの数)\n"
    "  --reach REACH      色の値とするもの: color (既定) は COLOR という語の後の値を\n"
    "                     どこでも、css は CSS と HTML の色の値すべて (スタイルシート、\n"
    "                     <style>、style=\"...\" の宣言の値の #f00、rgb()、hsl()、hwb()、\n"
    "                     lab()、lch()、oklab()、oklch()、色名と、属性 bgcolor、text、\n"
    "                     link、vlink、alink、color、fill、stroke、stop-color、\n"
    "                     flood-color、lighting-color の値)\n"
    "  -h, --help         この説明を出す (COMMAND --help はそのコマンドの説明)\n"
    "  --version          版を出す\n"
    "\n"
    "replace だけのオプション: --from TEXT、--to CODE、--map FILE、--in-place、\n"
    "--dry-run、--diff、--color WHEN。colours だけのオプション: --json、--map-template。\n"
    "\n"
    "終了コード: 0 成功、1 ファイルの読み書きの失敗、2 指定の誤り\n";

std::string UnknownCommand(std::string_view command) {
  return Joined({"不明なコマンドです: ", command,
                 " (list、replace か colours)。--help (-h) で使い方を表示します。"});
}

std::string UnknownOption(std::string_view option) {
  return Joined({"不明なオプションです: ", option, "。--help (-h) で使い方を表示します。"});
}

std::string MissingValue(std::string_view option) {
  return Joined({"オプション ", option, " の値がありません。"});
}

std::string UnknownEncoding(std::string_view name) {
  return Joined({"文字コード「", name, "」は使えません。"});
}

std::string FileCutShort(const std::filesystem::path& file) {
  return AboutFile(file, {"」が読み込み中に短くなりました。"});
}

std::string CannotWriteIn(const std::filesystem::path& file, std::string_view codePage,
                          std::string_view problem) {
  return AboutFile(file, {"」を ", codePage, " で書けません: ", problem});
}

std::string ReplacedCount(const std::filesystem::path& file, std::size_t replaced) {
  return Joined({file.string(), ": ", std::to_string(replaced), " 件置換しました"});
}

std::string ColoursTotals(std::size_t codes, std::size_t values, std::size_t occurrences) {
  return Joined({"色コード ", std::to_string(codes), " 種類、書き方 ", std::to_string(values),
                 " 種類 (計 ", std::to_string(occurrences), " 個)"});
}

std::string ColoursWrongAfter(std::string_view typed) {
  return Joined({"「", typed, "」: ", kWrongAfterColour});
}

std::string ColoursStepReport(const std::vector<ColoursChanged>& rows) {
  std::string report = "一括変換しました: ";
  std::string left;
  bool first = true;
  for (const ColoursChanged& row : rows) {
    if (!row.together) {
      left += Joined({left.empty() ? "" : "、", row.before});
      continue;
    }
    report += Joined(
        {first ? "" : "、", row.before, " → ", row.after, " ", std::to_string(row.values), " 個"});
    first = false;
  }
  if (first) report = "何も変換していません";
  if (!left.empty()) report += Joined({" (", left, ": ", kColoursNotTogether, ")"});
  return report;
}

std::string UnexpectedError(std::string_view what) { return Joined({"予期しないエラー: ", what}); }

// --- Files under faults ---

std::string CannotWritePartly(const std::filesystem::path& file, std::string_view why) {
  return AboutFile(
      file, {"」に書き込めません: ", why,
             " (その場で書き込んでいたため、ファイルの一部が書き換わっているかもしれません)"});
}

// --- tintel-cli over folders ---

std::string CannotOpenFolder(const std::filesystem::path& folder, std::string_view why) {
  return Joined({"フォルダー「", folder.string(), "」を読めません: ", why});
}

std::string CannotReadPathList(std::string_view source, std::string_view why) {
  if (source == "-") return Joined({"パスの一覧を標準入力から読めません: ", why});
  return Joined({"パスの一覧「", source, "」を読めません: ", why});
}

std::string WrongExtensions(std::string_view list) {
  return Joined({"--ext の値が正しくありません: 「", list,
                 "」(拡張子をコンマで区切ってください。例: html,htm,css)"});
}

std::string WrongJobs(std::string_view value) {
  return Joined({"-j の値が正しくありません: 「", value, "」(1 から 1024 までの数)"});
}

std::string WrongColourWhen(std::string_view value) {
  return Joined({"--color の値が正しくありません: 「", value, "」(auto、always か never)"});
}

namespace {

std::string MapLine(std::string_view map, std::size_t line) {
  return Joined({"変換表「", map, "」の ", std::to_string(line), " 行目: "});
}

}  // namespace

std::string MapLineUnreadable(std::string_view map, std::size_t line, std::string_view text) {
  return Joined({MapLine(map, line), "読めません: 「", text,
                 "」(「変更前 変更後」の 2 つを空白で区切って書いてください)"});
}

std::string MapBadFrom(std::string_view map, std::size_t line, std::string_view word) {
  return Joined({MapLine(map, line), "変更前の色「", word,
                 "」は 6 桁の色コードでも色の名前でもありません。"});
}

std::string MapBadTo(std::string_view map, std::size_t line, std::string_view word) {
  return Joined({MapLine(map, line), "変更後の色「", word, "」は 6 桁の色コードではありません。"});
}

std::string MapFromTwice(std::string_view map, std::size_t line, std::string_view word,
                         std::size_t firstLine) {
  return Joined({MapLine(map, line), "変更前の色「", word, "」は ", std::to_string(firstLine),
                 " 行目にもあります。"});
}

std::string WrongReach(std::string_view value) {
  std::string names;
  for (const ReachName& row : kReachNames) {
    if (!names.empty()) names += "、";
    names += row.name;
  }
  return Joined({"--reach の値が正しくありません: 「", value, "」(", names, ")"});
}

std::string ExclusiveOptions(std::string_view first, std::string_view second) {
  return Joined({first, " と ", second, " は一緒に指定できません。"});
}

std::string FolderNeedsInPlace(const std::filesystem::path& folder) {
  return Joined({"「", folder.string(),
                 "」はフォルダーです。フォルダーの変換には --in-place、--dry-run か --diff "
                 "を指定してください。"});
}

std::string WouldReplaceCount(const std::filesystem::path& file, std::size_t replaced) {
  return Joined({file.string(), ": ", std::to_string(replaced), " 件置換します"});
}

std::string WouldReplaceTotal(std::size_t files, std::size_t changed, std::size_t replaced) {
  return Joined({"合計: ", std::to_string(files), " 個のファイルのうち ", std::to_string(changed),
                 " 個で ", std::to_string(replaced), " 件置換します"});
}

std::string ReplaceSummary(std::size_t changed, std::size_t replaced, std::size_t failed) {
  return Joined({"変更したファイル ", std::to_string(changed), " 個、置換 ",
                 std::to_string(replaced), " 件、失敗したファイル ", std::to_string(failed),
                 " 個"});
}

// --- The installed programs ---

#ifndef TINTEL_VERSION
#error "TINTEL_VERSION comes from the project's version"
#endif
const std::string_view kVersion = TINTEL_VERSION;

std::string VersionLine(std::string_view program) { return Joined({program, " ", kVersion}); }

const std::string_view kProgramHelp =
    "使い方: tintel [FILE]\n"
    "\n"
    "HTML ページのソースを編集して色を変えます。FILE があれば、ソースウィンドウに\n"
    "ドロップしたときと同じように開きます。\n"
    "\n"
    "  -h, --help  この説明を出す\n"
    "  --version   版を出す\n";

// The options that every command takes, after the command's own.
#define TINTEL_CLI_COMMON_OPTIONS                                                           \
  "  --table FILE       色名の表。既定はプログラムと同じフォルダーの color_table.txt。\n"   \
  "                     書き込めないフォルダーにインストールされたときは\n"                 \
  "                     ~/.config/tintel/color_table.txt があればそれ、なければ\n"          \
  "                     インストールされた表 (/usr/share/tintel/color_table.txt)\n"         \
  "  --encoding NAME    文書の文字コード (例: CP932、EUC-JP、UTF-8)。既定の auto は\n"      \
  "                     ファイルごとに BOM、ページが宣言する charset、ロケールの\n"         \
  "                     文字コードの順に決めます\n"                                         \
  "  --ext LIST         フォルダーの中で扱う拡張子をコンマ区切りで。既定は\n"               \
  "                     html,htm,shtml,xhtml,css\n"                                         \
  "  --hidden           名前が . で始まるファイルとフォルダーも扱う\n"                      \
  "  --files-from FILE  PATH を FILE から 1 行に 1 つずつ読む (- は標準入力)\n"             \
  "  --null             --files-from の PATH を改行でなく NUL で区切る\n"                   \
  "  -j N, --jobs N     N 個のスレッドで処理する (1 から 1024。既定は使えるコアの数)\n"     \
  "  --reach REACH      色の値とするもの: color (既定) は COLOR という語の後の値を\n"       \
  "                     どこでも、css は CSS と HTML の色の値すべて (スタイルシート、\n"    \
  "                     <style>、style=\"...\" の宣言の値の #f00、rgb()、hsl()、hwb()、\n"  \
  "                     lab()、lch()、oklab()、oklch()、色名と、属性 bgcolor、text、\n"     \
  "                     link、vlink、alink、color、fill、stroke、stop-color、\n"            \
  "                     flood-color、lighting-color の値)\n"                                \
  "  -h, --help         この説明を出す\n"                                                   \
  "\n"                                                                                      \
  "PATH はファイルかフォルダーです。フォルダーはその下をすべてたどります (フォルダーへの\n" \
  "シンボリックリンクはたどりません)。出力はパスの順に並びます。\n"                         \
  "\n"                                                                                      \
  "終了コード: 0 成功、1 ファイルの読み書きの失敗、2 指定の誤り\n"

const std::string_view kCliListHelp =
    "使い方: tintel-cli list [OPTION...] PATH...\n"
    "\n"
    "文書の先頭から「次の色」を繰り返して選ばれる色の値を、1 行に 1 つずつ\n"
    "「パス:行:桁: 値<TAB>色コード」の形で出力します (行と桁は 1 から、桁は文字数で\n"
    "数えます)。\n"
    "\n"
    "例: tintel-cli list index.html\n"
    "    tintel-cli list --encoding CP932 site/\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS;

const std::string_view kCliReplaceHelp =
    "使い方: tintel-cli replace --from TEXT --to CODE [OPTION...] PATH...\n"
    "        tintel-cli replace --map FILE [OPTION...] PATH...\n"
    "\n"
    "--from の色と同じに書かれた値をすべて --to の色コードに変えます (同色を一括変換)。\n"
    "置換した数は標準エラーに出ます。\n"
    "\n"
    "  --from TEXT        変える色: 6 桁の色コードか色名の表にある名前。--reach css では\n"
    "                     その色のすべての書き方 (red、#f00、rgb(255 0 0) など) を、\n"
    "                     それぞれの書き方のまま変えます\n"
    "  --to CODE          変えた後の色: 6 桁の色コード (0-9 と大文字の英字)\n"
    "  --map FILE         --from と --to の代わりに、FILE の行「変更前 変更後」をすべて\n"
    "                     同時に 1 回で変える。変更前は 6 桁の色コード (# はあっても\n"
    "                     なくても) か色名、変更後は 6 桁の色コード。# と空白から行末は\n"
    "                     注釈。入れ替え (A→B と B→A) もでき、値を 2 度変えることは\n"
    "                     ありません。誤りのある表は、どのファイルにも触れずに行番号とともに\n"
    "                     断ります\n"
    "  --in-place         各ファイルを安全に置き換える (どれもなければ FILE は 1 つだけで、\n"
    "                     結果を標準出力に書きます)\n"
    "  --dry-run          何も変えずに、ファイルごとに置換する数と合計を出す\n"
    "  --diff             何も変えずに、--in-place が書く内容を unified diff で出す\n"
    "                     (patch -p0 で当てられます)\n"
    "  --color WHEN       --diff に色を付けるか: auto (端末のときだけ。既定)、always、never\n"
    "--in-place、--dry-run、--diff は一緒に指定できません。\n"
    "\n"
    "例: tintel-cli replace --from FF0000 --to 00FF00 page.html > new.html\n"
    "    tintel-cli replace --from red --to 00FF00 --diff site/ | less -R\n"
    "    tintel-cli replace --from red --to 00FF00 --in-place site/\n"
    "    tintel-cli colours --map-template site/ > site.map   (変更後を書き換えてから)\n"
    "    tintel-cli replace --map site.map --dry-run site/\n"
    "    tintel-cli replace --map site.map --in-place site/\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS;

const std::string_view kCliColoursHelp =
    "使い方: tintel-cli colours [--json | --map-template] [OPTION...] PATH...\n"
    "\n"
    "すべての FILE で「次の色」が選ぶ値を、書き方 (大文字にしたもの) ごとに数え、\n"
    "「数<TAB>色コード<TAB>値」の形で多い順に出力します。\n"
    "\n"
    "  --json             value、code、count、first (最初の場所の path、line、column) の\n"
    "                     配列を JSON で出す\n"
    "  --map-template     replace --map の表として出す: 多い順に「変更前 変更前  # 数」の\n"
    "                     行。変更後を書き換えた行だけが色を変えます\n"
    "\n"
    "--reach css では色コードごとに 1 行、「数<TAB>色コード<TAB>書き方 数, ...」の形で\n"
    "出し (sRGB の外の色が含まれていれば末尾に <TAB>clipped)、--json では code、count、\n"
    "forms (value と count の配列)、clipped、first を出します。\n"
    "\n"
    "例: tintel-cli colours site/\n"
    "    tintel-cli colours --json index.html\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS;

#undef TINTEL_CLI_COMMON_OPTIONS

}  // namespace tintel::messages
