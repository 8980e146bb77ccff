// The CSS written forms: each row's reader (text to 8-bit sRGB, as CSS Color 4 computes it)
// and writer (a new colour in the value's own form), and the round trip through them.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "colour/color_table.h"
#include "colour/css_forms.h"
#include "colour/css_scan.h"

namespace tintel {
namespace {

// Checks the readers and writers of the CSS colour forms by passing short texts through the real
// scan. Two tables of cases pin down single results, one for reading and one for writing; a third
// test varies the place a name stands in. Two loops over pseudo-random codes then write a value
// and either write the starting colour back or read the result again. A value read from a text
// supplies the form row whose writer is called, and that writer gets the same text again, since
// the new value copies its style.
ColorTable Table() { return ColorTable({"FF0000:RED", "FF6347:TOMATO", "000080:NAVY"}); }

// The value standing alone in an SVG fill, where every CSS form may stand.
std::optional<CssValue> ReadAlone(std::string_view text) {
  // The opening markup is 12 characters long, so the start of the value found is 12 and counts
  // from the page, not from the text passed in. Callers therefore use their own text and leave the
  // start alone.
  const std::string page = "<rect fill=\"" + std::string(text) + "\">";
  const auto values = ScanCssValues(page, Table(), CssDocument::kPage);
  // The lengths must match as well, so a text in which only a part reads as a colour counts as no
  // value, just like one holding two colours.
  if (values.size() != 1 || values[0].length != text.size()) return std::nullopt;
  return values[0];
}

// One text and what its reading must give. Alpha and clipping default to an opaque colour inside
// sRGB, so a row names them only where they differ.
struct ReadCase {
  std::string_view text;
  std::string_view code;  // empty: not a colour value
  double alpha = 1;
  bool clipped = false;
};

TEST(CssForms, EachFormReadsAsCssColour4Computes) {
  // Some expected numbers: a short alpha digit is doubled, so the 8 of #F008 is hex 88, or 136 of
  // 255. 50% of 255 is 127.5, which rounds up to 128, hex 80. In hwb(0 60% 60%) white and black
  // exceed 100% together, so they are scaled to 60/120, the grey 808080. Half a turn, 200grad and
  // pi radians are all 180 degrees, cyan.
  const ReadCase cases[] = {
      {"#f00", "FF0000"},
      {"#F008", "FF0000", 136 / 255.0},
      {"#336699", "336699"},
      {"#33669980", "336699", 128 / 255.0},
      {"#ff00f", ""},
      {"#ggg", ""},
      {"red", "FF0000"},
      {"Tomato", "FF6347"},
      {"transparent", ""},
      {"currentColor", ""},
      {"rgb(255, 0, 0)", "FF0000"},
      {"rgb(255 0 0 / 50%)", "FF0000", 0.5},
      {"rgba(255,0,0,.25)", "FF0000", 0.25},
      {"rgb(100% 50% 0%)", "FF8000"},
      {"rgb(300 0 0)", "FF0000", 1, true},
      {"rgb(255, 0 0)", ""},
      {"rgb(255, 0%, 0)", ""},
      {"rgb(none 0 0)", "000000"},
      {"rgb(none, 0, 0)", ""},
      {"rgb(300 0)", ""},
      {"rgb(1 2 3 4)", ""},
      {"rgb(var(--r) 0 0)", ""},
      {"rgb(calc(1) 0 0)", ""},
      {"hsl(0, 100%, 50%)", "FF0000"},
      {"hsl(120deg 100% 25%)", "008000"},
      {"hsl(.5turn 100% 50%)", "00FFFF"},
      {"hsl(200grad 100% 50%)", "00FFFF"},
      {"hsl(3.14159265rad 100% 50%)", "00FFFF"},
      {"hsla(240, 100%, 50%, 0.5)", "0000FF", 0.5},
      {"hsl(120, 100, 50)", ""},
      {"hsl(1e999 0 0)", ""},
      {"hsl(0 0% 0% / none)", "000000", 0},
      {"hwb(0 0% 0%)", "FF0000"},
      {"hwb(0 60% 60%)", "808080"},
      // Lab and LCH are D50 in CSS.
      {"lab(54.29 80.8 69.89)", "FF0000"},
      {"lch(54.29 106.84 40.85)", "FF0000"},
      {"lab(53.2408 80.0925 67.2032)", "FB0007", 1, true},
      {"oklab(0.627955 0.224863 0.125846)", "FF0000"},
      {"oklch(62.7955% 0.257683 29.2339)", "FF0000"},
      {"oklab(100% 0 0)", "FFFFFF"},
      {"lab(50% 0 0)", "777777"},
      {"oklch(0.7 0.4 150)", "00D600", 1, true},
      {"lab(100 0 0 / 20%)", "FFFFFF", 0.2},
      {"color(srgb 1 0 0)", ""},
      {"rgb(255 0 0", ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto value = ReadAlone(c.text);
    // A text that must be refused has no colour to compare, so the row ends here, before the
    // optional is dereferenced.
    if (c.code.empty()) {
      EXPECT_FALSE(value.has_value());
      continue;
    }
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->colour.Code(), c.code);
    EXPECT_NEAR(value->colour.alpha, c.alpha, 1e-9);
    EXPECT_EQ(value->colour.clipped, c.clipped);
  }
}

// A value as it stands, the code asked for, and the exact text expected. The letter case of the
// code matters, because a hex value without letters takes its case from there.
struct WriteCase {
  std::string_view text;
  std::string_view to;
  std::string_view written;
};

TEST(CssForms, EachFormIsWrittenInItsOwnStyle) {
  // The short hex form lasts only while each pair is a doubled digit: 00AA00 fits #0a0, but 00AB00
  // needs six digits, and then an alpha digit 8 widens to 88. In percent, 170 of 255 becomes
  // 66.7%. A grey has no hue of its own, so hsl(30 50% 50%) keeps its 30, and a none stays where
  // the new channel is 0.
  const WriteCase cases[] = {
      {"#f00", "00AA00", "#0a0"},
      {"#F00", "00aa00", "#0A0"},
      {"#f00", "00AB00", "#00ab00"},
      {"#f008", "00AA00", "#0a08"},
      {"#f008", "00AB00", "#00ab0088"},
      {"#FF0000", "00ab00", "#00AB00"},
      {"#000", "00AA00", "#0A0"},
      {"#000", "00aa00", "#0a0"},
      {"#ff000080", "123456", "#12345680"},
      {"rgb(255 0 0 / 50%)", "00AA00", "rgb(0 170 0 / 50%)"},
      {"rgb(255, 0, 0)", "00AA00", "rgb(0, 170, 0)"},
      {"RGBA(255,0,0,.5)", "0000FF", "RGBA(0,0,255,.5)"},
      {"rgb(100% 0% 0%)", "00AA00", "rgb(0% 66.7% 0%)"},
      {"hsl(0, 100%, 50%)", "00AA00", "hsl(120, 100%, 33.3%)"},
      {"hsl(0deg 100% 50% / .5)", "0000FF", "hsl(240deg 100% 50% / .5)"},
      {"hsl(0turn 100% 50%)", "00FFFF", "hsl(0.5turn 100% 50%)"},
      {"hsl(30 50% 50%)", "808080", "hsl(30 0% 50%)"},
      {"hwb(0 0% 0%)", "00FF00", "hwb(120 0% 0%)"},
      {"lab(54.29 80.8 69.89)", "0000FF", "lab(29.57 68.29 -112.03)"},
      {"oklch(62.8% 0.258 29.2)", "00FF00", "oklch(86.6% 0.3 142.5)"},
      {"oklab(0.628 0.225 0.126)", "FFFFFF", "oklab(1 0 0)"},
      {"rgb(none 0 0)", "00AA00", "rgb(none 170 0)"},
      {"red", "00AA00", "#00AA00"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " -> " + std::string(c.to));
    const auto value = ReadAlone(c.text);
    ASSERT_TRUE(value.has_value());
    const CssFormRow& form = value->Form();
    // The target carries the colour for the arithmetic and the code as typed for its letter case;
    // both must come from the same code.
    const auto written =
        form.write(c.text, form, CssPlace::kStyleSheet, CssTarget{*ColourOfCode(c.to), c.to});
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, c.written);
    // What is written reads back as the colour asked for.
    const auto again = ReadAlone(*written);
    ASSERT_TRUE(again.has_value());
    // The code asked for may be in lower case while Code() gives capitals, so it goes through
    // ColourOfCode before the comparison.
    EXPECT_EQ(again->colour.Code(), ColourOfCode(c.to)->Code());
  }
}

TEST(CssForms, ANameBecomesTheCodeWithItsHashWhereItStands) {
  // The row is taken straight from the table of forms, with no scan, so that the place is the only
  // thing that changes between the calls.
  const CssFormRow& name = kCssForms[*CssFormOf(CssFormKind::kName)];
  const CssTarget to{*ColourOfCode("00AA00"), "00AA00"};
  EXPECT_EQ(name.write("red", name, CssPlace::kStyleSheet, to), "#00AA00");
  EXPECT_EQ(name.write("red", name, CssPlace::kSvgAttribute, to), "#00AA00");
  EXPECT_EQ(name.write("red", name, CssPlace::kLegacyAttribute, to), "#00AA00");
  // Behind COLOR, as the plain search converts it.
  EXPECT_EQ(name.write("red", name, CssPlace::kLegacyColorAttribute, to), "00AA00");
}

// #rrggbb to another colour and back gives the bytes it started from, for hex and for rgb()
// with whole numbers, in either case and syntax.
TEST(CssForms, HexAndWholeRgbComeBackByteForByte) {
  // The fixed seed repeats the same codes on each run, so a failure can be reproduced.
  std::mt19937 engine(7);
  std::uniform_int_distribution<int> byte(0, 255);
  auto code = [&] {
    // Six digits and the terminating zero need seven bytes.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", byte(engine), byte(engine), byte(engine));
    return std::string(buffer);
  };
  for (int i = 0; i < 2000; ++i) {
    const std::string start = code();
    const std::string other = code();
    const CssColour a = *ColourOfCode(start);
    char rgbComma[40];
    std::snprintf(rgbComma, sizeof rgbComma, "rgb(%d, %d, %d)", a.r, a.g, a.b);
    char rgbSpace[40];
    std::snprintf(rgbSpace, sizeof rgbSpace, "rgb(%d %d %d / 50%%)", a.r, a.g, a.b);
    std::string lower = "#" + start;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& text :
         {"#" + start, lower, std::string(rgbComma), std::string(rgbSpace)}) {
      SCOPED_TRACE(text + " via " + other);
      const auto value = ReadAlone(text);
      ASSERT_TRUE(value.has_value());
      const CssFormRow& form = value->Form();
      // The first hop writes the other colour over the text; the second starts from that result
      // with the same form row, so comma or space syntax and the 50% alpha have to survive both.
      const auto there =
          form.write(text, form, CssPlace::kStyleSheet, {*ColourOfCode(other), other});
      ASSERT_TRUE(there.has_value());
      // The code typed back as the value had it: a hex value without letters takes the case
      // of the code.
      const std::string typed = text[0] == '#' ? text.substr(1) : start;
      const auto back =
          form.write(*there, form, CssPlace::kStyleSheet, {*ColourOfCode(typed), typed});
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(*back, text);
    }
  }
}

