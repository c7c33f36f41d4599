/*
 * Keeps data in a shared mapping of a file, so reads and writes are memory copies at a position.
 * The mapping size includes spare room, the data end marks what is really stored, and the position
 * stays at or below the data end. Open sets the file to the mapping size before mapping it, Close
 * cuts it back to the data end, and Grow is a Close followed by a larger Open.
 */
#include "net/socket/VMSocketMapFileDataSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kMinimumGrowStep = 4096;

// Creates an empty file with an unpredictable name "Map…" in the temporary folder; "" when
// that fails.
std::string MakeTemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "MapXXXXXX.tmp";
  // The 4 is the length of ".tmp", which follows the six X's that mkostemps replaces in place. The
  // empty file stays on disk after the close, so the name remains taken until Open uses it.
  int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd < 0) return std::string();
  ::close(fd);
  return pattern;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// The halves 1 and 0 mean 4 GiB; the cast comes before the shift because shifting a 32-bit value
// by 32 is undefined. The data end copies the mapping size, which must stay declared before it.
VMSocketMapFileDataSource::VMSocketMapFileDataSource(uint32_t sizeHigh, uint32_t sizeLow, const char* name,
                                                     const char* path)
    : m_sName(name),
      m_iFile(-1),
      m_pView(nullptr),
      m_uMappingSize((static_cast<uint64_t>(sizeHigh) << 32) | sizeLow),
      m_uPosition(0),
      m_uDataEnd(m_uMappingSize),
      m_uGrowStep(kMinimumGrowStep),
      m_iOpenMode(kModeRead),
      m_bDeleteOnDestroy(path == nullptr) {
  if (path != nullptr) {
    m_sPath = path;
  } else {
    m_sPath = MakeTemporaryFile().c_str();
  }
}

VMSocketMapFileDataSource::~VMSocketMapFileDataSource() {
  Close();
  if (m_bDeleteOnDestroy && !m_sPath.IsEmpty()) ::unlink(m_sPath.GetText());
}

