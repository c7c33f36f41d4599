// The HTTP client against real servers on 127.0.0.1: nginx, a scripted http.server and a
// recording proxy.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "http/HttpPeers.h"
#include "peers/TestBytes.h"
#include "net/http/VMHttpClient.h"
#include "net/socket/VMSocketFileDataSource.h"

namespace {

// Lowers the receive time-out once connected (it is taken only while a socket is open),
// answers 401 with the test user, and follows redirects when asked to.
class TestHttpClient : public VMHttpClient {
 public:
  int OnConnected(VMSocketHandle socket, const char* host) override {
    // With 0 the client's own time-out stays in force.
    if (m_iReceiveMs > 0) SetReceiveTimeout(m_iReceiveMs);
    return VMHttpClient::OnConnected(socket, host);
  }
  // A result of 1 says that both strings are filled; 0 leaves the 401 as the final answer.
  int GetCredentials(const char*, std::string* user, std::string* password) override {
    if (!m_bCredentials) return 0;
    *user = "tester";
    *password = "s3cret";
    return 1;
  }
  int OnRedirect(const char* url) override {
    // Recorded before the decision, so a redirect that is not followed shows up as well.
    m_vRedirects.push_back(url);
    return m_bFollow ? 1 : 0;
  }
  // Copies the lines into a vector, so that a test can compare the whole body at once.
  std::vector<std::string> Body() const {
    std::vector<std::string> lines;
    for (int i = 0; i < GetBodyLineCount(); ++i) lines.push_back(GetBodyLine(i));
    return lines;
  }

  int m_iReceiveMs = 0;
  bool m_bCredentials = false;
  bool m_bFollow = false;
  std::vector<std::string> m_vRedirects;
};

class NginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_oNginx.Ok()) << "nginx did not start";
    // Covers a CR LF end, a bare LF, an empty line and a last line without an end. The size is 10
    // + 9 + 1 + 4 = 24 bytes, the Content-Length expected below.
    nettest::WriteFile(m_oNginx.Www("hello.txt"), "line one\r\nline two\n\nlast");
    nettest::WriteFile(m_oNginx.Www("secret/s.txt"), "hidden\n");
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_oNginx.Port()) + path;
  }
  // The framework builds a new fixture for each test, so every test has its own nginx, folder and
  // client.
  nettest::NginxServer m_oNginx;
  TestHttpClient m_oClient;
};

TEST_F(NginxTest, GetFillsBodyLinesWithoutLineEnds) {
  ASSERT_EQ(m_oClient.Get(Url("/hello.txt").c_str(), nullptr), 0);
  EXPECT_EQ(m_oClient.GetStatus(), 200);
  EXPECT_EQ(m_oClient.Body(), (std::vector<std::string>{"line one", "line two", "", "last"}));
  EXPECT_NE(std::string(m_oClient.GetContentType()).find("text/plain"), std::string::npos);
  ASSERT_NE(m_oClient.GetContentLength(), nullptr);
  // GetContentLength gives the whole header line, name included, and not a number.
  EXPECT_STREQ(m_oClient.GetContentLength(), "Content-Length: 24");
}

TEST_F(NginxTest, BinaryFileIntoADataSourceIsByteIdentical) {
  std::string bytes = nettest::RandomBytes(300000, 5);
  nettest::WriteFile(m_oNginx.Www("blob.bin"), bytes);
  nettest::TempDir local;
  std::string path = local.File("blob.bin");
  ASSERT_EQ(m_oClient.GetToFile(Url("/blob.bin").c_str(), path.c_str()), 0);
  EXPECT_EQ(m_oClient.GetStatus(), 200);
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes twice.
  EXPECT_TRUE(nettest::ReadFile(path) == bytes);
}

TEST_F(NginxTest, HeadAndMissingFiles) {
  ASSERT_EQ(m_oClient.Head(Url("/hello.txt").c_str()), 0);
  EXPECT_EQ(m_oClient.GetStatus(), 200);
  // A HEAD answer carries the Content-Length of the file but no body, so the client must not wait
  // for those 24 bytes.
  EXPECT_EQ(m_oClient.GetBodyLineCount(), 0);
  EXPECT_NE(m_oClient.GetContentLength(), nullptr);
  // A 404 is still a completed exchange: the call returns 0 and the status tells the rest. The
  // body is the server's error page.
  ASSERT_EQ(m_oClient.Get(Url("/none.txt").c_str(), nullptr), 0);
  EXPECT_EQ(m_oClient.GetStatus(), 404);
  EXPECT_GT(m_oClient.GetBodyLineCount(), 0);
}

TEST_F(NginxTest, UnauthorisedIsRetriedOnceWithOneHostLine) {
  // No credentials are offered yet, so the 401 is what the caller gets.
  ASSERT_EQ(m_oClient.Get(Url("/secret/s.txt").c_str(), nullptr), 0);
  EXPECT_EQ(m_oClient.GetStatus(), 401);
  m_oClient.m_bCredentials = true;
  // nginx answers 400 to a request with two Host lines.
  ASSERT_EQ(m_oClient.Get(Url("/secret/s.txt").c_str(), nullptr), 0);
  EXPECT_EQ(m_oClient.GetStatus(), 200);
  EXPECT_EQ(m_oClient.Body(), (std::vector<std::string>{"hidden"}));
  // Counted in the client's own list, where a Host line added again for the retry would show as a
  // second one.
  int hostLines = 0;
  for (int i = 0; i < m_oClient.GetRequestHeaderCount(); ++i) {
    if (std::string(m_oClient.GetRequestHeader(i)).rfind("Host:", 0) == 0) ++hostLines;
  }
  EXPECT_EQ(hostLines, 1);
}

