/*
 * Reads a map of colour changes from text and writes such maps from counted colours.
 * ParseColourMap cuts the text into lines, drops comments, splits words and checks each line in
 * turn; a refused line is recorded and reading goes on, so one pass reports them all.
 * DescribeMapError turns a record into a message, and the templates write lines in the form the
 * parser reads.
 */
#include "cli/colour_map.h"

#include <map>
#include <optional>

#include "colour/color_table.h"
#include "colour/colour_code.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line without its comment: from a # that a blank or the line's end follows.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The character after the # decides: in "#ff0000 #00aa00 # old" the first two are followed by
    // a digit or letter and stay, and the third starts the comment.
    if (line[i] == '#' && (i + 1 == line.size() || IsBlank(line[i + 1]))) return line.substr(0, i);
  }
  return line;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks leave i at start, and no empty word is added. The words are views into the
    // line's text.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A six-digit code with or without #, upper-cased; nothing for anything else.
std::optional<std::string> CodeOf(std::string_view word) {
  std::string code = NormaliseCodeText(word);
  if (!code.empty() && code.front() == '#') code.erase(0, 1);
  if (!IsHexCode(code)) return std::nullopt;
  return code;
}

// The code a FROM word stands for: itself, or its name's code in the table.
std::string ColourOfFrom(std::string_view word, const ColorTable& table) {
  // The code is tried first, so a name that also reads as a six-digit code is taken as the code.
  if (std::optional<std::string> code = CodeOf(word)) return *code;
  std::string name(word);
  return ColorNameToCode(name, table);
}

}  // namespace

ColourMap ParseColourMap(std::string_view text, const Reach& reach) {
  ColourMap map;
  std::map<std::string, std::size_t> keys;  // the key of each FROM, and its line
  // A UTF-8 byte order mark would otherwise become part of the first word.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    // CR LF goes as a pair; taken singly it would count as two lines and put later line numbers
    // out.
    if (text.starts_with("\r\n")) {
      text.remove_prefix(2);
    } else if (!text.empty()) {
      text.remove_prefix(1);
    }
    ++number;
    const std::vector<std::string_view> words = Words(WithoutComment(line));
    if (words.empty()) continue;
    if (words.size() != 2) {
      map.errors.push_back({number, MapProblem::kUnreadable, std::string(line), 0});
      continue;
    }
    const std::optional<std::string> key = ChangeKeyOf(words[0], reach);
    if (!key) {
      map.errors.push_back({number, MapProblem::kBadFrom, std::string(words[0]), 0});
      continue;
    }
    const std::optional<std::string> to = CodeOf(words[1]);
    if (!to) {
      map.errors.push_back({number, MapProblem::kBadTo, std::string(words[1]), 0});
      continue;
    }
    if (const auto [seen, fresh] = keys.emplace(*key, number); !fresh) {
      map.errors.push_back({number, MapProblem::kFromTwice, std::string(words[0]), seen->second});
      continue;
    }
    if (ColourOfFrom(words[0], reach.Table()) == *to) continue;
    map.changes.push_back({*key, *to});
    // Pushed together with the change, so lines[i] is the line of changes[i].
    map.lines.push_back(number);
  }
  return map;
}

std::string DescribeMapError(std::string_view path, const MapError& error) {
  switch (error.problem) {
    case MapProblem::kUnreadable:
      return messages::MapLineUnreadable(path, error.line, error.word);
    case MapProblem::kBadFrom:
      return messages::MapBadFrom(path, error.line, error.word);
    case MapProblem::kBadTo:
      return messages::MapBadTo(path, error.line, error.word);
    case MapProblem::kFromTwice:
      return messages::MapFromTwice(path, error.line, error.word, error.firstLine);
  }
  return {};
}

std::string MapTemplate(const ColourCount& count, const Reach& reach) {
  std::string text(messages::kMapTemplateHead);
  for (const std::uint32_t i : count.OrderByCount()) {
    const ColourRow row = count.Row(i);
    const std::string colour = ColourOfFrom(row.value, reach.Table());
    if (!IsHexCode(colour)) continue;  // no code to write it as
    // A code is written with #, as in a style sheet; a name as it is.
    const bool code = CodeOf(row.value).has_value();
    text += code ? "#" + row.value : row.value;
    text += ' ';
    text += '#' + colour;
    // The blank after this # makes the count a comment when the map is read back.
    text += "  # ";
    text += std::to_string(row.count);
    text += '\n';
  }
  return text;
}

std::string MapTemplate(const CssColourCount& count) {
  std::string text(messages::kMapTemplateHead);
  count.ListByCount([&](std::size_t, const CssColourRow& row) {
    // FROM and TO are the same code, so a row counted 12 times gives "#FF0000 #FF0000  # 12".
    text += '#' + row.code + " #" + row.code + "  # " + std::to_string(row.count) + '\n';
  });
  return text;
}

}  // namespace tintel::cli