int VMSocketMapFileDataSource::Open(int mode) {
  m_iOpenMode = mode;
  Close();
  if (mode < kModeRead || mode > kModeAppend || m_sPath.IsEmpty()) return -1;

  // Writable even for reading, because ftruncate below needs it, so a file the process may not
  // write fails in every mode. O_TRUNC is left out because Grow reopens in create mode and counts
  // on the old bytes still being there.
  int flags = O_RDWR | O_CLOEXEC | (mode == kModeRead ? 0 : O_CREAT);
  int fd;
  do {
    fd = ::open(m_sPath.GetText(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  auto fail = [&]() {
    ::close(fd);
    return -1;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail();
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);

  // Zero means that no size was given or left by a Close, so the file's own size is taken.
  if (m_uMappingSize == 0) m_uMappingSize = fileSize;
  if (mode == kModeCreate) {
    // Bytes of an older file stay in the mapping but lie beyond the data end, where Read does not
    // go.
    m_uDataEnd = 0;
  } else if (mode == kModeAppend) {
    m_uDataEnd = fileSize;
    m_uMappingSize = std::max(m_uMappingSize, fileSize);
  } else {
    m_uDataEnd = m_uMappingSize;
  }
  // An eighth of the mapping, but at least 4096: 1 MiB gives 131072, while 8000 gives 1000 and is
  // raised to 4096.
  m_uGrowStep = m_uMappingSize / 8;
  if (m_uGrowStep <= kMinimumGrowStep) m_uGrowStep = kMinimumGrowStep;
  // Appending to a 10000-byte file with no size given yields a step of 4096, a mapping of 14096,
  // and data end and position at 10000. Create mode adds the step only when it has no size at all.
  if (mode == kModeAppend || (mode == kModeCreate && m_uMappingSize == 0)) m_uMappingSize += m_uGrowStep;

  // mmap refuses a length of zero, so an empty file with no size given cannot be opened for
  // reading.
  if (m_uMappingSize == 0 || m_uMappingSize > static_cast<uint64_t>(SIZE_MAX)) return fail();
  // Must precede mmap's use: touching a mapped page wholly past the end of the file raises SIGBUS.
  if (::ftruncate(fd, static_cast<off_t>(m_uMappingSize)) != 0) return fail();
  int protection = mode == kModeRead ? PROT_READ : PROT_READ | PROT_WRITE;
  void* view = ::mmap(nullptr, static_cast<size_t>(m_uMappingSize), protection, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return fail();

  m_iFile = fd;
  m_pView = static_cast<char*>(view);
  m_uPosition = mode == kModeAppend ? m_uDataEnd : 0;
  return 0;
}

int VMSocketMapFileDataSource::Close() {
  int result = 0;
  bool wasMapped = m_pView != nullptr;
  if (!wasMapped && m_iFile == -1) return 0;  // nothing open: the sizes stay as they are
  // The old length is saved for msync and munmap, since the member now takes the data size as the
  // starting point of the next Open.
  uint64_t mapped = m_uMappingSize;
  m_uMappingSize = m_uDataEnd;
  if (wasMapped) {
    if (::msync(m_pView, static_cast<size_t>(mapped), MS_ASYNC) != 0) result = -1;
    if (::munmap(m_pView, static_cast<size_t>(mapped)) != 0) result = -1;
    m_pView = nullptr;
  }
  if (m_iFile != -1) {
    // Drops the spare room. A failed step only sets the result and the later ones still run, so
    // the descriptor is closed either way.
    if (::ftruncate(m_iFile, static_cast<off_t>(m_uDataEnd)) != 0) result = -1;
    if (::close(m_iFile) != 0) result = -1;
    m_iFile = -1;
  }
  return result;
}

bool VMSocketMapFileDataSource::Grow(int count) {
  // With a mapping and step of 4096 and 10000 bytes to write, the larger term is 10101 and the new
  // size 14197.
  uint64_t newSize = m_uMappingSize + std::max<uint64_t>(m_uGrowStep, static_cast<uint64_t>(count) + 101);
  uint64_t position = m_uPosition;
  uint64_t dataEnd = m_uDataEnd;
  // Close keeps the data in the file, but Open resets position and data end by mode, hence the
  // saved copies. The view may move, so no pointer into it survives. If reopening fails, the
  // source stays closed.
  Close();
  m_uMappingSize = newSize;
  if (Open(m_iOpenMode) != 0) return false;
  m_uPosition = position;
  m_uDataEnd = dataEnd;
  return true;
}

int VMSocketMapFileDataSource::Read(void* buffer, int size) {
  if (buffer == nullptr || m_pView == nullptr || size < 0) return -1;
  uint64_t available = m_uDataEnd > m_uPosition ? m_uDataEnd - m_uPosition : 0;
  int count = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(size), available));
  char* out = static_cast<char*>(buffer);
  std::memcpy(out, m_pView + m_uPosition, static_cast<size_t>(count));
  if (count < size) out[count] = '\0';
  m_uPosition += static_cast<uint64_t>(count);
  return count;
}

int VMSocketMapFileDataSource::Write(const void* data, int length) {
  if (data == nullptr || m_pView == nullptr || m_iOpenMode == kModeRead || length < 0) return -1;
  // The extra 1 leaves room for the zero byte stored after the data. In a mapping of 4096 at
  // position 4090, 4 bytes fit (4095) while 5 reach 4096 and trigger Grow. A failed Grow gives 0,
  // not -1.
  if (m_uPosition + static_cast<uint64_t>(length) + 1 >= m_uMappingSize && !Grow(length)) return 0;
  std::memcpy(m_pView + m_uPosition, data, static_cast<size_t>(length));
  m_uPosition += static_cast<uint64_t>(length);
  if (m_uPosition > m_uDataEnd) m_uDataEnd = m_uPosition;
  m_pView[m_uPosition] = '\0';
  return length;
}

int VMSocketMapFileDataSource::ReadLine(char* buffer, int size) {
  if (buffer == nullptr || m_pView == nullptr || size < 1) return -1;
  int n = Read(buffer, size - 1);
  if (n < 0) return -1;
  int line = hx::net::LineLengthInBlock(buffer, n);
  buffer[line] = '\0';
  // Gives back what Read took beyond the line: from "ab\r\ncd" with size 10 it takes 6 bytes, the
  // line has 4, and the position steps back 2.
  m_uPosition -= static_cast<uint64_t>(n - line);
  return line;
}

int VMSocketMapFileDataSource::WriteLine(const char* text) {
  if (text == nullptr || m_pView == nullptr || m_iOpenMode == kModeRead) return -1;
  int length = static_cast<int>(std::strlen(text));
  int written = Write(text, length);
  if (written < 0) return -1;
  if (length == 0 || !IsLineBreak(text[length - 1])) {
    if (Write("\r\n", 2) != 2) return -1;
  }
  return written;
}

int64_t VMSocketMapFileDataSource::Seek(int64_t offset, int origin) {
  if (m_pView == nullptr) return -1;
  int64_t end = static_cast<int64_t>(m_uDataEnd);
  int64_t target;
  switch (origin) {
    case kSeekBegin: target = offset; break;
    case kSeekCurrent: target = static_cast<int64_t>(m_uPosition) + offset; break;
    // With 100 bytes of data, offset 10 gives 90; a negative offset lands past the end and is
    // refused below.
    case kSeekEnd: target = end - offset; break;  // counted back from the end
    default: return -1;
  }
  // The data end itself is allowed, as the place to append. Refusing anything beyond it means a
  // write cannot leave a gap, and a refused seek keeps the old position.
  if (target < 0 || target > end) return -1;
  m_uPosition = static_cast<uint64_t>(target);
  return target;
}

std::unique_ptr<VMSocketDataSource> VMSocketMapFileDataSource::Clone() const {
  // A closed source is shared by path; an open one is copied into a new temporary file. Only a
  // clone that made its own temporary file deletes it, so a clone never deletes a file that
  // this source still uses, and no temporary copy is left behind.
  bool shareFile = m_iFile == -1;
  auto copy = std::make_unique<VMSocketMapFileDataSource>(static_cast<uint32_t>(m_uDataEnd >> 32),
                                                          static_cast<uint32_t>(m_uDataEnd & 0xFFFFFFFFu),
                                                          m_sName.GetText(),
                                                          shareFile ? m_sPath.GetText() : nullptr);
  // Copied from the view because Read would move this source's position and cannot be called from
  // a const method.
  if (m_pView != nullptr && copy->Open(kModeCreate) == 0) {
    uint64_t done = 0;
    while (done < m_uDataEnd) {
      // Pieces of at most 1 GiB keep the length within the int that Write takes.
      int chunk = static_cast<int>(std::min<uint64_t>(m_uDataEnd - done, 1u << 30));
      if (copy->Write(m_pView + done, chunk) != chunk) break;
      done += static_cast<uint64_t>(chunk);
    }
    copy->m_uPosition = m_uPosition;
    copy->m_uDataEnd = m_uDataEnd;
    // Trims the temporary file to the data; the clone is handed over closed, and its next Open
    // sets the position anew.
    copy->Close();
  }
  copy->m_bDeleteOnDestroy = !shareFile;
  return copy;
}
