// Opening the files Tolvane writes (the data file, the report), by a UTF-8
// path on every platform.
#pragma once

#include <cstdio>
#include <string>

namespace tolvane {

// Creates the file or replaces its contents, for binary writing, so line ends
// are exactly what is written. nullptr with errno set on failure.
std::FILE* OpenOutputFile(const std::string& path);

// Flushes and closes `file`; throws RunError naming `path` when the data did
// not reach it (a full disk shows here, not at the buffered writes).
void CloseOutputFile(std::FILE* file, const std::string& path);

}  // namespace tolvane
