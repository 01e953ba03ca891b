/*
 * Checks three things: that mount-table text, in the space-separated form with octal escapes, is
 * reduced to the mount points of file systems that hold data, sorted by byte and each listed once;
 * that the running machine yields a list without kernel views; and that DriveOf picks the longest
 * drive root that contains a path.
 */
#include "scan/drives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/drive_of.h"

namespace tolvane {
namespace {

TEST(MountTable, KeepsFileSystemsThatHoldData) {
    struct Case {
        const char* what;
        std::string table;
        std::vector<std::string> points;
    };
    // tmpfs is kept at /dev/shm and /tmp but not at /run, so the type alone does not decide. In
    // the escaped case, \040 becomes a space, \011 a tab and \134 a backslash, while a backslash
    // without three octal digits stays as written. Among the odd lines, the blank line, the short
    // line and the relative point are dropped. Tabs separate fields, the repeated /data appears
    // once, and a last line with no LF is still read.
    const Case cases[] = {
        {"a desktop",
         "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
         "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
         "udev /dev devtmpfs rw,nosuid,relatime,size=8G,mode=755 0 0\n"
         "devpts /dev/pts devpts rw,nosuid,noexec,relatime,gid=5,mode=620 0 0\n"
         "tmpfs /run tmpfs rw,nosuid,nodev,noexec,relatime,size=1G,mode=755 0 0\n"
         "/dev/nvme0n1p2 / ext4 rw,relatime,errors=remount-ro 0 0\n"
         "securityfs /sys/kernel/security securityfs rw,nosuid,nodev,noexec,relatime 0 0\n"
         "tmpfs /dev/shm tmpfs rw,nosuid,nodev 0 0\n"
         "cgroup2 /sys/fs/cgroup cgroup2 rw,nosuid,nodev,noexec,relatime 0 0\n"
         "pstore /sys/fs/pstore pstore rw,nosuid,nodev,noexec,relatime 0 0\n"
         "bpf /sys/fs/bpf bpf rw,nosuid,nodev,noexec,relatime,mode=700 0 0\n"
         "systemd-1 /proc/sys/fs/binfmt_misc autofs rw,relatime,fd=30 0 0\n"
         "mqueue /dev/mqueue mqueue rw,nosuid,nodev,noexec,relatime 0 0\n"
         "hugetlbfs /dev/hugepages hugetlbfs rw,relatime,pagesize=2M 0 0\n"
         "debugfs /sys/kernel/debug debugfs rw,nosuid,nodev,noexec,relatime 0 0\n"
         "tracefs /sys/kernel/tracing tracefs rw,nosuid,nodev,noexec,relatime 0 0\n"
         "fusectl /sys/fs/fuse/connections fusectl rw,nosuid,nodev,noexec,relatime 0 0\n"
         "configfs /sys/kernel/config configfs rw,nosuid,nodev,noexec,relatime 0 0\n"
         "/dev/nvme0n1p1 /boot/efi vfat rw,relatime,fmask=0077,dmask=0077 0 0\n"
         "efivarfs /sys/firmware/efi/efivars efivarfs rw,nosuid,nodev,noexec,relatime 0 0\n"
         "/dev/sda1 /home xfs rw,relatime 0 0\n"
         "tmpfs /tmp tmpfs rw,nosuid,nodev 0 0\n"
         "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid,nodev,relatime 0 0\n",
         {"/", "/boot/efi", "/dev/shm", "/home", "/tmp"}},
        {"a container",
         "overlay / overlay rw,relatime,lowerdir=/l,upperdir=/u,workdir=/w 0 0\n"
         "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
         "tmpfs /dev tmpfs rw,nosuid,size=65536k,mode=755 0 0\n"
         "/dev/vda /etc/hosts ext4 rw,relatime 0 0\n"
         "nsfs /run/netns/x nsfs rw 0 0\n"
         "/dev/loop3 /snap/core/1 squashfs ro 0 0\n",
         {"/", "/etc/hosts"}},
        {"escaped names",
         "/dev/sdb1 /media/ann/My\\040Disk vfat rw 0 0\n"
         "/dev/sdc1 /mnt/tab\\011and\\134slash ext4 rw 0 0\n"
         "//server/share /mnt/not\\escaped\\08 cifs rw 0 0\n",
         {"/media/ann/My Disk", "/mnt/not\\escaped\\08", "/mnt/tab\tand\\slash"}},
        {"a mount point mounted over, and odd lines",
         "/dev/sda1 /data ext4 rw 0 0\n"
         "\n"
         "short line\n"
         "/dev/sdb1 /data ext4 rw 0 0\n"
         "/dev/sdc1 relative ext4 rw 0 0\n"
         "/dev/sdd1\t/tabbed\text4 rw 0 0\n"
         "/dev/sde1 /a-last ext4 rw 0 0",
         {"/a-last", "/data", "/tabbed"}},
        {"an empty table", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(MountPointsFromTable(c.table), c.points) << c.what;
}

// Asks for at least one drive, none of which may be a kernel view or the file-level mount a
// container makes at /etc/hosts.
TEST(MountTable, ThisMachineHasItsRootAndNoKernelViews) {
    std::vector<std::string> drives = ListDrives();
    ASSERT_FALSE(drives.empty());
    for (const std::string& d : drives) {
        EXPECT_TRUE(d != "/proc" && d != "/sys" && d != "/dev/pts" && d != "/etc/hosts") << d;
    }
}

// A match must end at a separator, so "/homework" starts with "/home" yet belongs to "/". "/" is
// its own drive.
TEST(DriveOf, LongestDriveRootThatHoldsThePath) {
    const std::vector<std::string> drives{"/", "/home", "/media/My Disk", "/tmp"};
    const struct {
        const char* path;
        const char* drive;
    } cases[] = {{"/home/ann", "/home"},
                 {"/homework", "/"},
                 {"/media/My Disk/x", "/media/My Disk"},
                 {"/", "/"}};
    for (const auto& c : cases) EXPECT_EQ(DriveOf(drives, c.path), c.drive) << c.path;
}

}  // namespace
}  // namespace tolvane
