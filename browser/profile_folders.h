#pragma once

#include <filesystem>
#include <optional>

namespace tintel {

// The browser's temporary profile folders: "tintel-browser-XXXXXX", mode 0700, each holding a
// note of the process that made it, so a folder that a killed program left behind can be
// told from one in use.

// The longest path a local socket may have (the size of sun_path less its terminating NUL).
inline constexpr std::size_t kLongestSocketPath = 107;

// A fresh profile folder in parent, or, where a socket inside it would have too long a path
// (Chromium keeps its single-instance socket in the "tmp" folder of the profile), in /tmp.
// Nothing when none can be made.
std::optional<std::filesystem::path> MakeProfileFolder(const std::filesystem::path& parent);

// Removes the profile folders in parent that a process of ours made and that no live process
// holds: only real folders (no links) of the current user with our name and our note (or,
// from before the note, Chromium's own lock) naming processes that have all gone.
void RemoveStaleProfiles(const std::filesystem::path& parent);

// The note in a profile folder: the id and start time of the process that made it.
std::filesystem::path ProfileNote(const std::filesystem::path& folder);

}  // namespace tintel
