// The HTTP client's parsing tables and canned answers: URLs, request lines, links, long
// lines, refused texts.
#include <gtest/gtest.h>

#include <string>

#include "net/http/VMHttpClient.h"
#include "socket/LoopbackPeer.h"
#include "socket/TempDir.h"

namespace {

TEST(HttpParseUrl, Table) {
  struct Case {
    const char* url;
    int port;
    const char* host;
    const char* path;
  } cases[] = {
      {"http://www.example.com:8080/a/b?x=1#frag", 8080, "www.example.com", "/a/b?x=1"},
      {"www.example.com/a/b", 80, "www.example.com", "/a/b"},
      {"http://127.0.0.1", 80, "127.0.0.1", ""},
      {"http:\\\\127.0.0.1\\dir\\f.txt", 80, "127.0.0.1", "/dir/f.txt"},
      {"127.0.0.1:81?q=2", 81, "127.0.0.1", "?q=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A new client for each row, so that a port such as 8080 cannot carry over into a row that
    // expects the default 80.
    VMHttpClient client;
    // ParseUrl is handed a writable buffer, hence the copy of the literal.
    std::string url = c.url;
    char path[261];
    // Resolution of a name may fail here; the host part is taken either way.
    EXPECT_EQ(client.ParseUrl(url.data(), path, sizeof path), 0);
    EXPECT_EQ(client.GetPort(), c.port);
    EXPECT_STREQ(client.GetServerHost(), c.host);
    EXPECT_STREQ(path, c.path);
  }
}

TEST(HttpParseUrl, BadHostsAreRefused) {
  VMHttpClient client;
  EXPECT_EQ(client.SetHost("bad host"), kHttpBadHost);
  // These letters are all ordinary; the length of 256 alone gets the name refused.
  EXPECT_EQ(client.SetHost(std::string(256, 'h').c_str()), kHttpBadHost);
  EXPECT_EQ(client.SetHost("1.2.3.4"), 0);
  EXPECT_STREQ(client.GetServerAddress(), "1.2.3.4");
  // The same bad host inside a URL is reported as kHttpBadHostPart, not as the kHttpBadHost that
  // SetHost returns.
  std::string url = "http://bad host/x";
  char path[64];
  EXPECT_EQ(client.ParseUrl(url.data(), path, sizeof path), kHttpBadHostPart);
  // No server is started in this test: the codes come from checks on the arguments. A blank in the
  // path would split the request line into too many fields.
  EXPECT_EQ(client.Get("http://127.0.0.1/a b", nullptr), kHttpBadUrl);
  EXPECT_EQ(client.Get(nullptr, nullptr), kHttpBadUrl);
  // A CR LF in the method would begin a header line of its own, and a blank would add a field to
  // the request line.
  EXPECT_EQ(client.Request("GET\r\nX:", "http://127.0.0.1/", ""), kSocketUnsafeText);
  EXPECT_EQ(client.Request("DO IT", "http://127.0.0.1/", ""), kSocketUnsafeText);
}

TEST(HttpHeaders, LinesThatWouldSplitTheRequestAreRefused) {
  VMHttpClient client;
  EXPECT_EQ(client.AddHeader("X-A: 1"), 0);
  // A line end given by the caller is not doubled: with or without one, the stored line ends in
  // exactly one CR LF.
  EXPECT_EQ(client.AddHeader("X-B: 2\r\n"), 0);
  EXPECT_EQ(client.AddHeader("X-C: 3\r\nX-D: 4"), kSocketUnsafeText);
  // A lone LF counts as a line break as well, not just the CR LF pair.
  EXPECT_EQ(client.AddHeader("X-E: 5\nGET / HTTP/1.0\r\n"), kSocketUnsafeText);
  // Two lines out of four show that a refused one leaves nothing behind. The index reads below
  // depend on this count, hence ASSERT.
  ASSERT_EQ(client.GetRequestHeaderCount(), 2);
  EXPECT_STREQ(client.GetRequestHeader(0), "X-A: 1\r\n");
  EXPECT_STREQ(client.GetRequestHeader(1), "X-B: 2\r\n");
}

TEST(HttpRequestLine, DirectAndProxyForms) {
  VMHttpClient client;
  client.SetHost("server.test");
  client.SetPort(8080);
  client.SetProxyHost("proxy.test");
  struct Case {
    const char* method;
    const char* url;
    // Only the direct form sends this. The proxy rows leave it empty, so their target has to be
    // built from url.
    const char* path;
    bool proxy;
    const char* line;
  } cases[] = {
      {"GET", "http://h/a", "/a", false, "GET /a HTTP/1.0\r\n"},
      {"GET", "h", "", false, "GET / HTTP/1.0\r\n"},
      {"GET", "h%41", "%41", false, "GET %41 HTTP/1.0\r\n"},
      {"HEAD", "h", "", false, "HEAD / HTTP/1.0\r\n"},
      {"DELETE", "http://h/x", "/x", false, "DELETE /x HTTP/1.0\r\n"},
      {"PUT", "http://h/x", "/x", false, "PUT /x HTTP/1.0\r\n"},
      {"GET", "ftp://f/x", "", true, "GET ftp://f/x HTTP/1.0\r\n"},
      {"GET", "ftp.site.test/x", "", true, "GET ftp://ftp.site.test/x HTTP/1.0\r\n"},
      {"GET", "HTTP://h/x", "", true, "GET HTTP://h/x HTTP/1.0\r\n"},
      {"GET", "//h/x", "", true, "GET //h/x HTTP/1.0\r\n"},
      {"GET", "/x", "", true, "GET http://server.test:8080/x HTTP/1.0\r\n"},
      {"GET", "h/x", "", true, "GET http://h/x HTTP/1.0\r\n"},
      {"HEAD", "http://h/x", "", true, "HEAD http://h/x HTTP/1.0\r\n"},
      {"HEAD", "h/x", "", true, "HEAD http://h/x HTTP/1.0\r\n"},
      {"POST", "h/x", "", true, "POST http://h/x HTTP/1.0\r\n"},
      {"PROPFIND", "http://h/x", "", true, "PROPFIND http://h/x HTTP/1.0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.url);
    EXPECT_EQ(client.RequestLine(c.method, c.url, c.path, c.proxy), c.line);
  }
}

// A canned server answering one request with the given bytes; what it received is kept.
class CannedHttp {
 public:
  explicit CannedHttp(std::string answer)
      : m_oPeer([this, answer](nettest::PeerConnection& connection) {
          std::string head;
          // The head ends at the first empty line. An empty read ends the loop too, so a client
          // that stops early does not keep the handler here for ever.
          while (head.find("\r\n\r\n") == std::string::npos) {
            std::string more = connection.Receive(1, 3000);
            if (more.empty()) break;
            head += more;
          }
          // Whatever follows the head (a body) within a moment.
          head += connection.Receive(4096, 300);
          // Recorded before the answer goes out; tests still read it through Request(), which
          // joins the peer first.
          m_sRequest = head;
          connection.Send(answer);
        }) {}
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_oPeer.Port()) + path; }
  // Call this after the client's request: it waits for the handler to end, so the text is complete
  // and no longer written to. The reference is valid as long as this object lives.
  const std::string& Request() {
    m_oPeer.Join();
    return m_sRequest;
  }

 private:
  // Declared before m_oPeer, so it exists before the handler can write to it and is destroyed
  // after the peer.
  std::string m_sRequest;
  nettest::LoopbackPeer m_oPeer;
};

TEST(HttpCanned, LinksAndLongLines) {
  std::string longLine(1500, 'x');
  // The three anchors differ in case and quoting: single quotes, no quotes and double quotes. The
  // 1500 letters in between form a body line of their own.
  CannedHttp server("HTTP/1.0 200 OK\r\nX-Long: " + std::string(700, 'h') + "\r\n\r\n" +
                    "<p><A Href='x.html' target=_top>x</A> and <a href=y.html>y</a></p>\r\n" + longLine +
                    "\r\n<a HREF=\"" + std::string(40, 'z') + "\">\r\n");
  VMHttpClient client;
  ASSERT_EQ(client.Get(server.Url("/page").c_str(), nullptr), 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // Host line carries no port.
  EXPECT_EQ(server.Request().rfind("GET /page HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", 0), 0u) << server.Request();
  ASSERT_EQ(client.GetHeaderCount(), 2);
  EXPECT_EQ(std::string(client.GetHeaderLine(1)).size(), 8u + 700u);
  ASSERT_EQ(client.GetBodyLineCount(), 3);
  EXPECT_EQ(client.GetBodyLine(1), longLine);
  ASSERT_EQ(client.CountLinks(), 3);
  char link[64];
  ASSERT_EQ(client.GetLink(0, link, sizeof link), 0);
  EXPECT_STREQ(link, "x.html");
  ASSERT_EQ(client.GetLink(1, link, sizeof link), 0);
  EXPECT_STREQ(link, "y.html");
  char small[16];
  // The third link has 40 characters and does not fit into 16. The call still returns 0, with an
  // empty text instead of a shortened link.
  ASSERT_EQ(client.GetLink(2, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(client.GetLink(3, link, sizeof link), kHttpBadLinkIndex);
}

TEST(HttpCanned, PostSendsItsSourceAndRequestItsText) {
  nettest::TempDir dir;
  nettest::WriteFile(dir.File("form.txt"), "a=1&b=2");
  CannedHttp post("HTTP/1.0 200 OK\r\n\r\nthanks\r\n");
  VMHttpClient client;
  ASSERT_EQ(client.PostFile(post.Url("/form").c_str(), dir.File("form.txt").c_str()), 0);
  // Content-Length is 7 for a=1&b=2; the CR LF sent after the body is not counted.
  EXPECT_EQ(post.Request(),
            "POST /form HTTP/1.0\r\nContent-Length: 7\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Host: 127.0.0.1\r\n\r\na=1&b=2\r\n");
  // The list is empty again after the post, so its Content-Length and Content-Type do not turn up
  // in the PROPFIND request below.
  EXPECT_EQ(client.GetRequestHeaderCount(), 0);
  ASSERT_EQ(client.GetBodyLineCount(), 1);
  ASSERT_EQ(client.SaveBody(dir.File("saved.txt").c_str()), 0);
  EXPECT_EQ(nettest::ReadFile(dir.File("saved.txt")), "thanks\r\n");
  EXPECT_EQ(client.SaveBody("/nonexistent-folder/x"), kHttpCannotCreateFile);

  // Each CannedHttp answers a single request, so the second call needs a server of its own.
  CannedHttp other("HTTP/1.0 207 Multi\r\n\r\n<x/>\r\n");
  ASSERT_EQ(client.Request("PROPFIND", other.Url("/dav").c_str(), "<q/>"), 0);
  EXPECT_EQ(other.Request(), "PROPFIND /dav HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n<q/>\r\n");
  EXPECT_EQ(client.GetStatus(), 207);
}

TEST(HttpCanned, NoStatusLineIsAFailure) {
  // The peer reads the request but sends no bytes back, so there is no status line to parse.
  CannedHttp server("");
  VMHttpClient client;
  EXPECT_EQ(client.Get(server.Url("/").c_str(), nullptr), kSocketReceiveFailed);
}

TEST(HttpCanned, RedirectWithAPathIsReportedWithTheServerInFront) {
  struct Recorder : VMHttpClient {
    // Returning 0 declines the redirect: the client stays with the 302 and asks for nothing more,
    // which suits a server that answers once.
    int OnRedirect(const char* url) override {
      seen = url;
      return 0;
    }
    std::string seen;
  };
  CannedHttp server("HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\n\r\nmoved\r\n");
  Recorder client;
  ASSERT_EQ(client.Get(server.Url("/").c_str(), nullptr), 0);
  // The path from Location gets the host put in front, without scheme or port.
  EXPECT_EQ(client.seen, "127.0.0.1/elsewhere");
  EXPECT_EQ(client.GetStatus(), 302);
}

}  // namespace
