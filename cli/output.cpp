#include "cli/output.h"

#include <unistd.h>

#include <langinfo.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <optional>

#include "cli/exit_status.h"
#include "files/code_page.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {
constexpr std::size_t kFlushAt = 256 * 1024;
thread_local const std::string* lostFileLine = nullptr;
// The line of the file begun last, and how many files are being read: while one alone is, the
// threads that help read it (a large page's scan) lose its content too.
std::atomic<const std::string*> lastFileLine = nullptr;
std::atomic<int> filesBeingRead = 0;
// The character set messages are written in, where it is not UTF-8 (nor ASCII).
std::optional<CodePage> messageCodePage;

// The locale name for messages, as setlocale takes it from the environment.
std::string_view MessagesLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return {};
}
}  // namespace

void ChooseMessageLocale() {
  const std::string_view name = MessagesLocaleName();
  messages::UseLanguage(messages::LanguageOfLocale(name));
  // The locale's character set where the system has the locale, else the one its name gives
  // ("ja_JP.eucJP").
  std::string codeset;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current && std::string_view(current) != "C" && std::string_view(current) != "POSIX") {
    codeset = nl_langinfo(CODESET);
  } else if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    codeset = std::string(name.substr(dot + 1, name.find('@', dot) - dot - 1));
  }
  std::string upper;
  for (const char c : codeset) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper == "ANSI_X3.4-1968" ||
      upper == "ASCII" || upper == "US-ASCII")
    return;
  messageCodePage = CodePage::Named(upper);
}

std::string InMessageEncoding(std::string_view message) {
  message = messages::InLanguage(message);
  if (!messageCodePage) return std::string(message);
  // A character the locale cannot write (a path's) leaves the line as it is rather than lose it.
  std::optional<std::string> encoded = messageCodePage->Encode(message);
  return encoded ? std::move(*encoded) : std::string(message);
}

ReadingFile::ReadingFile(const std::string& path)
    : line_(InMessageEncoding(std::string(messages::kCliPrefix) + messages::FileCutShort(path)) +
            '\n'),
      previous_(lostFileLine) {
  lostFileLine = &line_;
  filesBeingRead.fetch_add(1);
  lastFileLine.store(&line_);
}

ReadingFile::~ReadingFile() {
  const std::string* mine = &line_;
  lastFileLine.compare_exchange_strong(mine, nullptr);
  filesBeingRead.fetch_sub(1);
  lostFileLine = previous_;
}

const std::string* LostFileLine() {
  if (lostFileLine) return lostFileLine;
  return filesBeingRead.load() == 1 ? lastFileLine.load() : nullptr;
}

void Output::Write(std::string_view text) {
  if (buffer_.size() + text.size() > kFlushAt) Flush();
  // The flush above has already emptied the buffer in this case, so text written directly keeps
  // its place in the order.
  if (text.size() > kFlushAt) {
    if (!failed_ && std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
      failed_ = true;
    return;
  }
  buffer_.append(text);
}

bool Output::Flush() {
  if (!buffer_.empty() && !failed_ &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size())
    failed_ = true;
  buffer_.clear();
  // fwrite may only fill the stream's own buffer, so a full disk can first show here.
  if (std::fflush(stream_) != 0) failed_ = true;
  return !failed_;
}

void PrintError(std::string_view message) {
  std::string line(messages::kCliPrefix);
  line.append(messages::InLanguage(message));
  line = InMessageEncoding(line);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintMessage(std::string_view message) {
  std::string line = InMessageEncoding(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool ColoursWanted(int fd) {
  if (::isatty(fd) != 1) return false;
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour && *noColour) return false;
  const char* term = std::getenv("TERM");
  return !(term && std::string_view(term) == "dumb");
}

int FinishOutput(Output& out, int status) {
  if (out.Flush()) return status;
  PrintError(messages::kCannotWriteStandardOutput);
  return kFileError;
}

}  // namespace tintel::cli
