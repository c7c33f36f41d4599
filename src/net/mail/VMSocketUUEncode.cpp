/*
 * Writes attachments as uuencoded blocks after a body text, and finds and decodes such blocks in a
 * received message. Added attachments hold a cloned source that is read when encoding; blocks
 * found by Load hold only an offset and length into the loaded text, and a null source tells the
 * two apart. Load therefore has to succeed before ExtractBody or SaveAttachment has anything to
 * work on. Both directions go line by line, with three bytes carried in four characters of six
 * bits each.
 */
#include "net/mail/VMSocketUUEncode.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "net/socket/VMSocketDataSource.h"

namespace {

// Zero becomes a backquote instead of a blank, since blanks at a line's end are easily lost in
// transit. Decoders mask with 63, so 96 - 32 = 64 still gives 0.
char UUChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); }

// The line starting at at, without its line end; next receives the start of the next line.
std::string LineAt(const std::string& text, size_t at, size_t* next) {
  size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  *next = end < text.size() ? end + 1 : end;
  if (end > at && text[end - 1] == '\r') --end;
  return text.substr(at, end - at);
}

// "begin <octal mode> <name>": the name, or false when the line is not one.
bool ParseBegin(const std::string& line, int* mode, std::string* name) {
  if (line.compare(0, 6, "begin ") != 0) return false;
  size_t p = 6;
  size_t digits = p;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '7') ++digits;
  // At least one octal digit and then a blank are required, so prose such as "begin again" is no
  // match. "begin 644 my file.txt" gives mode 420 (octal 644) and keeps the blank in the name.
  if (digits == p || digits >= line.size() || line[digits] != ' ') return false;
  *mode = static_cast<int>(std::strtol(line.substr(p, digits - p).c_str(), nullptr, 8));
  *name = line.substr(digits + 1);
  return !name->empty();
}

}  // namespace

VMSocketUUEncode::VMSocketUUEncode() = default;
VMSocketUUEncode::~VMSocketUUEncode() = default;

int VMSocketUUEncode::RemoveAllAttachments() {
  m_vAttachments.clear();
  return 0;
}

int VMSocketUUEncode::AddAttachment(VMSocketDataSource* source, const char* name, VMSocketStringList*, bool) {
  // The name ends up on the "begin" line, where a line break would split it.
  if (HasControlCharacter(name)) return kUnsafeName;
  if (source == nullptr || source->Open(VMSocketDataSource::kModeRead) != 0) return kOpenFailed;
  int64_t size = source->Seek(0, VMSocketDataSource::kSeekEnd);
  source->Close();
  Attachment attachment;
  // The source was opened only to prove it readable and to measure it; the list owns a clone, so
  // the caller keeps its own object.
  attachment.source = source->Clone();
  attachment.name = name != nullptr ? std::string(name, strnlen(name, 260)) : std::string();
  attachment.size = size < 0 ? 0 : size;
  m_vAttachments.push_back(std::move(attachment));
  return 0;
}

std::string VMSocketUUEncode::EncodeLine(const unsigned char* data, int length) {
  // The first character carries the byte count: 45 gives 77, "M". The three bytes of "Cat" become
  // "#0V%T", where "#" is 3 + 32.
  std::string line(1, static_cast<char>(length + 32));
  for (int i = 0; i < length; i += 3) {
    // The last group is completed with zero bytes, never with whatever the buffer held.
    unsigned b0 = data[i];
    unsigned b1 = i + 1 < length ? data[i + 1] : 0;
    unsigned b2 = i + 2 < length ? data[i + 2] : 0;
    line += UUChar(b0 >> 2);
    line += UUChar(((b0 << 4) | (b1 >> 4)) & 63);
    line += UUChar(((b1 << 2) | (b2 >> 6)) & 63);
    line += UUChar(b2 & 63);
  }
  return line + "\r\n";
}

int VMSocketUUEncode::EncodeAttachment(Attachment& attachment, VMSocketDataSource* sink) {
  if (!attachment.source || attachment.source->Open(VMSocketDataSource::kModeRead) != 0) return kOpenFailed;
  std::string head = "begin 660 " + BaseName(attachment.name.c_str()) + "\r\n";
  bool ok = WriteAll(sink, head.data(), head.size());
  unsigned char block[45];
  while (ok) {
    int n = 0;
    // Fill whole blocks even from sources that hand out fewer bytes a read.
    while (n < 45) {
      int got = attachment.source->Read(block + n, 45 - n);
      if (got <= 0) break;
      n += got;
    }
    if (n <= 0) break;
    std::string line = EncodeLine(block, n);
    ok = WriteAll(sink, line.data(), line.size());
    // A short block means the source has ended: 100 bytes give lines of 45, 45 and 10. With
    // exactly 90 bytes the third pass reads nothing and leaves at the check above.
    if (n < 45) break;
  }
  // The zero-length line tells decoders that the data is over before "end".
  if (ok) ok = WriteAll(sink, "`\r\nend\r\n", 8);
  attachment.source->Close();
  return ok ? 0 : kShortWrite;
}

