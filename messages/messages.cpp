/*
 * Builds the texts that the window program and tintel-cli show, in Japanese or English, as
 * returned strings; nothing is printed here. One process-wide variable holds the language, and the
 * builders read it at the moment they are called, so UseLanguage has to run before the first
 * message is built. Joined puts the parts together, In picks one of two wordings, InLanguage
 * translates the header's fixed Japanese constants, and Shown makes names and typed words fit for
 * a single line. Where the two languages order the facts differently, a function branches on
 * English() and writes two whole sentences. A few texts exist in one language alone and ignore the
 * setting.
 */
#include "messages/messages.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "colour/reach.h"

namespace tintel::messages {

namespace {

// The parts one after the other. Built by appending: GCC 12 warns falsely (-Wrestrict) on a
// chain of operator+.
std::string Joined(std::initializer_list<std::string_view> parts) {
  // The parts are views and are copied here before the call returns. A temporary such as
  // std::to_string(n) or Shown(x) inside the braces lives until the end of the caller's full
  // expression, so it may be passed directly. The result owns its text.
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// Japanese until UseLanguage says otherwise. It is a plain variable without a lock, so it has to
// be set before other threads start to build messages.
Language language = Language::kJapanese;

// The one test of the language: whatever is not kEnglish gets the Japanese wording, so a further
// language would need a change here and in In.
bool English() { return language == Language::kEnglish; }

// The text in the current language.
std::string_view In(std::string_view japanese, std::string_view english) {
  // Returns one of its two arguments without a copy, so the caller's texts must outlive the use of
  // the result. Either side may be empty: In("", "its bytes are not ") puts words in front of a
  // name in English and none in Japanese, where they follow the name.
  return English() ? english : japanese;
}

// "ファイル「name」" and what follows; in English "file 'name'" and the English parts.
std::string AboutFile(const std::filesystem::path& file,
                      std::initializer_list<std::string_view> rest) {
  // The opening quote is written here, but the closing one belongs to the first part of rest,
  // because the words that follow it differ from message to message. CannotOpen on a.html gives
  // "file 'a.html" here and "' cannot be opened: " from rest. Only the path goes through Shown;
  // the parts of rest are added as they come.
  std::string text = Joined({In("ファイル「", "file '"), Shown(file.string())});
  for (std::string_view part : rest) text += part;
  return text;
}

// The fixed texts of the header that tintel-cli shows, and their English.
const std::pair<std::string_view, std::string_view> kEnglishTexts[] = {
    {kWrongAfterColour, "the after colour (--to) is no colour code."},
    {kNoCommand, "no command (list, replace or colours). --help shows how to use the program."},
    {kNoFiles, "no file given."},
    {kNoFromColour, "--from (the colour to change) is missing."},
    {kNoToColour, "--to (the new colour code) is missing."},
    {kOneFileWithoutInPlace,
     "without --in-place only one file can be converted (the result goes to standard output)."},
    {kCannotWriteStandardOutput, "cannot write to standard output."},
    {kLostFileContent, "a file being read became shorter or unreadable."},
    {kNotARegularFile, "not a regular file"},
    {kReadOnlyFile, "the file is read-only"},
    {kOutOfMemory, "out of memory"},
    {kStandardInputAlone,
     "- (standard input) cannot be used with --in-place, --dry-run or --diff; its result goes "
     "to standard output."},
    {kMapRefused, "the map has wrong lines, so no file has been converted."},
    {kInsideWordsNeedYes,
     "nothing was written, as values inside words and links would change too. Look at them "
     "with --dry-run and, if that is what you want, add --yes."},
};

}  // namespace

// Changes the texts built from now on. Strings and help views handed out earlier keep the language
// they were made in.
void UseLanguage(Language chosen) { language = chosen; }

Language CurrentLanguage() { return language; }

// Takes a locale name of the form language_TERRITORY.codeset@modifier. After "ja" either the name
// ends or a separator must follow, so "ja_JP.UTF-8" and "ja" are Japanese while a longer language
// code that merely begins with "ja" is not. Case counts. The empty name, "C" and "POSIX" give
// English, although the variable itself starts as Japanese.
Language LanguageOfLocale(std::string_view name) {
  const bool japanese =
      name == "ja" || name.starts_with("ja_") || name.starts_with("ja.") || name.starts_with("ja@");
  return japanese ? Language::kJapanese : Language::kEnglish;
}

// Translates by comparing the whole text with the Japanese constants of kEnglishTexts. A text
// without a row comes back unchanged, so a reason already in English, such as one from
// SystemErrorText, can pass through harmlessly. A new fixed constant needs a row in the table, or
// it appears in Japanese among English words. The result may be a view of the argument itself and
// then lives no longer than that.
std::string_view InLanguage(std::string_view text) {
  if (!English()) return text;
  // The comparison is by content, not by address, so a copy of a constant held in a std::string is
  // found too.
  for (const auto& [japanese, english] : kEnglishTexts)
    if (text == japanese) return english;
  return text;
}

// Prepares a file name or a typed word for a message of one line: line breaks, tabs and other
// ASCII control bytes become visible escapes, bytes that form no UTF-8 sequence become "\xNN", and
// long texts lose their middle. A backslash in the text is not doubled, so the result is for
// reading and cannot be turned back into the bytes. The cut is made before the escaping, so 240
// control bytes may still grow to 960 characters.
std::string Shown(std::string_view text) {
  // Long values keep their start and their end, cut between whole characters.
  constexpr std::size_t kLongest = 240, kKept = 110;
  // Whether the byte at this place continues a UTF-8 character (bits 10xxxxxx). A place at the end
  // of the text gives false, which keeps the index in range and ends the searches below.
  const auto continuation = [&](std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  std::string_view head = text, tail;
  // The limit lies above the two kept pieces together (220 bytes), so a cut takes out at least 21
  // bytes and the head and tail cannot overlap. A text of exactly 240 bytes is shown whole.
  if (text.size() > kLongest) {
    // The head end moves back and the tail start moves forward, each off the middle of a
    // character, so the pieces can only shrink. With a three-byte character at bytes 109 to 111,
    // byte 110 is a continuation byte, so headEnd drops to 109 and the whole character is left
    // out. Without this, append would show its halves as "\xNN".
    std::size_t headEnd = kKept, tailStart = text.size() - kKept;
    while (headEnd > 0 && continuation(headEnd)) --headEnd;
    while (tailStart < text.size() && continuation(tailStart)) ++tailStart;
    head = text.substr(0, headEnd);
    tail = text.substr(tailStart);
  }
  std::string shown;
  // Appends one piece to shown, a character or a bad byte at a time. It is a lambda because head
  // and tail need the same treatment around the notice of the cut.
  const auto append = [&](std::string_view part) {
    for (std::size_t i = 0; i < part.size();) {
      const auto b = static_cast<unsigned char>(part[i]);
      // The length that the lead byte announces. 0 marks a byte that can start no character: a
      // stray continuation byte, C0, C1, or F5 and above.
      std::size_t length = b < 0x80                 ? 1
                           : b >= 0xC2 && b <= 0xDF ? 2
                           : b >= 0xE0 && b <= 0xEF ? 3
                           : b >= 0xF0 && b <= 0xF4 ? 4
                                                    : 0;
      // Checks that the announced continuation bytes are really there. A sequence that breaks off
      // or runs past the end of the piece gets length 0, which also ends this loop, since k is
      // then no longer below length.
      for (std::size_t k = 1; k < length; ++k)
        if (i + k >= part.size() || (static_cast<unsigned char>(part[i + k]) & 0xC0) != 0x80)
          length = 0;
      // Printable ASCII, 0x20 to 0x7E, is copied. The control bytes and 0x7F also have length 1,
      // but fall through to the escapes.
      if (length == 1 && b >= 0x20 && b != 0x7F) {
        shown += part[i++];
      } else if (length > 1) {
        // A whole multi-byte character is copied in one step, so its continuation bytes are not
        // looked at as characters of their own.
        shown.append(part.substr(i, length));
        i += length;
      } else {
        // Reached by ASCII control bytes and by bytes with length 0. The three most frequent line
        // and tab characters get their usual short names, the others their hexadecimal value.
        if (b == '\n') {
          shown += "\\n";
        } else if (b == '\r') {
          shown += "\\r";
        } else if (b == '\t') {
          shown += "\\t";
        } else {
          // Room for a backslash, "x", two digits and the closing NUL, five bytes in all. b is
          // unsigned, so it widens to 0 to 255 and %02X cannot print more than two digits.
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", b);
          shown += hex;
        }
        // Steps over a single byte even when the lead byte announced more, so what follows a
        // broken lead is examined afresh: the bytes E3 41 come out as "\xE3A", with the letter
        // kept.
        ++i;
      }
    }
  };
  append(head);
  // tail is empty when nothing was cut, and then no notice is added.
  if (!tail.empty()) {
    // Counts the bytes of the given text that are not shown, before any escaping. For 300 ASCII
    // bytes, head and tail hold 110 each and the notice reads "...(80 bytes left out)...".
    shown += Joined({"...(", std::to_string(text.size() - head.size() - tail.size()),
                     In(" バイト略)...", " bytes left out)...")});
    append(tail);
  }
  return shown;
}

// Describes an errno value in the current language, as a reason to put after messages such as
// CannotOpen; it therefore has no full stop. The caller must save errno before making other calls
// that could change it. A number without a row, 0 included, takes the general wording at the end.
std::string SystemErrorText(int error) {
  struct Described {
    int error;
    std::string_view japanese, english;
  };
  // Each row carries both languages, so this table does not depend on kEnglishTexts. The Japanese
  // of ENOMEM is the shared constant, which keeps it equal to the text of OutOfMemory. EMFILE and
  // ENFILE read the same to the user, though one is the limit of the process and the other that of
  // the system.
  static constexpr Described kTexts[] = {
      {ENOENT, "そのようなファイルやディレクトリはありません", "no such file or folder"},
      {EACCES, "許可がありません", "permission denied"},
      {EPERM, "操作は許可されていません", "operation not permitted"},
      {EISDIR, "ディレクトリです", "is a folder"},
      {ENOTDIR, "ディレクトリではありません", "not a folder"},
      {ENOSPC, "デバイスに空き領域がありません", "no space left on the device"},
      {EDQUOT, "ディスク使用量の制限を超えました", "disk quota exceeded"},
      {EFBIG, "ファイルが大きすぎます", "file too large"},
      {EROFS, "読み込み専用ファイルシステムです", "read-only file system"},
      {EIO, "入力/出力エラーです", "input/output error"},
      {ENOMEM, kOutOfMemory, "out of memory"},
      {ENAMETOOLONG, "ファイル名が長すぎます", "file name too long"},
      {ELOOP, "シンボリックリンクの階層が多すぎます", "too many levels of symbolic links"},
      {EMFILE, "開いているファイルが多すぎます", "too many open files"},
      {ENFILE, "開いているファイルが多すぎます", "too many open files"},
      {EBUSY, "デバイスまたはリソースがビジー状態です", "device or resource busy"},
      {ETXTBSY, "テキストファイルが使用中です", "text file busy"},
      {EXDEV, "別のファイルシステムにまたがっています", "crosses file systems"},
      {EEXIST, "ファイルが存在します", "file exists"},
      {EINVAL, "引数が無効です", "invalid argument"},
  };
  for (const Described& text : kTexts)
    if (text.error == error) return std::string(In(text.japanese, text.english));
  // Rare errors keep the system's own wording beside their number.
  return Joined({In("システムエラー ", "system error "), std::to_string(error), " (",
                 std::strerror(error), ")"});
}

// The constant has no full stop because it also serves as a reason inside longer messages;
// standing alone as a sentence it gets one here, "。" or ".".
std::string OutOfMemory() { return Joined({In(kOutOfMemory, "out of memory"), In("。", ".")}); }

// why may be one of the header's fixed Japanese constants, which InLanguage translates, or a
// reason already in the current language, which passes unchanged. With kNotARegularFile in English
// this gives "file 'x' cannot be opened: not a regular file".
std::string CannotOpen(const std::filesystem::path& file, std::string_view why) {
  return AboutFile(file, {In("」を開けません: ", "' cannot be opened: "), InLanguage(why)});
}

std::string CannotRead(const std::filesystem::path& file, std::string_view why) {
  return AboutFile(file, {In("」を読めません: ", "' cannot be read: "), InLanguage(why)});
}

// Makes no statement about what the file holds now. When writing in place broke off and part of
// the file may be changed, CannotWritePartly is the message that says so.
std::string CannotWrite(const std::filesystem::path& file, std::string_view why) {
  return AboutFile(file, {In("」に書き込めません: ", "' cannot be written: "), InLanguage(why)});
}

// The character goes in as it is, beside its code point, because a font may lack it or two
// characters may look alike. %04X pads to four digits and lets longer values grow: U+0041, but
// U+1F600. The buffer has room for the eight digits of any 32-bit value.
std::string CharacterNotInCodePage(std::size_t line, std::size_t column, std::string_view character,
                                   char32_t codePoint, std::string_view codePage) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(codePoint));
  // English names the character first and Japanese the place first, so the two sentences cannot
  // share their parts through In.
  if (English())
    return Joined({"the character '", character, "' (U+", hex, ") at line ", std::to_string(line),
                   ", column ", std::to_string(column), " cannot be written in ", codePage, "."});
  return Joined({std::to_string(line), " 行 ", std::to_string(column), " 文字目の文字「", character,
                 "」(U+", hex, ") は ", codePage, " で書けません。"});
}

std::string NoConverterFor(std::string_view codePage) {
  return Joined({codePage, In(" の文字コード変換を使えません。",
                              ": this system has no converter for that encoding.")});
}

// For bytes that can be read in the code page but would not come back the same when saved. It is
// worded as a reason without a file name or a full stop, so that it can follow a message that
// names the file. The empty Japanese part in front is there for the English word order.
std::string NotExactOnRead(std::string_view codePage) {
  return Joined({In("", "its bytes are not "), codePage,
                 In(" で読むと、保存したときに元のバイトに戻りません"
                    " (別の文字コードを指定してください)",
                    " throughout: read as such, they would not be written back as they were"
                    " (name another encoding)")});
}

// The opposite direction of NotExactOnRead: here the text would be written, but reading it again
// would give other characters.
std::string NotExactOnWrite(std::string_view codePage) {
  return Joined({In("", "written in "), codePage,
                 In(" で書くと、読み直したときに文字が変わります。",
                    ", the text would not read back as it is.")});
}

// For bytes that the code page cannot read at all. The English opens like NotExactOnRead, and only
// that one goes on to speak of writing back, so keep the two apart when rewording.
std::string NotInCodePage(std::string_view codePage) {
  return Joined({In("", "its bytes are not "), codePage,
                 In(" として読めないバイトがあります (別の文字コードを指定してください)",
                    " throughout (name another encoding)")});
}

// English in both languages, with the name in double quotes rather than the quotes of the other
// messages.
std::string UnknownSettingsEncoding(std::string_view name, const std::filesystem::path& settings,
                                    std::string_view used) {
  return Joined({"unknown encoding \"", name, "\" in ", settings.string(), "; using ", used});
}

// failure is a finished message in the current language and is not translated here. The added
// words tell the consequence: the program goes on without the table and finds six-digit codes
// only.
std::string WithoutColorTable(std::string_view failure) {
  return Joined({failure, In(" (色名は探さず、6 桁の色コードだけを探します)",
                             " (only six-digit colour codes are looked for, no colour names)")});
}

namespace {

// The general help. Descriptions start after 21 columns, and continuation lines are indented to
// match. "<TAB>" is written out as a word so that the reader can see the separator. Changes belong
// in the English text as well, and options common to the commands also in the
// TINTEL_CLI_COMMON_OPTIONS macros, which hold their own copy of them.
constexpr std::string_view kCliHelpJapanese =
    "使い方:\n"
    "  tintel-cli list [OPTION...] PATH...\n"
    "  tintel-cli replace --from TEXT --to CODE [OPTION...] PATH...\n"
    "  tintel-cli replace --map FILE [OPTION...] PATH...\n"
    "  tintel-cli colours [--json | --map-template] [OPTION...] PATH...\n"
    "  tintel-cli COMMAND -h|--help\n"
    "  tintel-cli -V|--version\n"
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
    ".html、.htm、.shtml、.xhtml、.css で終わるファイルを扱います。- は標準入力\n"
    "(replace では結果を標準出力に書きます)。\n"
    "\n"
    "既定の --reach css は色の書ける所の値だけを扱い、単語やリンクには触れません。\n"
    "--reach color はウィンドウと同じ探し方で、単語やリンクの中の COLOR の後ろの値\n"
    "(configured の red、#colorfff など) も選びます。そのときフォルダーを replace\n"
    "--in-place で変えると、先に単語の中の値を数え、1 つでもあれば --yes がなければ\n"
    "書き換えません。\n"
    "\n"
    "どのコマンドにも使えるオプション:\n"
    "  --table FILE       色名の表。既定はプログラムと同じフォルダーの color_table.txt。\n"
    "                     書き込めないフォルダーにインストールされたときは\n"
    "                     ~/.config/tintel/color_table.txt があればそれ、なければ\n"
    "                     インストールされた表 (/usr/share/tintel/color_table.txt)\n"
    "  --encoding NAME    文書の文字コード (例: CP932、EUC-JP、ISO-2022-JP、UTF-8)。既定の\n"
    "                     auto はファイルごとに BOM、ページが宣言する charset、ロケールの\n"
    "                     文字コードの順に決めます\n"
    "  --ext LIST         フォルダーの中で扱う拡張子をコンマ区切りで (例: html,htm)\n"
    "  --hidden           名前が . で始まるファイルとフォルダーも扱う\n"
    "  --files-from FILE  PATH を FILE から 1 行に 1 つずつ読む (- は標準入力)\n"
    "  --null             --files-from の PATH を改行でなく NUL で区切る\n"
    "  -j N, --jobs N     N 個のスレッドで処理する (1 から 1024。既定は使えるコアの数)\n"
    "  --reach REACH      色の値とするもの: css (既定) は CSS と HTML の色の値すべて\n"
    "                     (色の書ける所だけ: スタイルシート、<style>、style=\"...\" の\n"
    "                     宣言の値の #f00、rgb()、hsl()、hwb()、\n"
    "                     lab()、lch()、oklab()、oklch()、色名と、属性 bgcolor、text、\n"
    "                     link、vlink、alink、color、fill、stroke、stop-color、\n"
    "                     flood-color、lighting-color の値)。color はウィンドウと同じ探し方で、\n"
    "                     COLOR という語の後の値をどこでも選ぶので、単語やリンクやクラス名の\n"
    "                     中の値も選びます\n"
    "  -h, --help         この説明を出す (COMMAND --help はそのコマンドの説明)\n"
    "  -V, --version      版を出す\n"
    "\n"
    "replace だけのオプション: --from TEXT、--to CODE、--map FILE、--in-place、--yes、\n"
    "--dry-run、--diff、--color WHEN。colours だけのオプション: --json、--map-template。\n"
    "\n"
    "終了コード: 0 値が見つかった (変えた)、1 値が 1 つもなかった、2 エラー (指定の誤り、\n"
    "ファイルの読み書きの失敗)\n";

// Must promise the same behaviour as the Japanese text, though not line for line. The compiler
// cannot notice when a limit stated here differs from elsewhere: the range of --jobs, for one,
// stands again in WrongJobs and in the help of each command.
constexpr std::string_view kCliHelpEnglish =
    "Usage:\n"
    "  tintel-cli list [OPTION...] PATH...\n"
    "  tintel-cli replace --from TEXT --to CODE [OPTION...] PATH...\n"
    "  tintel-cli replace --map FILE [OPTION...] PATH...\n"
    "  tintel-cli colours [--json | --map-template] [OPTION...] PATH...\n"
    "  tintel-cli COMMAND -h|--help\n"
    "  tintel-cli -V|--version\n"
    "\n"
    "list     writes the colour values that \"next colour\" selects from the start of each\n"
    "         document, one a line, as \"PATH:LINE:COLUMN: VALUE<TAB>CODE\" (lines and\n"
    "         columns from 1, columns in characters).\n"
    "replace  changes every value written as the --from colour into the --to code (convert\n"
    "         all). Without --in-place, --dry-run or --diff it takes one FILE and writes the\n"
    "         result to standard output. The count of replaced values goes to standard error.\n"
    "         --map FILE makes every change of FILE's \"FROM TO\" lines (one colour a line; from\n"
    "         # and a blank to the end of a line is a comment) at once, in one step: swaps\n"
    "         (A to B and B to A) work, and no value changes twice. A map with a wrong line\n"
    "         is refused, with its line numbers, before any file is touched.\n"
    "colours  counts the values \"next colour\" selects in all FILEs, by how they are written\n"
    "         (upper-cased), and writes \"COUNT<TAB>CODE<TAB>VALUE\", most used first.\n"
    "         --map-template writes them as a map for replace --map (\"FROM FROM  # COUNT\"\n"
    "         lines): only the lines whose TO is edited change a colour.\n"
    "\n"
    "PATH is a file or a folder. A folder is walked through whole, taking the files whose\n"
    "names end in .html, .htm, .shtml, .xhtml or .css. - is standard input (replace writes\n"
    "its result to standard output).\n"
    "\n"
    "The default, --reach css, takes values only where a colour can stand and never touches\n"
    "words or links. --reach color is the windows' search: it also selects the value after a\n"
    "COLOR inside words and links (the red of configured, #colorfff); with it, replace\n"
    "--in-place over a folder first counts the values inside words and, if there is one,\n"
    "writes nothing without --yes.\n"
    "\n"
    "Options of every command:\n"
    "  --table FILE       the colour name table; by default color_table.txt beside the\n"
    "                     program, or, installed where it cannot be written,\n"
    "                     ~/.config/tintel/color_table.txt if there is one, else the installed\n"
    "                     table (/usr/share/tintel/color_table.txt)\n"
    "  --encoding NAME    the documents' encoding (CP932, EUC-JP, ISO-2022-JP, UTF-8 ...);\n"
    "                     the default, auto, takes for each file its byte-order mark, else the\n"
    "                     charset the page declares, else the locale's\n"
    "  --ext LIST         the name endings taken in folders, separated by commas (html,htm)\n"
    "  --hidden           also names that begin with .\n"
    "  --files-from FILE  read PATHs from FILE, one a line (- is standard input)\n"
    "  --null             the PATHs of --files-from are separated by NUL, not newlines\n"
    "  -j N, --jobs N     work on N threads (1 to 1024; by default the usable cores)\n"
    "  --reach REACH      what is taken for a colour value: css (the default), every CSS and\n"
    "                     HTML colour where a colour can stand (declarations, colour\n"
    "                     attributes); color, the windows' search: the values behind the\n"
    "                     word COLOR, which may also select values inside words, links and\n"
    "                     class names\n"
    "  -h, --help         show this help (COMMAND --help: that command's)\n"
    "  -V, --version      show the version\n"
    "\n"
    "Options of replace alone: --from TEXT, --to CODE, --map FILE, --in-place, --yes,\n"
    "--dry-run, --diff, --color WHEN. Of colours alone: --json, --map-template.\n"
    "\n"
    "Exit status: 0 a value was found (or changed), 1 none was, 2 an error (a wrong command\n"
    "line, a file that could not be read or written)\n";

}  // namespace

// A view of a constant literal, valid for the whole run. The language is chosen at the call, so
// options or a locale that decide the language have to be looked at first.
std::string_view CliHelp() { return In(kCliHelpJapanese, kCliHelpEnglish); }

// The command is whatever was typed, so it goes through Shown: an argument with a line break still
// gives a message of one line. The list of commands is written out and has to follow when a
// command is added.
std::string UnknownCommand(std::string_view command) {
  return Joined({In("不明なコマンドです: ", "unknown command: "), Shown(command),
                 In(" (list、replace か colours)。--help (-h) で使い方を表示します。",
                    " (list, replace or colours). --help (-h) shows how to use the program.")});
}

// Stays Japanese whatever language is set, as kProgramHelp does; UnknownOption is the wording that
// follows the language.
std::string UnknownProgramOption(std::string_view option) {
  return Joined({"不明なオプションです: ", Shown(option)});
}

std::string UnknownOption(std::string_view option) {
  return Joined(
      {In("不明なオプションです: ", "unknown option: "), Shown(option),
       In("。--help (-h) で使い方を表示します。", ". --help (-h) shows how to use the program.")});
}

// Gives, for example, "option --map needs a value." when nothing follows the option.
std::string MissingValue(std::string_view option) {
  return Joined(
      {In("オプション ", "option "), Shown(option), In(" の値がありません。", " needs a value.")});
}

// The English says everything before the name and only closes the quote after it, while the
// Japanese puts its verb last; the two pairs of In are unequal in length for that reason.
std::string UnknownEncoding(std::string_view name) {
  return Joined(
      {In("文字コード「", "unknown encoding '"), Shown(name), In("」は使えません。", "'.")});
}

std::string FileCutShort(const std::filesystem::path& file) {
  return AboutFile(file, {In("」が読み込み中に短くなりました。",
                             "' became shorter (or unreadable) while it was read.")});
}

// problem is added untranslated, so it must already be in the current language, as the text from
// CharacterNotInCodePage is. Together they read "file 'a.html' cannot be written in CP932: the
// character ...".
std::string CannotWriteIn(const std::filesystem::path& file, std::string_view codePage,
                          std::string_view problem) {
  return AboutFile(file, {In("」を ", "' cannot be written in "), codePage,
                          In(" で書けません: ", ": "), problem});
}

// English takes the singular for exactly 1, so 0 gives "0 values replaced". The Japanese counter
// does not change with the number.
std::string ReplacedCount(const std::filesystem::path& file, std::size_t replaced) {
  return Joined({Shown(file.string()), ": ", std::to_string(replaced),
                 In(" 件置換しました", replaced == 1 ? " value replaced" : " values replaced")});
}

// Japanese in either language. codes counts different colours, values the different ways they are
// written, and occurrences the places, so one colour written in two ways at five places gives 1, 2
// and 5.
std::string ColoursTotals(std::size_t codes, std::size_t values, std::size_t occurrences) {
  return Joined({"色コード ", std::to_string(codes), " 種類、書き方 ", std::to_string(values),
                 " 種類 (計 ", std::to_string(occurrences), " 個)"});
}

// Uses the Japanese constant directly, without InLanguage, so that it matches the Japanese words
// around it in either language.
std::string ColoursWrongAfter(std::string_view typed) {
  return Joined({"「", typed, "」: ", kWrongAfterColour});
}

// Reports one step of several changes in a single line. Rows with together set are listed with
// their counts; the others are gathered by their before colour and put in brackets at the end with
// the common reason. Both lists keep the order of rows. No rows at all give just "何も変換していません".
std::string ColoursStepReport(const std::vector<ColoursChanged>& rows) {
  std::string report = "一括変換しました: ";
  std::string left;
  // True until the first converted row. It decides on the separator inside the loop and afterwards
  // tells whether anything was converted at all.
  bool first = true;
  for (const ColoursChanged& row : rows) {
    if (!row.together) {
      // The row's after colour and count are left out here, because nothing was changed for it.
      // The "、" goes in front of each entry but the first, so no separator is left over at the
      // end.
      left += Joined({left.empty() ? "" : "、", row.before});
      continue;
    }
    report += Joined(
        {first ? "" : "、", row.before, " → ", row.after, " ", std::to_string(row.values), " 個"});
    first = false;
  }
  // Without a converted row the opening words would announce an empty list, so they are replaced
  // as a whole. This has to come before the bracket is added, or the assignment would wipe it out.
  if (first) report = "何も変換していません";
  if (!left.empty()) report += Joined({" (", left, ": ", kColoursNotTogether, ")"});
  return report;
}

std::string UnexpectedError(std::string_view what) {
  return Joined({In("予期しないエラー: ", "unexpected error: "), what});
}

// --- Files under faults ---

std::string CannotWritePartly(const std::filesystem::path& file, std::string_view why) {
  // The warning stands after the reason, so the message begins exactly like that of CannotWrite.
  // It suits a write made directly into the file; a write to a temporary file that is then renamed
  // leaves the old contents whole and must not be reported this way.
  return AboutFile(
      file, {In("」に書き込めません: ", "' cannot be written: "), InLanguage(why),
             In(" (その場で書き込んでいたため、ファイルの一部が書き換わっているかもしれません)",
                " (it was being written in place, so part of it may hold the new text)")});
}

// --- tintel-cli over folders ---

std::string CannotOpenFolder(const std::filesystem::path& folder, std::string_view why) {
  // Does not use AboutFile, whose opening words call the path a file. why is not looked up in the
  // table, so it has to come in the current language, as from SystemErrorText.
  return Joined({In("フォルダー「", "folder '"), Shown(folder.string()),
                 In("」を読めません: ", "' cannot be read: "), why});
}

// The source "-" means standard input and gets a sentence without a quoted name. The comparison is
// exact, so "./-" is reported as a file of that name.
std::string CannotReadPathList(std::string_view source, std::string_view why) {
  if (source == "-")
    return Joined({In("パスの一覧を標準入力から読めません: ",
                      "the list of paths cannot be read from standard input: "),
                   why});
  return Joined({In("パスの一覧「", "list of paths '"), Shown(source),
                 In("」を読めません: ", "' cannot be read: "), why});
}

std::string WrongExtensions(std::string_view list) {
  return Joined({In("--ext の値が正しくありません: 「", "wrong --ext value '"), Shown(list),
                 In("」(拡張子をコンマで区切ってください。例: html,htm,css)",
                    "' (name endings separated by commas, for example html,htm,css)")});
}

// Takes the value as typed rather than a number, so that "abc" or an empty value can be shown as
// well as 2000. The limits are only words here; the check itself has to use the same ones.
std::string WrongJobs(std::string_view value) {
  return Joined({In("-j の値が正しくありません: 「", "wrong -j value '"), Shown(value),
                 In("」(1 から 1024 までの数)", "' (a number from 1 to 1024)")});
}

std::string WrongColourWhen(std::string_view value) {
  return Joined({In("--color の値が正しくありません: 「", "wrong --color value '"), Shown(value),
                 In("」(auto、always か never)", "' (auto, always or never)")});
}

namespace {

std::string MapLine(std::string_view map, std::size_t line) {
  if (English()) return Joined({"map '", Shown(map), "', line ", std::to_string(line), ": "});
  return Joined({"変換表「", Shown(map), "」の ", std::to_string(line), " 行目: "});
}

}  // namespace

// For a line that does not split into a FROM and a TO. text is shown with its tabs as "\t", which
// helps when blanks are what is wrong with the line.
std::string MapLineUnreadable(std::string_view map, std::size_t line, std::string_view text) {
  return Joined({MapLine(map, line), In("読めません: 「", "cannot be read: '"), Shown(text),
                 In("」(「変更前 変更後」の 2 つを空白で区切って書いてください)",
                    "' (write FROM and TO, separated by blanks)")});
}

// A FROM may be a code or a colour name, so the message denies both; MapBadTo names the code
// alone, because a name is not accepted as the new colour.
std::string MapBadFrom(std::string_view map, std::size_t line, std::string_view word) {
  return Joined({MapLine(map, line), In("変更前の色「", "the colour '"), Shown(word),
                 In("」は 6 桁の色コードでも色の名前でもありません。",
                    "' to change is no six-digit code and no colour name.")});
}

std::string MapBadTo(std::string_view map, std::size_t line, std::string_view word) {
  return Joined({MapLine(map, line), In("変更後の色「", "the new colour '"), Shown(word),
                 In("」は 6 桁の色コードではありません。", "' is no six-digit code.")});
}

std::string MapFromTwice(std::string_view map, std::size_t line, std::string_view word,
                         std::size_t firstLine) {
  if (English())
    return Joined({MapLine(map, line), "the colour '", Shown(word), "' is on line ",
                   std::to_string(firstLine), " too."});
  return Joined({MapLine(map, line), "変更前の色「", Shown(word), "」は ",
                 std::to_string(firstLine), " 行目にもあります。"});
}

// The accepted names come from kReachNames, so a reach added there appears here by itself. The
// help texts spell the names out and have to be changed by hand.
std::string WrongReach(std::string_view value) {
  std::string names;
  for (const ReachName& row : kReachNames) {
    // names is empty only before the first row, so the separator stands between names and not at
    // either end.
    if (!names.empty()) names += In("、", ", ");
    names += row.name;
  }
  return Joined({In("--reach の値が正しくありません: 「", "wrong --reach value '"), Shown(value),
                 In("」(", "' ("), names, ")"});
}

// The options are put in as given, without Shown: they are meant to be the program's own
// spellings, such as "--diff", and not words typed by the user.
std::string ExclusiveOptions(std::string_view first, std::string_view second) {
  if (English()) return Joined({first, " and ", second, " cannot be given together."});
  return Joined({first, " と ", second, " は一緒に指定できません。"});
}

std::string FolderNeedsInPlace(const std::filesystem::path& folder) {
  return Joined({In("「", "'"), Shown(folder.string()),
                 In("」はフォルダーです。フォルダーの変換には --in-place、--dry-run か --diff "
                    "を指定してください。",
                    "' is a folder: a folder is converted with --in-place, --dry-run or --diff.")});
}

// The announcement for a run that writes nothing, in the form of ReplacedCount, so the lines of a
// dry run and of a real run can be compared file by file.
std::string WouldReplaceCount(const std::filesystem::path& file, std::size_t replaced) {
  return Joined({Shown(file.string()), ": ", std::to_string(replaced),
                 In(" 件置換します", replaced == 1 ? " value to replace" : " values to replace")});
}

// The parameters run from the widest count to the narrowest, yet English prints them the other way
// round: files 10, changed 3 and replaced 7 give "total: 7 values to replace in 3 of 10 files".
// Take care with the order at the call, as all three have the same type.
std::string WouldReplaceTotal(std::size_t files, std::size_t changed, std::size_t replaced) {
  if (English())
    return Joined({"total: ", std::to_string(replaced), " values to replace in ",
                   std::to_string(changed), " of ", std::to_string(files), " files"});
  return Joined({"合計: ", std::to_string(files), " 個のファイルのうち ", std::to_string(changed),
                 " 個で ", std::to_string(replaced), " 件置換します"});
}

// The English puts each label before its number, which avoids a singular and plural form for three
// counts. Failed files are counted separately from changed ones: 3, 7 and 1 read "files changed:
// 3, values replaced: 7, files failed: 1".
std::string ReplaceSummary(std::size_t changed, std::size_t replaced, std::size_t failed) {
  if (English())
    return Joined({"files changed: ", std::to_string(changed), ", values replaced: ",
                   std::to_string(replaced), ", files failed: ", std::to_string(failed)});
  return Joined({"変更したファイル ", std::to_string(changed), " 個、置換 ",
                 std::to_string(replaced), " 件、失敗したファイル ", std::to_string(failed),
                 " 個"});
}

std::string WrongBeforeColour(std::string_view from) {
  return Joined({In("--from の色が正しくありません: 「", "wrong --from colour '"), Shown(from),
                 In("」(6 桁の色コードか、色名の表にある名前)",
                    "' (a six-digit colour code, or a name of the colour table)")});
}

std::string CannotReadStandardInput(std::string_view why) {
  return Joined({In("標準入力を読めません: ", "standard input cannot be read: "), why});
}

// inside is a part of changed, not an addition to it: 2 and 9 read "2 of the 9 values to change
// stand inside a word". The rule in brackets is also given under --yes in the replace help and
// should stay the same in both.
std::string InsideWordsCount(std::size_t inside, std::size_t changed) {
  if (English())
    return Joined({std::to_string(inside), " of the ", std::to_string(changed),
                   " values to change stand inside a word (a letter or digit right before or "
                   "after them)"});
  return Joined({"変える値 ", std::to_string(changed), " 件のうち ", std::to_string(inside),
                 " 件は単語の中にあります (すぐ前か後ろが英字か数字)"});
}

// Begins with path:line:column, as the lines of the list command do, so tools that jump to such
// places can use it. Only the words after the numbers depend on the language.
std::string InsideWordPlace(const std::filesystem::path& file, std::size_t line, std::size_t column,
                            std::string_view word) {
  return Joined({Shown(file.string()), ":", std::to_string(line), ":", std::to_string(column),
                 In(": 単語の中: ", ": inside a word: "), Shown(word)});
}

// States that the files being written were finished, so it may be shown only after that has
// happened. It allocates strings and is therefore not to be called from inside a signal handler.
// left counts the files that were not begun.
std::string StoppedBySignal(int signal, std::size_t left) {
  // The three usual signals are named, others numbered: SIGQUIT gives "signal 3". The last branch
  // is a std::string, so the whole choice has that type and name owns its text.
  const std::string name = signal == SIGINT    ? "SIGINT"
                           : signal == SIGTERM ? "SIGTERM"
                           : signal == SIGHUP  ? "SIGHUP"
                                               : "signal " + std::to_string(signal);
  if (English())
    return Joined({"stopped by ", name, " once the files being written were whole; ",
                   std::to_string(left), " files were not touched."});
  return Joined({name,
                 " を受けたので、書き込み中のファイルを書き終えてから止めました。手を付けなかった"
                 "ファイル ",
                 std::to_string(left), " 個"});
}

// --- The installed programs ---

#ifndef TINTEL_VERSION
#error "TINTEL_VERSION comes from the project's version"
#endif
// TINTEL_VERSION must expand to a quoted string. The view points at that literal, so it stays
// valid for the whole run.
const std::string_view kVersion = TINTEL_VERSION;

std::string VersionLine(std::string_view program) { return Joined({program, " ", kVersion}); }

// Help of the window program, in Japanese only. It is a constant and not a function, so it cannot
// follow UseLanguage. The exit status 2 for wrong arguments is a promise that the program's
// argument handling has to keep.
const std::string_view kProgramHelp =
    "使い方: tintel [FILE]\n"
    "\n"
    "HTML ページのソースを編集して色を変えます。FILE があれば、ソースウィンドウに\n"
    "ドロップしたときと同じように開きます。\n"
    "\n"
    "  -h, --help  この説明を出す\n"
    "  --version   版を出す\n"
    "\n"
    "ほかのオプションや 2 つ以上の FILE は誤りで、終了コードは 2 です。\n";

namespace {

// The options that every command takes, after the command's own.
#define TINTEL_CLI_COMMON_OPTIONS_JA                                                        \
  "  --table FILE       色名の表。既定はプログラムと同じフォルダーの color_table.txt。\n"   \
  "                     書き込めないフォルダーにインストールされたときは\n"                 \
  "                     ~/.config/tintel/color_table.txt があればそれ、なければ\n"          \
  "                     インストールされた表 (/usr/share/tintel/color_table.txt)\n"         \
  "  --encoding NAME    文書の文字コード (例: CP932、EUC-JP、ISO-2022-JP、UTF-8)。既定の\n" \
  "                     auto はファイルごとに BOM、ページが宣言する charset、ロケールの\n"  \
  "                     文字コードの順に決めます\n"                                         \
  "  --ext LIST         フォルダーの中で扱う拡張子をコンマ区切りで。既定は\n"               \
  "                     html,htm,shtml,xhtml,css\n"                                         \
  "  --hidden           名前が . で始まるファイルとフォルダーも扱う\n"                      \
  "  --files-from FILE  PATH を FILE から 1 行に 1 つずつ読む (- は標準入力)\n"             \
  "  --null             --files-from の PATH を改行でなく NUL で区切る\n"                   \
  "  -j N, --jobs N     N 個のスレッドで処理する (1 から 1024。既定は使えるコアの数)\n"     \
  "  --reach REACH      色の値とするもの: css (既定) は CSS と HTML の色の値すべて\n"       \
  "                     (色の書ける所だけ: 宣言の値と色の属性)。color はウィンドウと\n"     \
  "                     同じ探し方で、単語やリンクやクラス名の中の値も選びます\n"           \
  "  -h, --help         この説明を出す\n"                                                   \
  "\n"                                                                                      \
  "PATH はファイルかフォルダーです。フォルダーはその下をすべてたどります (フォルダーへの\n" \
  "シンボリックリンクはたどりません)。出力はパスの順に並びます。- は標準入力です。\n"       \
  "\n"                                                                                      \
  "終了コード: 0 値が見つかった (変えた)、1 値が 1 つもなかった、2 エラー (指定の誤り、\n"  \
  "ファイルの読み書きの失敗)\n"

// A macro and not a constant, because the compiler joins only neighbouring literals into one text;
// a string_view could not be appended to the command's own part in a constexpr. Every line but the
// last needs its backslash, and options added here belong in the Japanese macro too. Unlike the
// general help, neither macro lists --version.
#define TINTEL_CLI_COMMON_OPTIONS_EN                                                          \
  "  --table FILE       the colour name table; by default color_table.txt beside the\n"       \
  "                     program, or, installed where it cannot be written,\n"                 \
  "                     ~/.config/tintel/color_table.txt if there is one, else the\n"         \
  "                     installed table (/usr/share/tintel/color_table.txt)\n"                \
  "  --encoding NAME    the documents' encoding (CP932, EUC-JP, ISO-2022-JP, UTF-8 ...);\n"   \
  "                     the default, auto, takes for each file its byte-order mark, else\n"   \
  "                     the charset the page declares, else the locale's\n"                   \
  "  --ext LIST         the name endings taken in folders, separated by commas; by default\n" \
  "                     html,htm,shtml,xhtml,css\n"                                           \
  "  --hidden           also names that begin with .\n"                                       \
  "  --files-from FILE  read PATHs from FILE, one a line (- is standard input)\n"             \
  "  --null             the PATHs of --files-from are separated by NUL, not newlines\n"       \
  "  -j N, --jobs N     work on N threads (1 to 1024; by default the usable cores)\n"         \
  "  --reach REACH      what is taken for a colour value: css (the default), every CSS and\n" \
  "                     HTML colour where a colour can stand; color, the windows' search,\n"  \
  "                     which may also select values inside words, links and class names\n"   \
  "  -h, --help         show this help\n"                                                     \
  "\n"                                                                                        \
  "PATH is a file or a folder; a folder is walked through whole (symbolic links to folders\n" \
  "are not followed). Output comes in the order of the paths. - is standard input.\n"         \
  "\n"                                                                                        \
  "Exit status: 0 a value was found (or changed), 1 none was, 2 an error (a wrong command\n"  \
  "line, a file that could not be read or written)\n"

// The command's own part ends in "\n" and the macro follows without a comma, so both become a
// single literal. That newline makes the empty line in front of the options.
constexpr std::string_view kCliListHelpJapanese =
    "使い方: tintel-cli list [OPTION...] PATH...\n"
    "\n"
    "文書の先頭から「次の色」を繰り返して選ばれる色の値を、1 行に 1 つずつ\n"
    "「パス:行:桁: 値<TAB>色コード」の形で出力します (行と桁は 1 から、桁は文字数で\n"
    "数えます)。\n"
    "\n"
    "例: tintel-cli list index.html\n"
    "    tintel-cli list --encoding CP932 site/\n"
    "    tintel-cli list - < index.html\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS_JA;

// States the output format that scripts may depend on: lines and columns count from 1, and columns
// count characters, not bytes.
constexpr std::string_view kCliListHelpEnglish =
    "Usage: tintel-cli list [OPTION...] PATH...\n"
    "\n"
    "Writes the colour values that \"next colour\" selects from the start of each document,\n"
    "one a line, as \"PATH:LINE:COLUMN: VALUE<TAB>CODE\" (lines and columns from 1, columns in\n"
    "characters).\n"
    "\n"
    "Examples: tintel-cli list index.html\n"
    "          tintel-cli list --encoding CP932 site/\n"
    "          tintel-cli list - < index.html\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS_EN;

// The rules given here are promises about behaviour: a file whose content would not change is not
// written, a map is refused before any file is touched, and no value changes twice. Check this
// text when one of them changes.
constexpr std::string_view kCliReplaceHelpJapanese =
    "使い方: tintel-cli replace --from TEXT --to CODE [OPTION...] PATH...\n"
    "        tintel-cli replace --map FILE [OPTION...] PATH...\n"
    "\n"
    "--from の色と同じに書かれた値をすべて --to の色コードに変えます (同色を一括変換)。\n"
    "変えた数は標準エラーに出ます。すでに --to の色で書かれた値は変えず、内容の変わらない\n"
    "ファイルは書き込みません。\n"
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
    "  --yes              フォルダーや一覧の --in-place で、単語の中の値 (すぐ前か後ろが\n"
    "                     英字か数字) も変える。ないときは数えて、1 つでもあれば何も\n"
    "                     書き換えません\n"
    "  --dry-run          何も変えずに、ファイルごとに置換する数と合計、単語の中の値を出す\n"
    "  --diff             何も変えずに、--in-place が書く内容を unified diff で出す\n"
    "                     (patch -p0 で当てられます)\n"
    "  --color WHEN       --diff に色を付けるか: auto (端末で、NO_COLOR がなく TERM が\n"
    "                     dumb でないときだけ。既定)、always、never\n"
    "--in-place、--dry-run、--diff は一緒に指定できません。\n"
    "\n"
    "--reach color (ウィンドウと同じ探し方) は単語やリンクの中の値も選びます。サイトは\n"
    "colours で色を見て、--dry-run と --diff で確かめてから --in-place で変えてください。\n"
    "\n"
    "例: tintel-cli replace --from FF0000 --to 00FF00 page.html > new.html\n"
    "    tintel-cli replace --from FF0000 --to 00AA00 - < in.html > out.html\n"
    "    tintel-cli colours site/\n"
    "    tintel-cli replace --from red --to 00FF00 --dry-run site/\n"
    "    tintel-cli replace --from red --to 00FF00 --diff --color=always site/ | less -R\n"
    "    tintel-cli replace --from red --to 00FF00 --in-place site/\n"
    "    tintel-cli colours --map-template site/ > site.map   (変更後を書き換えてから)\n"
    "    tintel-cli replace --map site.map --dry-run site/\n"
    "    tintel-cli replace --map site.map --in-place site/\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS_JA;

// Gives two ways to name the change, --from with --to or --map, and three outputs that exclude one
// another; without one of the three, a single FILE goes to standard output. FolderNeedsInPlace is
// the answer when a folder is given without any of them.
constexpr std::string_view kCliReplaceHelpEnglish =
    "Usage: tintel-cli replace --from TEXT --to CODE [OPTION...] PATH...\n"
    "       tintel-cli replace --map FILE [OPTION...] PATH...\n"
    "\n"
    "Changes every value written as the --from colour into the --to code (convert all). The\n"
    "count of changed values goes to standard error. A value already written as the --to code\n"
    "is no change, and a file whose content would not change is not written.\n"
    "\n"
    "  --from TEXT        the colour to change: a six-digit code or a name of the table\n"
    "  --to CODE          the new colour: a six-digit code (0-9 and upper-case letters)\n"
    "  --map FILE         in place of --from and --to, make every change of FILE's lines\n"
    "                     \"FROM TO\" at once, in one step: FROM a six-digit code (with or\n"
    "                     without #) or a colour name, TO a six-digit code; from # and a\n"
    "                     blank to the end of a line is a comment. Swaps (A to B and B to A)\n"
    "                     work, and no value changes twice. A map with a wrong line is\n"
    "                     refused, with its line numbers, before any file is touched\n"
    "  --in-place         replace each file safely (without any of these, FILE is one and\n"
    "                     the result goes to standard output)\n"
    "  --yes              with --in-place over a folder or a list, also change the values\n"
    "                     inside words (a letter or digit right before or after them);\n"
    "                     without it they are counted and, if there is one, nothing is written\n"
    "  --dry-run          change nothing; write per file the values to replace, the total\n"
    "                     and the values inside words\n"
    "  --diff             change nothing; write what --in-place would write as a unified\n"
    "                     diff (patch -p0 applies it)\n"
    "  --color WHEN       colour the --diff: auto (on a terminal, with NO_COLOR unset and\n"
    "                     TERM other than dumb; the default), always, never\n"
    "--in-place, --dry-run and --diff cannot be given together.\n"
    "\n"
    "--reach color (the windows' search) also selects values inside words and links: look at\n"
    "a site with colours, check with --dry-run and --diff, then use --in-place.\n"
    "\n"
    "Examples: tintel-cli replace --from FF0000 --to 00FF00 page.html > new.html\n"
    "          tintel-cli replace --from FF0000 --to 00AA00 - < in.html > out.html\n"
    "          tintel-cli colours site/\n"
    "          tintel-cli replace --from red --to 00FF00 --dry-run site/\n"
    "          tintel-cli replace --from red --to 00FF00 --diff --color=always site/ | less -R\n"
    "          tintel-cli replace --from red --to 00FF00 --in-place site/\n"
    "          tintel-cli colours --map-template site/ > site.map   (then edit the TOs)\n"
    "          tintel-cli replace --map site.map --dry-run site/\n"
    "          tintel-cli replace --map site.map --in-place site/\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS_EN;

// Describes three forms of output: lines with tabs, JSON and a map. The names of the JSON fields
// are spelt out here and should follow the writer of that output.
constexpr std::string_view kCliColoursHelpJapanese =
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
    "\n" TINTEL_CLI_COMMON_OPTIONS_JA;

// The map template writes each colour twice, so a line left unedited changes a colour into itself,
// which is no change. The count follows "# ", which the map format reads as a comment, so the
// output can be given back to replace --map without removing it.
constexpr std::string_view kCliColoursHelpEnglish =
    "Usage: tintel-cli colours [--json | --map-template] [OPTION...] PATH...\n"
    "\n"
    "Counts the values \"next colour\" selects in all FILEs, by how they are written\n"
    "(upper-cased), and writes \"COUNT<TAB>CODE<TAB>VALUE\", most used first.\n"
    "\n"
    "  --json             write a JSON array of value, code, count and first (path, line\n"
    "                     and column of the first place)\n"
    "  --map-template     write them as a map for replace --map: \"FROM FROM  # COUNT\"\n"
    "                     lines, most used first; only the lines whose TO is edited change\n"
    "                     a colour\n"
    "\n"
    "Examples: tintel-cli colours site/\n"
    "          tintel-cli colours --json index.html\n"
    "\n" TINTEL_CLI_COMMON_OPTIONS_EN;

#undef TINTEL_CLI_COMMON_OPTIONS_JA
#undef TINTEL_CLI_COMMON_OPTIONS_EN

}  // namespace

// The constants are private to this namespace, and these three functions are the way to them. Like
// CliHelp, they choose the language at the call and return views of literals, which never expire.
std::string_view CliListHelp() { return In(kCliListHelpJapanese, kCliListHelpEnglish); }
std::string_view CliReplaceHelp() { return In(kCliReplaceHelpJapanese, kCliReplaceHelpEnglish); }
std::string_view CliColoursHelp() { return In(kCliColoursHelpJapanese, kCliColoursHelpEnglish); }

}  // namespace tintel::messages
