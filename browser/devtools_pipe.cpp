/*
 * Exchanges NUL-terminated JSON messages over two pipe descriptors and matches each answer to its
 * command by id. Call sends a command and reads until that id comes back, passing events that
 * arrive meanwhile to the handler; DeliverEvents does the same without waiting. Both read through
 * buffer_, which keeps an incomplete message until the rest arrives. Once closed_ is set nothing
 * here clears it, and Call fails at once.
 */
#include "browser/devtools_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonValue>

#include <cerrno>

namespace tintel {

namespace {

constexpr qsizetype kLargestMessage = 64 * 1024 * 1024;

// Milliseconds left until deadline, rounded up so that a wait never ends just short of it.
int MillisecondsLeft(DevToolsPipe::Clock::time_point deadline) {
  const auto left = deadline - DevToolsPipe::Clock::now();
  if (left <= DevToolsPipe::Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // Capped at a minute so the count fits an int. WaitFor loops, so with 90 s left it polls for 60
  // s, then for the other 30.
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

bool WaitFor(int fd, short events, DevToolsPipe::Clock::time_point deadline) {
  for (;;) {
    const int ms = MillisecondsLeft(deadline);
    if (ms == 0) return false;
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, ms);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;  // let the read or write report it
  }
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the program. The
// signal is held back for this thread while writing and, if it came from our write, taken.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending is not ours to take, so it is noted before the write can
    // raise another.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    // Must come before the old mask returns, since unblocking with our SIGPIPE still pending would
    // deliver it. The zero timeout keeps this from waiting.
    if (raised_ && !wasPending_) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;
  void Raised() { raised_ = true; }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool wasPending_ = false;
  bool raised_ = false;
};

}  // namespace

// Takes over both descriptors and makes them non-blocking, so that a full or empty pipe gives
// EAGAIN and the waiting is done in poll, where the deadline applies.
DevToolsPipe::DevToolsPipe(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {
  fcntl(readFd_, F_SETFL, fcntl(readFd_, F_GETFL) | O_NONBLOCK);
  fcntl(writeFd_, F_SETFL, fcntl(writeFd_, F_GETFL) | O_NONBLOCK);
}

DevToolsPipe::~DevToolsPipe() {
  close(readFd_);
  close(writeFd_);
}

std::optional<QJsonObject> DevToolsPipe::Call(const QString& method, const QJsonObject& params,
                                              const QString& sessionId,
                                              Clock::time_point deadline) {
  if (closed_) return std::nullopt;
  const int id = nextId_++;
  QJsonObject command{{"id", id}, {"method", method}, {"params", params}};
  if (!sessionId.isEmpty()) command.insert("sessionId", sessionId);
  QByteArray message = QJsonDocument(command).toJson(QJsonDocument::Compact);
  message.append('\0');
  if (!Send(message, deadline)) return std::nullopt;

  while (std::optional<QJsonObject> answer = Receive(deadline)) {
    const QJsonValue answerId = answer->value("id");
    // If call 7 timed out, its answer may turn up during call 8: the ids differ, and Forward drops
    // it because it carries an id.
    if (answerId.isDouble() && answerId.toInt() == id) {
      // Events that came in along with the answer reach the handler before the caller sees the
      // result.
      ForwardBuffered();
      if (answer->contains("error")) return std::nullopt;
      return answer->value("result").toObject();
    }
    // Anything else is an event, or the late answer to a call that timed out.
    Forward(*answer);
  }
  return std::nullopt;
}

void DevToolsPipe::DeliverEvents() {
  // A deadline that has passed: every read takes only what is there.
  const Clock::time_point now = Clock::now();
  for (;;) {
    ForwardBuffered();
    if (closed_ || !ReadSome(now)) return;
  }
}

void DevToolsPipe::Forward(const QJsonObject& message) {
  if (!message.contains("id") && message.contains("method") && onEvent_) onEvent_(message);
}

void DevToolsPipe::ForwardBuffered() {
  while (std::optional<QJsonObject> message = NextBuffered()) Forward(*message);
}

bool DevToolsPipe::Send(const QByteArray& message, Clock::time_point deadline) {
  SigpipeGuard guard;
  qsizetype sent = 0;
  while (sent < message.size()) {
    const ssize_t n = write(writeFd_, message.constData() + sent,
                            static_cast<std::size_t>(message.size() - sent));
    if (n > 0) {
      sent += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(writeFd_, POLLOUT, deadline)) return false;
      continue;
    }
    if (n < 0 && errno == EPIPE) guard.Raised();
    closed_ = true;
    return false;
  }
  return true;
}

std::optional<QJsonObject> DevToolsPipe::Receive(Clock::time_point deadline) {
  for (;;) {
    // The buffer is tried before closed_, so messages that arrived ahead of the pipe's end are
    // still handed out.
    if (std::optional<QJsonObject> message = NextBuffered()) return message;
    if (closed_ || !ReadSome(deadline)) return std::nullopt;
  }
}

std::optional<QJsonObject> DevToolsPipe::NextBuffered() {
  // Text that does not parse to an object is dropped and the search goes on; bytes after the last
  // terminator stay for the next read.
  for (qsizetype end = buffer_.indexOf('\0'); end >= 0; end = buffer_.indexOf('\0')) {
    const QJsonDocument document = QJsonDocument::fromJson(buffer_.left(end));
    buffer_.remove(0, end + 1);
    if (document.isObject()) return document.object();
  }
  return std::nullopt;
}

// True means that bytes were added, perhaps less than a whole message, so callers look in the
// buffer again.
bool DevToolsPipe::ReadSome(Clock::time_point deadline) {
  for (;;) {
    char chunk[65536];
    const ssize_t n = read(readFd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, n);
      if (buffer_.size() > kLargestMessage) closed_ = true;  // not a browser we can talk to
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(readFd_, POLLIN, deadline)) return false;
      continue;
    }
    // Reached at end of file (n is 0) as well as on a read error; a timeout leaves closed_ as it
    // was.
    closed_ = true;
    return false;
  }
}

}  // namespace tintel
