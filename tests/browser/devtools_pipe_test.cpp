// The DevTools connection against a fake browser on the other end of a socket pair.
#include "browser/devtools_pipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tintel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = DevToolsPipe::Clock;

std::string Json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A message as it goes over the pipe: its JSON and a NUL byte.
std::string Framed(const QJsonObject& object) { return Json(object) + '\0'; }

QJsonObject Answer(int id, const QJsonObject& result) {
  return QJsonObject{{"id", id}, {"result", result}};
}

QJsonObject Event(const QString& method, const QJsonObject& params) {
  return QJsonObject{{"method", method}, {"params", params}};
}

// The browser's end: one socket on which the pipe under test reads and writes. Every wait
// of the peer is bounded too, so a pipe that sends nothing fails the test instead of hanging.
class FakePeer {
 public:
  explicit FakePeer(int fd) : fd_(fd) {}
  ~FakePeer() { Close(); }

  void Write(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      ASSERT_GT(n, 0) << "the pipe under test stopped reading";
      sent += static_cast<std::size_t>(n);
    }
  }

  // The next command the pipe sent, or nothing when none came in time.
  std::optional<QJsonObject> ReadCommand(std::chrono::milliseconds wait = 5s) {
    const auto deadline = Clock::now() + wait;
    for (;;) {
      const std::size_t end = received_.find('\0');
      if (end != std::string::npos) {
        const std::string message = received_.substr(0, end);
        received_.erase(0, end + 1);
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(message), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << message;
        return document.object();
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      received_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string received_;
};

class DevToolsPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { Connect(); }
  void TearDown() override {
    if (peerThread_.joinable()) peerThread_.join();
  }

  // A fresh connection with a fresh peer; the cases of a table each take one.
  void Connect() {
    pipe_.reset();
    peer_.reset();
    events_.clear();
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // The pipe reads and writes on one socket; it owns (and closes) both descriptors.
    const int second = ::dup(ends[0]);
    ASSERT_GE(second, 0);
    pipe_ = std::make_unique<DevToolsPipe>(ends[0], second);
    peer_ = std::make_unique<FakePeer>(ends[1]);
    pipe_->SetEventHandler([this](const QJsonObject& event) { events_.push_back(event); });
  }

  // Runs the fake browser's side alongside the call under test.
  template <typename Script>
  void Peer(Script script) {
    peerThread_ = std::thread(script);
  }

  std::optional<QJsonObject> Call(const QString& method, std::chrono::milliseconds wait = 5s,
                                  const QString& sessionId = {}) {
    return pipe_->Call(method, QJsonObject{{"x", 1}}, sessionId, Clock::now() + wait);
  }

  std::unique_ptr<DevToolsPipe> pipe_;
  std::unique_ptr<FakePeer> peer_;
  std::vector<QJsonObject> events_;
  std::thread peerThread_;
};

TEST_F(DevToolsPipeTest, SendsOneFramedCommandWithAFreshIdAndReturnsItsResult) {
  Peer([this] {
    for (int call = 0; call < 2; ++call) {
      const std::optional<QJsonObject> command = peer_->ReadCommand();
      ASSERT_TRUE(command);
      peer_->Write(Framed(
          Answer(command->value("id").toInt(), QJsonObject{{"echo", QJsonValue(*command)}})));
    }
  });
  const std::optional<QJsonObject> first = Call("Target.getTargets");
  const std::optional<QJsonObject> second = Call("Page.reload", 5s, "SESSION");
  peerThread_.join();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  const QJsonObject sent = first->value("echo").toObject();
  EXPECT_EQ(sent.value("method").toString(), "Target.getTargets");
  EXPECT_EQ(sent.value("params").toObject(), (QJsonObject{{"x", 1}}));
  EXPECT_FALSE(sent.contains("sessionId"));
  const QJsonObject later = second->value("echo").toObject();
  EXPECT_EQ(later.value("sessionId").toString(), "SESSION");
  EXPECT_NE(later.value("id").toInt(), sent.value("id").toInt());
  EXPECT_FALSE(pipe_->Closed());
}

// However the browser's bytes are cut into reads, each NUL-ended message counts once.
TEST_F(DevToolsPipeTest, MessagesAreFoundHoweverTheBytesArriveInReads) {
  const std::string big(200 * 1024, 'b');  // more than one read takes
  const struct {
    const char* name;
    std::vector<std::string> writes;  // id 1 answers; everything before it is an event
    int events;
  } cases[] = {
      {"whole", {Framed(Answer(1, {{"v", "a"}}))}, 0},
      {"events and answer in one write",
       {Framed(Event("E.one", {})) + Framed(Event("E.two", {})) + Framed(Answer(1, {{"v", "a"}}))},
       2},
      {"split inside the JSON",
       {"{\"id\":1,\"res", "ult\":{\"v\":\"a\"}}", std::string(1, '\0')},
       0},
      {"event split across writes",
       {Framed(Event("E.one", {})).substr(0, 5),
        Framed(Event("E.one", {})).substr(5) + Framed(Answer(1, {{"v", "a"}}))},
       1},
      {"larger than a read",
       {Framed(Answer(1, {{"v", "a"}, {"big", QString::fromStdString(big)}}))},
       0},
      {"a message that is no JSON object is skipped",
       {std::string("not json") + '\0' + "[1,2]" + '\0' + Framed(Answer(1, {{"v", "a"}}))},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    Peer([this, &c] {
      ASSERT_TRUE(peer_->ReadCommand());
      for (const std::string& bytes : c.writes) {
        peer_->Write(bytes);
        std::this_thread::sleep_for(20ms);  // so that the pipe is likely to read each alone
      }
    });
    const std::optional<QJsonObject> result = Call("M");
    peerThread_.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value("v").toString(), "a");
    EXPECT_EQ(static_cast<int>(events_.size()), c.events);
    EXPECT_FALSE(pipe_->Closed());
  }
}

TEST_F(DevToolsPipeTest, EventsReachTheHandlerInOrderWhetherBeforeOrAfterTheAnswer) {
  Peer([this] {
    ASSERT_TRUE(peer_->ReadCommand());
    // One before the answer, and one right behind it in the same write.
    peer_->Write(Framed(Event("Target.targetCreated", {{"n", 1}})) + Framed(Answer(1, {})) +
                 Framed(Event("Target.targetDestroyed", {{"targetId", "T"}})));
  });
  ASSERT_TRUE(Call("Target.getTargets"));
  peerThread_.join();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].value("method").toString(), "Target.targetCreated");
  EXPECT_EQ(events_[0].value("params").toObject().value("n").toInt(), 1);
  EXPECT_EQ(events_[1].value("method").toString(), "Target.targetDestroyed");
  EXPECT_EQ(events_[1].value("params").toObject().value("targetId").toString(), "T");
}

