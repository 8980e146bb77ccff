/*
 * Checks how Settings reads and writes tintel.ini, and how numbers are read from text and written
 * as text. The file tests start in a fresh folder, often put raw bytes there, act through
 * ReadSetting and WriteSetting, and judge a write by what it leaves: bytes, mode, inode number and
 * folder entries. Several make the write fail and expect the old state with no temporary file
 * beside it. The number tests use tables and long digit strings, and the last one sends values
 * through FormatNumber and back through ReadNumber.
 */
#include "files/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

TEST(SettingsPath, JoinsFolderAndNameWithoutDoublingSeparator) {
  EXPECT_EQ(Settings("/").FilePath(), fs::path("/tintel.ini"));
  EXPECT_EQ(Settings("/opt/tintel").FilePath(), fs::path("/opt/tintel/tintel.ini"));
  EXPECT_EQ(Settings("/opt/tintel/").FilePath(), fs::path("/opt/tintel/tintel.ini"));
}

// A fresh program folder per test.
class SettingsFileTest : public testing::TempFolderTest {
 protected:
  SettingsFileTest() : TempFolderTest("tintel-settings-") {}

  fs::path IniPath() const { return folder_ / "tintel.ini"; }
  std::string Contents() const { return testing::Get(IniPath()); }
  void SetContents(const std::string& bytes) const { testing::Put(IniPath(), bytes); }

  // The order of a directory_iterator is unspecified. The tests here expect one entry at most; a
  // test that expects more has to sort the names.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(SettingsFileTest, MissingFileReadsEmpty) {
  const Settings settings(folder_);
  EXPECT_EQ(settings.ReadSetting("Location", "SLeft"), "");
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(SettingsFileTest, CreatesThenUpdatesInPlace) {
  const Settings settings(folder_);
  settings.WriteSetting("Location", "SLeft", "120");
  EXPECT_EQ(Contents(), "[Location]\r\nSLeft=120\r\n");
  settings.WriteSetting("Location", "STop", "-60");
  settings.WriteSetting("Location", "SLeft", "300");
  EXPECT_EQ(Contents(), "[Location]\r\nSLeft=300\r\nSTop=-60\r\n");
  EXPECT_EQ(settings.ReadSetting("Location", "SLeft"), "300");
  // Section and key names match without regard to case.
  EXPECT_EQ(settings.ReadSetting("location", "stop"), "-60");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"tintel.ini"});
}

TEST_F(SettingsFileTest, KeepsOtherSectionsAndLineEnds) {
  SetContents("[Document]\nEncoding=CP932\n\n[Location]\r\nSLeft=1\r\n");
  const Settings settings(folder_);
  settings.WriteSetting("Location", "SLeft", "2");
  settings.WriteSetting("Location", "STop", "3");
  // The changed line keeps its own CR LF while the added one ends in LF, so a mix of line ends is
  // not evened out.
  EXPECT_EQ(Contents(), "[Document]\nEncoding=CP932\n\n[Location]\r\nSLeft=2\r\nSTop=3\n");
  EXPECT_EQ(settings.ReadSetting("Document", "Encoding"), "CP932");
}

TEST_F(SettingsFileTest, ValueTrimmedAndCutLikeTheFixedBuffer) {
  // The length 12 is given because a string built from the literal alone would end at the NUL,
  // after "Nul=12".
  SetContents("[Location]\r\nLong=" + std::string(600, '7') + "\r\nQuoted=\"  12  \"\r\n" +
              std::string("Nul=12\0 34\r\n", 12) + "Cut=" + std::string(505, 'a') +
              std::string(10, ' ') + "b\r\n");
  const Settings settings(folder_);
  EXPECT_EQ(settings.ReadSetting("Location", "Long"), std::string(510, '7'));
  EXPECT_EQ(settings.ReadSetting("Location", "Quoted"), "12");
  EXPECT_EQ(settings.ReadSetting("Location", "Nul"), "12");
  // Cut first, then trimmed: the spaces left at the cut go.
  EXPECT_EQ(settings.ReadSetting("Location", "Cut"), std::string(505, 'a'));
}

