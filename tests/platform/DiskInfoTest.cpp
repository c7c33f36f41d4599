// Drive kinds from a fixture mount table and a fake /sys/block tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/DiskInfo.h"

namespace {

class DriveKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hx_disks_XXXXXX";
    m_sDir = mkdtemp(pattern);
    // Parents stand before their children, because mkdir creates one level at a time.
    for (const char* d : {"/mnt", "/mnt/nfs", "/mnt/cd", "/mnt/ram", "/mnt/usb", "/mnt/disk", "/mnt/disk/below",
                          "/mnt/with space", "/sys", "/sys/sdb", "/sys/sda"})
      mkdir((m_sDir + d).c_str(), 0755);
    // The table below mounts partitions (sdb1, sda2), while the flag sits under the whole disk's
    // name, so a lookup has to get from sdb1 to sdb.
    std::ofstream(m_sDir + "/sys/sdb/removable") << "1\n";
    std::ofstream(m_sDir + "/sys/sda/removable") << "0\n";
    std::string m = m_sDir + "/mnt";
    // Rows follow the layout of /proc/self/mountinfo. The file system type comes after the lone
    // "-", and the /disk row has the optional field "shared:1" before it, so counting fields from
    // the left would misread that row. A space in a mount point is written as the octal escape
    // \040.
    std::ofstream(m_sDir + "/mountinfo")
        << "21 1 8:1 / " << m << "/nfs rw - nfs4 server:/export rw\n"
        << "22 1 11:0 / " << m << "/cd ro - iso9660 /dev/sr0 ro\n"
        << "23 1 0:5 / " << m << "/ram rw - tmpfs tmpfs rw\n"
        << "24 1 8:17 / " << m << "/usb rw - vfat /dev/sdb1 rw\n"
        << "25 1 8:2 / " << m << "/disk rw shared:1 - ext4 /dev/sda2 rw\n"
        << "26 1 8:3 / " << m << "/with\\040space rw - ext4 /dev/sda3 rw\n";
  }
  void TearDown() override {
    std::string command = "rm -rf '" + m_sDir + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  // Points the lookup at the fixture's table and block tree, so the machine's real mounts don't
  // affect the result.
  uint32_t Kind(const std::string& path) {
    return hx::GetDriveType(m_sDir + path, m_sDir + "/mountinfo", m_sDir + "/sys");
  }
  std::string m_sDir;
};

TEST_F(DriveKinds, EachMountGivesItsKind) {
  EXPECT_EQ(Kind("/mnt/nfs"), hx::DRIVE_REMOTE);
  // The trailing slash must not keep the path from matching its mount point.
  EXPECT_EQ(Kind("/mnt/cd/"), hx::DRIVE_CDROM);
  EXPECT_EQ(Kind("/mnt/ram"), hx::DRIVE_RAMDISK);
  EXPECT_EQ(Kind("/mnt/usb"), hx::DRIVE_REMOVABLE);
  EXPECT_EQ(Kind("/mnt/disk"), hx::DRIVE_FIXED);
  EXPECT_EQ(Kind("/mnt/with space"), hx::DRIVE_FIXED);
  EXPECT_EQ(Kind("/mnt/disk/below"), hx::DRIVE_NO_ROOT_DIR) << "no root below a mount point";
  EXPECT_EQ(Kind("/mnt/missing"), hx::DRIVE_NO_ROOT_DIR);
}

TEST(DiskSpace, OfTheRootAndOfAMissingPath) {
  hx::DiskSpace space;
  ASSERT_TRUE(hx::GetDiskSpace("/", &space));
  EXPECT_GT(space.totalBytes, 0u);
  EXPECT_LE(space.freeBytes, space.totalBytes);
  EXPECT_FALSE(hx::GetDiskSpace("/no/such/root", &space));
}

}  // namespace
