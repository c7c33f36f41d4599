#include "platform/FileIo.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/Paths.h"

// More than one read buffer's worth, written whole and read back after what out held.
TEST(FileIo, WritesAndReadsWholeFiles) {
  std::string path;
  int fd = hx::CreateTempFile("hx-fileio-", &path);
  ASSERT_GE(fd, 0);
  std::string data(150000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_TRUE(hx::WriteAll(fd, data.data(), data.size()));
  EXPECT_TRUE(hx::WriteAll(fd, "", 0));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  std::string out = "head";
  EXPECT_TRUE(hx::ReadToEnd(fd, &out));
  EXPECT_EQ(out, "head" + data);
  close(fd);

  // A descriptor opened the other way fails either call.
  int readOnly = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int writeOnly = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  ASSERT_GE(writeOnly, 0);
  EXPECT_FALSE(hx::WriteAll(readOnly, "x", 1));
  std::string none;
  EXPECT_FALSE(hx::ReadToEnd(writeOnly, &none));
  EXPECT_TRUE(none.empty());
  close(readOnly);
  close(writeOnly);
  unlink(path.c_str());
}
