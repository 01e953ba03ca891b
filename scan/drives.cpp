/*
 * Lists the drives a user can choose from. On Windows they come from the logical drive strings.
 * Elsewhere the mount table is parsed line by line into unescaped mount points, leaving out pseudo
 * file systems, points not starting with '/' and duplicates, and the sorted result is kept only
 * where each point is a directory.
 */
#include "scan/drives.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include "base/windows_api.h"
#include "base/windows_path.h"
#else
#include <sys/stat.h>
#endif

namespace tolvane {
namespace {

// File systems that hold no user data: the kernel's views of itself, and
// read-only package images and desktop helpers that only mirror other data.
constexpr std::array<std::string_view, 26> kPseudoFileSystems = {
    "autofs",      "binfmt_misc", "bpf",        "cgroup",     "cgroup2",   "configfs",
    "debugfs",     "devpts",      "devtmpfs",   "efivarfs",   "fusectl",   "fuse.gvfsd-fuse",
    "fuse.portal", "hugetlbfs",   "mqueue",     "nfsd",       "nsfs",      "proc",
    "pstore",      "ramfs",       "rpc_pipefs", "securityfs", "selinuxfs", "squashfs",
    "sysfs",       "tracefs",
};

bool IsPseudo(std::string_view type, std::string_view mountPoint) {
    // Any type in the table is pseudo wherever it is mounted.
    if (std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) !=
        kPseudoFileSystems.end()) {
        return true;
    }
    // tmpfs under /run, /dev and /sys holds sockets and locks; a RAM-backed
    // /tmp or /dev/shm holds files a user may look for.
    if (type == "tmpfs") return mountPoint != "/tmp" && mountPoint != "/dev/shm";
    return false;
}

// The table escapes space, tab, newline and backslash as three octal digits.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters after it; one not followed by three octal digits
        // is copied as is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                // e.g. "\040" gives 4 * 8 = 32, a space.
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> MountPointsFromTable(std::string_view table) {
    std::vector<std::string> points;
    while (!table.empty()) {
        std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        // A last line without a newline is still read, then the table is empty.
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        // device, mount point, type, options...
        std::array<std::string_view, 3> fields;
        std::size_t count = 0;
        std::size_t pos = 0;
        while (count < fields.size()) {
            pos = line.find_first_not_of(" \t", pos);
            if (pos == std::string_view::npos) break;
            // With no blank after the field, `stop` is npos: the field runs to the end and the
            // next search breaks the loop.
            std::size_t stop = line.find_first_of(" \t", pos);
            fields[count++] = line.substr(pos, stop - pos);
            pos = stop;
        }
        // Lines with fewer than three fields, and comment lines, are skipped.
        if (count < fields.size() || fields[0].starts_with('#')) continue;
        std::string point = Unescape(fields[1]);
        if (point.empty() || point[0] != '/' || IsPseudo(fields[2], point)) continue;
        // A point mounted over more than once is listed once.
        if (std::find(points.begin(), points.end(), point) == points.end()) {
            points.push_back(std::move(point));
        }
    }
    std::sort(points.begin(), points.end());
    return points;
}

#ifdef _WIN32
std::vector<std::string> ListDrives() {
    std::vector<std::string> drives;
    std::wstring buffer(128, L'\0');
    for (;;) {
        // When the buffer is too small, `n` is the size needed, so it is grown to n + 1 and asked
        // again; when it fits, `n` is the count written without the final NUL.
        DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return drives;
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.assign(n + 1, L'\0');
    }
    // "C:\", NUL, "D:\", NUL, ...
    std::size_t start = 0;
    while (start < buffer.size()) {
        std::size_t end = buffer.find(L'\0', start);
        if (end == std::wstring::npos) end = buffer.size();
        std::wstring_view root = std::wstring_view(buffer).substr(start, end - start);
        // Empty pieces between NULs are skipped.
        if (!root.empty()) drives.push_back(windows::NarrowToUtf8(root));
        start = end + 1;
    }
    return drives;
}
#else
std::vector<std::string> ListDrives() {
    // Binary, so the table's bytes arrive unchanged for the parser.
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> drives;
    for (std::string& point : MountPointsFromTable(table)) {
        // Containers bind single files (/etc/hosts) over the image.
        struct stat st;
        // Points that cannot be stat'ed, or are not directories, are left out.
        if (stat(point.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            drives.push_back(std::move(point));
    }
    return drives;
}
#endif

}  // namespace tolvane
