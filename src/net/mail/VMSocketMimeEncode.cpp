/*
 * Builds multipart messages and takes received ones apart around one list, m_vParts. AddAttachment
 * and AddHtmlText fill the list with parts that own a data source, and Encode writes the body and
 * then the parts through WritePart. Load fills it instead with parts that are offsets into
 * m_sLoaded, found by SplitParts and AnalysePart, which call each other for nested multiparts
 * through ParseNestedParts. ExtractBody and SaveAttachment then decode from those offsets.
 * Attachment numbers are positions in the list, so adding in front or extracting the body shifts
 * them.
 */
#include "net/mail/VMSocketMimeEncode.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/mail/VMSocketHeaderEncoding.h"
#include "net/socket/VMSocketBufferDataSource.h"
#include "net/socket/VMSocketDataSource.h"
#include "net/socket/VMSocketStringList.h"
#include "runtime/crypto/VMBase64.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Case-insensitive search within [from, to) of text; npos when absent.
size_t FindNoCase(const std::string& text, const std::string& what, size_t from, size_t to) {
  to = std::min(to, text.size());
  if (what.empty() || from >= to || to - from < what.size()) return std::string::npos;
  for (size_t i = from; i + what.size() <= to; ++i) {
    if (strncasecmp(text.data() + i, what.data(), what.size()) == 0) return i;
  }
  return std::string::npos;
}

std::string Trim(std::string text) {
  size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

// A parameter value without its surrounding quotes, escapes undone.
std::string Unquote(std::string text) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string inner;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      // The bound stops an escape from swallowing the closing quote. The quoted value "a\"b" gives
      // a"b.
      if (text[i] == '\\' && i + 2 < text.size()) ++i;
      inner += text[i];
    }
    return inner;
  }
  return text;
}

std::string QuoteName(const std::string& name) {
  std::string quoted;
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted;
}

bool HasHighByte(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The leading CR LF belongs to the delimiter and not to the part before it; SplitParts searches
// for it in the same form.
std::string BoundaryLine(const std::string& boundary) { return "\r\n--" + boundary + "\r\n"; }
std::string ClosingLine(const std::string& boundary) { return "\r\n--" + boundary + "--\r\n"; }

}  // namespace

VMSocketComplexMimeNode::~VMSocketComplexMimeNode() = default;

// Both boundaries are made once and serve every Encode of the object: the first encloses the
// message, the second the body with its HTML alternative. A non-zero seed and a fixed clock make
// them repeatable.
VMSocketMimeEncode::VMSocketMimeEncode(Clock clock, uint64_t seed)
    : m_fnClock(std::move(clock)), m_oRandom(seed != 0 ? seed : std::random_device{}()) {
  m_sBoundary1 = MakeBoundary();
  m_sBoundary2 = MakeBoundary();
}

VMSocketMimeEncode::~VMSocketMimeEncode() = default;

// Joins the clock's fields without padding and fills up to 29 characters at random. With a
// four-digit year the start and the fields take at most 6 + 17 = 23, so at least 6 are random. The
// "=_" in the start cannot occur in Base64 or in the output of QuotedPrintable, so such a body
// cannot contain the boundary.
std::string VMSocketMimeEncode::MakeBoundary() {
  auto now = m_fnClock ? m_fnClock() : std::chrono::system_clock::now();
  time_t seconds = std::chrono::system_clock::to_time_t(now);
  int milliseconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  struct tm utc = {};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "Mark=_%d%d%d%d%d%d%d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
  std::string boundary = text;
  std::uniform_int_distribution<int> pick(0, 62);
  while (boundary.size() < 29) boundary += VMBase64::kAlphabet[pick(m_oRandom)];
  return boundary.substr(0, 29);
}

int VMSocketMimeEncode::RemoveAllAttachments() {
  m_vParts.clear();
  m_pLastAdded = m_pHtmlPart = nullptr;
  return 0;
}

