#pragma once
// An HTTP/1.0 client on the blocking socket client: GET, HEAD, DELETE, POST, PUT and any
// other method with a text body, directly or through a proxy (absolute URLs in the request
// line, or a CONNECT tunnel), Basic authorisation for servers and proxies, redirects that a
// subclass may follow (OnRedirect), and a response held as header lines and body lines (or
// written into a data source). One request uses one connection, closed once the response is
// read. Every code goes through OnResult.
//
// What keeps requests whole and credentials where they belong:
// - No caller text splits a request: a URL with a blank or control character gives 44, a
//   method with one 106, a header line with CR or LF before its end is refused (106), a
//   host with one is refused by SetHost (104, so ParseUrl gives 103).
// - Each request carries one Host line: the caller's own, else the current server's.
// - The Authorization line of SetAuthorization is dropped (and wiped) before a redirect to
//   another host or port; removed Authorization lines and the proxy password are wiped.
// - Credentials travel in clear: there is no TLS here.
// The port stays until a URL or SetPort changes it, so relative redirects keep it. Body lines
// are stored without their line ends. One object is used by one thread at a time.
#include <functional>
#include <string>

#include "net/socket/VMSocketClient.h"
#include "net/socket/VMSocketStringList.h"
#include "net/socket/VMSocketTagList.h"

class VMSocketDataSource;

inline constexpr int kHttpNotSent = 3;
inline constexpr int kHttpCannotCreateFile = 26;
inline constexpr int kHttpCannotWriteFile = 29;
inline constexpr int kHttpBadLinkIndex = 38;
inline constexpr int kHttpBadUrl = 44;
inline constexpr int kHttpSourceOpenFailed = 80;
inline constexpr int kHttpBadHostPart = 103;
inline constexpr int kHttpBadHost = 104;

class VMHttpClient : public VMSocketClient {
 public:
  static constexpr int kHostSize = 261;
  static constexpr int kAddressSize = 32;
  static constexpr int kLineSize = 521;  // header and body lines are read in pieces of 520
  static constexpr int kAuthFieldSize = 29;

  VMHttpClient();
  ~VMHttpClient() override;

  // Builds the proxy's authorisation line for the user and password (empty when either is).
  virtual int ProxyAuthorizationLine(const char* user, const char* password, std::string* line);
  // Non-zero follows the redirect to the new URL; this class follows none.
  virtual int OnRedirect(const char* newUrl);
  virtual void Notify(int value);
  virtual int GetToFile(const char* url, const char* localPath);
  virtual int Get(const char* url, VMSocketDataSource* source);
  virtual int Head(const char* url);
  virtual int Delete(const char* url);
  virtual int SendFile(const char* url, const char* localPath, bool asPost);
  virtual int Send(const char* url, VMSocketDataSource* source, bool asPost);
  virtual int PostFile(const char* url, const char* localPath);
  virtual int Post(const char* url, VMSocketDataSource* source);
  virtual int Request(const char* method, const char* url, const char* body);
  virtual int SaveBody(const char* localPath);
  // Non-zero when credentials for the realm are supplied; this class supplies none.
  virtual int GetCredentials(const char* realm, std::string* user, std::string* password);
  virtual int SetAuthorization(const char* user, const char* password);
  virtual void SetProxyPort(int port);

  // Splits the URL (every "\" in it becomes "/"), takes its port and host and gives the path
  // (with its query, without the fragment): 0, or 103 when SetHost refuses the host part.
  int ParseUrl(char* url, char* path, int size);
  // 0, or 104 for a host of 256 or more characters, one with a blank or control character,
  // or a dotted address of 32 or more.
  int SetHost(const char* host);
  void SetPort(int port) {
    if (port >= 0) m_iPort = port;
  }
  int GetPort() const { return m_iPort; }
  void SetUseProxy(bool useProxy) { m_iUseProxy = useProxy ? 1 : 0; }
  void SetTunnel(bool tunnel) { m_iTunnel = tunnel ? 1 : 0; }
  void SetProxyHost(const char* host);
  const char* GetProxyHost() const { return m_achProxyHost; }
  int GetProxyPort() const { return m_iProxyPort; }
  void SetConnectTimeout(int seconds) {
    if (seconds > 0) m_iConnectTimeout = seconds;
  }
  int GetConnectTimeout() const { return m_iConnectTimeout; }
  void SetProxyPassword(const char* text);
  void SetProxyUser(const char* text);
  void SetStoredNumber(int value) {
    if (value > 0) m_iStoredNumber = value;
  }
  int GetStoredNumber() const { return m_iStoredNumber; }
  const char* GetServerHost() const { return m_achServerHost; }
  const char* GetServerAddress() const { return m_achServerAddress; }