TEST_F(SettingsFileTest, ReplaceKeepsPermissionBitsAndIsANewFile) {
  SetContents("[Location]\r\nSLeft=1\r\n");
  // A mode that a new file would not get by itself: with the common umask 022 it would be 0644.
  ASSERT_EQ(::chmod(IniPath().c_str(), 0604), 0);
  struct stat before{};
  ASSERT_EQ(::stat(IniPath().c_str(), &before), 0);

  Settings(folder_).WriteSetting("Location", "SLeft", "2");

  struct stat after{};
  ASSERT_EQ(::stat(IniPath().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_NE(after.st_ino, before.st_ino) << "the file was rewritten in place, not replaced";
  EXPECT_EQ(Contents(), "[Location]\r\nSLeft=2\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"tintel.ini"});
}

TEST_F(SettingsFileTest, NewFileFollowsUmask) {
  // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
  // whole process, so it is put back before anything is checked.
  const mode_t old = ::umask(027);
  Settings(folder_).WriteSetting("Location", "SLeft", "1");
  ::umask(old);
  struct stat info{};
  ASSERT_EQ(::stat(IniPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SettingsFileTest, UnchangedValueLeavesFileAlone) {
  // The spaces around "=" show that the values are compared, not the lines: "SLeft = 5" already
  // means 5, so the file keeps its text and its inode.
  SetContents("[Location]\nSLeft = 5\n");
  struct stat before{};
  ASSERT_EQ(::stat(IniPath().c_str(), &before), 0);
  Settings(folder_).WriteSetting("Location", "SLeft", "5");
  struct stat after{};
  ASSERT_EQ(::stat(IniPath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Contents(), "[Location]\nSLeft = 5\n");
}

TEST_F(SettingsFileTest, FolderInPlaceOfFileIsSilent) {
  fs::create_directory(IniPath());
  const Settings settings(folder_);
  settings.WriteSetting("Location", "SLeft", "1");
  EXPECT_EQ(settings.ReadSetting("Location", "SLeft"), "");
  EXPECT_TRUE(fs::is_directory(IniPath()));
  EXPECT_TRUE(fs::is_empty(IniPath()));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"tintel.ini"});
}

TEST_F(SettingsFileTest, MissingProgramFolderIsSilent) {
  const Settings settings(folder_ / "gone");
  settings.WriteSetting("Location", "SLeft", "1");
  EXPECT_FALSE(fs::exists(folder_ / "gone"));
  EXPECT_EQ(settings.ReadSetting("Location", "SLeft"), "");
}

TEST_F(SettingsFileTest, ReadOnlyFileIsNotReplaced) {
  SetContents("[Location]\r\nSLeft=1\r\n");
  // Renaming over a file needs write permission on the folder, not on the file, so a replacing
  // write has to respect this mode by itself.
  ASSERT_EQ(::chmod(IniPath().c_str(), 0444), 0);
  Settings(folder_).WriteSetting("Location", "SLeft", "2");
  EXPECT_EQ(Contents(), "[Location]\r\nSLeft=1\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"tintel.ini"});
}

TEST_F(SettingsFileTest, FullDiskKeepsOldFileAndLeavesNoTemporary) {
  const std::string old = "[Location]\r\nSLeft=1\r\n";
  SetContents(old);
  // A file size limit makes the write fail part-way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // The new text would take 228 bytes: 21 old ones and 207 for the STop line. Only the soft limit
  // is lowered, so it can be raised again afterwards.
  small.rlim_cur = 64;
  // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Settings(folder_).WriteSetting("Location", "STop", std::string(200, '9'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(Contents(), old);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"tintel.ini"});
}

TEST_F(SettingsFileTest, SymbolicLinkIsWrittenThrough) {
  testing::Put(folder_ / "real.ini", "[Location]\nSLeft=1\n");
  fs::create_symlink("real.ini", IniPath());
  Settings(folder_).WriteSetting("Location", "SLeft", "2");
  // Renaming a new file onto the link would turn it into a plain file and leave real.ini with the
  // old value.
  EXPECT_TRUE(fs::is_symlink(IniPath()));
  EXPECT_EQ(Contents(), "[Location]\nSLeft=2\n");
}

struct NumberCase {
  const char* text;
  double expected;
};

// Reading stops at the first character that cannot continue the number and keeps what came before:
// "12abc" gives 12, "1e+" gives 1, "&O18" gives 1. Blanks are skipped even inside a number, so "&
// H 4 0" is hexadecimal 40, which is 64. A sign before "&H" gives 0.
TEST(ReadNumber, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {" 12 ", 12},
      {"1 2", 12},
      {"\t1\n2", 12},
      {"- 5", -5},
      {"-500", -500},
      {"+7", 7},
      {"--5", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"5.", 5},
      {"1.5.3", 1.5},
      {"12,5", 12},
      {"2.5e2", 250},
      {"2.5E-1", 0.25},
      {"1e", 1},
      {"1e+", 1},
      {"1e-", 1},
      {"1ex", 1},
      {"1 e 3", 1000},
      {"1d3", 1000},
      {"1E+03", 1000},
      {"&H40", 64},
      {"&h40", 64},
      {"& H 4 0", 64},
      {"&HFFFF", 65535},
      {"&Hff&", 255},
      {"&H", 0},
      {"&HG1", 0},
      {"&O17", 15},
      {"&o17", 15},
      {"&O18", 1},
      {"&O", 0},
      {"&17", 0},
      {"&X1", 0},
      {"-&H10", 0},
      {"&H-10", 0},
      {"1e39", 1e39},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0},
      {"0e999999", 0},
      {"1e99999999999", inf},
      {"1e-9999999999", 0},
      {"\xEF\xBC\x91", 0},  // a full-width digit is no digit
  };
  for (const NumberCase& c : cases) {
    // The comparison is exact, but -0.0 equals 0, so the sign of a zero needs the test below.
    EXPECT_EQ(ReadNumber(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(ReadNumber, ResultIsNeverNegativeZero) {
  EXPECT_FALSE(std::signbit(ReadNumber("-0")));
  EXPECT_FALSE(std::signbit(ReadNumber("-1e-400")));
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string chains.
std::string Repeated(std::string_view before, std::size_t count, char c, std::string_view after) {
  std::string text(before);
  text.append(count, c);
  text.append(after);
  return text;
}

TEST(ReadNumber, LongDigitStrings) {
  EXPECT_EQ(ReadNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
  // The 1 is the 400th decimal, so the value is 1e-400 times 1e400. Neither factor fits a double;
  // digits and exponent must be combined before converting.
  EXPECT_DOUBLE_EQ(ReadNumber(Repeated("0.", 399, '0', "1e400")), 1.0);
  EXPECT_DOUBLE_EQ(ReadNumber(Repeated("1", 400, '0', "e-400")), 1.0);
  // 300 hexadecimal digits come to about 2 to the power 1200, past the end of the double range
  // near 2 to the power 1024.
  EXPECT_EQ(ReadNumber(Repeated("&H", 300, 'F', "")), std::numeric_limits<double>::infinity());
}

TEST(ReadNumber, SinglePrecisionRangeEndsBelow1e39) {
  // The window system takes numbers in single precision, where 1e39 no longer fits.
  EXPECT_GT(ReadNumber("1e39"), static_cast<double>(FLT_MAX));
  EXPECT_LT(ReadNumber("3.4e38"), static_cast<double>(FLT_MAX));
}

// Seven significant digits are kept, so 1234567.5 becomes "1234568". A whole part of eight digits
// no longer fits, and 12345678 turns to the exponent form. Negative zero prints without its sign.
TEST(FormatNumber, Table) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {120, "120"},
      {-60, "-60"},
      {12.5f, "12.5"},
      {0, "0"},
      {-0.0f, "0"},
      {0.1f, "0.1"},
      {1234567, "1234567"},
      {491505, "491505"},
      {-1.25f, "-1.25"},
      {1.0f / 3, "0.3333333"},
      {43.2f, "43.2"},
      {1234567.5f, "1234568"},
      {12345678, "1.234568E+07"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, ReadsBackAsTheSameSingle) {
  // Seven digits carry every value of up to seven significant digits, which includes every
  // whole window coordinate; other singles come back rounded to seven digits.
  for (float value : {0.0f, 15.0f, -7500.0f, 12.5f, 0.1f, 123456.7f, 9999999.0f, -3.0e20f}) {
    // ReadNumber returns a double, and the double 0.1 is not the single 0.1f; the cast rounds it
    // to the same single again.
    EXPECT_EQ(static_cast<float>(ReadNumber(FormatNumber(value))), value) << value;
  }
  EXPECT_EQ(static_cast<float>(ReadNumber(FormatNumber(12345678.0f))), 12345680.0f);
}

}  // namespace
}  // namespace tintel::testing
