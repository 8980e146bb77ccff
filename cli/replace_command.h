#pragma once

#include "cli/arguments.h"
#include "cli/cli_setup.h"

namespace tintel::cli {

// tintel-cli replace: convert-all on each document with --from as the before colour and
// --to as the after colour; the result goes to standard output, or with --in-place replaces
// each file atomically. The count of replaced values goes to standard error. Returns the
// exit status.
int RunReplace(const Arguments& arguments, const Setup& setup);

// Whether --to is a colour code the conversion accepts (checked before any file is read).
bool IsValidTargetCode(const std::string& code);

}  // namespace tintel::cli
