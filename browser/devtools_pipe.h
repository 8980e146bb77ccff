#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace tintel {

// A DevTools protocol connection over two pipe ends: JSON messages, each ended by a NUL
// byte. Every wait has a deadline, so a browser that stops answering cannot hold us.
class DevToolsPipe {
 public:
  using Clock = std::chrono::steady_clock;
  using EventHandler = std::function<void(const QJsonObject& message)>;

  // Takes ownership of both descriptors.
  DevToolsPipe(int readFd, int writeFd);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Events that arrive while a call waits for its answer.
  void SetEventHandler(EventHandler handler) { onEvent_ = std::move(handler); }

  // Sends a command (to a page session when sessionId is not empty) and waits until the
  // deadline for its answer: the "result" object, or nothing on an error answer, a timeout
  // or a closed pipe.
  std::optional<QJsonObject> Call(const QString& method, const QJsonObject& params,
                                  const QString& sessionId, Clock::time_point deadline);

  // The browser closed its end, or a read or write failed for good.
  bool Closed() const { return closed_; }

 private:
  bool Send(const QByteArray& message, Clock::time_point deadline);
  std::optional<QJsonObject> Receive(Clock::time_point deadline);

  int readFd_;
  int writeFd_;
  QByteArray buffer_;
  bool closed_ = false;
  int nextId_ = 1;
  EventHandler onEvent_;
};

}  // namespace tintel