// Opens the source only to test and measure it, then keeps a clone for WritePart to read later.
// The options go by position: kind, content type, charset, type parameter.
int VMSocketMimeEncode::AddAttachment(VMSocketDataSource* source, const char* name, VMSocketStringList* options,
                                      bool prepend) {
  if (HasControlCharacter(name)) return kUnsafeName;
  if (source == nullptr || source->Open(VMSocketDataSource::kModeRead) != 0) return kOpenFailed;
  int64_t size = source->Seek(0, VMSocketDataSource::kSeekEnd);
  source->Close();
  auto part = std::make_unique<Part>();
  part->source = source->Clone();
  part->hasName = name != nullptr;
  part->name = name != nullptr ? name : "";
  part->size = size < 0 ? 0 : size;
  if (options != nullptr) {
    if (const char* kind = options->GetAt(0)) {
      int value = std::atoi(kind);
      // A number outside 0 to 6 falls back to Base64, so "9" gives kBase64.
      part->kind = value >= 0 && value <= 6 ? value : kBase64;
    }
    if (const char* type = options->GetAt(1)) {
      part->contentType = type;
      part->hasContentType = true;
    }
    if (const char* charset = options->GetAt(2)) {
      part->charset = charset;
      // An empty charset counts as not given, so WritePart chooses one from the bytes.
      part->hasCharset = *charset != '\0';
    }
    if (const char* parameter = options->GetAt(3)) {
      part->typeParameter = parameter;
      part->hasTypeParameter = true;
    }
  }
  // The address stays good when the list grows, because each part is its own heap object and only
  // the unique_ptr moves.
  m_pLastAdded = part.get();
  if (prepend) {
    m_vParts.insert(m_vParts.begin(), std::move(part));
  } else {
    m_vParts.push_back(std::move(part));
  }
  return 0;
}

// Wraps the text in a buffer source and adds it at the front, because Encode writes the body first
// and the HTML version is to come right behind it.
int VMSocketMimeEncode::AddHtmlText(const char* text) {
  if (text == nullptr) return kNoPart;
  int length = static_cast<int>(std::strlen(text));
  VMSocketBufferDataSource source(nullptr, length);
  source.Open(VMSocketDataSource::kModeCreate);
  source.Write(text, length);
  source.Close();
  VMSocketStringList options;
  options.Add("2");
  options.Add("text/html");
  int result = AddAttachment(&source, nullptr, &options, true);
  if (result == 0) m_pHtmlPart = m_pLastAdded;
  return result;
}

// The line goes to the part added last, so the call must follow its AddAttachment. Pass it without
// CR LF, which WritePart adds. Right after Load there is no such part and the result is -1.
int VMSocketMimeEncode::AddAttachmentHeader(const char* line) {
  if (m_pLastAdded == nullptr || line == nullptr) return -1;
  m_pLastAdded->extraHeaders.push_back(line);
  return 0;
}

const char* VMSocketMimeEncode::GetHeaderLine(int n) {
  return n >= 0 && n < GetHeaderLineCount() ? m_vHeaderLines[static_cast<size_t>(n)].c_str() : nullptr;
}

// ---- writing ---------------------------------------------------------------------------------

std::string VMSocketMimeEncode::QuotedPrintable(const std::string& bytes) {
  std::string out, line;
  for (unsigned char c : bytes) {
    // The test comes before the byte is added, so a line of 72 may still take a three-character
    // escape: 75, and 76 with the "=" of the soft break.
    if (line.size() > 72) {
      out += line + "=\r\n";
      line.clear();
    }
    // CR and LF are not in the literal set, so "a\r\n" becomes "a=0D=0A" and the breaks in the
    // output are all soft ones.
    if ((c >= 0x21 && c <= 0x7E && c != '=') || c == ' ' || c == '\t') {
      line += static_cast<char>(c);
    } else {
      line += '=';
      line += kHex[c >> 4];
      line += kHex[c & 15];
    }
  }
  return out + line;
}

