#pragma once
// Attachments as uuencoded blocks after the body text ("begin 660 name", lines of up to 45
// bytes, a zero-length line "`", "end"); in a received message, the body text before the
// first block and every block after it. No message header lines, HTML text or per-part
// headers. A "begin" counts only at a line's start with a mode and a name; lines may end in
// CR LF or LF.
#include <memory>
#include <string>
#include <vector>

#include "net/mail/VMSocketEncode.h"

class VMSocketUUEncode : public VMSocketEncode {
 public:
  VMSocketUUEncode();
  ~VMSocketUUEncode() override;

  const char* GetName() override { return "UUEncode"; }
  int GetAttachmentCount() override { return static_cast<int>(m_vAttachments.size()); }
  int RemoveAllAttachments() override;
  int AddAttachment(VMSocketDataSource* source, const char* name, VMSocketStringList* options, bool prepend) override;
  int Encode(VMSocketDataSource* body, VMSocketDataSource* sink, bool append) override;
  int Load(VMSocketDataSource* source) override;
  int ExtractBody(VMSocketDataSource* sink, bool append) override;
  int64_t GetAttachmentSize(int n) override;
  int GetAttachmentInfo(int n, char* name, int nameSize, char* type, int typeSize,
                        VMSocketStringList* options) override;
  int SaveAttachment(int n, VMSocketDataSource* sink, bool append) override;
  int IsMine() override;

  // One block of up to 45 bytes as an encoded line with its CR LF.
  static std::string EncodeLine(const unsigned char* data, int length);

 private:
  struct Attachment {
    std::unique_ptr<VMSocketDataSource> source;  // null for one found in a loaded message
    std::string name;
    int64_t size = 0;
    int64_t offset = 0;
    int64_t length = 0;
  };
  // The offset of the next "begin <mode> <name>" line at or after from, -1 when none.
  int64_t FindBegin(int64_t from) const;
  int EncodeAttachment(Attachment& attachment, VMSocketDataSource* sink);

  bool m_bLoaded = false;
  std::string m_sLoaded;
  int64_t m_iBodyLength = -1;
  std::vector<Attachment> m_vAttachments;
  int64_t m_iBodyStart = -1;
  int64_t m_iFirstBlock = -1;
};
