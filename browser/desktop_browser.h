#pragma once

#include <QUrl>

#include <functional>
#include <string>

#include "browser/browser.h"

namespace tintel {

// The desktop's default browser, for machines without a Chromium-family one. A page handed
// to it is out of our reach, so one instance serves one preview: its first Navigate opens
// the file, and every later one fails without opening anything, which makes the preview
// replace it and open the file once more through a fresh instance. Each preview thus opens
// the file once, in a new tab or window.
class DesktopBrowser : public Browser {
 public:
  using Opener = std::function<bool(const QUrl&)>;

  // open hands a URL to the desktop (QDesktopServices::openUrl unless told otherwise).
  explicit DesktopBrowser(Opener open = {});

  bool Navigate(const std::string& path) override;
  // Nothing to do: the desktop shows what it opens.
  bool SetVisible(bool visible) override;
  bool Refresh() override;

 private:
  Opener open_;
  bool opened_ = false;
};

}  // namespace tintel
