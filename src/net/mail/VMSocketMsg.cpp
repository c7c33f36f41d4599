/*
 * Keeps a mail message in memory as an ordered list of header entries plus a body text, and hands
 * attachment work to one of several encoders. Reading parses the header into entries, then offers
 * the whole message to the encoders in slot order; the first that claims it becomes the decoder
 * for the attachment calls. Building works through the current encoder instead, and a flag shared
 * by both paths decides which of the two GetAttachmentCount asks. Writing encodes first, then
 * emits the header entries grouped by field index, the encoder's own header lines, a blank line
 * and the body.
 */
#include "net/mail/VMSocketMsg.h"

#include <strings.h>

#include <cstring>

#include "net/mail/VMSocketHeaderEncoding.h"
#include "net/mail/VMSocketStringSource.h"
#include "net/socket/VMSocketDataSource.h"
#include "net/socket/VMSocketFileDataSource.h"

namespace {

// The position is the field index used in every entry. The first and last strings are labels, not
// header names: a custom entry carries its own name, and Read compares only 1 to 12.
const char* const kFieldNames[] = {"All Fields ", "Message-Id:", "To:",           "Cc:",         "Bcc:",
                                   "From:",       "Subject:",    "Date:",         "Newsgroups:", "Xref:",
                                   "Reply-To:",   "X-Newsreader:", "References:", "Custom"};

bool SameName(const std::string& a, const char* b) { return b != nullptr && strcasecmp(a.c_str(), b) == 0; }

bool HighBytes(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return true;
  }
  return false;
}

}  // namespace

// The two members own the built-in encoders; the table holds plain pointers to them. Slot order
// matters, because Read takes the first encoder that claims a message, so UU is asked before MIME.
VMSocketMsg::VMSocketMsg(VMSocketMimeEncode::Clock clock, uint64_t seed)
    : m_poUU(std::make_unique<VMSocketUUEncode>()), m_poMime(std::make_unique<VMSocketMimeEncode>(std::move(clock), seed)) {
  m_apEncoders[0] = m_poUU.get();
  m_apEncoders[1] = m_poMime.get();
}

VMSocketMsg::~VMSocketMsg() = default;

const char* VMSocketMsg::GetFieldName(int index) { return index >= 0 && index <= 13 ? kFieldNames[index] : nullptr; }

// ---- header fields ---------------------------------------------------------------------------

int VMSocketMsg::AddHeader(const char* value, int index, const char* name) {
  // The field name ends up in front of the value on the wire, so a custom name must be non-empty
  // and free of blanks and line breaks. It should bring its own colon, as in "X-Test:", since none
  // is added.
  if (value == nullptr || index < 1 || index > 13) return 0;
  if (index == kCustom && (name == nullptr || *name == '\0' || std::strpbrk(name, " \t\r\n") != nullptr)) return 0;
  m_vEntries.push_back({index == kCustom ? std::string(name) : std::string(kFieldNames[index]), value, index});
  return 1;
}

// Keeps the survivors in their old order. Given a name, kCustom compares it with all entries, so
// "Subject:" passed that way also removes entries of the standard Subject field.
int VMSocketMsg::RemoveHeaders(int index, const char* name) {
  std::vector<Entry> kept;
  for (Entry& e : m_vEntries) {
    bool remove = index == kAllFields || (index == kCustom && (name == nullptr || SameName(e.name, name))) ||
                  (index != kCustom && e.index == index);
    if (!remove) kept.push_back(std::move(e));
  }
  m_vEntries.swap(kept);
  // The mark set by SetHtml must not outlive the entry it refers to, or RefreshHtmlType would
  // later rewrite a Content-Type that came from elsewhere.
  if (index == kAllFields || index == kCustom) m_bHtmlTypeEntry = m_bHtmlTypeEntry && GetHeaderCountByName("Content-Type:") > 0;
  return 1;
}

// Counts entries, not logical fields: a To: header read with one folded line counts as two,
// because Read stores each continuation line as an entry of its own.
int VMSocketMsg::GetHeaderCount(int index) const {
  int count = 0;
  for (const Entry& e : m_vEntries) count += index == kAllFields || e.index == index ? 1 : 0;
  return count;
}

int VMSocketMsg::GetHeaderCountByName(const char* name) const {
  int count = 0;
  for (const Entry& e : m_vEntries) count += SameName(e.name, name) ? 1 : 0;
  return count;
}

