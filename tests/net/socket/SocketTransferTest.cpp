// 50 MiB through the socket layer for each kind of data source, and the asynchronous
// notifications on the thread's event loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "TempDir.h"
#include "net/socket/VMSocketBufferDataSource.h"
#include "net/socket/VMSocketClient.h"
#include "net/socket/VMSocketEventLoop.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "net/socket/VMSocketMapFileDataSource.h"
#include "net/socket/VMSocketNotifier.h"

namespace {

using nettest::PeerConnection;
using nettest::ReadFile;
using nettest::TempDir;
using nettest::WriteFile;

// 50 * 2^20 is 52,428,800 bytes. That fits an int, which the casts in the buffer case rely on, and
// it is a multiple of 8, so the fill loop below leaves no tail unfilled.
constexpr size_t kTransferSize = 50u << 20;

// The bytes are built on the first call and returned by reference afterwards, so the parameterised
// runs in one process share a single copy. The fixed seed makes the content the same from run to
// run.
const std::string& TransferData() {
  static const std::string data = [] {
    std::string bytes(kTransferSize, '\0');
    std::mt19937_64 rng(20240611);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      uint64_t v = rng();
      std::memcpy(&bytes[i], &v, 8);
    }
    // The stride is 3 more than 4096, so the zeros drift across 4096-byte blocks: offset 0 in the
    // first, 3 in the second (4099), 6 in the third (8198). As byte 0 is zero too, code that took
    // the data for a C string would see it as empty.
    for (size_t i = 0; i < bytes.size(); i += 4099) bytes[i] = '\0';  // zero bytes for sure
    return bytes;
  }();
  return data;
}

enum class Kind { kFile, kBuffer, kMap };

struct Endpoints {
  std::unique_ptr<VMSocketDataSource> source;
  std::unique_ptr<VMSocketDataSource> sink;
};

// Holds no state of its own; it only carries the Kind, and each value gives a separate run of the
// test body.
class SocketTransfer : public ::testing::TestWithParam<Kind> {};

