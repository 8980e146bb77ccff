#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tintel::cli {

// Buffered output to a stream that remembers whether any write failed (a full disk or a
// closed pipe behind standard output).
class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream) {}
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view text);
  // Writes what is buffered; false when a write has failed.
  bool Flush();

 private:
  std::FILE* stream_;
  std::string buffer_;
  bool failed_ = false;
};

// One line on standard error.
void PrintError(std::string_view message);

// Writes what out holds; the status a command ends with: status, or kFileError (and a message
// that says so) when standard output could not be written.
int FinishOutput(Output& out, int status);

}  // namespace tintel::cli
