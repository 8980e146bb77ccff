#include "browser/default_browser.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "browser/chromium_browser.h"
#include "browser/desktop_browser.h"

namespace tintel {

BrowserFactory MakeDefaultBrowserFactory() {
  if (std::optional<std::filesystem::path> executable = FindChromiumOnPath()) {
    ChromiumBrowser::Options options;
    options.executable = std::move(*executable);
    return MakeChromiumFactory(std::move(options));
  }
  return []() -> std::unique_ptr<Browser> { return std::make_unique<DesktopBrowser>(); };
}

}  // namespace tintel
