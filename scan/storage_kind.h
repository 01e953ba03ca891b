// What kind of storage holds a file system, as far as the number of reads to
// keep in flight goes: a spinning disk seeks between parallel reads and gets
// slower with them, everything else gets faster. Linux only: the answer comes
// from sysfs and the mount table.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace tolvane {

enum class StorageKind {
    kSolidState,  // flash, memory, or a stack of such devices
    kRotational,  // a spinning disk, or a stack with one in it
    kNetwork,     // a network file system: the server's disks are not ours to know
    kUnknown,     // nothing reliable to go by
};

const char* StorageKindName(StorageKind kind);

// Where the answer is looked up; tests point it at trees they build.
struct StorageProbe {
    std::string sysfs = "/sys";
    std::string mountInfo = "/proc/self/mountinfo";
    // The device (st_dev) of the file system holding `path`: for a loop
    // device's backing file. Empty: stat(2).
    std::function<bool(const std::string& path, dev_t& device)> deviceOf;
};

// The storage under the file system whose st_dev is `device`. Follows a
// partition to its disk, a device-mapper or md device to every device below
// it (rotational when any one is), a loop device to the file system of its
// backing file. A virtual disk (virtio, Xen) is kUnknown: its rotational flag
// is the kernel's default, not a property of the storage behind it.
StorageKind StorageOfDevice(dev_t device, const StorageProbe& probe = {});

// The storage under `path`'s file system; kUnknown when it cannot be stat'ed.
StorageKind StorageOfPath(const std::string& path, const StorageProbe& probe = {});

}  // namespace tolvane
