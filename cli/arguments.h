#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/file_walk.h"
#include "colour/reach.h"

namespace tintel::cli {

enum class Command { kHelp, kList, kReplace, kColours, kVersion };

// When a diff is coloured: on a terminal, always or never.
enum class DiffColour { kAuto, kAlways, kNever };

// The reach of every command without --reach, decided here alone: the CSS reach, bounded to
// declaration values and colour attributes, so that no word, link, class name, script or prose
// is touched. --reach color is the windows' search, which also selects values inside words and
// links; with it replace --in-place over a folder counts those and asks for --yes.
inline constexpr ReachKind kDefaultReach = ReachKind::kCss;

struct Arguments {
  Command command = Command::kHelp;
  Command helpFor = Command::kHelp;       // with kHelp: the command whose help is asked for
  std::optional<std::string> table;       // --table
  std::optional<std::string> encoding;    // --encoding
  std::optional<std::string> from;        // --from (replace)
  std::optional<std::string> to;          // --to (replace)
  ReachKind reach = kDefaultReach;        // --reach
  std::optional<std::string> map;         // --map (replace): the file of colour changes
  bool mapTemplate = false;               // --map-template (colours)
  bool inPlace = false;                   // --in-place (replace)
  bool json = false;                      // --json (colours)
  bool dryRun = false;                    // --dry-run (replace)
  bool diff = false;                      // --diff (replace)
  bool yes = false;                       // --yes (replace --in-place over a folder or a list)
  DiffColour colour = DiffColour::kAuto;  // --color (replace --diff)
  WalkFilter filter;                      // --ext, --hidden
  std::optional<std::string> filesFrom;   // --files-from
  bool nulSeparated = false;              // --null
  unsigned jobs = 0;                      // -j; 0: every core
  std::vector<std::string> files;
};

struct ParseResult {
  std::optional<Arguments> arguments;
  std::string error;  // set when arguments is empty: what is wrong, for standard error
};

// Reads the command line (without the program name). Options may stand anywhere after the
// command, as "--name VALUE" or "--name=VALUE"; "--" ends them.
ParseResult ParseArguments(const std::vector<std::string>& args);

}  // namespace tintel::cli
