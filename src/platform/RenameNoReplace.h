#pragma once
// A rename that never replaces an existing target, as the C runtime's rename on Windows
// refuses one (POSIX rename silently destroys it). renameat2 with RENAME_NOREPLACE where
// the file system takes it; where it is refused, a file (or link) is moved by link and
// unlink, which fails atomically on an existing target, and a directory by a check and a
// rename under one process-wide lock (another process can still race that: README).
// Across file systems a file is copied and its source removed (MoveEntryNoReplace).
// Paths of any length. False with errno set.
#include <string>

namespace hx {

bool RenameNoReplace(const std::string& from, const std::string& to);

// For tests: behave as on a file system that refuses RENAME_NOREPLACE.
void SetRenameNoReplaceRefused(bool refused);

}  // namespace hx
