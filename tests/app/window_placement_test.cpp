/*
 * Checks how saved settings texts become window positions and sizes in twips, and how those are
 * written back at shut-down. Two tables feed raw texts to PlacePalette and PlaceSource against one
 * fixed screen, so each expected value can be worked out by hand from the shared constants. Single
 * tests then cover windows wider than the screen and the pixel limit on a side. The last group
 * goes through a real tintel.ini in a temporary folder, where the same placement functions read
 * from a Settings object and the two write functions fill the file.
 */
#include "app/shell/window_placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/temp_folder.h"

namespace tintel {

// How failures print the placement types; GoogleTest finds these beside the types.
void PrintTo(const PointTwips& p, std::ostream* os) {
  *os << "(" << p.left << ", " << p.top << ")";
}
void PrintTo(const SizeTwips& s, std::ostream* os) { *os << s.width << " x " << s.height; }

}  // namespace tintel

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// A 1280 x 720 pixel screen at 96 dots per inch.
constexpr double kTwipsPerPixel = 15;
constexpr ScreenTwips kScreen{19200, 10800};
constexpr SizeTwips kPalette{1740, 4500};
constexpr SizeTwips kDesignedSource{5940, 4800};
// The longest side that is accepted: 32767 pixels. The tables test this value and the one a single
// twip above it.
constexpr double kMaxSide = 32767 * kTwipsPerPixel;  // 491505

struct PaletteCase {
  // Also becomes the last part of the test's name, so GoogleTest needs it to be unique in its
  // table and made of letters, digits and underscores only.
  const char* name;
  PaletteTexts texts;
  // The place after clamping, not the numbers as read: "-500" is expected as 0.
  PointTwips expected;
};

void PrintTo(const PaletteCase& c, std::ostream* os) {
  *os << c.name << ": SLeft=\"" << c.texts.left << "\" STop=\"" << c.texts.top << "\"";
}

class PlacePaletteTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PlacePaletteTest, Places) {
  const PaletteCase& c = GetParam();
  EXPECT_EQ(PlacePalette(c.texts, kScreen, kPalette), c.expected);
}