// Expects an open sink and leaves it open. Head and body are built in full before the first write,
// so a part refused for its text leaves nothing of itself in the sink.
int VMSocketMimeEncode::WritePart(Part& part, VMSocketDataSource* sink) {
  if (part.kind == kBinHex) return -1;
  if (part.kind == kMultipart) return 0;
  std::string body;
  if (!ReadAll(part.source.get(), &body)) return kOpenFailed;
  // Only the last path component goes into the message, so local folder names stay out of it.
  const std::string file = QuoteName(BaseName(part.name.c_str()));
  const std::string charset = part.hasCharset ? part.charset : (HasHighByte(body) ? "UTF-8" : "US-ASCII");
  std::string head, encoded;
  switch (part.kind) {
    case k7Bit:
    case k8Bit: {
      const bool seven = part.kind == k7Bit;
      head = "Content-Type: " + (part.hasContentType ? part.contentType : std::string("text/plain")) +
             "; charset=" + charset + "\r\nContent-Transfer-Encoding: " + (seven ? "7BIT" : "8BIT") + "\r\n";
      const size_t limit = seven ? 996 : 997;
      // The run counts characters between line feeds, CR left out. In 7-bit text a line of 996
      // passes and the 997th character gives kLineTooLong.
      size_t run = 0;
      for (size_t i = 0; i < body.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(body[i]);
        if (seven && (c == 0 || c > 0x7F)) return kBadText;
        if (c == '\n') {
          run = 0;
        } else if (c != '\r' && ++run > limit) {
          return kLineTooLong;
        }
      }
      encoded = body;
      break;
    }
    case kBase64: {
      head = "Content-Type: " + (part.hasContentType ? part.contentType : std::string("Application/Octet-stream")) +
             "; name=\"" + file + "\"; type=Unknown\r\nContent-Transfer-Encoding: BASE64\r\n";
      char line[80];
      // 57 bytes make one line of 76 characters, which with the terminator fits the buffer of 80;
      // a last single byte makes 4 characters.
      for (size_t i = 0; i < body.size(); i += 57) {
        int n = static_cast<int>(std::min<size_t>(57, body.size() - i));
        VMBase64::Encode(reinterpret_cast<const uint8_t*>(body.data() + i), n, line, sizeof line);
        encoded += std::string(line) + "\r\n";
      }
      break;
    }
    case kQuotedPrintable:
      head = "Content-Type: " + (part.hasContentType ? part.contentType : std::string("Text/Plain")) +
             "; charset=" + charset + "\r\nContent-Transfer-Encoding: Quoted-Printable\r\n";
      encoded = QuotedPrintable(body);
      break;
    case kBinary:
      head = "Content-Type: " + (part.hasContentType ? part.contentType : std::string("Application/Octet-stream")) +
             "; name=\"" + file + "\"; type=" + (part.hasTypeParameter ? part.typeParameter : std::string("Unknown")) +
             "\r\nContent-Transfer-Encoding: BINARY\r\n";
      encoded = body;
      break;
    default:
      return -1;
  }
  for (const std::string& extra : part.extraHeaders) head += extra + "\r\n";
  head += "\r\n";
  if (!WriteAll(sink, head.data(), head.size()) || !WriteAll(sink, encoded.data(), encoded.size())) return kShortWrite;
  return 0;
}

