// tintel-make-page: writes a large, realistic HTML page for timing tintel on.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "bench/page_generator.h"
#include "colour/color_table.h"
#include "files/color_table_file.h"
#include "messages/messages.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tintel-make-page [--size MB] [--values N] [--seed S] [--table FILE] [--one-line] OUT\n"
    "  --size MB     page length in MiB (default 20)\n"
    "  --values N    colour values on the page (default 200000)\n"
    "  --seed S      the same seed gives the same page (default 1)\n"
    "  --table FILE  colour names to use (default color_table.txt beside the program)\n"
    "  --one-line    no line ends: each is written as a space, as on a minified page\n"
    "  OUT           the file to write, or - for standard output\n";

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int UsageError(std::string_view message) {
  std::cerr << "tintel-make-page: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tintel::bench::PageOptions options;
  std::filesystem::path tablePath = tintel::bench::ProgramFolder() / "color_table.txt";
  std::optional<std::filesystem::path> out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--one-line") {
      options.oneLine = true;
      continue;
    }
    const bool takesValue =
        arg == "--size" || arg == "--values" || arg == "--seed" || arg == "--table";
    if (takesValue) {
      if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
      const std::string_view value = argv[++i];
      if (arg == "--size") {
        const auto mb = ParseNumber<std::size_t>(value);
        if (!mb || *mb == 0 || *mb > 4096) return UsageError("--size wants 1 to 4096 (MiB)");
        options.bytes = *mb * tintel::bench::kMegabyte;
      } else if (arg == "--values") {
        const auto n = ParseNumber<std::size_t>(value);
        if (!n) return UsageError("--values wants a whole number");
        options.values = *n;
      } else if (arg == "--seed") {
        const auto seed = ParseNumber<std::uint32_t>(value);
        if (!seed) return UsageError("--seed wants a whole number below 2^32");
        options.seed = *seed;
      } else {
        tablePath = value;
      }
    } else if (arg.starts_with("-") && arg != "-") {
      return UsageError("unknown option " + std::string(arg));
    } else if (out) {
      return UsageError("only one OUT file");
    } else {
      out = std::filesystem::path(arg);
    }
  }
  if (!out) return UsageError("OUT is missing");

  tintel::ColorTable table;
  if (const tintel::FileResult read = tintel::LoadColorTable(tablePath, table); !read.ok)
    std::cerr << "tintel-make-page: " << tintel::messages::WithoutColorTable(read.error) << "\n";
  const std::string page = tintel::bench::MakePage(options, tintel::bench::FindableNames(table));

  if (*out == "-") {
    std::cout.write(page.data(), static_cast<std::streamsize>(page.size()));
    std::cout.flush();
    if (!std::cout) return 1;
  } else {
    // Written beside the target and renamed over it, so a failed run leaves no half page.
    std::filesystem::path part = *out;
    part += ".part";
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (file) file.write(page.data(), static_cast<std::streamsize>(page.size()));
    if (file) file.close();
    std::error_code renameError;
    if (file) std::filesystem::rename(part, *out, renameError);
    if (!file || renameError) {
      const std::string reason = renameError ? renameError.message() : std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      std::cerr << "tintel-make-page: cannot write " << out->string() << ": " << reason << "\n";
      return 1;
    }
  }
  std::cerr << out->string() << ": " << page.size() << " bytes, " << options.values
            << " colour values\n";
  return 0;
}
