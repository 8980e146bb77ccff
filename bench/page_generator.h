#pragma once

// Large, realistic HTML pages for the benchmarks: tables, fonts and styles whose colour values
// come in all six written forms (a table name bare or quoted; six digits after "#", bare,
// quoted, quoted after "#") in mixed letter case, among English and Japanese prose and markup.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tintel {
class ColorTable;
}

namespace tintel::bench {

inline constexpr std::size_t kMegabyte = std::size_t{1} << 20;

struct PageOptions {
  std::size_t bytes = 20 * kMegabyte;  // the page is this long, or longer when values need it
  std::size_t values = 200'000;        // colour values, each behind its own COLOR
  std::uint32_t seed = 1;
  bool oneLine = false;  // no line ends at all, as a minified page is written
};

// The folder of the running program, where the build puts color_table.txt; the current folder
// when the program cannot be found.
std::filesystem::path ProgramFolder();

// The table in a file; a problem with it is told on standard error under the program's name,
// and the table then holds what could be read.
ColorTable LoadColorTableOrWarn(const std::filesystem::path& path, std::string_view program);

// color_table.txt beside the program, loaded as LoadColorTableOrWarn does.
ColorTable LoadShippedTable(std::string_view program);

// The names of a table's entries that a search can find (non-empty, upper case).
std::vector<std::string> FindableNames(const ColorTable& table);

// A page in UTF-8. The same options and names always give the same page. One value in ten is
// written as ff0000 in some letter case and form, so that converting FF0000 has work to do.
// With no names every value is written as digits. The page holds the word COLOR only in front
// of its values. A one-line page has each line end written as a space, so it is as long.
std::string MakePage(const PageOptions& options, const std::vector<std::string>& names);

}  // namespace tintel::bench
