#include "files/document_code_page.h"

#include <optional>
#include <string>

namespace tintel {

CodePage ChooseDocumentCodePage(const Settings& settings, std::ostream& errors) {
  const std::string name = settings.ReadSetting("Document", "Encoding");
  if (name.empty()) return CodePage::Locale();
  if (std::optional<CodePage> named = CodePage::Named(name)) return *named;
  CodePage locale = CodePage::Locale();
  errors << "tintel: unknown encoding \"" << name << "\" in " << settings.FilePath().string()
         << "; using " << locale.Name() << '\n';
  return locale;
}

}  // namespace tintel
