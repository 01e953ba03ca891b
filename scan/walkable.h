// Whether a directory can be walked at all, asked before a run starts so a
// root that cannot be read is an error rather than an empty run.
#pragma once

#include <string>

namespace tolvane {

// Empty when `path` is a directory that can be listed; otherwise the
// system's reason ("No such file or directory", "Permission denied", ...).
std::string DirectoryProblem(const std::string& path);

}  // namespace tolvane
