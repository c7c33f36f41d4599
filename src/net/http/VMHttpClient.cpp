/*
 * Sends HTTP/1.0 requests over the inherited blocking socket, directly, through a proxy or through
 * a CONNECT tunnel, and keeps the answer as lists of header and body lines. StartRequest clears
 * the last response and connects, SendHeaders writes the header list, an empty line ends the head,
 * and ReadResponseHead and a body reader take the answer before the connection closes. Request
 * headers, status, host and port live in the object, so retries, redirects and later requests see
 * what earlier calls left. A 401 can lead to a resend with credentials, and Get follows redirects
 * that OnRedirect accepts.
 */
#include "net/http/VMHttpClient.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/socket/VMSocketDataSource.h"
#include "net/socket/VMSocketFile.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "net/socket/VMSocketText.h"
#include "runtime/crypto/SecureWipe.h"
#include "runtime/crypto/VMBase64.h"

namespace {

constexpr int kMaxUrlHostPart = 499;

// Reads the bytes as unsigned, so 0x80 and above pass; as signed values they would be negative and
// count as control characters. Space, CR and LF must not reach a request line, where they separate
// its fields or end it.
bool HasBlankOrControl(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p <= ' ' || *p == 0x7F) return true;
  }
  return false;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// The size must be at least 1: the subtraction is converted to size_t, so 0 would turn into a huge
