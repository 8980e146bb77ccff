#include "cli/arguments.h"

#include <string_view>

#include "messages/messages.h"

namespace tintel::cli {

namespace {

ParseResult Error(std::string_view message) {
  return ParseResult{std::nullopt, std::string(message)};
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::size_t i = 0;
  if (args.empty()) return Error(messages::kNoCommand);
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") return {parsed, {}};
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
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.command = Command::kHelp;
      return {parsed, {}};
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (name == "--in-place" && !value && parsed.command == Command::kReplace) {
      parsed.inPlace = true;
      continue;
    }
    if (name == "--json" && !value && parsed.command == Command::kColours) {
      parsed.json = true;
      continue;
    }
    std::optional<std::string>* slot = nullptr;
    if (name == "--table") slot = &parsed.table;
    if (name == "--encoding") slot = &parsed.encoding;
    if (parsed.command == Command::kReplace && name == "--from") slot = &parsed.from;
    if (parsed.command == Command::kReplace && name == "--to") slot = &parsed.to;
    if (!slot) return Error(messages::UnknownOption(arg));
    if (!value) {
      if (i + 1 >= args.size()) return Error(messages::MissingValue(name));
      value = args[++i];
    }
    *slot = *value;
  }

  if (parsed.files.empty()) return Error(messages::kNoFiles);
  if (parsed.command == Command::kReplace) {
    if (!parsed.from) return Error(messages::kNoFromColour);
    if (!parsed.to) return Error(messages::kNoToColour);
    if (!parsed.inPlace && parsed.files.size() != 1) return Error(messages::kOneFileWithoutInPlace);
  }
  return {parsed, {}};
}

}  // namespace tintel::cli
