/*
 * Answers space questions from statvfs and drive-kind questions from the mount table. GetDriveType
 * normalises the path, looks for a mount point equal to it and classifies that mount by file
 * system type first, and only then by the removable flag of its block device. It matches whole
 * mount points, so a folder inside a mount is not found.
 */
#include "platform/DiskInfo.h"

#include <sys/statvfs.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/Paths.h"

namespace hx {

namespace {

// A mount table's octal escapes ("\040" for a blank) undone.
std::string Unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The digit test leaves other backslashes as they are. "\040" is read as octal 40, which is
    // 32, a blank, and the three digits are skipped.
    if (field[i] == '\\' && i + 3 < field.size() && isdigit(static_cast<unsigned char>(field[i + 1]))) {
      out += static_cast<char>(strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Only sources under /dev/ have a flag to read. For /dev/nvme0n1p2 the names tried are nvme0n1p2,
// nvme0n1p and nvme0n1; partitions usually have no flag of their own, so the disk's is used.
bool Removable(const std::string& source, const std::string& sysBlock) {
  if (source.rfind("/dev/", 0) != 0) return false;
  std::string name = FileNameOf(source);
  std::vector<std::string> candidates = {name};
  // A partition's disk: sdb1 -> sdb, nvme0n1p2 -> nvme0n1, mmcblk0p1 -> mmcblk0.
  std::string disk = name;
  while (!disk.empty() && isdigit(static_cast<unsigned char>(disk.back()))) disk.pop_back();
  if (disk != name) {
    candidates.push_back(disk);
    if (!disk.empty() && disk.back() == 'p') candidates.push_back(disk.substr(0, disk.size() - 1));
  }
  for (const std::string& c : candidates) {
    std::ifstream in(JoinPath(JoinPath(sysBlock, c), "removable"));
    std::string flag;
    // The first name with a readable flag decides, and later candidates are not asked.
    if (in >> flag) return flag == "1";
  }
  return false;
}

}  // namespace

bool GetDiskSpace(const std::string& path, DiskSpace* space) {
  struct statvfs st;
  if (path.empty() || statvfs(path.c_str(), &st) != 0) return false;
  space->freeClusters = st.f_bfree;
  space->totalClusters = st.f_blocks;
  // Both counts are in units of f_frsize: 1000 free blocks of 4096 bytes give 4096000. Widening
  // first keeps the product from overflowing a narrower type.
  space->freeBytes = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
  space->totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  return true;
}

uint32_t GetDriveType(const std::string& path, const std::string& mountInfo, const std::string& sysBlock) {
  if (path.empty()) return DRIVE_NO_ROOT_DIR;
  char resolved[PATH_MAX];
  // The table lists resolved paths, so links are followed before comparing; if that fails, the
  // path is used as given.
  std::string root = WithoutTrailingSlash(realpath(path.c_str(), resolved) ? resolved : path);
  std::ifstream in(mountInfo);
  std::string line;
  static const std::set<std::string> kRemote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p",
                                                "ceph", "glusterfs", "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2"};
  bool found = false;
  std::string type, source;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, mountRoot, mountPoint;
    if (!(fields >> id >> parent >> device >> mountRoot >> mountPoint)) continue;
    if (WithoutTrailingSlash(Unescaped(mountPoint)) != root) continue;
    std::string word;
    // A varying number of optional fields precedes the "-", so the type and source can only be
    // found by skipping to it.
    while (fields >> word && word != "-") {
    }
    // The last mount on a point is the one that is seen.
    if (fields >> type >> source) found = true;
  }
  if (!found) return DRIVE_NO_ROOT_DIR;
  if (kRemote.count(type)) return DRIVE_REMOTE;
  if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
  if (type == "tmpfs" || type == "ramfs") return DRIVE_RAMDISK;
  // Asked last, since the special file systems above are settled by type alone.
  if (Removable(Unescaped(source), sysBlock)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

}  // namespace hx
