// Compiled with only the scan layer's include directories: a header of a
// higher layer must not be found.
#include "model/directory_tree.h"