// With no parts the bare body is written, otherwise an outer multipart with the body first. Once
// the sink is open each return closes it, and the first error is the one reported.
int VMSocketMimeEncode::Encode(VMSocketDataSource* body, VMSocketDataSource* sink, bool append) {
  if (!OpenSink(sink, append)) return kOpenFailed;
  std::string bodyBytes;
  if (!ReadAll(body, &bodyBytes)) {
    sink->Close();
    return kOpenFailed;
  }
  auto write = [&](const std::string& text) { return WriteAll(sink, text.data(), text.size()); };
  if (m_vParts.empty()) {
    int result = write(bodyBytes) ? 0 : kShortWrite;
    if (sink->Close() != 0 && result == 0) result = kCloseFailed;
    return result;
  }
  int result = write("This is a multi-part message in MIME format.\r\n") && write(BoundaryLine(m_sBoundary1))
                   ? 0
                   : kShortWrite;
  bool nested = false;
  if (m_pHtmlPart != nullptr) {
    auto it = std::find_if(m_vParts.begin(), m_vParts.end(), [&](const auto& p) { return p.get() == m_pHtmlPart; });
    // With the parts HTML and picture, the body and the HTML go into an inner alternative and the
    // picture stays in the outer multipart. With the HTML alone no inner level is needed, as the
    // outer one becomes the alternative.
    nested = it != m_vParts.end() && it + 1 != m_vParts.end();
  }
  if (result == 0 && nested) {
    // The boundary line starts with CR LF, which makes the empty line that ends this header.
    if (!write("Content-Type: Multipart/Alternative;\r\n\tboundary=\"" + m_sBoundary2 + "\"\r\n") ||
        !write(BoundaryLine(m_sBoundary2))) {
      result = kShortWrite;
    }
  }
  if (result == 0) {
    Part bodyPart;
    VMSocketBufferDataSource bodySource(nullptr, static_cast<int>(bodyBytes.size()));
    bodySource.Open(VMSocketDataSource::kModeCreate);
    bodySource.Write(bodyBytes.data(), static_cast<int>(bodyBytes.size()));
    bodySource.Close();
    bodyPart.source = bodySource.Clone();
    bodyPart.kind = kQuotedPrintable;
    bodyPart.contentType = IsHtmlBody() ? "text/html" : "text/Plain";
    bodyPart.hasContentType = true;
    result = WritePart(bodyPart, sink);
  }
  for (auto& part : m_vParts) {
    if (result != 0) break;
    const bool html = nested && part.get() == m_pHtmlPart;
    if (!write(BoundaryLine(html ? m_sBoundary2 : m_sBoundary1))) {
      result = kShortWrite;
      break;
    }
    if (part->source || !m_bLoaded || part->bodyOffset < 1 || part->bodyLength < 1) {
      result = WritePart(*part, sink);
    } else {
      // A part of the loaded message goes out as it came: its own header lines and body.
      size_t from = static_cast<size_t>(part->headerOffset);
      size_t end = static_cast<size_t>(part->bodyOffset + part->bodyLength);
      result = write(m_sLoaded.substr(from, end > from ? end - from : 0)) ? 0 : kShortWrite;
    }
    // The inner multipart ends right after the HTML part, so the parts that follow belong to the
    // outer one.
    if (result == 0 && html && !write(ClosingLine(m_sBoundary2))) result = kShortWrite;
  }
  if (result == 0 && !write(ClosingLine(m_sBoundary1))) result = kShortWrite;
  if (sink->Close() != 0 && result == 0) result = kCloseFailed;
  const bool alternativeOnly = m_vParts.size() == 1 && m_vParts.front().get() == m_pHtmlPart;
  // Ask GetHeaderLine after Encode, since the lines are made here. The second entry spans two
  // lines through its fold and must name the boundary that encloses the message.
  m_vHeaderLines = {"MIME-Version: 1.0\r\n", std::string("Content-Type: ") +
                                                 (alternativeOnly ? "Multipart/Alternative" : "Multipart/Mixed") +
                                                 ";\r\n\tboundary=\"" + m_sBoundary1 + "\"\r\n"};
  return result;
}

// A name the coder refuses, such as an empty one, stays as it is, and the result is still 0.
int VMSocketMimeEncode::EncodeAttachmentName(int n, int useQ, const char* charset) {
  if (n < 0 || n >= GetAttachmentCount()) return kBadIndex;
  Part& part = *m_vParts[static_cast<size_t>(n)];
  VMSocketHeaderEncoding coder;
  if (const char* encoded = coder.Encode(part.name.c_str(), charset, useQ)) part.name = encoded;
  return 0;
}

