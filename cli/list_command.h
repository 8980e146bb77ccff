#pragma once

#include "cli/arguments.h"
#include "cli/cli_setup.h"

namespace tintel::cli {

// tintel-cli list: every colour value that pressing "next colour" again and again from the
// start of each document selects, as PATH:LINE:COLUMN: VALUE<TAB>CODE on standard output.
// Returns the exit status.
int RunList(const Arguments& arguments, const Setup& setup);

}  // namespace tintel::cli
