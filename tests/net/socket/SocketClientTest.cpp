// The blocking socket layer against scripted peers on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "TempDir.h"
#include "net/socket/VMSocketBufferDataSource.h"
#include "net/socket/VMSocketClient.h"
#include "net/socket/VMSocketFifoQueue.h"
#include "net/socket/VMSocketFileDataSource.h"

namespace {

using nettest::LoopbackPeer;
using nettest::PeerConnection;
using Clock = std::chrono::steady_clock;

// Records the sizes the transfer loops ask of the raw calls, the result codes, and answers
// IsCancelled from a flag that another thread may set.
class TestClient : public VMSocketClient {
 public:
  // Closes while this class's part of the object still exists: a hook called during the close
  // reaches the overrides below and their vectors. From the base destructor, virtual calls would
  // no longer get here.
  ~TestClient() override { CloseAll(); }
  int SendBytes(VMSocketHandle s, const char* data, int length, int flags) override {
    // Keeps the length asked for, not the number of bytes the base call reports as sent.
    if (recordSizes) sendSizes.push_back(length);
    return VMSocketClient::SendBytes(s, data, length, flags);
  }
  int RecvBytes(VMSocketHandle s, char* buffer, int size, int flags) override {
    // Peeks are left out because they take nothing from the socket; the list then shows just the
    // reads that consume data.
    if (recordSizes && (flags & MSG_PEEK) == 0) recvSizes.push_back(size);
    return VMSocketClient::RecvBytes(s, buffer, size, flags);
  }
  // Hands the code back unchanged, so recording has no influence on what the transfer returns.
  int OnResult(int code) override {
    results.push_back(code);
    return code;
  }
  bool IsCancelled() override { return cancel.load(); }

  // Tests switch this on after connecting and clear the vectors between transfers. The vectors
  // have no lock: they are touched only on the thread that runs the client.
  bool recordSizes = false;
  std::vector<int> sendSizes;
  std::vector<int> recvSizes;
  std::vector<int> results;
  std::atomic<bool> cancel{false};
};

// The time-out is in seconds. A LoopbackPeer accepts a single client, so each peer serves one
// successful connect.
int ConnectTo(VMSocketClient& client, const LoopbackPeer& peer, int timeout = 5) {
  return client.Connect(peer.Port(), "127.0.0.1", timeout);
}

// Uses the steady clock, so a change of the system time can't distort it. Fractions are cut off,
// and the tests set their lower bounds somewhat under the nominal wait, such as 900 for one
// second.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A sink that counts what it is given, optionally taking fewer bytes than offered.
class CountingSink : public VMSocketDataSource {
 public:
  // Gives a new sink with counts at zero rather than a copy; the atomic total makes the class
  // non-copyable anyway.
  std::unique_ptr<VMSocketDataSource> Clone() const override { return std::make_unique<CountingSink>(); }
  int Open(int) override {
    ++opens;
    return 0;
  }
  int Close() override {
    ++closes;
    return 0;
  }
  int ReadLine(char*, int) override { return 0; }
  int WriteLine(const char*) override { return 0; }
  int Read(void*, int) override { return 0; }
  // A short write still adds the full length to total and differs only in the result, one less
  // than offered, which the transfer must notice.
  int Write(const void*, int length) override {
    total += length;
    return shortWrites ? length - 1 : length;
  }
  int64_t Seek(int64_t, int) override { return -1; }
  // Atomic because the cancel tests poll it from a second thread while the transfer runs. The
  // plain counters below are read only by the transferring thread, after the call.
  std::atomic<int64_t> total{0};
  int opens = 0;
  int closes = 0;
  bool shortWrites = false;
};

// A source that never runs dry.
class EndlessSource : public CountingSink {
 public:
  // Fills the whole buffer and never returns 0, so a send from this source can end only by a
  // failure or a cancel. The total then counts the bytes handed to the sender.
  int Read(void* buffer, int size) override {
    std::memset(buffer, 'e', static_cast<size_t>(size));
    total += size;
    return size;
  }
};

// ---- lines -----------------------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::vector<std::string> pieces;  // sent with a short pause between them
  // The size given to ReceiveLine, which includes the terminating zero: with 10, at most 9
  // characters are returned.
  int size;
  int expected;
  const char* line;
  const char* rest;  // what remains in the socket afterwards
};

