// tolvane-scan --browse: walks ROOT (or reads --from's scan) with its progress
// on the screen, then lets the user look through the result in the terminal.
#pragma once

#include "cli/arguments.h"

namespace tolvane::cli {

// The exit status: 0 when the user quit, 3 when the user quit but something
// could not be read, 1 on an error (said on standard error once the
// terminal is given back), 128 + n when signal n stopped it.
int RunBrowse(const Arguments& args);

}  // namespace tolvane::cli
