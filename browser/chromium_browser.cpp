#include "browser/chromium_browser.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "browser/child_process.h"
#include "browser/devtools_pipe.h"
#include "browser/profile_folders.h"

namespace tintel {

namespace {

using Clock = DevToolsPipe::Clock;

// The numbers on which Chromium's --remote-debugging-pipe reads commands and writes answers.
constexpr int kBrowserReadsFd = 3;
constexpr int kBrowserWritesFd = 4;

constexpr auto kRetryInterval = std::chrono::milliseconds(50);

QString ToQString(const std::string& s) { return QString::fromStdString(s); }

std::filesystem::path SystemTempFolder() {
  return std::filesystem::path(QFile::encodeName(QDir::tempPath()).toStdString());
}

// Removes a folder tree; a file still being written as the tree goes can make one pass fail.
void RemoveTree(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!std::filesystem::exists(folder, error)) return;
    std::this_thread::sleep_for(kRetryInterval);
  }
}

// Of the answer to Target.getTargets: the id of the first page, or the empty text.
std::string FirstPage(const QJsonObject& targets) {
  for (const QJsonValue& target : targets.value("targetInfos").toArray()) {
    const QJsonObject info = target.toObject();
    if (info.value("type").toString() == "page")
      return info.value("targetId").toString().toStdString();
  }
  return {};
}

bool HasTarget(const QJsonObject& targets, const std::string& targetId) {
  for (const QJsonValue& target : targets.value("targetInfos").toArray())
    if (target.toObject().value("targetId").toString() == ToQString(targetId)) return true;
  return false;
}

}  // namespace

ChromiumBrowser::ChromiumBrowser(const Options& options) : options_(options) {}

ChromiumBrowser::~ChromiumBrowser() {
  // In this order: the profile may only go once nothing of the browser can write to it.
  pipe_.reset();
  process_.reset();
  if (!profile_.empty()) RemoveTree(profile_);
}

std::unique_ptr<ChromiumBrowser> ChromiumBrowser::Start(const Options& options) {
  std::unique_ptr<ChromiumBrowser> browser(new ChromiumBrowser(options));
  if (!browser->Launch() || !browser->AttachToPage()) return nullptr;
  return browser;
}

std::unique_ptr<ChromiumBrowser> ChromiumBrowser::Attach(int readFd, int writeFd,
                                                         const Options& options) {
  std::unique_ptr<ChromiumBrowser> browser(new ChromiumBrowser(options));
  browser->attached_ = true;
  browser->pipe_ = std::make_unique<DevToolsPipe>(readFd, writeFd);
  browser->FollowPageEvents();
  if (!browser->AttachToPage()) return nullptr;
  return browser;
}

void ChromiumBrowser::FollowPageEvents() {
  pipe_->SetEventHandler([this](const QJsonObject& event) {
    const QString method = event.value("method").toString();
    const QJsonObject params = event.value("params").toObject();
    if ((method == "Target.detachedFromTarget" &&
         params.value("sessionId").toString() == ToQString(sessionId_)) ||
        (method == "Target.targetDestroyed" &&
         params.value("targetId").toString() == ToQString(targetId_)))
      pageClosed_ = true;
  });
}

bool ChromiumBrowser::Launch() {
  if (access(options_.executable.c_str(), X_OK) != 0) return false;

  const std::filesystem::path parent =
      options_.profileParent.empty() ? SystemTempFolder() : options_.profileParent;
  // Profiles of ours that a killed program left behind go first (where a long parent sends
  // the profile to /tmp, those there too).
  RemoveStaleProfiles(parent);
  std::optional<std::filesystem::path> profile = MakeProfileFolder(parent);
  if (!profile) return false;
  profile_ = std::move(*profile);
  if (profile_.parent_path() != parent) RemoveStaleProfiles(profile_.parent_path());

  int toBrowser[2];
  int fromBrowser[2];
  if (pipe2(toBrowser, O_CLOEXEC) != 0) return false;
  if (pipe2(fromBrowser, O_CLOEXEC) != 0) {
    close(toBrowser[0]);
    close(toBrowser[1]);
    return false;
  }
  pipe_ = std::make_unique<DevToolsPipe>(fromBrowser[0], toBrowser[1]);
  FollowPageEvents();

  std::vector<std::string> arguments = {
      options_.executable.string(), "--no-first-run",
      "--no-default-browser-check", "--disable-background-networking",
      "--disable-component-update", "--disable-sync",
      "--remote-debugging-pipe",    "--user-data-dir=" + profile_.string(),
  };
  // Chromium refuses to run as root with its sandbox.
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  if (options_.headless) arguments.push_back("--headless");
  arguments.push_back("about:blank");

  // Chromium keeps its own temporary folders (the single-instance socket among them) in
  // TMPDIR and leaves them behind when it is killed; inside the profile they go with it. The
  // profile's path is short enough for the socket (MakeProfileFolder).
  const std::filesystem::path temporary = profile_ / "tmp";
  std::error_code made;
  std::filesystem::create_directory(temporary, made);
  std::vector<std::string> environment;
  if (!made) environment.push_back("TMPDIR=" + temporary.string());

  process_ = ChildProcess::Start(
      arguments, {{toBrowser[0], kBrowserReadsFd}, {fromBrowser[1], kBrowserWritesFd}},
      environment);
  // Only the browser holds these ends now, so its end of the pipe closes when it ends.
  close(toBrowser[0]);
  close(fromBrowser[1]);
  return process_ != nullptr;
}