int VMSocketUUEncode::Encode(VMSocketDataSource* body, VMSocketDataSource* sink, bool append) {
  if (!OpenSink(sink, append)) return kOpenFailed;
  std::string bodyBytes;
  if (!ReadAll(body, &bodyBytes)) {
    sink->Close();
    return kOpenFailed;
  }
  int result = 0;
  // With a message loaded, neither the body nor the separating blank lines are written, only the
  // blocks.
  if (!m_bLoaded && !WriteAll(sink, bodyBytes.data(), bodyBytes.size())) result = kShortWrite;
  if (!m_vAttachments.empty()) {
    if (!m_bLoaded && result == 0 && !WriteAll(sink, "\r\n\r\n", 4)) result = kShortWrite;
    for (Attachment& attachment : m_vAttachments) {
      if (result != 0) break;
      if (attachment.source || !m_bLoaded || attachment.offset < 1 || attachment.length < 1) {
        result = EncodeAttachment(attachment, sink);
      } else {
        // A block of the loaded message goes out as it came.
        size_t from = static_cast<size_t>(attachment.offset);
        size_t n = std::min(static_cast<size_t>(attachment.length), m_sLoaded.size() - from);
        if (!WriteAll(sink, m_sLoaded.data() + from, n)) result = kShortWrite;
      }
    }
  }
  // A failed close is reported only when no earlier error is waiting to be returned.
  if (sink->Close() != 0 && result == 0) result = kCloseFailed;
  return result;
}

int64_t VMSocketUUEncode::FindBegin(int64_t from) const {
  size_t at = static_cast<size_t>(from);
  while (at < m_sLoaded.size()) {
    size_t next;
    std::string line = LineAt(m_sLoaded, at, &next);
    int mode;
    std::string name;
    if (ParseBegin(line, &mode, &name)) return static_cast<int64_t>(at);
    if (next == at) break;
    at = next;
  }
  return -1;
}

int VMSocketUUEncode::IsMine() {
  if (!m_bLoaded) return 0;
  // The search covers the header lines too, and the first "begin" line alone decides: 644 is
  // accepted, 755 is not.
  int64_t at = FindBegin(0);
  if (at < 0) return 0;
  size_t next;
  // Modes are written in octal: 600 to 699 as a decimal reading of the digits.
  int decimal = std::atoi(LineAt(m_sLoaded, static_cast<size_t>(at), &next).c_str() + 6);
  return decimal >= 600 && decimal <= 699 ? 1 : 0;
}

int VMSocketUUEncode::Load(VMSocketDataSource* source) {
  m_bLoaded = false;
  m_sLoaded.clear();
  m_iBodyStart = m_iFirstBlock = -1;
  m_iBodyLength = -1;
  if (!ReadAll(source, &m_sLoaded)) return kOpenFailed;
  m_sLoaded = hx::mail::WithCrLf(std::move(m_sLoaded));
  // Must be set before IsMine, which answers 0 while nothing is loaded. A message that is not
  // uuencoded is dropped again and still returns 0.
  m_bLoaded = true;
  if (!IsMine()) {
    m_bLoaded = false;
    m_sLoaded.clear();
    return 0;
  }
  size_t blank = m_sLoaded.find("\r\n\r\n");
  size_t blankLength = 4;
  size_t bare = m_sLoaded.find("\n\n");
  if (bare != std::string::npos && (blank == std::string::npos || bare < blank)) {
    blank = bare;
    blankLength = 2;
  }
  // The body starts right after the first blank line; without one, the whole text counts as body.
  m_iBodyStart = blank != std::string::npos ? static_cast<int64_t>(blank + blankLength) : 0;
  for (int64_t hit = FindBegin(m_iBodyStart); hit >= 0;) {
    if (m_iFirstBlock < 0) {
      m_iFirstBlock = hit;
      // The body text ends where the first block begins: a start of 104 and a hit at 150 give 46
      // bytes.
      m_iBodyLength = hit - m_iBodyStart;
    }
    size_t next;
    int mode = 0;
    std::string name;
    ParseBegin(LineAt(m_sLoaded, static_cast<size_t>(hit), &next), &mode, &name);
    // The block ends with its "end" line (CR LF, LF or the end of the message).
    size_t at = next, end = std::string::npos, after = 0;
    while (at < m_sLoaded.size()) {
      size_t following;
      if (LineAt(m_sLoaded, at, &following) == "end") {
        end = at;
        after = following;
        break;
      }
      at = following;
    }
    // A block without its "end" line is not listed and stops the scan, though as a first block it
    // still marks where the body ends.
    if (end == std::string::npos) break;
    Attachment found;
    found.name = name.substr(0, 260);
    found.offset = hit;
    // The length runs from the "begin" line through the line end of "end", so Encode can copy the
    // block unchanged.
    found.length = static_cast<int64_t>(after) - hit;
    m_vAttachments.push_back(std::move(found));
    // Searching on from behind "end" keeps data lines from being taken for a new block.
    hit = FindBegin(static_cast<int64_t>(after));
  }
  return 0;
}