const char* VMSocketMsg::GetHeader(int index, int n) const {
  for (const Entry& e : m_vEntries) {
    // The && lowers n for matching entries only, so n is the zero-based position among the
    // matches. The returned pointer goes stale when the entries change.
    if ((index == kAllFields || e.index == index) && n-- == 0) return e.value.c_str();
  }
  return nullptr;
}

const char* VMSocketMsg::GetHeaderByName(const char* name, int n) const {
  for (const Entry& e : m_vEntries) {
    if (SameName(e.name, name) && n-- == 0) return e.value.c_str();
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> VMSocketMsg::GetCustomEntries() const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const Entry& e : m_vEntries) {
    if (e.index == kCustom) entries.emplace_back(e.name, e.value);
  }
  return entries;
}

const char* VMSocketMsg::GetCustomHeaderName(int n) const {
  for (const Entry& e : m_vEntries) {
    if (e.index == kCustom && n-- == 0) return e.name.c_str();
  }
  return nullptr;
}

namespace {

// Ends the buffer with a zero byte even when the text is cut, and returns 0 to report the cut.
// With size 5, "abcd" fits and gives 1, while "abcde" leaves "abcd" and gives 0.
int CopyJoined(const std::string& joined, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  size_t n = std::min(joined.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, joined.data(), n);
  buffer[n] = '\0';
  return joined.size() >= static_cast<size_t>(size) ? 0 : 1;
}

}  // namespace

int VMSocketMsg::GetHeaderText(int index, char* buffer, int size) const {
  std::string joined;
  // Values are joined without a separator; a continuation entry still has its leading blank, which
  // keeps the words apart.
  for (const Entry& e : m_vEntries) {
    if (index == kAllFields || e.index == index) joined += e.value;
  }
  return CopyJoined(joined, buffer, size);
}

int VMSocketMsg::GetHeaderTextByName(const char* name, char* buffer, int size) const {
  std::string joined;
  for (const Entry& e : m_vEntries) {
    if (SameName(e.name, name)) joined += e.value;
  }
  return CopyJoined(joined, buffer, size);
}

// ---- texts -----------------------------------------------------------------------------------

int VMSocketMsg::SetBody(const char* text) {
  // The limit counts the terminating zero, so a buffer size of 10 takes at most 9 characters. A
  // refused text leaves the previous body in place.
  if (text == nullptr || std::strlen(text) + 1 > static_cast<size_t>(m_iBufferSize)) return 0;
  m_sBody = text;
  return 1;
}

void VMSocketMsg::SetHtml(int flag) {
  m_bHtml = flag != 0;
  if (m_bHtml) {
    // One Content-Type entry, however often the flag is set.
    RemoveHeaders(kCustom, "Content-Type:");
    // The charset here is provisional, because the body may be set later; RefreshHtmlType settles
    // it when the message is written.
    AddHeader("text/html; charset=US-ASCII", kCustom, "Content-Type:");
    m_bHtmlTypeEntry = true;
  }
}

// Works only while the entry made by SetHtml is marked as present. A body holding the bytes C3 A9
// gives UTF-8, one with only bytes below 0x80 gives US-ASCII.
void VMSocketMsg::RefreshHtmlType() {
  if (!m_bHtmlTypeEntry) return;
  for (Entry& e : m_vEntries) {
    if (e.index == kCustom && SameName(e.name, "Content-Type:")) {
      e.value = std::string("text/html; charset=") + (HighBytes(m_sBody) ? "UTF-8" : "US-ASCII");
    }
  }
}

// A useQ of 2 means no encoding. There is no all-fields case here, so the index must name one
// field. A null result from the coder leaves that value as it was.
int VMSocketMsg::EncodeHeaderWords(int index, int useQ, const char* charset) {
  if (useQ == 2) return 0;
  for (Entry& e : m_vEntries) {
    if (e.index != index) continue;
    VMSocketHeaderEncoding coder;
    if (const char* encoded = coder.Encode(e.value.c_str(), charset, useQ)) e.value = encoded;
  }
  return 0;
}

