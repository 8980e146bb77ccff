#pragma once

namespace tintel::cli {

// Exit statuses of tintel-cli, as grep and ripgrep give them.
constexpr int kSuccess = 0;     // a value was found or changed
constexpr int kNoneFound = 1;   // no value was found or changed, and nothing failed
constexpr int kFileError = 2;   // a file could not be read or written
constexpr int kUsageError = 2;  // a wrong command line, encoding or colour code

// The status of a command that ran through: an error's own, else whether it found anything.
constexpr int FoundStatus(int status, bool found) {
  return status != kSuccess ? status : found ? kSuccess : kNoneFound;
}

}  // namespace tintel::cli
