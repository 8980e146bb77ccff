#pragma once

#include <string>
#include <string_view>

namespace tintel::cli {

// A unified diff from before to after, both a file's bytes, with path in both headers, so that
// "patch -p0" run where the path was found turns before into after. Lines end at LF and keep
// every other byte (a CR LF line shows its CR); a last line without LF is marked as such.
// Three lines of context around each change; nothing when before and after are the same. With
// colour, headers, hunk lines, removed and added lines carry terminal colours.
std::string UnifiedDiff(std::string_view path, std::string_view before, std::string_view after,
                        bool colour);

}  // namespace tintel::cli
