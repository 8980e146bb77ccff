/*
 * Makes long CSS texts, either invented from fixed tables and a seeded random engine or by
 * repeating sheets it is given. For an invented sheet, a writer appends one piece after another to
 * a single string until the length is reached: a comment, an @media block of rules, or a rule,
 * whose declarations ask for colours as they need them. The draws come from one engine in
 * sequence, so adding, dropping or moving a draw changes the text that follows it for the same
 * seed. Repeating sheets uses no randomness.
 */
#include "bench/css_generator.h"

#include <array>
#include <cstdio>
#include <random>

namespace tintel::bench {

namespace {

// The sizes of these tables are written out by hand: a list shorter than its size still compiles
// and leaves empty entries at the end, which the writer would then draw.
constexpr std::array<std::string_view, 24> kSelectors = {".btn",
                                                         ".btn-primary:hover",
                                                         "a:not(.nav-link)",
                                                         "#header .logo",
                                                         ".card > .card-body",
                                                         "input[type=\"text\"]:focus",
                                                         ".table-striped tbody tr:nth-of-type(odd)",
                                                         "body",
                                                         "h1, h2, h3",
                                                         ".alert-danger",
                                                         ".navbar-dark .navbar-nav .nav-link",
                                                         "pre code",
                                                         ".sidebar ul li a",
                                                         ".modal-backdrop.show",
                                                         "::selection",
                                                         ".badge",
                                                         "blockquote p::before",
                                                         ".footer a:visited",
                                                         ".form-control:disabled",
                                                         "td.highlight",
                                                         ".tooltip-inner",
                                                         ".dropdown-item.active",
                                                         "kbd",
                                                         ".list-group-item + .list-group-item"};

// Declarations without a colour, as most of a style sheet is.
constexpr std::array<std::string_view, 22> kPlain = {
    "display: inline-block",
    "margin: 0 auto",
    "padding: .375rem .75rem",
    "font-family: -apple-system, \"Segoe UI\", Roboto, \"Helvetica Neue\", Arial, sans-serif",
    "font-size: 1rem",
    "line-height: 1.5",
    "font-weight: 400",
    "text-align: center",
    "vertical-align: middle",
    "border-radius: .25rem",
    "transition: color .15s ease-in-out, background-color .15s ease-in-out",
    "white-space: nowrap",
    "position: relative",
    "z-index: 1050",
    "background-image: url(\"../img/sprite.png#icons\")",
    "background-position: right calc(.375em + .1875rem) center",
    "width: 100%",
    "max-width: 540px",
    "overflow: hidden",
    "cursor: pointer",
    "-webkit-user-select: none",
    "content: \"\\2014 \\00A0\"",
};

// Declarations with colours: @ stands for a colour.
constexpr std::array<std::string_view, 16> kColoured = {
    "color: @",
    "background-color: @",
    "border: 1px solid @",
    "border-color: @",
    "background: @",
    "border-bottom: 1px solid @",
    "box-shadow: 0 0 0 .2rem @",
    "box-shadow: inset 0 1px 2px @, 0 1px 0 @",
    "text-shadow: 0 1px 0 @",
    "outline: 2px dotted @",
    "background-image: linear-gradient(to bottom, @ 0, @ 100%)",
    "--bs-primary: @",
    "fill: @",
    "stroke: @",
    "caret-color: @",
    "text-decoration-color: @",
};

// Drawn when the colour was not chosen to be red. "red" is in here too, which adds about 3 in
// 1,000 colours to the one in ten (40 / 1,000 × 9 / 10 × 1 / 12).
constexpr std::array<std::string_view, 12> kNames = {"white", "black",  "red",    "gray",
                                                     "navy",  "silver", "orange", "green",
                                                     "blue",  "yellow", "maroon", "teal"};

// Two of these hold text shaped like a colour, #fff and #1234, where no declaration uses it. Each
// ends its line, so the next piece starts on a new one.
constexpr std::array<std::string_view, 5> kComments = {
    "/* Buttons\n   ========================================================================== "
    "*/\n",
    "/* stylelint-disable-next-line selector-no-qualifying-type */\n",
    "/*! normalize.css v8.0.1 | MIT License | github.com/necolas/normalize.css */\n",
    "/* color: #fff; was too bright on dark backgrounds */\n",
    "/* Rebooted links: see #1234 */\n",
};

class SheetWriter {
 public:
  explicit SheetWriter(std::uint32_t seed) : engine_(seed) {}

  // Both ends are included, so an index into a table is drawn up to size() - 1. lo must not be
  // above hi.
  std::size_t Uniform(std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(engine_);
  }

