#pragma once

// Every text that the windows, the files and tintel-cli show a person: fixed texts as
// constants, texts with parts as functions. Each is worded here once, so the program and
// tintel-cli say one thing the same way. Captions and the labels of controls stay with their
// windows.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tintel::messages {

// --- Language ---

// The language of the texts: Japanese (the windows', and the default) or English. tintel-cli
// chooses it once from the locale before it starts any thread; the windows never change it.
enum class Language { kJapanese, kEnglish };
void UseLanguage(Language language);
Language CurrentLanguage();
// The language of a locale name as the environment gives it (LC_ALL, else LC_MESSAGES, else
// LANG): Japanese for "ja" and "ja_...", English for any other.
Language LanguageOfLocale(std::string_view name);
// A fixed text of this header in the current language (itself where it has no other).
std::string_view InLanguage(std::string_view text);

// A path or an option value as a message shows it: bytes that would not be seen (control
// characters, bytes that are no UTF-8) as C escapes, and a long one shortened in its middle.
std::string Shown(std::string_view text);

// --- The windows ---

// A document command pressed before any document was opened.
inline constexpr std::string_view kNoDocument = "まだ、何もファイルを開いていません・・・";
// An after colour that is no colour code (also the --to of tintel-cli replace).
inline constexpr std::string_view kWrongAfterColour = "変更後の色の指定が間違っています。";
// Asked before edits that were not saved would be lost (closing, 終了, opening another file),
// with its three answers.
inline constexpr std::string_view kAskToSave = "変更を保存しますか?";
inline constexpr std::string_view kAnswerYes = "はい";
inline constexpr std::string_view kAnswerNo = "いいえ";
inline constexpr std::string_view kAnswerCancel = "キャンセル";
// The colour menu's command that has every conversion reload the open preview.
inline constexpr std::string_view kPreviewFollowsCommand = "変換のたびにプレビューを更新";
// The progress box of a convert-all run.
inline constexpr std::string_view kConvertingAll = "同色を一括変換しています・・・";
// The progress box of a large page being opened.
inline constexpr std::string_view kOpening = "ファイルを開いています・・・";
// What the program writes before each line on standard error.
inline constexpr std::string_view kProgramPrefix = "tintel: ";
// A wrong command line of the program (before its help).
inline constexpr std::string_view kProgramTwoFiles = "開けるファイルは 1 つだけです。";
std::string UnknownProgramOption(std::string_view option);

// --- The colour overview ---
inline constexpr std::string_view kColoursMenu = "色";
// The colour menu's two exclusive items that choose what the palette takes for a colour value.
inline constexpr std::string_view kReachColorItem = "COLOR の後の色";
inline constexpr std::string_view kReachCssItem = "CSS・HTML の色すべて";
inline constexpr std::string_view kColoursTitle = "使用色一覧";
inline constexpr std::string_view kColoursSwatchHeader = "色";
inline constexpr std::string_view kColoursCodeHeader = "コード";
inline constexpr std::string_view kColoursValueHeader = "書き方";
inline constexpr std::string_view kColoursCountHeader = "数";
inline constexpr std::string_view kColoursConvertAllHeader = "同色を一括変換";
inline constexpr std::string_view kColoursReached = "まとめて変換";
// Behind the written forms of a colour code, in the CSS reach, when a value lies outside sRGB.
inline constexpr std::string_view kColoursClipped = " (sRGB の外の色を sRGB に収めて表示)";
inline constexpr std::string_view kColoursOneByOne = "1 つずつ変換";
inline constexpr std::string_view kColoursNoDocument = "文書が開かれていません。";
inline constexpr std::string_view kColoursCounting = "数えています・・・";
// The line under the list: distinct codes, distinct written values, values in all.
std::string ColoursTotals(std::size_t codes, std::size_t values, std::size_t occurrences);
// The 変更後 column: a code for the row's values, and the button that converts them all.
inline constexpr std::string_view kColoursAfterHeader = "変更後";
inline constexpr std::string_view kColoursApplyAfter = "一覧の変更後で一括変換";
// A row with a 変更後 code whose values the step cannot reach (a name shown as its code).
inline constexpr std::string_view kColoursNotTogether = "名前は一括変換できません";
// The button pressed with no 変更後 code in any row.
inline constexpr std::string_view kColoursNoAfter = "変更後の色が入っていません。";
// A typed 変更後 code that is no colour code; the cell keeps what it held.
std::string ColoursWrongAfter(std::string_view typed);
// The status line after the step: "FF0000 → 00FF00 3 個" for each row it converted, joined.
struct ColoursChanged {
  std::string_view before;
  std::string_view after;
  std::size_t values = 0;
  bool together = true;  // false: the row was left (kColoursNotTogether)
};
std::string ColoursStepReport(const std::vector<ColoursChanged>& rows);

