/*
 * Sends messages to a viewer through a named socket in the runtime directory and checks who may
 * receive them. The fixture points XDG_RUNTIME_DIR at a fresh temporary directory, so socket paths
 * are predictable and no real viewer is reached. A viewer must be listening before a send can
 * succeed.
 */
#include "platform/TraceSocket.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

class TraceSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/hx-trace-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    setenv("XDG_RUNTIME_DIR", dir, 1);
  }
  void TearDown() override { rmdir(m_dir.c_str()); }
  std::string m_dir;
};

TEST_F(TraceSocketTest, AViewerReceivesWhatIsSent) {
  EXPECT_EQ(hx::TraceSocketPath("Ombrix API Tracer"), m_dir + "/Ombrix API Tracer");
  hx::TraceViewerSocket viewer;
  ASSERT_TRUE(viewer.Listen("Ombrix API Tracer"));
  struct stat st;
  ASSERT_EQ(lstat(viewer.GetPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The length 6 includes the terminating zero, which must arrive as part of the message.
  EXPECT_TRUE(hx::SendToTraceViewer("Ombrix API Tracer", "hello", 6));
  std::string got;
  ASSERT_TRUE(viewer.Receive(&got, 2000));
  EXPECT_EQ(got, std::string("hello", 6));
  // The one message was already taken, so this wait runs out after 10 ms.
  EXPECT_FALSE(viewer.Receive(&got, 10));
  // Nobody else's socket: a socket others may write to is not used.
  ASSERT_EQ(chmod(viewer.GetPath().c_str(), 0666), 0);
  EXPECT_FALSE(hx::SendToTraceViewer("Ombrix API Tracer", "x", 1));
  viewer.Close();
  EXPECT_NE(access((m_dir + "/Ombrix API Tracer").c_str(), F_OK), 0);
}

TEST_F(TraceSocketTest, NoViewerNoSend) {
  EXPECT_FALSE(hx::SendToTraceViewer("Ombrix API Tracer", "x", 1));
  // A stale socket left by a viewer that ended.
  {
    auto first = std::make_unique<hx::TraceViewerSocket>();
    ASSERT_TRUE(first->Listen("stale"));
    hx::TraceViewerSocket second;
    ASSERT_TRUE(second.Listen("stale"));  // a new viewer takes the name over
    // Destroying the first viewer must not remove the path, which by now belongs to the second;
    // the send below would fail otherwise.
    first.reset();                        // the old one ending leaves the new one's socket
    EXPECT_TRUE(hx::SendToTraceViewer("stale", "y", 1));
    std::string got;
    EXPECT_TRUE(second.Receive(&got, 2000));
    EXPECT_EQ(got, std::string("y"));
  }
  EXPECT_EQ(hx::TraceSocketPath("with/slash"), "");
  // A Unix socket address has room for about a hundred bytes of path, so a 200-character name
  // yields no path and the send fails.
  EXPECT_EQ(hx::TraceSocketPath(std::string(200, 'n')), "");
  EXPECT_FALSE(hx::SendToTraceViewer(std::string(200, 'n'), "z", 1));
}