  // 0, or 106 for a line with CR or LF before its end.
  int AddHeader(const char* line);
  void ClearHeaders();
  void ClearResponse();
  int GetHeaderCount() const { return m_oHeaderLines.GetCount(); }
  const char* GetHeaderLine(int index) const { return m_oHeaderLines.GetAt(index); }
  const char* FindHeader(const char* text, int* offset) const { return m_oHeaderLines.FindContaining(text, offset); }
  int GetBodyLineCount() const { return m_oBodyLines.GetCount(); }
  const char* GetBodyLine(int index) const { return m_oBodyLines.GetAt(index); }
  int GetStatus() const { return m_iStatus; }
  const char* GetLastModified() const { return NamedHeader("Last-modified"); }
  const char* GetContentLength() const { return NamedHeader("Content-length"); }
  const char* GetContentType() const;
  int GetRequestHeaderCount() const { return m_oRequestHeaders.GetCount(); }
  const char* GetRequestHeader(int index) const { return m_oRequestHeaders.GetAt(index); }

  int CountLinks();
  int GetLink(int index, char* buffer, int size);

  int SendGet(const char* url);
  int SendHead(const char* url);
  int SendDelete(const char* url);
  int SendPostOrPut(const char* url, VMSocketDataSource* source, bool asPost);
  int SendHeaders();
  int ReadResponseHead();
  int ReadBody();
  int OpenConnection();
  int OpenTunnel();
  void ParseAuthenticate(char* scheme, char* realm);
  bool GetRedirectLocation(std::string* url);

  // The request line for the method and URL (path: what ParseUrl gave), in the proxy's
  // absolute form or the direct form.
  std::string RequestLine(const char* method, const char* url, const char* path, bool proxyForm) const;

 private:
  enum class Method { kGet, kHead, kDelete, kPost, kPut, kOther };
  const char* NamedHeader(const char* name) const;
  // A request's first steps: the URL checked and parsed (unless the proxy form is used),
  // the connection opened and the request line sent.
  int StartRequest(Method method, const char* methodText, const char* url);
  bool UsesProxyForm(Method method) const;
  // GET, HEAD or DELETE: the request line, the header lines and the empty line.
  int SendRequestHead(Method method, const char* url);
  bool SendLine(const std::string& line);
  // Reads one line in pieces of 520: the length, with *joined set when this piece continues
  // the piece before it (a line longer than the buffer).
  int ReadPiece(char* line, bool* continues, int* stop);
  // Removes (and wipes) every request header line beginning with the prefix.
  void RemoveHeaders(const char* prefix);
  // The retry of a 401 with Basic credentials: true when it was sent and its head read.
  bool RetryWithCredentials(const std::function<int()>& resend, int* result);
  bool SameOrigin(const char* url) const;

  int m_iTunnel;
  int m_iUseProxy;
  char* m_pszProxyPassword;
  char* m_pszProxyUser;
  char m_achProxyHost[kHostSize];
  int m_iProxyPort;
  int m_iPort;
  char m_achServerAddress[kAddressSize];
  char m_achServerHost[kHostSize];
  int m_iStoredNumber;
  int m_iLinkCount;
  VMSocketStringList m_oHeaderLines;
  VMSocketStringList m_oBodyLines;
  int m_iStatus;
  int m_iConnectTimeout;
  VMSocketTagList m_oLinks;
  VMSocketStringList m_oRequestHeaders;
  std::string m_sClassHostLine;  // the Host line this class added last, replaced per request
  bool m_bLastPieceOpen = false;
};
