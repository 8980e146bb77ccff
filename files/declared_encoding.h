#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/code_page.h"

namespace tintel {

// How far into a document its declared code page is looked for (a browser's 1024 bytes).
inline constexpr std::size_t kDeclarationReach = 1024;

// The code page (an iconv name) that a document declares for itself, found the way a browser
// finds it before it parses a page: a byte-order mark; else, in a style sheet, "@charset
// "...";" at its very start; else, in a page, the first <meta charset=...> or <meta
// http-equiv="Content-Type" content="...; charset=..."> with a known label within the first
// 1024 bytes (comments and the insides of other tags skipped). Nothing when there is none.
std::optional<std::string> DeclaredCodePageName(std::string_view bytes, bool styleSheet);

// The iconv name for a charset label as browsers read it, letter case and surrounding white
// space ignored: "shift_jis", "x-sjis" and "windows-31j" are CP932, "iso-8859-1" and
// "us-ascii" WINDOWS-1252. Nothing for a label browsers do not know either.
std::optional<std::string> CodePageNameForLabel(std::string_view label);

// Whether path names a style sheet (".css", letter case ignored).
bool IsStyleSheetPath(const std::filesystem::path& path);

// The code page a document's own bytes declare (see DeclaredCharset), or fallback when they
// declare none that the system can convert.
CodePage DeclaredCodePage(std::string_view bytes, const std::filesystem::path& path,
                          const CodePage& fallback);

// How documents get their code page: each its own declared one (auto), or one for all.
class DocumentEncoding {
 public:
  // Each document its declared code page, else fallback.
  static DocumentEncoding Auto(CodePage fallback) {
    return DocumentEncoding(std::move(fallback), true);
  }
  // Every document in codePage.
  static DocumentEncoding Forced(CodePage codePage) {
    return DocumentEncoding(std::move(codePage), false);
  }

  bool IsAuto() const { return auto_; }
  // The forced code page, or the one for documents that declare none.
  const CodePage& Fallback() const { return codePage_; }
  CodePage For(std::string_view bytes, const std::filesystem::path& path) const;

 private:
  DocumentEncoding(CodePage codePage, bool isAuto)
      : codePage_(std::move(codePage)), auto_(isAuto) {}
  CodePage codePage_;
  bool auto_;
};

// Whether an encoding name asks for the declared code pages ("auto", letter case ignored).
bool IsAutoEncodingName(std::string_view name);

}  // namespace tintel