// A stored place counts only if both texts are non-empty; otherwise the palette goes to 0, 0. Each
// text is read as far as it makes a number, skipping spaces: "12abc" gives 12, "1 2 0" gives 120
// and "abc" gives 0. "- 60" reads as -60, and the clamp then makes it 0. The room left by the
// palette is 19200 - 1740 = 17460 across and 10800 - 4500 = 6300 down, so JustInsideKept sits
// exactly on the limit and 99999 is brought back to it.
INSTANTIATE_TEST_SUITE_P(
    Table, PlacePaletteTest,
    ::testing::Values(
        PaletteCase{"NoSettings", {"", ""}, {0, 0}},
        PaletteCase{"LeftWithoutTopIgnored", {"3000", ""}, {0, 0}},
        PaletteCase{"TopWithoutLeftIgnored", {"", "3000"}, {0, 0}},
        PaletteCase{"Stored", {"3000", "1500"}, {3000, 1500}},
        PaletteCase{"NegativeLeftToZero", {"-500", "200"}, {0, 200}},
        PaletteCase{"NegativeTopToZero", {"200", "-500"}, {200, 0}},
        PaletteCase{"BeyondScreenToRightAndBottomEdge",
                    {"99999", "99999"},
                    {kScreen.width - kPalette.width, kScreen.height - kPalette.height}},
        PaletteCase{"JustInsideKept", {"17460", "6300"}, {17460, 6300}},
        PaletteCase{"NotANumberIsZero", {"abc", "12abc"}, {0, 12}},
        PaletteCase{"SpacesInsideSkipped", {"1 2 0", "- 60"}, {120, 0}},
        PaletteCase{"HexAndOctal", {"&H40", "&O17"}, {64, 15}},
        PaletteCase{
            "InfiniteValuesClamped", {"1e400", "-1e400"}, {kScreen.width - kPalette.width, 0}},
        PaletteCase{"HugeFiniteClamped",
                    {"1e39", "1e39"},
                    {kScreen.width - kPalette.width, kScreen.height - kPalette.height}}),
    [](const ::testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

TEST(PlacePalette, WiderThanScreenEndsOnRightEdge) {
  // The left is first raised to 0, then lowered to the (negative) room.
  const SizeTwips wide{20000, 12000};
  // The room is 19200 - 20000 = -800 across and 10800 - 12000 = -1200 down. With the two clamps in
  // the other order both results would be 0.
  EXPECT_EQ(PlacePalette(PaletteTexts{"5000", "5000"}, kScreen, wide), (PointTwips{-800, -1200}));
  EXPECT_EQ(PlacePalette(PaletteTexts{"-5000", ""}, kScreen, wide), (PointTwips{-800, -1200}));
}

struct SourceCase {
  const char* name;
  SourceTexts texts;
  PointTwips position;
  // Empty when the designed size is to stay, which is a different result from a size that happens
  // to equal it.
  std::optional<SizeTwips> size;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name << ": MLeft=\"" << c.texts.left << "\" MTop=\"" << c.texts.top << "\" MWidth=\""
      << c.texts.width << "\" MHeight=\"" << c.texts.height << "\"";
}

class PlaceSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(PlaceSourceTest, PlacesAndSizes) {
  const SourceCase& c = GetParam();
  const SourcePlacement placement =
      PlaceSource(c.texts, kScreen, kPalette.width, kDesignedSource, kTwipsPerPixel);
  // Size and position are checked apart with EXPECT, so a wrong size, which also shifts the clamp,
  // shows both effects in one run.
  EXPECT_EQ(placement.size, c.size);
  EXPECT_EQ(placement.position, c.position);
}

// The furthest place for a source window that keeps its designed size; rows that set a size work
// out their own room.
constexpr double kRoomLeft = kScreen.width - kDesignedSource.width;   // 13260
constexpr double kRoomTop = kScreen.height - kDesignedSource.height;  // 6000

// A size is taken only if both texts are non-empty, and then each side is judged alone: a bad one
// falls back to the designed side while the other is kept. If neither can be taken, no size is
// given at all. Zero, negative and non-numeric sides are bad, and so are those that leave single
// precision: 1e39 is above its largest value, about 3.4e38, and 1e-50 rounds to 0. A side of
// 491505 twips is taken and puts the left at 19200 - 491505 = -472305, while 491506 falls back to
// 5940, which fits at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaceSourceTest,
    ::testing::Values(
        SourceCase{"NoSettingsRightOfPalette", {"", "", "", ""}, {kPalette.width, 0}, {}},
        SourceCase{"LeftWithoutTopIsDefaultPlace", {"3000", "", "", ""}, {kPalette.width, 0}, {}},
        SourceCase{"Stored", {"3000", "1500", "8000", "6000"}, {3000, 1500}, SizeTwips{8000, 6000}},
        SourceCase{
            "WidthWithoutHeightKeepsDesignedSize", {"3000", "1500", "8000", ""}, {3000, 1500}, {}},
        SourceCase{
            "HeightWithoutWidthKeepsDesignedSize", {"", "", "", "6000"}, {kPalette.width, 0}, {}},
        SourceCase{"NegativePositionToZero", {"-500", "-1", "", ""}, {0, 0}, {}},
        SourceCase{"BeyondScreenClampedWithDesignedSize",
                   {"99999", "99999", "", ""},
                   {kRoomLeft, kRoomTop},
                   {}},
        // The clamp uses the size just set, not the designed one.
        SourceCase{"ClampUsesStoredSize",
                   {"99999", "99999", "8000", "6000"},
                   {kScreen.width - 8000, kScreen.height - 6000},
                   SizeTwips{8000, 6000}},
        SourceCase{"LargerThanScreenKeepsSizeAndEndsOnRightEdge",
                   {"0", "0", "30000", "20000"},
                   {kScreen.width - 30000, kScreen.height - 20000},
                   SizeTwips{30000, 20000}},
        SourceCase{"NotANumberPosition", {"abc", "12abc", "", ""}, {0, 12}, {}},
        SourceCase{"SpacesAndHex",
                   {" 1 500 ", "&H40", "&H1F40", " 6 000"},
                   {1500, 64},
                   SizeTwips{8000, 6000}},
        SourceCase{"ZeroWidthFallsBack",
                   {"100", "100", "0", "6000"},
                   {100, 100},
                   SizeTwips{kDesignedSource.width, 6000}},
        SourceCase{"NotANumberWidthFallsBack",
                   {"100", "100", "abc", "6000"},
                   {100, 100},
                   SizeTwips{kDesignedSource.width, 6000}},
        SourceCase{"NegativeHeightFallsBack",
                   {"100", "100", "8000", "-6000"},
                   {100, 100},
                   SizeTwips{8000, kDesignedSource.height}},
        SourceCase{"InfiniteInSingleFallsBack",
                   {"100", "100", "8000", "1e39"},
                   {100, 100},
                   SizeTwips{8000, kDesignedSource.height}},
        SourceCase{"NoSideTakeableKeepsDesignedSize", {"100", "100", "0", "1e39"}, {100, 100}, {}},
        SourceCase{"PixelLimitTaken",
                   {"0", "0", "491505", "6000"},
                   {kScreen.width - kMaxSide, 0},
                   SizeTwips{kMaxSide, 6000}},
        SourceCase{"BeyondPixelLimitFallsBack",
                   {"0", "0", "491506", "6000"},
                   {0, 0},
                   SizeTwips{kDesignedSource.width, 6000}},
        SourceCase{"BelowOneTwipInSingleIsZero",
                   {"0", "0", "1e-50", "6000"},
                   {0, 0},
                   SizeTwips{kDesignedSource.width, 6000}}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST(PlaceSource, DefaultLeftFromPaletteIsClampedToo) {
  const SourcePlacement placement =
      PlaceSource(SourceTexts{}, kScreen, 18000, kDesignedSource, kTwipsPerPixel);
  // With no texts the left starts at the palette width, 18000, and is lowered to 19200 - 5940 =
  // 13260.
  EXPECT_EQ(placement.position, (PointTwips{kRoomLeft, 0}));
}

TEST(PlaceSource, PixelLimitFollowsTwipsPerPixel) {
  // At 192 dots per inch a pixel is 7.5 twips, so 300000 twips are 40000 pixels.
  EXPECT_EQ(SourceSize("300000", "6000", kDesignedSource, 7.5),
            (SizeTwips{kDesignedSource.width, 6000}));
  // The same text passes here, as 300000 / 15 is 20000 pixels.
  EXPECT_EQ(SourceSize("300000", "6000", kDesignedSource, 15), (SizeTwips{300000, 6000}));
  // A twips-per-pixel that is no positive number counts as 15.
  EXPECT_EQ(SourceSize("491506", "6000", kDesignedSource, 0),
            (SizeTwips{kDesignedSource.width, 6000}));
  // Together with the check above, this pins the fallback to 15: 491505 twips are exactly 32767
  // pixels and pass, one twip more does not.
  EXPECT_EQ(SourceSize("491505", "6000", kDesignedSource, -1), (SizeTwips{491505, 6000}));
}

// A fresh program folder for the tests that go through the settings file.
class PlacementFileTest : public TempFolderTest {
 protected:
  PlacementFileTest() : TempFolderTest("tintel-placement-") {}
  // Gives the whole file, so the comparisons below also fix line endings, key order and section
  // headers.
  std::string Contents() const { return Get(folder_ / "tintel.ini"); }
  void SetContents(const std::string& bytes) const { Put(folder_ / "tintel.ini", bytes); }
};

TEST_F(PlacementFileTest, NoFileGivesDefaults) {
  const Settings settings(folder_);
  EXPECT_EQ(PlacePalette(settings, kScreen, kPalette), (PointTwips{0, 0}));
  const SourcePlacement source =
      PlaceSource(settings, kScreen, kPalette.width, kDesignedSource, kTwipsPerPixel);
  EXPECT_EQ(source.position, (PointTwips{kPalette.width, 0}));
  EXPECT_FALSE(source.size.has_value());
  // Reading the defaults must not create the file.
  EXPECT_FALSE(fs::exists(folder_ / "tintel.ini"));
}

TEST_F(PlacementFileTest, ReadsTheLocationSection) {
  // Section and key names match in any case, spaces around a value and the quotes about it are
  // dropped, and a section ends at the next header. MWidth therefore stands without a height and
  // sets no size.
  SetContents(
      "[location]\r\n"
      "sleft =  -500 \r\n"
      "STOP=1 2abc\r\n"
      "MLeft=&H40\r\n"
      "MTop=\"300\"\r\n"
      "MWidth=8000\r\n"
      "[Other]\r\n"
      "MHeight=6000\r\n");
  const Settings settings(folder_);
  EXPECT_EQ(PlacePalette(settings, kScreen, kPalette), (PointTwips{0, 12}));
  const SourcePlacement source =
      PlaceSource(settings, kScreen, kPalette.width, kDesignedSource, kTwipsPerPixel);
  EXPECT_EQ(source.position, (PointTwips{64, 300}));
  EXPECT_FALSE(source.size.has_value()) << "MHeight lies in another section";
}

TEST_F(PlacementFileTest, ShutDownWritesSixKeysInOrder) {
  const Settings settings(folder_);
  // The negative top is stored as it is; only reading it back for placement raises it to 0.
  WritePalettePosition(settings, {120, -60});
  WriteSourceGeometry(settings, {1860, 0}, {5940.5, 4800});
  EXPECT_EQ(Contents(),
            "[Location]\r\nSLeft=120\r\nSTop=-60\r\nMLeft=1860\r\nMTop=0\r\nMWidth=5940.5\r\n"
            "MHeight=4800\r\n");

  // The next start reads them back as written.
  EXPECT_EQ(PlacePalette(settings, kScreen, kPalette), (PointTwips{120, 0}));
  const SourcePlacement source =
      PlaceSource(settings, kScreen, kPalette.width, kDesignedSource, kTwipsPerPixel);
  EXPECT_EQ(source.position, (PointTwips{1860, 0}));
  EXPECT_EQ(source.size, (SizeTwips{5940.5, 4800}));
}

TEST_F(PlacementFileTest, ShutDownUpdatesValuesAndKeepsTheRest) {
  // The file starts with bare line feeds and two of the six keys, out of the usual order. Those
  // two are changed where they stand, the four others are added after them in the order written,
  // and the new lines take the file's line ending.
  SetContents("[Document]\nEncoding=CP932\n\n[Location]\nMHeight=1\nSLeft=1\n");
  const Settings settings(folder_);
  WritePalettePosition(settings, {15, 30});
  WriteSourceGeometry(settings, {45, 60}, {7500, 5000});
  EXPECT_EQ(Contents(),
            "[Document]\nEncoding=CP932\n\n[Location]\nMHeight=5000\nSLeft=15\nSTop=30\n"
            "MLeft=45\nMTop=60\nMWidth=7500\n");
}

}  // namespace
}  // namespace tintel::testing
