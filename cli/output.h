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

// The file this thread reads while it is mapped, named for the line that standard error gets
// should the file be cut short meanwhile (SIGBUS): set for the lifetime of the object.
class ReadingFile {
 public:
  explicit ReadingFile(const std::string& path);
  ~ReadingFile();
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;

 private:
  std::string line_;
  const std::string* previous_;
};
// The whole line for standard error about the file this thread reads (or, on a thread reading
// none, the one file being read), or null; for a signal handler.
const std::string* LostFileLine();

// Chooses the language of the messages from the locale's name (see messages::LanguageOfLocale)
// and their encoding from the locale's character set; the program has called setlocale.
void ChooseMessageLocale();
// A message as the locale writes it: translated where it is a fixed text, in its encoding.
std::string InMessageEncoding(std::string_view message);

// One line on standard error, after the program's name.
void PrintError(std::string_view message);
// One line on standard error as it is (a count, a summary).
void PrintMessage(std::string_view message);

// Whether output to fd is to be coloured when the user left it to the program: a terminal,
// NO_COLOR unset or empty, and TERM other than "dumb".
bool ColoursWanted(int fd);

// Writes what out holds; the status a command ends with: status, or kFileError (and a message
// that says so) when standard output could not be written.
int FinishOutput(Output& out, int status);

}  // namespace tintel::cli