// Sends the data from a source of the kind and receives it into a sink of the same kind,
// through two socket clients, one listening and accepting on its own thread.
TEST_P(SocketTransfer, FiftyMebibytesArriveByteIdentical) {
  const std::string& data = TransferData();
  TempDir dir;
  const std::string sourcePath = dir.File("source.bin");
  const std::string sinkPath = dir.File("sink.bin");
  // Declared after dir, so the sources are destroyed before the folder that holds their files is
  // removed.
  Endpoints ends;
  switch (GetParam()) {
    case Kind::kFile:
      WriteFile(sourcePath, data);
      ends.source = std::make_unique<VMSocketFileDataSource>(sourcePath.c_str(), 4096);
      ends.sink = std::make_unique<VMSocketFileDataSource>(sinkPath.c_str(), 4096);
      break;
    case Kind::kBuffer: {
      auto source = std::make_unique<VMSocketBufferDataSource>(nullptr, static_cast<int>(data.size()), "source");
      source->Open(VMSocketDataSource::kModeCreate);
      ASSERT_EQ(source->Write(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
      // Handed over closed, just as the file-backed sources below and above are handed over
      // unopened.
      source->Close();
      ends.source = std::move(source);
      ends.sink = std::make_unique<VMSocketBufferDataSource>(nullptr, static_cast<int>(data.size()), "sink");
      break;
    }
    case Kind::kMap:
      WriteFile(sourcePath, data);
      ends.source = std::make_unique<VMSocketMapFileDataSource>(0, 0, "source", sourcePath.c_str());
      ends.sink = std::make_unique<VMSocketMapFileDataSource>(0, 0, "sink", nullptr);  // a temporary file
      break;
  }

  VMSocketClient server;
  // Port 0 lets the system pick a free port, which the client reads back through GetListenPort.
  // Listening starts before the thread does, so a connection can wait in the backlog even if the
  // receiver has not yet reached its accept.
  ASSERT_EQ(server.Listen(0, 1, AF_INET, "127.0.0.1"), 0);
  // Stays at -1 when the thread returns early, so a failed wait or accept cannot pass for the 0
  // that the check below expects.
  std::atomic<int> received{-1};
  std::thread receiver([&]() {
    if (server.WaitForClient(10) != 0 || server.AcceptClient() != 0) return;
    received = server.ReceiveToSource(ends.sink.get(), VMSocketDataSource::kModeCreate, 10, 0);
  });
  VMSocketClient client;
  int sent = client.Connect(server.GetListenPort(), "127.0.0.1", 5);
  // Sends only after a successful connect, so sent holds the error of whichever step failed first.
  if (sent == 0) sent = client.SendSource(ends.source.get());
  // Closing comes before the join because it gives the receiver its end of stream; joined first,
  // it could still be waiting for more data on an open connection.
  client.CloseAll();
  // The join must precede the ASSERTs: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable terminates the process. It also ends the lambda's use of the
  // locals it captured by reference.
  receiver.join();
  ASSERT_EQ(sent, 0);
  ASSERT_EQ(received.load(), 0);

  switch (GetParam()) {
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 50 MiB.
    case Kind::kFile: EXPECT_TRUE(ReadFile(sinkPath) == data); break;
    case Kind::kBuffer: {
      auto* sink = static_cast<VMSocketBufferDataSource*>(ends.sink.get());
      // The length has to be right before the memcmp, which reads data.size() bytes from the
      // sink's memory.
      ASSERT_EQ(static_cast<size_t>(sink->GetLength()), data.size());
      EXPECT_EQ(std::memcmp(sink->GetData(), data.data(), data.size()), 0);
      break;
    }
    case Kind::kMap: {
      auto* sink = static_cast<VMSocketMapFileDataSource*>(ends.sink.get());
      // A copy of the path, because it is still needed after the sink has been destroyed.
      const std::string path = sink->GetPath();
      EXPECT_EQ(sink->GetDataEnd(), data.size());
      EXPECT_TRUE(ReadFile(path) == data);
      // Destroying the sink must delete the temporary file it made for itself, so the content is
      // compared before this point.
      ends.sink.reset();
      EXPECT_FALSE(nettest::Exists(path));
      break;
    }
  }
}

// Supplies the last part of each test's name, such as "File". GoogleTest needs these to be unique
// and free of punctuation. The return after the switch covers a value outside the enum.
std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  switch (info.param) {
    case Kind::kFile: return "File";
    case Kind::kBuffer: return "Buffer";
    case Kind::kMap: return "Map";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EachKind, SocketTransfer, ::testing::Values(Kind::kFile, Kind::kBuffer, Kind::kMap), KindName);

TEST(SocketTransferFile, SendFileAndReceiveToFile) {
  TempDir dir;
  const std::string in = dir.File("in.txt");
  const std::string out = dir.File("out.txt");
  WriteFile(in, "line 1\r\nline 2\r\n");
  VMSocketClient server;
  ASSERT_EQ(server.Listen(0, 1, AF_INET, "127.0.0.1"), 0);
  std::atomic<int> received{-1};
  std::thread receiver([&]() {
    if (server.WaitForClient(10) != 0 || server.AcceptClient() != 0) return;
    received = server.ReceiveToFile(out.c_str(), VMSocketDataSource::kModeCreate, 10);
  });
  VMSocketClient client;
  int sent = client.Connect(server.GetListenPort(), "127.0.0.1", 5);
  if (sent == 0) sent = client.SendFile(in.c_str());
  // Uses the connection that carried the first file. The comparison of the whole output at the end
  // also shows that this failed send added no bytes to the stream.
  int missing = client.SendFile(dir.File("absent").c_str());
  client.CloseAll();
  receiver.join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(missing, kSocketSourceOpenFailed);
  EXPECT_EQ(received.load(), 0);
  EXPECT_EQ(ReadFile(out), "line 1\r\nline 2\r\n");
}

// ---- asynchronous notifications ----------------------------------------------------------------

class EventClient : public VMSocketClient {
 public:
  // Records the event and its error at the same index, then reacts to it. A read event makes one
  // Receive of at most 64 bytes and appends only a positive count, so an end of stream or an error
  // leaves data as it was.
  void OnSocketEvent(int event, int error) override {
    events.push_back(event);
    errors.push_back(error);
    if (event == VMSocketNotifier::kRead) {
      char buffer[64];
      int n = Receive(buffer, sizeof buffer, 0);
      if (n > 0) data.append(buffer, static_cast<size_t>(n));
    } else if (event == VMSocketNotifier::kAccept) {
      acceptResult = AcceptClient();
    }
  }
  // The flag is what the tests wait on, while the error is what they check; starting at -1, the
  // error equals 0 only if the callback delivered it.
  void OnHostByName(int error) override {
    nameError = error;
    nameDone = true;
  }
  void OnHostByAddress(int error) override {
    addressError = error;
    addressDone = true;
  }
  bool Saw(int event) const {
    for (int e : events) {
      if (e == event) return true;
    }
    return false;
  }

  // These members have no lock. The tests read them on the thread that runs the event loop, so
  // callbacks must arrive from within RunUntil or RunOnce on that thread.
  std::vector<int> events;
  std::vector<int> errors;
  std::string data;
  int acceptResult = -1;
  bool nameDone = false;
  bool addressDone = false;
  int nameError = -1;
  int addressError = -1;
};

TEST(SocketNotifications, ReadAndCloseArriveOnTheEventLoop) {
  // The pause makes two separate reads likely but not certain. The test therefore compares the
  // joined text and not the number of read events. The connection ends after the handler returns,
  // which leads to the close event.
  nettest::LoopbackPeer peer([](PeerConnection& conn) {
    conn.Send("first");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    conn.Send(" second");
  });
  EventClient client;
  ASSERT_EQ(client.Connect(peer.Port(), "127.0.0.1", 5), 0);
  ASSERT_EQ(client.CreateNotifyWindow(nullptr), 0);
  ASSERT_NE(client.GetNotifier(), nullptr);
  EXPECT_EQ(client.AsyncSelect(VMSocketNotifier::kRead | VMSocketNotifier::kClose), 0);
  EXPECT_TRUE(client.IsNonBlocking());

  auto loop = VMSocketEventLoop::Current();
  EXPECT_TRUE(loop->RunUntil([&] { return client.Saw(VMSocketNotifier::kClose); }, 5000));
  EXPECT_EQ(client.data, "first second");
  ASSERT_FALSE(client.events.empty());
  // Close has to come last, after the reads, or text still waiting in the socket would be lost to
  // the client.
  EXPECT_EQ(client.events.back(), VMSocketNotifier::kClose);
  EXPECT_EQ(client.errors.back(), 0);
  // Once closed, nothing more is reported.
  size_t seen = client.events.size();
  loop->RunOnce(100);
  EXPECT_EQ(client.events.size(), seen);
  client.CloseAll();
}

TEST(SocketNotifications, AcceptIsReportedForAListener) {
  EventClient server;
  ASSERT_EQ(server.Listen(0, 4, AF_INET, "127.0.0.1"), 0);
  server.CreateNotifyWindow();
  // Both events are selected on the listener, and AsyncSelect is not called again after the
  // accept. The text can arrive only if the accepted connection goes on reporting reads under this
  // selection.
  server.AsyncSelect(VMSocketNotifier::kAccept | VMSocketNotifier::kRead);
  VMSocketClient client;
  // Connect succeeds although nothing has been accepted yet, since the system completes the
  // connection in the backlog. The text sent next waits there too until the loop below runs the
  // accept.
  ASSERT_EQ(client.Connect(server.GetListenPort(), "127.0.0.1", 5), 0);
  client.SendText("hello");
  auto loop = VMSocketEventLoop::Current();
  EXPECT_TRUE(loop->RunUntil([&] { return server.data == "hello"; }, 5000));
  EXPECT_TRUE(server.Saw(VMSocketNotifier::kAccept));
  EXPECT_EQ(server.acceptResult, 0);
  EXPECT_STREQ(server.GetHostAddress(), "127.0.0.1");
}

TEST(SocketNotifications, LookupsReportOnTheEventLoop) {
  auto loop = VMSocketEventLoop::Current();
  EventClient byName;
  byName.CreateNotifyWindow();
  byName.AsyncHostByName("user@127.0.0.1");  // the part after "@"
  EXPECT_TRUE(loop->RunUntil([&] { return byName.nameDone; }, 5000));
  EXPECT_EQ(byName.nameError, 0);
  EXPECT_STREQ(byName.GetHostEntryBuffer(), "127.0.0.1");

  EventClient byAddress;
  byAddress.CreateNotifyWindow();
  // Text that is no dotted address must fail through the callback like any other result, with the
  // error code set and the entry buffer left empty.
  byAddress.AsyncHostByAddress("not dotted");
  EXPECT_TRUE(loop->RunUntil([&] { return byAddress.addressDone; }, 5000));
  EXPECT_EQ(byAddress.addressError, kSocketHostNotFound);
  EXPECT_STREQ(byAddress.GetHostEntryBuffer(), "");
}

TEST(SocketNotifications, ALookupOutlivedByNoClientIsDropped) {
  {
    // The inner scope destroys the client right after the lookup starts, before this test has run
    // the loop.
    EventClient client;
    client.CreateNotifyWindow();
    client.AsyncHostByName("127.0.0.1");
  }
  // The result arrives for a client that is gone: nothing runs, nothing breaks.
  VMSocketEventLoop::Current()->RunOnce(200);
  SUCCEED();
}

TEST(SocketEventLoop, PostedTasksRunOnTheOwningThread) {
  auto loop = VMSocketEventLoop::Current();
  // A default-constructed id equals that of no running thread, so it serves as the mark for "not
  // run yet".
  std::thread::id ranOn;
  std::atomic<bool> posted{false};
  std::thread other([&]() {
    loop->Post([&ranOn]() { ranOn = std::this_thread::get_id(); });
    posted = true;
  });
  // With the posting thread already finished, the task can run only when this thread drives the
  // loop.
  other.join();
  EXPECT_TRUE(loop->RunUntil([&] { return ranOn != std::thread::id(); }, 2000));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // A zero wait returns 0 here because the one posted task has already been consumed.
  EXPECT_EQ(loop->RunOnce(0), 0);
}

}  // namespace
