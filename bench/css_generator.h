#pragma once

// Large style sheets for the benchmarks, written as real style sheets are: rules of a
// framework's kind (selectors, nesting in @media, comments, url(), gradients, shadows, custom
// properties) whose colours come in the forms and the shares that style sheets shipped with
// Debian hold them (about seven in ten #rrggbb, one in six #rgb, then hsl(), names, rgb() and
// rgba(), and a few #rgba and the newer functions). One colour in ten is FF0000 in some form,
// so that converting it has work to do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tintel::bench {

struct StyleSheetOptions {
  std::size_t bytes = std::size_t{20} << 20;
  std::uint32_t seed = 1;
};

std::string MakeStyleSheet(const StyleSheetOptions& options);

// A style sheet of the given length made of real style sheets' texts, each taken whole in
// turn (and again from the first once all are used).
std::string RepeatStyleSheets(const std::vector<std::string>& sheets, std::size_t bytes);

}  // namespace tintel::bench
