/*
 * Checks how StorageOfDevice and StorageOfPath classify storage as rotational, solid state,
 * network or unknown, without touching the live system. FakeSystem builds a sysfs tree and a mount
 * table inside a fixture directory: device number files, rotational flags, partition markers,
 * slave links, loop backing files and driver links. It points the probe's sysfs and mountInfo
 * paths at them. Its deviceOf hook answers path-to-device lookups from the backing map. Each test
 * lays out every file first and only then queries the probe.
 */
#include "scan/storage_kind.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fixture_tree.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

// A sysfs and a mount table laid out as the kernel lays them out, for the
// devices a desktop, a server and a virtual machine have.
class FakeSystem {
  public:
    // The probe's lambda captures this, so the probe must not be used after its FakeSystem is
    // gone.
    FakeSystem() {
        probe.sysfs = tree.Path("sys");
        probe.mountInfo = tree.Path("mountinfo");
        probe.deviceOf = [this](const std::string& path, dev_t& device) {
            // A path with no entry in backing reports failure, as a file that cannot be found
            // would; the loop2 case relies on this.
            auto it = backing.find(path);
            if (it == backing.end()) return false;
            device = it->second;
            return true;
        };
    }

    // Directories are created first, because an ofstream does not create them. Text is written as
    // given, so callers add the trailing newline that sysfs files carry.
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::path p = tree.Path("sys/" + rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // The link points at the absolute fixture path of sys/targetRel, so following it lands inside
    // the fake tree rather than the real /sys.
    void Link(const std::string& rel, const std::string& targetRel) {
        std::filesystem::path p = tree.Path("sys/" + rel);
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink(tree.Path("sys/" + targetRel), p);
    }

    // A whole disk under `parent` (e.g. "devices/pci0/ata1/block"), with its
    // rotational flag ("" for none) and numbers.
    std::string Disk(const std::string& parent, const std::string& name, const char* rotational,
                     unsigned maj, unsigned min) {
        // An empty rotational string leaves queue/rotational absent, which the sdd case uses for a
        // disk with no flag. For example, Disk(ata, "sda", "1", 8, 0) writes
        // .../sda/queue/rotational as "1\n" and .../sda/dev as "8:0\n".
        std::string dir = parent + "/" + name;
        if (*rotational) Write(dir + "/queue/rotational", std::string(rotational) + "\n");
        Write(dir + "/dev", std::to_string(maj) + ":" + std::to_string(min) + "\n");
        Register(dir, name, maj, min);
        return dir;
    }
    std::string Partition(const std::string& disk, const std::string& name, unsigned maj,
                          unsigned min) {
        std::string dir = disk + "/" + name;
        // A partition gets no rotational flag of its own and lives inside its disk's directory, so
        // any flag for it must come from the parent disk.
        Write(dir + "/partition", "1\n");
        Register(dir, name, maj, min);
        return dir;
    }
    // The link is named after the last path component of slaveDir, e.g. slaves/nvme0n1p2 under
    // dm-0, and points at that device's directory.
    void Slave(const std::string& dir, const std::string& slaveDir) {
        Link(dir + "/slaves/" + std::filesystem::path(slaveDir).filename().string(), slaveDir);
    }
    // The empty uevent only makes the driver directory exist. The sd case also uses this virtio
    // bus path, so only the driver's name tells it apart from vda and vdb.
    void Driver(const std::string& disk, const std::string& driver) {
        Write("bus/virtio/drivers/" + driver + "/uevent", "");
        Link(disk + "/device/driver", "bus/virtio/drivers/" + driver);
    }
    // Replaces the whole mount table, so each call must carry every line the test needs.
    void Mounts(const std::string& table) { std::ofstream(tree.Path("mountinfo")) << table; }

    FixtureTree tree;
    StorageProbe probe;
    // Maps a loop backing file's path to the device number of the file system holding it; this is
    // what deviceOf reports.
    std::map<std::string, dev_t> backing;

  private:
    // Adds the two indexes a lookup can start from, dev/block/MAJ:MIN and class/block/NAME, both
    // linking to the device's directory.
    void Register(const std::string& dir, const std::string& name, unsigned maj, unsigned min) {
        Link("dev/block/" + std::to_string(maj) + ":" + std::to_string(min), dir);
        Link("class/block/" + name, dir);
    }
};

TEST(StorageKind, FollowsTheDeviceStackToItsDisks) {
    FakeSystem s;
    const std::string ata = "devices/pci0000:00/0000:00:17.0/ata1/host0/target0/block";
    const std::string nvme = "devices/pci0000:00/0000:00:1d.0/nvme/nvme0/block";
    const std::string virt = "devices/virtual/block";

    std::string sda = s.Disk(ata, "sda", "1", 8, 0);
    std::string sda1 = s.Partition(sda, "sda1", 8, 1);
    std::string sda2 = s.Partition(sda, "sda2", 8, 2);
    std::string sdb = s.Disk(ata, "sdb", "1", 8, 16);
    std::string sdb1 = s.Partition(sdb, "sdb1", 8, 17);
    std::string nvme0 = s.Disk(nvme, "nvme0n1", "0", 259, 0);
    std::string nvme0p1 = s.Partition(nvme0, "nvme0n1p1", 259, 1);
    std::string nvme0p2 = s.Partition(nvme0, "nvme0n1p2", 259, 2);
    std::string nvme1 = s.Disk(nvme, "nvme1n1", "0", 259, 3);

    // LVM over a flash partition and a spinning one; over flash only.
    std::string dm0 = s.Disk(virt, "dm-0", "0", 253, 0);
    // dm-0 mixes a flash partition with a spinning one, and its case expects kRotational: one
    // spinning member is enough to make the stack rotational.
    s.Slave(dm0, nvme0p2);
    s.Slave(dm0, sda2);
    std::string dm1 = s.Disk(virt, "dm-1", "0", 253, 1);
    s.Slave(dm1, nvme0p1);
    // The mount table refers to /dev/mapper/cryptroot, and the case for 0:41 expects kSolidState,
    // matching dm-1 over the flash partition. So this name file is what links the two.
    s.Write(dm1 + "/dm/name", "cryptroot\n");
    // RAID 1 over two flash disks, and encryption over a RAID of disks.
    std::string md0 = s.Disk(virt, "md0", "0", 9, 0);
    s.Slave(md0, nvme1);
    // md0 mixes a whole disk and a partition as slaves; both are flash, so the case expects
    // kSolidState.
    s.Slave(md0, nvme0p1);
    std::string md1 = s.Disk(virt, "md1", "0", 9, 1);
    s.Slave(md1, sdb1);
    s.Slave(md1, sda1);
    std::string dm2 = s.Disk(virt, "dm-2", "0", 253, 2);
    // dm-2 stacks two layers (dm over md over partitions of spinning disks), so resolving it must
    // follow slaves more than one level down.
    s.Slave(dm2, md1);

    // Loop devices: the flag of the loop device itself says nothing.
    std::string loop0 = s.Disk(virt, "loop0", "0", 7, 0);
    s.Write(loop0 + "/loop/backing_file", "/home/ann/disk image.img\n");
    // loop0's own flag is 0, but its file lives on 8:1, a partition of a spinning disk; the
    // expected kRotational comes from there.
    s.backing["/home/ann/disk image.img"] = makedev(8, 1);
    std::string loop1 = s.Disk(virt, "loop1", "1", 7, 1);
    // The kernel appends " (deleted)" to the backing path of a removed file, but backing holds the
    // path without it. The expected kSolidState matches 259:2, that path's device once the suffix
    // is set aside.
    s.Write(loop1 + "/loop/backing_file", "/var/tmp/gone.img (deleted)\n");
    s.backing["/var/tmp/gone.img"] = makedev(259, 2);
    std::string loop2 = s.Disk(virt, "loop2", "1", 7, 2);
    // No backing entry exists for this file, so the case expects kUnknown despite the loop
    // device's flag of 1.
    s.Write(loop2 + "/loop/backing_file", "/nowhere.img\n");
    std::string loop3 = s.Disk(virt, "loop3", "0", 7, 3);
    s.Write(loop3 + "/loop/backing_file", "/mnt/in-loop0.img\n");
    // loop3's file lives on loop0, which in turn rests on 8:1. The expected kRotational needs both
    // hops to be followed.
    s.backing["/mnt/in-loop0.img"] = makedev(7, 0);

    // A virtual machine's disks: virtio's flag is the kernel's default.
    std::string vda = s.Disk("devices/pci0000:00/0000:00:02.0/virtio1/block", "vda", "1", 254, 0);
    s.Driver(vda, "virtio_blk");
    std::string vdb = s.Disk("devices/pci0000:00/0000:00:03.0/virtio2/block", "vdb", "0", 254, 16);
    s.Driver(vdb, "virtio_blk");
    std::string sdc = s.Disk(ata, "sdc", "1", 8, 32);
    // sdc has a driver link to "sd" and a flag of 1, and expects kRotational, so a non-virtio
    // driver leaves the flag trusted.
    s.Driver(sdc, "sd");
    s.Disk(ata, "sdd", "", 8, 48);  // no flag at all

    // Major 0 devices have no sysfs entry, so their cases are resolved through these lines: the
    // source device for disk-backed file systems, the type for network, tmpfs and overlay ones.
    // Fields use the kernel's octal escapes, and /dev/mapper/nothing names no known mapper device.
    s.Mounts(
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "27 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "30 27 0:40 / /home rw,relatime shared:5 - btrfs /dev/sdb1 rw,subvol=/home\n"
        "31 27 0:41 / /srv rw,relatime shared:6 - btrfs /dev/mapper/cryptroot rw\n"
        "32 27 0:42 / /mnt/nas rw,relatime shared:7 - nfs4 nas:/export rw\n"
        "33 27 0:43 / /mnt/win rw - cifs //pc/share rw\n"
        "34 27 0:44 / /mnt/ssh rw - fuse.sshfs ann@host:/ rw\n"
        "35 27 0:45 / /tmp rw - tmpfs tmpfs rw\n"
        "36 27 0:46 / /merged rw - overlay overlay rw,lowerdir=/l\n"
        "37 27 0:47 / /media/ann/My\\040Disk rw - btrfs /dev/sd\\142 rw\n"
        "38 27 0:48 / /gone rw - btrfs /dev/mapper/nothing rw\n");

    struct Case {
        const char* what;
        unsigned maj, min;
        StorageKind expected;
    };
    // 8:64 was never registered, so sysfs has no dev/block entry for it. 0:99 appears in no mount
    // line.
    const Case cases[] = {
        {"a whole spinning disk", 8, 0, StorageKind::kRotational},
        {"a partition of a spinning disk", 8, 1, StorageKind::kRotational},
        {"a partition of a flash disk", 259, 2, StorageKind::kSolidState},
        {"LVM over flash and a spinning disk", 253, 0, StorageKind::kRotational},
        {"LVM over flash", 253, 1, StorageKind::kSolidState},
        {"RAID over flash", 9, 0, StorageKind::kSolidState},
        {"encryption over RAID over disks", 253, 2, StorageKind::kRotational},
        {"a loop device on a spinning disk", 7, 0, StorageKind::kRotational},
        {"a loop device whose file was deleted", 7, 1, StorageKind::kSolidState},
        {"a loop device whose file cannot be found", 7, 2, StorageKind::kUnknown},
        {"a loop device on a file in a loop device", 7, 3, StorageKind::kRotational},
        {"a virtio disk that says it spins", 254, 0, StorageKind::kUnknown},
        {"a virtio disk that says it does not", 254, 16, StorageKind::kSolidState},
        {"a SCSI disk with its driver", 8, 32, StorageKind::kRotational},
        {"a disk without a flag", 8, 48, StorageKind::kUnknown},
        {"a device sysfs does not know", 8, 64, StorageKind::kUnknown},
        {"btrfs on a spinning disk", 0, 40, StorageKind::kRotational},
        {"btrfs on an encrypted flash partition", 0, 41, StorageKind::kSolidState},
        {"NFS", 0, 42, StorageKind::kNetwork},
        {"SMB", 0, 43, StorageKind::kNetwork},
        {"sshfs", 0, 44, StorageKind::kNetwork},
        {"tmpfs", 0, 45, StorageKind::kSolidState},
        {"overlay", 0, 46, StorageKind::kUnknown},
        {"an escaped device name in the mount table", 0, 47, StorageKind::kRotational},
        {"a device-mapper name sysfs does not know", 0, 48, StorageKind::kUnknown},
        {"a file system missing from the mount table", 0, 99, StorageKind::kUnknown},
    };
    // Names are compared rather than enum values, so a failure prints readable kinds along with
    // the case's label and device number.
    for (const Case& c : cases) {
        EXPECT_EQ(StorageKindName(StorageOfDevice(makedev(c.maj, c.min), s.probe)),
                  std::string(StorageKindName(c.expected)))
            << c.what << " (" << c.maj << ":" << c.min << ")";
    }
}

// loop0's backing file lives on loop0 itself. Resolving it must stop and give kUnknown instead of
// following the loop forever.
TEST(StorageKind, ALoopThroughItselfEnds) {
    FakeSystem s;
    std::string loop0 = s.Disk("devices/virtual/block", "loop0", "0", 7, 0);
    s.Write(loop0 + "/loop/backing_file", "/mnt/self.img\n");
    s.backing["/mnt/self.img"] = makedev(7, 0);
    EXPECT_EQ(StorageOfDevice(makedev(7, 0), s.probe), StorageKind::kUnknown);
}

// A path that does not exist cannot be mapped to any device, so the result is kUnknown rather than
// an error.
TEST(StorageKind, APathThatCannotBeStatedIsUnknown) {
    FixtureTree tree;
    EXPECT_EQ(StorageOfPath(tree.Path("missing")), StorageKind::kUnknown);
}

}  // namespace
}  // namespace tolvane
