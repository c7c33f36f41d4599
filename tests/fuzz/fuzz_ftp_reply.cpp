// Fuzzes the FTP client's reply reader and both listing parsers: the input is the server's
// side of a control connection (greeting, replies of any length and shape) and, line by
// line, listing lines of either form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSocketFeed.h"
#include "net/ftp/VMSocketFtpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hxfuzz::Fed<VMSocketFtpClient> client;
  client.Feed(data, size);
  client.SetControlPort(hxfuzz::ListenerPort());
  // The greeting is read inside Connect; then replies until the input is used up.
  if (client.Connect(static_cast<unsigned int>(hxfuzz::ListenerPort()), "127.0.0.1", 5) == 0) {
    char text[100];
    for (int i = 0; i < 64 && client.HasData(); ++i) client.ReadReply(&client, text, sizeof text);
    client.GetCurrentDirectory(text, sizeof text);
    for (int i = 0; i < client.GetReplyLineCount(); ++i) (void)client.GetReplyLine(i);
  }
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    std::string line = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    FtpListEntry entry;
    client.ParseListLine(line.c_str(), &entry);
    client.ParseUnixListLine(&entry);
    client.ParseDosListLine(&entry);
    char address[32];
    int port = 0;
    VMSocketFtpClient::ParsePassiveReply(line.c_str(), address, sizeof address, &port);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  client.CloseAll();
  return 0;
}