int VMSocketMimeEncode::DecodeAttachmentName(int n, std::string* charset) {
  if (n < 0 || n >= GetAttachmentCount()) return kBadIndex;
  Part& part = *m_vParts[static_cast<size_t>(n)];
  VMSocketHeaderEncoding coder;
  if (coder.IsEncodedWord(part.name.c_str())) {
    if (const char* decoded = coder.Decode(part.name.c_str(), charset)) {
      part.name.assign(decoded, coder.GetDecodedLength());
    }
  }
  return 0;
}

// ---- reading ---------------------------------------------------------------------------------

int VMSocketMimeEncode::IsMine() {
  if (!m_bLoaded) return 0;
  // Looks no further than the first empty line, so the same words quoted in a body do not count;
  // without an empty line the whole text is searched.
  size_t end = m_sLoaded.find("\r\n\r\n");
  return FindNoCase(m_sLoaded, "MIME-Version: 1.0", 0, end == std::string::npos ? m_sLoaded.size() : end) !=
                 std::string::npos
             ? 1
             : 0;
}

// Looks for "boundary" only behind "Multipart/", then cuts the 199 characters from there into
// pieces. An empty result tells the caller that there is nothing to split.
std::string VMSocketMimeEncode::FindBoundary(int64_t start, int64_t end) const {
  size_t multipart = FindNoCase(m_sLoaded, "Multipart/", static_cast<size_t>(start), static_cast<size_t>(end));
  if (multipart == std::string::npos) return std::string();
  size_t at = FindNoCase(m_sLoaded, "boundary", multipart, static_cast<size_t>(end));
  if (at == std::string::npos) return std::string();
  std::string text = m_sLoaded.substr(at, 199);
  // boundary="value" or boundary=value: pieces between quotes and line ends.
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (c == '"' || c == '\r' || c == '\n') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  if (pieces.empty()) return std::string();
  if (pieces[0].find('=') != std::string::npos && Trim(pieces[0].substr(pieces[0].find('=') + 1)).size() > 0) {
    // Unquoted: the value runs to a ";" or blank.
    std::string value = Trim(pieces[0].substr(pieces[0].find('=') + 1));
    return value.substr(0, value.find_first_of("; \t"));
  }
  // A value folded onto the next line leaves the blank before it as a piece of its own:
  // "boundary=", " ", "abc". The third piece is then the value.
  if (pieces.size() > 1 && Trim(pieces[1]).empty() && pieces.size() > 2) return pieces[2];
  return pieces.size() > 1 ? pieces[1] : std::string();
}

