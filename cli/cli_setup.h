#pragma once

#include <optional>
#include <string>

#include "cli/arguments.h"
#include "colour/color_table.h"
#include "files/code_page.h"

namespace tintel::cli {

// What every command needs before it touches a document: the colour name table and the
// document code page.
struct Setup {
  ColorTable table;
  CodePage codePage;
};

// Loads the table (--table, or color_table.txt beside the executable) and picks the code page
// (--encoding, or the locale's). Warnings go to *warning; a failure that must stop the
// command gives nothing and sets *error and *status.
std::optional<Setup> PrepareSetup(const Arguments& arguments, std::string* warning,
                                  std::string* error, int* status);

}  // namespace tintel::cli
