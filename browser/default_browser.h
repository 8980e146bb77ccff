#pragma once

#include "browser/browser.h"

namespace tintel {

// The browser the preview uses on this machine: a Chromium-family browser from PATH, which we
// can drive; without one, or when it cannot be started, the desktop's default browser, which
// can only be handed a file.
BrowserFactory MakeDefaultBrowserFactory();

// Browsers from first, or from otherwise where first gives none.
BrowserFactory WithFallback(BrowserFactory first, BrowserFactory otherwise);

}  // namespace tintel
