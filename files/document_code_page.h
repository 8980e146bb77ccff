#pragma once

#include <ostream>

#include "files/code_page.h"
#include "files/settings.h"

namespace tintel {

// The code page documents are read and written in: the one named in section "Document",
// key "Encoding" of the settings file (read only, never written), else the locale's. An
// unknown name falls back to the locale's with one line on errors.
CodePage ChooseDocumentCodePage(const Settings& settings, std::ostream& errors);

}  // namespace tintel
