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

// A standard stream that was closed (`2>&-`) gets /dev/null, as the standard
// tools do, so that the first file opened cannot become standard error and
// collect its messages. On Windows: no CR inserted before LF, UTF-8 shown as
// such on a console, and the progress line's escape codes understood.
void PrepareStandardStreams();

// The full form of a path as the platform resolves it against the current
// directory; empty when it cannot. Windows only: Linux works on bytes.
std::string FullPathName(const std::string& path);

// Whether two output paths lead to one file, however they are spelled
// (through "./", a link, a hard link): the same device and inode, or for a
// file still to be made, the same name in the same directory.
bool SameOutputFile(const std::string& a, const std::string& b);

// Whether `path` is the regular file that standard output writes to ("-"
// names standard output).
bool IsStandardOutputFile(const std::string& path);

}  // namespace tolvane::cli
