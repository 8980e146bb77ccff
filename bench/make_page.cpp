// tintel-make-page: writes a large, realistic HTML page for timing tintel on.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/arguments.h"
#include "bench/page_generator.h"
#include "colour/color_table.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tintel-make-page [--size MB] [--values N] [--seed S] [--table FILE] [--one-line] OUT\n"
    "  --size MB     page length in MiB (default 20)\n"
    "  --values N    colour values on the page (default 200000)\n"
    "  --seed S      the same seed gives the same page (default 1)\n"
    "  --table FILE  colour names to use (default color_table.txt beside the program)\n"
    "  --one-line    no line ends: each is written as a space, as on a minified page\n"
    "  OUT           the file to write, or - for standard output\n";

}  // namespace

int main(int argc, char** argv) {
  using tintel::bench::ParseNumber;
  // The option callbacks below hold references to this struct and write into it, so it is read
  // only once the command line has been taken.
  tintel::bench::PageOptions options;
  tintel::bench::GeneratorCommandLine line("tintel-make-page", kUsage, "file", true);
  const std::vector<tintel::bench::GeneratorOption> own = {
      {"--size", true,
       [&](std::string_view value) -> std::optional<std::string> {
         const auto mb = ParseNumber<std::size_t>(value);
         // Zero is refused, and so is more than 4096 MiB, which is 2^32 bytes; 20 gives 20 *
         // 1048576 = 20971520 bytes.
         if (!mb || *mb == 0 || *mb > 4096) return "--size wants 1 to 4096 (MiB)";
         options.bytes = *mb * tintel::bench::kMegabyte;
         return std::nullopt;
       }},
      {"--values", true,
       [&](std::string_view value) -> std::optional<std::string> {
         const auto n = ParseNumber<std::size_t>(value);
         // Zero passes: the page then has only filler between its header and footer.
         if (!n) return "--values wants a whole number";
         options.values = *n;
         return std::nullopt;
       }},
      {"--one-line", false,
       [&](std::string_view) -> std::optional<std::string> {
         options.oneLine = true;
         return std::nullopt;
       }},
  };
  // A value from Parse is the exit status to end with; an empty optional lets the run go on.
  if (const std::optional<int> exit = line.Parse(argc, argv, own)) return *exit;
  options.seed = line.seed;
  const std::filesystem::path& out = line.out;

  const tintel::ColorTable table = line.LoadTable();
  const std::string page = tintel::bench::MakePage(options, tintel::bench::FindableNames(table));

  if (out == "-") {
    std::cout.write(page.data(), static_cast<std::streamsize>(page.size()));
    // Flushed before the test, since a failing write may show only when the buffer is emptied.
    std::cout.flush();
    if (!std::cout) return 1;
  } else {
    // Written beside the target and renamed over it, so a failed run leaves no half page.
    std::filesystem::path part = out;
    // += lengthens the file name itself, page.html to page.html.part, where /= would name a child
    // of it.
    part += ".part";
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (file) file.write(page.data(), static_cast<std::streamsize>(page.size()));
    // Closing writes out what is still buffered and sets the fail bit if that goes wrong, so the
    // rename follows only a complete write.
    if (file) file.close();
    std::error_code renameError;
    if (file) std::filesystem::rename(part, out, renameError);
    if (!file || renameError) {
      // Taken before the remove below, which may change errno.
      const std::string reason = renameError ? renameError.message() : std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      std::cerr << "tintel-make-page: cannot write " << out.string() << ": " << reason << "\n";
      return 1;
    }
  }
  // Told on standard error, so that with - standard output carries the page alone.
  std::cerr << out.string() << ": " << page.size() << " bytes, " << options.values
            << " colour values\n";
  return 0;
}
