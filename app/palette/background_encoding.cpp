#include "app/palette/background_encoding.h"

#include <QMetaObject>
#include <system_error>
#include <utility>

#include "colour/usable_cores.h"

namespace tintel {

BackgroundEncoding::BackgroundEncoding(QObject* parent, Encode encode)
    : QObject(parent), encode_(std::move(encode)) {
  if (!encode_) {
    encode_ = [](const CodePage& codePage, std::string_view text) {
      return codePage.EncodeDocument(text, nullptr, UsableCores());
    };
  }
}

BackgroundEncoding::~BackgroundEncoding() {
  // The worker's last word, a queued call, is dropped with this object.
  if (worker_.joinable()) worker_.join();
}

void BackgroundEncoding::Start(std::string text, CodePage codePage, Done done, Then then) {
  Job job{std::move(text), std::move(codePage), std::move(done), std::move(then)};
  if (running_) {
    waiting_ = std::move(job);
    return;
  }
  Run(std::move(job));
}

void BackgroundEncoding::Forget() {
  waiting_.reset();
  forgotten_ = true;
}

void BackgroundEncoding::Run(Job job) {
  running_ = true;
  forgotten_ = false;
  done_ = std::move(job.done);
  text_ = std::move(job.text);
  codePage_ = std::move(job.codePage);
  then_ = std::move(job.then);
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the encoding is made here, and handed out from the event loop all
    // the same.
    Work();
  }
}

// On the worker, which alone touches the text, the code page, then_ and the bytes until it is
// joined.
void BackgroundEncoding::Work() {
  std::optional<std::string> bytes;
  try {
    bytes = encode_(*codePage_, text_);
    if (bytes && then_ && (forgotten_ || !then_(*bytes))) bytes.reset();
  } catch (...) {
    // Out of memory, say: as with a text that cannot be written, the preview stays as it was.
  }
  bytes_ = std::move(bytes);
  std::string().swap(text_);
  then_ = nullptr;
  QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
}

void BackgroundEncoding::Finished() {
  if (worker_.joinable()) worker_.join();
  running_ = false;
  Done done = std::move(done_);
  done_ = nullptr;
  std::optional<std::string> bytes = std::move(bytes_);
  bytes_.reset();
  if (waiting_) {
    Job next = std::move(*waiting_);
    waiting_.reset();
    Run(std::move(next));
    return;
  }
  if (!forgotten_ && done) done(std::move(bytes));
}

}  // namespace tintel
