#pragma once

#include <filesystem>

#include "colour/color_table.h"
#include "files/document_file.h"

namespace tintel {

// Reads the colour name table from file, as a whole file (ReadWholeFile's checks and failure
// texts). table is the file's table on success and an empty table on failure, so a caller that
// goes on without the file finds six-digit codes only.
FileResult LoadColorTable(const std::filesystem::path& file, ColorTable& table);

}  // namespace tintel
