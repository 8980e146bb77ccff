#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tintel {

// The preview file lies apart from the page, so a page's relative links, style sheets,
// scripts and images would be looked for beside the preview file. Its copy of the page gets a
// <base> naming the page's own folder, which every browser honours, the desktop's default one
// too; the page and its folder are not touched.

// Where the <base> goes in a page's bytes (any code page that writes ASCII as ASCII): just
// after the <head> tag, else after the <html> tag, else after the <!DOCTYPE>, else at the
// start. Nothing when the page has a <base href> of its own, which stays the one that counts.
std::optional<std::size_t> BaseGoesAt(std::string_view page);

// The tag naming the folder of the page at documentPath, as a file URL.
std::string BaseTagFor(const QString& documentPath);

}  // namespace tintel
