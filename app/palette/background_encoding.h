#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "files/code_page.h"

namespace tintel {

// A page's bytes in its code page, made on a worker while the event loop goes on: the preview
// that follows every change writes the page again, and a large page in a code page other than
// UTF-8 takes longer to encode than an event may (20 MiB of CP932 take about 300 ms on one
// thread), and so does writing them. One encoding runs at a time. One asked for meanwhile waits for
// it, in place of any other that waits; the running one's bytes, out of date by then, are not
// handed out.
class BackgroundEncoding : public QObject {
  Q_OBJECT

 public:
  // The bytes, or nothing when the text cannot be written in the code page.
  using Done = std::function<void(std::optional<std::string> bytes)>;
  // How the bytes are made, on the worker; CodePage::EncodeDocument on every usable core unless
  // a test gives another.
  using Encode =
      std::function<std::optional<std::string>(const CodePage& codePage, std::string_view text)>;

  explicit BackgroundEncoding(QObject* parent, Encode encode = {});
  // Waits for the running encoding, whose bytes then go nowhere.
  ~BackgroundEncoding() override;

  // What is done with the bytes on the worker before they are handed out (the preview file
  // written); false hands out nothing in their place.
  using Then = std::function<bool(std::string_view bytes)>;

  // text in codePage; done is called from this object's event loop.
  void Start(std::string text, CodePage codePage, Done done, Then then = {});
  // Nothing asked for so far is handed out (another document has been opened).
  void Forget();
  // An encoding is running or waiting.
  bool Busy() const { return running_; }

 private:
  struct Job {
    std::string text;
    CodePage codePage;
    Done done;
    Then then;
  };
  void Run(Job job);
  void Work();
  void Finished();

  Encode encode_;
  std::thread worker_;
  bool running_ = false;
  // The running encoding's bytes go nowhere; read by the worker too, before it goes on to
  // then_.
  std::atomic<bool> forgotten_ = false;
  Done done_;  // of the running encoding
  // The worker's, read once it has been joined.
  std::string text_;
  std::optional<CodePage> codePage_;
  Then then_;
  std::optional<std::string> bytes_;
  std::optional<Job> waiting_;
};

}  // namespace tintel
