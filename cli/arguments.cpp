#include "cli/arguments.h"

#include <string_view>

namespace tintel::cli {

namespace {

ParseResult Error(std::string message) { return ParseResult{std::nullopt, std::move(message)}; }

}  // namespace

std::string HelpText() {
  return "使い方:\n"
         "  tintel-cli list [--table FILE] [--encoding NAME] FILE...\n"
         "  tintel-cli replace --from TEXT --to CODE [--table FILE] [--encoding NAME]\n"
         "                     [--in-place] FILE...\n"
         "\n"
         "list     文書の先頭から「次の色」を繰り返して選ばれる色の値を、1 行に 1 つずつ\n"
         "         「パス:行:桁: 値<TAB>色コード」の形で出力します (行と桁は 1 から、\n"
         "         桁は文字数で数えます)。\n"
         "replace  --from の色と同じに書かれた値をすべて --to の色コードに変えます\n"
         "         (同色を一括変換)。--in-place がなければ FILE は 1 つだけで、結果を標準\n"
         "         出力に書きます。--in-place があれば各ファイルを安全に置き換えます。\n"
         "         置換した数は標準エラーに出ます。\n"
         "\n"
         "  --table FILE     色名の表 (既定は実行ファイルと同じフォルダーの color_table.txt)\n"
         "  --encoding NAME  文書の文字コード (例: "
         "CP932、EUC-JP、UTF-8。既定はロケールの文字コード)\n"
         "  --in-place       ファイルそのものを書き換える\n"
         "  --help           この説明を出す\n"
         "\n"
         "終了コード: 0 成功、1 ファイルの読み書きの失敗、2 指定の誤り\n";
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::size_t i = 0;
  if (args.empty())
    return Error("コマンドがありません (list か replace)。--help で使い方を表示します。");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") return {parsed, {}};
  if (command == "list") {
    parsed.command = Command::kList;
  } else if (command == "replace") {
    parsed.command = Command::kReplace;
  } else {
    return Error("不明なコマンドです: " + command +
                 " (list か replace)。--help で使い方を表示します。");
  }
  ++i;

  bool optionsEnded = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.command = Command::kHelp;
      return {parsed, {}};
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (name == "--in-place" && !value && parsed.command == Command::kReplace) {
      parsed.inPlace = true;
      continue;
    }
    std::optional<std::string>* slot = nullptr;
    if (name == "--table") slot = &parsed.table;
    if (name == "--encoding") slot = &parsed.encoding;
    if (parsed.command == Command::kReplace && name == "--from") slot = &parsed.from;
    if (parsed.command == Command::kReplace && name == "--to") slot = &parsed.to;
    if (!slot) return Error("不明なオプションです: " + arg + "。--help で使い方を表示します。");
    if (!value) {
      if (i + 1 >= args.size()) return Error("オプション " + name + " の値がありません。");
      value = args[++i];
    }
    *slot = *value;
  }

  if (parsed.files.empty()) return Error("ファイルの指定がありません。");
  if (parsed.command == Command::kReplace) {
    if (!parsed.from) return Error("--from (変更前の色) の指定がありません。");
    if (!parsed.to) return Error("--to (変更後の色コード) の指定がありません。");
    if (!parsed.inPlace && parsed.files.size() != 1)
      return Error("--in-place なしで変換できるファイルは 1 つだけです (結果は標準出力に出ます)。");
  }
  return {parsed, {}};
}

}  // namespace tintel::cli
