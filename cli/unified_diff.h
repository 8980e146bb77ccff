#pragma once

#include <string>
#include <string_view>

namespace tintel::cli {

// A unified diff from before to after, both a file's bytes, with path in both headers (see
// DiffName), so that "patch -p0" run where the path was found turns before into after. Lines end at
// LF and keep every other byte (a CR LF line shows its CR); a last line without LF is marked as
// such. Three lines of context around each change; nothing when before and after are the same. With
// colour, headers, hunk lines, removed and added lines carry terminal colours.
// A file name as GNU diff writes it in a header: as it is, or, where it holds a space, a
// control character, a quote, a backslash or a byte beyond ASCII, in double quotes with C
// escapes (octal for bytes without a name), which patch reads back. No name can then end
// its header line early and start another.
std::string DiffName(std::string_view path);

std::string UnifiedDiff(std::string_view path, std::string_view before, std::string_view after,
                        bool colour);

}  // namespace tintel::cli