// Fills the part from its header; a field that is absent leaves the caller's defaults, such as
// k7Bit. Later lines overwrite names, so a filename in Content-Disposition replaces the name of a
// Content-Type before it.
void VMSocketMimeEncode::ParseHeaderLines(Part* part, const std::string& header) {
  // Unfold: continuation lines join the line before them.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find("\r\n", at);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(at, end - at);
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      // Only one blank is dropped: "text/plain;" continued by a tab and "charset=x" joins to
      // "text/plain;charset=x".
      lines.back() += line.substr(1);
    } else if (!line.empty()) {
      lines.push_back(line);
    }
    at = end + 2;
  }
  bool contentTypeSet = false;
  for (const std::string& raw : lines) {
    size_t colon = raw.find(':');
    if (colon == std::string::npos) continue;
    std::string name = Lower(Trim(raw.substr(0, colon)));
    std::string value = raw.substr(colon + 1);
    if (name == "content-transfer-encoding") {
      std::string word = Lower(Trim(value));
      word = word.substr(0, word.find_first_of(" \t;"));
      // An encoding not listed here ends as k7Bit, and SaveAttachment then copies the body
      // undecoded.
      part->kind = word == "8bit" ? k8Bit : word == "binary" ? kBinary : word == "base64" ? kBase64
                 : word == "quoted-printable" ? kQuotedPrintable : word == "binhex40" ? kBinHex
                 : word == "multipart" ? kMultipart : k7Bit;
      continue;
    }
    if (name != "content-type" && name != "content-disposition" && name != "content-description") continue;
    // Parameters: split at ";" outside quotes.
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    for (size_t i = 0; i < value.size(); ++i) {
      char c = value[i];
      if (c == '"') quoted = !quoted;
      // Inside quotes a backslash and its next character are taken as a pair, so an escaped quote
      // does not end the quoting. Unquote removes the backslash later.
      if (c == '\\' && quoted && i + 1 < value.size()) {
        piece += c;
        piece += value[++i];
        continue;
      }
      if (c == ';' && !quoted) {
        pieces.push_back(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    pieces.push_back(piece);
    std::string first = Trim(pieces[0]);
    // Content-Type sets the type wherever it stands. The first value of the other two fields, such
    // as "attachment", serves only while neither a Content-Type nor a name has been seen.
    if (name == "content-type" || !part->hasName) {
      if (name == "content-type" || !contentTypeSet) {
        part->contentType = first;
        part->hasContentType = true;
        contentTypeSet = contentTypeSet || name == "content-type";
      }
    }
    for (size_t i = 1; i < pieces.size(); ++i) {
      size_t equals = pieces[i].find('=');
      if (equals == std::string::npos) continue;
      std::string key = Lower(Trim(pieces[i].substr(0, equals)));
      std::string val = Unquote(pieces[i].substr(equals + 1));
      if (key == "name" || key == "filename") {
        part->name = val;
        part->hasName = true;
      } else if (key == "charset") {
        part->charset = val;
        part->hasCharset = true;
      } else if (key == "type") {
        part->typeParameter = val;
        part->hasTypeParameter = true;
      }
    }
  }
}

// Handles one stretch, from just behind a delimiter up to the next. A container is split further
// and not listed itself, so the parts of all levels land in one flat list, in message order.
void VMSocketMimeEncode::AnalysePart(int64_t start, int64_t end, int depth) {
  size_t from = static_cast<size_t>(start);
  size_t to = static_cast<size_t>(end);
  // A stretch begins with the rest of its boundary line.
  size_t lineEnd = m_sLoaded.find("\r\n", from);
  if (lineEnd == std::string::npos || lineEnd >= to) return;
  if (m_sLoaded.compare(from, 2, "--") == 0) return;  // the closing delimiter's stretch
  size_t headerStart = lineEnd + 2;
  // Starting two characters back lets the line end of the boundary line count as half of an empty
  // line. A part with no header is found that way, its body 4 characters after lineEnd.
  size_t blank = m_sLoaded.find("\r\n\r\n", headerStart >= 2 ? headerStart - 2 : headerStart);
  std::string header;
  size_t bodyStart;
  if (blank != std::string::npos && blank < to) {
    header = blank >= headerStart ? m_sLoaded.substr(headerStart, blank - headerStart) : std::string();
    bodyStart = blank + 4;
  } else {
    bodyStart = headerStart;
  }
  auto part = std::make_unique<Part>();
  part->kind = k7Bit;
  if (FindNoCase(header, "Content-", 0, header.size()) == std::string::npos) {
    part->contentType = "Text/Plain";
    part->charset = "US-ASCII";
    part->hasContentType = part->hasCharset = true;
  } else {
    ParseHeaderLines(part.get(), header);
  }
  std::string type = Lower(part->contentType);
  if (type == "multipart/alternative" || type == "multipart/related" || type == "multipart/mixed") {
    // The limit bounds the recursion on deeply nested input; a container beyond it adds no parts.
    if (depth < kMaxNesting) {
      VMSocketComplexMimeNode node;
      ParseNestedParts(static_cast<int64_t>(headerStart), end, depth + 1);
    }
    return;
  }
  part->headerOffset = static_cast<int64_t>(headerStart);
  part->bodyOffset = static_cast<int64_t>(bodyStart);
  part->bodyLength = static_cast<int64_t>(to > bodyStart ? to - bodyStart : 0);
  m_vParts.push_back(std::move(part));
}

// Each pair of neighbouring delimiters encloses one stretch. Text before the first and after the
// last is not listed, so a final part needs a delimiter behind it.
void VMSocketMimeEncode::SplitParts(int64_t start, int64_t end, const std::string& boundary, int depth) {
  const std::string delimiter = "\r\n--" + boundary;
  // A delimiter line is the boundary followed by its line end, "--" or blanks: a longer
  // boundary that merely begins with this one is not it.
  auto next = [&](size_t from) {
    for (size_t at = m_sLoaded.find(delimiter, from); at != std::string::npos;
         at = m_sLoaded.find(delimiter, at + 1)) {
      size_t after = at + delimiter.size();
      if (after >= m_sLoaded.size()) return at;
      char c = m_sLoaded[after];
      if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || m_sLoaded.compare(after, 2, "--") == 0) return at;
    }
    return std::string::npos;
  };
  size_t at = next(static_cast<size_t>(start));
  while (at != std::string::npos && at < static_cast<size_t>(end)) {
    size_t from = at + delimiter.size();
    size_t following = next(from);
    if (following == std::string::npos || following > static_cast<size_t>(end)) break;
    AnalysePart(static_cast<int64_t>(from), static_cast<int64_t>(following), depth);
    at = following;
  }
}

// Finds the boundary the container names and splits the same range with it. The container's end is
// passed on, so its inner parts cannot reach past it.
int VMSocketMimeEncode::ParseNestedParts(int64_t start, int64_t end, int depth) {
  std::string boundary = FindBoundary(start, end);
  if (boundary.empty()) return 0;
  SplitParts(start, end, boundary, depth);
  return 0;
}

// Clears the earlier message and parts first. A result of 0 does not mean that parts were found: a
// message without the MIME version line or a known main type gives 0 too, with an empty list.
int VMSocketMimeEncode::Load(VMSocketDataSource* source) {
  RemoveAllAttachments();
  m_vHeaderLines.clear();
  m_bLoaded = false;
  m_sLoaded.clear();
  m_sMainType.clear();
  if (!ReadAll(source, &m_sLoaded)) return kOpenFailed;
  // Header ends and boundaries are searched for with CR LF, so bare line feeds are converted
  // first.
  m_sLoaded = hx::mail::WithCrLf(std::move(m_sLoaded));
  m_bLoaded = true;
  if (!IsMine()) {
    m_bLoaded = false;
    m_sLoaded.clear();
    return 0;
  }
  size_t headerEnd = m_sLoaded.find("\r\n\r\n");
  if (headerEnd == std::string::npos) return 0;
  size_t typeAt = FindNoCase(m_sLoaded, "Content-Type:", 0, headerEnd);
  if (typeAt == std::string::npos) return 0;
  size_t lineEnd = m_sLoaded.find("\r\n", typeAt);
  std::string value = Trim(m_sLoaded.substr(typeAt + 13, lineEnd - typeAt - 13));
  std::string main = Lower(Trim(value.substr(0, value.find('/'))));
  static const char* const kTypes[] = {"multipart", "text", "application", "image", "video", "audio", "message"};
  if (std::none_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return main == t; })) return 0;
  m_sMainType = main;
  if (main == "multipart") {
    std::string boundary = FindBoundary(0, static_cast<int64_t>(headerEnd + 4));
    // Starting at the second CR LF of the header's end lets a boundary directly under the empty
    // line match, since the delimiter begins with CR LF.
    if (!boundary.empty()) SplitParts(static_cast<int64_t>(headerEnd + 2), static_cast<int64_t>(m_sLoaded.size()),
                                      boundary, 0);
    return 0;
  }
  auto part = std::make_unique<Part>();
  part->kind = k7Bit;
  ParseHeaderLines(part.get(), m_sLoaded.substr(0, headerEnd));
  part->bodyOffset = static_cast<int64_t>(headerEnd + 4);
  part->bodyLength = static_cast<int64_t>(m_sLoaded.size() - headerEnd - 4);
  m_vParts.push_back(std::move(part));
  return 0;
}

