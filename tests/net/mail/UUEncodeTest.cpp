// Uuencoded attachments: the line format, loading and decoding, and round trips through
// sharutils' uuencode and uudecode.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mail/MailSources.h"
#include "net/mail/VMSocketUUEncode.h"
#include "net/socket/VMSocketBufferDataSource.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "peers/TestBytes.h"
#include "socket/TempDir.h"

namespace {

using nettest::RandomBytes;

// Encodes body and files into a message file; the message text.
std::string EncodeMessage(const nettest::TempDir& dir, const std::string& body,
                          const std::vector<std::pair<std::string, std::string>>& files) {
  VMSocketUUEncode encoder;
  for (const auto& file : files) {
    std::string path = dir.File(file.first);
    nettest::WriteFile(path, file.second);
    VMSocketFileDataSource source(path.c_str());
    EXPECT_EQ(encoder.AddAttachment(&source, path.c_str(), nullptr, false), 0);
  }
  nettest::WriteFile(dir.File("body.txt"), body);
  VMSocketFileDataSource bodySource(dir.File("body.txt").c_str());
  VMSocketFileDataSource sink(dir.File("message.txt").c_str());
  EXPECT_EQ(encoder.Encode(&bodySource, &sink, false), 0);
  return nettest::ReadFile(dir.File("message.txt"));
}

TEST(UUEncode, LineFormat) {
  unsigned char block[45];
  for (int i = 0; i < 45; ++i) block[i] = static_cast<unsigned char>(i * 7);
  std::string line = VMSocketUUEncode::EncodeLine(block, 45);
  EXPECT_EQ(line.size(), 61u + 2u);
  EXPECT_EQ(line[0], 'M');
  EXPECT_EQ(line.substr(61), "\r\n");
  const unsigned char zeros[3] = {0, 0, 0};
  EXPECT_EQ(VMSocketUUEncode::EncodeLine(zeros, 3), "#````\r\n");
  // A short last group is padded with zero bytes.
  const unsigned char one[1] = {0xFF};
  EXPECT_EQ(VMSocketUUEncode::EncodeLine(one, 1), "!_P``\r\n");
}

TEST(UUEncode, EncodedMessageHasBodyBlankLineAndBlocks) {
  nettest::TempDir dir;
  ::mkdir(dir.File("sub").c_str(), 0755);
  std::string data(45, 'A');
  std::string message = EncodeMessage(dir, "Hello\r\n", {{"sub/a.bin", data}});
  // The begin line names the file without its folder; a zero-length line precedes "end".
  std::string expected = "Hello\r\n\r\n\r\nbegin 660 a.bin\r\n" +
                         VMSocketUUEncode::EncodeLine(reinterpret_cast<const unsigned char*>(data.data()), 45) +
                         "`\r\nend\r\n";
  EXPECT_EQ(message, expected);
}

TEST(UUEncode, SharutilsDecodesWhatWeWriteAndWeDecodeWhatItWrites) {
  nettest::TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.bin", ""}, {"one.bin", "x"}, {"block.bin", std::string(45, '\0')}, {"random.bin", RandomBytes(10007, 9)}};
  std::string message = EncodeMessage(dir, "Body before the blocks\r\nLet's begin here.\r\n", files);
  // uudecode writes each block's file under its begin-line name into the current folder; it
  // reads lines as a mail reader stores them, with LF ends.
  std::string unix;
  for (char c : message) {
    if (c != '\r') unix += c;
  }
  // uudecode reads the first block of a file: each block goes to it on its own.
  nettest::TempDir out;
  for (const auto& file : files) {
    size_t begin = unix.find("begin 660 " + file.first + "\n");
    ASSERT_NE(begin, std::string::npos) << file.first;
    size_t end = unix.find("\nend\n", begin);
    ASSERT_NE(end, std::string::npos);
    nettest::WriteFile(out.File(file.first + ".uu"), unix.substr(begin, end + 5 - begin));
    std::string command = "cd " + out.Path() + " && uudecode " + file.first + ".uu 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(nettest::ReadFile(out.File(file.first)) == file.second) << file.first;
  }

  // sharutils' uuencode, LF line ends, after a header and a body.
  nettest::WriteFile(dir.File("theirs.bin"), RandomBytes(5000, 3));
  std::string block;
  {
    std::string encode = "uuencode " + dir.File("theirs.bin") + " theirs.bin";
    FILE* pipe = ::popen(encode.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) block.append(buffer, n);
    ::pclose(pipe);
  }
  std::string received = "Subject: files\nFrom: a@b\n\nThe body.\nLet's begin now.\n" + block;
  nettest::WriteFile(dir.File("received.txt"), received);
  VMSocketUUEncode decoder;
  VMSocketFileDataSource source(dir.File("received.txt").c_str());
  ASSERT_EQ(decoder.Load(&source), 0);
  ASSERT_EQ(decoder.GetAttachmentCount(), 1);
  char name[64], type[8];
  decoder.GetAttachmentInfo(0, name, sizeof name, type, sizeof type, nullptr);
  EXPECT_STREQ(name, "theirs.bin");
  EXPECT_STREQ(type, "");
  VMSocketFileDataSource sink(dir.File("decoded.bin").c_str());
  ASSERT_EQ(decoder.SaveAttachment(0, &sink, false), 0);
  EXPECT_TRUE(nettest::ReadFile(dir.File("decoded.bin")) == nettest::ReadFile(dir.File("theirs.bin")));
  VMSocketFileDataSource bodySink(dir.File("body-out.txt").c_str());
  ASSERT_EQ(decoder.ExtractBody(&bodySink, false), 0);
    // The LF-only message is read with CR LF line ends.
  EXPECT_EQ(nettest::ReadFile(dir.File("body-out.txt")), "The body.\r\nLet's begin now.\r\n");
  EXPECT_EQ(decoder.SaveAttachment(1, &sink, false), VMSocketEncode::kBadIndex);
}

TEST(UUEncode, RecognitionAndRefusals) {
  struct Case {
    const char* message;
    int attachments;
  } cases[] = {
      {"S: x\r\n\r\nbody\r\nbegin 644 f.txt\r\n#86)C\r\n`\r\nend\r\n", 1},
      {"S: x\r\n\r\nbody\r\nbegin 755 f.txt\r\n#86)C\r\n`\r\nend\r\n", 0},
      {"S: x\r\n\r\nLet's begin 644 here\r\n", 0},
      {"S: x\r\n\r\nno blocks at all\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto source = nettest::Source(c.message);
    VMSocketUUEncode decoder;
    ASSERT_EQ(decoder.Load(source.get()), 0);
    EXPECT_EQ(decoder.GetAttachmentCount(), c.attachments);
  }
  VMSocketUUEncode encoder;
  auto source = nettest::Source("abc");
  EXPECT_EQ(encoder.AddAttachment(source.get(), "bad\r\nname", nullptr, false), VMSocketEncode::kUnsafeName);
  VMSocketBufferDataSource sink(nullptr, 8);
  EXPECT_EQ(encoder.SaveAttachment(0, &sink, false), VMSocketEncode::kOpenFailed);
}

}  // namespace
