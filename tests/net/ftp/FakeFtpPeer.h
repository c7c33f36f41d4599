#pragma once
// A canned FTP server on LoopbackPeer: it greets, then answers each command line with the
// next reply of its table and records what it received. Replies hold their own line ends.
#include <string>
#include <vector>

#include "socket/LoopbackPeer.h"

namespace nettest {

// One command line (through its LF, line end removed); empty when the client closed.
inline std::string ReadCommand(PeerConnection& connection) {
  std::string line;
  for (;;) {
    std::string c = connection.Receive(1, 3000);
    if (c.empty()) return line;
    if (c == "\n") break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

class FakeFtpPeer {
 public:
  // replies[i] answers the i-th command; after the table the peer reads until the client
  // closes. onCommand, when given, runs after each reply with the command's index.
  FakeFtpPeer(std::string greeting, std::vector<std::string> replies,
              std::function<void(PeerConnection&, int, const std::string&)> onCommand = {})
      : m_oPeer([this, greeting, replies, onCommand](PeerConnection& connection) {
          connection.Send(greeting);
          for (size_t i = 0; i < replies.size(); ++i) {
            std::string command = ReadCommand(connection);
            if (command.empty()) return;
            m_vCommands.push_back(command);
            connection.Send(replies[i]);
            if (onCommand) onCommand(connection, static_cast<int>(i), command);
          }
          for (;;) {
            std::string command = ReadCommand(connection);
            if (command.empty()) return;
            m_vCommands.push_back(command);
          }
        }) {}

  uint16_t Port() const { return m_oPeer.Port(); }
  // Waits for the peer's thread; the commands it received.
  const std::vector<std::string>& Commands() {
    m_oPeer.Join();
    return m_vCommands;
  }

 private:
  std::vector<std::string> m_vCommands;
  LoopbackPeer m_oPeer;
};

}  // namespace nettest
