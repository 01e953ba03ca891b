// Compiled with only the history layer's include directories: its own
// headers and those of the layers below it are found.
#include "compare/data_file.h"
#include "history/history_database.h"
