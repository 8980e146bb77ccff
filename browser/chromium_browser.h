#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser.h"

namespace tintel {

class ChildProcess;
class DevToolsPipe;

// A Chromium-family browser of its own: a new process with a fresh temporary profile,
// driven over the DevTools protocol on a pipe (no network port). It counts as gone when its
// process has ended, the pipe has closed or its page has been closed. Dropping it ends the
// process and removes the profile.
class ChromiumBrowser : public Browser {
 public:
  struct Options {
    std::filesystem::path executable;
    bool headless = false;
    // Where the temporary profile folder is made; empty: the system's temporary folder.
    std::filesystem::path profileParent;
    // The longest wait for one answer, and for the browser to come up.
    std::chrono::milliseconds callTimeout{5000};
    std::chrono::milliseconds startTimeout{15000};
  };

  // nullptr when the browser cannot be started or does not offer a page in time.
  static std::unique_ptr<ChromiumBrowser> Start(const Options& options);
  // A browser already running at the other end of a DevTools connection (readFd, writeFd,
  // both taken over), with no process or profile of ours: a fake peer in tests. It counts as
  // gone when the connection closes or its page does. nullptr when it offers no page in time.
  static std::unique_ptr<ChromiumBrowser> Attach(int readFd, int writeFd, const Options& options);

  ~ChromiumBrowser() override;

  bool Navigate(const std::string& path) override;
  bool SetVisible(bool visible) override;
  bool Refresh() override;

  // The page's value of a JavaScript expression: a string as it is, anything else as JSON;
  // nothing when it throws or the browser does not answer.
  std::optional<std::string> Evaluate(const std::string& expression);

  // Closes the page, as the user closing its tab would.
  bool ClosePage();

  pid_t pid() const;
  const std::filesystem::path& ProfileFolder() const { return profile_; }

 private:
  explicit ChromiumBrowser(const Options& options);
  bool Launch();
  // Hears of the page's closing from the browser's events.
  void FollowPageEvents();
  bool AttachToPage();
  // Hears first what the browser has said since the last call (the page may have closed).
  bool Gone();

  Options options_;
  std::filesystem::path profile_;
  std::unique_ptr<ChildProcess> process_;
  std::unique_ptr<DevToolsPipe> pipe_;
  std::string targetId_;
  std::string sessionId_;
  bool pageClosed_ = false;
  bool attached_ = false;  // Attach: no process of ours
};

// The first of chromium, chromium-browser, google-chrome-stable and google-chrome that is an
// executable file in one of folders; nothing when there is none.
std::optional<std::filesystem::path> FindChromium(
    const std::vector<std::filesystem::path>& folders);
// The same on PATH.
std::optional<std::filesystem::path> FindChromiumOnPath();

// New ChromiumBrowser instances started with options.
BrowserFactory MakeChromiumFactory(ChromiumBrowser::Options options);

}  // namespace tintel
