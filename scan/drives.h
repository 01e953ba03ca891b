// The places a user can pick to walk, for the window's drive list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// On Windows the roots of the drive letters ("C:\", "D:\", ...). On Linux the
// mount points of file systems that hold data ("/", "/home", ...), never the
// kernel's own (/proc, /sys, cgroups and the like), each once, sorted; "/"
// when the mount table cannot be read.
std::vector<std::string> ListDrives();

// The mount points worth walking in a mount table of the /proc/self/mounts
// form, sorted, without repeats. Whether each is a directory is not
// checked here.
std::vector<std::string> MountPointsFromTable(std::string_view table);

}  // namespace tolvane