bool ChromiumBrowser::AttachToPage() {
  const auto deadline = Clock::now() + options_.startTimeout;
  while (targetId_.empty()) {
    if (Gone() || Clock::now() >= deadline) return false;
    if (const auto targets = pipe_->Call("Target.getTargets", {}, {}, deadline))
      targetId_ = FirstPage(*targets);
    if (targetId_.empty()) std::this_thread::sleep_for(kRetryInterval);
  }
  const auto attached = pipe_->Call(
      "Target.attachToTarget", QJsonObject{{"targetId", ToQString(targetId_)}, {"flatten", true}},
      {}, Clock::now() + options_.callTimeout);
  if (!attached) return false;
  sessionId_ = attached->value("sessionId").toString().toStdString();
  return !sessionId_.empty();
}

bool ChromiumBrowser::Gone() {
  if (pipe_) pipe_->DeliverEvents();
  // An attached browser has no process of ours: its connection alone tells.
  const bool ended = attached_ ? false : (!process_ || process_->HasEnded());
  return !pipe_ || pipe_->Closed() || pageClosed_ || ended;
}

pid_t ChromiumBrowser::pid() const { return process_ ? process_->pid() : 0; }

bool ChromiumBrowser::Navigate(const std::string& path) {
  if (Gone()) return false;
  const QUrl url =
      QUrl::fromLocalFile(QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath());
  return pipe_
      ->Call("Page.navigate", QJsonObject{{"url", url.toString(QUrl::FullyEncoded)}},
             ToQString(sessionId_), Clock::now() + options_.callTimeout)
      .has_value();
}

bool ChromiumBrowser::Refresh() {
  if (Gone()) return false;
  return pipe_
      ->Call("Page.reload", QJsonObject{{"ignoreCache", true}}, ToQString(sessionId_),
             Clock::now() + options_.callTimeout)
      .has_value();
}

bool ChromiumBrowser::SetVisible(bool visible) {
  if (Gone()) return false;
  const QJsonObject target{{"targetId", ToQString(targetId_)}};
  const auto window =
      pipe_->Call("Browser.getWindowForTarget", target, {}, Clock::now() + options_.callTimeout);
  auto setWindowState = [&](const char* state) {
    if (!window) return false;
    const QJsonObject params{{"windowId", window->value("windowId")},
                             {"bounds", QJsonObject{{"windowState", state}}}};
    return pipe_->Call("Browser.setWindowBounds", params, {}, Clock::now() + options_.callTimeout)
        .has_value();
  };
  if (!visible) return setWindowState("minimized");

  if (window && window->value("bounds").toObject().value("windowState").toString() == "minimized")
    setWindowState("normal");
  const bool front = pipe_
                         ->Call("Page.bringToFront", {}, ToQString(sessionId_),
                                Clock::now() + options_.callTimeout)
                         .has_value();
  pipe_->Call("Target.activateTarget", target, {}, Clock::now() + options_.callTimeout);
  return front;
}

std::optional<std::string> ChromiumBrowser::Evaluate(const std::string& expression) {
  if (Gone()) return std::nullopt;
  const auto answer =
      pipe_->Call("Runtime.evaluate",
                  QJsonObject{{"expression", ToQString(expression)}, {"returnByValue", true}},
                  ToQString(sessionId_), Clock::now() + options_.callTimeout);
  if (!answer || answer->contains("exceptionDetails")) return std::nullopt;
  const QJsonObject result = answer->value("result").toObject();
  if (!result.contains("value")) return result.value("type").toString().toStdString();
  const QJsonValue value = result.value("value");
  if (value.isString()) return value.toString().toStdString();
  // A bare value has no JSON document of its own in Qt; write it inside an array.
  const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return json.mid(1, json.size() - 2).toStdString();
}

bool ChromiumBrowser::ClosePage() {
  const auto deadline = Clock::now() + options_.callTimeout;
  const QJsonObject target{{"targetId", ToQString(targetId_)}};
  // A page in the middle of loading can let a close go unheeded, so it is asked again until
  // it has gone (or the pipe has, which also closes it).
  while (!Gone() && Clock::now() < deadline) {
    if (!pipe_->Call("Target.closeTarget", target, {}, deadline)) break;
    for (int check = 0; check < 10 && !pageClosed_; ++check) {
      const auto targets = pipe_->Call("Target.getTargets", {}, {}, deadline);
      if (!targets) break;
      if (!HasTarget(*targets, targetId_))
        pageClosed_ = true;
      else
        std::this_thread::sleep_for(kRetryInterval);
    }
  }
  return Gone();
}

std::optional<std::filesystem::path> FindChromium(
    const std::vector<std::filesystem::path>& folders) {
  for (const char* name :
       {"chromium", "chromium-browser", "google-chrome-stable", "google-chrome"}) {
    for (const std::filesystem::path& folder : folders) {
      const std::filesystem::path candidate = folder / name;
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> FindChromiumOnPath() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::vector<std::filesystem::path> folders;
  const std::string_view all(path);
  for (std::size_t start = 0; start <= all.size();) {
    const std::size_t end = std::min(all.find(':', start), all.size());
    // An empty entry would mean the current folder, which is no place to start a browser from.
    if (end > start) folders.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return FindChromium(folders);
}

BrowserFactory MakeChromiumFactory(ChromiumBrowser::Options options) {
  return [options = std::move(options)]() -> std::unique_ptr<Browser> {
    return ChromiumBrowser::Start(options);
  };
}

}  // namespace tintel
