#pragma once

// Random documents and colour name tables made to trip the searches up: quotes, "#", codes
// of three, six and seven digits, COLOR inside words, names that begin other names, names the
// document cannot match, lines without a colon, Japanese and other non-ASCII text, characters
// whose upper case is ASCII, bytes that are not UTF-8, and every kind of line end.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "colour/color_table.h"
#include "colour/find_color.h"

namespace tintel::testing {

struct RandomCase {
  std::string text;
  ColorTable table;
};

class RandomDocuments {
 public:
  explicit RandomDocuments(std::uint32_t seed);

  // A table and a document that uses its names.
  RandomCase Next();

  std::mt19937& Engine() { return engine_; }

  // A selection of text on character starts: a caret about a third of the time, otherwise a
  // stretch, sometimes reaching the end.
  Selection RandomSelection(std::string_view text);

  // A whole number from lo to hi, both included.
  std::size_t Uniform(std::size_t lo, std::size_t hi);

 private:
  std::string RandomName();
  std::vector<std::string> RandomTableLines();
  std::string RandomText(const std::vector<std::string>& lines);
  std::string InCaseOfDocument(std::string_view name);

  std::mt19937 engine_;
};

}  // namespace tintel::testing
