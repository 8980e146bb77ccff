/*
 * Turns the argument vector into an Arguments value or a single error message, stopping at the
 * first thing it cannot accept. The first argument fixes the command, and this must come first
 * because it decides which options the loop recognises. The loop then brings each option to a name
 * and an optional value, and stores it through a pointer to the field it belongs to. Rules that
 * concern several options together wait until the loop has ended, so the order in which options
 * are typed does not matter to them.
 */
#include "cli/arguments.h"

#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "colour/reach.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

// More threads than this would only cost memory.
constexpr unsigned kMostJobs = 1024;

// The message is copied into the result, so the view need only last for the call.
ParseResult Error(std::string_view message) {
  return ParseResult{std::nullopt, std::string(message)};
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::size_t i = 0;
  if (args.empty()) return Error(messages::kNoCommand);
  const std::string& command = args[0];
  // The command in parsed is still its default, kHelp, and whatever follows is not looked at.
  if (command == "--help" || command == "-h" || command == "help") return {parsed, {}};
  if (command == "--version" || command == "-V") {
    parsed.command = Command::kVersion;
    return {parsed, {}};
  }
  if (command == "list") {
    parsed.command = Command::kList;
  } else if (command == "replace") {
    parsed.command = Command::kReplace;
  } else if (command == "colours") {
    parsed.command = Command::kColours;
  } else {
    return Error(messages::UnknownCommand(command));
  }
  ++i;

  bool optionsEnded = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The length test lets a lone "-" through as a file, the name of standard input; an empty
    // argument is kept as a file too.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      // Saved before the next line overwrites the command. Returning here skips the checks on
      // files and modes, so "replace --help" succeeds without either.
      parsed.helpFor = parsed.command;
      parsed.command = Command::kHelp;
      return {parsed, {}};
    }
    if (arg == "--version" || arg == "-V") {
      parsed.command = Command::kVersion;
      return {parsed, {}};
    }
    // Every spelling ends as one name and perhaps a value: "--jobs=8", "-j8" and "-j 8" all become
    // "-j" with "8". Other options split at their first '=', so "--map=a=b" gives the value "a=b".
    std::string name = arg;
    std::optional<std::string> value;
    if (arg == "--jobs") {
      name = "-j";
    } else if (arg.starts_with("--jobs=")) {
      name = "-j";
      value = arg.substr(7);
    } else if (arg.starts_with("-j")) {  // -j N and -jN
      name = "-j";
      if (arg.size() > 2) value = arg.substr(2);
    } else if (const auto equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    // A switch given a value, such as "--diff=x", matches nothing here or below and ends as an
    // unknown option.
    if (!value) {
      bool* flag = nullptr;
      if (name == "--hidden") flag = &parsed.filter.hidden;
      if (name == "--null") flag = &parsed.nulSeparated;
      if (parsed.command == Command::kReplace && name == "--dry-run") flag = &parsed.dryRun;
      if (parsed.command == Command::kReplace && name == "--diff") flag = &parsed.diff;
      if (parsed.command == Command::kReplace && name == "--yes") flag = &parsed.yes;
      if (flag) {
        *flag = true;
        continue;
      }
    }
    if (name == "--in-place" && !value && parsed.command == Command::kReplace) {
      parsed.inPlace = true;
      continue;
    }
    if (name == "--json" && !value && parsed.command == Command::kColours) {
      parsed.json = true;
      continue;
    }
    if (name == "--map-template" && !value && parsed.command == Command::kColours) {
      parsed.mapTemplate = true;
      continue;
    }
    // Stays null for an option this command does not have, such as --from with list. A repeated
    // option overwrites its earlier value.
    std::optional<std::string>* slot = nullptr;
    if (name == "--table") slot = &parsed.table;
    if (name == "--encoding") slot = &parsed.encoding;
    if (parsed.command == Command::kReplace && name == "--from") slot = &parsed.from;
    if (parsed.command == Command::kReplace && name == "--to") slot = &parsed.to;
    if (parsed.command == Command::kReplace && name == "--map") slot = &parsed.map;
    if (name == "--files-from") slot = &parsed.filesFrom;
    std::optional<std::string> text;  // options whose values are checked below
    if (name == "--ext" || name == "-j" || name == "--reach" ||
        (parsed.command == Command::kReplace && name == "--color"))
      slot = &text;
    if (!slot) return Error(messages::UnknownOption(arg));
    if (!value) {
      if (i + 1 >= args.size()) return Error(messages::MissingValue(name));
      // The next argument is taken whatever it looks like: "--from --to" makes "--to" the value of
      // --from.
      value = args[++i];
    }
    *slot = *value;
    if (name == "--ext") {
      std::optional<std::vector<std::string>> extensions = ParseExtensions(*text);
      if (!extensions) return Error(messages::WrongExtensions(*text));
      parsed.filter.extensions = std::move(*extensions);
    } else if (name == "-j") {
      unsigned jobs = 0;
      const char* end = text->data() + text->size();
      const auto [stop, problem] = std::from_chars(text->data(), end, jobs);
      // The whole text must be a number from 1 to kMostJobs: "8x" stops before the end, and an
      // empty or negative value fails to convert. Zero is refused because the field uses it for
      // "not given".
      if (problem != std::errc() || stop != end || jobs == 0 || jobs > kMostJobs)
        return Error(messages::WrongJobs(*text));
      parsed.jobs = jobs;
    } else if (name == "--reach") {
      const std::optional<ReachKind> reach = ReachKindNamed(*text);
      if (!reach) return Error(messages::WrongReach(*text));
      parsed.reach = *reach;
    } else if (name == "--color") {
      if (*text == "auto") {
        parsed.colour = DiffColour::kAuto;
      } else if (*text == "always") {
        parsed.colour = DiffColour::kAlways;
      } else if (*text == "never") {
        parsed.colour = DiffColour::kNever;
      } else {
        return Error(messages::WrongColourWhen(*text));
      }
    }
  }

  if (parsed.files.empty() && !parsed.filesFrom) return Error(messages::kNoFiles);
  // The loop sets these two only for colours, so the command need not be tested.
  if (parsed.mapTemplate && parsed.json)
    return Error(messages::ExclusiveOptions("--map-template", "--json"));
  if (parsed.command == Command::kReplace) {
    if (parsed.map) {
      // The map holds the changes: --from and --to would be a second set of them.
      if (parsed.from) return Error(messages::ExclusiveOptions("--map", "--from"));
      if (parsed.to) return Error(messages::ExclusiveOptions("--map", "--to"));
    } else {
      if (!parsed.from) return Error(messages::kNoFromColour);
      if (!parsed.to) return Error(messages::kNoToColour);
    }
    const std::pair<bool, std::string_view> modes[] = {
        {parsed.inPlace, "--in-place"}, {parsed.dryRun, "--dry-run"}, {parsed.diff, "--diff"}};
    // Points to the first mode found set, so that a second one can be reported with it. With
    // "--diff --dry-run" the message names --dry-run first, following the table and not the
    // command line.
    const std::pair<bool, std::string_view>* chosen = nullptr;
    for (const auto& mode : modes) {
      if (!mode.first) continue;
      if (chosen) return Error(messages::ExclusiveOptions(chosen->second, mode.second));
      chosen = &mode;
    }
    // Without a mode exactly one path must be given, and a --files-from list is refused however
    // many it holds.
    if (!chosen && (parsed.files.size() != 1 || parsed.filesFrom))
      return Error(messages::kOneFileWithoutInPlace);
  }
  return {parsed, {}};
}

}  // namespace tintel::cli
