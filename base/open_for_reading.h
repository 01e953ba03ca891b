// Opening a file to read by its path as Tolvane holds paths: bytes on Linux,
// UTF-8 on Windows (where fopen would take the ANSI code page and lose every
// name outside it).
#pragma once

#include <cstdio>
#include <string>

namespace tolvane {

// fopen(path, "rb"), through the wide call on Windows; nullptr with errno set
// when it cannot be opened.
std::FILE* OpenForReading(const std::string& path);

}  // namespace tolvane
