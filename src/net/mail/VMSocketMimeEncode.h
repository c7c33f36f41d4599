#pragma once
// MIME attachments: writes a body with its parts as multipart/mixed (or multipart/alternative
// for an HTML alternative alone), in 7BIT, 8BIT, BINARY, BASE64 or QUOTED-PRINTABLE, and finds
// the body text and parts of a received MIME message again, nested alternative and related
// parts included (to a depth of 8), and decodes them.
//
// - Boundaries come from a generator of this encoder's own and its clock, both injectable, so
//   that two encoders of one millisecond differ and golden output can be pinned.
// - A part's charset is the one its options give; otherwise text with a byte from 0x80 up is
//   labelled "UTF-8" and ASCII text "US-ASCII" (the body and the HTML alternative too).
// - A message whose header lines end in bare LF is read with each bare LF taken as CR LF; one
//   whose header uses CR LF is read byte for byte, so BINARY and 8BIT parts stay intact.
// - Names with control characters are refused (106); '"' and '\' are escaped in name=.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/mail/VMSocketEncode.h"

class VMSocketDataSource;

// Made around each parse of a nested multipart part.
class VMSocketComplexMimeNode {
 public:
  virtual ~VMSocketComplexMimeNode();
};

class VMSocketMimeEncode : public VMSocketEncode {
 public:
  enum Kind { k7Bit = 0, kBase64 = 1, kQuotedPrintable = 2, k8Bit = 3, kBinary = 4, kBinHex = 5, kMultipart = 6 };
  static constexpr int kBadText = 83;
  static constexpr int kLineTooLong = 84;
  static constexpr int kNoPart = 105;
  static constexpr int kMaxNesting = 8;

  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // An empty clock is the system clock; seed 0 draws a random seed.
  explicit VMSocketMimeEncode(Clock clock = {}, uint64_t seed = 0);
  ~VMSocketMimeEncode() override;

  const char* GetName() override { return "Mime"; }
  int GetAttachmentCount() override { return static_cast<int>(m_vParts.size()); }
  int RemoveAllAttachments() override;
  int AddAttachment(VMSocketDataSource* source, const char* name, VMSocketStringList* options, bool prepend) override;
  int AddHtmlText(const char* text) override;
  int AddAttachmentHeader(const char* line) override;
  int GetHeaderLineCount() override { return static_cast<int>(m_vHeaderLines.size()); }
  const char* GetHeaderLine(int n) override;
  int Encode(VMSocketDataSource* body, VMSocketDataSource* sink, bool append) override;
  int EncodeAttachmentName(int n, int useQ, const char* charset) override;
  int DecodeAttachmentName(int n, std::string* charset) override;
  int Load(VMSocketDataSource* source) override;
  int ExtractBody(VMSocketDataSource* sink, bool append) override;
  int64_t GetAttachmentSize(int n) override;
  int GetAttachmentInfo(int n, char* name, int nameSize, char* type, int typeSize,
                        VMSocketStringList* options) override;
  int SaveAttachment(int n, VMSocketDataSource* sink, bool append) override;
  int IsMine() override;
  // Finds the parts of the nested multipart part [start, end) at the given depth.
  virtual int ParseNestedParts(int64_t start, int64_t end, int depth);

  const std::string& GetBoundary(int which) const { return which == 0 ? m_sBoundary1 : m_sBoundary2; }
  // The quoted-printable form of bytes (soft breaks after 73 characters, no hard breaks).
  static std::string QuotedPrintable(const std::string& bytes);
  static std::string DecodeQuotedPrintable(const std::string& text);

 private:
  struct Part {
    std::unique_ptr<VMSocketDataSource> source;  // null for a part found in a loaded message
    bool hasName = false;
    std::string name;
    std::string contentType, charset, typeParameter;
    bool hasContentType = false, hasCharset = false, hasTypeParameter = false;
    int kind = kBase64;
    int64_t size = 0;
    int64_t headerOffset = 0;  // where the part's own header lines start in the loaded message
    int64_t bodyOffset = 0;
    int64_t bodyLength = 0;
    std::vector<std::string> extraHeaders;
  };
  std::string MakeBoundary();
  int WritePart(Part& part, VMSocketDataSource* sink);
  // Splits [start, end) at the delimiter of boundary and analyses each stretch.
  void SplitParts(int64_t start, int64_t end, const std::string& boundary, int depth);
  void AnalysePart(int64_t start, int64_t end, int depth);
  // The boundary named in the text at [start, end), empty when none.
  std::string FindBoundary(int64_t start, int64_t end) const;
  void ParseHeaderLines(Part* part, const std::string& header);

  Clock m_fnClock;
  std::mt19937_64 m_oRandom;
  std::string m_sLoaded;
  bool m_bLoaded = false;
  std::vector<std::unique_ptr<Part>> m_vParts;
  Part* m_pLastAdded = nullptr;
  Part* m_pHtmlPart = nullptr;
  std::vector<std::string> m_vHeaderLines;
  std::string m_sBoundary1, m_sBoundary2;
  std::string m_sMainType;
};