// limit. Longer text is cut to size - 1 characters and the result is always terminated.
void CopyCut(char* out, int size, const char* text) {
  size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// The bytes are overwritten before clear(), which only resets the length and would leave them in
// the buffer.
void WipeString(std::string* text) {
  if (!text->empty()) hx::SecureWipe(text->data(), text->size());
  text->clear();
}

// Expects terminated text from new[], as CopyOwned makes it. The pointer is taken by reference and
// ends null, so a second call does nothing.
void WipeOwned(char*& text) {
  if (text != nullptr) {
    hx::SecureWipe(text, std::strlen(text));
    delete[] text;
  }
  text = nullptr;
}

// Empty text becomes null, so "not set" and "set to nothing" are one state for the proxy
// credentials. The caller owns the copy and releases it with WipeOwned.
char* CopyOwned(const char* text) {
  if (text == nullptr || *text == '\0') return nullptr;
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

std::string BasicCredentials(const char* user, const char* password) {
  std::string plain = std::string(user) + ":" + password;
  // Base64 makes four characters of every started group of three bytes, plus the terminator:
  // "user:pass" has 9 bytes, so 4 * 3 + 1 = 13.
  std::vector<char> encoded(4 * ((plain.size() + 2) / 3) + 1);
  VMBase64::Encode(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int>(plain.size()), encoded.data(),
                   static_cast<int>(encoded.size()));
  std::string result = encoded.data();
  hx::SecureWipe(plain.data(), plain.size());
  hx::SecureWipe(encoded.data(), encoded.size());
  return result;
}

// The host part, port (-1 when the URL names none) and path of a URL, as ParseUrl reads them.
struct UrlParts {
  std::string host;
  int port = -1;
  std::string path;
};

UrlParts SplitUrl(const char* url) {
  UrlParts parts;
  const bool scheme = std::strstr(url, "://") != nullptr;
  std::vector<char> field(std::strlen(url) + 1);
  GetToken(url, "/?%", scheme ? 1 : 0, field.data(), static_cast<int>(field.size()));
  std::string hostPart = field.data();
  const char* searchFrom = scheme ? std::strstr(url, "://") + 3 : url;
  const char* at = hostPart.empty() ? nullptr : std::strstr(searchFrom, hostPart.c_str());
  const char* rest = at != nullptr ? at + hostPart.size() : url + std::strlen(url);
  size_t colon = hostPart.find(':');
  if (colon != std::string::npos && CountTokens(hostPart.c_str(), ":") > 1 && hostPart[colon + 1] != '/') {
    parts.port = std::atoi(hostPart.c_str() + colon + 1);
    // The port is read before the resize, which cuts the colon and the digits off the host.
    hostPart.resize(colon);
  }
  parts.host = hostPart;
  const char* fragment = std::strchr(rest, '#');
  parts.path.assign(rest, fragment != nullptr ? static_cast<size_t>(fragment - rest) : std::strlen(rest));
  return parts;
}

}  // namespace

VMHttpClient::VMHttpClient()
    : m_iTunnel(0),
      m_iUseProxy(0),
      m_pszProxyPassword(nullptr),
      m_pszProxyUser(nullptr),
      m_achProxyHost(),
      m_iProxyPort(80),
      m_iPort(80),
      m_achServerAddress(),
      m_achServerHost(),
      m_iStoredNumber(16000),
      m_iLinkCount(-1),
      m_iStatus(0),
      m_iConnectTimeout(5) {}

VMHttpClient::~VMHttpClient() {
  WipeOwned(m_pszProxyPassword);
  WipeOwned(m_pszProxyUser);
  // Goes through ClearHeaders rather than leaving the list to its own destructor, so stored
  // authorization lines are wiped before they are freed.
  ClearHeaders();
}

// ---- settings --------------------------------------------------------------------------------

void VMHttpClient::SetProxyHost(const char* host) {
  if (host != nullptr) CopyCut(m_achProxyHost, kHostSize, host);
}

void VMHttpClient::SetProxyPort(int port) {
  // A negative port is ignored and the earlier one stays.
  if (port >= 0) m_iProxyPort = port;
}

void VMHttpClient::SetProxyPassword(const char* text) {
  // The old value is wiped before the new one is stored; null or empty text just removes it.
  WipeOwned(m_pszProxyPassword);
  m_pszProxyPassword = CopyOwned(text);
}

void VMHttpClient::SetProxyUser(const char* text) {
  WipeOwned(m_pszProxyUser);
  m_pszProxyUser = CopyOwned(text);
}

int VMHttpClient::SetHost(const char* host) {
  if (host == nullptr) return OnResult(kHttpBadHost);
  // An unchanged name keeps the address found earlier and saves a lookup. The test for empty text
  // keeps "" from matching the member's initial empty value.
  if (std::strcmp(host, m_achServerHost) == 0 && *host != '\0') return OnResult(kSocketOk);
  if (std::strlen(host) >= 256 || HasBlankOrControl(host)) return OnResult(kHttpBadHost);
  CopyCut(m_achServerHost, kHostSize, host);
  // Cleared first, so the previous server's address is not left beside the new name if the lookup
  // stores nothing.
  m_achServerAddress[0] = '\0';
  if (!IsDottedAddress(host)) {
    // The outcome of the lookup does not change the return value; OpenConnection hands Connect the
    // name, not this address.
    ResolveHost(host, m_achServerAddress, kAddressSize);
  } else if (std::strlen(host) >= kAddressSize) {
    return OnResult(kHttpBadHost);
  } else {
    CopyCut(m_achServerAddress, kAddressSize, host);
  }
  return OnResult(kSocketOk);
}

// Rewrites backslashes in the caller's own buffer, so the URL must be writable. The port changes
// only when the URL names one: after "a:8080/x", the URL "a/y" still goes to 8080. The path is cut
// to size - 1 characters, and a null path skips that output.
int VMHttpClient::ParseUrl(char* url, char* path, int size) {
  if (url == nullptr) return OnResult(kHttpBadUrl);
  for (char* p = url; *p != '\0'; ++p) {
    if (*p == '\\') *p = '/';
  }
  UrlParts parts = SplitUrl(url);
  if (parts.port >= 0) SetPort(parts.port);
  if (SetHost(parts.host.c_str()) != 0) return OnResult(kHttpBadHostPart);
  if (path != nullptr && size > 0) CopyCut(path, size, parts.path.c_str());
  return OnResult(kSocketOk);
}

bool VMHttpClient::SameOrigin(const char* url) const {
  UrlParts parts = SplitUrl(url);
  int port = parts.port >= 0 ? parts.port : m_iPort;
  return strcasecmp(parts.host.c_str(), m_achServerHost) == 0 && port == m_iPort;
}

// ---- request headers -------------------------------------------------------------------------

int VMHttpClient::AddHeader(const char* line) {
  if (line == nullptr) return OnResult(kHttpBadUrl);
  size_t n = std::strlen(line);
  // Length of the text without one closing line end, so the check below looks only at breaks
  // inside the line.
  size_t body = n;
  if (body > 0 && line[body - 1] == '\n') --body;
  if (body > 0 && line[body - 1] == '\r') --body;
  // A line break before the end would start another header, or end the head early.
  if (std::memchr(line, '\r', body) != nullptr || std::memchr(line, '\n', body) != nullptr) {
    return OnResult(kSocketUnsafeText);
  }
  // Text that already ends in LF is stored as it is; "X: 1" becomes "X: 1" plus CR LF. SendHeaders
  // writes the entries unchanged, so each needs its own line end.
  if (!(n > 0 && line[n - 1] == '\n') && !(n > 1 && line[n - 2] == '\r')) {
    std::string withEnd = std::string(line) + "\r\n";
    m_oRequestHeaders.Add(withEnd.c_str());
    // SetAuthorization passes credentials through here, so the temporary is wiped as well.
    WipeString(&withEnd);
  } else {
    m_oRequestHeaders.Add(line);
  }
  return OnResult(kSocketOk);
}

void VMHttpClient::RemoveHeaders(const char* prefix) {
  // Runs from the end so that a removal does not shift entries still to be visited. All matching
  // lines go, not just the first.
  for (int i = m_oRequestHeaders.GetCount() - 1; i >= 0; --i) {
    const char* line = m_oRequestHeaders.GetAt(i);
    if (!StartsWithNoCase(line, prefix)) continue;
    // The list owns its copies: the credentials are wiped before the copy is freed.
    hx::SecureWipe(const_cast<char*>(line), std::strlen(line));
    m_oRequestHeaders.RemoveAt(i);
  }
}

void VMHttpClient::ClearHeaders() {
  // The two credential lines go through RemoveHeaders first, since that is the call that wipes
  // them.
  RemoveHeaders("Authorization:");
  RemoveHeaders("Proxy-Authorization:");
  m_oRequestHeaders.RemoveAll();
  // This text mirrors an entry of the list, so it is dropped together with it.
  m_sClassHostLine.clear();
}

int VMHttpClient::SetAuthorization(const char* user, const char* password) {
  // A missing user or password counts as success and adds no header.
  if (user == nullptr || password == nullptr || *user == '\0' || *password == '\0') return OnResult(kSocketOk);
  std::string line = "Authorization: Basic " + BasicCredentials(user, password);
  // The line joins the request headers, so later requests send it too until RemoveHeaders or
  // ClearHeaders takes it out.
  AddHeader(line.c_str());
  WipeString(&line);
  return OnResult(kSocketOk);
}

// The return value is 0 in every case; an empty line is what tells the caller there are no
// credentials. Otherwise the line ends in CR LF, ready to send or append, and the caller wipes it.
int VMHttpClient::ProxyAuthorizationLine(const char* user, const char* password, std::string* line) {
  if (line == nullptr) return 0;
  line->clear();
  if (user != nullptr && password != nullptr && *user != '\0' && *password != '\0') {
    *line = "Proxy-Authorization: Basic " + BasicCredentials(user, password) + "\r\n";
  }
  return 0;
}

// 0 declines the redirect: Get then closes the connection and returns kSocketOk, with the 3xx
// status left in m_iStatus.
int VMHttpClient::OnRedirect(const char*) { return 0; }
void VMHttpClient::Notify(int) {}
// 0 means no credentials, so a 401 is not followed by a resend.
int VMHttpClient::GetCredentials(const char*, std::string*, std::string*) { return 0; }

// ---- the response ----------------------------------------------------------------------------

void VMHttpClient::ClearResponse() {
  m_oBodyLines.RemoveAll();
  m_oHeaderLines.RemoveAll();
  // The link index holds positions in the body lines just removed, so it has to be rebuilt.
  m_iLinkCount = -1;
}

const char* VMHttpClient::NamedHeader(const char* name) const {
  for (int i = 0; i < m_oHeaderLines.GetCount(); ++i) {
    const char* line = m_oHeaderLines.GetAt(i);
    // The name ends at the colon or a blank, and its length must match exactly, so "Content-Type"
    // does not match "Content-Type-X: 1". The first matching line is returned whole and still
    // belongs to the list.
    size_t n = std::strcspn(line, ": ");
    if (n == std::strlen(name) && strncasecmp(line, name, n) == 0) return line;
  }
  return nullptr;
}

// Gives the full header line, name included, not just the value; "" when there is none.
const char* VMHttpClient::GetContentType() const {
  const char* line = NamedHeader("Content-Type");
  return line != nullptr ? line : "";
}

// ---- connections and requests ----------------------------------------------------------------

int VMHttpClient::OpenConnection() {
  if (m_iTunnel) return OpenTunnel();
  return Connect(static_cast<unsigned int>(m_iPort), m_iUseProxy ? m_achProxyHost : m_achServerHost,
                 m_iConnectTimeout, AF_INET, SOCK_STREAM);
}

int VMHttpClient::OpenTunnel() {
  int result = Connect(static_cast<unsigned int>(m_iProxyPort), m_achProxyHost, m_iConnectTimeout, AF_INET, SOCK_STREAM);
  if (result != 0) return result;
  std::string host(m_achServerHost, std::min<size_t>(std::strlen(m_achServerHost), kMaxUrlHostPart));
  std::string port = std::to_string(m_iPort);
  std::string head = "CONNECT " + host + ":" + port + " HTTP/1.1\r\nHost: " + host + ":" + port + " \r\n";
  std::string authorization;
  ProxyAuthorizationLine(m_pszProxyUser, m_pszProxyPassword, &authorization);
  head += authorization + "\r\n";
  SendLine(head);
  WipeString(&head);
  WipeString(&authorization);
  // The proxy's answer runs to its empty line; its status counts only when it refuses.
  char line[499];
  bool first = true;
  for (;;) {
    int n = ReceiveLine(line, sizeof line, m_iConnectTimeout);
    if (n <= 0) break;
    // The rest of an overlong line is dropped, or its tail would be read as a line of its own and
    // might pass for the empty line that ends the answer.
    if (GetLineStop() == LineStop::kRoomUsed) SkipRestOfLine(m_iConnectTimeout);
    StripLineEnd(line);
    if (first) {
      long status = 0;
      GetTokenNumber(line, " ", 1, &status);
      // For "HTTP/1.1 407 Denied" token 1 is 407, which is stored; 200 leaves m_iStatus alone.
      if (status < 200 || status > 299) m_iStatus = static_cast<int>(status);
      first = false;
    }
    // Reading must stop exactly here, because the bytes after the empty line come from the server
    // behind the tunnel.
    if (line[0] == '\0') break;
  }
  return OnResult(kSocketOk);
}

// Sends the text as it stands and adds no line end. True only when every byte was sent.
bool VMHttpClient::SendLine(const std::string& line) {
  return SendAll(line.data(), static_cast<int>(line.size())) == static_cast<int>(line.size());
}

// A plain proxy needs the whole URL in the request line. A GET inside a tunnel talks to the server
// itself and uses the path form.
bool VMHttpClient::UsesProxyForm(Method method) const { return m_iUseProxy && !(method == Method::kGet && m_iTunnel); }

std::string VMHttpClient::RequestLine(const char* method, const char* url, const char* path, bool proxyForm) const {
  const std::string m = method;
  const std::string u = url != nullptr ? url : "";
  const std::string p = path != nullptr ? path : "";
  std::string target;
  if (!proxyForm) {
    if (m == "GET") {
      // "a.html" is sent as "/a.html" and "?q=1" as "/?q=1". A leading '%' is left alone, as
      // SplitUrl also ends the host there.
      target = (!p.empty() && (p[0] == '/' || p[0] == '%')) ? p : "/" + p;
    } else if (m == "HEAD") {
      target = (!p.empty() && p[0] == '/') ? p : "/" + p;
    } else {
      target = p;
    }
  } else if (m == "GET") {
    if (StartsWithNoCase(u.c_str(), "ftp://") || StartsWithNoCase(u.c_str(), "http://") || u.rfind("//", 0) == 0) {
      target = u;
    } else if (StartsWithNoCase(u.c_str(), "ftp.")) {
      target = "ftp://" + u;
    } else if (!u.empty() && u[0] == '/') {
      // A path alone names the server of the last URL, reached through the proxy.
      target = std::string("http://") + m_achServerHost + ":" + std::to_string(m_iPort) + u;
    } else {
      target = "http://" + u;
    }
  } else {
    target = StartsWithNoCase(u.c_str(), "http://") ? u : "http://" + u;
  }
  // With version 1.0 the server normally closes the connection after the body, and ReadBody takes
  // that close as the end.
  return m + " " + target + " HTTP/1.0\r\n";
}

int VMHttpClient::StartRequest(Method method, const char* methodText, const char* url) {
  // Checked before anything is sent, since the URL is copied into the request line, where a line
  // break would start a new header.
  if (url == nullptr || HasBlankOrControl(url)) return OnResult(kHttpBadUrl);
  ClearResponse();
  const bool proxyForm = UsesProxyForm(method);
  std::string path;
  // In proxy form the URL is not parsed, so host and port keep their earlier values, which
  // RequestLine uses for a path alone.
  if (!proxyForm) {
    // A copy, because ParseUrl changes its argument and RequestLine still needs the original.
    std::string copy = url;
    char buffer[kHostSize];
    if (ParseUrl(copy.data(), buffer, sizeof buffer) != 0) return OnResult(kHttpBadUrl);
    path = buffer;
  }
  int result = OpenConnection();
  if (result != 0) return result;
  if (!SendLine(RequestLine(methodText, url, path.c_str(), proxyForm))) {
    CloseAll();
    return OnResult(kHttpNotSent);
  }
  // Catches a cancel that came while connecting or sending, before the caller writes headers.
  if (IsCancelled()) {
    CloseAll();
    return OnResult(kSocketCancelled);
  }
  return OnResult(kSocketOk);
}

int VMHttpClient::SendGet(const char* url) { return StartRequest(Method::kGet, "GET", url); }
int VMHttpClient::SendHead(const char* url) { return StartRequest(Method::kHead, "HEAD", url); }
int VMHttpClient::SendDelete(const char* url) { return StartRequest(Method::kDelete, "DELETE", url); }

int VMHttpClient::SendPostOrPut(const char* url, VMSocketDataSource* source, bool asPost) {
  static const char kFormType[] = "Content-Type: application/x-www-form-urlencoded";
  if (url == nullptr || HasBlankOrControl(url)) return OnResult(kHttpBadUrl);
  if (source == nullptr || source->Open(VMSocketDataSource::kModeRead) != 0) return OnResult(kHttpSourceOpenFailed);
  // The source is opened here only to measure it: the position after seeking to the end is the
  // content length, and a negative one is sent as 0.
  int64_t size = source->Seek(0, VMSocketDataSource::kSeekEnd);
  source->Close();
  // A retry sends the request again: its content lines replace those of the first try.
  RemoveHeaders("Content-Length:");
  // Removes only lines that start with this form type, so a Content-Type with another value added
  // by the caller stays.
  RemoveHeaders(kFormType);
  AddHeader(("Content-Length: " + std::to_string(static_cast<long long>(size < 0 ? 0 : size))).c_str());
  if (asPost) AddHeader(kFormType);
  int result = StartRequest(asPost ? Method::kPost : Method::kPut, asPost ? "POST" : "PUT", url);
  if (result == 0) result = SendHeaders();
  if (result == 0 && !SendLine("\r\n")) result = kHttpNotSent;
  if (result == 0) result = SendSource(source);
  // A failure at any step closes the connection and empties the header list, so the next request
  // starts without leftovers. After success the list stays, and Send clears it.
  if (result != 0) {
    CloseAll();
    ClearHeaders();
  }
  return OnResult(result);
}

// Writes the header lines but not the empty line that ends the head; the callers send that, which
// lets them put a body behind it.
int VMHttpClient::SendHeaders() {
  // In a tunnel the proxy already got its credentials with CONNECT, and this head goes to the
  // server instead.
  if (m_iUseProxy && !m_iTunnel) {
    std::string authorization;
    ProxyAuthorizationLine(m_pszProxyUser, m_pszProxyPassword, &authorization);
    bool sent = authorization.empty() || SendLine(authorization);
    WipeString(&authorization);
    if (!sent) {
      CloseAll();
      return OnResult(kHttpNotSent);
    }
  }
  // The Host line an earlier request left names that request's server.
  if (!m_sClassHostLine.empty()) {
    for (int i = m_oRequestHeaders.GetCount() - 1; i >= 0; --i) {
      if (m_sClassHostLine == m_oRequestHeaders.GetAt(i)) m_oRequestHeaders.RemoveAt(i);
    }
    m_sClassHostLine.clear();
  }
  bool callerHost = false;
  for (int i = 0; i < m_oRequestHeaders.GetCount(); ++i) {
    const char* line = m_oRequestHeaders.GetAt(i);
    if (SendAll(line, static_cast<int>(std::strlen(line))) != static_cast<int>(std::strlen(line))) {
      CloseAll();
      return OnResult(kHttpNotSent);
    }
    // A Host line from the caller takes the place of the one built below.
    if (StartsWithNoCase(line, "Host:")) callerHost = true;
  }
  if (callerHost) return OnResult(kSocketOk);
  std::string host = std::string("Host: ") + m_achServerHost;
  AddHeader(host.c_str());
  // Kept with CR LF, exactly as AddHeader stores it, so that the comparison above finds and
  // removes it on the next request. It is sent separately because the loop over the list has
  // already ended.
  m_sClassHostLine = host + "\r\n";
  if (!SendLine(m_sClassHostLine)) {
    CloseAll();
    return OnResult(kHttpNotSent);
  }
  return OnResult(kSocketOk);
}

// ---- reading the response --------------------------------------------------------------------

int VMHttpClient::ReadPiece(char* line, bool* continues, int* stop) {
  // Milliseconds to whole seconds with a minimum of 1: 2500 gives 2, and 500 would give 0 but
  // waits 1.
  int seconds = GetReceiveTimeout() / 1000;
  int n = ReceiveLine(line, kLineSize, seconds > 0 ? seconds : 1);
  *stop = static_cast<int>(GetLineStop());
  *continues = m_bLastPieceOpen && n > 0;
  // Updated only after *continues has taken the old value. A piece that filled the buffer leaves
  // its line open, so the next piece belongs to the same line.
  m_bLastPieceOpen = n > 0 && GetLineStop() == LineStop::kRoomUsed;
  return n;
}

namespace {

// Appends the piece, or joins it to the last line when it continues that line.
void StorePiece(VMSocketStringList* lines, const char* piece, bool continues) {
  int last = lines->GetCount() - 1;
  // The joined line replaces the last entry, so a line longer than the buffer still ends up as one
  // entry.
  if (continues && last >= 0) {
    std::string joined = std::string(lines->GetAt(last)) + piece;
    lines->RemoveAt(last);
    lines->Add(joined.c_str());
  } else {
    lines->Add(piece);
  }
}

}  // namespace

int VMHttpClient::ReadResponseHead() {
  char line[kLineSize];
  m_bLastPieceOpen = false;
  bool any = false;
  for (;;) {
    bool continues = false;
    int stop = 0;
    int n = IsCancelled() ? -1 : ReadPiece(line, &continues, &stop);
    if (n < 0 || (n == 0 && stop == static_cast<int>(LineStop::kCancelled))) {
      CloseAll();
      m_oHeaderLines.RemoveAll();
      return OnResult(kSocketCancelled);
    }
    // A time-out keeps the header lines read so far, unlike a cancel, and leaves closing to the
    // caller.
    if (n == 0 && stop == static_cast<int>(LineStop::kTimedOut)) return OnResult(kSocketReceiveTimeout);
    // The empty line is just CR LF, so n = 2 ends the head. A short piece that continues a long
    // line does not, since it may be only that line's last bytes. A close before the first line is
    // a failure; after it, the head counts as complete.
    if (n == 0 || (!continues && n < 3)) return OnResult(any ? kSocketOk : kSocketReceiveFailed);
    StripLineEnd(line);
    // Only the first line carries the status: "HTTP/1.0 404 Not Found" gives 404.
    if (!any) {
      long status = 0;
      GetTokenNumber(line, " ", 1, &status);
      m_iStatus = static_cast<int>(status);
      any = true;
    }
    StorePiece(&m_oHeaderLines, line, continues);
  }
}

int VMHttpClient::ReadBody() {
  char line[kLineSize];
  m_bLastPieceOpen = false;
  for (;;) {
    bool continues = false;
    int stop = 0;
    int n = IsCancelled() ? -1 : ReadPiece(line, &continues, &stop);
    if (n < 0 || (n == 0 && stop == static_cast<int>(LineStop::kCancelled))) {
      CloseAll();
      m_oBodyLines.RemoveAll();
      return OnResult(kSocketCancelled);
    }
    // The body ends when the connection does; Content-Length is not consulted. Blank lines arrive
    // with n above 0 and are stored as empty entries. A time-out keeps what was read.
    if (n == 0) return OnResult(stop == static_cast<int>(LineStop::kTimedOut) ? kSocketReceiveTimeout : kSocketOk);
    StripLineEnd(line);
    StorePiece(&m_oBodyLines, line, continues);
  }
}

void VMHttpClient::ParseAuthenticate(char* scheme, char* realm) {
  for (int i = 0; i < m_oHeaderLines.GetCount(); ++i) {
    const char* line = m_oHeaderLines.GetAt(i);
    size_t n = std::strcspn(line, ":");
    // 16 is the length of "WWW-Authenticate", so longer or shorter names do not match.
    if (n != 16 || strncasecmp(line, "WWW-Authenticate", n) != 0) continue;
    if (scheme != nullptr) GetToken(line, " ", 1, scheme, kAuthFieldSize);
    // For WWW-Authenticate: Basic realm="files" the scheme is Basic and the realm is files. The
    // loop runs on, so a later header of this name overwrites an earlier one.
    if (realm != nullptr) GetToken(line, "=\"", 1, realm, kAuthFieldSize);
  }
}

bool VMHttpClient::GetRedirectLocation(std::string* url) {
  for (int i = 0; i < m_oHeaderLines.GetCount(); ++i) {
    const char* line = m_oHeaderLines.GetAt(i);
    size_t n = std::strcspn(line, ":");
    if (n != 8 || strncasecmp(line, "Location", 8) != 0) continue;
    std::vector<char> field(std::strlen(line) + 1);
    GetToken(line, " ", 1, field.data(), static_cast<int>(field.size()));
    // A location starting with '/' gets the current host in front: "/new" on "a.example" becomes
    // "a.example/new". No port is added, as ParseUrl keeps the current one when a URL names none.
    if (url != nullptr) *url = field[0] == '/' ? std::string(m_achServerHost) + field.data() : field.data();
    return true;
  }
  return false;
}

// Returns true when the request was sent again, with the outcome in *result. It resends once per
// call, so a second 401 goes back to the caller in m_iStatus. Only the Basic scheme is answered.
bool VMHttpClient::RetryWithCredentials(const std::function<int()>& resend, int* result) {
  char scheme[kAuthFieldSize] = "", realm[kAuthFieldSize] = "";
  ParseAuthenticate(scheme, realm);
  std::string user, password;
  bool supplied = GetCredentials(realm, &user, &password) != 0 && !user.empty() && !password.empty();
  if (supplied && strcasecmp(scheme, "BASIC") == 0) {
    SetAuthorization(user.c_str(), password.c_str());
    WipeString(&user);
    WipeString(&password);
    // The old connection must go first, because resend opens a new one.
    CloseAll();
    *result = resend();
    if (*result == 0) *result = ReadResponseHead();
    return true;
  }
  WipeString(&user);
  WipeString(&password);
  return false;
}

// ---- the operations --------------------------------------------------------------------------

int VMHttpClient::Get(const char* url, VMSocketDataSource* source) {
  auto send = [&]() {
    int r = SendRequestHead(Method::kGet, url);
    if (r != 0) ClearHeaders();
    return r;
  };
  int result = send();
  if (result != 0) return OnResult(result);
  result = ReadResponseHead();
  if (result == 0) {
    if (m_iStatus == 301 || m_iStatus == 302 || m_iStatus == 303 || m_iStatus == 307) {
      std::string location;
      // A redirect without a target is not an error here: the caller gets kSocketOk and sees the
      // 3xx in m_iStatus.
      if (!GetRedirectLocation(&location)) {
        CloseAll();
        return OnResult(kSocketOk);
      }
      if (OnRedirect(location.c_str()) != 0) {
        CloseAll();
        // Credentials set for this server do not go to another one.
        if (!SameOrigin(location.c_str())) RemoveHeaders("Authorization:");
        // Each accepted redirect is a nested Get, so OnRedirect decides how long the chain may
        // grow.
        return Get(location.c_str(), source);
      }
    } else if (m_iStatus == 401) {
      if (!RetryWithCredentials(send, &result)) {
        CloseAll();
        return OnResult(kSocketOk);
      }
    }
  }
  if (result == 0) {
    int seconds = GetReceiveTimeout() / 1000;
    // With a source the body goes there instead of the body lines. Other statuses, such as 404,
    // take this path too, so the caller has to check m_iStatus to tell an error page from the
    // file.
    result = source != nullptr ? ReceiveToSource(source, VMSocketDataSource::kModeCreate, seconds > 0 ? seconds : 1, 0)
                               : ReadBody();
  }
  // The header list survives a successful Get, so the caller's headers also go out with the next
  // request.
  CloseAll();
  return OnResult(result);
}

int VMHttpClient::SendRequestHead(Method method, const char* url) {
  int r = method == Method::kGet ? SendGet(url) : method == Method::kHead ? SendHead(url) : SendDelete(url);
  if (r == 0) r = SendHeaders();
  if (r == 0 && !SendLine("\r\n")) {
    CloseAll();
    r = kHttpNotSent;
  }
  return r;
}

int VMHttpClient::Head(const char* url) {
  auto send = [&]() { return SendRequestHead(Method::kHead, url); };
  int result = send();
  if (result == 0) result = ReadResponseHead();
  // The return value is not needed: without a resend result stays 0, and the 401 remains in
  // m_iStatus.
  if (result == 0 && m_iStatus == 401) RetryWithCredentials(send, &result);
  // A HEAD answer has no body to store, so whatever is still waiting is dropped before the close.
  DiscardPending();
  CloseAll();
  return OnResult(result);
}

int VMHttpClient::Delete(const char* url) {
  auto send = [&]() { return SendRequestHead(Method::kDelete, url); };
  int result = send();
  if (result == 0) result = ReadResponseHead();
  if (result == 0 && m_iStatus == 401) RetryWithCredentials(send, &result);
  if (result == 0) result = ReadBody();
  CloseAll();
  return OnResult(result);
}

int VMHttpClient::Send(const char* url, VMSocketDataSource* source, bool asPost) {
  auto send = [&]() {
    int r = SendPostOrPut(url, source, asPost);
    // This line end follows the body and is not part of the Content-Length.
    if (r == 0 && !SendLine("\r\n")) r = kHttpNotSent;
    return r;
  };
  int result = send();
  if (result == 0) result = ReadResponseHead();
  if (result == 0 && m_iStatus == 401) RetryWithCredentials(send, &result);
  if (result == 0) result = ReadBody();
  CloseAll();
  // Cleared after success as well, so headers for a POST or PUT must be added anew before each
  // call, unlike with Get.
  ClearHeaders();
  return OnResult(result);
}

int VMHttpClient::Post(const char* url, VMSocketDataSource* source) { return Send(url, source, true); }

int VMHttpClient::PostFile(const char* url, const char* localPath) { return SendFile(url, localPath, true); }

int VMHttpClient::SendFile(const char* url, const char* localPath, bool asPost) {
  VMSocketFileDataSource source(localPath, 4096);
  return Send(url, &source, asPost);
}

int VMHttpClient::GetToFile(const char* url, const char* localPath) {
  // Without a file name the body is kept in the body lines.
  if (localPath == nullptr || *localPath == '\0') return Get(url, nullptr);
  VMSocketFileDataSource source(localPath, 4096);
  return Get(url, &source);
}

int VMHttpClient::Request(const char* method, const char* url, const char* body) {
  // The method text is put in front of the request line unchanged, so a blank or line break in it
  // would alter the line.
  if (method == nullptr || *method == '\0' || HasBlankOrControl(method)) return OnResult(kSocketUnsafeText);
  int result = StartRequest(Method::kOther, method, url);
  if (result != 0) return result;
  result = SendHeaders();
  if (result != 0) {
    ClearHeaders();
    return OnResult(result);
  }
  bool sent = SendLine("\r\n");
  // No Content-Length is added here; a caller whose server needs one adds it with AddHeader.
  // Redirects and 401 answers are not acted on, only reported through m_iStatus.
  if (sent && body != nullptr && *body != '\0') sent = SendLine(std::string(body) + "\r\n");
  result = sent ? ReadResponseHead() : kHttpNotSent;
  if (result == 0) result = ReadBody();
  CloseAll();
  return OnResult(result);
}

int VMHttpClient::SaveBody(const char* localPath) {
  VMSocketFile file;
  // The file is created before any line is written, so an empty body gives an empty file.
  if (localPath == nullptr || file.Open(localPath, VMSocketFile::kGenericWrite, VMSocketFile::kCreateAlways, false) != 0) {
    return OnResult(kHttpCannotCreateFile);
  }
  for (int i = 0; i < m_oBodyLines.GetCount(); ++i) {
    if (IsCancelled()) {
      CloseAll();
      return OnResult(kSocketCancelled);
    }
    std::string line = m_oBodyLines.GetAt(i);
    // ReadBody stripped the line ends, so each line gets CR LF back, whatever the server used and
    // also after the last line.
    if (!EndsWithLineBreak(line.c_str())) line += "\r\n";
    if (file.Write(line.data(), static_cast<int>(line.size())) != static_cast<int>(line.size())) {
      return OnResult(kHttpCannotWriteFile);
    }
  }
  return OnResult(kSocketOk);
}

// ---- links -----------------------------------------------------------------------------------

int VMHttpClient::CountLinks() {
  // The count is reused until ClearResponse resets it to -1.
  if (m_iLinkCount >= 0) return m_iLinkCount;
  static const char kLower[] = "<a href";
  static const char kUpper[] = "<A HREF";
  m_oLinks.RemoveAll();
  int count = 0;
  for (int i = 0; i < m_oBodyLines.GetCount(); ++i) {
    const char* line = m_oBodyLines.GetAt(i);
    int matched = 0;
    for (int j = 0; line[j] != '\0'; ++j) {
      // Each position accepts either case, so "<A href" matches too. A match must lie within one
      // line, since matched starts at 0 for each.
      if (line[j] == kLower[matched] || line[j] == kUpper[matched]) {
        if (++matched == 7) {
          // Stores the offset of the final 'f', which is 6 for a line starting with "<a href";
          // GetLink starts reading from there.
          m_oLinks.Add(i, j);
          ++count;
          matched = 0;
        }
      } else {
        // A mismatching '<' may itself open a tag, so "<<a href" is still found.
        matched = line[j] == '<' ? 1 : 0;
      }
    }
  }
  m_iLinkCount = count;
  return count;
}

int VMHttpClient::GetLink(int index, char* buffer, int size) {
  // Builds the index if needed, so the bounds check below has a real count.
  CountLinks();
  int lineIndex = 0, offset = 0;
  if (index < 0 || index >= m_iLinkCount || m_oLinks.GetAt(index, &lineIndex, &offset) == 0) {
    return OnResult(kHttpBadLinkIndex);
  }
  const char* line = m_oBodyLines.GetAt(lineIndex);
  std::string tag = line + offset;
  tag = tag.substr(0, tag.find('>'));
  size_t equals = tag.find('=');
  std::string value = equals != std::string::npos ? tag.substr(equals + 1) : tag;
  size_t open = value.find_first_of("\"'");
  size_t close = open != std::string::npos ? value.find_first_of("\"'", open + 1) : std::string::npos;
  // From f="x.html"> the value is "x.html" in quotes, and the link is the text between them.
  // Without a pair of quotes everything up to '>' is returned.
  std::string link = close != std::string::npos ? value.substr(open + 1, close - open - 1) : value;
  if (buffer != nullptr && size > 0) {
    if (link.size() < static_cast<size_t>(size)) {
      std::memcpy(buffer, link.c_str(), link.size() + 1);
    } else {
      // A link that does not fit is not cut: the buffer becomes empty and the result is still
      // kSocketOk.
      buffer[0] = '\0';
    }
  }
  return OnResult(kSocketOk);
}