TEST(SocketClientReceive, ReceiveLineTable) {
  const LineCase cases[] = {
      {"long line cut to the buffer", {"abcdefghijklmnop\n"}, 10, 9, "abcdefghi", "jklmnop\n"},
      {"line then more", {"ab\ncd"}, 10, 3, "ab\n", "cd"},
      {"crlf line", {"220 ready\r\nnext\r\n"}, 64, 11, "220 ready\r\n", "next\r\n"},
      {"line in pieces", {"hel", "lo wor", "ld\r\n"}, 64, 13, "hello world\r\n", ""},
      {"closed without line end", {"tail"}, 64, 4, "tail", ""},
      {"closed at once", {}, 64, 0, "", ""},
      {"buffer of one", {"xyz\n"}, 1, 0, "", "xyz\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The script holds a reference to the case, which is fine because the peer's destructor joins
    // the thread before the loop moves on. When the script returns, the connection is closed, and
    // that is the end the unterminated cases run into.
    LoopbackPeer peer([&c](PeerConnection& conn) {
      for (const std::string& piece : c.pieces) {
        conn.Send(piece);
        // The pause makes the pieces arrive separately, so the line has to be put together from
        // several receives.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
    });
    VMSocketClient client;
    ASSERT_EQ(ConnectTo(client, peer), 0);
    // One byte more than the call is told about, filled with a mark. If the mark at index size is
    // still there afterwards, the terminator was not written past the end.
    std::vector<char> buffer(static_cast<size_t>(c.size) + 1, '#');
    EXPECT_EQ(client.ReceiveLine(buffer.data(), c.size, 5), c.expected);
    EXPECT_STREQ(buffer.data(), c.line);
    EXPECT_EQ(buffer[static_cast<size_t>(c.size)], '#');
    peer.Join();
    char rest[64];
    // After the join, everything is sent and the connection closed, so this reads up to the close
    // instead of waiting for 64 bytes. In the first case 9 of 17 bytes went into the line and the
    // 8 of "jklmnop\n" must still be here: a cut line loses nothing.
    int n = client.ReceiveExact(rest, sizeof rest, 2);
    EXPECT_EQ(std::string(rest, static_cast<size_t>(n)), c.rest);
  }
}

TEST(SocketClientReceive, ReceiveLineTimesOutWithATerminatedBuffer) {
  LoopbackPeer peer([](PeerConnection& conn) {
    conn.Send("partial");
    // Keeps the connection open. If the script returned, the close would end the line early and
    // the time-out would not be tested.
    conn.WaitForClientClose();
  });
  VMSocketClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  auto start = Clock::now();
  // A time-out is not reported as an error here: the result is the 7 characters received so far.
  // The '#' fill shows that the terminator was really written.
  EXPECT_EQ(client.ReceiveLine(buffer, sizeof buffer, 1), 7);
  EXPECT_STREQ(buffer, "partial");
  EXPECT_GE(MillisecondsSince(start), 900);
  // Ends the peer's wait for the close; its destructor joins the thread and would otherwise have
  // to sit that wait out.
  client.CloseAll();
}

TEST(SocketClientReceive, ReceiveTellsACloseFromATimeOut) {
  LoopbackPeer peer([](PeerConnection& conn) {
    conn.Send("abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    conn.Close();
  });
  VMSocketClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  char buffer[16];
  // Returns with the 3 bytes that are there rather than waiting for 16. The next call waits one
  // second inside the peer's pause of 1.5 seconds and times out; the third is still waiting when
  // the close comes and returns 0.
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, 2), 3);
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, 1), VMSocketClient::kReceiveTimedOut);
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, 5), 0);
  EXPECT_EQ(client.Receive(nullptr, 4, 1), -1);
}

TEST(SocketClientReceive, PeerClosingMidTransfer) {
  const std::string payload(1000, 'p');
  // One script for four peers. Each block below has its own peer because each accepts one client,
  // and the payload is declared first so that it outlives their threads.
  auto script = [&payload](PeerConnection& conn) { conn.Send(payload); };
  {
    // With a byte limit, a close before the limit is a failure.
    LoopbackPeer peer(script);
    TestClient client;
    ASSERT_EQ(ConnectTo(client, peer), 0);
    CountingSink sink;
    EXPECT_EQ(client.ReceiveToSource(&sink, 1, 5, 5000), kSocketReceiveFailed);
    // The bytes that came before the failure have already been passed on, and the sink is closed
    // once all the same. A caller must not take a failure to mean an untouched target.
    EXPECT_EQ(sink.total.load(), 1000);
    EXPECT_EQ(sink.closes, 1);
  }
  {
    // Without a limit the close is the normal end.
    LoopbackPeer peer(script);
    TestClient client;
    ASSERT_EQ(ConnectTo(client, peer), 0);
    CountingSink sink;
    EXPECT_EQ(client.ReceiveToSource(&sink, 2, 5, 0), kSocketOk);
    EXPECT_EQ(sink.total.load(), 1000);
  }
  {
    // Exactly the limit: success, and what follows stays in the socket.
    LoopbackPeer peer(script);
    TestClient client;
    ASSERT_EQ(ConnectTo(client, peer), 0);
    CountingSink sink;
    EXPECT_EQ(client.ReceiveToSource(&sink, 1, 5, 600), kSocketOk);
    EXPECT_EQ(sink.total.load(), 600);
    char rest[1000];
    // The limit of 600 took 600 of the 1000 bytes, so 400 are left.
    EXPECT_EQ(client.ReceiveExact(rest, sizeof rest, 5), 400);  // returns early at the close
  }
  {
    LoopbackPeer peer(script);
    VMSocketClient client;
    ASSERT_EQ(ConnectTo(client, peer), 0);
    VMSocketFifoQueue queue(4000);
    // The limit of 3000 fits into the queue, so it is the early close, not a lack of space, that
    // makes this fail. The 1000 bytes received stay in the queue.
    EXPECT_EQ(client.ReceiveToQueue(&queue, 5, 3000), kSocketReceiveFailed);
    EXPECT_EQ(queue.GetUsed(), 1000);
  }
}

