// Compiled with only the scan layer's include directories: its own headers
// and those of the layers below it are found.
#include "base/path_rules.h"
#include "scan/size_walk.h"
#include "text/wildcard.h"