int VMSocketMsg::DecodeHeaderWords(int index, std::string* charset) {
  for (Entry& e : m_vEntries) {
    if (e.index != index) continue;
    VMSocketHeaderEncoding coder;
    if (!coder.IsEncodedWord(e.value.c_str())) continue;
    // The length comes from the coder rather than from a search for a zero byte, so decoded text
    // that contains one is kept whole.
    if (const char* decoded = coder.Decode(e.value.c_str(), charset)) e.value.assign(decoded, coder.GetDecodedLength());
  }
  return 0;
}

// ---- attachments -----------------------------------------------------------------------------

int VMSocketMsg::AddAttachment(VMSocketDataSource* source, const char* name, VMSocketStringList* options) {
  // Adding an attachment turns the message from one being read into one being built, so counts now
  // come from the current encoder.
  m_bUseDecoder = false;
  return GetCurrentEncoder()->AddAttachment(source, name, options, false);
}

int VMSocketMsg::AddAttachmentFile(const char* path, VMSocketStringList* options) {
  // The source lives only until this function returns, so an encoder must not keep the pointer.
  // The full path is also passed as the attachment name.
  VMSocketFileDataSource source(path, 4096);
  return AddAttachment(&source, path, options);
}

int VMSocketMsg::AddAttachmentHeader(const char* line) { return GetCurrentEncoder()->AddAttachmentHeader(line); }

int VMSocketMsg::AddHtmlText(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  m_bUseDecoder = false;
  return GetCurrentEncoder()->AddHtmlText(text);
}

int VMSocketMsg::GetAttachmentCount() {
  return m_bUseDecoder && Decoder() != nullptr ? Decoder()->GetAttachmentCount()
                                              : GetCurrentEncoder()->GetAttachmentCount();
}

int VMSocketMsg::GetEncoderHeaderLineCount() { return GetCurrentEncoder()->GetHeaderLineCount(); }
const char* VMSocketMsg::GetEncoderHeaderLine(int n) { return GetCurrentEncoder()->GetHeaderLine(n); }

int VMSocketMsg::RemoveAllAttachments() {
  // Clears every registered encoder, not just the current one, because Read loads the message into
  // several of them.
  for (VMSocketEncode* encoder : m_apEncoders) {
    if (encoder != nullptr) encoder->RemoveAllAttachments();
  }
  m_bUseDecoder = false;
  return 0;
}

int VMSocketMsg::GetAttachmentInfo(int n, char* name, int nameSize, char* type, int typeSize,
                                   VMSocketStringList* options) {
  // Needs a decoder, so call this, GetAttachmentSize and SaveAttachment only after Read has found
  // an encoder that claims the message.
  return Decoder()->GetAttachmentInfo(n, name, nameSize, type, typeSize, options);
}

int64_t VMSocketMsg::GetAttachmentSize(int n) { return Decoder()->GetAttachmentSize(n); }

int VMSocketMsg::SaveAttachment(int n, VMSocketDataSource* sink) { return Decoder()->SaveAttachment(n, sink, false); }

int VMSocketMsg::SaveAttachmentToFile(int n, const char* path) {
  VMSocketFileDataSource sink(path, 4096);
  return SaveAttachment(n, &sink);
}

int VMSocketMsg::EncodeBody(VMSocketDataSource* body, VMSocketDataSource* sink) {
  m_bUseDecoder = false;
  // The encoder has to know whether the body is HTML before Encode describes it.
  GetCurrentEncoder()->SetHtmlBody(m_bHtml);
  return GetCurrentEncoder()->Encode(body, sink, false);
}

int VMSocketMsg::EncodeBodyToFile(const char* text, const char* path) {
  if (text == nullptr || path == nullptr) return 0;
  VMSocketStringSource body(text);
  VMSocketFileDataSource sink(path, 4096);
  return EncodeBody(&body, &sink);
}

int VMSocketMsg::EncodeAttachmentName(int n, int useQ, const char* charset) {
  return GetCurrentEncoder()->EncodeAttachmentName(n, useQ, charset);
}

int VMSocketMsg::DecodeAttachmentName(int n, std::string* charset) {
  return GetCurrentEncoder()->DecodeAttachmentName(n, charset);
}

// Ignores case, so "mime" selects "Mime". An unknown or null name keeps the current encoder, and
// the result is 0 either way.
int VMSocketMsg::SelectEncoder(const char* name) {
  for (int i = 0; i < 5; ++i) {
    if (m_apEncoders[i] != nullptr && name != nullptr && strcasecmp(m_apEncoders[i]->GetName(), name) == 0) {
      m_iCurrent = i;
      break;
    }
  }
  return 0;
}

