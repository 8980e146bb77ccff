#pragma once

namespace tintel::cli {

// Exit statuses of tintel-cli.
constexpr int kSuccess = 0;
constexpr int kFileError = 1;   // a file could not be read or written
constexpr int kUsageError = 2;  // a wrong command line, encoding or colour code

}  // namespace tintel::cli
