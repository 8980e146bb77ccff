#pragma once

#include <ostream>

#include "files/code_page.h"
#include "files/declared_encoding.h"
#include "files/settings.h"

namespace tintel {

// The code page documents are read and written in: the one named in section "Document",
// key "Encoding" of the settings file (read only, never written), else the locale's. An
// unknown name falls back to the locale's with one line on errors.
CodePage ChooseDocumentCodePage(const Settings& settings, std::ostream& errors);

// How each document gets its code page: the one named in section "Document", key "Encoding",
// for every document; or, when the key is empty or "auto", each document's declared one (see
// DeclaredCodePageName), else the locale's. An unknown name is told on errors as above, and
// the locale's is then used for every document.
DocumentEncoding ChooseDocumentEncoding(const Settings& settings, std::ostream& errors);

}  // namespace tintel
