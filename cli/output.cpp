/*
 * Text gathers in a buffer and goes to the stream in large writes; after a first failure fwrite is
 * not called again.
 */
#include "cli/output.h"

#include "cli/exit_status.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {
constexpr std::size_t kFlushAt = 256 * 1024;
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
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int FinishOutput(Output& out, int status) {
  if (out.Flush()) return status;
  PrintError(messages::kCannotWriteStandardOutput);
  return kFileError;
}

}  // namespace tintel::cli