// --- The swatches in the source ---
// The palette's menu command that turns the marks of the values in txtSRC on and off.
inline constexpr std::string_view kSwatchesCommand = "ソースに色見本を表示";

// --- Files ---

// A Japanese description of a system error number.
std::string SystemErrorText(int error);
inline constexpr std::string_view kOutOfMemory = "メモリーが足りません";
// Why a folder, a device or a pipe is no document.
inline constexpr std::string_view kNotARegularFile = "通常のファイルではありません";

// A file that failed, named, and why (a system error text, or another reason).
std::string CannotOpen(const std::filesystem::path& file, std::string_view why);
std::string CannotRead(const std::filesystem::path& file, std::string_view why);
std::string CannotWrite(const std::filesystem::path& file, std::string_view why);

// Why a text cannot be written in a code page: the first character it has no bytes for (line
// and column counted from 1, the character as UTF-8 and its code point), or no converter.
std::string CharacterNotInCodePage(std::size_t line, std::size_t column, std::string_view character,
                                   char32_t codePoint, std::string_view codePage);
std::string NoConverterFor(std::string_view codePage);
// A code page in which a document's bytes, read as text, would not be written back as they
// were; and one in which a text, once written, would not read back as it is.
std::string NotExactOnRead(std::string_view codePage);
std::string NotExactOnWrite(std::string_view codePage);
// A document whose bytes are not those of the code page it is read in (one with shift states,
// which cannot keep a stray byte as it is).
std::string NotInCodePage(std::string_view codePage);

// A code page named in the settings that the system does not know, and the one used instead.
std::string UnknownSettingsEncoding(std::string_view name, const std::filesystem::path& settings,
                                    std::string_view used);

// The colour name table could not be read (failure names the file and says why): the work
// goes on without colour names.
std::string WithoutColorTable(std::string_view failure);

// --- tintel-cli ---

// What tintel-cli writes before each line on standard error.
inline constexpr std::string_view kCliPrefix = "tintel-cli: ";
// The text of --help, in the current language.
std::string_view CliHelp();

inline constexpr std::string_view kNoCommand =
    "コマンドがありません (list、replace か colours)。--help で使い方を表示します。";
std::string UnknownCommand(std::string_view command);
std::string UnknownOption(std::string_view option);
std::string MissingValue(std::string_view option);
inline constexpr std::string_view kNoFiles = "ファイルの指定がありません。";
inline constexpr std::string_view kNoFromColour = "--from (変更前の色) の指定がありません。";
inline constexpr std::string_view kNoToColour = "--to (変更後の色コード) の指定がありません。";
inline constexpr std::string_view kOneFileWithoutInPlace =
    "--in-place なしで変換できるファイルは 1 つだけです (結果は標準出力に出ます)。";
std::string UnknownEncoding(std::string_view name);

inline constexpr std::string_view kCannotWriteStandardOutput = "標準出力に書き込めません。";
// A mapped document that another program cut short (or a disk that failed) while it was read.
inline constexpr std::string_view kLostFileContent =
    "読み込み中のファイルが短くなったか、読めなくなりました。";
std::string FileCutShort(const std::filesystem::path& file);
// A converted document with a character its code page cannot hold (problem says which).
std::string CannotWriteIn(const std::filesystem::path& file, std::string_view codePage,
                          std::string_view problem);
