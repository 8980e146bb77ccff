/*
 * Hands one file URL to an opener function and sets opened_ before the call, so a failed open also
 * uses up the instance and later Navigate calls return false.
 */
#include "browser/desktop_browser.h"

#include <QDesktopServices>
#include <QFile>

#include <utility>

namespace tintel {

DesktopBrowser::DesktopBrowser(Opener open) : open_(std::move(open)) {
  if (!open_) open_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool DesktopBrowser::Navigate(const std::string& path) {
  if (opened_) return false;
  opened_ = true;
  return open_(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

bool DesktopBrowser::SetVisible(bool) { return true; }

bool DesktopBrowser::Refresh() { return true; }

}  // namespace tintel
