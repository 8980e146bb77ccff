// The after colour as an input method types it: full-width letters and digits count as
// their ASCII forms; nothing else about the code test changes.

#include <gtest/gtest.h>

#include <string>

#include "colour/colour_code.h"

namespace tintel {
namespace {

struct Case {
  const char* typed;
  const char* normalised;
  bool code;
};

TEST(FullWidthCode, TakenAsAscii) {
  const Case cases[] = {
      {"ＦＦ００００", "FF0000", true},
      {"ｆｆ００ｆｆ", "FF00FF", true},     // full-width lower case is upper-cased too
      {"ＦＦ00ｆf", "FF00FF", true},        // mixed widths
      {"  ＧＧＧＧＧＧ ", "GGGGGG", true},  // letters beyond F pass as they always did
      {"０１２３４５", "012345", true},
      {"ＦＦ０００", "FF000", false},      // five characters
      {"ＦＦ　０００", "FF　000", false},  // an ideographic space is no digit
      {"　ＦＦ０００", "　FF000", false},  // nor trimmed like a space
      {"ＦＦ－０００", "FF－000", false},  // other full-width signs stay as they are
      {"#FF0000", "#FF0000", false},
  };
  for (const Case& c : cases) {
    const std::string normalised = NormaliseCodeText(c.typed);
    EXPECT_EQ(normalised, c.normalised) << c.typed;
    EXPECT_EQ(IsColourCode(normalised), c.code) << c.typed;
  }
}

TEST(FullWidthCode, PaintsAsTheAsciiCode) {
  EXPECT_EQ(PaintColor(NormaliseCodeText("ＦＦ００００")), PaintColor("FF0000"));
  EXPECT_EQ(PaintColor(NormaliseCodeText("１Ａ２Ｂ３Ｃ")), ScreenColour{0x3C2B1A});
}

TEST(FullWidthCode, NeighboursOfTheRangesAreKept) {
  // U+FF0F, U+FF1A, U+FF20, U+FF3B, U+FF40, U+FF5B: just outside digits and letters.
  for (const char* sign : {"／", "：", "＠", "［", "｀", "｛"}) {
    EXPECT_EQ(NormaliseCodeText(sign), sign);
  }
}

}  // namespace
}  // namespace tintel