  // Red is settled first and the form after it, out of 1,000: 690 six-digit, 160 three-digit, 80
  // hsl, 40 names, 15 rgba, 10 rgb, 3 four-digit and 2 oklch. The shares are the gaps between the
  // limits below, so moving one limit changes two forms.
  std::string Colour() {
    const bool red = Uniform(0, 9) == 0;
    const int r = red ? 255 : static_cast<int>(Uniform(0, 255));
    const int g = red ? 0 : static_cast<int>(Uniform(0, 255));
    const int b = red ? 0 : static_cast<int>(Uniform(0, 255));
    char buffer[64];
    const std::size_t form = Uniform(0, 999);
    if (form < 690) {
      std::snprintf(buffer, sizeof buffer, Uniform(0, 4) == 0 ? "#%02X%02X%02X" : "#%02x%02x%02x",
                    r, g, b);
    } else if (form < 850) {
      // The shift keeps the high hex digit of each channel: 255 gives f and 0 gives 0, so red
      // comes out as #f00.
      std::snprintf(buffer, sizeof buffer, "#%x%x%x", r >> 4, g >> 4, b >> 4);
    } else if (form < 930) {
      // Drawn afresh and not converted from r, g and b; for red, hue 0 at 100% and 50% is exactly
      // FF0000.
      const int h = red ? 0 : static_cast<int>(Uniform(0, 359));
      const int s = red ? 100 : static_cast<int>(Uniform(0, 100));
      const int l = red ? 50 : static_cast<int>(Uniform(0, 100));
      if (Uniform(0, 1) == 0) {
        std::snprintf(buffer, sizeof buffer, "hsl(%d, %d%%, %d%%)", h, s, l);
      } else {
        std::snprintf(buffer, sizeof buffer, "hsl(%d %d%% %d%% / .%d)", h, s, l,
                      static_cast<int>(Uniform(1, 9)));
      }
    } else if (form < 970) {
      if (red) return Uniform(0, 1) == 0 ? "red" : "Red";
      return std::string(kNames[Uniform(0, kNames.size() - 1)]);
    } else if (form < 985) {
      std::snprintf(buffer, sizeof buffer, "rgba(%d, %d, %d, .%d)", r, g, b,
                    static_cast<int>(Uniform(1, 9)));
    } else if (form < 995) {
      std::snprintf(buffer, sizeof buffer, "rgb(%d %d %d)", r, g, b);
    } else if (form < 998) {
      std::snprintf(buffer, sizeof buffer, "#%x%x%x%x", r >> 4, g >> 4, b >> 4,
                    static_cast<int>(Uniform(0, 15)));
    } else {
      // The one form that ignores red. The two-digit padding matters: a draw of 5 has to give
      // 0.05, not 0.5.
      std::snprintf(buffer, sizeof buffer, "oklch(%d%% 0.%02d %d)",
                    static_cast<int>(Uniform(0, 100)), static_cast<int>(Uniform(0, 30)),
                    static_cast<int>(Uniform(0, 359)));
    }
    return buffer;
  }

  void Declaration(std::string& out, std::string_view indent) {
    out += indent;
    if (Uniform(0, 99) < 40) {
      const std::string_view templ = kColoured[Uniform(0, kColoured.size() - 1)];
      // Each @ takes a colour of its own, so a gradient gets two separate draws.
      for (char c : templ) {
        if (c == '@') {
          out += Colour();
        } else {
          out += c;
        }
      }
    } else {
      out += kPlain[Uniform(0, kPlain.size() - 1)];
    }
    out += Uniform(0, 19) == 0 ? " !important;\n" : ";\n";
  }

  void Rule(std::string& out, std::string_view indent) {
    out += indent;
    out += kSelectors[Uniform(0, kSelectors.size() - 1)];
    out += " {\n";
    const std::string inner = std::string(indent) + "  ";
    // The count is drawn once, as the loop starts, and is at least 1, so no rule is empty.
    for (std::size_t i = Uniform(1, 8); i > 0; --i) Declaration(out, inner);
    out += indent;
    out += "}\n\n";
  }

  // Of 100 pieces about 8 are comments, 6 @media blocks and 86 plain rules. Each closes the braces
  // it opens, so the sheet is balanced wherever the caller stops.
  void Piece(std::string& out) {
    const std::size_t kind = Uniform(0, 99);
    if (kind < 8) {
      out += kComments[Uniform(0, kComments.size() - 1)];
    } else if (kind < 14) {
      out += "@media (min-width: 768px) {\n";
      for (std::size_t i = Uniform(1, 4); i > 0; --i) Rule(out, "  ");
      out += "}\n\n";
    } else {
      Rule(out, "");
    }
  }

 private:
  std::mt19937 engine_;
};

}  // namespace

// The length is a minimum: the last piece is never cut, and the fixed opening is written even for
// 0 bytes.
std::string MakeStyleSheet(const StyleSheetOptions& options) {
  SheetWriter writer(options.seed);
  std::string out;
  out.reserve(options.bytes + 4096);
  out += "@charset \"UTF-8\";\n:root {\n  --bs-blue: #0d6efd;\n  --bs-font: system-ui;\n}\n\n";
  while (out.size() < options.bytes) writer.Piece(out);
  return out;
}

std::string RepeatStyleSheets(const std::vector<std::string>& sheets, std::size_t bytes) {
  std::string out;
  // Without this, the remainder below would divide by zero.
  if (sheets.empty()) return out;
  out.reserve(bytes + 4096);
  // Sheets of 3 and 5 bytes with 11 asked for give 4, then 10, then the first again for 14, each
  // with its newline.
  for (std::size_t i = 0; out.size() < bytes; i = (i + 1) % sheets.size()) {
    out += sheets[i];
    // Keeps the end of one sheet apart from the start of the next, and lets the loop end even when
    // the sheets are all empty.
    out += '\n';
  }
  return out;
}

}  // namespace tintel::bench
