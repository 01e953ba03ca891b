/*
 * Turns the kernel's mounts table into the sorted, deduplicated list of mount points that the
 * options dialog offers, and maps a path to the mount that holds it. ListDrives reads
 * /proc/self/mounts and passes the text to DrivesFromMounts. That function drops pseudo file
 * systems and tmpfs mounts other than /tmp and /dev/shm, and decodes escaped mount points. DriveOf
 * then picks the longest mount point that contains a given path.
 */
#include "ui/drives.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace tolvane::ui {
namespace {

// Kernel and virtual file systems: nothing a user would want to size.
bool IsPseudoFileSystem(std::string_view type) {
    static const std::set<std::string_view> kPseudo = {
        "proc",       "sysfs",       "cgroup",   "cgroup2",    "devpts",
        "devtmpfs",   "mqueue",      "debugfs",  "tracefs",    "securityfs",
        "pstore",     "bpf",         "configfs", "fusectl",    "hugetlbfs",
        "autofs",     "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",
        "selinuxfs",  "ramfs",       "squashfs", "nfsd",       "fuse.gvfsd-fuse",
        "fuse.portal"};
    return kPseudo.count(type) != 0;
}

// /proc/self/mounts writes spaces and a few other bytes as octal escapes.
std::string Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view o = field.substr(i + 1, 3);
            if (std::all_of(o.begin(), o.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // Three octal digits make one byte. For "a\040b", o is "040", giving 0*64 + 4*8 +
                // 0 = 32, a space.
                out += static_cast<char>((o[0] - '0') * 64 + (o[1] - '0') * 8 + (o[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> DrivesFromMounts(std::string_view mounts) {
    std::vector<std::string> drives;
    std::istringstream in{std::string(mounts)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // A line with fewer than three fields is skipped rather than ending the loop.
        if (!(fields >> device >> mountPoint >> type)) continue;
        if (IsPseudoFileSystem(type)) continue;
        // tmpfs under /run, /dev and /sys holds sockets and locks, not data;
        // /tmp and /dev/shm as tmpfs are worth showing.
        std::string point = Unescape(mountPoint);
        if (type == "tmpfs" && point != "/tmp" && point != "/dev/shm") continue;
        // A mount point mounted more than once appears only once, kept at its first position until
        // the sort.
        if (std::find(drives.begin(), drives.end(), point) == drives.end()) {
            drives.push_back(point);
        }
    }
    // Sorted by byte order, so "/" comes before every other mount point.
    std::sort(drives.begin(), drives.end());
    return drives;
}

std::vector<std::string> ListDrives() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> drives = DrivesFromMounts(text.str());
    // If the file cannot be read, or every line is filtered out, "/" is still offered, so the list
    // is never empty.
    if (drives.empty()) drives.push_back("/");
    return drives;
}

std::string DriveOf(const std::vector<std::string>& drives, std::string_view path) {
    std::string best;
    for (const std::string& d : drives) {
        // The boundary check stops partial names from matching. With drives {"/", "/home"},
        // "/home/a" gives "/home", but "/homework" gives "/" because the byte after "/home" is
        // 'w'. If nothing matches, an empty string is returned.
        const bool prefix = path.substr(0, d.size()) == d &&
                            (path.size() == d.size() || d == "/" || path[d.size()] == '/');
        if (prefix && d.size() > best.size()) best = d;
    }
    return best;
}

}  // namespace tolvane::ui
