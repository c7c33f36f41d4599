// The disk built-ins over platform/DiskInfo.h; a relative root is the engine's current
// directory's.
#include <string>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "platform/DiskInfo.h"

namespace builtins::disks {

namespace {

// Selects which result SpaceFigure returns from its single query: two are byte counts, two are
// percentages.
enum class Figure { kFree, kTotal, kPercentFree, kPercentFull };

// Shared body of the four space built-ins. The result is a double for the byte counts too, which
// holds whole numbers exactly up to 2 to the power 53.
int SpaceFigure(VMVirtualOpSys& m, int n, const char* name, Figure figure) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  hx::DiskSpace space;
  bool ok = hx::GetDiskSpace(m.ResolvePath(call.Text(1)), &space);
  // The test of totalClusters keeps a volume that reports none from dividing by zero. With 50 free
  // clusters of 200 this is 25.0, and kPercentFull then gives 75.0.
  double percentFree = ok && space.totalClusters
                           ? static_cast<double>(space.freeClusters) / static_cast<double>(space.totalClusters) * 100.0
                           : 0.0;
  double value = 0.0;
  switch (figure) {
    case Figure::kFree: value = ok ? static_cast<double>(space.freeBytes) : 0.0; break;
    case Figure::kTotal: value = ok ? static_cast<double>(space.totalBytes) : 0.0; break;
    case Figure::kPercentFree: value = percentFree; break;
    // Derived from percentFree, which is 0 after a failed query, so this figure is then 100 while
    // the other three are 0.
    case Figure::kPercentFull: value = 100.0 - percentFree; break;
  }
  m.SetDouble(call.Result(), value);
  return call.Done();
}

int IsKind(VMVirtualOpSys& m, int n, const char* name, uint32_t kind) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  return call.ReturnBool(hx::GetDriveType(m.ResolvePath(call.Text(1))) == kind);
}

}  // namespace

int DiskFreeBytes(VMVirtualOpSys& m, int n) { return SpaceFigure(m, n, "DiskFreeBytes", Figure::kFree); }
int DiskTotalBytes(VMVirtualOpSys& m, int n) { return SpaceFigure(m, n, "DiskTotalBytes", Figure::kTotal); }
int DiskPercentFree(VMVirtualOpSys& m, int n) { return SpaceFigure(m, n, "DiskPercentFree", Figure::kPercentFree); }
int DiskPercentFull(VMVirtualOpSys& m, int n) { return SpaceFigure(m, n, "DiskPercentFull", Figure::kPercentFull); }
// The five kind tests differ only in the constant they compare with, so a root of some other type
// answers false to each.
int DiskIsRemovable(VMVirtualOpSys& m, int n) { return IsKind(m, n, "DiskIsRemovable", hx::DRIVE_REMOVABLE); }
int DiskIsFixedDrive(VMVirtualOpSys& m, int n) { return IsKind(m, n, "DiskIsFixedDrive", hx::DRIVE_FIXED); }
int DiskIsRemoteDrive(VMVirtualOpSys& m, int n) { return IsKind(m, n, "DiskIsRemoteDrive", hx::DRIVE_REMOTE); }
int DiskIsCDROM(VMVirtualOpSys& m, int n) { return IsKind(m, n, "DiskIsCDROM", hx::DRIVE_CDROM); }
int DiskIsRAMDrive(VMVirtualOpSys& m, int n) { return IsKind(m, n, "DiskIsRAMDrive", hx::DRIVE_RAMDISK); }

}  // namespace builtins::disks