TEST(SocketClientReceive, ReceiveToSourceChecksItsArguments) {
  LoopbackPeer peer([](PeerConnection& conn) { conn.Send(std::string(300, 's')); });
  TestClient client;
  CountingSink sink;
  // The missing connection is reported before the source is opened; the check of opens below
  // covers this call as well as the bad mode.
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 1, 0), kSocketNotConnected);
  ASSERT_EQ(ConnectTo(client, peer), 0);
  EXPECT_EQ(client.ReceiveToSource(&sink, 3, 1, 0), kSocketBadReceiveMode);
  EXPECT_EQ(sink.opens, 0);
  // A null source gives the same code as a source that can't be opened.
  EXPECT_EQ(client.ReceiveToSource(nullptr, 1, 1, 0), kSocketSourceOpenFailed);
  sink.shortWrites = true;
  // The sink reports one byte less than it was given. The transfer stops with a code of its own
  // and still closes the sink.
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 5, 0), kSocketSourceShortWrite);
  EXPECT_EQ(sink.closes, 1);
  EXPECT_EQ(client.results.back(), kSocketSourceShortWrite);  // through OnResult
}

TEST(SocketClientReceive, ReceiveToSourceTimesOut) {
  LoopbackPeer peer([](PeerConnection& conn) { conn.WaitForClientClose(); });
  VMSocketClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  CountingSink sink;
  auto start = Clock::now();
  // A silent peer is told apart from one that closes: without a limit, a close here would have
  // been kSocketOk.
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 1, 0), kSocketReceiveTimeout);
  EXPECT_GE(MillisecondsSince(start), 900);
  client.CloseAll();
}

// ---- block sizes -----------------------------------------------------------------------------

TEST(SocketClientSend, SendLinesCutsTheTextIntoLines) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  std::string received;
  // Filled on the peer's thread, so it may be read only after Join(). CloseAll must come before
  // the join, because ReceiveAll returns when the client closes.
  LoopbackPeer peer([&received](PeerConnection& conn) { received = conn.ReceiveAll(); });
  TestClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  client.recordSizes = true;
  // A length of -1 takes the text up to its terminating zero. The 600 characters make lines of
  // 256, 256 and 88, each followed by its own 2-byte send for CR LF; the result counts the text
  // without these 6 extra bytes.
  EXPECT_EQ(client.SendLines(text.c_str(), -1, 256), 600);
  EXPECT_EQ(client.sendSizes, (std::vector<int>{256, 2, 256, 2, 88, 2}));
  client.CloseAll();
  peer.Join();
  EXPECT_EQ(received, text.substr(0, 256) + "\r\n" + text.substr(256, 256) + "\r\n" + text.substr(512) + "\r\n");
}

TEST(SocketClientSend, SourcesAndQueuesGoOutIn255ByteBlocks) {
  std::string received;
  LoopbackPeer peer([&received](PeerConnection& conn) { received = conn.ReceiveAll(); });
  TestClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  client.recordSizes = true;

  VMSocketBufferDataSource source(nullptr, 1000);
  source.Open(VMSocketDataSource::kModeCreate);
  std::string data(1000, '\0');
  // The values repeat every 256 bytes while the blocks are 255 long, so each block starts with a
  // different value and a swapped or repeated block would show. The data also contains zeros, so
  // it must be sent by length.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  source.Write(data.data(), 1000);
  // 1000 bytes are three blocks of 255 and one of 235. The source isn't rewound after the write,
  // yet all of its bytes are expected to go out from the first.
  EXPECT_EQ(client.SendSource(&source), kSocketOk);
  EXPECT_EQ(client.sendSizes, (std::vector<int>{255, 255, 255, 235}));

  client.sendSizes.clear();
  VMSocketFifoQueue queue(600);
  queue.Write(data.data(), 600);
  EXPECT_EQ(client.SendQueue(&queue), kSocketOk);
  EXPECT_EQ(client.sendSizes, (std::vector<int>{255, 255, 90}));
  // Sending takes the bytes out of the queue, so it can be filled again afterwards.
  EXPECT_EQ(queue.GetUsed(), 0);

  client.CloseAll();
  peer.Join();
  EXPECT_EQ(received, data + data.substr(0, 600));
}

