#pragma once
// Disk space and drive kinds in the Windows terms the disk built-ins answer in.
//
// Space comes from statvfs of the given path: free is f_bfree x f_frsize (Windows counts
// every free cluster, the root's reserve too), total f_blocks x f_frsize. A drive kind is
// given only for a mount point (a folder below one has no root: DRIVE_NO_ROOT_DIR, as for
// a non-root on Windows), from the mount table: network file systems are remote,
// iso9660 and udf CD-ROM, tmpfs and ramfs a RAM disk, a block device that /sys/block
// marks removable removable, any other fixed.
#include <cstdint>
#include <string>

namespace hx {

enum : uint32_t {
  DRIVE_UNKNOWN = 0,
  DRIVE_NO_ROOT_DIR = 1,
  DRIVE_REMOVABLE = 2,
  DRIVE_FIXED = 3,
  DRIVE_REMOTE = 4,
  DRIVE_CDROM = 5,
  DRIVE_RAMDISK = 6,
};

struct DiskSpace {
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
};

bool GetDiskSpace(const std::string& path, DiskSpace* space);

// The kind of the drive whose root is path. The mount table and the block-device folder
// can be given for tests (defaults: /proc/self/mountinfo and /sys/block).
uint32_t GetDriveType(const std::string& path, const std::string& mountInfo = "/proc/self/mountinfo",
                      const std::string& sysBlock = "/sys/block");

}  // namespace hx