// The caller keeps ownership, so the encoder must outlive this message. If the name is already
// registered, the existing encoder is selected and the new one is not stored; a newly stored
// encoder is not selected.
int VMSocketMsg::AddEncoder(VMSocketEncode* encoder) {
  if (encoder == nullptr) return 0;
  for (int i = 0; i < 5; ++i) {
    if (m_apEncoders[i] != nullptr && strcasecmp(m_apEncoders[i]->GetName(), encoder->GetName()) == 0) {
      m_iCurrent = i;
      return 0;
    }
  }
  if (m_iEncoderCount < 4) m_apEncoders[m_iEncoderCount++] = encoder;
  return 0;
}

// ---- reading and writing ---------------------------------------------------------------------

std::string VMSocketMsg::FoldValue(const std::string& value) {
  // Makes every line break in a value a fold, so that the text after it cannot start a new field
  // or end the header. "a\r\nb" and "a\nb" both become "a\r\n b", and an empty line inside the
  // value becomes a line with one space.
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    // A fold already there stays as it is.
    if (c == '\r' && i + 2 < value.size() && value[i + 1] == '\n' && (value[i + 2] == ' ' || value[i + 2] == '\t')) {
      out += "\r\n";
      ++i;
      continue;
    }
    // Skips the LF of a CR LF pair, which would otherwise count as a second break and add another
    // fold.
    if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
    out += "\r\n ";
  }
  return out;
}

int VMSocketMsg::Read(VMSocketDataSource* source) {
  // Old attachments and entries go first, so even a failed open (73) leaves the message without
  // them.
  RemoveAllAttachments();
  m_vEntries.clear();
  m_bHtmlTypeEntry = false;
  std::string raw;
  if (source == nullptr || source->Open(VMSocketDataSource::kModeRead) != 0) return 73;
  char block[4096];
  for (int n; (n = source->Read(block, sizeof block)) > 0;) raw.append(block, static_cast<size_t>(n));
  if (source->Close() != 0) return 74;
  // The header scan below splits at CR LF only, so the line ends must be settled before it starts.
  const std::string bytes = hx::mail::WithCrLf(std::move(raw));

  size_t at = 0;
  int lastIndex = 0;
  std::string lastName;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 2;
    if (line.empty()) break;
    // A continuation line keeps its leading blank, which makes Write put it back as a
    // continuation. One at the very start has no field to continue and is parsed as an ordinary
    // line.
    if ((line[0] == ' ' || line[0] == '\t') && lastIndex != 0) {
      m_vEntries.push_back({lastName, line, lastIndex});
      continue;
    }
    int index = kCustom;
    // Ignoring case, "subject: Hi" matches index 6 and is stored under the table's spelling
    // "Subject:" with the value "Hi". Unmatched lines become custom entries; without a colon the
    // name is empty and the value is the whole line.
    for (int i = 1; i <= 12; ++i) {
      if (strncasecmp(line.c_str(), kFieldNames[i], std::strlen(kFieldNames[i])) == 0) {
        index = i;
        break;
      }
    }
    size_t colon = line.find(':');
    std::string name = index == kCustom ? (colon != std::string::npos ? line.substr(0, colon + 1) : std::string())
                                        : std::string(kFieldNames[index]);
    std::string value = colon != std::string::npos ? line.substr(colon + 1) : line;
    // Only one space is dropped, the one Write puts back after the name.
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    m_vEntries.push_back({name, value, index});
    lastIndex = index;
    lastName = name;
  }
  // A last line without CR LF moves the position past the end: "To: a" has 5 bytes and leaves it
  // at 7, so it is brought back to 5 before substr uses it.
  const size_t bodyStart = std::min(at, bytes.size());
  m_sBody.clear();
  m_sSecond.clear();
  m_bHasSecond = false;
  m_bHtml = false;

  VMSocketStringSource whole(bytes);
  for (int i = 0; i < m_iEncoderCount; ++i) {
    VMSocketEncode* encoder = m_apEncoders[i];
    if (encoder == nullptr) continue;
    encoder->Load(&whole);
    // IsMine judges what Load has just found, so the order of the two calls is fixed.
    if (!encoder->IsMine()) continue;
    m_iDecoder = i;
    m_bUseDecoder = true;
    // Clears a flag left by an earlier message, so that IsHtmlBody below reflects this one.
    encoder->SetHtmlBody(false);
    VMSocketStringSource text;
    // A text that does not fit the buffer leaves the body empty, but Read still succeeds and the
    // attachments stay available.
    if (encoder->ExtractBody(&text, false) == 0 && text.Bytes().size() < static_cast<size_t>(m_iBufferSize)) {
      m_sBody = text.Bytes();
    }
    m_bHtml = encoder->IsHtmlBody();
    VMSocketStringSource second;
    // ExtractBody is called again on the same encoder to fetch a further text, such as an
    // alternative form. The HTML flag is taken between the two calls, so it belongs to the first
    // text.
    if (encoder->ExtractBody(&second, false) == 0 && !second.Bytes().empty()) {
      m_sSecond = second.Bytes();
      m_bHasSecond = true;
    }
    return 0;
  }
  // A message no encoder takes: its body is the text after the header.
  if (bytes.size() - bodyStart + 3 >= static_cast<size_t>(m_iBufferSize)) return 34;
  // Three extra bytes are reckoned in the limit: with a buffer size of 1000, 996 bytes are
  // accepted (996 + 3 = 999) and 997 return 34 with the body left empty.
  m_sBody = bytes.substr(bodyStart);
  return 0;
}

