#include "browser/default_browser.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "browser/chromium_browser.h"
#include "browser/desktop_browser.h"

namespace tintel {

BrowserFactory WithFallback(BrowserFactory first, BrowserFactory otherwise) {
  return [first = std::move(first), otherwise = std::move(otherwise)]() {
    std::unique_ptr<Browser> browser = first();
    return browser ? std::move(browser) : otherwise();
  };
}

BrowserFactory MakeDefaultBrowserFactory() {
  BrowserFactory desktop = []() -> std::unique_ptr<Browser> {
    return std::make_unique<DesktopBrowser>();
  };
  if (std::optional<std::filesystem::path> executable = FindChromiumOnPath()) {
    ChromiumBrowser::Options options;
    options.executable = std::move(*executable);
    // A browser that will not start (a broken install, no display) is as none at all.
    return WithFallback(MakeChromiumFactory(std::move(options)), std::move(desktop));
  }
  return desktop;
}

}  // namespace tintel
