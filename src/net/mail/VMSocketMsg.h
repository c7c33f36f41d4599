#pragma once
// An Internet mail or news message in memory: header fields in insertion order (thirteen known
// fields and custom ones), a plain body, an optional HTML text, and the attachment encoders
// (slot 0 uuencode, slot 1 MIME, MIME current) through which attachments are added, encoded,
// decoded and saved. Read takes a whole message from a data source, Write writes one.
//
// - Custom header names with a blank, CR or LF are refused; a CR or LF inside a value that is
//   not already a fold (CR LF and a blank) is written as CR LF and a space, so no value can
//   start a header line of its own; existing folds are written byte for byte.
// - Write encodes the attachments first, so the MIME header lines it writes describe the
//   parts as they are now.
// - A message whose header lines end in bare LF is read with every bare LF taken as CR LF.
// Codes: 0 success, 34 a read body exceeds the buffer size, 73 source or sink cannot be
// opened, 74 not closed, 75 a header line not written, 107 no body buffer; others from the
// encoder. One message is used by one thread at a time.
#include <memory>
#include <string>
#include <vector>

#include "net/mail/VMSocketMimeEncode.h"
#include "net/mail/VMSocketUUEncode.h"

class VMSocketDataSource;
class VMSocketStringList;

class VMSocketMsg {
 public:
  enum Field {
    kAllFields = 0, kMessageId, kTo, kCc, kBcc, kFrom, kSubject, kDate, kNewsgroups, kXref, kReplyTo,
    kNewsreader, kReferences, kCustom
  };
  static constexpr int kDefaultBufferSize = 32768;

  explicit VMSocketMsg(VMSocketMimeEncode::Clock clock = {}, uint64_t seed = 0);
  virtual ~VMSocketMsg();
  VMSocketMsg(const VMSocketMsg&) = delete;
  VMSocketMsg& operator=(const VMSocketMsg&) = delete;

  static const char* GetFieldName(int index);

  int AddHeader(const char* value, int index, const char* name = nullptr);
  int RemoveHeaders(int index, const char* name = nullptr);
  int GetHeaderCount(int index) const;
  int GetHeaderCountByName(const char* name) const;
  const char* GetHeader(int index, int n) const;
  const char* GetHeaderByName(const char* name, int n) const;
  const char* GetCustomHeaderName(int n) const;
  int GetHeaderText(int index, char* buffer, int size) const;
  int GetHeaderTextByName(const char* name, char* buffer, int size) const;

  void SetBufferSize(int size) {
    if (size > 0) m_iBufferSize = size;
  }
  int GetBufferSize() const { return m_iBufferSize; }
  int SetBody(const char* text);
  const char* GetPlainText() const { return m_bHtml ? "" : m_sBody.c_str(); }
  const char* GetHtmlText() const { return m_bHtml ? m_sBody.c_str() : (m_bHasSecond ? m_sSecond.c_str() : ""); }
  int HasHtml() const { return m_bHtml || m_bHasSecond ? 1 : 0; }
  void SetHtml(int flag);
  bool IsHtml() const { return m_bHtml; }
  int EncodeHeaderWords(int index, int useQ, const char* charset);
  int DecodeHeaderWords(int index, std::string* charset);

  int AddAttachment(VMSocketDataSource* source, const char* name, VMSocketStringList* options);
  int AddAttachmentFile(const char* path, VMSocketStringList* options);
  int AddAttachmentHeader(const char* line);
  int AddHtmlText(const char* text);
  int GetAttachmentCount();
  int GetEncoderHeaderLineCount();
  const char* GetEncoderHeaderLine(int n);
  int RemoveAllAttachments();
  int GetAttachmentInfo(int n, char* name, int nameSize, char* type, int typeSize, VMSocketStringList* options);
  int64_t GetAttachmentSize(int n);
  int SaveAttachment(int n, VMSocketDataSource* sink);
  int SaveAttachmentToFile(int n, const char* path);
  int EncodeBody(VMSocketDataSource* body, VMSocketDataSource* sink);
  int EncodeBodyToFile(const char* text, const char* path);
  int EncodeAttachmentName(int n, int useQ, const char* charset);
  int DecodeAttachmentName(int n, std::string* charset);
  int SelectEncoder(const char* name);
  int AddEncoder(VMSocketEncode* encoder);
  VMSocketEncode* GetCurrentEncoder() const { return m_apEncoders[m_iCurrent]; }

  int Read(VMSocketDataSource* source);
  int Write(VMSocketDataSource* sink);

  // Sets SetHtml's Content-Type entry's charset from the body (UTF-8 or US-ASCII).
  void RefreshHtmlType();
  // Custom entries (name, value) in order.
  std::vector<std::pair<std::string, std::string>> GetCustomEntries() const;

  // The value as a header line may carry it: CR and LF outside folds become CR LF and a space.
  static std::string FoldValue(const std::string& value);

 private:
  struct Entry {
    std::string name;
    std::string value;
    int index;
  };
  VMSocketEncode* Decoder() const { return m_apEncoders[m_iDecoder]; }

  std::vector<Entry> m_vEntries;
  std::string m_sBody;
  std::string m_sSecond;
  bool m_bHasSecond = false;
  int m_iBufferSize = kDefaultBufferSize;
  std::unique_ptr<VMSocketUUEncode> m_poUU;
  std::unique_ptr<VMSocketMimeEncode> m_poMime;
  VMSocketEncode* m_apEncoders[5] = {};
  int m_iEncoderCount = 2;
  int m_iCurrent = 1;
  int m_iDecoder = 1;
  bool m_bUseDecoder = false;
  bool m_bHtml = false;
  bool m_bHtmlTypeEntry = false;  // SetHtml's Content-Type entry, whose charset follows the body
};
