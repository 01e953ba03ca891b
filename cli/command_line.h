// What the command line needs from the platform: its arguments as UTF-8 and
// standard streams that pass bytes through unchanged.
#pragma once

#include <string>
#include <vector>

namespace tolvane::cli {

// The program's arguments, program name first, as UTF-8. On Windows they are
// read from the wide command line, since `argv` holds them in the ANSI code
// page and loses every name outside it.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// On Windows: no CR inserted before LF, UTF-8 shown as such on a console, and
// the progress line's escape codes understood.
void PrepareStandardStreams();

// The full form of a path as the platform resolves it against the current
// directory; empty when it cannot. Windows only: Linux works on bytes.
std::string FullPathName(const std::string& path);

}  // namespace tolvane::cli
