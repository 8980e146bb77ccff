/*
 * Reads the file whole, builds the table from its text and returns the read's own result.
 */
#include "files/color_table_file.h"

#include <string>

namespace tintel {

FileResult LoadColorTable(const std::filesystem::path& file, ColorTable& table) {
  std::string text;
  FileResult read = ReadWholeFile(file, text);
  table = read.ok ? ColorTable::FromFileText(text) : ColorTable();
  return read;
}

}  // namespace tintel
