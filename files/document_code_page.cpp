/*
 * Turns the encoding setting into one code page, or into a rule applied per document; an unknown
 * name is reported on the stream and never stops the caller.
 */
#include "files/document_code_page.h"

#include <optional>
#include <string>

#include "messages/messages.h"

namespace tintel {

CodePage ChooseDocumentCodePage(const Settings& settings, std::ostream& errors) {
  const std::string name = settings.ReadSetting("Document", "Encoding");
  if (name.empty()) return CodePage::Locale();
  if (std::optional<CodePage> named = CodePage::Named(name)) return *named;
  CodePage locale = CodePage::Locale();
  errors << messages::kProgramPrefix
         << messages::UnknownSettingsEncoding(name, settings.FilePath(), locale.Name()) << '\n';
  return locale;
}

DocumentEncoding ChooseDocumentEncoding(const Settings& settings, std::ostream& errors) {
  const std::string name = settings.ReadSetting("Document", "Encoding");
  // Tested before the lookup by name, so "auto" is not taken for a code page; the locale's serves
  // only documents that declare none.
  if (name.empty() || IsAutoEncodingName(name)) return DocumentEncoding::Auto(CodePage::Locale());
  if (std::optional<CodePage> named = CodePage::Named(name))
    return DocumentEncoding::Forced(*std::move(named));
  // Kept in a variable because the message needs its name before the move below.
  CodePage locale = CodePage::Locale();
  errors << messages::kProgramPrefix
         << messages::UnknownSettingsEncoding(name, settings.FilePath(), locale.Name()) << '\n';
  return DocumentEncoding::Forced(std::move(locale));
}

}  // namespace tintel
