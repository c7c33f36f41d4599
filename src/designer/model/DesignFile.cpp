/*
 * Turns a container into design text and back, with the file versions wrapped around the in-memory
 * ones. Storing builds the whole text before the file is opened, and loading reads the whole file
 * before the container is touched. The container's modified flag is kept in step with the outcome.
 */
#include "designer/model/DesignFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "designer/model/DesignText.h"
#include "designer/model/DiagramEntity.h"
#include "designer/model/DiagramEntityContainer.h"
#include "platform/FileIo.h"
#include "platform/Win32Error.h"

namespace hx {

std::string StoreDesign(CDiagramEntityContainer& container) {
  std::string out = container.GetHeaderLine() + "\r\n";
  for (const CDiagramEntity* item : container.GetData()) out += item->GetLine() + "\r\n";
  // Cleared before any byte reaches a disk, so StoreDesignFile has to set it again when opening,
  // writing or closing fails.
  container.SetModified(false);
  return out;
}

bool LoadDesign(CDiagramEntityContainer& container, std::string_view bytes, const DesignItemFactory& factory,
                const std::string& fileName, std::string* error) {
  // Clearing comes first, so a refused text leaves an empty container, not the earlier design.
  container.Clear();
  bool anyText = false;
  bool anyTaken = false;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    size_t stop = end == std::string_view::npos ? bytes.size() : end;
    size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    // Only a CR directly before an LF is dropped: "a\r\nb" gives "a" and "b", while a CR ending a
    // last line without LF stays in the line.
    if (end != std::string_view::npos && stop > at && bytes[stop - 1] == '\r') --stop;
    std::string line(bytes.substr(at, stop - at));
    at = next;
    if (TrimBlanks(line).empty()) continue;
    anyText = true;
    // The header is tried on every non-blank line, not just the first, and a line it takes never
    // reaches the factory.
    if (container.ParseHeaderLine(line)) {
      anyTaken = true;
      continue;
    }
    CDiagramEntity* item = factory ? factory(line) : nullptr;
    if (item != nullptr) {
      container.Add(item);
      anyTaken = true;
    }
  }
  container.SetModified(false);
  if (anyText && !anyTaken) {
    container.Clear();
    if (error) *error = "The file '" + fileName + "' is not a design file: none of its lines could be read.";
    return false;
  }
  return true;
}

namespace {
void SetErrno(std::string* error, const std::string& path, int err) {
  if (error) *error = path + ": " + SystemErrorText(Win32ErrorFromErrno(err));
}
}  // namespace

bool StoreDesignFile(CDiagramEntityContainer& container, const std::string& path, std::string* error) {
  std::string bytes = StoreDesign(container);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetErrno(error, path, errno);
    container.SetModified(true);
    return false;
  }
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  int err = errno;
  // A close can report a late write error. It counts only if the write succeeded, so the first
  // error is the one shown.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    SetErrno(error, path, err);
    container.SetModified(true);  // nothing was saved
  }
  return ok;
}

bool LoadDesignFile(CDiagramEntityContainer& container, const std::string& path, const DesignItemFactory& factory,
                    std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErrno(error, path, errno);
    return false;
  }
  std::string bytes;
  bool ok = ReadToEnd(fd, &bytes);
  // Taken before the close, which may overwrite errno.
  int err = errno;
  ::close(fd);
  if (!ok) {
    SetErrno(error, path, err);
    return false;
  }
  // The first use of the container here: a failed open or read leaves its design as it was.
  return LoadDesign(container, bytes, factory, path, error);
}

}  // namespace hx
