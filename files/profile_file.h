#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tintel {

// Profile (INI) files as the Windows profile functions read and write them: "[Section]"
// header lines and "key=value" lines, section and key names compared without regard to
// ASCII case and to the blanks around them, and every line that a write does not touch
// kept byte for byte with its own line end (CR LF or LF).
//
// Reading: the first section of the name, and in it the first key of the name, counts.
// Lines starting with ";" are comments; lines with no "=" are no keys; lines before the
// first header belong to no section. The value is the text after the first "=", without
// the blanks around it and without one pair of enclosing quotes (" or '). A UTF-8
// byte-order mark in front of the first line is passed over.
//
// Writing: the line of an existing key is rewritten where it stands as "key=value", the
// key spelt as in the file (a value that does not change leaves the line alone); a missing
// key is added after the last key line of its section, so blank lines and comments between
// it and the next section stay there (in a section without keys, after its last line that
// is not blank); a missing section is added at the end of the file. New lines take the
// file's first line end, CR LF in a file that has none; a last line without a line end is
// given one first.

// The value of key in section of a profile text, at most size - 1 bytes of it (the
// platform's buffer size, NUL included), never splitting a UTF-8 character; the empty
// text when the section or the key is missing.
std::string GetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::size_t size);

// The profile text with key in section set to value. Nothing when the names or the value
// cannot be written as one line that reads back the same: an empty section or key, a line
// break or NUL anywhere, "]" in the section, "=" in the key, or a key starting with "["
// or ";".
std::optional<std::string> SetProfileValue(std::string_view text, std::string_view section,
                                           std::string_view key, std::string_view value);

// GetProfileValue on the file's contents; a missing or unreadable file reads as empty.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::size_t size);

// SetProfileValue on the file, creating it when missing. The new contents are saved as
// WriteWholeFile saves: to a temporary file in the same folder, flushed to disk and renamed
// over the old file with its permission bits (and its owner where allowed), so the old file
// stays whole when anything fails; no temporary file is left behind. A file that cannot be
// read, or that has no write permission bit, is left alone. A symbolic link is written
// through to its target. Returns false when the file was not written (an unchanged value
// counts as written).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace tintel