std::string ReplacedCount(const std::filesystem::path& file, std::size_t replaced);
std::string UnexpectedError(std::string_view what);
// Out of memory, as a sentence of its own.
std::string OutOfMemory();

// --- Files under faults ---

// Why a file without write permission is not replaced.
inline constexpr std::string_view kReadOnlyFile = "読み取り専用のファイルです (read-only)";
// A write over a file in place (one with several hard links or another owner) that failed
// after it began: the file may hold part of the new text.
std::string CannotWritePartly(const std::filesystem::path& file, std::string_view why);

// --- tintel-cli over folders ---

// A folder of the walk that cannot be read (why is a system error text); the walk goes on.
std::string CannotOpenFolder(const std::filesystem::path& folder, std::string_view why);
// The list of --files-from ("-": standard input) that cannot be read.
std::string CannotReadPathList(std::string_view source, std::string_view why);
std::string WrongExtensions(std::string_view list);
std::string WrongJobs(std::string_view value);
std::string WrongColourWhen(std::string_view value);
// The lines of a map file (replace --map) that are refused, each with its line number.
std::string MapLineUnreadable(std::string_view map, std::size_t line, std::string_view text);
std::string MapBadFrom(std::string_view map, std::size_t line, std::string_view word);
std::string MapBadTo(std::string_view map, std::size_t line, std::string_view word);
std::string MapFromTwice(std::string_view map, std::size_t line, std::string_view word,
                         std::size_t firstLine);
// After the refused lines: nothing has been converted.
inline constexpr std::string_view kMapRefused =
    "変換表に誤りがあるため、どのファイルも変換していません。";
// The first lines of colours --map-template.
inline constexpr std::string_view kMapTemplateHead =
    "# tintel-cli replace --map: 1 行に 1 色、「変更前 "
    "変更後」。変更後の色コードを書き換えてください。\n"
    "# 変更後が変更前と同じ色の行は何も変えません。\n";
// --reach naming no reach of this build (the CSS reach is said to come).
std::string WrongReach(std::string_view value);
std::string ExclusiveOptions(std::string_view first, std::string_view second);
// replace without --in-place, --dry-run or --diff given a folder.
std::string FolderNeedsInPlace(const std::filesystem::path& folder);
// replace --dry-run: one line per file, then the total.
std::string WouldReplaceCount(const std::filesystem::path& file, std::size_t replaced);
std::string WouldReplaceTotal(std::size_t files, std::size_t changed, std::size_t replaced);
// replace --in-place and --diff: the line after the files.
std::string ReplaceSummary(std::size_t changed, std::size_t replaced, std::size_t failed);
// A --from that no value can be written as.
std::string WrongBeforeColour(std::string_view from);
// "-" given where a file is written in place or beside others.
inline constexpr std::string_view kStandardInputAlone =
    "- (標準入力) は --in-place、--dry-run、--diff では使えません。結果は標準出力に出ます。";
std::string CannotReadStandardInput(std::string_view why);
// Of the values a replace changes, those with a letter or digit right before or after them.
std::string InsideWordsCount(std::size_t inside, std::size_t changed);
inline constexpr std::string_view kInsideWordsNeedYes =
    "何も書き換えていません。単語やリンクの中の値も変わるためです。--dry-run で確かめ、"
    "それでよければ --yes を付けてください。";
// replace --dry-run: a value inside a word, and the word.
std::string InsideWordPlace(const std::filesystem::path& file, std::size_t line, std::size_t column,
                            std::string_view word);
// A run of --in-place ended by a signal once the files being written were whole.
std::string StoppedBySignal(int signal, std::size_t left);

// --- The installed programs ---

// The version of tintel and tintel-cli, as the about box shows it ("1.0.0").
extern const std::string_view kVersion;
// What --version prints: the program's name and the version.
std::string VersionLine(std::string_view program);
// tintel --help.
extern const std::string_view kProgramHelp;
// tintel-cli COMMAND --help: the command and every option it takes.
std::string_view CliListHelp();
std::string_view CliReplaceHelp();
std::string_view CliColoursHelp();

}  // namespace tintel::messages
