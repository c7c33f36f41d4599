#pragma once
// The attachment encoder of a mail message: a list of attachments, a writer of a body with
// its attachments into a data sink, and, for a received message, the finder of its body text
// and attachments and their decoder. Implemented for uuencode (VMSocketUUEncode) and MIME.
// Every operation runs on the caller's thread and returns a code (0 success).
//
// A loaded message is read into memory whole when Load takes it, so that searches and copies
// never depend on the source's position; the source itself is not kept.
#include <cstdint>
#include <string>

class VMSocketDataSource;
class VMSocketStringList;

namespace hx::mail {
// A message whose first line ends in a bare LF comes back with CR LF for every bare LF; one
// that uses CR LF comes back unchanged, byte for byte.
std::string WithCrLf(std::string bytes);
}  // namespace hx::mail

class VMSocketEncode {
 public:
  static constexpr int kOk = 0;
  static constexpr int kNoBeginLine = 7;
  static constexpr int kBlockCut = 32;
  static constexpr int kBadIndex = 38;
  static constexpr int kOpenFailed = 80;
  static constexpr int kCloseFailed = 81;
  static constexpr int kShortWrite = 82;
  static constexpr int kUnsafeName = 106;  // an attachment name with a control character

  virtual ~VMSocketEncode();
  virtual const char* GetName() = 0;
  virtual int GetAttachmentCount() = 0;
  virtual int RemoveAllAttachments() = 0;
  virtual int AddAttachment(VMSocketDataSource* source, const char* name, VMSocketStringList* options, bool prepend) = 0;
  // An encoder without HTML text, per-part or message header lines keeps these: they do
  // nothing and give 0 (null for GetHeaderLine).
  virtual int AddHtmlText(const char*) { return 0; }
  virtual int AddAttachmentHeader(const char*) { return 0; }
  virtual int GetHeaderLineCount() { return 0; }
  virtual const char* GetHeaderLine(int) { return nullptr; }
  virtual int Encode(VMSocketDataSource* body, VMSocketDataSource* sink, bool append) = 0;
  virtual int EncodeAttachmentName(int, int, const char*) { return 0; }
  virtual int DecodeAttachmentName(int, std::string*) { return 0; }
  virtual int Load(VMSocketDataSource* source) = 0;
  virtual int ExtractBody(VMSocketDataSource* sink, bool append) = 0;
  virtual int64_t GetAttachmentSize(int n) = 0;
  virtual int GetAttachmentInfo(int n, char* name, int nameSize, char* type, int typeSize,
                                VMSocketStringList* options) = 0;
  virtual int SaveAttachment(int n, VMSocketDataSource* sink, bool append) = 0;
  virtual int IsMine() = 0;

  void SetHtmlBody(bool html) { m_bHtmlBody = html; }
  bool IsHtmlBody() const { return m_bHtmlBody; }

 protected:
  // The whole content of a source opened for reading; false when it cannot be opened.
  static bool ReadAll(VMSocketDataSource* source, std::string* bytes);
  // Opens the sink (appending or from the start): false when it cannot be opened.
  static bool OpenSink(VMSocketDataSource* sink, bool append);
  // Writes all bytes: false on a short write.
  static bool WriteAll(VMSocketDataSource* sink, const char* data, size_t length);
  // True when a name holds a control character (it would break a header or a begin line).
  static bool HasControlCharacter(const char* name);
  // The file name of a path: the text after its last "/" or "\".
  static std::string BaseName(const char* path);

  bool m_bHtmlBody = false;
};