// Writes out the first loaded plain or HTML text without a name and takes it off the list, so a
// second call finds the next such text. With none the result is 0 and the sink is not opened.
int VMSocketMimeEncode::ExtractBody(VMSocketDataSource* sink, bool append) {
  for (size_t i = 0; i < m_vParts.size(); ++i) {
    Part& part = *m_vParts[i];
    if (part.source || (part.hasName && !part.name.empty())) continue;
    std::string type = Lower(part.contentType);
    if (type != "text/plain" && type != "text/html") continue;
    int result = SaveAttachment(static_cast<int>(i), sink, append);
    if (type == "text/html") SetHtmlBody(true);
    m_vParts.erase(m_vParts.begin() + static_cast<long>(i));
    return result;
  }
  return 0;
}

int64_t VMSocketMimeEncode::GetAttachmentSize(int n) {
  auto sizeOf = [](const Part& p) {
    if (p.source) return p.size;
    // An estimate for Base64, with line ends counted in: 76 characters and CR LF give 78 * 3 / 4 =
    // 58 for 57 bytes.
    return p.kind == kBase64 ? p.bodyLength * 3 / 4 : p.bodyLength;
  };
  // A number outside the list falls through to the total of all parts.
  if (n >= 0 && n < GetAttachmentCount()) return sizeOf(*m_vParts[static_cast<size_t>(n)]);
  int64_t total = 0;
  for (const auto& p : m_vParts) total += sizeOf(*p);
  return total;
}

