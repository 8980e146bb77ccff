#pragma once

// A fake Chromium at the far end of a DevTools connection: it offers one page, answers every
// command at once (a window for Browser.getWindowForTarget, an empty result otherwise) and
// records what it was sent. Its window can be closed (the page goes) or the browser can crash
// (the connection goes). It runs on a thread of its own, as the browser runs in its process.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/chromium_browser.h"

namespace tintel::testing {

class FakeChromium {
 public:
  // A command as the fake received it.
  struct Command {
    std::string method;
    std::string sessionId;
  };

  FakeChromium() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    fd_ = ends[1];
    pipeEnd_ = ends[0];
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeChromium() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    if (pipeEnd_ >= 0) ::close(pipeEnd_);
  }
  FakeChromium(const FakeChromium&) = delete;
  FakeChromium& operator=(const FakeChromium&) = delete;

  // The browser driven over this fake's connection (once: the connection is handed over).
  std::unique_ptr<Browser> Connect() {
    if (pipeEnd_ < 0) return nullptr;
    const int readFd = pipeEnd_;
    const int writeFd = ::dup(pipeEnd_);
    pipeEnd_ = -1;
    ChromiumBrowser::Options options;
    options.callTimeout = std::chrono::milliseconds(2000);
    options.startTimeout = std::chrono::milliseconds(2000);
    return ChromiumBrowser::Attach(readFd, writeFd, options);
  }

  // The user closes the window: its page goes, as Chromium tells it. Returns once told.
  void CloseWindow() { Await(closeWindow_); }
  // The browser crashes: its end of the connection closes. Returns once closed.
  void Crash() { Await(crash_); }

  std::vector<Command> Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }
  // How many commands of that method were sent to the page's session.
  int ToPage(const std::string& method) const {
    int count = 0;
    for (const Command& c : Commands()) count += c.method == method && c.sessionId == kSession;
    return count;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.clear();
  }

  static constexpr const char* kSession = "session-1";

 private:
  // Raises a request for the serving thread and waits until it has been met.
  void Await(std::atomic<int>& request) {
    request = 1;
    for (int i = 0; i < 500 && request != 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  void Send(const QJsonObject& message) {
    const std::string bytes = QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
    (void)::send(fd_, bytes.c_str(), bytes.size() + 1, MSG_NOSIGNAL);  // with its NUL
  }

  QJsonObject ResultOf(const QString& method) const {
    if (method == "Target.getTargets") {
      return QJsonObject{
          {"targetInfos", QJsonArray{QJsonObject{{"type", "page"}, {"targetId", "page-1"}}}}};
    }
    if (method == "Target.attachToTarget") return QJsonObject{{"sessionId", kSession}};
    if (method == "Browser.getWindowForTarget") {
      return QJsonObject{{"windowId", 1}, {"bounds", QJsonObject{{"windowState", "normal"}}}};
    }
    return {};
  }

  void Serve() {
    std::string received;
    bool windowClosed = false;
    while (!stop_) {
      if (crash_ == 1) {
        ::close(fd_);
        fd_ = -1;
        crash_ = 2;
        return;
      }
      if (closeWindow_ == 1) {
        windowClosed = true;
        Send(QJsonObject{{"method", "Target.targetDestroyed"},
                         {"params", QJsonObject{{"targetId", "page-1"}}}});
        closeWindow_ = 2;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return;
      received.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = received.find('\0')) != std::string::npos;) {
        const QJsonObject command =
            QJsonDocument::fromJson(QByteArray::fromStdString(received.substr(0, end))).object();
        received.erase(0, end + 1);
        const QString method = command.value("method").toString();
        {
          std::lock_guard<std::mutex> lock(mutex_);
          commands_.push_back(
              {method.toStdString(), command.value("sessionId").toString().toStdString()});
        }
        if (windowClosed && command.contains("sessionId")) {
          Send(QJsonObject{{"id", command.value("id")},
                           {"error", QJsonObject{{"code", -32001}, {"message", "gone"}}}});
        } else {
          Send(QJsonObject{{"id", command.value("id")}, {"result", ResultOf(method)}});
        }
      }
    }
  }

  int fd_ = -1;
  int pipeEnd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // 0: not asked for; 1: asked for; 2: done.
  std::atomic<int> closeWindow_{0};
  std::atomic<int> crash_{0};
  mutable std::mutex mutex_;
  std::vector<Command> commands_;
};

}  // namespace tintel::testing
