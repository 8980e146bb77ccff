// tintel-make-site: writes a whole web site for timing tintel-cli over folders: pages of several
// sizes in nested folders, some in Shift_JIS or EUC-JP with their charsets declared, style
// sheets, and other files (text, scripts, images) that a recolouring must leave alone.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/arguments.h"
#include "bench/page_generator.h"
#include "colour/color_table.h"
#include "files/code_page.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: tintel-make-site [--pages N] [--seed S] [--table FILE] OUT\n"
    "  --pages N     HTML pages in the site (default 3000)\n"
    "  --seed S      the same seed gives the same site (default 1)\n"
    "  --table FILE  colour names to use (default color_table.txt beside the program)\n"
    "  OUT           the folder to make; it must not exist yet\n";

constexpr std::string_view kDeclaredUtf8 = "charset=UTF-8";

struct Totals {
  std::size_t pages = 0, shiftJis = 0, eucJp = 0, styleSheets = 0, others = 0, bytes = 0;
};

bool Write(const fs::path& path, std::string_view bytes, Totals& totals) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file) file.close();
  if (!file) {
    std::cerr << "tintel-make-site: cannot write " << path.string() << "\n";
    return false;
  }
  totals.bytes += bytes.size();
  return true;
}

// A page in a Japanese code page, declaring it where the UTF-8 page declares UTF-8; the UTF-8
// page itself should one of its characters have no bytes there.
std::string InCodePage(std::string page, const tintel::CodePage& codePage, std::string_view label,
                       bool& converted) {
  const std::size_t at = page.find(kDeclaredUtf8);
  converted = false;
  if (at == std::string::npos) return page;
  std::string declared = page;
  declared.replace(at, kDeclaredUtf8.size(), "charset=" + std::string(label));
  std::optional<std::string> encoded = codePage.Encode(declared);
  if (!encoded) return page;
  converted = true;
  return *std::move(encoded);
}

std::string StyleSheet(std::mt19937& engine, bool declared) {
  static constexpr std::string_view kColours[] = {"#ff0000", "#FF0000", "#336699",
                                                  "#ffffff", "#000000", "#cc0000"};
  std::string sheet = declared ? "@charset \"UTF-8\";\n" : "";
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kColours) - 1);
  for (int rule = 0; rule < 200; ++rule) {
    sheet += ".rule" + std::to_string(rule) + " { color: ";
    sheet += kColours[pick(engine)];
    sheet += "; background-color: ";
    sheet += kColours[pick(engine)];
    sheet += "; margin: 0 4px }\n";
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t pages = 3000;
  tintel::bench::GeneratorCommandLine line("tintel-make-site", kUsage, "folder", false);
  const std::vector<tintel::bench::GeneratorOption> own = {
      {"--pages", true,
       [&](std::string_view value) -> std::optional<std::string> {
         const auto n = tintel::bench::ParseNumber<std::size_t>(value);
         if (!n || *n == 0 || *n > 1'000'000) return "--pages wants 1 to 1000000";
         pages = *n;
         return std::nullopt;
       }},
  };
  if (const std::optional<int> exit = line.Parse(argc, argv, own)) return *exit;
  const std::uint32_t seed = line.seed;
  const fs::path& out = line.out;
  std::error_code error;
  if (fs::exists(out, error)) return line.UsageError(out.string() + " exists already");

  const tintel::ColorTable table = line.LoadTable();
  const std::vector<std::string> names = tintel::bench::FindableNames(table);
  const std::optional<tintel::CodePage> shiftJis = tintel::CodePage::Named("CP932");
  const std::optional<tintel::CodePage> eucJp = tintel::CodePage::Named("EUC-JP");

  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  Totals totals;
  for (std::size_t i = 0; i < pages; ++i) {
    // Folders three deep at most: a section, then for most pages a topic, for some a year.
    fs::path folder = out / ("section" + std::to_string(i % 12));
    if (i % 5 != 0) folder /= "topic" + std::to_string((i / 12) % 9);
    if (i % 7 == 0) folder /= "20" + std::to_string(10 + (i / 108) % 14);

    // Mostly small pages, some of a few dozen KiB, a few large ones; one value per 120 bytes.
    const int size = percent(engine);
    tintel::bench::PageOptions options;
    options.bytes = size < 70 ? 4096 : size < 95 ? 32 * 1024 : 256 * 1024;
    options.values = options.bytes / 120;
    options.seed = seed * 1'000'003u + static_cast<std::uint32_t>(i);
    std::string page = tintel::bench::MakePage(options, names);

    const int encoding = percent(engine);
    bool converted = false;
    if (encoding < 10 && shiftJis) {
      page = InCodePage(std::move(page), *shiftJis, "Shift_JIS", converted);
      totals.shiftJis += converted;
    } else if (encoding < 15 && eucJp) {
      page = InCodePage(std::move(page), *eucJp, "EUC-JP", converted);
      totals.eucJp += converted;
    }
    const std::string name = "page" + std::to_string(i) + (i % 10 == 3 ? ".htm" : ".html");
    if (!Write(folder / name, page, totals)) return 1;
    ++totals.pages;

    if (i % 20 == 0) {
      if (!Write(folder / "css" / ("style" + std::to_string(i) + ".css"),
                 StyleSheet(engine, i % 40 == 0), totals))
        return 1;
      ++totals.styleSheets;
    }
    if (i % 25 == 0) {
      // Files that hold colour codes too but are no pages: they must stay as they are.
      const std::string n = std::to_string(i);
      const bool ok =
          Write(folder / ("notes" + n + ".txt"), "The old colour=ff0000 is now gone.\n", totals) &&
          Write(folder / "js" / ("menu" + n + ".js"),
                "document.body.style.color = \"#ff0000\"; // bgcolor=FF0000\n", totals) &&
          Write(folder / "img" / ("dot" + n + ".gif"),
                std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00;", 20),
                totals);
      if (!ok) return 1;
      totals.others += 3;
    }
  }
  std::cerr << out.string() << ": " << totals.pages << " pages (" << totals.shiftJis
            << " Shift_JIS, " << totals.eucJp << " EUC-JP), " << totals.styleSheets
            << " style sheets, " << totals.others << " other files, " << totals.bytes << " bytes\n";
  return 0;
}
