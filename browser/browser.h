#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tintel {

// The browser the preview drives: one window (or page) that is sent to a file, shown and
// reloaded. Every call reports whether it worked; a failed Navigate means the browser is gone.
class Browser {
 public:
  virtual ~Browser();

  // Shows the file at path (a plain file-system path).
  virtual bool Navigate(const std::string& path) = 0;
  virtual bool SetVisible(bool visible) = 0;
  virtual bool Refresh() = 0;
};

// Creates a new browser instance each time it is called, never attaching to a running one;
// nullptr when no browser could be created.
using BrowserFactory = std::function<std::unique_ptr<Browser>()>;

}  // namespace tintel
