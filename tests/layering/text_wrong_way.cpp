// Compiled with only the text layer's include directories: its own headers
// are found, and a header of the walk above it must not be.
#include "text/wildcard.h"

// Not found: the text layer sees nothing above it.
#include "scan/exclusions.h"
