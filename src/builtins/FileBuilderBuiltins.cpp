// The file-builder built-ins: text lines stored by index and written out as one file.
// The line count is a full 32-bit count throughout.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "builtins/BuiltinCall.h"
#include "builtins/VMVirtualOpSys.h"
#include "runtime/data/VMFileBuilder.h"

namespace {

VMFileBuilder& Builder(VMBuiltinCall& call, int count) {
  call.CheckCount(count);
  return call.Object<VMFileBuilder>(1, DT_FILE_BUILDER);
}

// Writes the whole text; false when a write failed or wrote less than asked.
bool WriteWhole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int VMVirtualOpSys::FileBuilderGetCount(int n) {
  VMBuiltinCall call(*this, n, "FileBuilderGetCount");
  return call.ReturnInteger(Builder(call, 1).GetCount());
}

int VMVirtualOpSys::FileBuilderAddTail(int n) {
  VMBuiltinCall call(*this, n, "FileBuilderAddTail");
  VMFileBuilder& builder = Builder(call, 2);
  call.CheckType(2, DT_STRING);
  return call.ReturnBool(builder.AddTail(call.Text(2)));
}

int VMVirtualOpSys::FileBuilderSetAtIndex(int n) {
  VMBuiltinCall call(*this, n, "FileBuilderSetAtIndex");
  VMFileBuilder& builder = Builder(call, 3);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_STRING);
  return call.ReturnBool(builder.SetAtIndex(call.Arg(2).v.iValue, call.Text(3), true));
}

int VMVirtualOpSys::FileBuilderDelAtIndex(int n) {
  VMBuiltinCall call(*this, n, "FileBuilderDelAtIndex");
  VMFileBuilder& builder = Builder(call, 2);
  call.CheckType(2, DT_INTEGER);
  return call.ReturnBool(builder.DelAtIndex(call.Arg(2).v.iValue));
}

int VMVirtualOpSys::FileBuilderGetAtIndex(int n) {
  VMBuiltinCall call(*this, n, "FileBuilderGetAtIndex");
  VMFileBuilder& builder = Builder(call, 2);
  call.CheckType(2, DT_INTEGER);
  std::string line;
  if (!builder.GetAtIndex(call.Arg(2).v.iValue, line)) line.clear();
  return call.ReturnText(line);
}

int VMVirtualOpSys::FileBuilderRemoveAll(int n) {
  VMBuiltinCall call(*this, n, "FileBuilderRemoveAll");
  return call.ReturnBool(Builder(call, 1).RemoveAll());
}

int VMVirtualOpSys::FileBuilderSendToFile(int n) {
  VMBuiltinCall call(*this, n, "FileBuilderSendToFile");
  VMFileBuilder& builder = Builder(call, 2);
  call.CheckType(2, DT_STRING);
  int32_t count = builder.GetCount();
  // An empty builder leaves the file as it is.
  if (count <= 0) return call.ReturnInteger(0);
  int fd = open(call.Text(2), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return call.ReturnInteger(0);
  bool whole = true;
  std::string line;
  // Only the indexes below the count are written; a line stored further out is kept but
  // not part of the file.
  for (int32_t i = 0; i < count && whole; ++i) {
    if (builder.GetAtIndex(i, line)) whole = WriteWhole(fd, line);
  }
  if (close(fd) != 0) whole = false;
  // A line that could not be written whole makes the answer 0, not a count of lines
  // some of which were lost.
  return call.ReturnInteger(whole ? count : 0);
}