int VMSocketUUEncode::ExtractBody(VMSocketDataSource* sink, bool append) {
  // With no message or no block there is nothing to extract; this counts as success and the sink
  // is not even opened.
  if (!m_bLoaded || m_iBodyStart < 0 || m_iFirstBlock < 0 || m_iFirstBlock < m_iBodyStart) return 0;
  if (!OpenSink(sink, append)) return kOpenFailed;
  bool ok = WriteAll(sink, m_sLoaded.data() + m_iBodyStart, static_cast<size_t>(m_iFirstBlock - m_iBodyStart));
  sink->Close();
  return ok ? 0 : kShortWrite;
}

int64_t VMSocketUUEncode::GetAttachmentSize(int n) {
  // For a loaded block this is an estimate, as the length also counts the "begin" and "end" lines,
  // count characters and line ends. An index out of range asks for the total.
  auto sizeOf = [](const Attachment& a) { return a.source ? a.size : a.length * 3 / 4; };
  if (n >= 0 && n < GetAttachmentCount()) return sizeOf(m_vAttachments[static_cast<size_t>(n)]);
  int64_t total = 0;
  for (const Attachment& a : m_vAttachments) total += sizeOf(a);
  return total;
}

int VMSocketUUEncode::GetAttachmentInfo(int n, char* name, int nameSize, char* type, int typeSize,
                                        VMSocketStringList*) {
  if (n < 0 || n >= GetAttachmentCount()) return 0;
  const std::string& text = m_vAttachments[static_cast<size_t>(n)].name;
  if (name != nullptr && nameSize > 0) {
    size_t k = std::min(text.size(), static_cast<size_t>(nameSize - 1));
    std::memcpy(name, text.data(), k);
    name[k] = '\0';
  }
  if (type != nullptr && typeSize > 0) type[0] = '\0';
  return 0;
}

int VMSocketUUEncode::SaveAttachment(int n, VMSocketDataSource* sink, bool append) {
  if (!m_bLoaded) return kOpenFailed;
  if (n < 0 || n >= GetAttachmentCount()) return kBadIndex;
  const Attachment& attachment = m_vAttachments[static_cast<size_t>(n)];
  // An added attachment has no encoded text in the loaded message to decode.
  if (attachment.source) return kOpenFailed;
  size_t at = static_cast<size_t>(attachment.offset);
  int mode;
  std::string name;
  for (;;) {
    if (at >= m_sLoaded.size()) return kNoBeginLine;
    size_t next;
    bool begin = ParseBegin(LineAt(m_sLoaded, at, &next), &mode, &name);
    at = next;
    if (begin) break;
  }
  if (!OpenSink(sink, append)) return kOpenFailed;
  int result = 0;
  std::string bytes;
  for (;;) {
    if (at >= m_sLoaded.size()) {
      // The text ran out before "end"; the bytes decoded so far are still written below, and the
      // caller gets this code.
      result = kBlockCut;
      break;
    }
    size_t next;
    std::string line = LineAt(m_sLoaded, at, &next);
    at = next;
    // Has to come before the count is taken, or the "e" would be read as a data line of 5 bytes.
    if (line == "end") break;
    if (line.empty()) continue;
    int count = (line[0] - 32) & 63;
    // A zero-length line ends the data; "end" follows.
    if (count == 0) continue;
    for (size_t i = 1; count > 0 && i < line.size(); i += 4) {
      unsigned v[4] = {0, 0, 0, 0};
      // Characters missing at the line's end, such as stripped blanks, count as zero bits.
      for (int k = 0; k < 4; ++k) v[k] = i + k < line.size() ? ((line[i + k] - 32) & 63) : 0;
      unsigned char out[3] = {static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4)),
                              static_cast<unsigned char>((v[1] << 4) | (v[2] >> 2)),
                              static_cast<unsigned char>((v[2] << 6) | v[3])};
      // The count cuts the padding off the last group: 4 bytes take 3 from the first group and 1
      // from the second.
      int take = std::min(count, 3);
      bytes.append(reinterpret_cast<const char*>(out), static_cast<size_t>(take));
      count -= take;
    }
  }
  if (!WriteAll(sink, bytes.data(), bytes.size()) && result == 0) result = kShortWrite;
  sink->Close();
  return result;
}