// Every code written into every function reads back as that code: the fewest digits are
// always enough.
TEST(CssForms, EveryFunctionWritesEveryCodeItCanReadBack) {
  std::mt19937 engine(11);
  std::uniform_int_distribution<int> byte(0, 255);
  // Only the style of these texts counts, not their colours: commas or spaces, percentages or
  // plain numbers, the angle unit, an alpha.
  const std::string_view functions[] = {
      "rgb(1 2 3)",          "rgb(1%, 2%, 3%)", "hsl(1, 2%, 3%)",   "hsla(1turn 2% 3% / 1)",
      "hwb(1rad 2% 3%)",     "lab(1 2 3)",      "lch(1% 2% 3grad)", "oklab(0.1 0.2 0.3)",
      "oklch(10% 0.2 30deg)"};
  for (int i = 0; i < 3000; ++i) {
    // The casts are required, as braces do not allow an int to narrow to a byte.
    const CssColour to{static_cast<std::uint8_t>(byte(engine)),
                       static_cast<std::uint8_t>(byte(engine)),
                       static_cast<std::uint8_t>(byte(engine))};
    const std::string code = to.Code();
    for (std::string_view text : functions) {
      SCOPED_TRACE(std::string(text) + " -> " + code);
      const auto value = ReadAlone(text);
      ASSERT_TRUE(value.has_value());
      const CssFormRow& form = value->Form();
      const auto written = form.write(text, form, CssPlace::kStyleSheet, {to, code});
      ASSERT_TRUE(written.has_value());
      const auto again = ReadAlone(*written);
      ASSERT_TRUE(again.has_value()) << *written;
      // This fails if a writer rounds too far. For the channel value 170, 67% would read back as
      // 171, while 66.7% gives 170.085 and so 170 again.
      EXPECT_EQ(again->colour.Code(), code) << *written;
    }
  }
}

}  // namespace
}  // namespace tintel