TEST(SocketClientReceive, ReceivesInBlocksOfAtMost256Bytes) {
  LoopbackPeer peer([](PeerConnection& conn) { conn.Send(std::string(1000, 'r')); });
  TestClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  client.recordSizes = true;
  CountingSink sink;
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 5, 300), kSocketOk);
  EXPECT_EQ(client.recvSizes, (std::vector<int>{256, 44}));  // the last block asks only for the rest
  client.recvSizes.clear();
  VMSocketFifoQueue queue(100);
  // With no limit given, the free space of the queue is the limit: one request for 100 bytes, and
  // the rest stays in the socket.
  EXPECT_EQ(client.ReceiveToQueue(&queue, 5, 0), kSocketOk);  // fills the free space
  EXPECT_EQ(queue.GetUsed(), 100);
  EXPECT_EQ(client.recvSizes, (std::vector<int>{100}));
  EXPECT_EQ(client.ReceiveToSource(&sink, 2, 5, 0), kSocketOk);
  // Of the 1000 bytes, 300 went to the sink and 100 to the queue, which leaves 600 for the last
  // receive.
  EXPECT_EQ(sink.total.load(), 300 + 600);
  // Only the upper bound is checked here, since the sizes of this run are not what the test is
  // after.
  for (int size : client.recvSizes) EXPECT_LE(size, 256);
}

TEST(SocketClientSend, SendingToAClosedPeerFailsWithoutASignal) {
  LoopbackPeer peer([](PeerConnection& conn) {
    // Up to 1000 bytes are read so that the send is under way before the peer closes. The source
    // never ends, so the sender must sooner or later hit the closed connection.
    conn.Receive(1000);
    conn.Close();
  });
  TestClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  EndlessSource source;
  // Writing to a closed connection raises SIGPIPE unless it is suppressed, and that would end the
  // whole test program; getting a result at all is part of the check.
  EXPECT_EQ(client.SendSource(&source), kSocketSendFailed);
  EXPECT_EQ(source.closes, 1);
}

TEST(SocketClientSend, NothingGoesOutWithoutASocket) {
  TestClient client;
  VMSocketBufferDataSource source(nullptr, 4);
  // Without a socket the text calls return a count of 0, while the source and queue calls return
  // an error code; callers have to test the two kinds differently.
  EXPECT_EQ(client.SendText("abc"), 0);
  EXPECT_EQ(client.SendAll("abc", 3), 0);
  EXPECT_EQ(client.SendSource(&source), kSocketNotConnected);
  VMSocketFifoQueue queue(4);
  EXPECT_EQ(client.SendQueue(&queue), kSocketNotConnected);
  EXPECT_EQ(client.WaitForData(0, 0), kSocketNotConnected);
  EXPECT_FALSE(client.IsConnected());
  // Filled beforehand, so the empty string below can come only from the call, which terminates the
  // buffer even though it receives nothing.
  char line[8] = "junk";
  EXPECT_EQ(client.ReceiveLine(line, sizeof line, 1), 0);
  EXPECT_STREQ(line, "");
}

// ---- connecting ------------------------------------------------------------------------------

TEST(SocketClientConnect, RefusedConnectIsAFailure) {
  const uint16_t port = nettest::UnusedPort();
  // A negative and a positive time-out must lead to the same code, and neither may leave a
  // half-open socket in the object.
  for (int timeout : {-1, 2}) {
    SCOPED_TRACE(timeout);
    VMSocketClient client;
    EXPECT_EQ(client.Connect(port, "127.0.0.1", timeout), kSocketConnectFailed);
    EXPECT_EQ(client.GetSocket(), kInvalidSocket);
    EXPECT_FALSE(client.IsConnected());
  }
}