// Between calls nobody waits on the pipe, yet what the browser said meanwhile is heard.
TEST_F(DevToolsPipeTest, EventsThatArriveBetweenCallsAreDeliveredOnRequest) {
  peer_->Write(Framed(Event("Target.detachedFromTarget", {{"sessionId", "S"}})) +
               Framed(Event("Inspector.detached", {})));
  pipe_->DeliverEvents();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].value("method").toString(), "Target.detachedFromTarget");
  EXPECT_EQ(events_[1].value("method").toString(), "Inspector.detached");
  pipe_->DeliverEvents();  // nothing more: returns at once, hears nothing twice
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_FALSE(pipe_->Closed());

  peer_->Close();
  pipe_->DeliverEvents();
  EXPECT_TRUE(pipe_->Closed());
}

TEST_F(DevToolsPipeTest, AnErrorAnswerIsNoResult) {
  const struct {
    const char* name;
    QJsonObject answer;
  } cases[] = {
      {"error alone", {{"id", 1}, {"error", QJsonObject{{"code", -32000}, {"message", "No"}}}}},
      {"error of a session",
       {{"id", 1}, {"sessionId", "S"}, {"error", QJsonObject{{"code", -32001}}}}},
      {"error beside a result", {{"id", 1}, {"result", QJsonObject{}}, {"error", QJsonObject{}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    Peer([this, &c] {
      ASSERT_TRUE(peer_->ReadCommand());
      peer_->Write(Framed(c.answer));
    });
    EXPECT_FALSE(Call("Page.navigate"));
    peerThread_.join();
    // An error is an answer: the connection is fine and the next call goes through.
    EXPECT_FALSE(pipe_->Closed());
    Peer([this] {
      ASSERT_TRUE(peer_->ReadCommand());
      peer_->Write(Framed(Answer(2, {{"ok", true}})));
    });
    const std::optional<QJsonObject> next = Call("Page.reload");
    peerThread_.join();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->value("ok").toBool());
  }
}

TEST_F(DevToolsPipeTest, APeerThatNeverAnswersIsGivenUpAtTheDeadlineAndItsLateAnswerIgnored) {
  const auto deadline = Clock::now() + 200ms;
  EXPECT_FALSE(pipe_->Call("Page.navigate", {}, {}, deadline));
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_FALSE(pipe_->Closed());
  ASSERT_TRUE(peer_->ReadCommand());

  // The late answer to the first call comes before the second's and is not taken for it.
  Peer([this] {
    ASSERT_TRUE(peer_->ReadCommand());
    peer_->Write(Framed(Answer(1, {{"which", "late"}})) + Framed(Answer(2, {{"which", "this"}})));
  });
  const std::optional<QJsonObject> second = Call("Page.reload");
  peerThread_.join();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->value("which").toString(), "this");
  EXPECT_TRUE(events_.empty());

  // A deadline already passed gives up without waiting.
  EXPECT_FALSE(pipe_->Call("Page.reload", {}, {}, Clock::now() - 1s));
}

// A closed pipe is noticed at once rather than waited out, and is the end of the connection.
TEST_F(DevToolsPipeTest, APeerThatClosesEndsTheConnection) {
  const struct {
    const char* name;
    std::string last;  // what the peer writes after reading the command, before it closes
    std::size_t events;
  } cases[] = {
      {"after the command", "", 0},
      {"in the middle of the answer", "{\"id\":1,\"result\":{", 0},
      {"after an event", Framed(Event("Target.targetDestroyed", {})), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    Peer([this, &c] {
      ASSERT_TRUE(peer_->ReadCommand());
      peer_->Write(c.last);
      peer_->Close();
    });
    const auto deadline = Clock::now() + 60s;
    EXPECT_FALSE(pipe_->Call("Page.navigate", {}, {}, deadline));
    EXPECT_LT(Clock::now(), deadline);
    peerThread_.join();
    EXPECT_TRUE(pipe_->Closed());
    EXPECT_EQ(events_.size(), c.events);
    // Every later call fails at once.
    EXPECT_FALSE(pipe_->Call("Page.reload", {}, {}, Clock::now() + 60s));
  }
}

// Writing to a socket or pipe whose reader has gone raises SIGPIPE, which would end the program.
TEST_F(DevToolsPipeTest, WritingToAPeerThatHasGoneFailsWithoutEndingTheProgram) {
  peer_->Close();
  EXPECT_FALSE(Call("Page.navigate", 60s));
  EXPECT_TRUE(pipe_->Closed());
}

}  // namespace
}  // namespace tintel::testing
