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

  // Hears every event (a message without an id), in the order the browser sent them, as
  // soon as it has been read: by a call, or by DeliverEvents.
  void SetEventHandler(EventHandler handler) { onEvent_ = std::move(handler); }

  // Sends a command (to a page session when sessionId is not empty) and waits until the
  // deadline for its answer: the "result" object, or nothing on an error answer, a timeout
  // or a closed pipe. Events read along with the answer are heard before it returns.
  std::optional<QJsonObject> Call(const QString& method, const QJsonObject& params,
                                  const QString& sessionId, Clock::time_point deadline);

  // Reads, without waiting, what the browser has sent since the last call and hands its
  // events to the handler: between calls nobody else reads the pipe.
  void DeliverEvents();

  // The browser closed its end, or a read or write failed for good.
  bool Closed() const { return closed_; }

 private:
  bool Send(const QByteArray& message, Clock::time_point deadline);
  std::optional<QJsonObject> Receive(Clock::time_point deadline);
  // The next whole message already read, if any.
  std::optional<QJsonObject> NextBuffered();
  // One read, waiting until the deadline for something to read; false when nothing came.
  bool ReadSome(Clock::time_point deadline);
  // Hands an event to the handler; answers no call waits for any more are dropped.
  void Forward(const QJsonObject& message);
  void ForwardBuffered();

  int readFd_;
  int writeFd_;
  QByteArray buffer_;
  bool closed_ = false;
  int nextId_ = 1;
  EventHandler onEvent_;
};

}  // namespace tintel
