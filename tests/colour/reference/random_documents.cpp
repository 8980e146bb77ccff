/*
 * Builds random colour tables and documents, and selections inside them, from one seeded engine. A
 * case starts with the table lines, and the text is then put together from fixed fragments,
 * hexadecimal runs and names taken from those same lines, so that many searches have something to
 * find. Selections are drawn separately, on the character starts that the reference decoder
 * reports. Draws made here go through one shared engine, so adding, removing or reordering one
 * changes what the same seed yields afterwards.
 */
#include "tests/colour/reference/random_documents.h"

#include <array>
#include <iterator>

#include "colour/written_forms.h"
#include "tests/colour/reference/find_reference.h"

namespace tintel::testing {

namespace {

// Names worth having in a table: real ones, prefixes of each other, hexadecimal-looking ones,
// ones with characters that look special, and ones that can never match.
constexpr std::string_view kNames[] = {"RED",          "NAVY",     "BLUE",
                                       "BLUEVIOLET",   "GREEN",    "GREENYELLOW",
                                       "WHITE",        "SILVER",   "MISTYROSE",
                                       "MAROON",       "ABCDEF",   "F00",
                                       "FF",           "C0",       "E",
                                       "NAVY:BLUE",    "#FF",      "\"RED",
                                       "RE?",          "R*",       "[A]",
                                       "COLOR",        "=RED",     " RED",
                                       "RED ",         "red",      "Red",
                                       "\xC3\x89",     "\xC3\xA9", "\xC3\x9F",
                                       "SS",           "I",        "S",
                                       "\xE8\x89\xB2", "\xFF",     "\xC3",
                                       "\xC4\xB1",     "\xC4\xB0", "\xE2\x80\x9C",
                                       "A\"B",         "\"",       "#",
                                       "AB\xE3\x81",   "IS"};

// Pieces of documents; names of the table and hexadecimal runs are added on top.
constexpr std::string_view kPieces[] = {
    "color=",
    "bgcolor=",
    "COLOR",
    "Color",
    "colour",
    "colorful",
    "color:",
    "color: ",
    "col",
    "or",
    "=",
    "\"",
    "#",
    " ",
    "<font ",
    ">",
    "</font>",
    "decade",
    "facade",
    "\r\n",
    "\n",
    "\r",
    "\xE8\x89\xB2",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\x89\xB2",  // 日本語の色
    "\xC4\xB1",                                                      // dotless i
    "\xC5\xBF",                                                      // long s
    "\xC3\x9F",                                                      // sharp s
    "\xC3\xA9",
    "\xC3\x89",
    "\xFF",
    "\xC3",
    "\xE3\x81",
    "\x80",
    "\xED\xA0\x80",
    "\xF0\x9F\x98\x80",
    "\xC5\xBFilver",
    "wh\xC4\xB1te",
    "m\xC4\xB1\xC5\xBFtyro\xC5\xBF"
    "e",
    "style=\"",
    "color=\"#",
    "COLOR=\"",
    "\"#",
    "##",
    "''",
    "ff",
    "00",
    "c",
    "C",
    "o",
    "l",
    "r",
    "\t"};

// Both letter cases are listed, so a run can mix them, as in "fF0a3C".
constexpr std::string_view kHex = "0123456789abcdefABCDEF";

}  // namespace

RandomDocuments::RandomDocuments(std::uint32_t seed) : engine_(seed) {}

// Needs lo <= hi. Callers that pass a size minus one must rule out an empty range first, because
// zero minus one wraps around to a huge value.
std::size_t RandomDocuments::Uniform(std::size_t lo, std::size_t hi) {
  return std::uniform_int_distribution<std::size_t>(lo, hi)(engine_);
}

// One draw in four invents a short name; the others take a listed one.
std::string RandomDocuments::RandomName() {
  switch (Uniform(0, 3)) {
    case 0: {
      // Short names over a few letters, so that names begin one another.
      constexpr std::string_view kLetters = "REDABF0";
      std::string name;
      // The upper index 6 is tied to the seven characters of kLetters and has to change with them.
      for (std::size_t i = Uniform(1, 4); i > 0; --i) name.push_back(kLetters[Uniform(0, 6)]);
      return name;
    }
    default:
      return std::string(kNames[Uniform(0, std::size(kNames) - 1)]);
  }
}

// Gives zero to ten lines, so an empty table is possible. Nine of the twelve draws join a code and
// a name with a colon, and nothing prevents the same name from coming up twice.
std::vector<std::string> RandomDocuments::RandomTableLines() {
  constexpr std::string_view kCodes[] = {"FF0000", "ff8000", "00FF00", "123", "", "0000FF"};
  std::vector<std::string> lines;
  for (std::size_t i = Uniform(0, 10); i > 0; --i) {
    const std::string code(kCodes[Uniform(0, std::size(kCodes) - 1)]);
    switch (Uniform(0, 11)) {
      case 0:
        lines.push_back(code + RandomName());  // no colon
        break;
      case 1:
        lines.push_back(code + ":");  // empty name
        break;
      case 2:
        lines.emplace_back();
        break;
      default:
        lines.push_back(code + ":" + RandomName());
    }
  }
  return lines;
}

std::string RandomDocuments::InCaseOfDocument(std::string_view name) {
  std::string written(name);
  const std::size_t how = Uniform(0, 2);
  for (char& c : written) {
    // With how 0 the name stays as it is, with 1 its capitals all become small, and with 2 a coin
    // is tossed for each capital, so "RED" may come out as "rEd". Only A to Z change, which leaves
    // the bytes of multi-byte characters intact.
    if (c >= 'A' && c <= 'Z' && (how == 1 || (how == 2 && Uniform(0, 1) == 0))) c += 'a' - 'A';
  }
  return written;
}

std::string RandomDocuments::RandomText(const std::vector<std::string>& lines) {
  constexpr std::string_view kWords[] = {"color",   "COLOR",    "Color", "bgcolor",
                                         "bgColor", "colorful", "cOLOr", "xcolor"};
  constexpr std::string_view kAfterWord[] = {
      "=", "=", ":", ": ", "\"", "#", " ", "", "\xE8\x89\xB2", "\xC5\xBF", "\xC3\xA9", "\xFF"};
  // What may stand before a value: the prefix of each written form, or a near miss.
  constexpr std::string_view kNearMisses[] = {"\"\"", " ", "#\""};
  auto beforeValue = [&] {
    // One draw covers both lists laid end to end: picks below kWrittenForms.size() are real
    // prefixes, and the next three index the near misses after subtracting that size.
    const std::size_t pick = Uniform(0, kWrittenForms.size() + std::size(kNearMisses) - 1);
    return pick < kWrittenForms.size() ? kWrittenForms[pick].prefix
                                       : kNearMisses[pick - kWrittenForms.size()];
  };
  auto hexRun = [&] {
    std::string run;
    // Three to seven digits give runs that are too short for a six-digit code, exact, or one digit
    // too long.
    for (std::size_t n = Uniform(3, 7); n > 0; --n)
      run.push_back(kHex[Uniform(0, std::size(kHex) - 1)]);
    return run;
  };
  auto tableName = [&] {
    // This has to come before the draw below, whose upper bound would wrap around on an empty
    // table.
    if (lines.empty()) return RandomName();
    const std::string& line = lines[Uniform(0, lines.size() - 1)];
    const std::size_t colon = line.find(':');
    // Splits at the first colon, so "FF0000:NAVY:BLUE" yields "NAVY:BLUE". A line without a colon
    // is used whole, which puts text in the document that resembles a table entry but is not a
    // name.
    return colon == std::string::npos ? line : line.substr(colon + 1);
  };

  std::string text;
  // About one text in ten is long; the rest have at most 16 pieces and may have none, which covers
  // the empty document.
  const std::size_t pieces = Uniform(0, 9) == 0 ? Uniform(20, 60) : Uniform(0, 16);
  for (std::size_t i = 0; i < pieces; ++i) {
    // Pieces are joined without separators, so matches can also form across their borders: "col"
    // followed by "or" spells "color", and the stray bytes C3 and 80 in a row become one valid
    // character.
    switch (Uniform(0, 9)) {
      case 0:
      case 1:
      case 2:
        text += kPieces[Uniform(0, std::size(kPieces) - 1)];
        break;
      case 3:
        text += kWords[Uniform(0, std::size(kWords) - 1)];
        text += kAfterWord[Uniform(0, std::size(kAfterWord) - 1)];
        break;
      case 4:
      case 5:
        // A value in one of its written forms, or a near miss.
        text += beforeValue();
        text += Uniform(0, 1) == 0 ? InCaseOfDocument(tableName()) : hexRun();
        break;
      case 6:
        text += InCaseOfDocument(tableName());
        break;
      case 7:
        // Not drawn from the table, so this is often a name that the search should pass over.
        text += InCaseOfDocument(RandomName());
        break;
      default:
        text += hexRun();
    }
  }
  return text;
}

RandomCase RandomDocuments::Next() {
  std::vector<std::string> lines = RandomTableLines();
  // The text reads the lines, so it is made before they are moved into the table.
  std::string text = RandomText(lines);
  return {std::move(text), ColorTable(std::move(lines))};
}

Selection RandomDocuments::RandomSelection(std::string_view text) {
  // The boundaries include the end of the text, so the list has at least one entry and an empty
  // text gives the caret at 0.
  const std::vector<std::size_t> bounds = RefBoundaries(text);
  const std::size_t start = Uniform(0, bounds.size() - 1);
  if (Uniform(0, 2) == 0) return {bounds[start], 0};
  // Both ends are indexes into bounds, so no character is split: with boundaries 0, 1 and 3, start
  // 1 and end 2 select the two bytes from offset 1. An end equal to start gives a caret here as
  // well.
  const std::size_t end =
      Uniform(0, 3) == 0 ? bounds.size() - 1 : Uniform(start, bounds.size() - 1);
  return {bounds[start], bounds[end] - bounds[start]};
}

}  // namespace tintel::testing
