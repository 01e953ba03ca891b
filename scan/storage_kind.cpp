#include "scan/storage_kind.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Loop devices on files on loop devices, md on dm on partitions: real stacks
// are a few levels deep; the limit only guards against a cycle.
constexpr int kMaxDepth = 8;

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

fs::path Resolved(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::canonical(p, ec);
    return ec ? fs::path() : r;
}

// Mount-table fields escape blanks and backslashes as octal.
std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool octal = s[i] == '\\' && i + 3 < s.size();
        for (std::size_t k = 1; octal && k <= 3; ++k) octal = s[i + k] >= '0' && s[i + k] <= '7';
        if (octal) {
            out +=
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct MountEntry {
    std::string type;
    std::string source;
};

// The mount-table entry of the file system with this device number.
bool FindMount(const std::string& mountInfo, dev_t device, MountEntry& entry) {
    std::ifstream in(mountInfo);
    const std::string want = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, dev;
        if (!(fields >> id >> parent >> dev) || dev != want) continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        if (field != "-") continue;
        fields >> entry.type >> entry.source;
        entry.source = Unescape(entry.source);
        return true;
    }
    return false;
}

bool IsNetworkType(std::string_view type) {
    static constexpr std::array<std::string_view, 16> kNetwork = {
        "nfs",    "nfs4", "cifs",  "smb3",  "smbfs", "9p",    "ceph",   "glusterfs",
        "lustre", "afs",  "ncpfs", "davfs", "gfs2",  "ocfs2", "beegfs", "virtiofs"};
    if (std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end()) return true;
    // FUSE file systems over a network: sshfs, rclone, s3fs and the like.
    static constexpr std::array<std::string_view, 6> kFuseNetwork = {
        "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse", "fuse.glusterfs", "fuse.davfs"};
    return std::find(kFuseNetwork.begin(), kFuseNetwork.end(), type) != kFuseNetwork.end();
}

bool IsMemoryType(std::string_view type) {
    return type == "tmpfs" || type == "ramfs" || type == "devtmpfs" || type == "proc" ||
           type == "sysfs";
}

StorageKind Classify(dev_t device, const StorageProbe& probe, int depth);

// Combines the devices below a device-mapper or md device: one spinning
// disk makes the whole stack seek.
StorageKind Combine(StorageKind a, StorageKind b) {
    if (a == StorageKind::kRotational || b == StorageKind::kRotational) {
        return StorageKind::kRotational;
    }
    if (a == StorageKind::kUnknown || b == StorageKind::kUnknown) return StorageKind::kUnknown;
    return StorageKind::kSolidState;
}

bool DeviceOf(const StorageProbe& probe, const std::string& path, dev_t& device) {
    if (probe.deviceOf) return probe.deviceOf(path, device);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    device = st.st_dev;
    return true;
}

// A block device's directory in sysfs (…/block/sda or …/block/sda/sda1).
StorageKind ClassifyBlock(fs::path dir, const StorageProbe& probe, int depth) {
    if (depth > kMaxDepth || dir.empty()) return StorageKind::kUnknown;
    // A partition's disk is the directory above it.
    if (Exists(dir / "partition")) dir = dir.parent_path();

    if (Exists(dir / "loop")) {
        std::string backing = FirstLine(dir / "loop" / "backing_file");
        constexpr std::string_view kDeleted = " (deleted)";
        if (backing.size() > kDeleted.size() && backing.ends_with(kDeleted)) {
            backing.resize(backing.size() - kDeleted.size());
        }
        dev_t below = 0;
        if (backing.empty() || !DeviceOf(probe, backing, below)) return StorageKind::kUnknown;
        return Classify(below, probe, depth + 1);
    }

    std::error_code ec;
    std::vector<fs::path> slaves;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "slaves", ec)) {
        slaves.push_back(e.path());
    }
    if (!slaves.empty()) {
        std::sort(slaves.begin(), slaves.end());
        StorageKind kind = StorageKind::kSolidState;
        for (const fs::path& s : slaves)
            kind = Combine(kind, ClassifyBlock(Resolved(s), probe, depth + 1));
        return kind;
    }

    std::string flag = FirstLine(dir / "queue" / "rotational");
    if (flag == "0") return StorageKind::kSolidState;
    if (flag != "1") return StorageKind::kUnknown;
    // A virtual disk cannot tell the guest what spins behind it; the flag is
    // merely the kernel's default there.
    std::string driver = Resolved(dir / "device" / "driver").filename().string();
    if (driver == "virtio_blk" || driver == "vbd" || driver == "xen_blkfront") {
        return StorageKind::kUnknown;
    }
    return StorageKind::kRotational;
}

// A block device named in the mount table (/dev/sda2, /dev/mapper/home).
StorageKind ClassifySource(const std::string& source, const StorageProbe& probe, int depth) {
    if (!source.starts_with("/dev/")) return StorageKind::kUnknown;
    const fs::path classBlock = fs::path(probe.sysfs) / "class" / "block";
    const std::string name = fs::path(source).filename().string();
    if (!source.starts_with("/dev/mapper/") && Exists(classBlock / name)) {
        return ClassifyBlock(Resolved(classBlock / name), probe, depth + 1);
    }
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(classBlock, ec)) {
        if (FirstLine(e.path() / "dm" / "name") == name) {
            return ClassifyBlock(Resolved(e.path()), probe, depth + 1);
        }
    }
    return StorageKind::kUnknown;
}

StorageKind Classify(dev_t device, const StorageProbe& probe, int depth) {
    if (depth > kMaxDepth) return StorageKind::kUnknown;
    if (major(device) != 0) {
        const fs::path node = fs::path(probe.sysfs) / "dev" / "block" /
                              (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
        return ClassifyBlock(Resolved(node), probe, depth);
    }
    // No block device of its own: a network or memory file system, or one
    // (btrfs) that numbers its subvolumes apart from its disks.
    MountEntry mount;
    if (!FindMount(probe.mountInfo, device, mount)) return StorageKind::kUnknown;
    if (IsNetworkType(mount.type)) return StorageKind::kNetwork;
    if (IsMemoryType(mount.type)) return StorageKind::kSolidState;
    return ClassifySource(mount.source, probe, depth);
}

}  // namespace

const char* StorageKindName(StorageKind kind) {
    switch (kind) {
        case StorageKind::kSolidState:
            return "solid-state";
        case StorageKind::kRotational:
            return "rotational";
        case StorageKind::kNetwork:
            return "network";
        case StorageKind::kUnknown:
            break;
    }
    return "unknown";
}

StorageKind StorageOfDevice(dev_t device, const StorageProbe& probe) {
    try {
        return Classify(device, probe, 0);
    } catch (const std::exception&) {
        // Out of memory or an odd sysfs: not knowing is a fine answer.
        return StorageKind::kUnknown;
    }
}

StorageKind StorageOfPath(const std::string& path, const StorageProbe& probe) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return StorageKind::kUnknown;
    return StorageOfDevice(st.st_dev, probe);
}

}  // namespace tolvane