int VMSocketMimeEncode::GetAttachmentInfo(int n, char* name, int nameSize, char* type, int typeSize,
                                          VMSocketStringList* options) {
  if (n < 0 || n >= GetAttachmentCount()) return kBadIndex;
  const Part& part = *m_vParts[static_cast<size_t>(n)];
  auto copy = [](char* out, int size, const std::string& text) {
    if (out == nullptr || size <= 0) return;
    size_t k = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), k);
    out[k] = '\0';
  };
  copy(name, nameSize, part.name);
  copy(type, typeSize, part.contentType);
  if (options != nullptr) {
    options->RemoveAll();
    options->Add(std::to_string(part.kind).c_str());
  }
  return 0;
}

std::string VMSocketMimeEncode::DecodeQuotedPrintable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "=41" gives 4 * 16 + 1 = 65, the letter A. An "=" that starts
    // neither an escape nor a soft break stays in the text.
    if (i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (i + 1 < text.size() && (text[i + 1] == '\t' || text[i + 1] == '\r' || text[i + 1] == ' ' ||
                                       text[i + 1] == '\n')) {
      // A soft line break: everything through the next line feed goes.
      size_t lf = text.find('\n', i + 1);
      // The index stops on the line feed and the loop steps past it; without one the rest of the
      // text is dropped.
      i = lf == std::string::npos ? text.size() : lf;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Kinds other than Base64 and quoted-printable are copied as they are. The checks come before
// OpenSink, so a wrong number or a part with its own source leaves the sink unopened.
int VMSocketMimeEncode::SaveAttachment(int n, VMSocketDataSource* sink, bool append) {
  if (!m_bLoaded) return kOpenFailed;
  if (n < 0 || n >= GetAttachmentCount()) return kBadIndex;
  const Part& part = *m_vParts[static_cast<size_t>(n)];
  if (part.source) return kOpenFailed;
  if (!OpenSink(sink, append)) return kOpenFailed;
  std::string body = m_sLoaded.substr(static_cast<size_t>(part.bodyOffset), static_cast<size_t>(part.bodyLength));
  std::string decoded;
  if (part.kind == kBase64) {
    std::vector<uint8_t> bytes = VMBase64::DecodeBuffer(body.data(), body.size(), VMBase64Mode::kMime);
    decoded.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else if (part.kind == kQuotedPrintable) {
    decoded = DecodeQuotedPrintable(body);
  } else {
    decoded = body;
  }
  bool ok = WriteAll(sink, decoded.data(), decoded.size());
  sink->Close();
  return ok ? 0 : kShortWrite;
}
