// Compiled with only the duplicate search's include directories and those of
// the layers it names: the run, above it, must not be found.
#include "run/walk_run.h"
