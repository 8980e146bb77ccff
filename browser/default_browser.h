#pragma once

#include "browser/browser.h"

namespace tintel {

// The browser the preview uses on this machine: a Chromium-family browser from PATH, which we
// can drive; without one, the desktop's default browser, which can only be handed a file.
BrowserFactory MakeDefaultBrowserFactory();

}  // namespace tintel
