#pragma once

#include "cli/arguments.h"
#include "cli/cli_setup.h"

namespace tintel::cli {

// tintel-cli colours: how often each written value occurs over all the documents, one line
// per value as COUNT<TAB>CODE<TAB>VALUE, or with --json one array of objects; most counted
// first, then by value byte for byte. Returns the exit status.
int RunColours(const Arguments& arguments, const Setup& setup);

}  // namespace tintel::cli