// A listener that never accepts, with its queue filled, so that it drops further connection
// requests; Full() is false on a system that completes them anyway.
class FullBacklog {
 public:
  FullBacklog() {
    // A backlog of 0 makes the queue as short as the system allows, so that a few connects fill
    // it.
    m_listener = nettest::ListenLoopback(&m_port, 0);
    for (int i = 0; i < 16 && m_listener >= 0 && !m_full; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      struct sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_port = htons(m_port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      // The fillers stay open until the destructor runs, so that they keep their places in the
      // queue.
      m_fillers.push_back(fd);
      struct pollfd p = {fd, POLLOUT, 0};
      // A connect that completes makes its socket writable, which means the queue still had room.
      // No event within 300 ms means that the request was dropped and the queue is full. If 16
      // connects all complete, m_full stays false and the tests are skipped.
      m_full = ::poll(&p, 1, 300) == 0;
    }
  }
  ~FullBacklog() {
    CloseListener();
    for (int fd : m_fillers) ::close(fd);
  }
  bool Full() const { return m_full; }
  uint16_t Port() const { return m_port; }
  // May be called twice, by a test and then by the destructor: the descriptor is set to -1, so a
  // second call can't close a number that has since been given to another file.
  void CloseListener() {
    if (m_listener >= 0) ::close(m_listener);
    m_listener = -1;
  }

 private:
  int m_listener = -1;
  uint16_t m_port = 0;
  bool m_full = false;
  std::vector<int> m_fillers;
};

TEST(SocketClientConnect, TimesOutAgainstAFullBacklog) {
  FullBacklog backlog;
  if (!backlog.Full()) GTEST_SKIP() << "this system completes connections beyond a full backlog";
  VMSocketClient client;
  auto start = Clock::now();
  EXPECT_EQ(client.Connect(backlog.Port(), "127.0.0.1", 1), kSocketConnectTimeout);
  long long elapsed = MillisecondsSince(start);
  // The lower bound shows that the call really waited for its second; the upper one that it did
  // not wait for the system's own, much longer connect time-out.
  EXPECT_GE(elapsed, 900);
  EXPECT_LT(elapsed, 5000);
  EXPECT_EQ(client.GetSocket(), kInvalidSocket);
  EXPECT_FALSE(client.IsConnected());
}

TEST(SocketClientConnect, ConnectThatFailsWhileWaitingIsAFailure) {
  // The connect is still pending when the listener goes away; its retried request is refused,
  // which the socket reports as writable with an error.
  FullBacklog backlog;
  if (!backlog.Full()) GTEST_SKIP() << "this system completes connections beyond a full backlog";
  std::thread closer([&backlog]() {
    // Long enough for the connect below to be pending. The first repeat of a connection request
    // usually follows after about a second, well inside the 4 seconds allowed, so the refusal
    // arrives before the time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    backlog.CloseListener();
  });
  VMSocketClient client;
  int result = client.Connect(backlog.Port(), "127.0.0.1", 4);
  // The thread uses the backlog, and a std::thread destroyed before it is joined ends the program.
  closer.join();
  // Being writable isn't enough to count as connected: the pending error has to be read from the
  // socket, or this would pass as a success.
  EXPECT_EQ(result, kSocketConnectFailed);
  EXPECT_EQ(client.GetSocket(), kInvalidSocket);
}

TEST(SocketClientConnect, BindAndListenFailures) {
  LoopbackPeer peer([](PeerConnection& conn) { conn.WaitForClientClose(); });
  VMSocketClient busy;
  // The peer's port is taken on 127.0.0.1, so neither a bind nor a listen can have it.
  EXPECT_EQ(busy.ConnectFrom(peer.Port(), peer.Port(), "127.0.0.1", "127.0.0.1"), kSocketBindFailed);
  // The failed bind left its socket in the object, so the next call is turned away although
  // nothing is connected. CloseAll is needed before the object can be used again, and likewise
  // after the failed Listen below.
  EXPECT_EQ(busy.ConnectFrom(0, peer.Port(), "127.0.0.1", "127.0.0.1"), kSocketAlreadyConnected);
  busy.CloseAll();
  EXPECT_EQ(busy.Listen(peer.Port(), 1, AF_INET, "127.0.0.1"), kSocketBindFailed);
  busy.CloseAll();

  VMSocketClient from;
  // Local port 0 lets the system choose a free one, so the same call as above succeeds.
  ASSERT_EQ(from.ConnectFrom(0, peer.Port(), "127.0.0.1", "127.0.0.1"), 0);
  EXPECT_EQ(from.GetRemotePort(), peer.Port());
  EXPECT_TRUE(from.IsConnected());
  from.Reset();
  EXPECT_EQ(from.GetSocket(), kInvalidSocket);
  EXPECT_FALSE(from.IsConnected());
}

TEST(SocketClientConnect, ConnectsOnceAndKeepsTheConnection) {
  std::string received;
  LoopbackPeer peer([&received](PeerConnection& conn) { received = conn.ReceiveAll(); });
  TestClient client;
  ASSERT_EQ(client.Connect(peer.Port(), "user@127.0.0.1", -1), 0);  // the part after "@"
  EXPECT_STREQ(client.GetHostAddress(), "127.0.0.1");
  EXPECT_EQ(client.GetRemotePort(), peer.Port());
  EXPECT_NE(client.GetLocalPort(), 0u);
  EXPECT_TRUE(client.IsConnected());
  // The second connect is turned away without touching the first connection, as the text sent
  // right after it shows.
  EXPECT_EQ(client.Connect(peer.Port(), "127.0.0.1", 1), kSocketAlreadyConnected);
  EXPECT_EQ(client.SendText("still here"), 10);
  char local[32];
  EXPECT_EQ(client.GetLocalAddress(local, sizeof local, true), 0);
  EXPECT_STREQ(local, "127.0.0.1");
  // Room for 3 characters and the terminator: the address is cut and the call still succeeds,
  // unlike ResolveHost, which reports a buffer that is too small.
  EXPECT_EQ(client.GetLocalAddress(local, 4, true), 0);
  EXPECT_STREQ(local, "127");
  EXPECT_EQ(client.CloseAll(), 0);
  EXPECT_EQ(client.GetRemotePort(), 0u);
  EXPECT_STREQ(client.GetHostAddress(), "");
  peer.Join();
  EXPECT_EQ(received, "still here");
}

TEST(SocketClientConnect, OnConnectedCanRefuseTheConnection) {
  struct Refusing : VMSocketClient {
    // A result other than 0 becomes the result of Connect, and the socket is given up again. The
    // host is copied, so the test can look at it after the call.
    int OnConnected(VMSocketHandle, const char* host) override {
      seenHost = host;
      return 42;
    }
    std::string seenHost;
  };
  LoopbackPeer peer([](PeerConnection& conn) { conn.WaitForClientClose(); });
  Refusing client;
  EXPECT_EQ(client.Connect(peer.Port(), "127.0.0.1", 2), 42);
  EXPECT_EQ(client.seenHost, "127.0.0.1");
  EXPECT_EQ(client.GetSocket(), kInvalidSocket);
}

TEST(SocketClientConnect, TimeOutsAreTakenOnlyWithASocket) {
  LoopbackPeer peer([](PeerConnection& conn) { conn.WaitForClientClose(); });
  VMSocketClient client;
  // The value is refused, not remembered for later: the default is still in force, and time-outs
  // have to be set after connecting.
  EXPECT_FALSE(client.SetReceiveTimeout(1000));
  EXPECT_EQ(client.GetReceiveTimeout(), VMSocketClient::kDefaultTimeout);
  ASSERT_EQ(ConnectTo(client, peer), 0);
  // These time-outs are in milliseconds, while the wait arguments of the receive calls are in
  // seconds.
  EXPECT_TRUE(client.SetReceiveTimeout(1500));
  EXPECT_TRUE(client.SetSendTimeout(2500));
  EXPECT_EQ(client.GetReceiveTimeout(), 1500);
  EXPECT_EQ(client.GetSendTimeout(), 2500);
  EXPECT_GT(client.GetReceiveBufferSize(), 0);
  EXPECT_EQ(client.SetSendBufferSize(65536), 0);
  // Only checked to be positive, because the system may change the size asked for; Linux doubles
  // it, for example.
  EXPECT_GT(client.GetSendBufferSize(), 0);
  int keepAlive = 1;
  EXPECT_EQ(client.SetOption(SO_KEEPALIVE, &keepAlive, sizeof keepAlive), 0);
  int value = 0;
  EXPECT_EQ(client.GetOption(SO_KEEPALIVE, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(client.SetNonBlocking(true), 0);
  EXPECT_TRUE(client.IsNonBlocking());
  EXPECT_EQ(client.SetNonBlocking(false), 0);

  // With no explicit wait, a receive gives up after the receive time-out.
  CountingSink sink;
  auto start = Clock::now();
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 0, 0), kSocketReceiveTimeout);
  // The wait of 0 falls back on the 1500 ms set above; a lower bound of 1400 tells that from the
  // default as well as from returning at once.
  EXPECT_GE(MillisecondsSince(start), 1400);
  client.CloseAll();
}

TEST(SocketClientNames, DottedAddressesAndLookups) {
  struct {
    const char* text;
    bool dotted;
  } cases[] = {{"127.0.0.1", true}, {"10.1.2.3", true}, {"255.255.255.255", false},
               {"host.example", false}, {"", false}, {"1.2.3.4.5", false}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(VMSocketClient::IsDottedAddress(c.text), c.dotted) << (c.text ? c.text : "null");

  VMSocketClient client;
  char buffer[32];
  // The name is what follows the last "@", so an "@" inside the user part does no harm.
  EXPECT_EQ(client.ResolveHost("someone@else@127.0.0.1", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "127.0.0.1");
  // The address has 9 characters and needs 10 bytes with its terminator: 9 is refused, 10 is just
  // enough.
  EXPECT_EQ(client.ResolveHost("127.0.0.1", buffer, 9), kSocketBufferTooSmall);
  EXPECT_EQ(client.ResolveHost("127.0.0.1", buffer, 10), 0);
  EXPECT_EQ(client.ReverseLookup("not an address", buffer, sizeof buffer), kSocketHostNotFound);
  EXPECT_EQ(client.Connect(80, nullptr, 1), kSocketCannotResolve);
}

// ---- listening and accepting -----------------------------------------------------------------

TEST(SocketClientListen, AcceptsAClientAndReportsWhenThereIsNone) {
  VMSocketClient server;
  // The listening socket and the accepted connection are held separately: GetSocket() stays
  // invalid until a client has been accepted.
  EXPECT_EQ(server.AcceptClient(), kSocketNotConnected);  // not listening
  ASSERT_EQ(server.Listen(0, 4, AF_INET, "127.0.0.1"), 0);
  ASSERT_NE(server.GetListenPort(), 0u);
  EXPECT_EQ(server.Listen(0, 4, AF_INET, "127.0.0.1"), kSocketAlreadyConnected);
  EXPECT_NE(server.WaitForClient(0), 0);

  // No client waiting: a non-blocking listener accepts nothing, which is a failure.
  int flags = ::fcntl(server.GetListenSocket(), F_GETFL);
  ::fcntl(server.GetListenSocket(), F_SETFL, flags | O_NONBLOCK);
  // The listener was made non-blocking because accept would otherwise wait for a client that never
  // comes. The old flags are put back afterwards for the real accept.
  EXPECT_EQ(server.AcceptClient(), kSocketNotConnected);
  EXPECT_EQ(server.GetSocket(), kInvalidSocket);
  ::fcntl(server.GetListenSocket(), F_SETFL, flags);

  VMSocketClient client;
  // The system completes the connect from the listener's queue before anyone accepts, which is why
  // one thread can play both sides.
  ASSERT_EQ(client.Connect(server.GetListenPort(), "127.0.0.1", 2), 0);
  EXPECT_EQ(server.WaitForClient(5), 0);
  EXPECT_EQ(server.AcceptClient(), 0);
  EXPECT_STREQ(server.GetHostAddress(), "127.0.0.1");
  EXPECT_EQ(server.GetRemotePort(), client.GetLocalPort());
  // An accepted connection shares the listener's port; the client's port is what tells connections
  // apart.
  EXPECT_EQ(server.GetLocalPort(), server.GetListenPort());
  EXPECT_EQ(client.SendText("ping\n"), 5);
  char line[16];
  EXPECT_EQ(server.ReceiveLine(line, sizeof line, 5), 5);
  EXPECT_STREQ(line, "ping\n");

  // IsConnected: true while data waits even after the close, false once it is read.
  server.SendText("bye");
  char reply[8];
  // The client must read all of "bye" before it closes. Closing with unread data makes TCP reset
  // the connection, and the reset could throw away the "last" that the server is to find.
  EXPECT_EQ(client.ReceiveExact(reply, 3, 5), 3);
  client.SendText("last");
  client.CloseAll();
  EXPECT_EQ(server.WaitForData(5, 0), 0);
  EXPECT_TRUE(server.IsConnected());
  EXPECT_TRUE(server.HasData());
  // Takes the 4 bytes of "last" out of the socket. Only the close is left then, so both HasData
  // and IsConnected turn false.
  EXPECT_EQ(server.DiscardPending(), 0);
  EXPECT_FALSE(server.HasData());
  EXPECT_FALSE(server.IsConnected());
}

TEST(SocketClientDatagram, ExchangesDatagrams) {
  VMSocketClient a;
  VMSocketClient b;
  ASSERT_EQ(a.OpenDatagram(0, 0, "127.0.0.1", "127.0.0.1"), 0);
  // The first socket has to be open already, since its port, chosen by the system, is the target
  // of the second.
  ASSERT_EQ(b.OpenDatagram(0, a.GetLocalPort(), "127.0.0.1", "127.0.0.1"), 0);
  EXPECT_EQ(a.OpenDatagram(0, 0, "127.0.0.1"), kSocketAlreadyConnected);

  // The length works both ways: it goes in as the bytes to send or the size of the buffer and
  // comes back as the count moved. It is therefore set again before each call.
  int length = 5;
  EXPECT_EQ(b.SendDatagram("hello", &length), 0);
  EXPECT_EQ(length, 5);
  char buffer[32];
  length = sizeof buffer;
  EXPECT_EQ(a.ReceiveDatagram(buffer, &length, 5), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "hello");

  length = sizeof buffer;
  auto start = Clock::now();
  EXPECT_EQ(a.ReceiveDatagram(buffer, &length, 1), kSocketReceiveTimeout);
  EXPECT_GE(MillisecondsSince(start), 900);

  VMSocketClient none;
  length = 1;
  EXPECT_EQ(none.SendDatagram("x", &length), kSocketNotConnected);
  EXPECT_EQ(none.ReceiveDatagram(buffer, &length, 1), kSocketNotConnected);
}

// ---- cancel ----------------------------------------------------------------------------------

TEST(SocketClientCancel, CancelFromAnotherThreadStopsAReceive) {
  LoopbackPeer peer([](PeerConnection& conn) {
    const std::string chunk(65536, 'c');
    // The peer sends until the client closes and a send fails; the 10 seconds are only a stop in
    // case that doesn't happen.
    auto stop = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < stop && conn.Send(chunk)) {
    }
  });
  TestClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  CountingSink sink;
  std::thread canceller([&client, &sink]() {
    // The cancel waits for 100000 bytes so that it falls into a running transfer, and gives up
    // after 5 seconds so that the join can't hang when nothing arrives.
    auto stop = Clock::now() + std::chrono::seconds(5);
    while (sink.total < 100000 && Clock::now() < stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client.cancel = true;
  });
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 5, 0), kSocketCancelled);
  canceller.join();
  EXPECT_GE(sink.total.load(), 100000);
  client.CloseAll();
}

TEST(SocketClientCancel, CancelReachesAReceiveThatWaitsForData) {
  LoopbackPeer peer([](PeerConnection& conn) { conn.WaitForClientClose(); });
  TestClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  CountingSink sink;
  std::thread canceller([&client]() {
    // Leaves time for the receive to start and wait. The peer sends nothing, so no arriving block
    // can lead to the check of the flag: the wait itself has to look at it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    client.cancel = true;
  });
  auto start = Clock::now();
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 0, 0), kSocketCancelled);  // waits up to 30 s otherwise
  EXPECT_LT(MillisecondsSince(start), 3000);
  canceller.join();
  client.CloseAll();
}

