#pragma once

// The map file of replace --map: one colour change a line.
//
//   # the new palette
//   #ff0000 #00aa00   # the old accent
//   navy    112233
//
// A line holds FROM and TO, separated by blanks: TO is a six-digit code, with or without #; FROM
// is such a code or a name of the colour table. From a # followed by a blank (or ending the
// line) to the end of the line is a comment; empty lines are left out. A line whose TO is the
// colour FROM already has changes nothing and is left out too, so that the lines of
// --map-template, FROM FROM, do nothing until they are edited.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "colour/colour_changes.h"
#include "colour/colour_count.h"
#include "colour/css_colour_count.h"
#include "colour/reach.h"

namespace tintel::cli {

enum class MapProblem {
  kUnreadable,  // not two words
  kBadFrom,     // FROM is no code and no name of the table
  kBadTo,       // TO is no six-digit code
  kFromTwice,   // FROM stands for the same values as an earlier line's (firstLine)
};

struct MapError {
  std::size_t line = 0;  // counted from 1
  MapProblem problem = MapProblem::kUnreadable;
  std::string word;  // the word refused (the line itself when it cannot be read)
  std::size_t firstLine = 0;
  friend bool operator==(const MapError&, const MapError&) = default;
};

struct ColourMap {
  ColourChanges changes;           // in the order of the lines
  std::vector<std::size_t> lines;  // the line of each change
  std::vector<MapError> errors;    // every line refused; the map is used only without any
};

// Reads the text of a map file; lines end at LF, CR LF or a lone CR.
ColourMap ParseColourMap(std::string_view text, const Reach& reach);

// What standard error says of a refused line of the map file at path.
std::string DescribeMapError(std::string_view path, const MapError& error);

// The map of the colours counted: one FROM FROM line for each row, most counted first, with the
// count as a comment, below a comment that says how to use it.
std::string MapTemplate(const ColourCount& count, const Reach& reach);
// The same for the CSS reach's rows: one line for each colour code.
std::string MapTemplate(const CssColourCount& count);

}  // namespace tintel::cli
