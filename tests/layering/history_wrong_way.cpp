// Compiled with only the history layer's include directories: the run above
// it must not be found.
#include "run/walk_run.h"