TEST(SocketClientCancel, CancelFromAnotherThreadStopsASend) {
  std::atomic<uint64_t> drained{0};
  // Drain runs until the client closes, so CloseAll and Join must both come before the count is
  // read.
  LoopbackPeer peer([&drained](PeerConnection& conn) { drained = conn.Drain(); });
  TestClient client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  EndlessSource source;
  std::thread canceller([&client, &source]() {
    auto stop = Clock::now() + std::chrono::seconds(5);
    while (source.total < 100000 && Clock::now() < stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client.cancel = true;
  });
  EXPECT_EQ(client.SendSource(&source), kSocketCancelled);
  canceller.join();
  EXPECT_EQ(source.closes, 1);
  client.CloseAll();
  peer.Join();
  // Each byte read from the source has reached the peer: the cancel takes effect between blocks,
  // not after a block has been read but before it is sent.
  EXPECT_EQ(drained.load(), static_cast<uint64_t>(source.total.load()));
}

TEST(SocketClientCancel, ProgressHookCanStopATransfer) {
  struct Limited : VMSocketClient {
    // Returning false stops the transfer with the same code as a cancel. The first total of 512 or
    // more does so; as the one before was at most 511 and a block has at most 256 bytes, the last
    // is at most 767.
    bool OnReceiveProgress(int64_t total) override {
      last = total;
      return total < 512;
    }
    int64_t last = 0;
  };
  LoopbackPeer peer([](PeerConnection& conn) { conn.Send(std::string(4096, 'x')); });
  Limited client;
  ASSERT_EQ(ConnectTo(client, peer), 0);
  CountingSink sink;
  EXPECT_EQ(client.ReceiveToSource(&sink, 1, 5, 0), kSocketCancelled);
  EXPECT_GE(client.last, 512);
  EXPECT_LT(client.last, 512 + 256);
  // The equal counts show that the hook runs after the block has been written, so the total it is
  // given is already in the sink.
  EXPECT_EQ(sink.total.load(), client.last);
}

}  // namespace
