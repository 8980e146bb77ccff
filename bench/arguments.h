#pragma once

// The command line the page and site generators share: --help, --seed S, --table FILE, the
// generator's own options, and one OUT.

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/page_generator.h"
#include "colour/color_table.h"

namespace tintel::bench {

// The whole of text as a number, or nothing.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One option of a generator's own: a flag, or one that takes the argument after it.
struct GeneratorOption {
  std::string_view name;
  bool takesValue = false;
  // Takes the value (empty for a flag); what is wrong with it, or nothing.
  std::function<std::optional<std::string>(std::string_view value)> take;
};

struct GeneratorCommandLine {
  // outIs says what OUT names ("file", "folder"); with dashIsOut, "-" is OUT (standard output)
  // and no option.
  GeneratorCommandLine(std::string_view program, std::string_view usage, std::string_view outIs,
                       bool dashIsOut)
      : program(program), usage(usage), outIs(outIs), dashIsOut(dashIsOut) {}

  std::string_view program;  // the name messages start with
  std::string_view usage;
  std::string_view outIs;
  bool dashIsOut;

  std::uint32_t seed = 1;
  std::filesystem::path table = ProgramFolder() / "color_table.txt";
  std::filesystem::path out;

  // The message and the usage on standard error; the status for a wrong command line.
  int UsageError(std::string_view message) const {
    std::cerr << program << ": " << message << "\n" << usage;
    return 2;
  }

  // Reads the arguments; what main returns when they end the program here (the help was asked
  // for, or they are wrong), else nothing.
  std::optional<int> Parse(int argc, char** argv, const std::vector<GeneratorOption>& own) {
    bool haveOut = false;
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        std::cout << usage;
        return 0;
      }
      const GeneratorOption* option = nullptr;
      for (const GeneratorOption& o : own)
        if (arg == o.name) option = &o;
      if (option || arg == "--seed" || arg == "--table") {
        std::string_view value;
        if (!option || option->takesValue) {
          if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
          value = argv[++i];
        }
        if (option) {
          if (const std::optional<std::string> wrong = option->take(value))
            return UsageError(*wrong);
        } else if (arg == "--seed") {
          const auto s = ParseNumber<std::uint32_t>(value);
          if (!s) return UsageError("--seed wants a whole number below 2^32");
          seed = *s;
        } else {
          table = value;
        }
      } else if (arg.starts_with("-") && !(dashIsOut && arg == "-")) {
        return UsageError("unknown option " + std::string(arg));
      } else if (haveOut) {
        return UsageError("only one OUT " + std::string(outIs));
      } else {
        out = std::filesystem::path(arg);
        haveOut = true;
      }
    }
    if (!haveOut) return UsageError("OUT is missing");
    return std::nullopt;
  }

  // The table --table names (else the one beside the program); a problem with it is told on
  // standard error, and the table then holds what could be read.
  ColorTable LoadTable() const { return LoadColorTableOrWarn(table, program); }
};

}  // namespace tintel::bench