TEST_F(NginxTest, RelativeRedirectKeepsThePort) {
  m_oClient.m_bFollow = true;
  ASSERT_EQ(m_oClient.Get(Url("/moved").c_str(), nullptr), 0);
  ASSERT_EQ(m_oClient.m_vRedirects.size(), 1u);
  EXPECT_EQ(m_oClient.GetStatus(), 200);
  // These are the four lines of hello.txt, so the body belongs to the target and not to the
  // redirect answer.
  EXPECT_EQ(m_oClient.GetBodyLineCount(), 4);
  TestHttpClient stays;
  ASSERT_EQ(stays.Get(Url("/moved").c_str(), nullptr), 0);
  EXPECT_EQ(stays.GetStatus(), 302);
}

class ScriptedHttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_oServer.Ok()) << "http.server did not start"; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_oServer.Port()) + path;
  }
  nettest::LoggedPythonServer m_oServer{nettest::kScriptedHttp};
  TestHttpClient m_oClient;
};

TEST_F(ScriptedHttpTest, NoAuthorizationAfterARedirectToAnotherPort) {
  // Same script and same address; only the port differs, which is enough to make it another
  // server.
  nettest::LoggedPythonServer other(nettest::kScriptedHttp);
  ASSERT_TRUE(other.Ok());
  m_oClient.m_bFollow = true;
  m_oClient.SetAuthorization("tester", "s3cret");
  ASSERT_EQ(m_oClient.Get(Url("/redirect?to=" + std::to_string(other.Port())).c_str(), nullptr), 0);
  EXPECT_EQ(m_oClient.GetStatus(), 200);
  EXPECT_EQ(m_oClient.Body(), (std::vector<std::string>{"landed"}));
  // Shows that the header was really sent to the first server; otherwise its absence at the second
  // would prove nothing.
  EXPECT_NE(m_oServer.Log().find("Authorization: Basic"), std::string::npos);
  EXPECT_EQ(other.Log().find("Authorization"), std::string::npos) << other.Log();
  // Likewise shows that the second server logged a request at all.
  EXPECT_NE(other.Log().find("Host: 127.0.0.1"), std::string::npos);
}

TEST_F(ScriptedHttpTest, StalledHeadAndBodyTimeOut) {
  // One second is well below the 4 seconds for which the script sleeps.
  m_oClient.m_iReceiveMs = 1000;
  EXPECT_EQ(m_oClient.Get(Url("/stall-head").c_str(), nullptr), kSocketReceiveTimeout);
  EXPECT_EQ(m_oClient.Get(Url("/stall-body").c_str(), nullptr), kSocketReceiveTimeout);
  // What arrived before the time-out is kept, although the call itself failed.
  EXPECT_EQ(m_oClient.Body(), (std::vector<std::string>{"first"}));
}

TEST_F(ScriptedHttpTest, PeerClosingMidBodyEndsIt) {
  // Only 16 of the 100 announced bytes come before the connection closes. The call still returns
  // 0, and the unfinished last line is kept.
  ASSERT_EQ(m_oClient.Get(Url("/close-mid-body").c_str(), nullptr), 0);
  EXPECT_EQ(m_oClient.Body(), (std::vector<std::string>{"only part", "of it"}));
}

TEST_F(ScriptedHttpTest, ProxyFormAndTunnel) {
  nettest::LoggedPythonServer proxy(nettest::kRecordingProxy);
  ASSERT_TRUE(proxy.Ok());
  // Without a tunnel the proxy is reached at the client's port, with the absolute URL.
  m_oClient.SetUseProxy(true);
  m_oClient.SetProxyHost("127.0.0.1");
  // The port of the real server appears only in the URL here. The proxy takes it from there and
  // forwards the request with a plain path.
  m_oClient.SetPort(proxy.Port());
  m_oClient.SetProxyUser("pu");
  m_oClient.SetProxyPassword("pp");
  ASSERT_EQ(m_oClient.Get(Url("/landing").c_str(), nullptr), 0);
  EXPECT_EQ(m_oClient.Body(), (std::vector<std::string>{"landed"}));
  std::string log = proxy.Log();
  EXPECT_NE(log.find("GET " + Url("/landing") + " HTTP/1.0"), std::string::npos) << log;
  // The value is the Base64 form of user, colon and password, here pu:pp.
  EXPECT_NE(log.find("Proxy-Authorization: Basic cHU6cHA="), std::string::npos) << log;

  TestHttpClient tunnelled;
  tunnelled.SetUseProxy(true);
  tunnelled.SetTunnel(true);
  tunnelled.SetProxyHost("127.0.0.1");
  // With a tunnel the proxy's port is set by SetProxyPort, unlike the plain form above, which uses
  // SetPort.
  tunnelled.SetProxyPort(proxy.Port());
  ASSERT_EQ(tunnelled.Get(Url("/landing").c_str(), nullptr), 0);
  EXPECT_EQ(tunnelled.GetStatus(), 200);
  // The proxy's answer to CONNECT has status 200 as well, so it is the body that shows the
  // server's answer came through.
  EXPECT_EQ(tunnelled.Body(), (std::vector<std::string>{"landed"}));
  // Read again, because the copy above was taken before the CONNECT was logged.
  log = proxy.Log();
  // CONNECT names the server's host and port from the URL. After its answer the proxy only passes
  // bytes along, so the GET inside the tunnel is not in its log.
  EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(m_oServer.Port()) + " HTTP/1.1"), std::string::npos) << log;
  EXPECT_NE(m_oServer.Log().find("GET /landing HTTP/1.0"), std::string::npos);
}

}  // namespace