int VMSocketMsg::Write(VMSocketDataSource* sink) {
  VMSocketEncode* encoder = GetCurrentEncoder();
  const bool attachments = encoder->GetAttachmentCount() > 0;
  // Encode first, so that the encoder's header lines describe the parts as they are now.
  VMSocketStringSource encoded;
  int encodeResult = 0;
  if (attachments) {
    VMSocketStringSource body(m_sBody);
    encoder->SetHtmlBody(m_bHtml);
    encodeResult = encoder->Encode(&body, &encoded, false);
    for (int i = 0; i < encoder->GetHeaderLineCount(); ++i) {
      std::string line = encoder->GetHeaderLine(i);
      if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
      // Cuts "Content-Type: multipart/mixed" down to "Content-Type:". Stored entries of that name
      // are removed, so the field is not written twice; the removal lasts beyond this call.
      std::string name = line.substr(0, std::min<size_t>(line.find(':'), 30)) + ":";
      RemoveHeaders(kCustom, name.c_str());
    }
  }
  // Must follow the removal above: if the encoder supplies Content-Type, the HTML entry is gone
  // and nothing is refreshed.
  RefreshHtmlType();
  if (sink == nullptr || sink->Open(VMSocketDataSource::kModeCreate) != 0) return 73;
  int result = 0;
  for (int index = 1; index <= 13 && result == 0; ++index) {
    bool first = true;
    std::string previous;
    for (const Entry& e : m_vEntries) {
      if (e.index != index) continue;
      std::string line;
      // Later entries of a field go out without the name, as continuation lines: To entries "a,"
      // and "b" give "To: a," and then " b". Custom entries share one index, so a change of name
      // starts a new field.
      if (first || (index == kCustom && strcasecmp(e.name.c_str(), previous.c_str()) != 0)) line = e.name;
      first = false;
      previous = e.name;
      std::string value = FoldValue(e.value);
      // Supplies the blank after the name, or the one that marks a continuation line; a value that
      // already starts with one needs no more.
      if (value.empty() || (value[0] != ' ' && value[0] != '\t')) line += ' ';
      line += value;
      if (sink->WriteLine(line.c_str()) < 0) {
        result = 75;
        break;
      }
    }
  }
  auto write = [&](const std::string& text) {
    return text.empty() || sink->Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
  };
  if (result == 0) {
    std::string rest;
    if (attachments) {
      // The encoder's lines are joined as they are, so they must carry their own line ends.
      for (int i = 0; i < encoder->GetHeaderLineCount(); ++i) rest += encoder->GetHeaderLine(i);
    }
    // The blank line always separates header and body, so no body line is read as a header.
    rest += "\r\n";
    rest += attachments ? encoded.Bytes() : m_sBody;
    if (!write(rest)) result = 75;
  }
  // The sink is closed after a failed write too, and the first sink error is the one reported. An
  // encoder failure does not stop the writing; its code is returned only if the sink had no error.
  if (sink->Close() != 0 && result == 0) result = 74;
  return result != 0 ? result : encodeResult;
}
