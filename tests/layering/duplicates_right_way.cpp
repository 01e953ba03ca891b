// Compiled with only the duplicate search's include directories and those of
// the layers it names: its own headers and theirs are found.
#include "duplicates/duplicate_search.h"
#include "model/file_store.h"
